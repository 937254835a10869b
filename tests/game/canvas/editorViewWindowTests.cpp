// The editing mode's view as a person meets it: the game runs as its own
// program on a private Xvfb; ctrl F11 (real keys) shows the mission through the
// editor view with its red decorations, the right button held grabs the
// pointer and its release frees it, and dragging a point of the "Edit
// curve" to the top sets it to 1 and runs the curve's command once.
#include "testing/gameWindowTest.h"

#include <functional>

namespace
{
class EditorViewWindowTest : public GameWindowTest
{
protected:
   // Pixels of the window for which the test holds.
   int countPixels(const std::function<bool(int, int, int)> &test)
   {
      XWindowAttributes attributes;
      if (!XGetWindowAttributes(mDisplay, mWindow, &attributes))
         return 0;
      XImage *image = XGetImage(mDisplay, mWindow, 0, 0, unsigned(attributes.width), unsigned(attributes.height),
                                AllPlanes, ZPixmap);
      if (!image)
         return 0;
      int count = 0;
      for (int y = 0; y < attributes.height; y++)
         for (int x = 0; x < attributes.width; x++)
         {
            const unsigned long value = XGetPixel(image, x, y);
            count += test(int(value >> 16) & 0xFF, int(value >> 8) & 0xFF, int(value) & 0xFF);
         }
      XDestroyImage(image);
      return count;
   }

   // Whether the pointer can be grabbed by another client (no grab held).
   bool pointerFree()
   {
      const int result = XGrabPointer(mDisplay, DefaultRootWindow(mDisplay), False, ButtonPressMask, GrabModeAsync,
                                      GrabModeAsync, None, None, CurrentTime);
      if (result == GrabSuccess)
         XUngrabPointer(mDisplay, CurrentTime);
      XSync(mDisplay, False);
      return result == GrabSuccess;
   }

   static size_t occurrences(const std::string &text, const std::string &needle)
   {
      size_t count = 0;
      for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
         count++;
      return count;
   }
};

bool strongRed(int r, int g, int b)
{
   return r > 140 && g < 100 && b < 100 && r > g + 80;
}
} // namespace

TEST_F(EditorViewWindowTest, CtrlF11ShowsTheDecorationsTheRightButtonGrabsAndTheCurveDrags)
{
   EngineProcess game({"main.cs", "-window"}, "game.txt");
   ASSERT_TRUE(waitForOutput(game, "Control object arrived")) << game.output();
   mWindow = findWindow(game);
   ASSERT_NE(mWindow, 0u);
   ASSERT_TRUE(gameWindow::waitForSplashEnd([&] { return game.output(); })) << game.output();
   const int before = countPixels(strongRed);

   key("ctrl+F11");
   ASSERT_TRUE(waitForOutput(game, "Editor view:")) << game.output();
   EXPECT_TRUE(gameWindow::waitFor([&] { return countPixels(strongRed) > before + 300; }))
      << before << " " << countPixels(strongRed) << game.output();

   // Mouse look: held, nobody else can grab the pointer; released, it is free.
   moveTo(300, 400);
   ASSERT_TRUE(pointerFree());
   mXvfb.run("xdotool mousedown 3");
   EXPECT_TRUE(gameWindow::waitFor([&] { return !pointerFree(); }));
   mXvfb.run("xdotool mouseup 3");
   EXPECT_TRUE(gameWindow::waitFor([&] { return pointerFree(); }));

   // Point 3 of the curve's seven (the curve is 216 wide at 568, 36).
   moveTo(568 + 3 * 212 / 6, 150);
   mXvfb.run("xdotool mousedown 1");
   moveTo(568 + 3 * 212 / 6, 100);
   moveTo(568 + 3 * 212 / 6, 10);
   mXvfb.run("xdotool mouseup 1");
   ASSERT_TRUE(waitForOutput(game, "Edit curve: 0.00000 0.16667 0.33333 1.00000 0.66667 0.83333 1.00000"))
      << game.output();
   EXPECT_EQ(occurrences(game.output(), "Edit curve: "), 1u) << game.output();

   key("ctrl+F11");
   ASSERT_TRUE(waitForOutput(game, "Editor view closed.")) << game.output();
   key("ctrl+q");
   EXPECT_EQ(game.waitForExit(30), 0) << game.output();
}
