// The effect lights as a person meets them: the game runs as its own
// program on a private Xvfb. On the drive view the sun's flare glows in the
// sky where the mission's sun is; "SunFlare.setFlareColour(1, 0, 0);" typed in the console turns it
// red; F6's editing flag shows the icon of the light without a flare by the
// start, and F6 again hides it.
#include "testing/engineProcess.h"
#include "testing/gameWindow.h"
#include "testing/tempDirectory.h"
#include "testing/windowPixel.h"
#include "testing/xvfbDisplay.h"

#include "platformLinux/x11.h"
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>

namespace
{
   /// The editor icon's bulb (game/common/fxlighticon.png).
   const Rgb IconBulb = {255, 230, 90};

   bool waitForOutput(const EngineProcess &engine, const std::string &needle, int seconds = 30)
   {
      return gameWindow::waitFor([&] { return engine.output().find(needle) != std::string::npos; },
                                 seconds * 1000);
   }

   /// The window's pixels that pass the test.
   int countPixels(Display *display, Window window, const std::function<bool(const Rgb &)> &test)
   {
      XWindowAttributes attributes;
      if (!XGetWindowAttributes(display, window, &attributes))
         return 0;
      XImage *image = XGetImage(display, window, 0, 0, unsigned(attributes.width), unsigned(attributes.height),
                                AllPlanes, ZPixmap);
      if (!image)
         return 0;
      int count = 0;
      for (int y = 0; y < attributes.height; y++)
         for (int x = 0; x < attributes.width; x++)
         {
            const unsigned long value = XGetPixel(image, x, y);
            count += test(Rgb{int(value >> 16) & 0xFF, int(value >> 8) & 0xFF, int(value) & 0xFF});
         }
      XDestroyImage(image);
      return count;
   }

   /// Waits until at least least pixels (some) or none pass the test.
   bool waitForPixels(Display *display, Window window, const std::function<bool(const Rgb &)> &test, bool some,
                      int least = 1)
   {
      return gameWindow::waitFor(
         [&] {
            const int count = countPixels(display, window, test);
            return some ? count >= least : count == 0;
         },
         10000);
   }

   /// The flare's red middle, added over the blue sky: red at full, green
   /// and blue those of the sky (green well below red, blue above green).
   bool flareRed(const Rgb &c)
   {
      return c.r >= 250 && c.g < 200 && c.b > c.g;
   }

   /// The white-hot middle of the plain flare.
   bool flareWhite(const Rgb &c)
   {
      return c.r >= 250 && c.g >= 240 && c.b >= 220;
   }

   bool iconBulb(const Rgb &c)
   {
      return nearColour(c, IconBulb, 12);
   }
}

TEST(FxLightWindowTest, TheSunFlareTurnsRedFromTheConsoleAndF6ShowsTheLightIcon)
{
   TempDirectory directory;
   ASSERT_TRUE(gameWindow::copyGame("game"));
   XvfbDisplay display;
   ASSERT_TRUE(display.start());
   char here[4096];
   ASSERT_NE(getcwd(here, sizeof(here)), nullptr);
   ASSERT_EQ(chdir("game"), 0);
   std::unique_ptr<EngineProcess> game(new EngineProcess({"main.cs", "-window"}, std::string(here) + "/game/game.txt"));
   ASSERT_EQ(chdir(".."), 0);
   ASSERT_TRUE(waitForOutput(*game, "Control object arrived")) << game->output();
   EXPECT_NE(game->output().find("Effect lights: a flickering torch"), std::string::npos) << game->output();
   const std::string id = gameWindow::focusEngineWindow(display);
   ASSERT_FALSE(id.empty()) << game->output();
   const Window window = Window(std::stoul(id));
   ASSERT_TRUE(gameWindow::waitForSplashEnd([&] { return game->output(); })) << game->output();
   Display *x = XOpenDisplay(display.name().c_str());
   ASSERT_NE(x, nullptr);

   display.run("xdotool key F2");
   EXPECT_TRUE(waitForPixels(x, window, flareWhite, true)) << "the sun's flare in the sky" << game->output();
   EXPECT_TRUE(waitForPixels(x, window, flareRed, false));
   EXPECT_TRUE(waitForPixels(x, window, iconBulb, false)) << "no icon before the editor flag";

   display.run("xdotool key grave");
   std::this_thread::sleep_for(std::chrono::milliseconds(500));
   display.run("xdotool windowfocus --sync " + id);
   display.run("xdotool type --delay 20 'SunFlare.setFlareColour(1, 0, 0);'");
   display.run("xdotool key Return");
   display.run("xdotool key grave");
   // The flare's opaque middle is some ten pixels across.
   EXPECT_TRUE(waitForPixels(x, window, flareRed, true, 60)) << "the flare turned red" << game->output();

   display.run("xdotool key F6");
   ASSERT_TRUE(waitForOutput(*game, "Editor flag set")) << game->output();
   EXPECT_TRUE(waitForPixels(x, window, iconBulb, true, 20)) << "the lamp's icon" << game->output();
   display.run("xdotool key F6");
   EXPECT_TRUE(waitForPixels(x, window, iconBulb, false)) << "the icon gone again";

   XCloseDisplay(x);
   display.run("xdotool key ctrl+q");
   EXPECT_EQ(game->waitForExit(30), 0) << game->output();
}
