// The demonstration game's help page as a person meets it: the engine runs
// the game on a private Xvfb, xdotool clicks the start screen's Help button,
// drags over a line of the rich text and presses Ctrl+C, clicks an outside
// link and a contents link, and Escape closes the window; the window's pixels
// and the desktop's clipboard are read back.
#include "testing/engineProcess.h"
#include "testing/gameWindow.h"
#include "testing/tempDirectory.h"
#include "testing/windowPixel.h"
#include "testing/xvfbDisplay.h"

#include "platformLinux/x11.h"
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <unistd.h>

namespace
{
   using gameWindow::waitFor;

   // Where the start screen and the help page put things in the 800 x 600
   // window (the help text starts at (147, 85)).
   const int HelpButtonX = 400, HelpButtonY = 20;
   const int EmblemX = 178, EmblemY = 171;            // inside the generated emblem
   const int KeysLineY = 286;                         // "ctrl h   this help (Escape closes it)"
   const int ContentsY = 117, StylesLinkX = 335, SiteLinkX = 450;
   const Rgb Amber = {240, 185, 40};
}

class HelpWindowTest : public ::testing::Test
{
protected:
   void SetUp() override
   {
      ASSERT_TRUE(mXvfb.start());
      mDisplay = XOpenDisplay(mXvfb.name().c_str());
      ASSERT_NE(mDisplay, nullptr);
      ASSERT_TRUE(gameWindow::copyGame("game"));
      ASSERT_EQ(chdir("game"), 0);
   }

   void TearDown() override
   {
      if (mDisplay)
         XCloseDisplay(mDisplay);
   }

   Window findWindow(const EngineProcess &engine)
   {
      mWindowId = gameWindow::focusEngineWindow(mXvfb);
      EXPECT_FALSE(mWindowId.empty()) << engine.output();
      return mWindowId.empty() ? 0 : Window(std::stoul(mWindowId));
   }

   Rgb pixel(int x, int y) { return readWindowPixel(mDisplay, mWindow, x, y); }

   bool waitForPixel(int x, int y, const Rgb &colour, int tolerance = 12)
   {
      return waitFor([&] { return nearColour(pixel(x, y), colour, tolerance); });
   }

   bool waitForOutput(const EngineProcess &engine, const std::string &text)
   {
      return waitFor([&] { return engine.output().find(text) != std::string::npos; });
   }

   void moveTo(int x, int y)
   {
      mXvfb.run("xdotool mousemove --sync --window " + mWindowId + " " + std::to_string(x) + " " + std::to_string(y));
   }

   void click(int x, int y)
   {
      moveTo(x, y);
      mXvfb.run("xdotool click 1");
   }

   XvfbDisplay mXvfb;
   Display *mDisplay = nullptr;
   Window mWindow = 0;
   std::string mWindowId;
   TempDirectory mDirectory;
};

TEST_F(HelpWindowTest, HelpShowsTheRichTextWhoseSelectionCopiesAndWhoseLinksEchoAndScroll)
{
   EngineProcess game({"main.cs", "-window"}, "game.txt");
   mWindow = findWindow(game);
   ASSERT_NE(mWindow, 0u);
   ASSERT_TRUE(waitForPixel(5, 300, {16, 24, 48})) << game.output();
   ASSERT_TRUE(gameWindow::waitForSplashEnd([&] { return game.output(); })) << game.output();
   ASSERT_FALSE(nearColour(pixel(EmblemX, EmblemY), Amber, 40));
   const Rgb panel = pixel(300, 200);   // the menu panel, under the help text

   // The Help button opens the window: the emblem the text flows round.
   click(HelpButtonX, HelpButtonY);
   ASSERT_TRUE(waitForPixel(EmblemX, EmblemY, Amber, 30)) << game.output();
   EXPECT_NE(game.output().find("Help shown"), std::string::npos);

   // A drag over the rest of the first key line, then Ctrl+C: another
   // program reads that text from the clipboard.
   moveTo(290, KeysLineY);
   mXvfb.run("xdotool mousedown 1");
   moveTo(400, KeysLineY);
   moveTo(620, KeysLineY + 1);
   mXvfb.run("xdotool mouseup 1");
   mXvfb.run("xdotool key ctrl+c");
   std::string clipped;
   waitFor([&] {
      clipped = mXvfb.output("timeout 5 xclip -selection clipboard -o");
      return clipped == "this help (Escape closes it)";
   });
   EXPECT_EQ(clipped, "this help (Escape closes it)") << game.output();

   // An outside link echoes its target; a contents link scrolls the page.
   click(SiteLinkX, ContentsY);
   EXPECT_TRUE(waitForOutput(game, "link: www.crelix.example/help")) << game.output();
   EXPECT_TRUE(nearColour(pixel(EmblemX, EmblemY), Amber, 30)) << "an outside link does not scroll";
   click(StylesLinkX, ContentsY);
   EXPECT_TRUE(waitForOutput(game, "link: gamelink3")) << game.output();
   EXPECT_TRUE(waitFor([&] { return !nearColour(pixel(EmblemX, EmblemY), Amber, 40); }))
      << "the emblem scrolled out of view";

   // Escape closes the window.
   mXvfb.run("xdotool key Escape");
   EXPECT_TRUE(waitForPixel(300, 200, panel, 6)) << game.output();
   mXvfb.run("xdotool key ctrl+q");
   EXPECT_EQ(game.waitForExit(30), 0) << game.output();
}
