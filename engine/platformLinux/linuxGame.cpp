// Running the game on Linux and the platform's step of each main-loop pass.
#include "platform/platformProcess.h"
#include "platform/gameInterface.h"
#include "platform/platformInput.h"
#include "platform/platformWindow.h"
#include "platformLinux/linuxPlatform.h"
#include "platformLinux/linuxWindow.h"
#include "platformLinux/winConsole.h"

#include "platformLinux/x11.h"
#include <poll.h>
#include <unistd.h>

namespace
{
   /// Without a window to wait on, an idle pass yields the processor this
   /// long: enough for a responsive loop, few enough wake-ups to cost well
   /// under 2% of a core.
   const U32 IdleSleepMicroseconds = 2000;
   /// With a window in front, each pass yields a millisecond.
   const U32 ForegroundSleepMicroseconds = 1000;

   /// Whether another program's window has the keyboard focus (not this
   /// engine's, and not nobody's).
   bool anotherProgramInFront(Display *display)
   {
      LinuxWindow::State &s = LinuxWindow::state();
      if (!s.backgrounded)
         return false;
      Window focus = None;
      int revert = 0;
      XGetInputFocus(display, &focus, &revert);
      return focus != None && focus != PointerRoot && focus != Window(s.mainWindow);
   }

   /// Sleeps until the display connection has something to read, or the
   /// time is up.
   void waitForDisplay(Display *display, S32 milliseconds)
   {
      XFlush(display);
      if (XPending(display))
         return;
      pollfd p = {ConnectionNumber(display), POLLIN, 0};
      poll(&p, 1, milliseconds < 0 ? 0 : milliseconds);
   }
}

S32 Platform::runGame(S32 argc, const char **argv)
{
   Platform::setWindowSize(0, 0);
   return Game ? Game->main(argc, argv) : 1;
}

void Platform::process()
{
   LinuxPlatform::reapChildren();
   if (WinConsole::isEnabled())
      WindowsConsole->process();
   if (!Input::ownsMouse())
      processLockedMouse();
   if (!pumpMessages() && Game)
      Game->postEvent(QuitEvent());

   Display *display = LinuxWindow::openedDisplay();
   bool windowUp = display && isWindowReady() && getMainWindow();
   if (windowUp && anotherProgramInFront(display))
      waitForDisplay(display, GameInterface::getBackgroundSleepTime());
   // A journal plays back at full speed.
   else if (GameInterface::getJournalMode() != Journal::Playing)
      usleep(windowUp ? ForegroundSleepMicroseconds : IdleSleepMicroseconds);
   Input::process();
}
