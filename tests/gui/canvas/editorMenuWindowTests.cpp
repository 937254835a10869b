// The editors' menu bar in the demonstration game as a person meets it: the
// engine runs the game on a private Xvfb; on the world screen a click on
// "Edit" shows its list's frame below the title, a click on Undo and ctrl z
// both make the Undo item's call, and Window > Terrain opens the terrain
// window (whose own bar has Terrain checked).
#include "testing/gameWindowTest.h"

#include <string>

namespace
{
   // The bar's titles from its padding of 4: File, then Edit, then Window,
   // each its text's width + 12 wide, in a 14-point face.
   const int EditX = 55, WindowX = 100, TitleY = 10;
   // Inside Edit's frame, left of the item texts (the check mark column).
   const int FrameX = 50, FrameY = 60;
   const Rgb FrameFill = {36, 44, 70};

   size_t count(const std::string &text, const std::string &what)
   {
      size_t n = 0;
      for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
         n++;
      return n;
   }
}

class EditorMenuWindowTest : public GameWindowTest
{
};

TEST_F(EditorMenuWindowTest, TheWorldScreensMenusOpenChooseByClickOrKeyAndSwitchWindows)
{
   EngineProcess game({"main.cs", "-window"}, "game.txt");
   mWindow = findWindow(game);
   ASSERT_NE(mWindow, 0u);
   ASSERT_TRUE(gameWindow::waitForSplashEnd([&] { return game.output(); })) << game.output();
   ASSERT_TRUE(gameWindow::openGallery(mXvfb, [&] { return game.output(); })) << game.output();
   key("ctrl+g");
   ASSERT_TRUE(waitForOutput(game, "World shown")) << game.output();
   EXPECT_FALSE(nearColour(pixel(FrameX, FrameY), FrameFill, 4));

   click(EditX, TitleY);
   ASSERT_TRUE(waitForPixel(FrameX, FrameY, FrameFill, 4)) << "Edit's frame below its title";
   // Undo is the first row, just below the title.
   click(EditX + 10, 31);
   ASSERT_TRUE(waitForOutput(game, "Menu: Edit > Undo (menu 2, item 201)")) << game.output();
   EXPECT_TRUE(gameWindow::waitFor([&] { return !nearColour(pixel(FrameX, FrameY), FrameFill, 4); }))
      << "the list closes on a choice";
   key("ctrl+z");
   EXPECT_TRUE(gameWindow::waitFor([&] { return count(game.output(), "Menu: Edit > Undo") == 2; })) << game.output();

   click(WindowX, TitleY);
   // (Right of the pointer, which hangs below the title.)
   ASSERT_TRUE(waitForPixel(WindowX + 20, 22, FrameFill, 4)) << "Window's frame, in its top padding";
   click(WindowX + 10, 31 + 19);
   EXPECT_TRUE(waitForOutput(game, "Menu: Window > Terrain (menu 3, item 302)")) << game.output();
   EXPECT_TRUE(waitForOutput(game, "Terrain window shown")) << game.output();
   key("ctrl+q");
   EXPECT_EQ(game.waitForExit(30), 0) << game.output();
}
