// The process's life on Linux: the platform's start and stop, quit requests
// and ending the process.
#include "platform/platformProcess.h"
#include "platformLinux/linuxPlatform.h"

#include <cstdio>
#include <unistd.h>

namespace
{
   bool platformInitialized = false;
   volatile bool quitRequested = false;
}

void Platform::init()
{
   platformInitialized = true;
}

void Platform::shutdown()
{
   platformInitialized = false;
   LinuxPlatform::releaseInstanceGuard();
}

bool Platform::isInitialized()
{
   return platformInitialized;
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
