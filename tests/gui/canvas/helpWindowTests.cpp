// The demonstration game's help page as a person meets it: the engine runs
// the game on a private Xvfb, xdotool clicks the start screen's Help button,
// drags over a line of the rich text and presses Ctrl+C, clicks an outside
// link and a contents link, and Escape closes the window; the window's pixels
// and the desktop's clipboard are read back.
#include "testing/gameWindowTest.h"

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
   const int HelpButtonX = 400, HelpButtonY = 383;      // the main menu's Help button
   const int EmblemX = 178, EmblemY = 171;            // inside the generated emblem
   const int KeysLineY = 303;                         // "ctrl h   this help (Escape closes it)"
   const int ContentsY = 117, StylesLinkX = 335, SiteLinkX = 450;
   const Rgb Amber = {240, 185, 40};
}

class HelpWindowTest : public GameWindowTest
{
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
