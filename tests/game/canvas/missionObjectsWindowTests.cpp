// The mission's trigger and markers as a person meets them: the game runs
// as its own program on a private Xvfb, real keys drive the mover through
// the trigger box (the server prints enter, then leave), and F6 makes the
// trigger's magenta edges appear in the window's pixels.
#include "testing/engineProcess.h"
#include "testing/gameWindow.h"
#include "testing/tempDirectory.h"
#include "testing/windowPixel.h"
#include "testing/xvfbDisplay.h"

#include "platformLinux/x11.h"
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>

namespace
{
   const Rgb TriggerEdge = {255, 0, 255};

   bool waitForOutput(const EngineProcess &engine, const std::string &needle, int seconds = 30)
   {
      const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
      while (std::chrono::steady_clock::now() < end)
      {
         if (engine.output().find(needle) != std::string::npos)
            return true;
         std::this_thread::sleep_for(std::chrono::milliseconds(25));
      }
      return false;
   }

   /// Waits until the window shows at least (or, with none, no) pixels of the colour.
   bool waitForColour(Display *display, Window window, const Rgb &colour, bool some)
   {
      const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (std::chrono::steady_clock::now() < end)
      {
         if ((countWindowColour(display, window, colour) > 0) == some)
            return true;
         std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
      return false;
   }
}

TEST(MissionObjectsWindowTest, TheMoverDrivesThroughTheTriggerAndF6DrawsItsEdges)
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
   EXPECT_NE(game->output().find("Mission objects: area -256 -256 512 512"), std::string::npos) << game->output();
   const std::string id = gameWindow::focusEngineWindow(display);
   ASSERT_FALSE(id.empty()) << game->output();
   const Window window = Window(std::stoul(id));
   ASSERT_TRUE(gameWindow::waitForSplashEnd([&] { return game->output(); })) << game->output();
   Display *x = XOpenDisplay(display.name().c_str());
   ASSERT_NE(x, nullptr);

   display.run("xdotool key F2");
   EXPECT_TRUE(waitForColour(x, window, TriggerEdge, false)) << "no edges before the editor flag";
   display.run("xdotool key F6");
   ASSERT_TRUE(waitForOutput(*game, "Editor flag set")) << game->output();
   EXPECT_TRUE(waitForColour(x, window, TriggerEdge, true)) << "the trigger's edges ahead of the mover" << game->output();

   display.run("xdotool keydown Up && sleep 2 && xdotool keyup Up");
   ASSERT_TRUE(waitForOutput(*game, "onLeaveTrigger GroundBox")) << game->output();
   const std::string output = game->output();
   EXPECT_LT(output.find("onEnterTrigger GroundBox"), output.find("onLeaveTrigger GroundBox"));

   display.run("xdotool key F6");
   XCloseDisplay(x);
   display.run("xdotool key ctrl+q");
   EXPECT_EQ(game->waitForExit(30), 0) << game->output();
}
