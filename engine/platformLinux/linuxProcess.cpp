// The process's life on Linux: the platform's start and stop, quit requests
// and ending the process.
#include "platform/platformProcess.h"
#include "console/console.h"
#include "platformLinux/linuxPlatform.h"

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace
{
   bool platformInitialized = false;
   bool mouseLocked = false;
   volatile sig_atomic_t quitRequested = 0;

   // A terminal's interrupt, a hang-up or a polite kill asks the game to quit,
   // as closing its window would, so that shut-down runs; the handler removes
   // itself, so a second signal ends the process at once.
   const int QuitSignals[] = {SIGINT, SIGTERM, SIGHUP};

   void onQuitSignal(int)
   {
      quitRequested = 1;
   }

   void setQuitSignalHandlers(bool install)
   {
      struct sigaction action = {};
      action.sa_handler = install ? onQuitSignal : SIG_DFL;
      action.sa_flags = install ? SA_RESETHAND : 0;
      sigemptyset(&action.sa_mask);
      for (int signal : QuitSignals)
         sigaction(signal, &action, nullptr);
   }
}

void Platform::init()
{
   Con::setVariableString("$platform", "linux");
   // The terminal stands in for the console window.
   Con::setStdoutEcho(true);
   setQuitSignalHandlers(true);
   platformInitialized = true;
}

void Platform::shutdown()
{
   platformInitialized = false;
   setQuitSignalHandlers(false);
   setWindowLocked(false);
   LinuxPlatform::reapChildren();
   LinuxPlatform::releaseInstanceGuard();
}

bool Platform::isInitialized()
{
   return platformInitialized;
}

void Platform::setWindowLocked(bool locked)
{
   mouseLocked = locked;
}

bool Platform::isWindowLocked()
{
   return mouseLocked;
}

void Platform::postQuitMessage(S32)
{
   quitRequested = 1;
}

bool LinuxPlatform::takeQuitRequest()
{
   bool requested = quitRequested != 0;
   quitRequested = 0;
   return requested;
}

void Platform::forceShutdown(S32 exitCode)
{
   std::fflush(stdout);
   std::fflush(stderr);
   _exit(exitCode);
}
