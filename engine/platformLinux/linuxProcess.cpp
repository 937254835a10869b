// The process's life on Linux: the platform's start and stop, quit requests
// and ending the process.
#include "platform/platformProcess.h"
#include "console/console.h"
#include "platform/platformInput.h"
#include "platform/platformVideo.h"
#include "platform/platformWindow.h"
#include "platform/redbook.h"
#include "platformLinux/linuxPlatform.h"
#include "platformLinux/linuxSleepInhibitor.h"
#include "platformLinux/linuxWindow.h"
#include "platformLinux/winConsole.h"

#include <csignal>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
   bool platformInitialized = false;
   bool mouseLocked = false;
   volatile sig_atomic_t quitRequested = 0;
   S32 quitExitCode = 0;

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

   // A write to a pipe whose reader has gone (the engine's output piped into
   // a program that stopped reading), or past the process's file-size limit,
   // fails instead of ending the process, so that the writer reports it and
   // shut-down still runs. The dispositions found at start come back at the
   // end.
   const int WriteFailureSignals[] = {SIGPIPE, SIGXFSZ};
   struct sigaction writeFailuresAtStart[2];

   void ignoreWriteFailureSignals(bool ignore)
   {
      for (U32 i = 0; i < 2; i++)
      {
         if (ignore)
         {
            struct sigaction action = {};
            action.sa_handler = SIG_IGN;
            sigemptyset(&action.sa_mask);
            sigaction(WriteFailureSignals[i], &action, &writeFailuresAtStart[i]);
         }
         else
            sigaction(WriteFailureSignals[i], &writeFailuresAtStart[i], nullptr);
      }
   }

   // The console's lines go to standard output when something reads it: a
   // terminal, or a pipe, socket or file it was redirected to. A closed
   // standard output, or one that discards (/dev/null), is left alone.
   bool standardOutputIsRead()
   {
      if (isatty(STDOUT_FILENO))
         return true;
      struct stat info;
      if (fstat(STDOUT_FILENO, &info) != 0)
         return false;
      return S_ISFIFO(info.st_mode) || S_ISREG(info.st_mode) || S_ISSOCK(info.st_mode);
   }
}

void Platform::init()
{
   Con::setVariableString("$platform", "linux");
   LinuxWindow::forgetMissingDisplay();
   // The input devices' start-up report goes to the console's log, as the
   // processor's does, before the terminal starts echoing.
   Input::init();
   // The terminal stands in for the console window.
   Con::setStdoutEcho(standardOutputIsRead());
   setQuitSignalHandlers(true);
   ignoreWriteFailureSignals(true);
   Platform::initKeyboardState();
   WinConsole::create();
   installRedBookDevices();
   // The machine is not to sleep under a running game.
   LinuxSleepInhibitor::acquire();
   platformInitialized = true;
}

void Platform::shutdown()
{
   platformInitialized = false;
   Input::destroy();
   RedBook::destroy();
   WinConsole::destroy();
   setQuitSignalHandlers(false);
   ignoreWriteFailureSignals(false);
   setWindowLocked(false);
   Video::destroy();
   LinuxPlatform::reapChildren();
   LinuxPlatform::releaseInstanceGuard();
   LinuxWindow::closeDisplay();
   LinuxSleepInhibitor::release();
}

bool Platform::isInitialized()
{
   return platformInitialized;
}

void Platform::setWindowLocked(bool locked)
{
   mouseLocked = locked;
   Platform::setMouseClipping();
}

bool Platform::isWindowLocked()
{
   return mouseLocked;
}

void Platform::postQuitMessage(S32 exitCode)
{
   setExitCode(exitCode);
   quitRequested = 1;
}

void Platform::setExitCode(S32 exitCode)
{
   if (exitCode > quitExitCode)
      quitExitCode = exitCode;
}

S32 Platform::getQuitExitCode()
{
   return quitExitCode;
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
