// Breaking into the debugger on Linux.
//
// With a debugger attached (a tracer in /proc/self/status) the process gets
// SIGTRAP and goes on when the debugger lets it. Without one there is nothing
// to break into: the process stops with exit code 1, as an unhandled break
// would end it.
#include "platform/platformAssert.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
   bool debuggerAttached()
   {
      FILE *status = std::fopen("/proc/self/status", "r");
      if (!status)
         return false;
      char line[256];
      bool attached = false;
      while (std::fgets(line, sizeof(line), status))
      {
         if (std::strncmp(line, "TracerPid:", 10) == 0)
         {
            attached = std::atoi(line + 10) != 0;
            break;
         }
      }
      std::fclose(status);
      return attached;
   }
}

void Platform::debugBreak()
{
   if (debuggerAttached())
   {
      std::raise(SIGTRAP);
      return;
   }
   std::fflush(stdout);
   std::fflush(stderr);
   std::exit(1);
}
