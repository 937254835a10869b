// The scroll control, driven through its handlers: sizes and bars, clamped
// scrolling, the gap rule, steps by region, held arrows, thumb drags, the
// wheel and keys, and a profile without the bar images.
#include "guiTestSupport.h"
#include "scrollSkin.h"

#include "gui/containers/guiScrollCtrl.h"
#include "platform/keyCodes.h"
#include "platform/platformTime.h"
#include "testing/printCapture.h"

namespace
{
   // A parent that counts the wheel events that reach it.
   class WheelSink : public GuiControl
   {
   public:
      // The comma expression counts the event first and then returns answer, so a test can decide
      // whether this parent claims to have handled the wheel.
      bool onMouseWheelUp(const GuiEventInfo &) override { return ++wheels, answer; }
      bool onMouseWheelDown(const GuiEventInfo &) override { return ++wheels, answer; }
      S32 wheels = 0;
      bool answer = true;
   };

   // Content that counts the mouse moves it is given.
   class MoveCounter : public GuiControl
   {
   public:
      void onMouseMove(const GuiEventInfo &) override { moves++; }
      S32 moves = 0;
   };

   // Mouse handlers are given points in the root's coordinates. With the scroll control at (50,
   // 40), its local point (x, y) is passed as at(50 + x, 40 + y). hitTest and findHitRegion, in
   // contrast, are called with local points.
   GuiEventInfo at(S32 x, S32 y, U8 modifier = 0)
   {
      GuiEventInfo event;
      event.mousePoint.set(x, y);
      event.mouseClickCount = 1;
      event.modifier = modifier;
      return event;
   }

   // The code is narrowed to eight bits, so this helper suits only key codes below 256. No
   // modifier is set.
   GuiEventInfo key(U16 code)
   {
      GuiEventInfo event;
      event.keyCode = U8(code);
      return event;
   }
}

// Fixture that builds a fresh tree for each make() call and drives the scroll control by calling
// its handlers directly, so no window or real input is involved. Time moves on through
// Platform::advanceTime, which lets the repeat delays be tested to the millisecond.
class ScrollTest : public GuiTest
{
protected:
   void SetUp() override
   {
      GuiTest::SetUp();
      // The skin image is put in place before the profile that names it is created, so the bitmap
      // can be found whenever the profile comes to load it.
      putBitmap("ui/scroll.png", scrollSkin::Width, scrollSkin::Height, scrollSkin::pixel);
      eval("new GuiControlProfile(GuiDefaultProfile) { fontType = \"DejaVu Sans\"; fontSize = 14; };"
           "new GuiControlProfile(SkinProfile) { bitmap = \"ui/scroll\"; };");
   }

   // A 200 x 200 scroll control at (50, 40) under a root, its bar modes and
   // a first child of the given size at the content's corner (1, 1), all
   // awake.
   GuiScrollCtrl *make(const char *hMode, const char *vMode, S32 childWidth, S32 childHeight,
                       const std::string &name = "Scroller", const Point2I &childAt = Point2I(1, 1))
   {
      // Each call replaces mRoot and mChild without deleting the earlier tree. A test that calls
      // make() again must therefore pass a new name, and the two pointers then refer to the latest
      // tree only.
      mRoot = new WheelSink;
      mRoot->mBounds.set(0, 0, 640, 480);
      EXPECT_TRUE(mRoot->registerObject());
      // The script gives no Extent: 200 x 200 is the control's own default size, and the sizes
      // expected throughout these tests rest on it.
      eval("new GuiScrollCtrl(" + name + ") { Profile = \"SkinProfile\"; Position = \"50 40\";" +
           " hScrollBar = \"" + hMode + "\"; vScrollBar = \"" + vMode + "\"; }; " + mRoot->getIdText() + ".add(" +
           name + ");");
      GuiScrollCtrl *scroll = find<GuiScrollCtrl>(name.c_str());
      mChild = new MoveCounter;
      mChild->mBounds.set(childAt.x, childAt.y, childWidth, childHeight);
      EXPECT_TRUE(mChild->registerObject());
      // The child joins before the root is woken, so the whole tree wakes together and the bars
      // can be worked out with the child's size known.
      scroll->addObject(mChild);
      mRoot->awaken();
      return scroll;
   }

   WheelSink *mRoot = nullptr;
   MoveCounter *mChild = nullptr;
};

// The child starts at (0, 0), over the border, to show that the control itself moves it to (1, 1).
TEST_F(ScrollTest, BarsAppearByModeAndASmallChildMovesToTheContentCorner)
{
   GuiScrollCtrl *scroll = make("alwaysOn", "alwaysOn", 150, 150, "Scroller", Point2I(0, 0));
   EXPECT_EQ(scroll->getExtent().x, 200);
   EXPECT_EQ(scroll->getBarThickness(), 16);   // width of the skin's vertical track
   EXPECT_TRUE(scroll->isVerticalBarShown());
   EXPECT_TRUE(scroll->isHorizontalBarShown());
   EXPECT_FALSE(scroll->hasVerticalScrolling());
   EXPECT_FALSE(scroll->hasHorizontalScrolling());
   EXPECT_EQ(mChild->getPosition().x, 1);
   EXPECT_EQ(mChild->getPosition().y, 1);
   // 200 less a 1 pixel border on both sides and the 16 pixel bar leaves 182. Without a bar it
   // would be 198.
   EXPECT_EQ(scroll->getContentExtent().x, 182);
   // Shown bars without scrolling have no live regions.
   EXPECT_EQ(scroll->findHitRegion(Point2I(190, 50)), GuiScrollCtrl::None);

   // One child size with the bars and the content area it should lead to in dynamic mode.
   struct Case
   {
      S32 childWidth, childHeight;
      bool vertical, horizontal;
      S32 contentWidth, contentHeight;
   };
   // Showing one bar can force the other. A 190 x 300 child is taller than 198, so the vertical
   // bar appears and cuts the width from 198 to 182. 190 no longer fits, although it would have
   // without that bar, so the horizontal bar appears too.
   const Case cases[] = {
      {180, 300, true, false, 182, 198},   // the vertical bar makes room, the child still fits
      {190, 300, true, true, 182, 182},    // now it does not: both
      {100, 100, false, false, 198, 198},
      {300, 100, false, true, 198, 182},
   };
   // The counter gives every control its own name, Dynamic0 to Dynamic3, so find() inside make()
   // can't return one from an earlier round.
   S32 n = 0;
   for (const Case &c : cases)
   {
      scroll = make("dynamic", "dynamic", c.childWidth, c.childHeight, "Dynamic" + std::to_string(n++));
      EXPECT_EQ(scroll->isVerticalBarShown(), c.vertical) << c.childWidth << "x" << c.childHeight;
      EXPECT_EQ(scroll->isHorizontalBarShown(), c.horizontal) << c.childWidth << "x" << c.childHeight;
      EXPECT_EQ(scroll->getContentExtent().x, c.contentWidth) << c.childWidth << "x" << c.childHeight;
      EXPECT_EQ(scroll->getContentExtent().y, c.contentHeight) << c.childWidth << "x" << c.childHeight;
   }
}

TEST_F(ScrollTest, ScrollingClampsAndTheThumbFollows)
{
   // The furthest scroll position is the child's size less the view's, here 1000 - 182 = 818.
   // Sideways it is 0, because 100 is less than 182.
   GuiScrollCtrl *scroll = make("alwaysOn", "alwaysOn", 100, 1000);
   ASSERT_EQ(scroll->getContentExtent().y, 182);
   eval("Scroller.scrollToBottom();");
   EXPECT_EQ(scroll->getScrollPosition().y, 818);
   EXPECT_EQ(scroll->getScrollPosition().x, 0);
   // Scrolling works by moving the child: its position is the content corner, 1, less the scroll
   // position.
   EXPECT_EQ(mChild->getPosition().y, 1 - 818);
   const RectI &track = scroll->getVTrackRect();
   // Track from the up arrow's bottom (17) to the down arrow's top.
   EXPECT_EQ(track.point.y, 17);
   EXPECT_EQ(track.point.y + track.extent.y, scroll->getDownArrowRect().point.y);
   EXPECT_EQ(scroll->getVThumbSize(), 32);   // raised to the two caps
   EXPECT_EQ(scroll->getVThumbPos() + scroll->getVThumbSize(), track.point.y + track.extent.y);
   EXPECT_STREQ(Con::evaluateText("return Scroller.getScrollPositionY();"), "818");

   // Negative positions are raised to 0, which puts the thumb back at the start of the track.
   eval("Scroller.setScrollPosition(-1, -1);");
   EXPECT_EQ(scroll->getScrollPosition().x, 0);
   EXPECT_EQ(scroll->getScrollPosition().y, 0);
   EXPECT_EQ(scroll->getVThumbPos(), track.point.y);

   eval("Scroller.setScrollPosition(5, 400);");
   EXPECT_EQ(scroll->getScrollPosition().x, 0);   // the child is narrower than the view
   EXPECT_EQ(scroll->getScrollPosition().y, 400);
   EXPECT_STREQ(Con::evaluateText("return Scroller.getScrollPositionY();"), "400");
   // Thumb at (track - thumb) x 400 / 818 along the track.
   EXPECT_EQ(scroll->getVThumbPos(), track.point.y + (track.extent.y - 32) * 400 / 818);
}

TEST_F(ScrollTest, AShrunkChildLeavesNoGap)
{
   GuiScrollCtrl *scroll = make("alwaysOn", "alwaysOn", 400, 1000);
   scroll->scrollTo(100, 700);
   ASSERT_EQ(mChild->getPosition().y, 1 - 700);
   // Only the size changes, as the child's current position is passed back in. The scroll control
   // has to react to its child's resize: the limit falls from 818 to 300 - 182 = 118, so 700 is
   // pulled back to 118.
   mChild->resize(mChild->getPosition(), Point2I(400, 300));
   EXPECT_EQ(scroll->getScrollPosition().y, 300 - 182);
   // The child's bottom edge lies exactly on the bottom of the view, at -117 + 300 = 183.
   EXPECT_EQ(mChild->getPosition().y + 300, 1 + 182);
   // Now the child is smaller than the view both ways, so both positions fall to 0 and it returns
   // to the content corner.
   mChild->resize(mChild->getPosition(), Point2I(100, 100));
   EXPECT_EQ(scroll->getScrollPosition().x, 0);
   EXPECT_EQ(scroll->getScrollPosition().y, 0);
   EXPECT_EQ(mChild->getPosition().x, 1);
   EXPECT_EQ(mChild->getPosition().y, 1);
}

TEST_F(ScrollTest, ScrollRectVisibleBringsTheNearEdgeInAndAlignsLargeRectsTopLeft)
{
   // The calls build on one another. After the first, the view covers rows 348 to 530, which is
   // why the rect at 400 to 430 needs no move and the one at 100 does.
   GuiScrollCtrl *scroll = make("alwaysOn", "alwaysOn", 1000, 1000);
   scroll->scrollRectVisible(10, 500, 20, 30);   // below: its bottom meets the view's
   EXPECT_EQ(scroll->getScrollPosition().y, 530 - 182);
   EXPECT_EQ(scroll->getScrollPosition().x, 0);
   scroll->scrollRectVisible(10, 400, 20, 30);   // visible: nothing moves
   EXPECT_EQ(scroll->getScrollPosition().y, 530 - 182);
   scroll->scrollRectVisible(10, 100, 20, 30);   // above: its top meets the view's
   EXPECT_EQ(scroll->getScrollPosition().y, 100);
   scroll->scrollRectVisible(600, 700, 500, 500);   // larger than the view
   EXPECT_EQ(scroll->getScrollPosition().x, 600);
   EXPECT_EQ(scroll->getScrollPosition().y, 700);
}

TEST_F(ScrollTest, AHeldArrowRepeatsAfterItsDelayAndStopsOffTheArrow)
{
   GuiScrollCtrl *scroll = make("alwaysOn", "alwaysOn", 100, 1000);
   const RectI arrow = scroll->getDownArrowRect();
   // Four pixels inside the arrow, turned into root coordinates.
   const S32 x = 50 + arrow.point.x + 4, y = 40 + arrow.point.y + 4;
   scroll->onMouseDown(at(x, y));
   EXPECT_EQ(scroll->getCurrentRegion(), GuiScrollCtrl::DownArrow);
   EXPECT_EQ(scroll->getScrollPosition().y, 30);   // one row at once
   // The first repeat needs more than 520 ms: a frame at exactly 520 does nothing and one at 521
   // steps. Repeats happen in beforeRender, so advancing the clock alone scrolls nothing.
   Platform::advanceTime(520);
   scroll->beforeRender();
   EXPECT_EQ(scroll->getScrollPosition().y, 30);
   Platform::advanceTime(1);
   scroll->beforeRender();
   EXPECT_EQ(scroll->getScrollPosition().y, 60);
   // Later repeats need more than 20 ms since the last step, so again 20 is too early and 21 is
   // enough.
   Platform::advanceTime(20);
   scroll->beforeRender();
   EXPECT_EQ(scroll->getScrollPosition().y, 60);
   Platform::advanceTime(1);
   scroll->beforeRender();
   EXPECT_EQ(scroll->getScrollPosition().y, 90);

   // Off the arrow the repeat stops; back on it, it resumes.
   scroll->onMouseDragged(at(x - 100, y));
   EXPECT_FALSE(scroll->isDepressed());
   // 100 ms would be long enough for a repeat, so the unchanged position shows that leaving the
   // arrow is what holds it back.
   Platform::advanceTime(100);
   scroll->beforeRender();
   EXPECT_EQ(scroll->getScrollPosition().y, 90);
   scroll->onMouseDragged(at(x, y));
   EXPECT_TRUE(scroll->isDepressed());
   // No time is advanced before this frame. The 100 ms spent off the arrow already exceeds the 20
   // ms interval, so the step comes at once.
   scroll->beforeRender();
   EXPECT_EQ(scroll->getScrollPosition().y, 120);

   // The release clears the region, and without one the frame after another 100 ms has nothing to
   // repeat.
   scroll->onMouseUp(at(x, y));
   EXPECT_EQ(scroll->getCurrentRegion(), GuiScrollCtrl::None);
   Platform::advanceTime(100);
   scroll->beforeRender();
   EXPECT_EQ(scroll->getScrollPosition().y, 120);
}

TEST_F(ScrollTest, PagesStepByTheViewLessOneRow)
{
   GuiScrollCtrl *scroll = make("alwaysOn", "alwaysOn", 1000, 1000);
   const RectI track = scroll->getVTrackRect();
   // Below the thumb: a page down (182 - 30).
   scroll->onMouseDown(at(50 + track.point.x + 2, 40 + track.point.y + track.extent.y - 3));
   EXPECT_EQ(scroll->getCurrentRegion(), GuiScrollCtrl::DownPage);
   EXPECT_EQ(scroll->getScrollPosition().y, 152);
   // A page repeats after more than 700 ms, then every 200.
   Platform::advanceTime(700);
   scroll->beforeRender();
   EXPECT_EQ(scroll->getScrollPosition().y, 152);
   Platform::advanceTime(1);
   scroll->beforeRender();
   EXPECT_EQ(scroll->getScrollPosition().y, 304);
   // The release is at the root's corner, far outside the control, and still has to end the held
   // page before the horizontal track is pressed.
   scroll->onMouseUp(at(0, 0));

   const RectI hTrack = scroll->getHTrackRect();
   scroll->onMouseDown(at(50 + hTrack.point.x + hTrack.extent.x - 3, 40 + hTrack.point.y + 2));
   EXPECT_EQ(scroll->getCurrentRegion(), GuiScrollCtrl::RightPage);
   EXPECT_EQ(scroll->getScrollPosition().x, 152);
   scroll->onMouseUp(at(0, 0));
}

TEST_F(ScrollTest, ADraggedThumbScrollsAndSnapsBackFarFromTheTrack)
{
   GuiScrollCtrl *scroll = make("alwaysOn", "alwaysOn", 100, 1000);
   const RectI track = scroll->getVTrackRect();
   // The thumb is grabbed 5 pixels below its top edge. Drags are measured from this grab point, so
   // the press alone must not scroll.
   const S32 thumbX = 50 + track.point.x + 8, grabY = 40 + scroll->getVThumbPos() + 5;
   scroll->onMouseDown(at(thumbX, grabY));
   ASSERT_EQ(scroll->getCurrentRegion(), GuiScrollCtrl::VertThumb);
   EXPECT_EQ(scroll->getScrollPosition().y, 0);

   // The pixels the thumb can move along the track, which stand for the 818 scroll positions.
   const S32 travel = track.extent.y - scroll->getVThumbSize();
   scroll->onMouseDragged(at(thumbX, grabY + 40));
   EXPECT_EQ(scroll->getScrollPosition().y, 818 * 40 / travel);
   // The thumb is placed from the scroll position, not from the mouse. Both divisions truncate, so
   // it can lie slightly short of the 40 pixels dragged, and the expected value repeats both
   // roundings.
   EXPECT_EQ(scroll->getVThumbPos(), track.point.y + (travel * (818 * 40 / travel)) / 818);

   // 130 pixels beside the track still drags; 131 snaps back to the anchor.
   scroll->onMouseDragged(at(50 + track.point.x - 130, grabY + 60));
   EXPECT_EQ(scroll->getScrollPosition().y, 818 * 60 / travel);
   scroll->onMouseDragged(at(50 + track.point.x - 131, grabY + 60));
   // The anchor is the scroll position at the press, here 0. The drag stays alive, so coming back
   // near the track picks up the mouse's offset again.
   EXPECT_EQ(scroll->getScrollPosition().y, 0);
   scroll->onMouseDragged(at(thumbX, grabY + 60));
   EXPECT_EQ(scroll->getScrollPosition().y, 818 * 60 / travel);
   // Far below the end the thumb clamps at the bottom.
   scroll->onMouseDragged(at(thumbX, grabY + 120));
   EXPECT_EQ(scroll->getScrollPosition().y, 818);
   scroll->onMouseUp(at(thumbX, grabY));
}

TEST_F(ScrollTest, TheWheelStepsRowsOrPagesAndPassesOnAtTheEnd)
{
   GuiScrollCtrl *scroll = make("alwaysOn", "alwaysOn", 100, 1000);
   // Root point (100, 100) lies inside the control, which covers (50, 40) to (250, 240).
   EXPECT_TRUE(scroll->onMouseWheelDown(at(100, 100)));
   EXPECT_EQ(scroll->getScrollPosition().y, 30);
   EXPECT_EQ(mChild->moves, 1);   // hover follows the moved content
   EXPECT_TRUE(scroll->onMouseWheelDown(at(100, 100, ModifierLeftCtrl)));
   EXPECT_EQ(scroll->getScrollPosition().y, 30 + 152);
   EXPECT_TRUE(scroll->onMouseWheelUp(at(100, 100, ModifierRightCtrl)));
   EXPECT_EQ(scroll->getScrollPosition().y, 30);
   EXPECT_EQ(mRoot->wheels, 0);

   scroll->scrollTo(0, 818);
   // The parent now answers false, which differs from the true the control returns when it scrolls
   // itself. The false below can thus be told apart as the parent's.
   mRoot->answer = false;
   EXPECT_FALSE(scroll->onMouseWheelDown(at(100, 100)));   // the parent's answer
   EXPECT_EQ(mRoot->wheels, 1);
   EXPECT_EQ(scroll->getScrollPosition().y, 818);
   // At the bottom there is still room upwards, so this event is used here and the parent's count
   // stays at 1.
   EXPECT_TRUE(scroll->onMouseWheelUp(at(100, 100)));
   EXPECT_EQ(mRoot->wheels, 1);

   scroll->setVisible(false);
   EXPECT_FALSE(scroll->onMouseWheelUp(at(100, 100)));
}

TEST_F(ScrollTest, KeysStepByRegionUnlessTheControlLeavesThemToItsParent)
{
   GuiScrollCtrl *scroll = make("alwaysOn", "alwaysOn", 1000, 1000);
   struct Case
   {
      U16 code;
      S32 x, y;
   };
   // The cases run in order on one control, and each starts where the last ended: a page to 152, a
   // row to 182, right to 30 and back, a row up to 152 and a page up to 0.
   const Case cases[] = {
      {KEY_PAGE_DOWN, 0, 152}, {KEY_DOWN, 0, 182}, {KEY_RIGHT, 30, 182}, {KEY_LEFT, 0, 182},
      {KEY_UP, 0, 152},        {KEY_PAGE_UP, 0, 0},
   };
   for (const Case &c : cases)
   {
      EXPECT_TRUE(scroll->onKeyDown(key(c.code))) << c.code;
      EXPECT_EQ(scroll->getScrollPosition().x, c.x) << c.code;
      EXPECT_EQ(scroll->getScrollPosition().y, c.y) << c.code;
   }
   EXPECT_FALSE(scroll->onKeyDown(key(KEY_A)));
   // With willFirstRespond off, even a key that scrolled in the loop above is refused and the
   // position stays put.
   eval("Scroller.willFirstRespond = false;");
   EXPECT_FALSE(scroll->onKeyDown(key(KEY_DOWN)));
   EXPECT_EQ(scroll->getScrollPosition().y, 0);
}

TEST_F(ScrollTest, HitTestingKeepsTheBordersAndBarsForTheControl)
{
   GuiScrollCtrl *scroll = make("alwaysOn", "alwaysOn", 1000, 1000);
   // Points are local to the control. Column 0 is the border, the content covers 1 to 182, and 183
   // is the first column of the bar.
   EXPECT_EQ(scroll->hitTest(Point2I(0, 50)), scroll);
   EXPECT_EQ(scroll->hitTest(Point2I(183, 50)), scroll);   // the vertical bar
   EXPECT_EQ(scroll->hitTest(Point2I(50, 183)), scroll);   // the horizontal bar
   EXPECT_EQ(scroll->hitTest(Point2I(182, 182)), scroll);  // content, but the child is not modal
}

TEST_F(ScrollTest, WithoutChildrenNothingScrolls)
{
   GuiScrollCtrl *scroll = make("alwaysOn", "alwaysOn", 10, 10);
   // The child is taken out before it is deleted. mChild dangles from then on and must not be used
   // in the rest of the test.
   scroll->removeObject(mChild);
   mChild->deleteObject();
   scroll->scrollTo(50, 50);
   scroll->scrollByRegion(GuiScrollCtrl::DownArrow);
   EXPECT_FALSE(scroll->onKeyDown(key(KEY_A)));
   EXPECT_EQ(scroll->getScrollPosition().y, 0);
}

TEST_F(ScrollTest, AProfileWithoutTheBarImagesWarnsOnceAndKeepsBarsSixteenWide)
{
   // The magenta top row and columns 8 and 25 cut the image into three pieces, 8, 16 and 8 pixels
   // wide. The other pixels have no red, so none can be mistaken for a separator.
   putBitmap("ui/three.png", 34, 21, [](U32 x, U32 y) {
      return (y == 0 || x == 8 || x == 25) ? ColorI(255, 0, 255) : ColorI(0, U8(x), U8(y));
   });
   eval("new GuiControlProfile(ThinSkin) { bitmap = \"ui/three\"; };"
        "new GuiControlProfile(NoSkin) { };");
   // The capture has to exist before the control wakes with the thin profile, or the warning would
   // be missed.
   PrintCapture console;
   GuiScrollCtrl *scroll = make("alwaysOn", "alwaysOn", 100, 1000);
   eval("Scroller.setProfile(ThinSkin);");
   // Two rounds of sleep and wake with the same profile give the warning two chances to appear.
   // The count below must still be 1.
   scroll->sleep();
   scroll->awaken();
   scroll->sleep();
   scroll->awaken();
   size_t warnings = 0;
   for (const PrintCapture::Line &line : console.lines)
      warnings += line.text.find("GuiScrollCtrl::onWake - profile ThinSkin has 3 of the 37") != std::string::npos;
   EXPECT_EQ(warnings, 1u);
   EXPECT_EQ(scroll->getBarThickness(), 16);
   EXPECT_EQ(scroll->getContentExtent().y, 182);
   scroll->scrollTo(0, 5000);
   EXPECT_EQ(scroll->getScrollPosition().y, 818);
   EXPECT_EQ(scroll->getVThumbPos() + scroll->getVThumbSize(), scroll->getDownArrowRect().point.y);

   // A profile with no bitmap at all must give the same 16 pixel fallback as one with too few
   // pieces.
   eval("Scroller.setProfile(NoSkin);");
   scroll->sleep();
   scroll->awaken();
   EXPECT_EQ(scroll->getBarThickness(), 16);
}

TEST_F(ScrollTest, ATinyControlWithAnEmptyChildDividesNothing)
{
   GuiScrollCtrl *scroll = make("alwaysOn", "alwaysOn", 0, 0);
   // The child's minimum size is lowered to zero as well, so that an empty child is allowed.
   mChild->mMinExtent.set(0, 0);
   // 8 pixels less 2 of border and 16 of bar gives a content width of -10, so the code that
   // follows has to cope with a negative view.
   scroll->resize(scroll->getPosition(), Point2I(8, 8));
   EXPECT_LT(scroll->getContentExtent().x, 0);
   // The thumb's position is only remembered, not checked against a number. What matters is that
   // scrolling and paging leave it alone.
   const S32 thumb = scroll->getVThumbPos();
   scroll->scrollTo(3, 3);
   scroll->scrollByRegion(GuiScrollCtrl::DownPage);
   EXPECT_EQ(scroll->getVThumbPos(), thumb);   // no thumb over an empty child
   const RectI track = scroll->getVTrackRect();
   // A press, drag and release on a track with nothing to scroll. No result is checked: getting
   // through without a division by zero is the test.
   scroll->onMouseDown(at(50 + track.point.x, 40 + track.point.y));
   scroll->onMouseDragged(at(50 + track.point.x, 40 + track.point.y + 10));
   scroll->onMouseUp(at(0, 0));
}
