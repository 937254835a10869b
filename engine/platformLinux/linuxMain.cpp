/*
 * Builds the engine's argument vector on the heap, runs the game with it and passes the game's
 * exit code back. The entries come from copyText, so freeArguments can release them one by one
 * after runGame has returned.
 */
#include "platformLinux/linuxMain.h"
#include "platform/platformMemory.h"
#include "platform/platformProcess.h"
#include "platform/platformString.h"

#include <climits>
#include <unistd.h>

namespace
{
   // Takes a length because a piece of an argument or the link's path has no 0 at its end; the
   // extra byte holds it.
   char *copyText(const char *text, U32 length)
   {
      char *copy = static_cast<char *>(memoryAlloc(length + 1, true));
      memCopy(copy, text, length);
      copy[length] = 0;
      return copy;
   }
}

void LinuxPlatform::buildArguments(int argc, char **argv, Vector<char *> &arguments)
{
   char path[PATH_MAX];
   // readlink writes no terminating 0, so its result is the only length there is; on failure
   // argv[0] stands in.
   ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
   if (length > 0)
      arguments.pushBack(copyText(path, U32(length)));
   else
   {
      const char *name = argc > 0 && argv[0] ? argv[0] : "crelix";
      arguments.pushBack(copyText(name, U32(strLength(name))));
   }

   for (int i = 1; i < argc; i++)
   {
      const char *p = argv[i];
      while (*p)
      {
         while (*p && charIsSpace(U8(*p)))
            p++;
         const char *start = p;
         while (*p && !charIsSpace(U8(*p)))
            p++;
         if (p > start)
            arguments.pushBack(copyText(start, U32(p - start)));
      }
   }
}

void LinuxPlatform::freeArguments(Vector<char *> &arguments)
{
   for (char *argument : arguments)
      memoryFree(argument);
   arguments.clear();
   arguments.compact();
}
int LinuxPlatform::main(int argc, char **argv)
{
   Vector<char *> arguments;
   buildArguments(argc, argv, arguments);
   S32 code = Platform::runGame(S32(arguments.size()), const_cast<const char **>(arguments.address()));
   freeArguments(arguments);
   return code;
}
