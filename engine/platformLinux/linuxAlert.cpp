// Message boxes. There is no box to show without a window, and no one may be
// there to answer it: the title and text go to standard error and, while it
// runs, the console; alertOK returns at once and alertRetry answers Cancel.
#include "platform/platformProcess.h"
#include "console/console.h"

#include <cstdio>

namespace
{
   void report(const char *title, const char *message)
   {
      title = title ? title : "";
      message = message ? message : "";
      std::fflush(stdout);
      std::fprintf(stderr, "%s: %s\n", title, message);
      std::fflush(stderr);
      if (Con::isActive())
         Con::printError("%s: %s", title, message);
   }
}

void Platform::alertOK(const char *title, const char *message)
{
   report(title, message);
}

bool Platform::alertRetry(const char *title, const char *message)
{
   report(title, message);
   return false;
}
