// The canvas's routing without a window: input events go in as the main loop
// gives them, and what the controls receive, which control has the focus,
// the layer order and the console messages come out.
#include "guiTestSupport.h"

#include "gui/core/guiCanvas.h"
#include "platform/keyCodes.h"
#include "platform/platformTime.h"
#include "testing/printCapture.h"

#include <algorithm>
#include <string>
#include <vector>

namespace
{
   /// Records the mouse and key events it receives.
   class RecordingControl : public GuiControl
   {
   public:
      // The handlers only record and do not call the base class, so an event that reaches this
      // control goes no further up from here.
      void onMouseDown(const GuiEventInfo &event) override { log.push_back("down " + count(event)); }
      void onMouseUp(const GuiEventInfo &) override { log.push_back("up"); }
      void onRightMouseDown(const GuiEventInfo &event) override { log.push_back("right " + count(event)); }
      void onMouseEnter(const GuiEventInfo &) override { log.push_back("enter"); }
      void onMouseLeave(const GuiEventInfo &) override { log.push_back("leave"); }
      void onMouseMove(const GuiEventInfo &event) override
      {
         log.push_back("move " + std::to_string(event.mousePoint.x) + " " + std::to_string(event.mousePoint.y));
      }
      // The return value tells the canvas whether the key was taken; a test sets takeKeys to
      // choose the answer.
      bool onKeyDown(const GuiEventInfo &event) override
      {
         log.push_back("key " + std::to_string(event.keyCode));
         return takeKeys;
      }
      static std::string count(const GuiEventInfo &event) { return std::to_string(event.mouseClickCount); }

      std::vector<std::string> log;
      bool takeKeys = false;
   };
}

// Fixture for a canvas that gets its events from function calls. The helpers fill in an event and
// hand it to the canvas, and key() and mouse() return whether the canvas took it. Time moves only
// when a test advances the clock, so nothing here waits.
class GuiCanvasTest : public GuiTest
{
protected:
   // FieldProfile is both a tab stop and allowed to have the key focus, ModalProfile is neither
   // and only catches the mouse. The global Canvas is set by hand because the canvas is made here
   // directly and not through createCanvas().
   void SetUp() override
   {
      GuiTest::SetUp();
      defaultProfile();
      eval("new GuiControlProfile(ModalProfile) { modal = true; };"
           "new GuiControlProfile(FieldProfile) { modal = true; tab = true; canKeyFocus = true; };");
      mCanvas = new GuiCanvas;
      ASSERT_TRUE(mCanvas->registerObjectWithName("Canvas"));
      Canvas = mCanvas;
   }

   // Sim::shutdown() comes first, because it deletes the canvas and the check is about what that
   // leaves. The global is cleared even so, since after a failed check it would hand the next test
   // a pointer to a deleted canvas.
   void TearDown() override
   {
      Sim::shutdown();
      EXPECT_EQ(Canvas, nullptr) << "the canvas forgets itself when deleted";
      Canvas = nullptr;
      ::ResourceManager->purge();
      TextureFilesTest::TearDown();
   }

   // A full-canvas layer control, registered and not yet on the canvas.
   GuiControl *layer(const char *name)
   {
      eval(std::string("new GuiControl(") + name + ") { Extent = \"640 480\"; };");
      return find<GuiControl>(name);
   }

   // Builds the control in C++, since script does not know this class. Profile and bounds are set
   // before it is registered and joins its parent, so it is complete when it may wake on a canvas
   // that is already showing.
   RecordingControl *recorder(const char *name, GuiControl *parent, RectI bounds)
   {
      RecordingControl *control = new RecordingControl;
      control->setProfile(find<GuiControlProfile>("ModalProfile"));
      control->mBounds = bounds;
      control->registerObjectWithName(name);
      parent->addObject(control);
      return control;
   }

   // fValue follows the action, 0 for a release and 1 for a press or a repeat, so a test names
   // only the key, the action and the modifiers.
   bool key(U16 code, U8 action, U8 modifier = 0)
   {
      InputEvent event;
      event.deviceType = KeyboardDeviceType;
      event.objType = KeyObjectType;
      event.objInst = code;
      event.action = action;
      event.modifier = modifier;
      event.fValue = action == InputBreak ? 0.0f : 1.0f;
      return mCanvas->processInputEvent(&event);
   }

   // For an axis or the wheel, value is the distance moved and objInst is 0. For a button, objInst
   // says which one, as press() and release() do.
   bool mouse(U16 objType, U16 objInst, U8 action, F32 value = 1.0f)
   {
      InputEvent event;
      event.deviceType = MouseDeviceType;
      event.objType = objType;
      event.objInst = objInst;
      event.action = action;
      event.fValue = value;
      return mCanvas->processInputEvent(&event);
   }

   bool press(U16 button) { return mouse(ButtonObjectType, button, InputMake); }
   bool release(U16 button) { return mouse(ButtonObjectType, button, InputBreak, 0.0f); }

   // Gives an absolute position, unlike the mouse axes, whose values are added to the cursor's
   // place.
   void moveTo(S32 x, S32 y)
   {
      MouseMoveEvent event;
      event.xPos = x;
      event.yPos = y;
      mCanvas->processMouseMoveEvent(&event);
   }

   GuiCanvas *mCanvas = nullptr;
};

TEST_F(GuiCanvasTest, ClickCountsFollowTheVirtualClock)
{
   GuiControl *content = layer("ClickContent");
   mCanvas->setContent(content);
   RecordingControl *target = recorder("ClickTarget", content, RectI(0, 0, 100, 100));
   moveTo(10, 10);
   const U16 left = 0x100, right = 0x101;

   struct Step
   {
      U16 button;
      U32 waitBefore;
      U8 count;
   };
   // Each wait is the time since the previous press, because the release in between takes no time
   // on this clock. A count goes on only with the same button and within that button's gap: left
   // after 500 ms gives 2 and then 3, after 501 ms it is 1 again.
   const Step steps[] = {
      {left, 1000, 1}, {left, 500, 2}, {left, 500, 3},   // 500 ms apart still counts
      {left, 501, 1},  {left, 501, 1},                   // 501 ms apart does not
      {right, 0, 1},                                     // right after left starts again
      {right, 50, 2},  {right, 51, 1},                   // the right button's gap is 50 ms
      {left, 10, 1},   {left, 10, 2},
   };
   for (const Step &step : steps)
   {
      // The clock is moved before the press, which is the moment the count is worked out.
      Platform::advanceTime(step.waitBefore);
      EXPECT_TRUE(press(step.button));
      EXPECT_EQ(mCanvas->getLastEvent().mouseClickCount, step.count) << "after " << step.waitBefore << " ms";
      EXPECT_TRUE(release(step.button));
   }
   // The entries show the order in which one control hears of things: the move enters it before it
   // is reported as a move, and the click follows.
   EXPECT_EQ(target->log.front(), "enter");
   EXPECT_EQ(target->log[1], "move 10 10");
   EXPECT_EQ(target->log[2], "down 1");
   EXPECT_EQ(target->log[3], "up");
}

TEST_F(GuiCanvasTest, TheWheelIsNeverConsumedAndAnUntakenRepeatIs)
{
   GuiControl *content = layer("WheelContent");
   mCanvas->setContent(content);
   EXPECT_FALSE(mouse(0x20D, 0, InputMove, 120.0f));
   EXPECT_FALSE(mouse(0x20D, 0, InputMove, -120.0f));
   EXPECT_TRUE(key(KEY_A, InputRepeat)) << "no first responder, no accelerator";
   // The same untaken key gives different answers: a repeat counts as consumed, while a first
   // press and a release are handed back to the caller.
   EXPECT_FALSE(key(KEY_A, InputMake));
   EXPECT_FALSE(key(KEY_A, InputBreak));
   // Mouse input is the canvas's only while the cursor is on.
   mCanvas->setCursorON(false);
   // With the cursor off neither a button nor an axis is taken, though the axis move is taken with
   // the cursor on.
   EXPECT_FALSE(press(0x100));
   EXPECT_FALSE(mouse(0x20B, 0, InputMove, 5.0f));
}

TEST_F(GuiCanvasTest, MouseAxesMoveTheCursorWithinTheCanvas)
{
   GuiControl *content = layer("AxisContent");
   mCanvas->setContent(content);
   RecordingControl *target = recorder("AxisTarget", content, RectI(600, 0, 40, 40));
   // The cursor starts at 0 0, and axis values add up: 0 + 630 = 630, then 630 + 100 = 730, which
   // is held at 639.
   EXPECT_TRUE(mouse(0x20B, 0, InputMove, 630.0f));
   EXPECT_TRUE(mouse(0x20B, 0, InputMove, 100.0f));
   EXPECT_EQ(mCanvas->getCursorPos().x, 639) << "clamped to width - 1";
   // The cursor is already at the top, so it stays at y 0 and the target hears nothing of this
   // move.
   EXPECT_TRUE(mouse(0x20C, 0, InputMove, -50.0f));
   EXPECT_EQ(mCanvas->getCursorPos().y, 0);
   EXPECT_TRUE(mouse(0x20B, 0, InputMove, 0.4f)) << "a move within the same pixel is taken";
   // Four moves, two entries after "enter": the one held at the top edge and the one of 0.4
   // changed no whole pixel, so neither was passed on.
   EXPECT_EQ(target->log, (std::vector<std::string>{"enter", "move 630 0", "move 639 0"}));
   // The control under the mouse follows the cursor out.
   EXPECT_TRUE(mouse(0x20B, 0, InputMove, -300.0f));
   // The target begins at x 600, and 639 - 300 = 339 lies left of it.
   EXPECT_EQ(target->log.back(), "leave");
   EXPECT_EQ(mCanvas->getMouseControl(), mCanvas) << "nothing modal under the cursor: the canvas itself";
}

TEST_F(GuiCanvasTest, TabCyclesActiveVisibleStopsAndModifiersOrACursorOffStopIt)
{
   // Each of the two stops to be passed lacks just one thing: InactiveField is visible but never
   // made active, HiddenField is active but not visible. A search that checked only one of the two
   // conditions would stop at one of them.
   eval("new GuiControl(TabDialog) { Extent = \"640 480\";"
        "   new GuiControl(FirstField) { Profile = \"FieldProfile\"; };"
        "   new GuiControl(InactiveField) { Profile = \"FieldProfile\"; };"
        "   new GuiControl(HiddenField) { Profile = \"FieldProfile\"; Visible = false; };"
        "   new GuiControl(SecondField) { Profile = \"FieldProfile\"; }; };"
        "FirstField.setActive(true); HiddenField.setActive(true); SecondField.setActive(true);");
   GuiControl *first = find<GuiControl>("FirstField"), *second = find<GuiControl>("SecondField");
   mCanvas->pushDialog(find<GuiControl>("TabDialog"), 0);
   // Nothing asked for the focus: pushing the dialog gives it to the first usable tab stop.
   ASSERT_EQ(mCanvas->getFirstResponder(), first);
   EXPECT_TRUE(first->isFirstResponder());

   EXPECT_TRUE(key(KEY_TAB, InputMake));
   EXPECT_EQ(mCanvas->getFirstResponder(), second) << "the inactive and invisible stops are passed";
   EXPECT_TRUE(key(KEY_TAB, InputMake));
   EXPECT_EQ(mCanvas->getFirstResponder(), first) << "from the last stop back to the first";
   EXPECT_TRUE(key(KEY_TAB, InputMake, ModifierLeftShift));
   EXPECT_EQ(mCanvas->getFirstResponder(), second) << "shift-tab wraps backwards";
   EXPECT_TRUE(key(KEY_TAB, InputMake, ModifierRightShift));
   EXPECT_EQ(mCanvas->getFirstResponder(), first);

   EXPECT_FALSE(key(KEY_TAB, InputMake, ModifierLeftCtrl));
   EXPECT_FALSE(key(KEY_TAB, InputMake, ModifierRightAlt));
   mCanvas->setCursorON(false);
   EXPECT_FALSE(key(KEY_TAB, InputMake));
   // The three refused keys left the focus where the last accepted Tab had put it.
   EXPECT_EQ(mCanvas->getFirstResponder(), first);
}

TEST_F(GuiCanvasTest, KeysGoToTheFirstResponderThenUpItsParents)
{
   GuiControl *content = layer("KeyContent");
   mCanvas->setContent(content);
   // The recorder's ModalProfile has no canKeyFocus, so the outer control can receive passed-up
   // keys but cannot take the focus itself.
   RecordingControl *outer = recorder("KeyOuter", content, RectI(0, 0, 100, 100));
   RecordingControl *inner = recorder("KeyInner", outer, RectI(0, 0, 50, 50));
   inner->setProfile(find<GuiControlProfile>("FieldProfile"));
   // Without "canKeyFocus", or without a parent, nothing changes.
   outer->setFirstResponder();
   EXPECT_EQ(mCanvas->getFirstResponder(), nullptr);
   inner->setFirstResponder();
   ASSERT_EQ(mCanvas->getFirstResponder(), inner);

   // The inner control's own handler is overridden: it passes nothing up
   // itself, so the base's pass-up is seen through a plain child.
   eval("new GuiControl(PlainField) { Profile = \"FieldProfile\"; };");
   GuiControl *plain = find<GuiControl>("PlainField");
   outer->addObject(plain);
   plain->setFirstResponder();
   ASSERT_EQ(mCanvas->getFirstResponder(), plain);
   // Now the outer control takes what it is given, so true from the canvas means that the key
   // climbed from the plain child to its parent.
   outer->takeKeys = true;
   EXPECT_TRUE(key(KEY_B, InputMake));
   EXPECT_EQ(outer->log.back(), "key " + std::to_string(KEY_B));
   EXPECT_TRUE(key(KEY_C, InputRepeat)) << "a repeat is a key press";
   EXPECT_EQ(outer->log.back(), "key " + std::to_string(KEY_C));
   // The inner control is a sibling of the one with the focus. Keys go up the chain of parents and
   // not sideways.
   EXPECT_TRUE(inner->log.empty());
}

TEST_F(GuiCanvasTest, AcceleratorsMatchTheirModifiersAndRunTheCommand)
{
   // SaveButton stores $ThisControl, so the test sees which control a command ran for. IdleButton
   // is left inactive on purpose, and NoKeyButton's text has only modifiers.
   eval("new GuiControl(KeyScreen) { Extent = \"640 480\";"
        "   new GuiControl(SaveButton) { Accelerator = \"ctrl s\"; Command = \"$saved = $ThisControl;\"; };"
        "   new GuiControl(OptButton) { Accelerator = \"opt o\"; Command = \"$opted++;\"; };"
        "   new GuiControl(IdleButton) { Accelerator = \"i\"; Command = \"$idled++;\"; };"
        "   new GuiControl(NoKeyButton) { Accelerator = \"ctrl-shift\"; }; };"
        "SaveButton.setActive(true); OptButton.setActive(true);"
        "$saved = 0; $opted = 0; $idled = 0;");
   mCanvas->setContent(find<GuiControl>("KeyScreen"));
   EXPECT_EQ(mCanvas->getAcceleratorCount(), 3u) << "a text without a key registers nothing";
   GuiControl *save = find<GuiControl>("SaveButton");

   EXPECT_FALSE(key(KEY_S, InputMake));
   // The key event carries only the left Ctrl, yet it matches; without any modifier the same key
   // did not.
   EXPECT_TRUE(key(KEY_S, InputMake, ModifierLeftCtrl)) << "either ctrl matches both bits (0xC)";
   EXPECT_EQ(Con::getVariableInt("$saved"), S32(save->getId()));
   EXPECT_TRUE(key(KEY_S, InputBreak, ModifierRightCtrl));

   EXPECT_FALSE(key(KEY_O, InputMake, ModifierLeftOpt)) << "opt is not widened to both sides";
   EXPECT_TRUE(key(KEY_O, InputMake, ModifierLeftOpt | ModifierRightOpt));
   EXPECT_TRUE(key(KEY_O, InputRepeat, ModifierLeftOpt | ModifierRightOpt));
   // The press and the repeat each ran the command once, and the refused press with only the left
   // Opt ran nothing.
   EXPECT_EQ(Con::getVariableInt("$opted"), 2);

   EXPECT_TRUE(key(KEY_I, InputMake)) << "taken, though the inactive control does nothing";
   EXPECT_EQ(Con::getVariableInt("$idled"), 0);
}

TEST_F(GuiCanvasTest, ACommandThatDeletesItsControlLeavesNothingBehind)
{
   // Both controls ask for the same key, with SelfDeleter first. Only Survivor is modal, so it is
   // the one the mouse finds.
   eval("new GuiControl(DeleteScreen) { Extent = \"640 480\";"
        "   new GuiControl(SelfDeleter) { Accelerator = \"d\"; Command = \"$ThisControl.delete();\"; };"
        "   new GuiControl(Survivor) { Profile = \"ModalProfile\"; Accelerator = \"d\"; Command = \"$survived++;\"; }; };"
        "SelfDeleter.setActive(true); Survivor.setActive(true); $survived = 0;");
   mCanvas->setContent(find<GuiControl>("DeleteScreen"));
   moveTo(5, 5);
   ASSERT_EQ(mCanvas->getMouseControl(), find<GuiControl>("Survivor"));
   // The control is deleted while the canvas is still busy with its command, so the canvas must
   // not use it again once the command returns.
   EXPECT_TRUE(key(KEY_D, InputMake));
   EXPECT_EQ(find<GuiControl>("SelfDeleter"), nullptr);
   // The deleted control's entry is passed over; the next one answers.
   EXPECT_TRUE(key(KEY_D, InputMake));
   // Exactly 1 also means that the first press ended at SelfDeleter: one press runs one
   // accelerator, not every one that matches.
   EXPECT_EQ(Con::getVariableInt("$survived"), 1);

   // The hover and mouse controls, and the default cursor, are dropped.
   eval("new GuiCursor(DoomedCursor) { hotSpot = \"1 1\"; };");
   mCanvas->setCursor(find<GuiCursor>("DoomedCursor"));
   eval("DoomedCursor.delete(); DeleteScreen.delete();");
   EXPECT_EQ(mCanvas->getDefaultCursor(), nullptr);
   EXPECT_EQ(mCanvas->getContent(), nullptr);
   EXPECT_EQ(mCanvas->getMouseControl(), nullptr);
   // A move and a key after the deletions make the canvas use its hover and accelerator state,
   // which would show up if either still referred to a deleted control.
   moveTo(6, 6);
   EXPECT_FALSE(key(KEY_D, InputMake));
}

TEST_F(GuiCanvasTest, EveryAncestorForgetsADeletedFirstResponder)
{
   eval("new GuiControl(ForgetDialog) { Extent = \"640 480\";"
        "   new GuiControl(ForgetPanel) { Profile = \"ModalProfile\";"
        "      new GuiControl(LeavingField) { Profile = \"FieldProfile\"; };"
        "      new GuiControl(StayingField) { Profile = \"FieldProfile\"; }; }; };"
        "LeavingField.setActive(true); StayingField.setActive(true);");
   GuiControl *leaving = find<GuiControl>("LeavingField"), *panel = find<GuiControl>("ForgetPanel");
   mCanvas->pushDialog(find<GuiControl>("ForgetDialog"), 0);
   ASSERT_EQ(mCanvas->getFirstResponder(), leaving);
   // A tab search leaves the panel remembering the next field while the
   // canvas still has the focus on the first.
   EXPECT_EQ(panel->findNextTabable(leaving, true), find<GuiControl>("StayingField"));
   // The search alone does not move the focus. The panel and the canvas now remember different
   // fields, which is the state the deletion has to cope with.
   ASSERT_EQ(mCanvas->getFirstResponder(), leaving);

   eval("LeavingField.delete();");
   EXPECT_EQ(mCanvas->getFirstResponder(), nullptr);
   // The dialog between panel and canvas is checked too, since each level keeps its own first
   // responder and the canvas forgetting it would not be enough.
   EXPECT_EQ(find<GuiControl>("ForgetDialog")->getFirstResponder(), nullptr);
   EXPECT_FALSE(key(KEY_X, InputMake));
}

TEST_F(GuiCanvasTest, DialogsStayInLayerOrderAndPopLayerFallsBackToTheContent)
{
   GuiControl *content = layer("LayerContent");
   GuiControl *one = layer("LayerOne"), *three = layer("LayerThree");
   GuiControl *two = layer("LayerTwo"), *threeAgain = layer("LayerThreeAgain");
   mCanvas->setContent(content);
   mCanvas->pushDialog(one, 1);
   mCanvas->pushDialog(three, 3);
   mCanvas->pushDialog(two, 2);
   mCanvas->pushDialog(threeAgain, 3);
   // Lists the canvas's children from the bottom up: the content comes first and the top dialog
   // last.
   auto order = [&] {
      std::vector<GuiControl *> children;
      for (SimObject *child : *mCanvas)
         children.push_back(static_cast<GuiControl *>(child));
      return children;
   };
   // Pushed as 1, 3, 2, 3: layer 2 slips in beneath the dialog already on layer 3, and a second
   // dialog on layer 3 goes above the first.
   EXPECT_EQ(order(), (std::vector<GuiControl *>{content, one, two, three, threeAgain}));

   // Two dialogs share layer 3, and one call takes off only the upper one.
   mCanvas->popLayer(3);
   EXPECT_EQ(order(), (std::vector<GuiControl *>{content, one, two, three}));
   // A popped dialog is not deleted. It moves to the group of loose controls and sleeps there,
   // ready to be pushed again.
   EXPECT_EQ(threeAgain->getGroup(), Sim::gGuiGroup);
   EXPECT_FALSE(threeAgain->isAwake());
   mCanvas->popLayer(7);
   EXPECT_EQ(order(), (std::vector<GuiControl *>{one, two, three})) << "an absent layer pops the content";
   // The content is simply the first child, so once the real content is popped the lowest dialog
   // takes that part.
   EXPECT_EQ(mCanvas->getContent(), one);

   // New content goes first and keeps the dialogs.
   mCanvas->setContent(content);
   EXPECT_EQ(order(), (std::vector<GuiControl *>{content, one, two, three}));
   mCanvas->popDialog(two);
   // Null means the top dialog, here LayerThree; the pop before it named LayerTwo and took it from
   // the middle.
   mCanvas->popDialog(nullptr);
   EXPECT_EQ(order(), (std::vector<GuiControl *>{content, one}));
}

TEST_F(GuiCanvasTest, ScriptMethodsReportBadControlsAndCursors)
{
   PrintCapture capture;
   eval("Canvas.setContent(NoSuchControl); Canvas.pushDialog(NoSuchDialog, 2); Canvas.popDialog(Nobody);"
        "Canvas.setCursor(NoSuchCursor);");
   EXPECT_TRUE(capture.hasError("setContent(): Invalid control: NoSuchControl"));
   EXPECT_TRUE(capture.hasError("pushDialog(): Invalid control: NoSuchDialog"));
   EXPECT_TRUE(capture.hasError("popDialog(): Invalid control: Nobody"));
   EXPECT_TRUE(capture.hasError("NoSuchCursor is not a valid cursor."));
   // The failed calls only reported their errors and put nothing on the canvas.
   EXPECT_EQ(mCanvas->size(), 0u);

   layer("ScriptContent");
   // The position may be given as one string with both numbers or as two arguments; both forms are
   // used here.
   eval("Canvas.setContent(ScriptContent); $content = Canvas.getContent();"
        "Canvas.setCursorPos(\"12 34\"); $pos = Canvas.getCursorPos(); Canvas.setCursorPos(5, 6);");
   EXPECT_EQ(Con::getVariableInt("$content"), S32(find<GuiControl>("ScriptContent")->getId()));
   EXPECT_STREQ(Con::getVariableString("$pos"), "12 34");
   EXPECT_EQ(mCanvas->getCursorPos().x, 5);
}

TEST_F(GuiCanvasTest, ASecondCanvasIsRefusedWithAnError)
{
   PrintCapture capture;
   eval("$second = createCanvas(\"Again\");");
   // The refused call returns 0, so script can test the result, and the first canvas stays in
   // place.
   EXPECT_STREQ(Con::getVariableString("$second"), "0");
   EXPECT_TRUE(capture.hasError("CreateCanvas: canvas has already been instantiated"));
   EXPECT_EQ(Canvas, mCanvas);
}

TEST_F(GuiCanvasTest, UpdateRegionsUnionTheLastThreeFrames)
{
   RectI update;
   mCanvas->buildUpdateUnion(&update);   // starts from zero-sized rectangles
   mCanvas->buildUpdateUnion(&update);
   mCanvas->buildUpdateUnion(&update);
   mCanvas->addUpdateRegion(Point2I(10, 10), Point2I(5, 5));
   mCanvas->addUpdateRegion(Point2I(30, 20), Point2I(10, 10));
   mCanvas->buildUpdateUnion(&update);
   // Each build joins the region collected since the last one with those of the two builds before.
   // The two regions reach from 10 to 40 across and from 10 to 30 down, and the empty rectangles
   // at 0 0 stretch that to start at 0, which gives 40 by 30.
   EXPECT_EQ(update.point.x, 0) << "the empty older rectangles count with their position";
   EXPECT_EQ(update.extent.x, 40);
   EXPECT_EQ(update.extent.y, 30);
   mCanvas->addUpdateRegion(Point2I(100, 100), Point2I(1, 1));
   mCanvas->buildUpdateUnion(&update);
   EXPECT_EQ(update.extent.x, 101);
   mCanvas->buildUpdateUnion(&update);
   mCanvas->buildUpdateUnion(&update);
   mCanvas->buildUpdateUnion(&update);
   // A region stays in the union for three builds. The one at 100 100 was in the build that gave
   // 101 and in the next two; the third build after it has only empty ones.
   EXPECT_EQ(update.extent.x, 0);
   // Only what lies inside the canvas counts, also for regions at the integer
   // limits.
   mCanvas->addUpdateRegion(Point2I(630, 470), Point2I(2147483647, 2147483647));
   // The smallest integer is written as a difference because 2147483648 does not fit an int. This
   // region ends at x -1, left of the canvas, while 630 plus the largest integer in the call above
   // would overflow if it were added before clipping.
   mCanvas->addUpdateRegion(Point2I(-2147483647 - 1, 5), Point2I(2147483647, 5));
   mCanvas->addUpdateRegion(Point2I(700, 10), Point2I(5, 5));
   mCanvas->buildUpdateUnion(&update);
   EXPECT_EQ(update.point.x, 0) << "with the empty older rectangles at the origin";
   EXPECT_EQ(update.point.y, 0);
   EXPECT_EQ(update.extent.x, 640) << "the region right of the canvas adds nothing";
   EXPECT_EQ(update.extent.y, 480);
   mCanvas->resetUpdateRegions();
   mCanvas->buildUpdateUnion(&update);
   EXPECT_EQ(update.extent.x, 640);
}

TEST_F(GuiCanvasTest, AMouseLockTakesEveryMouseEventUntilReleased)
{
   GuiControl *content = layer("LockContent");
   mCanvas->setContent(content);
   // The two controls do not touch: one covers x 0 to 99, the other 200 to 299, so each point used
   // below belongs to one of them alone.
   RecordingControl *left = recorder("LockLeft", content, RectI(0, 0, 100, 100));
   RecordingControl *right = recorder("LockRight", content, RectI(200, 0, 100, 100));
   moveTo(10, 10);
   left->captureMouse();
   EXPECT_TRUE(left->hasMouseCapture());
   right->captureMouse();
   EXPECT_EQ(mCanvas->getMouseLockedControl(), left) << "a second lock is ignored";
   // Forgets the entering and the move from before the lock, so the list below starts with the
   // first event under it.
   left->log.clear();

   // Over the other control the locked one still gets the events, and
   // hears that the mouse left it; coming back, that it entered again.
   moveTo(250, 10);
   press(0x100);
   release(0x100);
   moveTo(20, 20);
   // The leave comes before the move that caused it and the enter likewise, and the button events
   // in between go to the locked control although the cursor is elsewhere.
   EXPECT_EQ(left->log, (std::vector<std::string>{"leave", "move 250 10", "down 1", "up", "enter", "move 20 20"}));
   EXPECT_TRUE(right->log.empty());

   // Released over the other control: that one is entered.
   moveTo(260, 20);
   // The cursor rests on the right control, which has heard nothing so far. Releasing the lock
   // looks up what is under the cursor without waiting for another move.
   left->releaseMouse();
   EXPECT_EQ(mCanvas->getMouseLockedControl(), nullptr);
   EXPECT_EQ(right->log.back(), "enter");
   EXPECT_EQ(mCanvas->getMouseControl(), right);

   // A control that sleeps gives its lock up.
   right->captureMouse();
   ASSERT_EQ(mCanvas->getMouseLockedControl(), right);
   // Removing the control from the shown content puts it to sleep while it holds the lock. It then
   // belongs to no layer, so the test deletes it itself.
   content->removeObject(right);
   EXPECT_EQ(mCanvas->getMouseLockedControl(), nullptr);
   right->deleteObject();
}

TEST_F(GuiCanvasTest, APressGoesToTheTopLayerThatIsActiveOrModalUnderThePoint)
{
   GuiControl *content = layer("PressContent");
   mCanvas->setContent(content);
   RecordingControl *below = recorder("PressBelow", content, RectI(0, 0, 200, 200));
   GuiControl *dialog = layer("PressDialog");
   mCanvas->pushDialog(dialog, 1);
   moveTo(50, 50);
   // The dialog's layer control is neither active nor modal: the press falls
   // through to the content's control.
   press(0x100);
   EXPECT_EQ(below->log.back(), "down 1");
   // The control appears under a resting cursor, and no move follows. The press still finds it, so
   // the target is looked up at the press and not taken from the last hover.
   RecordingControl *above = recorder("PressAbove", dialog, RectI(0, 0, 100, 100));
   // Without the wait the second press would count as a double click and be logged as "down 2".
   Platform::advanceTime(1000);
   press(0x100);
   EXPECT_EQ(above->log.back(), "down 1");
   EXPECT_EQ(below->log.back(), "down 1");
   // The last entry looks the same whether or not the second press arrived here as well, so the
   // entries are counted.
   EXPECT_EQ(std::count(below->log.begin(), below->log.end(), "down 1"), 1);
}

TEST_F(GuiCanvasTest, TheWheelPassesUpAndAHiddenControlSwallowsIt)
{
   eval("new GuiControl(WheelScreen) { Extent = \"640 480\";"
        "   new GuiControl(WheelKid) { Profile = \"ModalProfile\"; }; };");
   GuiControl *kid = find<GuiControl>("WheelKid");
   GuiEventInfo event;
   // The handler is called directly, before the control is on any canvas, so only the control's
   // own state decides the answer.
   EXPECT_TRUE(kid->onMouseWheelUp(event)) << "a sleeping control swallows it";
   mCanvas->setContent(find<GuiControl>("WheelScreen"));
   EXPECT_FALSE(kid->onMouseWheelUp(event)) << "up to the canvas, which has no parent: not taken";
   EXPECT_FALSE(kid->onMouseWheelDown(event));
   kid->setVisible(false);
   EXPECT_TRUE(kid->onMouseWheelUp(event));
   EXPECT_TRUE(kid->onMouseWheelDown(event));
}

TEST_F(GuiCanvasTest, PlatformMovesAreClampedOnlyWhenThePreferenceSaysSo)
{
   GuiControl *content = layer("ClampContent");
   mCanvas->setContent(content);
   moveTo(700, -20);
   EXPECT_EQ(mCanvas->getCursorPos().x, 700) << "unset reads as true: not clamped";
   EXPECT_EQ(mCanvas->getCursorPos().y, -20);
   // Only an explicit false turns the clamping on: the same 700, -20 now ends at 639, 0.
   Con::setVariableBool("$pref::Gui::noClampCrelixCursorToWindow", false);
   moveTo(700, -20);
   EXPECT_EQ(mCanvas->getCursorPos().x, 639);
   EXPECT_EQ(mCanvas->getCursorPos().y, 0);
   // The pixel scale moves the cursor part of the way.
   mCanvas->setPixelScale(0.5f);
   moveTo(0, 100);
   // The cursor goes half of the way from 639 to 0, to 319.5, and the fraction is cut off. Down it
   // goes from 0 half of the way to 100, which is 50.
   EXPECT_EQ(mCanvas->getCursorPos().x, 319);
   EXPECT_EQ(mCanvas->getCursorPos().y, 50);
   // Puts the preference back to unset, the state the first half of this test relies on.
   Con::setVariableString("$pref::Gui::noClampCrelixCursorToWindow", "");
}

TEST_F(GuiCanvasTest, NewContentTakesAcceleratorsDownToTheFirstModalLayer)
{
   eval("new GuiControl(AccelContent) { Extent = \"640 480\";"
        "   new GuiControl() { Accelerator = \"a\"; }; };"
        "new GuiControl(AccelModal) { Profile = \"ModalProfile\"; Extent = \"640 480\";"
        "   new GuiControl() { Accelerator = \"b\"; }; };"
        "new GuiControl(AccelTop) { Extent = \"640 480\";"
        "   new GuiControl() { Accelerator = \"c\"; }; new GuiControl() { Accelerator = \"d\"; }; };");
   mCanvas->pushDialog(find<GuiControl>("AccelModal"), 1);
   mCanvas->pushDialog(find<GuiControl>("AccelTop"), 2);
   // The keys "c" and "d" of the top dialog. The "b" pushed before it is no longer counted.
   EXPECT_EQ(mCanvas->getAcceleratorCount(), 2u) << "a push registers the top layer's keys";
   mCanvas->setContent(find<GuiControl>("AccelContent"));
   // The layers are walked from the top: "c" and "d", then "b" of the modal dialog, where the walk
   // ends, so "a" of the content stays out.
   EXPECT_EQ(mCanvas->getAcceleratorCount(), 3u) << "the top layer and the modal one, not the content";
   mCanvas->popDialog(nullptr);
   // With the top dialog gone the modal one is on top, and its "b" is the only key left.
   EXPECT_EQ(mCanvas->getAcceleratorCount(), 1u);
}

TEST_F(GuiCanvasTest, DeletingTheCanvasWithALockFocusAndHoverLeavesNoCanvas)
{
   GuiControl *content = layer("GoneContent");
   mCanvas->setContent(content);
   RecordingControl *holder = recorder("GoneHolder", content, RectI(0, 0, 100, 100));
   // The recorder's own profile would refuse the focus; this one allows it and is modal as well,
   // so the same control can also be hovered.
   holder->setProfile(find<GuiControlProfile>("FieldProfile"));
   holder->setFirstResponder();
   moveTo(10, 10);
   holder->captureMouse();
   ASSERT_EQ(mCanvas->getFirstResponder(), holder);
   // At this moment focus, hover and lock all refer to one child of the canvas, and the child is
   // deleted along with it. Each of the three has to be let go while the canvas itself is going
   // away.
   mCanvas->deleteObject();
   EXPECT_EQ(Canvas, nullptr);
   EXPECT_EQ(find<GuiControl>("GoneHolder"), nullptr) << "the layers go with the canvas";
   // The fixture's pointer is not cleared by the deletion, unlike the global, so it is reset here
   // and nothing can use the deleted canvas through it.
   mCanvas = nullptr;
}
