// Message boxes: the engine's own box on the X display (linuxMessageBox),
// with the title and text also on standard error and, while it runs, the
// console. Without a display there is no box and no one to answer it:
// alertOK returns at once and alertRetry answers Cancel.
#include "platform/platformProcess.h"
#include "console/console.h"
#include "platformLinux/linuxMessageBox.h"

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
   LinuxMessageBox::show(title, message, LinuxMessageBox::OKOnly);
}

bool Platform::alertRetry(const char *title, const char *message)
{
   report(title, message);
   return LinuxMessageBox::show(title, message, LinuxMessageBox::RetryCancel) == LinuxMessageBox::Retry;
}
