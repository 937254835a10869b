// The menu bar met as a person meets it: real X input (xdotool) into the
// engine's window on a private Xvfb, frames drawn and read back. A click on
// a title shows its list's frame below it, the separator is a grey line over
// a white one, moving onto a submenu row opens the submenu beside it, a click
// chooses an item, ctrl z makes the Undo item's call and Escape closes.
#include "gui/guiCanvasInputTestSupport.h"

#include "gui/editor/guiMenuBar.h"

namespace
{
   const U32 FrameFill = 0x3C5078u;   // the bar profile's fillColor: bar and frames
   const U32 Black = 0x000000u;
}

class MenuBarInputTest : public GuiCanvasInputTest
{
protected:
   void SetUp() override
   {
      GuiCanvasInputTest::SetUp();
      eval("new GuiControlProfile(GuiDefaultProfile) { fontType = \"DejaVu Sans\"; fontSize = 14; modal = true; };"
           "new GuiControlProfile(MenuBarProfile) { fontType = \"DejaVu Sans\"; fontSize = 14; modal = true;"
           "   opaque = true; canKeyFocus = true; fillColor = \"60 80 120 255\"; fillColorHL = \"200 120 40 255\";"
           "   borderColorHL = \"250 250 250 255\"; fontColor = \"255 255 255 255\"; fontColorHL = \"0 0 0 255\";"
           "   fontColorNA = \"150 150 150 255\"; borderColor = \"0 0 0 255\"; };"
           "new GuiControl(Screen) { Extent = \"" + std::to_string(mWidth) + " " + std::to_string(mHeight) + "\"; };"
           "Screen.add(new GuiMenuBar(Bar) { Profile = \"MenuBarProfile\"; Position = \"0 0\"; Extent = \"" +
           std::to_string(mWidth) + " 24\"; Padding = 4; });"
           "Bar.addMenu(\"File\", 1); Bar.addMenuItem(\"File\", \"Save Mission\", 10, \"ctrl s\");"
           "Bar.addMenuItem(\"File\", \"-\", 11); Bar.addMenuItem(\"File\", \"Quit\", 12);"
           "Bar.addMenu(\"Edit\", 2); Bar.addMenuItem(\"Edit\", \"Undo\", 20, \"ctrl z\");"
           "Bar.addMenuItem(\"Edit\", \"Redo\", 21, \"ctrl y\");"
           "Bar.addMenu(\"Terrain\", 4); Bar.addMenuItem(\"Terrain\", \"Brush\", 40);"
           "Bar.addMenuItem(\"Terrain\", \"Actions\", 41); Bar.setMenuItemSubmenuState(\"Terrain\", \"Actions\", true);"
           "Bar.addSubmenuItem(\"Terrain\", \"Actions\", \"Raise Height\", 50);"
           "Bar.addSubmenuItem(\"Terrain\", \"Actions\", \"Smooth\", 51);"
           "$log = \"\";"
           "function Bar::onMenuItemSelect(%this, %menuId, %menu, %itemId, %item)"
           "{ $log = $log @ %menuId @ \" \" @ %itemId @ \" \" @ %item @ \";\"; }");
      ASSERT_NO_FATAL_FAILURE(openCanvas());
      mBar = find<GuiMenuBar>("Bar");
      draw();
   }

   Point2I title(const char *name)
   {
      const RectI &r = mBar->findMenu(name)->bounds;
      return Point2I(r.point.x + r.extent.x / 2, r.point.y + r.extent.y / 2);
   }

   void clickAt(const Point2I &at)
   {
      pointTo(at.x, at.y);
      pump(0, 1);
      xdotool("click 1");
      pump(2);
      draw();
   }

   Point2I rowPoint(GuiMenuTextListCtrl *list, S32 row)
   {
      const S32 h = list->getCellExtent().y;
      return list->toGlobal(Point2I(30, row * h + h / 2));
   }

   std::string log() { return Con::getVariableString("$log"); }

   GuiMenuBar *mBar = nullptr;
};

TEST_F(MenuBarInputTest, AClickedTitleShowsItsFrameBelowAndASeparatorLine)
{
   const Point2I file = title("File");
   const S32 below = mBar->findMenu("File")->bounds.extent.y + 40;
   EXPECT_EQ(at(file.x, below), Black);
   clickAt(file);
   ASSERT_TRUE(mBar->isMenuOpen());
   EXPECT_EQ(at(file.x, below), FrameFill) << "the list's frame lies below the title";
   // The open title is drawn in fillColorHL.
   EXPECT_EQ(at(file.x, 4), 0xC87828u);

   GuiMenuTextListCtrl *list = mBar->getMenuList();
   const S32 h = list->getCellExtent().y;
   const Point2I row1 = list->toGlobal(Point2I(0, h));
   const S32 lineY = row1.y + h / 2;
   EXPECT_EQ(at(row1.x + 20, lineY), 0x808080u) << "the separator's grey line";
   EXPECT_EQ(at(row1.x + 20, lineY + 1), 0xFFFFFFu) << "and its white one below";

   xdotool("key Escape");
   pump(2);
   draw();
   EXPECT_FALSE(mBar->isMenuOpen());
   EXPECT_EQ(at(file.x, below), Black);
   EXPECT_EQ(log(), "");
}

TEST_F(MenuBarInputTest, ASubmenuOpensBesideItsRowAndAClickChoosesItsItem)
{
   clickAt(title("Terrain"));
   GuiMenuTextListCtrl *list = mBar->getMenuList();
   ASSERT_NE(list, nullptr);
   const Point2I row1 = rowPoint(list, 1);
   pointTo(row1.x, row1.y);
   pump(0, 1);
   draw();
   ASSERT_TRUE(mBar->isSubmenuOpen());
   GuiControl *frame = list->getParent();
   const S32 besideX = frame->getPosition().x + frame->getExtent().x + 1;   // the submenu frame's left padding
   EXPECT_EQ(at(besideX, row1.y), FrameFill) << "the submenu's frame beside the row";

   const Point2I smooth = rowPoint(mBar->getSubmenuList(), 1);
   pointTo(smooth.x, smooth.y);
   pump(0, 1);
   xdotool("click 1");
   pump(2);
   EXPECT_EQ(log(), "4 51 Smooth;");
   draw();
   EXPECT_EQ(at(besideX, row1.y), Black);
}

TEST_F(MenuBarInputTest, AClickedItemAndAnAcceleratorMakeTheirItemsCalls)
{
   clickAt(title("Edit"));
   clickAt(rowPoint(mBar->getMenuList(), 1));
   EXPECT_EQ(log(), "2 21 Redo;");
   xdotool("key ctrl+z");
   pump(4);
   EXPECT_EQ(log(), "2 21 Redo;2 20 Undo;");
}
