// The controls gallery's dialogs as a person meets them: the engine runs the
// game on a private Xvfb, xdotool clicks and types, and the window's pixels
// and the engine's output are read back. The three-state box cycles from
// unset through on and off; the click that closes a bubble also presses the
// button it lands on; a pane's bar starts after its title; the chat's notes
// label and the file browser's kind column show whole.
#include "testing/gameWindowTest.h"

#include <string>

namespace
{
   using gameWindow::waitFor;

   /// The pane bar's middle colour (ui/pane.png).
   const Rgb PaneBar = {90, 120, 200};
   const Rgb PaneOneRed = {200, 60, 60};
}

class GalleryControlsWindowTest : public GameWindowTest
{
protected:
   void SetUp() override
   {
      GameWindowTest::SetUp();
      mMoveSettleMs = 60;
   }

   /// Starts the game and opens the controls gallery.
   void openGallery(EngineProcess &game)
   {
      mWindow = findWindow(game);
      ASSERT_NE(mWindow, 0u);
      ASSERT_TRUE(gameWindow::waitForSplashEnd([&] { return game.output(); })) << game.output();
      ASSERT_TRUE(gameWindow::openGallery(mXvfb, [&] { return game.output(); })) << game.output();
   }

   /// Window pixels in the rectangle brighter than a dark background in
   /// every channel: glyphs of light text.
   int brightPixels(int x0, int y0, int x1, int y1)
   {
      int count = 0;
      for (int y = y0; y < y1; y++)
         for (int x = x0; x < x1; x++)
         {
            const Rgb colour = pixel(x, y);
            count += colour.r > 150 && colour.g > 150 && colour.b > 150;
         }
      return count;
   }

   int pixelsNear(int x0, int x1, int y, const Rgb &colour)
   {
      int count = 0;
      for (int x = x0; x < x1; x++)
         count += nearColour(pixel(x, y), colour, 12);
      return count;
   }
};

TEST_F(GalleryControlsWindowTest, TheThreeStateDetailBoxGoesFromUnsetToOnToOffAndBack)
{
   EngineProcess game({"main.cs", "-window"}, "game.txt");
   ASSERT_NO_FATAL_FAILURE(openGallery(game));
   // The box at the start of the Choices page's second row.
   for (const char *state : {"Detail: 1", "Detail: 0", "Detail: -1", "Detail: 1"})
   {
      click(176, 130);
      EXPECT_TRUE(waitForOutput(game, state)) << state << "\n" << game.output();
      moveTo(700, 500);
   }
   key("ctrl+q");
   EXPECT_EQ(game.waitForExit(30), 0) << game.output();
}

TEST_F(GalleryControlsWindowTest, TheClickThatClosesABubbleAlsoPressesTheButtonItLandsOn)
{
   EngineProcess game({"main.cs", "-window"}, "game.txt");
   mWindow = findWindow(game);
   ASSERT_NE(mWindow, 0u);
   ASSERT_TRUE(gameWindow::waitForSplashEnd([&] { return game.output(); })) << game.output();
   key("o");
   ASSERT_TRUE(waitForPixel(210, 203, {60, 170, 80})) << "the volume bar of the Options window\n" << game.output();
   // The bubble text, then straight on the Bind key button: one click closes
   // the bubble and opens the bind dialog, which takes the next key.
   const Rgb bubbleYellow = {250, 240, 160};
   click(220, 244);
   ASSERT_TRUE(waitForPixel(220 + 200, 244 + 40, bubbleYellow)) << game.output();
   click(260, 280);
   EXPECT_TRUE(waitFor([&] { return !nearColour(pixel(220 + 200, 244 + 40), bubbleYellow, 12); })) << game.output();
   key("ctrl+a");
   EXPECT_TRUE(waitForOutput(game, "onInputEvent keyboard, ctrl a, 1")) << game.output();
   key("ctrl+q");
   EXPECT_EQ(game.waitForExit(30), 0) << game.output();
}

TEST_F(GalleryControlsWindowTest, APanesBarRunsFromTheEndOfItsTitle)
{
   EngineProcess game({"main.cs", "-window"}, "game.txt");
   ASSERT_NO_FATAL_FAILURE(openGallery(game));
   key("ctrl+t");
   click(315, 97);   // the Panes tab
   ASSERT_TRUE(waitForPixel(300, 200, PaneOneRed, 20)) << game.output();
   // The first pane's title runs from x 192 to about 355, the second's to
   // about 270; the bar lies on rows 136 to 139 and 260 to 263.
   for (int y : {137, 138})
   {
      EXPECT_EQ(pixelsNear(194, 340, y, PaneBar), 0) << "the bar crosses the first title on row " << y;
      EXPECT_GT(pixelsNear(380, 470, y, PaneBar), 80) << "the bar after the first title on row " << y;
      EXPECT_EQ(pixelsNear(194, 262, y + 124, PaneBar), 0) << "the bar crosses the second title";
      EXPECT_GT(pixelsNear(300, 470, y + 124, PaneBar), 150) << "the bar after the second title";
   }
   key("ctrl+q");
   EXPECT_EQ(game.waitForExit(30), 0) << game.output();
}

TEST_F(GalleryControlsWindowTest, TheChatsNotesLabelAndTheFileBrowsersKindsShowWhole)
{
   EngineProcess game({"main.cs", "-window"}, "game.txt");
   ASSERT_NO_FATAL_FAILURE(openGallery(game));
   key("ctrl+j");
   // The chat dialog at (100, 60): its notes label at (492, 100), 192 wide.
   ASSERT_TRUE(waitFor([&] { return brightPixels(492, 100, 560, 120) > 20; })) << game.output();
   EXPECT_EQ(brightPixels(660, 100, 684, 120), 0) << "the label's text runs to its edge and is cut";
   key("Escape");
   key("ctrl+f");
   // The file list's rows from y 135, the kind column ends before the
   // vertical scroll bar at x 374.
   ASSERT_TRUE(waitFor([&] { return brightPixels(40, 135, 200, 480) > 200; })) << game.output();
   EXPECT_EQ(brightPixels(366, 135, 373, 485), 0) << "a kind runs under the scroll bar and is cut";
   key("ctrl+q");
   EXPECT_EQ(game.waitForExit(30), 0) << game.output();
}
