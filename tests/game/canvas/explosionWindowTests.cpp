// Explosions and splashes as a person meets them: the game runs as its own
// program on a private Xvfb. On the drive view "alt x" sets off an
// explosion ahead of the mover: its orange cube, sparks and warm flash fill
// part of the view and are gone again within a few seconds; "alt w" throws
// a splash. Neither reports a fault.
#include "testing/engineProcess.h"
#include "testing/gameWindow.h"
#include "testing/tempDirectory.h"
#include "testing/windowPixel.h"
#include "testing/xvfbDisplay.h"

#include "platformLinux/x11.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>

namespace
{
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

   /// The explosion's orange: its lit cube, its sparks and the flash on the
   /// ground (the smoke lamp's red has far less green).
   bool orange(const Rgb &c)
   {
      return c.r >= 200 && c.g >= 80 && c.g <= 210 && c.b <= 110 && c.r - c.b >= 120;
   }
}

TEST(ExplosionWindowTest, AltXSetsOffAnExplosionAheadThatBurnsOutAndAltWThrowsASplash)
{
   TempDirectory directory;
   ASSERT_TRUE(gameWindow::copyGame("game"));
   for (const char *shape : {"mover", "gun", "boom"})
      ASSERT_EQ(std::system((std::string("cd game && '") + CRELIX_SHAPEWRITER + "' shapes/" + shape + ".txt shapes/" +
                             shape + ".dts")
                               .c_str()),
                0);
   XvfbDisplay display;
   ASSERT_TRUE(display.start());
   char here[4096];
   ASSERT_NE(getcwd(here, sizeof(here)), nullptr);
   ASSERT_EQ(chdir("game"), 0);
   std::unique_ptr<EngineProcess> game(new EngineProcess({"main.cs", "-window"}, std::string(here) + "/game/game.txt"));
   ASSERT_EQ(chdir(".."), 0);
   ASSERT_TRUE(waitForOutput(*game, "Control object arrived")) << game->output();
   EXPECT_NE(game->output().find("Explosions: alt x"), std::string::npos) << game->output();
   const std::string id = gameWindow::focusEngineWindow(display);
   ASSERT_FALSE(id.empty()) << game->output();
   const Window window = Window(std::stoul(id));
   ASSERT_TRUE(gameWindow::waitForSplashEnd([&] { return game->output(); })) << game->output();
   Display *x = XOpenDisplay(display.name().c_str());
   ASSERT_NE(x, nullptr);

   display.run("xdotool mousemove --sync 400 300 && xdotool key F2");
   ASSERT_TRUE(waitForOutput(*game, "Driving: arrow keys")) << game->output();
   // The drive view is up once the mover's top shows.
   EXPECT_TRUE(gameWindow::waitFor([&] { return countWindowColour(x, window, Rgb{60, 190, 240}) > 100; }));
   const int before = countPixels(x, window, orange);

   display.run("xdotool key alt+x");
   ASSERT_TRUE(waitForOutput(*game, "Explosion at")) << game->output();
   int most = 0;
   EXPECT_TRUE(gameWindow::waitFor([&] {
      most = std::max(most, countPixels(x, window, orange));
      return most > before + 2000;
   }, 5000))
      << "before " << before << ", at most " << most;
   int after = most;
   EXPECT_TRUE(gameWindow::waitFor([&] { return (after = countPixels(x, window, orange)) < before + 200; }, 8000))
      << "before " << before << ", after " << after;

   display.run("xdotool key alt+w");
   EXPECT_TRUE(waitForOutput(*game, "Splash at")) << game->output();
   for (const char *fault : {"Invalid packet", "Could not register", "Unknown command", "Couldn't load"})
      EXPECT_EQ(game->output().find(fault), std::string::npos) << fault << "\n" << game->output();

   XCloseDisplay(x);
   display.run("xdotool key ctrl+q");
   EXPECT_EQ(game->waitForExit(30), 0) << game->output();
}
