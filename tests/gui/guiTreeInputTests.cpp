// A tree view in a scroll control on the canvas, met as a person meets it:
// real X input (xdotool) into the engine's window on a private Xvfb, the
// window's events dispatched to the canvas, frames drawn and read back. A
// click on an expander opens and closes its rows, the arrow keys move the
// highlight and open parents, and a held drag shows the drop indicator only
// away from a row's centre.
#include "guiCanvasInputTestSupport.h"
#include "scrollSkin.h"
#include "treeSkin.h"

#include "gui/containers/guiScrollCtrl.h"
#include "gui/controls/guiTreeViewCtrl.h"

namespace
{
   // The tree's top-left corner in the window (the scroll control's
   // content starts 1 pixel in).
   const S32 TreeX = 101, TreeY = 51, Row = 20;
   const U32 HighlightFill = 0x0000C8u;

   bool grey(U32 rgb)
   {
      for (U32 shift : {0u, 8u, 16u})
         if ((rgb >> shift & 0xFF) < 120 || (rgb >> shift & 0xFF) > 136)
            return false;
      return true;
   }
}

class TreeInputTest : public GuiCanvasInputTest
{
protected:
   void SetUp() override
   {
      GuiCanvasInputTest::SetUp();
      putBitmap("ui/scroll.png", scrollSkin::Width, scrollSkin::Height, scrollSkin::pixel);
      putBitmap("ui/tree.png", treeSkin::BitmapWidth, treeSkin::BitmapHeight, treeSkin::pixel);
      eval("new GuiControlProfile(GuiDefaultProfile) { fontType = \"DejaVu Sans\"; fontSize = 14; modal = true;"
           "   fontColor = \"255 255 255 255\"; };"
           "new GuiControlProfile(SkinProfile) { bitmap = \"ui/scroll\"; modal = true; };"
           "new GuiControlProfile(TreeProfile) { bitmap = \"ui/tree\"; modal = true; canKeyFocus = true;"
           "   fontType = \"DejaVu Sans\"; fontSize = 14; fontColor = \"255 255 255 255\";"
           "   fontColorSEL = \"255 255 0 255\"; fillColorHL = \"0 0 200 255\"; };"
           "new GuiControl(Screen) { Extent = \"" + std::to_string(mWidth) + " " + std::to_string(mHeight) + "\"; };"
           "Screen.add(new GuiScrollCtrl(TreeScroll) { Profile = \"SkinProfile\"; Position = \"100 50\";"
           "   Extent = \"400 300\"; hScrollBar = \"alwaysOff\"; vScrollBar = \"alwaysOn\"; });"
           "TreeScroll.add(new GuiTreeViewCtrl(Tree) { Profile = \"TreeProfile\"; Position = \"1 1\";"
           "   MinExtent = \"380 8\"; });");   // wide enough for the drop line
      ASSERT_NO_FATAL_FAILURE(openCanvas());
      mTree = find<GuiTreeViewCtrl>("Tree");
      ASSERT_TRUE(mTree->isAwake());
      // a (b, c), d (e), all closed.
      eval("$a = Tree.insertItem(0, \"a\"); $b = Tree.insertItem($a, \"b\"); $c = Tree.insertItem($a, \"c\");"
           "$d = Tree.insertItem(0, \"d\"); $e = Tree.insertItem($d, \"e\");");
      draw();
   }

   // The glyph colour drawn at x (inside the tree) in the middle of a row.
   U32 glyphAt(S32 row, S32 x) const { return at(TreeX + x, TreeY + row * Row + 10); }

   // The row whose text highlight is drawn, or -1.
   S32 highlightedRow() const
   {
      for (S32 row = 0; row < 10; row++)
         for (S32 x = 0; x < 100; x++)
            if (at(TreeX + x, TreeY + row * Row + 1) == HighlightFill)
               return row;
      return -1;
   }

   // Grey on the row of pixels y or one beside it (a 2-pixel line).
   bool greyNear(S32 x, S32 y) const { return grey(at(x, y - 1)) || grey(at(x, y)) || grey(at(x, y + 1)); }

   void clickAt(S32 x, S32 y)
   {
      pointTo(x, y);
      pump(0, 1);
      xdotool("click 1");
      pump(2);
      draw();
   }

   void key(const std::string &name)
   {
      xdotool("key " + name);
      pump(2);
      draw();
   }

   GuiTreeViewCtrl *mTree = nullptr;
};

TEST_F(TreeInputTest, AClickOnAnExpanderShowsTheChildrensRowsAndAgainHidesThem)
{
   EXPECT_EQ(glyphAt(0, 8), treeSkin::rgb(GuiTreeViewCtrl::GlyphFirstCollapsedMiddle));
   EXPECT_EQ(glyphAt(1, 8), treeSkin::rgb(GuiTreeViewCtrl::GlyphCollapsedLast));   // d

   clickAt(TreeX + 8, TreeY + 10);
   EXPECT_EQ(glyphAt(0, 8), treeSkin::rgb(GuiTreeViewCtrl::GlyphFirstExpandedMiddle));
   EXPECT_EQ(glyphAt(1, 8), treeSkin::rgb(GuiTreeViewCtrl::GlyphLine));
   EXPECT_EQ(glyphAt(1, 24), treeSkin::rgb(GuiTreeViewCtrl::GlyphLeafMiddle));   // b
   EXPECT_EQ(glyphAt(2, 24), treeSkin::rgb(GuiTreeViewCtrl::GlyphLeafLast));     // c
   EXPECT_EQ(glyphAt(3, 8), treeSkin::rgb(GuiTreeViewCtrl::GlyphCollapsedLast)); // d
   EXPECT_EQ(highlightedRow(), -1) << "the expander selects nothing";

   clickAt(TreeX + 8, TreeY + 10);
   EXPECT_EQ(glyphAt(0, 8), treeSkin::rgb(GuiTreeViewCtrl::GlyphFirstCollapsedMiddle));
   EXPECT_EQ(glyphAt(1, 8), treeSkin::rgb(GuiTreeViewCtrl::GlyphCollapsedLast));
   EXPECT_EQ(mTree->getRowCount(), 2);
}

TEST_F(TreeInputTest, UpOnAFirstChildHighlightsTheParentAndRightOpensAParent)
{
   eval("Tree.expandItem($a);");
   draw();
   // A click on b's text selects it and gives the tree the keys.
   clickAt(TreeX + 16 + 16 + 6, TreeY + Row + 10);
   ASSERT_EQ(mTree->getSelectedItem(), 2);
   EXPECT_EQ(highlightedRow(), 1);

   key("Up");
   EXPECT_EQ(mTree->getSelectedItem(), 1);
   EXPECT_EQ(at(TreeX + 20, TreeY + 1), HighlightFill);   // a's text, after its connector
   EXPECT_NE(at(TreeX + 36, TreeY + Row + 1), HighlightFill);

   // Down to b, c, d; Right opens d, whose child e shows below it.
   key("Down");
   key("Down");
   key("Down");
   EXPECT_EQ(mTree->getSelectedItem(), 4);
   EXPECT_NE(glyphAt(4, 24), treeSkin::rgb(GuiTreeViewCtrl::GlyphLeafLast)) << "nothing below d yet";
   key("Right");
   EXPECT_EQ(glyphAt(3, 8), treeSkin::rgb(GuiTreeViewCtrl::GlyphExpandedLast));
   EXPECT_EQ(glyphAt(4, 24), treeSkin::rgb(GuiTreeViewCtrl::GlyphLeafLast));
   key("Right");
   EXPECT_EQ(mTree->getSelectedItem(), 5);
}

TEST_F(TreeInputTest, AHeldDragDrawsTheDropLineOnlyAwayFromARowsCentre)
{
   eval("Tree.expandItem($a);");
   draw();
   const S32 textX = TreeX + 16 + 16 + 6;
   clickAt(textX, TreeY + Row + 10);   // b selected
   xdotool("mousedown 1");
   pump(1);

   // Row 2's centre is at 50; within 20 / 5 = 4 pixels the drag targets
   // the row itself: no line.
   pointTo(textX, TreeY + 2 * Row + 10 + 3);
   pump(0, 1);
   draw();
   EXPECT_EQ(mTree->getDragPlace(), GuiTreeViewCtrl::DropOnto);
   for (S32 x = TreeX + 100; x < TreeX + 250; x += 10)
      EXPECT_FALSE(greyNear(x, TreeY + 2 * Row)) << x;

   // Higher up: the place above row 2, a 2-pixel grey line along its top
   // edge, 250 long, with a small square at 125.
   pointTo(textX, TreeY + 2 * Row + 10 - 6);
   pump(0, 1);
   draw();
   EXPECT_EQ(mTree->getDragPlace(), GuiTreeViewCtrl::DropAbove);
   EXPECT_EQ(mTree->getCurrentDragCell(), 2);
   const S32 lineY = TreeY + 2 * Row;
   S32 lit = 0;
   for (S32 x = TreeX + 150; x < TreeX + 240; x++)
      lit += greyNear(x, lineY);
   EXPECT_EQ(lit, 90);
   EXPECT_FALSE(greyNear(TreeX + 260, lineY));
   EXPECT_TRUE(grey(at(TreeX + 125, lineY + 2)) && grey(at(TreeX + 125, lineY - 3)))
      << "the square reaches past the line";
   EXPECT_FALSE(grey(at(TreeX + 150, lineY + 3)));

   // Below the centre of row 1: the line at row 1's bottom edge.
   pointTo(textX, TreeY + Row + 10 + 6);
   pump(0, 1);
   draw();
   EXPECT_EQ(mTree->getDragPlace(), GuiTreeViewCtrl::DropBelow);
   EXPECT_TRUE(greyNear(TreeX + 200, lineY));

   xdotool("mouseup 1");
   pump(1);
   draw();
   EXPECT_EQ(mTree->getDragPlace(), GuiTreeViewCtrl::DropOnto);
   EXPECT_FALSE(greyNear(TreeX + 200, lineY));
}
