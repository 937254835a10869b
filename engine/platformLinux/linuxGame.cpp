// Running the game on Linux and the platform's step of each main-loop pass.
#include "platform/platformProcess.h"
#include "platform/gameInterface.h"
#include "platformLinux/linuxPlatform.h"

#include <unistd.h>

namespace
{
   /// Without a window to wait on, an idle pass yields the processor this
   /// long: enough for a responsive loop, few enough wake-ups to cost well
   /// under 2% of a core.
   const U32 IdleSleepMicroseconds = 2000;
}

S32 Platform::runGame(S32 argc, const char **argv)
{
   return Game ? Game->main(argc, argv) : 1;
}

void Platform::process()
{
   LinuxPlatform::reapChildren();
   if (LinuxPlatform::takeQuitRequest() && Game)
      Game->postEvent(QuitEvent());

   // A journal plays back at full speed.
   if (GameInterface::getJournalMode() != Journal::Playing)
      usleep(IdleSleepMicroseconds);
}
