// Opening a web page: the desktop's opener (xdg-open) is started with the url
// as its one argument, directly and never through a shell, in a process
// group of its own so that signals meant for the engine do not reach it. An
// address that begins with '-' is refused, since the opener would take it for
// an option.
#include "platform/platformProcess.h"
#include "console/console.h"
#include "platformLinux/linuxPlatform.h"

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>

extern char **environ;

namespace
{
   const U32 MaxChildren = 16;
   pid_t children[MaxChildren];
   U32 childCount = 0;
}

bool Platform::openWebBrowser(const char *url)
{
   LinuxPlatform::reapChildren();
   if (!url || !*url)
      return false;
   // The opener would read a leading '-' as one of its own options.
   if (url[0] == '-')
   {
      Con::printError("Platform::openWebBrowser - \"%s\" is not a web address!!!", url);
      return false;
   }

   posix_spawnattr_t attributes;
   posix_spawnattr_init(&attributes);
   // The opener starts with default signal handling: the engine ignores
   // broken pipes, and an ignored signal would pass to the child.
   sigset_t defaults;
   sigemptyset(&defaults);
   sigaddset(&defaults, SIGPIPE);
   posix_spawnattr_setsigdefault(&attributes, &defaults);
   posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF);
   posix_spawnattr_setpgroup(&attributes, 0);

   char program[] = "xdg-open";
   char *arguments[] = {program, const_cast<char *>(url), nullptr};
   pid_t child;
   int error = posix_spawnp(&child, program, nullptr, &attributes, arguments, environ);
   posix_spawnattr_destroy(&attributes);
   if (error != 0)
   {
      Con::printError("Platform::openWebBrowser - Failed to start the web browser (xdg-open)!!!");
      return false;
   }
   if (childCount < MaxChildren)
      children[childCount++] = child;
   else
      waitpid(child, nullptr, 0);
   return true;
}

void LinuxPlatform::reapChildren()
{
   for (U32 i = 0; i < childCount;)
   {
      if (waitpid(children[i], nullptr, WNOHANG) != 0)
         children[i] = children[--childCount];
      else
         i++;
   }
}
