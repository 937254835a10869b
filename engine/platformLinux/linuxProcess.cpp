// The process's life on Linux: the platform's start and stop, quit requests
// and ending the process.
#include "platform/platformProcess.h"
#include "console/console.h"
#include "platformLinux/linuxPlatform.h"

#include <cstdio>
#include <unistd.h>

namespace
{
   bool platformInitialized = false;
   bool mouseLocked = false;
   volatile bool quitRequested = false;
}

void Platform::init()
{
   Con::setVariableString("$platform", "linux");
   // The terminal stands in for the console window.
   Con::setStdoutEcho(true);
   platformInitialized = true;
}

void Platform::shutdown()
{
   platformInitialized = false;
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
   quitRequested = true;
}

bool LinuxPlatform::takeQuitRequest()
{
   bool requested = quitRequested;
   quitRequested = false;
   return requested;
}

void Platform::forceShutdown(S32 exitCode)
{
   std::fflush(stdout);
   std::fflush(stderr);
   _exit(exitCode);
}
