// Message boxes. There is no box to show without a window, and no one may be
// there to answer it: the title and text go to standard error (and the
// console while it runs), alertOK returns at once and alertRetry answers
// Cancel.
#include "platform/platformProcess.h"

#include <cstdio>

namespace
{
   void report(const char *title, const char *message)
   {
      std::fflush(stdout);
      std::fprintf(stderr, "%s: %s\n", title ? title : "", message ? message : "");
      std::fflush(stderr);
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
