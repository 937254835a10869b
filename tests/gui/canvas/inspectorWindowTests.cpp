// The tree dialog's "Inspector" page as a person meets it: the engine runs
// the demonstration game on a private Xvfb, ctrl r opens the dialog, a real
// click turns to the page, and the rows of DemoGroup are read back by the
// colours of their icons (each default icon has a colour of its own) while
// the page echoes the group's member order as "Inspector order: ...".
#include "testing/gameWindowTest.h"

#include <string>
#include <unistd.h>

namespace
{
   using gameWindow::waitFor;

   // The tree's panel is at (120, 50), its fill showing at (600, 95) right
   // of the page buttons (at y 34 inside it); the tree's rows from (131,
   // 111), 20 high, 16 further in per level. A row's box is 3..13 pixels in,
   // its icon 16..31 (2 below the row's top) and its text after 32.
   const int TreeX = 131, TreeY = 111, RowHeight = 20, Indent = 16;
   const int InspectorButtonX = 120 + 362 + 50, PageButtonY = 50 + 34 + 11;

   // The default icons' fills, as tools/make-ui-bitmaps.py draws them.
   const Rgb GroupOpen = {48, 242, 102};    // simgroup: an open group
   const Rgb GroupClosed = {155, 48, 242};  // simgroup_closed: a closed set
   const Rgb Default = {242, 48, 48};       // default: any other class
   const Rgb Ground = {10, 14, 30};

   int iconX(int depth) { return TreeX + Indent * depth + 24; }
   int rowY(int row) { return TreeY + RowHeight * row + 10; }
}

class InspectorWindowTest : public GameWindowTest
{
protected:
   /// Starts the game, opens the tree dialog and turns to the "Inspector"
   /// page: DemoGroup's row open, its three members below it.
   void openInspectorPage(EngineProcess &game)
   {
      mWindowId = gameWindow::focusEngineWindow(mXvfb);
      ASSERT_FALSE(mWindowId.empty()) << game.output();
      mWindow = Window(std::stoul(mWindowId));
      ASSERT_TRUE(gameWindow::waitForSplashEnd([&] { return game.output(); })) << game.output();
      ASSERT_TRUE(waitForPixel(5, 300, {16, 24, 48})) << game.output();
      ASSERT_TRUE(gameWindow::openGallery(mXvfb, [&] { return game.output(); })) << game.output();
      key("ctrl+r");
      ASSERT_TRUE(waitForPixel(600, 95, {24, 34, 70})) << game.output();
      click(InspectorButtonX, PageButtonY);
      ASSERT_TRUE(waitForPixel(iconX(0), rowY(0), GroupOpen)) << game.output();
   }

   // The icons' fills are matched closer than the shared default.
   bool waitForPixel(int x, int y, const Rgb &colour) { return GameWindowTest::waitForPixel(x, y, colour, 8); }
};

TEST_F(InspectorWindowTest, ThePageShowsDemoGroupsMembersInOrderAndAGroupsBoxOpensItsRows)
{
   EngineProcess game({"main.cs", "-window"}, "game.txt");
   ASSERT_NO_FATAL_FAILURE(openInspectorPage(game));
   ASSERT_TRUE(waitForOutput(game, "Inspector order: Lights(Lamp1 Lamp2 Lamp3) [door] SimSet(Lamp1 Lamp3)")) << game.output();

   // DemoGroup open, then Lights (a closed group), door (an object) and the
   // set of two lamps (closed), one level in.
   EXPECT_TRUE(nearColour(pixel(iconX(1), rowY(1)), GroupClosed, 8));
   EXPECT_TRUE(nearColour(pixel(iconX(1), rowY(2)), Default, 8));
   EXPECT_TRUE(nearColour(pixel(iconX(1), rowY(3)), GroupClosed, 8));
   EXPECT_TRUE(nearColour(pixel(iconX(0), rowY(4)), Ground, 8)) << "no fifth row";

   // Lights' box opens it: its icon turns to the open group's, its three
   // lamps take rows 2 to 4 two levels in, door and the set move down.
   click(TreeX + Indent + 7, rowY(1));
   ASSERT_TRUE(waitForPixel(iconX(1), rowY(1), GroupOpen)) << game.output();
   for (int row = 2; row <= 4; row++)
      EXPECT_TRUE(nearColour(pixel(iconX(2), rowY(row)), Default, 8)) << "lamp row " << row;
   EXPECT_TRUE(nearColour(pixel(iconX(1), rowY(5)), Default, 8)) << "door";
   EXPECT_TRUE(nearColour(pixel(iconX(1), rowY(6)), GroupClosed, 8)) << "the set";

   key("Escape");
   key("ctrl+q");
   EXPECT_EQ(game.waitForExit(30), 0) << game.output();
}

TEST_F(InspectorWindowTest, DraggingTheLastRowAboveItsPreviousSiblingReordersTheGroup)
{
   EngineProcess game({"main.cs", "-window"}, "game.txt");
   ASSERT_NO_FATAL_FAILURE(openInspectorPage(game));
   ASSERT_TRUE(waitForOutput(game, "Inspector order: Lights(Lamp1 Lamp2 Lamp3) [door] SimSet(Lamp1 Lamp3)")) << game.output();

   // The set's row (3) held by its text and carried, in steps, into the top
   // fifth of door's row (2): a drop above door.
   const int textX = TreeX + Indent + 32 + 20;
   moveTo(textX, rowY(3));
   mXvfb.run("xdotool mousedown 1");
   moveTo(textX, rowY(3) - 6);
   moveTo(textX, rowY(2) + 4);
   moveTo(textX, rowY(2) - 7);
   mXvfb.run("xdotool mouseup 1");

   // The group's order follows and the two rows read back swapped: the
   // set's closed-group icon in row 2, door's in row 3.
   EXPECT_TRUE(waitForOutput(game, "Inspector order: Lights(Lamp1 Lamp2 Lamp3) SimSet(Lamp1 Lamp3) [door]")) << game.output();
   EXPECT_TRUE(waitForPixel(iconX(1), rowY(2), GroupClosed)) << game.output();
   EXPECT_TRUE(nearColour(pixel(iconX(1), rowY(3)), Default, 8));
   EXPECT_TRUE(nearColour(pixel(iconX(1), rowY(1)), GroupClosed, 8)) << "Lights stays first";

   key("Escape");
   key("ctrl+q");
   EXPECT_EQ(game.waitForExit(30), 0) << game.output();
}

TEST_F(InspectorWindowTest, AltRightMovesAnObjectIntoTheGroupAboveWhichOpens)
{
   EngineProcess game({"main.cs", "-window"}, "game.txt");
   ASSERT_NO_FATAL_FAILURE(openInspectorPage(game));

   // The dialog closed and opened again comes back on the page with the
   // keys in the tree: two Downs from the top row select door, then
   // alt+Right: door joins Lights (its previous sibling), whose row opens
   // with four rows two levels in.
   ASSERT_TRUE(waitForOutput(game, "Inspector order: Lights(Lamp1 Lamp2 Lamp3) [door]")) << game.output();
   key("Escape");
   ASSERT_TRUE(waitForPixel(5, 300, {16, 24, 48})) << game.output();
   key("ctrl+r");
   ASSERT_TRUE(waitForPixel(iconX(0), rowY(0), GroupOpen)) << game.output();
   key("Down Down");
   ASSERT_TRUE(waitForPixel(TreeX + Indent + 32 + 1, rowY(2) - 9, {60, 90, 170})) << "door's highlight\n" << game.output();
   key("alt+Right");
   EXPECT_TRUE(waitForOutput(game, "Inspector order: Lights(Lamp1 Lamp2 Lamp3 [door]) SimSet(Lamp1 Lamp3)")) << game.output();
   EXPECT_TRUE(waitForPixel(iconX(1), rowY(1), GroupOpen)) << game.output();
   for (int row = 2; row <= 5; row++)
      EXPECT_TRUE(nearColour(pixel(iconX(2), rowY(row)), Default, 8)) << "Lights' row " << row;
   EXPECT_TRUE(nearColour(pixel(iconX(1), rowY(6)), GroupClosed, 8)) << "the set, one level in";
   EXPECT_TRUE(nearColour(pixel(iconX(0), rowY(7)), Ground, 8)) << "no eighth row";

   key("Escape");
   key("ctrl+q");
   EXPECT_EQ(game.waitForExit(30), 0) << game.output();
}

TEST_F(InspectorWindowTest, LockMarksTheSelectedObjectsRowAndDeleteRemovesTheObject)
{
   EngineProcess game({"main.cs", "-window"}, "game.txt");
   ASSERT_NO_FATAL_FAILURE(openInspectorPage(game));

   // door selected, then the Lock button (below the member list): its row
   // shows the locked icon first, its own icon one place further in.
   const Rgb Locked = {75, 242, 48};  // shll_icon_passworded_hi
   click(TreeX + Indent + 32 + 20, rowY(2));
   click(120 + 376 + 87, 50 + 438 + 11);
   ASSERT_TRUE(waitForOutput(game, "Inspector locked [door]")) << game.output();
   EXPECT_TRUE(waitForPixel(iconX(1), rowY(2), Locked)) << game.output();
   EXPECT_TRUE(nearColour(pixel(iconX(1) + 16, rowY(2)), Default, 8));

   // The tree has the keys again: Delete deletes the object and its row
   // goes, the set moving up.
   key("Delete");
   EXPECT_TRUE(waitForOutput(game, "Inspector deleted [door]: isObject 0")) << game.output();
   EXPECT_TRUE(waitForOutput(game, "Inspector order: Lights(Lamp1 Lamp2 Lamp3) SimSet(Lamp1 Lamp3)")) << game.output();
   EXPECT_TRUE(waitForPixel(iconX(1), rowY(2), GroupClosed)) << game.output();
   EXPECT_TRUE(nearColour(pixel(iconX(0), rowY(3)), Ground, 8)) << "no fourth row";

   key("Escape");
   key("ctrl+q");
   EXPECT_EQ(game.waitForExit(30), 0) << game.output();
}
