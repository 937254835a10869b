// The GUI editor over the demonstration game's start screen, as a person
// meets it: shift F11 opens it, a real click selects the menu's Play button
// (its knobs read back from the window), a drag of its bottom-right knob
// sizes it, Copy writes the selection and Delete removes it; a second run
// of the game pastes the copy back with the same place and size, and Save
// writes the screen.
#include "testing/gameWindowTest.h"

#include <fstream>
#include <sstream>
#include <string>

namespace
{
   using gameWindow::waitFor;

   // The menu's Play button: the panel at (250, 126), the button 30 and 20
   // inside it, 240 by 36.
   const int PlayX = 280, PlayY = 146, PlayWidth = 240, PlayHeight = 36;
   // The editor's panel at x 556: the Copy, Paste and Delete buttons of its
   // first row, 20 high at y 50.
   const int PanelX = 556, RowY = 60;
   const int CopyX = PanelX + 66 + 27, PasteX = PanelX + 124 + 27, SaveX = PanelX + 8 + 27;
   const Rgb Black = {0, 0, 0}, White = {255, 255, 255};
}

class GuiEditorWindowTest : public GameWindowTest
{
protected:
   void openEditor(EngineProcess &game)
   {
      mWindow = findWindow(game);
      ASSERT_NE(mWindow, 0u);
      ASSERT_TRUE(gameWindow::waitForSplashEnd([&] { return game.output(); })) << game.output();
      ASSERT_TRUE(waitForPixel(5, 300, {16, 24, 48})) << game.output();
      key("shift+F11");
      ASSERT_TRUE(waitForOutput(game, "GUI editor: editing MainMenuGui.")) << game.output();
   }

   // The knob centred on a point: black inside, white three pixels out.
   bool knobAt(int x, int y)
   {
      return waitFor([&] {
         return nearColour(pixel(x, y), Black, 8) && nearColour(pixel(x + 1, y + 1), Black, 8) &&
                nearColour(pixel(x + 3, y), White, 8) && nearColour(pixel(x, y - 3), White, 8);
      });
   }
};

TEST_F(GuiEditorWindowTest, AClickSelectsAKnobDragSizesCopyDeleteAndALaterRunPastes)
{
   {
      EngineProcess game({"main.cs", "-window"}, "game.txt");
      ASSERT_NO_FATAL_FAILURE(openEditor(game));
      click(PlayX + PlayWidth / 2, PlayY + PlayHeight / 2);
      ASSERT_TRUE(waitForOutput(game, "GUI editor: selected GuiButtonCtrl MainMenuStart at 30 20 size 240 36."))
         << game.output();
      const int right = PlayX + PlayWidth - 1, bottom = PlayY + PlayHeight - 1;
      EXPECT_TRUE(knobAt(right, bottom)) << "the bottom-right knob";
      EXPECT_TRUE(knobAt(PlayX, PlayY)) << "the top-left knob";

      // A press on the corner the extent ends at, inside the knob's reach,
      // then a drag by (20, 10).
      moveTo(right + 1, bottom + 1);
      mXvfb.run("xdotool mousedown 1");
      moveTo(right + 11, bottom + 6);
      moveTo(right + 21, bottom + 11);
      mXvfb.run("xdotool mouseup 1");
      ASSERT_TRUE(waitForOutput(game, "MainMenuStart at 30 20 size 260 46.")) << game.output();
      EXPECT_TRUE(knobAt(right + 20, bottom + 10)) << "the knob follows the corner";

      click(CopyX, RowY);
      ASSERT_TRUE(waitForOutput(game, "GUI editor: copied 1 controls to saved/gui/clipboard.gui.")) << game.output();
      key("Delete");
      ASSERT_TRUE(waitForOutput(game, "GUI editor: deleted the selection.")) << game.output();
      click(SaveX, RowY);
      ASSERT_TRUE(waitForOutput(game, "GUI editor: saved MainMenuGui to saved/gui/MainMenuGui.gui.")) << game.output();
      key("ctrl+q");
      EXPECT_EQ(game.waitForExit(20), 0) << game.output();
   }
   std::ifstream saved("saved/gui/MainMenuGui.gui");
   std::stringstream text;
   text << saved.rdbuf();
   EXPECT_NE(text.str().find("new GuiControl(MainMenuGui)"), std::string::npos);
   EXPECT_EQ(text.str().find("MainMenuStart"), std::string::npos) << "the deleted button was saved";

   EngineProcess again({"main.cs", "-window"}, "again.txt");
   ASSERT_NO_FATAL_FAILURE(openEditor(again));
   click(PasteX, RowY);
   ASSERT_TRUE(waitForOutput(again, "GUI editor: pasted GuiButtonCtrl MainMenuStart at 30 20 size 260 46."))
      << again.output();
   key("ctrl+q");
   EXPECT_EQ(again.waitForExit(20), 0) << again.output();
}
