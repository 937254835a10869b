// The screen saver is held off while the game's window has the focus, and
// comes back once another window has it: the private Xvfb's saver, set to
// start after a second without input, is watched from a second connection.
#include "windowTestFixture.h"
#include "platformLinux/linuxScreenSaver.h"

#include <X11/extensions/scrnsaver.h>

#include <chrono>
#include <thread>

namespace
{
   /// The saver's state as another client sees it.
   int saverState(Display *observer)
   {
      XScreenSaverInfo *info = XScreenSaverAllocInfo();
      int state = -1;
      if (info && XScreenSaverQueryInfo(observer, DefaultRootWindow(observer), info))
         state = info->state;
      XFree(info);
      return state;
   }
}

TEST_F(WindowTest, TheScreenSaverStaysOffWhileTheWindowHasTheFocusAndReturnsAfter)
{
   Display *observer = XOpenDisplay(xvfb.name().c_str());
   ASSERT_NE(observer, nullptr);
   xdotool("windowfocus --sync " + windowId());
   pump(0);
   ASSERT_TRUE(Platform::isWindowActive());
   EXPECT_TRUE(LinuxScreenSaver::isSuspended());
   // The one-second saver is set only now that the window holds it off, so
   // a slow start (a loaded machine) cannot let it begin first.
   XSetScreenSaver(observer, 1, 1, DontPreferBlanking, AllowExposures);
   XSync(observer, False);

   // Well past the saver's second (each pump takes 150 ms), without input:
   // it has not started.
   for (int i = 0; i < 15; i++)
   {
      pump(0);
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
   }
   EXPECT_EQ(saverState(observer), ScreenSaverOff);

   // Another window takes the focus: the saver starts a second later.
   WindowHandle other = Platform::createCurtain(50, 50);
   xdotool("windowfocus --sync " + std::to_string(other));
   pump(0);
   EXPECT_FALSE(Platform::isWindowActive());
   EXPECT_FALSE(LinuxScreenSaver::isSuspended());
   int state = -1;
   for (int i = 0; i < 100 && state != ScreenSaverOn; i++)
   {
      pump(0);
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      state = saverState(observer);
   }
   EXPECT_EQ(state, ScreenSaverOn);
   XCloseDisplay(observer);
   Platform::destroyWindow(other);
}
