// Scroll bars, grids and text lists drawn for real on a private Xvfb and read
// back: the bar images by state, the content clip, the column-header band
// over scrolled cells, an empty array, text columns and their clip, and the
// highlight of the selected row.
#include "guiRenderTestSupport.h"
#include "scrollSkin.h"

#include "gui/containers/guiScrollCtrl.h"
#include "gui/controls/guiArrayCtrl.h"
#include "gui/controls/guiTextListCtrl.h"

class ListRenderTest : public GuiRenderTest
{
protected:
   void SetUp() override
   {
      GuiRenderTest::SetUp();
      putBitmap("ui/scroll.png", scrollSkin::Width, scrollSkin::Height, scrollSkin::pixel);
      eval("new GuiControlProfile(GuiDefaultProfile) { fontType = \"DejaVu Sans\"; fontSize = 14;"
           "   fontColor = \"255 255 255 255\"; };"
           "new GuiControlProfile(SkinProfile) { bitmap = \"ui/scroll\"; };"
           "new GuiControlProfile(RedFill) { opaque = true; fillColor = \"255 0 0 255\"; };"
           "new GuiControl(DrawRoot) { Extent = \"" + std::to_string(mWidth) + " " + std::to_string(mHeight) +
           "\"; };");
   }

   GuiControl *root() { return find<GuiControl>("DrawRoot"); }

   // The leftmost column in x0 .. x1 of rows y0 .. y1 with a pixel brighter
   // than dark grey, or -1.
   S32 leftmostLit(S32 x0, S32 x1, S32 y0, S32 y1) const
   {
      for (S32 x = x0; x <= x1; x++)
         for (S32 y = y0; y <= y1; y++)
            if ((at(x, y) >> 16 & 0xFF) > 64)
               return x;
      return -1;
   }
};

TEST_F(ListRenderTest, BarsShowTheirImagesByStateAndTheContentIsClipped)
{
   // A small child: no scrolling, so every bar image is the disabled one.
   eval("DrawRoot.add(new GuiScrollCtrl(Idle) { Profile = \"SkinProfile\"; Position = \"50 40\"; });"
        "Idle.add(new GuiControl(IdleKid) { Profile = \"RedFill\"; Extent = \"150 150\"; });");
   root()->awaken();
   frame(root());
   const S32 x = 50, y = 40;
   EXPECT_EQ(at(x + 183 + 8, y + 1 + 8), scrollSkin::rgb(2));     // up arrow, disabled
   EXPECT_EQ(at(x + 183 + 8, y + 100), scrollSkin::rgb(17));      // vertical track, disabled
   EXPECT_EQ(at(x + 183 + 8, y + 166 + 8), scrollSkin::rgb(5));   // down arrow, disabled
   EXPECT_EQ(at(x + 1 + 8, y + 182 + 8), scrollSkin::rgb(20));    // left arrow, disabled
   EXPECT_EQ(at(x + 100, y + 182 + 8), scrollSkin::rgb(35));      // horizontal track, disabled
   EXPECT_EQ(at(x + 167 + 8, y + 182 + 8), scrollSkin::rgb(23));  // right arrow, disabled
   EXPECT_EQ(at(x + 183 + 8, y + 182 + 8), scrollSkin::rgb(36));  // corner
   // The child was moved to the content's corner (1, 1).
   EXPECT_EQ(at(x + 1, y + 1), 0xFF0000u);
   EXPECT_EQ(at(x + 150, y + 150), 0xFF0000u);
   EXPECT_EQ(at(x + 151, y + 151), 0u);

   // A tall, wide child scrolled to the bottom: live images and a clip.
   eval("DrawRoot.add(new GuiScrollCtrl(Busy) { Profile = \"SkinProfile\"; Position = \"300 40\"; });"
        "Busy.add(new GuiControl(BusyKid) { Profile = \"RedFill\"; Position = \"1 1\"; Extent = \"400 1000\"; });"
        "Busy.scrollToBottom();");
   GuiScrollCtrl *busy = find<GuiScrollCtrl>("Busy");
   frame(root());
   const S32 bx = 300, thumbTop = y + busy->getVThumbPos();
   EXPECT_EQ(at(bx + 183 + 8, y + 1 + 8), scrollSkin::rgb(0));        // up arrow
   EXPECT_EQ(at(bx + 183 + 8, y + 30), scrollSkin::rgb(15));          // track above the thumb
   EXPECT_EQ(at(bx + 183 + 8, thumbTop + 4), scrollSkin::rgb(6));     // thumb top cap
   EXPECT_EQ(at(bx + 183 + 8, thumbTop + 28), scrollSkin::rgb(12));   // thumb bottom cap
   EXPECT_EQ(at(bx + 183 + 8, y + 175), scrollSkin::rgb(3));          // down arrow
   EXPECT_EQ(at(bx + 1 + 8, y + 182 + 8), scrollSkin::rgb(18));       // left arrow
   EXPECT_EQ(at(bx + 1 + 16 + 4, y + 182 + 8), scrollSkin::rgb(24));  // thumb left cap at the left
   // The child fills the content and nothing beyond it.
   EXPECT_EQ(at(bx + 1, y + 1), 0xFF0000u);
   EXPECT_EQ(at(bx + 182, y + 181), 0xFF0000u);
   EXPECT_EQ(at(bx + 183, y + 100), scrollSkin::rgb(15));
   EXPECT_EQ(at(bx + 100, y + 199), 0u);

   // A press on the down arrow shows the pressed image.
   GuiEventInfo press;
   press.mousePoint.set(bx + 183 + 8, y + 170);
   press.mouseClickCount = 1;
   busy->scrollTo(0, 0);
   busy->onMouseDown(press);
   frame(root());
   EXPECT_EQ(at(bx + 183 + 8, y + 175), scrollSkin::rgb(4));
   busy->onMouseUp(press);
}

TEST_F(ListRenderTest, TheHeaderBandStaysOnTopOfScrolledCellsAndAnEmptyArrayDrawsNothing)
{
   eval("new GuiControlProfile(GridProfile) { border = 1; borderColor = \"200 200 200 255\"; };"
        "DrawRoot.add(new GuiScrollCtrl(GridScroll) { Profile = \"SkinProfile\"; Position = \"50 40\";"
        "   hScrollBar = \"alwaysOff\"; });"
        "GridScroll.add(new GuiArrayCtrl(Grid) { Profile = \"GridProfile\"; Position = \"1 1\"; });"
        "DrawRoot.add(new GuiArrayCtrl(EmptyGrid) { Position = \"400 40\"; });");
   GuiArrayCtrl *grid = find<GuiArrayCtrl>("Grid");
   grid->setHeaderSize(Point2I(0, 20));
   root()->awaken();
   grid->setCellCount(Point2I(2, 30));
   find<GuiArrayCtrl>("EmptyGrid")->setCellCount(Point2I(5, 0));
   GuiScrollCtrl *scroll = find<GuiScrollCtrl>("GridScroll");
   scroll->scrollTo(0, 45);
   frame(root());
   const S32 x = 50 + 10, y = 40;
   // Row 1 of column 0 (green and blue) lies at 1 + 20 - 45 + 30 = 6 .. 35 in
   // the scroll control, under the band (1 .. 19); the cells start on the
   // band's last row.
   EXPECT_EQ(at(x, y + 5), 0xC8C8C8u);
   EXPECT_EQ(at(x, y + 18), 0xC8C8C8u);
   EXPECT_EQ(at(x, y + 19), 0x00FFFFu);
   EXPECT_EQ(at(x, y + 35), 0x00FFFFu);
   EXPECT_EQ(at(x, y + 36), 0x000000u);   // row 2, column 0: no colour
   EXPECT_EQ(at(x + 80, y + 36), 0xFF00FFu);   // row 2, column 1: red and blue

   // The empty array keeps its minimum extent but has no row 0 to draw.
   EXPECT_EQ(at(401, 41), 0u);
   EXPECT_EQ(at(420, 55), 0u);
}

TEST_F(ListRenderTest, TextColumnsStartAtTheirOffsetsAndClipWhenAsked)
{
   eval("DrawRoot.add(new GuiTextListCtrl(Columns) { Position = \"100 100\"; columns = \"0 -1 100\"; });"
        "Columns.addRow(1, \"x\\thidden\\tC\");"
        "DrawRoot.add(new GuiTextListCtrl(Clipped) { Position = \"100 200\"; columns = \"0 100\";"
        "   clipColumnText = true; });"
        "Clipped.addRow(1, \"WWWWWWWWWWWWWWWWWWWW\\t\");"
        "DrawRoot.add(new GuiTextListCtrl(Unclipped) { Position = \"100 300\"; columns = \"0 100\"; });"
        "Unclipped.addRow(1, \"WWWWWWWWWWWWWWWWWWWW\\t\");");
   root()->awaken();
   GuiTextListCtrl *columns = find<GuiTextListCtrl>("Columns");
   const S32 rowHeight = columns->getCellSize().y;
   frame(root());
   // The hidden column draws nothing; the third starts 104 pixels in, where
   // the same letter drawn alone at 104 starts.
   const S32 third = leftmostLit(130, 300, 100, 100 + rowHeight - 1);
   ASSERT_GT(third, 0);
   EXPECT_EQ(leftmostLit(120, 203, 100, 100 + rowHeight - 1), -1);
   const S32 firstColumn = leftmostLit(100, 129, 100, 100 + rowHeight - 1);
   EXPECT_GE(firstColumn, 104);
   EXPECT_LT(firstColumn, 108);
   const S32 clippedRight = leftmostLit(200, 400, 200, 200 + rowHeight - 1);
   const S32 unclippedRight = leftmostLit(200, 400, 300, 300 + rowHeight - 1);
   EXPECT_EQ(clippedRight, -1);   // cut at 100 pixels from the cell's left
   EXPECT_GE(leftmostLit(196, 199, 200, 200 + rowHeight - 1), 196);   // drawn up to the cut
   EXPECT_GE(unclippedRight, 200);
   EXPECT_LT(unclippedRight, 220);

   GFont *font = columns->getProfile()->mFont.operator->();
   frame([&] {
      dgl::SetBitmapTint(ColorF(1, 1, 1, 1));
      dgl::DrawString(font, Point2I(100 + 104, 100), "C");
   });
   EXPECT_EQ(leftmostLit(130, 300, 100, 100 + rowHeight - 1), third);
}

TEST_F(ListRenderTest, TheSelectedRowIsBoxedInTheHighlightColours)
{
   eval("new GuiControlProfile(ListProfile) { fontType = \"DejaVu Sans\"; fontSize = 14;"
        "   fontColor = \"255 255 255 255\"; fontColorHL = \"0 0 0 255\"; fontColorNA = \"90 90 90 255\";"
        "   fillColorHL = \"0 0 200 255\"; borderColorHL = \"0 200 0 255\"; };"
        "DrawRoot.add(new GuiTextListCtrl(Picks) { Profile = \"ListProfile\"; Position = \"100 100\"; });"
        "Picks.addRow(1, \"one\"); Picks.addRow(2, \"two\"); Picks.addRow(3, \"three\");"
        "Picks.setRowActive(3, false);");
   root()->awaken();
   GuiTextListCtrl *list = find<GuiTextListCtrl>("Picks");
   const Point2I cell = list->getCellSize();
   frame(root());
   EXPECT_EQ(at(100 + cell.x - 2, 100 + cell.y + cell.y / 2), 0u);   // nothing selected
   eval("Picks.setSelectedRow(1);");
   frame(root());
   const S32 top = 100 + cell.y;
   EXPECT_EQ(at(100 + cell.x - 2, top + cell.y / 2), 0x0000C8u);   // the fill
   EXPECT_EQ(at(100, top + cell.y / 2), 0x00C800u);                // the outline
   EXPECT_EQ(at(100 + cell.x - 1, top + cell.y / 2), 0x00C800u);
   EXPECT_EQ(at(100 + cell.x - 2, 100 + cell.y / 2), 0u);          // row 0 unboxed
   // The inactive row's text is drawn in "fontColorNA".
   bool grey = false;
   for (S32 x = 104; x < 140; x++)
      for (S32 y = top + cell.y; y < top + 2 * cell.y; y++)
         grey = grey || at(x, y) == 0x5A5A5Au;
   EXPECT_TRUE(grey);
}
