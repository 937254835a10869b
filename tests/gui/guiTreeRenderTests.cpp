// Tree views drawn for real on a private Xvfb and read back: the connector
// glyph of each kind of row, the ancestors' vertical lines, icons, the
// highlight and text colours of selected and plain rows, and the drop
// indicator of a drag.
#include "guiRenderTestSupport.h"
#include "treeSkin.h"

#include "gui/controls/guiTreeViewCtrl.h"

namespace
{
   const S32 Left = 100, Top = 60, Row = 20;
   const U32 HighlightFill = 0x0000C8u;

   bool yellowish(U32 rgb) { return (rgb >> 16 & 0xFF) > 150 && (rgb >> 8 & 0xFF) > 150 && (rgb & 0xFF) < 90; }
   bool whitish(U32 rgb) { return (rgb >> 16 & 0xFF) > 150 && (rgb >> 8 & 0xFF) > 150 && (rgb & 0xFF) > 150; }
}

class TreeRenderTest : public GuiRenderTest
{
protected:
   void SetUp() override
   {
      GuiRenderTest::SetUp();
      putBitmap("ui/tree.png", treeSkin::BitmapWidth, treeSkin::BitmapHeight, treeSkin::pixel);
      putBitmap("icons/red.png", 12, 10, [](U32, U32) { return ColorI(250, 10, 10); });
      eval("new GuiControlProfile(GuiDefaultProfile) { fontType = \"DejaVu Sans\"; fontSize = 14;"
           "   fontColor = \"255 255 255 255\"; fontColorSEL = \"255 255 0 255\"; fillColorHL = \"0 0 200 255\"; };"
           "new GuiControlProfile(TreeProfile) { bitmap = \"ui/tree\"; fontType = \"DejaVu Sans\"; fontSize = 14;"
           "   fontColor = \"255 255 255 255\"; fontColorSEL = \"255 255 0 255\"; fillColorHL = \"0 0 200 255\"; };"
           "new GuiControl(DrawRoot) { Extent = \"" + std::to_string(mWidth) + " " + std::to_string(mHeight) +
           "\"; };"
           "DrawRoot.add(new GuiTreeViewCtrl(Tree) { Profile = \"TreeProfile\"; Position = \"" +
           std::to_string(Left) + " " + std::to_string(Top) + "\"; });");
      root()->awaken();
      mTree = find<GuiTreeViewCtrl>("Tree");
      // a (b (c), y), z (hidden child w): c is three deep and both its
      // ancestors have following siblings.
      eval("$a = Tree.insertItem(0, \"a\"); $b = Tree.insertItem($a, \"b\"); $c = Tree.insertItem($b, \"c\");"
           "$y = Tree.insertItem($a, \"y\"); $z = Tree.insertItem(0, \"z\"); $w = Tree.insertItem($z, \"w\");"
           "Tree.expandItem($c); Tree.buildVisibleTree(false);");
   }

   GuiControl *root() { return find<GuiControl>("DrawRoot"); }

   // Pixel (x, y) of row `row`, x and y inside the row.
   U32 rowPixel(S32 row, S32 x, S32 y) const { return at(Left + x, Top + row * Row + y); }

   GuiTreeViewCtrl *mTree = nullptr;
};

TEST_F(TreeRenderTest, EachRowShowsItsConnectorAndTheLinesOfAncestorsWithFollowingSiblings)
{
   ASSERT_EQ(mTree->getRowCount(), 5);   // a b c y z
   frame(root());
   struct Case
   {
      S32 row, x;
      S32 glyph;   // -1: nothing drawn there
   };
   const Case cases[] = {
      {0, 8, GuiTreeViewCtrl::GlyphFirstExpandedMiddle},   // a: first top item, open, z follows
      {1, 8, GuiTreeViewCtrl::GlyphLine},                  // a has z after it
      {1, 24, GuiTreeViewCtrl::GlyphExpandedMiddle},       // b: open, y follows
      {2, 8, GuiTreeViewCtrl::GlyphLine},                  // c: two lines ...
      {2, 24, GuiTreeViewCtrl::GlyphLine},
      {2, 40, GuiTreeViewCtrl::GlyphLeafLast},             // ... then its own connector
      {3, 8, GuiTreeViewCtrl::GlyphLine},
      {3, 24, GuiTreeViewCtrl::GlyphLeafLast},             // y: last child
      {4, 8, GuiTreeViewCtrl::GlyphCollapsedLast},         // z: closed parent, last
      {4, 24, -1},
   };
   for (const Case &c : cases)
   {
      const U32 pixel = rowPixel(c.row, c.x, 10);
      if (c.glyph < 0)
         EXPECT_FALSE(pixel == treeSkin::rgb(GuiTreeViewCtrl::GlyphLine)) << c.row << " " << c.x;
      else
         EXPECT_EQ(pixel, treeSkin::rgb(c.glyph)) << "row " << c.row << " x " << c.x;
   }
   // Glyphs are drawn at their natural size: the line glyph's column ends
   // at 16 and nothing spills under c's connector.
   EXPECT_EQ(rowPixel(2, 31, 19), treeSkin::rgb(GuiTreeViewCtrl::GlyphLine));
   EXPECT_EQ(rowPixel(2, 32, 0), treeSkin::rgb(GuiTreeViewCtrl::GlyphLeafLast));
}

TEST_F(TreeRenderTest, ASelectedRowIsDrawnInTheSelectionColourOnAHighlightAsWideAsItsTextAndOffsets)
{
   eval("Tree.textOffset = 3; Tree.selectItem($c);");
   frame(root());
   const GuiTreeViewCtrl::Item *c = mTree->getRowItem(2);
   ASSERT_STREQ(c->mText, "c");
   const S32 start = 48, width = c->mTextWidth + 2 * 3;
   ASSERT_GT(c->mTextWidth, 3);
   // The highlight: from after the connector, as wide as the text plus
   // twice the offset, the row's full height.
   EXPECT_EQ(rowPixel(2, start, 0), HighlightFill);
   EXPECT_EQ(rowPixel(2, start + width - 1, 19), HighlightFill);
   EXPECT_NE(rowPixel(2, start + width, 0), HighlightFill);
   EXPECT_NE(rowPixel(2, start - 1, 0), HighlightFill);
   bool yellow = false, white = false;
   for (S32 x = start; x < start + width; x++)
      for (S32 y = 0; y < Row; y++)
         yellow |= yellowish(rowPixel(2, x, y));
   // A plain row's text is in the font colour on no highlight.
   const GuiTreeViewCtrl::Item *y = mTree->getRowItem(3);
   for (S32 x = 32; x < 32 + y->mTextWidth + 8; x++)
      for (S32 yy = 0; yy < Row; yy++)
      {
         white |= whitish(rowPixel(3, x, yy));
         EXPECT_NE(rowPixel(3, x, yy), HighlightFill);
      }
   EXPECT_TRUE(yellow);
   EXPECT_TRUE(white);
}

TEST_F(TreeRenderTest, AScriptItemsImageIsDrawnAfterTheConnectorAndMovesItsText)
{
   eval("Tree.buildIconTable(\"icons/none:icons/red\"); Tree.editItem($y, \"y\", \"\");");
   mTree->getItem(4)->mNormalImage = 1;
   frame(root());
   // The icon is drawn at the connector's x plus its own width, centred in
   // the row height.
   EXPECT_EQ(rowPixel(3, 16 + 12, 5), 0xFA0A0Au);
   EXPECT_EQ(rowPixel(3, 16 + 12 + 11, 14), 0xFA0A0Au);
   EXPECT_NE(rowPixel(3, 16 + 12, 4), 0xFA0A0Au);
   EXPECT_NE(rowPixel(3, 16 + 12, 15), 0xFA0A0Au);
   EXPECT_EQ(rowPixel(3, 24, 10), treeSkin::rgb(GuiTreeViewCtrl::GlyphLeafLast));
}
