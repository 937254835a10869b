// A text list in a scroll control on the canvas, met as a person meets it:
// real X input (xdotool) into the engine's window on a private Xvfb, the
// window's events dispatched to the canvas, frames drawn and read back.
// A wheel click scrolls the rows by 30 pixels (a page with Ctrl), a click
// highlights a row, and a thumb dragged far beside its track snaps back.
#include "guiCanvasInputTestSupport.h"
#include "scrollSkin.h"

#include "gui/containers/guiScrollCtrl.h"
#include "gui/controls/guiTextListCtrl.h"
#include "platform/platformTime.h"


namespace
{
   const S32 ScrollX = 100, ScrollY = 50;
   const U32 HighlightFill = 0x0000C8u;
}

class ListInputTest : public GuiCanvasInputTest
{
protected:
   void SetUp() override
   {
      GuiCanvasInputTest::SetUp();
      putBitmap("ui/scroll.png", scrollSkin::Width, scrollSkin::Height, scrollSkin::pixel);
      eval("new GuiControlProfile(GuiDefaultProfile) { fontType = \"DejaVu Sans\"; fontSize = 14; modal = true;"
           "   fontColor = \"255 255 255 255\"; fontColorHL = \"0 0 0 255\";"
           "   fillColorHL = \"0 0 200 255\"; borderColorHL = \"0 200 0 255\"; };"
           "new GuiControlProfile(SkinProfile) { bitmap = \"ui/scroll\"; modal = true; };"
           "new GuiControl(Screen) { Extent = \"" + std::to_string(mWidth) + " " + std::to_string(mHeight) + "\"; };"
           "Screen.add(new GuiScrollCtrl(RowScroll) { Profile = \"SkinProfile\"; Position = \"" +
           std::to_string(ScrollX) + " " + std::to_string(ScrollY) + "\"; hScrollBar = \"alwaysOff\"; });"
           "RowScroll.add(new GuiTextListCtrl(Rows) { Position = \"1 1\"; });"
           "for ($i = 0; $i < 60; $i++) Rows.addRow($i, \"row \" @ $i);");
      ASSERT_NO_FATAL_FAILURE(openCanvas());
      mScroll = find<GuiScrollCtrl>("RowScroll");
      mList = find<GuiTextListCtrl>("Rows");
      ASSERT_TRUE(mList->isAwake());
      draw();
   }

   // The window row of the top of the first highlighted box in the list's
   // column, or -1.
   S32 highlightTop() const
   {
      const S32 x = ScrollX + 100;
      for (S32 y = ScrollY + 1; y < ScrollY + 199; y++)
         if (at(x, y) == HighlightFill)
            return y;
      return -1;
   }

   GuiScrollCtrl *mScroll = nullptr;
   GuiTextListCtrl *mList = nullptr;
};

TEST_F(ListInputTest, AClickHighlightsARowAndTheWheelScrollsItByLinesOrPages)
{
   const S32 rowHeight = mList->getCellSize().y;
   // A click in the middle of row 3.
   pointTo(ScrollX + 60, ScrollY + 1 + 3 * rowHeight + rowHeight / 2);
   pump(0, 1);
   xdotool("click 1");
   pump(2);
   EXPECT_EQ(mList->getSelectedId(), 3);
   draw();
   const S32 top = highlightTop();
   ASSERT_NE(top, -1) << "the row is drawn in fillColorHL";
   EXPECT_EQ(top, ScrollY + 1 + 3 * rowHeight);

   // One wheel click down: the rows move up by the default line of 30.
   xdotool("click 5");
   pump(1);
   EXPECT_EQ(mScroll->getScrollPosition().y, 30);
   draw();
   EXPECT_EQ(highlightTop(), top - 30);

   // With Ctrl held, a page: the view less one line.
   xdotool("keydown Control_L click 5 keyup Control_L");
   pump(3);
   const S32 page = mScroll->getContentExtent().y - 30;
   EXPECT_EQ(mScroll->getScrollPosition().y, 30 + page);
   draw();
   EXPECT_EQ(highlightTop(), -1) << "the selected row scrolled out of view";

   xdotool("click 4");
   pump(1);
   EXPECT_EQ(mScroll->getScrollPosition().y, page);
}

TEST_F(ListInputTest, AThumbDraggedFarBesideItsTrackSnapsBack)
{
   const RectI track = mScroll->getVTrackRect();
   const S32 thumbX = ScrollX + track.point.x + 8;
   const S32 grabY = ScrollY + mScroll->getVThumbPos() + 4;
   pointTo(thumbX, grabY);
   pump(0, 1);
   xdotool("mousedown 1");
   pump(1);
   ASSERT_EQ(mScroll->getCurrentRegion(), GuiScrollCtrl::VertThumb);

   pointTo(thumbX, grabY + 50);
   pump(0, 1);
   const S32 dragged = mScroll->getScrollPosition().y;
   EXPECT_GT(dragged, 0);
   draw();
   // The thumb's top cap followed the pointer.
   EXPECT_EQ(at(thumbX, ScrollY + mScroll->getVThumbPos() + 2), scrollSkin::rgb(7));   // pressed

   // More than 130 pixels to the side: back to where the drag started.
   pointTo(ScrollX + track.point.x - 140, grabY + 50);
   pump(0, 1);
   EXPECT_EQ(mScroll->getScrollPosition().y, 0);
   draw();
   EXPECT_EQ(at(thumbX, ScrollY + track.point.y + 2), scrollSkin::rgb(7));

   // Back beside the track the drag resumes.
   pointTo(thumbX + 20, grabY + 50);
   pump(0, 1);
   EXPECT_EQ(mScroll->getScrollPosition().y, dragged);
   xdotool("mouseup 1");
   pump(1);
   EXPECT_EQ(mScroll->getCurrentRegion(), GuiScrollCtrl::None);
}

TEST_F(ListInputTest, AHeldArrowRepeatsFromTheFramesAfterItsDelay)
{
   const RectI arrow = mScroll->getDownArrowRect();
   const S32 x = ScrollX + arrow.point.x + 8, y = ScrollY + arrow.point.y + 8;
   pointTo(x, y);
   pump(0, 1);
   xdotool("mousedown 1");
   pump(1);
   ASSERT_EQ(mScroll->getCurrentRegion(), GuiScrollCtrl::DownArrow);
   EXPECT_EQ(mScroll->getScrollPosition().y, 30);
   // The canvas's frames run the repeat on the virtual clock.
   Platform::advanceTime(520);
   draw();
   EXPECT_EQ(mScroll->getScrollPosition().y, 30);
   Platform::advanceTime(1);
   draw();
   EXPECT_EQ(mScroll->getScrollPosition().y, 60);
   Platform::advanceTime(21);
   draw();
   EXPECT_EQ(mScroll->getScrollPosition().y, 90);
   // The pressed arrow's image is drawn while it is held.
   EXPECT_EQ(at(x, y), scrollSkin::rgb(4));
   xdotool("mouseup 1");
   pump(1);
   Platform::advanceTime(100);
   draw();
   EXPECT_EQ(mScroll->getScrollPosition().y, 90);
   EXPECT_EQ(at(x, y), scrollSkin::rgb(3));
}
