// The window control on a canvas without a window, driven by the canvas's
// own mouse and key input: moving, resizing, the three buttons, minimize
// slots, maximize and restore, button placement, cursors, Ctrl+Tab and a
// profile without the frame images.
#include "gui/guiTestSupport.h"
#include "gui/windowSkin.h"

#include "gui/containers/guiWindowCtrl.h"
#include "gui/core/guiCanvas.h"
#include "platform/event.h"
#include "platform/keyCodes.h"
#include "testing/printCapture.h"

#include <string>

namespace
{
   // Each test gets a fresh 640 by 480 root shown by a canvas. Windows added to that root wake at
   // once, so a test can read their button rectangles and send them mouse input straight away. The
   // expected positions in the tests all derive from this root size and from the skin and
   // textOffset set up here.
   class WindowTest : public GuiTest
   {
   protected:
      void SetUp() override
      {
         GuiTest::SetUp();
         // The two skins differ only in their number of images, 23 against 22, so the wake that
         // fails on the second one fails because of that single missing image.
         putBitmap("ui/window.png", windowSkin::width(23), windowSkin::Height, windowSkin::pixel);
         putBitmap("ui/short.png", windowSkin::width(22), windowSkin::Height, windowSkin::pixel);
         // The textOffset of "6 2" is where the first button's place comes from. LeftWindowProfile
         // copies WindowProfile and changes the justification alone, so a difference in button
         // order between the two can only come from that.
         eval("new GuiControlProfile(GuiDefaultProfile) { fontType = \"DejaVu Sans\"; fontSize = 14; };"
              "new GuiControlProfile(WindowProfile) { bitmap = \"ui/window\"; modal = true; textOffset = \"6 2\";"
              " justify = \"center\"; fillColor = \"200 200 200 255\"; }; "
              "new GuiControlProfile(LeftWindowProfile : WindowProfile) { justify = \"left\"; };"
              "new GuiControlProfile(ShortWindowProfile) { bitmap = \"ui/short\"; modal = true; };"
              "new GuiControlProfile(ModalProfile) { modal = true; };"
              "new GuiControl(WindowRoot) { Extent = \"640 480\"; };");
         root = find<GuiControl>("WindowRoot");
         // The root has to exist before the canvas can show it. If the assertion after this fails,
         // the test body is skipped but TearDown still runs.
         canvas = openTestCanvas(root);
         ASSERT_NE(canvas, nullptr);
      }

      void TearDown() override
      {
         // Set-up order reversed: the canvas was opened on top of the base fixture's state, so it
         // is closed before that state goes.
         closeTestCanvas();
         GuiTest::TearDown();
      }

      // The fields are pasted into the script text as they are, so each one must end in a
      // semicolon. The window is looked up by name afterwards, which gives null when it was
      // deleted during its wake; callers that expect a window check for that.
      GuiWindowCtrl *add(const std::string &name, const std::string &fields = "",
                         const char *profile = "WindowProfile")
      {
         eval("WindowRoot.add(new GuiWindowCtrl(" + name + ") { Profile = \"" + profile + "\"; " + fields + " });");
         return find<GuiWindowCtrl>(name.c_str());
      }

      void moveTo(S32 x, S32 y) { canvasMouseMove(canvas, x, y); }

      void button(bool down) { canvasLeftButton(canvas, down); }

      // Both points are in canvas coordinates. The first move puts the pointer over the target
      // before the press, and the second goes to the end point in one jump, so limits are tested
      // with a single large step.
      void drag(Point2I from, Point2I to)
      {
         moveTo(from.x, from.y);
         button(true);
         moveTo(to.x, to.y);
         button(false);
      }

      // A click in the middle of a button rectangle of a window.
      void clickOn(GuiWindowCtrl *window, const RectI &rect)
      {
         // The rectangle is relative to the window, while the canvas wants global points. A close
         // button at x 6 and 16 wide is pressed at 14, which is 24 on the canvas for a window at x
         // 10. Callers pass a freshly read rectangle, because minimizing or resizing can move the
         // buttons.
         const Point2I at = window->toGlobal(Point2I(rect.point.x + rect.extent.x / 2, rect.point.y + rect.extent.y / 2));
         drag(at, at);
      }

      GuiControl *root = nullptr;
      GuiCanvas *canvas = nullptr;
   };

   // Positions are relative to the parent. The four values are checked separately, so one failure
   // shows every value that is off. The reported line lies in this helper, not in the calling
   // test.
   void expectBounds(GuiControl *control, S32 x, S32 y, S32 w, S32 h)
   {
      EXPECT_EQ(control->getPosition().x, x);
      EXPECT_EQ(control->getPosition().y, y);
      EXPECT_EQ(control->getExtent().x, w);
      EXPECT_EQ(control->getExtent().y, h);
   }
}

TEST_F(WindowTest, TheWakeTakesItsSizesFromTheSkinAndPlacesTheButtonsByJustification)
{
   GuiWindowCtrl *centred = add("Centred", "Position = \"10 10\"; Extent = \"200 150\";");
   GuiWindowCtrl *left = add("Left", "Position = \"10 200\"; Extent = \"200 150\";", "LeftWindowProfile");
   ASSERT_TRUE(centred && centred->isAwake());
   ASSERT_TRUE(left && left->isAwake());
   EXPECT_EQ(centred->getTitleHeight(), 20);

   // Not left: from the left edge close, minimize, maximize, 18 apart.
   EXPECT_EQ(centred->getCloseButton().point.x, 6);
   EXPECT_EQ(centred->getMinimizeButton().point.x, 24);
   EXPECT_EQ(centred->getMaximizeButton().point.x, 42);
   // This 2 and the close button's x of 6 are the profile's textOffset. The step of 18 is the
   // button width of 16 and a gap of 2, which gives 6, 24 and 42.
   EXPECT_EQ(centred->getCloseButton().point.y, 2);
   EXPECT_EQ(centred->getCloseButton().extent.x, 16);

   // Left: from the right edge inwards close, maximize, minimize.
   EXPECT_EQ(left->getCloseButton().point.x, 200 - 6 - 16);
   // With a width of 200 the close button starts at 178, maximize at 160 and minimize at 142.
   EXPECT_EQ(left->getMaximizeButton().point.x, 200 - 6 - 16 - 18);
   EXPECT_EQ(left->getMinimizeButton().point.x, 200 - 6 - 16 - 36);

   // A resize moves them with the right edge.
   left->resize(left->getPosition(), Point2I(300, 150));
   // 278, which is 100 further right than before, the same amount by which the window grew.
   EXPECT_EQ(left->getCloseButton().point.x, 300 - 6 - 16);
}

TEST_F(WindowTest, AProfileWithTwentyTwoImagesFailsTheWakeAndTheWindowIsDeleted)
{
   // The capture must be in place before the window is added, since the wake and its error happen
   // inside that call.
   PrintCapture capture;
   GuiWindowCtrl *window = add("Short", "", "ShortWindowProfile");
   EXPECT_EQ(window, nullptr);
   EXPECT_TRUE(capture.hasError("GuiControl::awaken: failed onWake for obj: Short"));
   // A count of zero shows that the failed wake gave back the profile reference it had taken.
   EXPECT_EQ(find<GuiControlProfile>("ShortWindowProfile")->getRefCount(), 0);
}

TEST_F(WindowTest, DraggingTheTitleMovesTheWindowButNeverOutOfItsParent)
{
   GuiWindowCtrl *window = add("Mover", "Position = \"100 100\"; Extent = \"200 150\";");
   ASSERT_TRUE(window);
   // The press is 100 right of and 10 below the window's corner: inside the 20 pixel title and
   // past the last button, which ends at 58. The pointer travels 100 and 50, and so does the
   // window.
   drag(Point2I(200, 110), Point2I(300, 160));
   expectBounds(window, 200, 150, 200, 150);

   struct Case
   {
      // An offset from the press point, not a place on the canvas.
      Point2I to;
      Point2I expected;
   } cases[] = {
      {{-500, -500}, {0, 0}},
      {{2000, 2000}, {440, 330}},
      {{-500, 2000}, {0, 330}},
   };
   // Each case starts where the one before left the window, so the press point is worked out anew.
   // The limits are 640 - 200 = 440 across and 480 - 150 = 330 down. In the last case x goes from
   // 440 to -60 and is held at 0, while y stays at its limit.
   for (const Case &c : cases)
   {
      const Point2I from = window->toGlobal(Point2I(100, 10));
      drag(from, Point2I(from.x + c.to.x, from.y + c.to.y));
      expectBounds(window, c.expected.x, c.expected.y, 200, 150);
   }
   EXPECT_FALSE(window->hasMouseCapture());
}

TEST_F(WindowTest, DraggingTheCornerResizesDownToMinSizeAndNoWiderThanTheParent)
{
   GuiWindowCtrl *window = add("Sizer", "Position = \"100 100\"; Extent = \"200 150\"; minSize = \"50 50\";");
   ASSERT_TRUE(window);
   // The window ends at 300 and 250, so the press is 2 pixels inside its corner. Moving by 40 and
   // 20 turns 200 by 150 into 240 by 170.
   drag(Point2I(298, 248), Point2I(338, 268));
   expectBounds(window, 100, 100, 240, 170);
   // The corner is now at 340 and 270. Following the pointer to the origin would make the size
   // negative; minSize holds it at 50 by 50 and the position does not change.
   drag(Point2I(338, 268), Point2I(0, 0));
   expectBounds(window, 100, 100, 50, 50);
   // Growing stops at the parent's extent, even past its right edge.
   drag(Point2I(148, 148), Point2I(2000, 2000));
   expectBounds(window, 100, 100, 640, 480);

   // The right edge alone changes only the width; a window that may not
   // resize its height keeps it.
   GuiWindowCtrl *fixed = add("Fixed", "Position = \"10 10\"; Extent = \"100 100\"; resizeHeight = false;");
   // Sizer now covers this point too. Fixed was added later and so lies in front, which is why the
   // press reaches its corner. The pointer moves 50 both ways and only the width follows.
   drag(Point2I(108, 108), Point2I(158, 158));
   expectBounds(fixed, 10, 10, 150, 100);
}

TEST_F(WindowTest, ThreeMinimizedWindowsLineUpAndARestoredOneFreesItsSlot)
{
   GuiWindowCtrl *w[4];
   for (S32 i = 0; i < 4; i++)
      w[i] = add("Win" + std::to_string(i), "Position = \"" + std::to_string(50 + 60 * i) + " 40\"; Extent = \"150 120\";");
   // The windows overlap but are staggered by 60 pixels. Each minimize button starts 24 pixels in
   // and is 16 wide, so it ends at 40, before the next window begins, and every click reaches its
   // own window.
   for (S32 i = 0; i < 3; i++)
      clickOn(w[i], w[i]->getMinimizeButton());
   for (S32 i = 0; i < 3; i++)
   {
      EXPECT_TRUE(w[i]->isMinimized());
      EXPECT_EQ(w[i]->getMinimizeSlot(), i);
      // A slot is a column of 100 pixels: a gap of 2 and a bar of 98. The bar is as high as the
      // title, so slot 2 sits at x 202.
      expectBounds(w[i], 2 + 100 * i, 456, 98, 20);
   }
   // The middle one's restore image brings back its bounds; the next window
   // minimized takes slot 1.
   clickOn(w[1], w[1]->getMinimizeButton());
   EXPECT_FALSE(w[1]->isMinimized());
   expectBounds(w[1], 110, 40, 150, 120);
   clickOn(w[3], w[3]->getMinimizeButton());
   // Slots 0 and 2 are still taken. The lowest free number is used rather than the next unused
   // one, which would have been 3.
   EXPECT_EQ(w[3]->getMinimizeSlot(), 1);
   expectBounds(w[3], 102, 456, 98, 20);
}

TEST_F(WindowTest, MinimizeSlotsStayInsideTheParentRowsGrowingUpwards)
{
   // 640 pixels hold six 100-pixel columns: slot 6 starts the second row.
   GuiWindowCtrl *w[8];
   // Each window is minimized before the next is added at the same place, so none covers another's
   // button.
   for (S32 i = 0; i < 8; i++)
   {
      w[i] = add("Slot" + std::to_string(i), "Position = \"100 100\"; Extent = \"150 120\";");
      clickOn(w[i], w[i]->getMinimizeButton());
      EXPECT_EQ(w[i]->getMinimizeSlot(), i);
      // Slot 5 ends at 502 + 98 = 600. A seventh column would end at 700, outside the parent.
      EXPECT_LE(w[i]->getPosition().x + w[i]->getExtent().x, 640) << "slot " << i;
   }
   expectBounds(w[5], 502, 456, 98, 20);
   // Slot 6 is column 0 of the second row, which lies 22 pixels higher: the bar's 20 and a gap of
   // 2.
   expectBounds(w[6], 2, 434, 98, 20);
   expectBounds(w[7], 102, 434, 98, 20);

   // A parent narrower than 100 pixels refuses to minimize.
   eval("new GuiControl(Narrow) { Extent = \"99 300\"; }; WindowRoot.add(Narrow);"
        "Narrow.add(new GuiWindowCtrl(Inner) { Profile = \"WindowProfile\"; Extent = \"90 100\"; });");
   GuiWindowCtrl *inner = find<GuiWindowCtrl>("Inner");
   // The button lies fully inside the 90 pixel window, so the click does reach it. It is the
   // parent's width, one pixel short of a column, that makes the window refuse.
   clickOn(inner, inner->getMinimizeButton());
   EXPECT_FALSE(inner->isMinimized());
   expectBounds(inner, 0, 0, 90, 100);
}

TEST_F(WindowTest, MaximizingAMinimizedWindowFillsTheParentAndRestoreBringsBackTheBoundsBeforeTheMinimize)
{
   GuiWindowCtrl *window = add("Big", "Position = \"30 40\"; Extent = \"200 150\";");
   clickOn(window, window->getMinimizeButton());
   ASSERT_TRUE(window->isMinimized());
   // The maximize button still works on the minimized bar. The bounds to restore must remain those
   // from before the minimize; had they been taken again here, the restore would give a bar of 98
   // by 20.
   clickOn(window, window->getMaximizeButton());
   EXPECT_FALSE(window->isMinimized());
   EXPECT_TRUE(window->isMaximized());
   expectBounds(window, 0, 0, 640, 480);
   clickOn(window, window->getMaximizeButton());
   EXPECT_FALSE(window->isMaximized());
   expectBounds(window, 30, 40, 200, 150);

   // Minimizing a maximized window, then restoring, gives the normal bounds.
   clickOn(window, window->getMaximizeButton());
   // The minimized and maximized states exclude each other, so this minimize clears the maximized
   // one. The restore after it therefore goes to the normal bounds and not back to full size.
   clickOn(window, window->getMinimizeButton());
   EXPECT_TRUE(window->isMinimized());
   EXPECT_FALSE(window->isMaximized());
   clickOn(window, window->getMinimizeButton());
   expectBounds(window, 30, 40, 200, 150);
}

TEST_F(WindowTest, AButtonReleasedOutsideDoesNothingAndCloseRunsItsCommand)
{
   eval("$closed = 0;");
   GuiWindowCtrl *window = add("Closer", "Position = \"100 100\"; Extent = \"200 150\"; closeCommand = \"$closed++;\";");
   // The rectangles are read once for the whole loop. That holds because each pass expects the
   // window to keep its position and size.
   const RectI buttons[] = {window->getCloseButton(), window->getMinimizeButton(), window->getMaximizeButton()};
   for (const RectI &rect : buttons)
   {
      const Point2I at = window->toGlobal(Point2I(rect.point.x + 4, rect.point.y + 4));
      // The press is 4 pixels inside a button and the release 60 further both ways, below the
      // title and clear of all three buttons. The press also lies within the title's height, so
      // the bounds check shows that pressing a button does not start a move.
      drag(at, Point2I(at.x + 60, at.y + 60));
      expectBounds(window, 100, 100, 200, 150);
   }
   EXPECT_EQ(Con::getVariableInt("$closed"), 0);
   EXPECT_FALSE(window->isMinimized());
   EXPECT_FALSE(window->isMaximized());

   clickOn(window, window->getCloseButton());
   EXPECT_EQ(Con::getVariableInt("$closed"), 1);

   // A close command that deletes its window ends the release (ASan).
   eval("Closer.closeCommand = \"Closer.delete();\";");
   clickOn(window, window->getCloseButton());
   // The window pointer dangles after the click, so the check goes by name.
   EXPECT_EQ(find<GuiWindowCtrl>("Closer"), nullptr);
}

TEST_F(WindowTest, AClickBringsTheWindowToTheFrontAndAMinimizedWindowIsHitAsAWhole)
{
   GuiWindowCtrl *back = add("Back", "Position = \"100 100\"; Extent = \"200 150\";");
   GuiWindowCtrl *front = add("Front", "Position = \"150 150\"; Extent = \"200 150\";");
   EXPECT_EQ(root->last(), front);
   // Front begins at 150 and 150, so this point belongs to Back alone. The last child of the root
   // is the one drawn on top.
   drag(Point2I(120, 110), Point2I(120, 110));
   EXPECT_EQ(root->last(), back);

   eval("Back.add(new GuiControl(Child) { Profile = \"ModalProfile\"; Position = \"20 30\"; Extent = \"50 50\"; });");
   GuiControl *child = find<GuiControl>("Child");
   // hitTest takes a point relative to the window: 30 and 40 lie inside the child, which covers 20
   // to 69 and 30 to 79.
   EXPECT_EQ(back->hitTest(Point2I(30, 40)), child);
   clickOn(back, back->getMinimizeButton());
   EXPECT_EQ(back->hitTest(Point2I(30, 10)), back);
}

TEST_F(WindowTest, TheCursorNamesTheEdgeUnderThePointer)
{
   GuiWindowCtrl *window = add("Edges", "Position = \"100 100\"; Extent = \"200 150\";");
   GuiCursor *none = nullptr;
   bool show = false;
   GuiEventInfo event;
   // The window's right edge is at 300, so the point is 5 pixels inside it, and halfway down it is
   // far from the bottom edge. The event carries canvas coordinates.
   event.mousePoint.set(295, 200);
   // The cursor and the show flag are both results passed by reference. The flag becomes true even
   // when no cursor is found.
   window->cursorFor(none, show, event);
   EXPECT_TRUE(show);
   EXPECT_EQ(none, nullptr) << "without the five cursors nothing is chosen";

   // Made only after the first check. The same window then finds them, so the earlier miss is not
   // remembered.
   eval("new GuiCursor(UpDownCursor); new GuiCursor(LeftRightCursor); new GuiCursor(DefaultCursor);"
        "new GuiCursor(NESWCursor); new GuiCursor(NWSECursor);");
   struct Case
   {
      Point2I at;
      const char *cursor;
   } cases[] = {
      {{295, 245}, "NWSECursor"},
      {{295, 200}, "LeftRightCursor"},
      {{200, 245}, "UpDownCursor"},
      {{200, 200}, nullptr},
   };
   // The cursor starts as null in each pass, so the interior point cannot pass or fail on the
   // choice made for the point before it.
   for (const Case &c : cases)
   {
      GuiCursor *cursor = nullptr;
      event.mousePoint = c.at;
      window->cursorFor(cursor, show, event);
      EXPECT_EQ(cursor, c.cursor ? find<GuiCursor>(c.cursor) : nullptr) << c.at.x << " " << c.at.y;
   }
}

TEST_F(WindowTest, CtrlTabSelectsTheNextWindowAndTabStaysInside)
{
   eval("new GuiControlProfile(FocusProfile) { canKeyFocus = true; tab = true; };");
   for (const char *name : {"TabA", "TabB"})
   {
      GuiWindowCtrl *window = add(name, "Extent = \"200 150\";");
      eval(std::string(name) + ".add(new GuiControl(" + name + "One) { Profile = \"FocusProfile\"; });" + name +
           ".add(new GuiControl(" + name + "Two) { Profile = \"FocusProfile\"; });");
      window->setFirstResponder(find<GuiControl>((std::string(name) + "One").c_str()));
   }
   // Tab indexes count the windows with a focus memory before them.
   root->sleep();
   // When the windows were added they had no focus memory yet. Sleeping and waking the root
   // assigns the indexes again, now that both have a first responder.
   root->awaken();
   GuiWindowCtrl *a = find<GuiWindowCtrl>("TabA");
   GuiWindowCtrl *b = find<GuiWindowCtrl>("TabB");
   EXPECT_EQ(a->getTabIndex(), 0);
   EXPECT_EQ(b->getTabIndex(), 1);

   GuiEventInfo ctrlTab;
   ctrlTab.keyCode = KEY_TAB;
   ctrlTab.modifier = ModifierLeftCtrl;
   // The handler is called on the window directly, without the canvas's routing. True means the
   // key was used up. The selected window comes to the front and gets its remembered control
   // focused.
   EXPECT_TRUE(a->onKeyDown(ctrlTab));
   EXPECT_EQ(root->last(), b);
   ASSERT_NE(b->getFirstResponder(), nullptr);
   EXPECT_EQ(canvas->getFirstResponder(), b->getFirstResponder()) << "the window's own focus comes back";
   // Index 1 is the last one, so the search wraps around to index 0.
   EXPECT_TRUE(b->onKeyDown(ctrlTab));
   EXPECT_EQ(root->last(), a);

   // Tab from the window's last stop wraps to its first, never to the other
   // window's controls.
   GuiControl *aTwo = find<GuiControl>("TabATwo");
   EXPECT_EQ(a->findNextTabable(aTwo), find<GuiControl>("TabAOne"));
   EXPECT_EQ(a->findPrevTabable(find<GuiControl>("TabAOne")), aTwo);
   // A starting control that is not in this window gives null, not the window's first stop.
   EXPECT_EQ(a->findNextTabable(find<GuiControl>("TabBOne")), nullptr);
}
