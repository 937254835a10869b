// The GUI editor's rules, driven by its mouse and key handlers and its
// console methods on a canvas without a window: knobs and sizing, the
// shift-drag axis lock, the rubber band, alignment, reordering, the
// selection's callbacks, and saving and loading a selection.
#include "gui/guiTestSupport.h"

#include "gui/editor/guiEditCtrl.h"
#include "testing/fileSizeLimit.h"
#include "testing/printCapture.h"
#include "testing/tempDirectory.h"

#include <fstream>
#include <sstream>
#include <string>

// Lays a GUI editor over a small control tree and drives it as a user or a script would, then
// compares positions, selections and the order of callbacks. The editor covers the tree it edits
// and both start at 0 0, so the mouse points in the tests are also positions inside Edited. Events
// go straight to the editor's handlers: a press chooses the mouse mode, and the drags and the
// release that follow act in that mode. Script callbacks append to $log, which tests empty after
// their preparation so that only the step under test shows.
class GuiEditCtrlTest : public GuiTest
{
protected:
   void SetUp() override
   {
      GuiTest::SetUp();
      // Editor is added after Edited, so it is the later child of Top. The callbacks write names
      // and not ids, which keeps the expected texts fixed.
      eval("new GuiControlProfile(GuiDefaultProfile) { fontType = \"DejaVu Sans\"; fontSize = 14; modal = true;"
           " canKeyFocus = true; };"
           "new GuiControl(Top) { Extent = \"640 480\";"
           "   new GuiControl(Edited) { Extent = \"640 480\";"
           "      new GuiButtonCtrl(B) { Position = \"100 100\"; Extent = \"60 30\"; MinExtent = \"20 10\"; text = \"B\"; };"
           "      new GuiButtonCtrl(C) { Position = \"300 100\"; Extent = \"40 40\"; text = \"C\"; };"
           "   };"
           "   new GuiEditCtrl(Editor) { Extent = \"640 480\"; };"
           "};"
           "$log = \"\";"
           "function Editor::onClearSelected(%this) { $log = $log @ \"clear;\"; }"
           "function Editor::onAddSelected(%this, %id) { $log = $log @ \"add \" @ %id.getName() @ \";\"; }"
           "function Editor::onRemoveSelected(%this, %id) { $log = $log @ \"remove \" @ %id.getName() @ \";\"; }"
           "function Editor::onSelect(%this, %id) { $log = $log @ \"select \" @ %id.getName() @ \";\"; }"
           "function Editor::onDelete(%this) { $log = $log @ \"delete;\"; }");
      mCanvas = openTestCanvas(find<GuiControl>("Top"));
      ASSERT_NE(mCanvas, nullptr);
      mEditor = find<GuiEditCtrl>("Editor");
      mB = find<GuiControl>("B");
      mC = find<GuiControl>("C");
      ASSERT_TRUE(mEditor && mB && mC);
      eval("Editor.setRoot(Edited);");
   }

   void TearDown() override
   {
      closeTestCanvas();
      GuiTest::TearDown();
   }

   static GuiEventInfo at(S32 x, S32 y, U8 modifier = 0)
   {
      GuiEventInfo event;
      event.mousePoint.set(x, y);
      event.modifier = modifier;
      event.mouseClickCount = 1;
      return event;
   }
   void click(S32 x, S32 y, U8 modifier = 0)
   {
      mEditor->onMouseDown(at(x, y, modifier));
      mEditor->onMouseUp(at(x, y, modifier));
   }
   static std::string log() { return Con::getVariableString("$log"); }
   static void clearLog() { Con::setVariableString("$log", ""); }
   // The added return hands the value back as text, so the script passed in must be a single
   // expression.
   static std::string call(const std::string &script) { return Con::evaluateText(("return " + script).c_str()); }
   static std::string point(const Point2I &p) { return std::to_string(p.x) + " " + std::to_string(p.y); }

   TempDirectory mDirectory;
   GuiCanvas *mCanvas = nullptr;
   GuiEditCtrl *mEditor = nullptr;
   GuiControl *mB = nullptr;
   GuiControl *mC = nullptr;
};

TEST_F(GuiEditCtrlTest, AKnobsHotSquareReachesThreePixelsFromItsPoint)
{
   // B spans x 100..159 and y 100..129; its middles are x 129 and y 114.
   const RectI b(100, 100, 60, 30);
   // The bits add up: 1 left, 2 right, 4 top, 8 bottom, so 5 is the top-left knob and 10 the
   // bottom-right. With the right edge at x 159, x 162 still hits and 163 misses; the middle of
   // the control has no knob and gives 0.
   struct Case
   {
      S32 x, y, bits;
   } cases[] = {
      {97, 97, 5},   {96, 97, 0},  {103, 103, 5}, {129, 97, 4},  {162, 103, 6}, {97, 132, 9},
      {129, 132, 8}, {162, 132, 10}, {163, 129, 0}, {97, 114, 1}, {162, 114, 2}, {129, 114, 0},
   };
   for (const Case &c : cases)
      EXPECT_EQ(GuiEditCtrl::knobAt(b, Point2I(c.x, c.y)), c.bits) << c.x << ", " << c.y;
   // Overlapping knobs of a narrow control: the first in knob order wins.
   EXPECT_EQ(GuiEditCtrl::knobAt(RectI(10, 10, 4, 4), Point2I(12, 10)), 5);
}

TEST_F(GuiEditCtrlTest, APressThreePixelsFromTheSelectedCornerSizesFourPixelsAwayDoesNot)
{
   // The click selects B, whose corner is at (100, 100); (97, 97) is three pixels off on both axes
   // and (96, 96) is four.
   click(120, 110);
   ASSERT_EQ(mEditor->getSelected().size(), 1u);
   mEditor->onMouseDown(at(97, 97));
   EXPECT_EQ(mEditor->getMouseMode(), GuiEditCtrl::MouseSizing);
   EXPECT_EQ(mEditor->getSizingMode(), 5);
   mEditor->onMouseUp(at(97, 97));
   mEditor->onMouseDown(at(96, 96));
   EXPECT_NE(mEditor->getMouseMode(), GuiEditCtrl::MouseSizing);
   mEditor->onMouseUp(at(96, 96));
}

TEST_F(GuiEditCtrlTest, TheLeftKnobDraggedPastTheRightEdgeStopsAtTheMinimumWidth)
{
   click(120, 110);
   mEditor->onMouseDown(at(100, 114));
   ASSERT_EQ(mEditor->getSizingMode(), GuiEditCtrl::SizingLeft);
   clearLog();
   // The right edge stays at x 160, and the width cannot go below the minimum of 20, so the left
   // edge stops at 140 although the mouse is at 300.
   mEditor->onMouseDragged(at(300, 114));
   EXPECT_EQ(point(mB->getPosition()), "140 100");
   EXPECT_EQ(point(mB->getExtent()), "20 30");
   EXPECT_EQ(log(), "select B;");
   // The bottom-right knob follows the mouse exactly.
   mEditor->onMouseUp(at(300, 114));
   mEditor->onMouseDown(at(159, 129));
   ASSERT_EQ(mEditor->getSizingMode(), 10);
   // The new size is the mouse point less the control's position: 179 - 140 and 139 - 100 give 39
   // by 39, not the old size plus the distance dragged.
   mEditor->onMouseDragged(at(179, 139));
   EXPECT_EQ(point(mB->getExtent()), "39 39");
}

TEST_F(GuiEditCtrlTest, AShiftDragKeepsTheAxisUntilTheMouseLeavesTheNinePixelBand)
{
   click(120, 110);
   mEditor->onMouseDown(at(130, 115));
   ASSERT_EQ(mEditor->getMouseMode(), GuiEditCtrl::MouseMoving);
   // Movement is measured from the press at (130, 115). Going down 5 and then 9 pixels stays in
   // the band and is dropped; 12 leaves it, and y jumps from 100 to 112.
   mEditor->onMouseDragged(at(150, 120, ModifierLeftShift));
   EXPECT_EQ(point(mB->getPosition()), "120 100");
   mEditor->onMouseDragged(at(155, 124, ModifierLeftShift));
   EXPECT_EQ(point(mB->getPosition()), "125 100");
   // Past the band the whole vertical movement applies at once.
   mEditor->onMouseDragged(at(155, 127, ModifierLeftShift));
   EXPECT_EQ(point(mB->getPosition()), "125 112");
   // Without Shift the move follows the mouse.
   mEditor->onMouseDragged(at(160, 130));
   EXPECT_EQ(point(mB->getPosition()), "130 115");
}

TEST_F(GuiEditCtrlTest, ARubberBandSelectsOnlyTheChildrenItCoversWhole)
{
   eval("Edited.add(new GuiButtonCtrl(D) { Position = \"100 200\"; Extent = \"20 20\"; });");
   clearLog();
   // The press is on empty ground of the root, which starts a band and not a move.
   mEditor->onMouseDown(at(50, 50));
   EXPECT_EQ(mEditor->getMouseMode(), GuiEditCtrl::MouseRubberBand);
   // The band covers B whole, C only in part, D not at all.
   mEditor->onMouseDragged(at(320, 150));
   mEditor->onMouseUp(at(320, 150));
   EXPECT_EQ(call("Editor.getSelected();"), std::to_string(mB->getId()) + " ");
   EXPECT_EQ(log(), "clear;add B;select B;");
   // A band over nothing with Shift held keeps the selection.
   mEditor->onMouseDown(at(500, 400, ModifierLeftShift));
   mEditor->onMouseUp(at(510, 410, ModifierLeftShift));
   EXPECT_EQ(mEditor->getSelected().size(), 1u);
}

TEST_F(GuiEditCtrlTest, ClicksSelectShiftClicksAddAndRemoveAndLockedControlsStayUnselected)
{
   clearLog();
   // A plain click replaces the selection. In these clicks onSelect follows when exactly one
   // control ends up selected: after the first click, not after C joins, and again once C is
   // removed.
   click(120, 110);
   EXPECT_EQ(log(), "clear;add B;select B;");
   clearLog();
   click(310, 110, ModifierRightShift);
   EXPECT_EQ(log(), "add C;");
   EXPECT_EQ(call("Editor.getSelected();"), std::to_string(mB->getId()) + " " + std::to_string(mC->getId()) + " ");
   clearLog();
   click(310, 110, ModifierLeftShift);
   EXPECT_EQ(log(), "remove C;select B;");
   // The click on a locked control clears the selection and adds nothing; selectAll() passes over
   // C as well.
   eval("C.locked = true;");
   click(310, 110);
   EXPECT_TRUE(mEditor->getSelected().empty());
   eval("Editor.select(C); Editor.selectAll();");
   EXPECT_EQ(call("Editor.getSelected();"), std::to_string(mB->getId()) + " ");
}

TEST_F(GuiEditCtrlTest, JustifyAlignsTwoOrMoreAndRightAlignmentTwiceStays)
{
   eval("Editor.select(B); Editor.justify(2);");
   EXPECT_EQ(point(mB->getPosition()), "100 100");   // one control: nothing
   // B is 60 wide and C 40; their common right edge is 340, so B goes to 280 and C stays at 300.
   // Doing it twice must not shift them.
   eval("Editor.addSelection(" + std::to_string(mC->getId()) + "); Editor.justify(2);");
   EXPECT_EQ(point(mB->getPosition()), "280 100");
   EXPECT_EQ(point(mC->getPosition()), "300 100");
   eval("Editor.justify(2);");
   EXPECT_EQ(point(mB->getPosition()), "280 100");
   EXPECT_EQ(point(mC->getPosition()), "300 100");
   eval("Editor.justify(4);");
   EXPECT_EQ(point(mB->getPosition()), "280 110");
   // Left, then top: C takes x 280 from B, and the upper edge is 100. The 9 further down names no
   // alignment and changes nothing.
   eval("Editor.justify(0); Editor.justify(3);");
   EXPECT_EQ(point(mC->getPosition()), "280 100");
   eval("Editor.justify(9);");
   EXPECT_EQ(point(mC->getPosition()), "280 100");
}

TEST_F(GuiEditCtrlTest, SpacingSortsByPositionAndEqualPositionsKeepSelectionOrder)
{
   // D is the older child but E is selected first, so the result shows which order breaks the tie.
   // Mode 5 spaces vertically.
   eval("Edited.add(new GuiButtonCtrl(D) { Position = \"0 0\"; Extent = \"10 10\"; });"
        "Edited.add(new GuiButtonCtrl(E) { Position = \"0 0\"; Extent = \"10 10\"; });"
        "Edited.add(new GuiButtonCtrl(F) { Position = \"0 100\"; Extent = \"10 10\"; });"
        "Editor.clearSelection(); Editor.addSelection(E.getId()); Editor.addSelection(D.getId());"
        "Editor.addSelection(F.getId()); Editor.justify(5);");
   // Box 0..110 high, 30 of controls: gaps of 40, E first as selected first.
   EXPECT_EQ(point(find<GuiControl>("E")->getPosition()), "0 0");
   // E ends at 10 and the gap is 40, so D starts at 50; D ends at 60, so F starts at 100.
   EXPECT_EQ(point(find<GuiControl>("D")->getPosition()), "0 50");
   EXPECT_EQ(point(find<GuiControl>("F")->getPosition()), "0 100");
}

TEST_F(GuiEditCtrlTest, ReorderingNeedsExactlyOneSelectedControl)
{
   eval("Editor.select(B); Editor.bringToFront();");
   EXPECT_EQ(find<GuiControl>("Edited")->last(), mB);
   eval("Editor.pushToBack();");
   EXPECT_EQ(find<GuiControl>("Edited")->first(), mB);
   eval("Editor.addSelection(C.getId()); Editor.bringToFront();");
   EXPECT_EQ(find<GuiControl>("Edited")->first(), mB);
}

TEST_F(GuiEditCtrlTest, SelectionTextToggleAndInvalidAddSet)
{
   EXPECT_EQ(call("Editor.getSelected();"), "");
   // Many selected controls: every id reaches the text.
   std::string ids;
   for (int i = 0; i < 300; i++)
   {
      const std::string id = Con::evaluateText("$c = new GuiControl(); Edited.add($c); Editor.addSelection($c); return $c;");
      ids += id + " ";
   }
   EXPECT_EQ(call("Editor.getSelected();"), ids);

   eval("Editor.select(B);");
   // Switching edit mode off and on again drops the selection and leaves no add set.
   eval("Editor.toggle();");
   EXPECT_FALSE(mEditor->isEditMode());
   eval("Editor.toggle();");
   EXPECT_TRUE(mEditor->isEditMode());
   EXPECT_TRUE(mEditor->getSelected().empty());
   EXPECT_EQ(mEditor->getCurrentAddSet(), nullptr);

   PrintCapture capture;
   eval("Editor.setCurrentAddSet(\"nope\");");
   EXPECT_TRUE(capture.has("setCurrentAddSet(): Invalid control: nope"));
}

TEST_F(GuiEditCtrlTest, DeleteAndBackspaceDeleteTheSelectionButNotWithCtrl)
{
   click(120, 110);
   GuiEventInfo key;
   key.keyCode = KEY_BACKSPACE;
   key.modifier = ModifierLeftCtrl;
   EXPECT_FALSE(mEditor->onKeyDown(key));
   EXPECT_NE(find<GuiControl>("B"), nullptr);
   clearLog();
   key.keyCode = KEY_DELETE;
   // The event is reused, so the modifier must be cleared or this key would be refused like the
   // one before.
   key.modifier = 0;
   EXPECT_TRUE(mEditor->onKeyDown(key));
   // mB points at a deleted object from here on, so B is looked up by name.
   EXPECT_EQ(find<GuiControl>("B"), nullptr);
   EXPECT_EQ(log(), "delete;");
   EXPECT_TRUE(mEditor->getSelected().empty());
   // A selected control deleted by anyone leaves the selection.
   eval("Editor.select(C); C.delete();");
   EXPECT_EQ(call("Editor.getSelected();"), "");
}

TEST_F(GuiEditCtrlTest, ASavedSelectionLoadsBackWithTheSameFields)
{
   eval("Editor.select(B); Editor.addSelection(C.getId()); Editor.saveSelection(\"ui/sel.gui\");");
   EXPECT_EQ(find<SimObject>("guiClipboard"), nullptr);
   // The set held the controls without owning them.
   ASSERT_EQ(find<GuiControl>("B"), mB);
   EXPECT_EQ(mB->getParent(), find<GuiControl>("Edited"));
   std::ifstream in("ui/sel.gui");
   std::stringstream text;
   text << in.rdbuf();
   EXPECT_NE(text.str().find("new SimSet(guiClipboard)"), std::string::npos) << text.str();
   // The originals go first, so what is found by name afterwards can only come from the file. mB
   // and mC must not be used from here on.
   eval("B.delete(); C.delete();");
   clearLog();
   eval("Editor.loadSelection(\"ui/sel.gui\");");
   GuiControl *b = find<GuiControl>("B"), *c = find<GuiControl>("C");
   ASSERT_TRUE(b && c);
   EXPECT_EQ(b->getParent(), find<GuiControl>("Edited"));
   EXPECT_EQ(point(b->getPosition()), "100 100");
   EXPECT_EQ(point(c->getExtent()), "40 40");
   EXPECT_EQ(call("B.text;"), "B");
   // Loaded controls become the selection: the old one is cleared and each is added, with no
   // onSelect.
   EXPECT_EQ(log(), "clear;add B;add C;");
   EXPECT_EQ(find<SimObject>("guiClipboard"), nullptr);
}

TEST_F(GuiEditCtrlTest, ASaveThatCannotFinishKeepsTheOldFile)
{
   const std::string old(200, 'x');
   ASSERT_EQ(std::system("mkdir -p ui"), 0);
   // The temporary stream closes at the end of the statement, so the old text is on disk before
   // the save.
   std::ofstream("ui/sel.gui") << old;
   eval("Editor.select(B);");
   {
      // The limit of 100 is below the old file's 200 characters, so a save that wrote over the
      // file in place could not leave it whole. The block ends the limit before the file is read
      // back.
      FileSizeLimit limit(100);
      PrintCapture capture;
      eval("Editor.saveSelection(\"ui/sel.gui\");");
      EXPECT_TRUE(capture.hasError("ui/sel.gui"));
   }
   std::ifstream in("ui/sel.gui");
   std::stringstream text;
   text << in.rdbuf();
   EXPECT_EQ(text.str(), old);
}

TEST_F(GuiEditCtrlTest, ATabPageClickedInTheEditorBecomesTheSelection)
{
   eval("Edited.add(new GuiTabBookCtrl(Book) { Position = \"20 250\"; Extent = \"300 200\";"
        "   new GuiTabPageCtrl(PageOne) { text = \"One\"; };"
        "   new GuiTabPageCtrl(PageTwo) { text = \"Two\"; };"
        "});");
   // The page added last shows.
   GuiControl *page = find<GuiControl>("PageTwo");
   ASSERT_NE(page, nullptr);
   // The middle of the page, turned into a canvas point, lies in the page itself and not on a tab.
   const Point2I inside = page->toGlobal(Point2I(page->getExtent().x / 2, page->getExtent().y / 2));
   clearLog();
   mEditor->onMouseDown(at(inside.x, inside.y));
   ASSERT_EQ(mEditor->getSelected().size(), 1u);
   EXPECT_EQ(mEditor->getSelected()[0], page);
   EXPECT_EQ(log(), "clear;add PageTwo;");
   // The page is selected: the press goes on as a move.
   EXPECT_EQ(mEditor->getMouseMode(), GuiEditCtrl::MouseMoving);
   mEditor->onMouseUp(at(inside.x, inside.y));
   // Asleep, the editor is no longer what controls reach.
   EXPECT_EQ(awakeGuiEditor, mEditor);
   // Removing the editor from Top puts it to sleep without deleting it, so the test has to delete
   // it itself.
   find<GuiControl>("Top")->removeObject(mEditor);
   EXPECT_EQ(awakeGuiEditor, nullptr);
   mEditor->deleteObject();
}

TEST_F(GuiEditCtrlTest, ARightClickMakesTheControlUnderItTheAddSet)
{
   // B is selected so that the change of add set has a selection to clear. A second right click on
   // the same control calls nothing.
   click(120, 110);
   clearLog();
   mEditor->onRightMouseDown(at(310, 110));
   EXPECT_EQ(mEditor->getCurrentAddSet(), mC);
   EXPECT_TRUE(mEditor->getSelected().empty());
   EXPECT_EQ(log(), "clear;");
   clearLog();
   mEditor->onRightMouseDown(at(310, 110));
   EXPECT_EQ(log(), "");
}

TEST_F(GuiEditCtrlTest, TheCursorFollowsTheKnobUnderTheMouseAndTheMove)
{
   eval("new GuiCursor(DefaultCursor); new GuiCursor(LeftRightCursor); new GuiCursor(UpDownCursor);"
        "new GuiCursor(NWSECursor); new GuiCursor(NESWCursor);");
   click(120, 110);
   // Returns the name of the cursor the editor offers at a point, or "none" if it leaves the
   // pointer null.
   auto cursorAt = [&](S32 x, S32 y) {
      GuiCursor *cursor = nullptr;
      bool show = false;
      mEditor->cursorFor(cursor, show, at(x, y));
      EXPECT_TRUE(show);
      return cursor ? std::string(cursor->getName()) : std::string("none");
   };
   // Without a "MoveCursor" the sizing cursors are not offered either.
   EXPECT_EQ(cursorAt(159, 129), "none");
   eval("new GuiCursor(MoveCursor);");
   // B's corners and edge middles give the diagonal, horizontal and vertical cursors; its centre
   // has no knob and gives none until a press starts a move.
   EXPECT_EQ(cursorAt(159, 129), "NWSECursor");
   EXPECT_EQ(cursorAt(100, 129), "NESWCursor");
   EXPECT_EQ(cursorAt(100, 114), "LeftRightCursor");
   EXPECT_EQ(cursorAt(129, 100), "UpDownCursor");
   EXPECT_EQ(cursorAt(129, 114), "none");
   mEditor->onMouseDown(at(129, 114));
   EXPECT_EQ(cursorAt(140, 120), "MoveCursor");
   mEditor->onMouseUp(at(140, 120));
}
