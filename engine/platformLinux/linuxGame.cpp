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
   /// With a window in front the loop sleeps until input, network traffic
   /// or the game's next frame or work, and looks round at least this often.
   const U32 ForegroundLongestWaitMs = 100;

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

   /// The most descriptors one background wait watches.
   const U32 MaxWaitDescriptors = 64;
   /// A host lookup's end wakes no descriptor: while one runs the wait looks
   /// again this often.
   const S32 LookupWaitMilliseconds = 10;

   /// Sleeps until the display connection, a network socket or the terminal
   /// console has something to read (or a connect ends), or the time is up:
   /// a game in the background keeps serving its players and ticking while
   /// it saves the processor.
   void waitForInput(Display *display, S32 milliseconds)
   {
      XFlush(display);
      if (XPending(display))
         return;
      pollfd descriptors[MaxWaitDescriptors];
      U32 count = 0;
      descriptors[count++] = pollfd{ConnectionNumber(display), POLLIN, 0};
      if (WinConsole::isEnabled())
         descriptors[count++] = pollfd{STDIN_FILENO, POLLIN, 0};
      bool lookupRunning = false;
      count += LinuxPlatform::netPollDescriptors(descriptors + count, MaxWaitDescriptors - count, &lookupRunning);
      if (lookupRunning && milliseconds > LookupWaitMilliseconds)
         milliseconds = LookupWaitMilliseconds;
      poll(descriptors, nfds_t(count), milliseconds < 0 ? 0 : milliseconds);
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
   // Events already posted (input just pumped, a handler's) are for the
   // next pass at once; a journal plays back at full speed.
   const bool noWait = (Game && Game->hasPendingEvents()) || GameInterface::getJournalMode() == Journal::Playing;
   if (!noWait && windowUp && anotherProgramInFront(display))
   {
      S32 longest = GameInterface::getBackgroundSleepTime();
      U32 limit = longest > 0 ? U32(longest) : 0;
      if (Game)
         limit = Game->getWaitLimit(limit);
      waitForInput(display, S32(limit));
   }
   else if (!noWait && windowUp)
      waitForInput(display, S32(Game ? Game->getFrameWaitLimit(ForegroundLongestWaitMs) : 1));
   else if (!noWait)
      usleep(IdleSleepMicroseconds);
   Input::process();
}
