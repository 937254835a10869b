// The bubble text, the input control and the mouse-event control met as a
// person meets them: real clicks, keys and drags (xdotool) in the engine's
// window on a private Xvfb, frames drawn by the canvas and read back.
#include "guiCanvasInputTestSupport.h"

#include "console/simManager.h"
#include "gui/controls/guiBubbleTextCtrl.h"
#include "gui/controls/guiInputCtrl.h"
#include "gui/controls/guiMLTextCtrl.h"
#include "gui/controls/guiMouseEventCtrl.h"

#include <string>

namespace
{
   // Colours as at() returns them, 0xRRGGBB. They must match the fill colours of the profiles made
   // in SetUp: 128 128 128 is 0x808080 and 250 240 160 is 0xFAF0A0.
   const U32 Background = 0x808080u, Bubble = 0xFAF0A0u;

   // Writes a rectangle as "x y width height", so that a test compares all four values with one
   // string and a failure prints them together.
   std::string bounds(GuiControl *control)
   {
      const RectI &r = control->getBounds();
      return std::to_string(r.point.x) + " " + std::to_string(r.point.y) + " " + std::to_string(r.extent.x) + " " +
             std::to_string(r.extent.y);
   }
}

// Fixture of the real-input tests. SetUp leaves a grey "Screen" without a canvas; a test then
// calls show() with the script that fills it, and only after that do the pointer, keys and draw()
// have something to act on.
class RawInputTest : public GuiCanvasInputTest
{
protected:
   // The order inside the script matters: a profile has to exist before a control or another
   // profile names it, so GuiBubbleTextProfile follows GuiDefaultProfile and Screen follows
   // GreyProfile. Screen covers the whole window, which makes grey the colour of every pixel
   // nothing else paints. The script's log() ends each entry with ";", so several reports read as
   // one string.
   void SetUp() override
   {
      GuiCanvasInputTest::SetUp();
      eval("new GuiControlProfile(GuiDefaultProfile) { fontType = \"DejaVu Sans\"; fontSize = 14; modal = true;"
           "   fontColor = \"255 255 255 255\"; };"
           "new GuiControlProfile(GreyProfile) { opaque = true; fillColor = \"128 128 128 255\"; modal = true; };"
           "new GuiControlProfile(GuiInputCtrlProfile) { modal = true; canKeyFocus = true; };"
           "new GuiControlProfile(GuiModelessDialogProfile) { modal = false; };"
           "new GuiControlProfile(GuiBubblePopupProfile) { opaque = true; fillColor = \"250 240 160 255\"; };"
           "new GuiControlProfile(GuiBubbleTextProfile : GuiDefaultProfile) { fontColor = \"0 0 0 255\"; };"
           "new GuiControl(Screen) { Profile = \"GreyProfile\"; Extent = \"" + std::to_string(mWidth) + " " +
           std::to_string(mHeight) + "\"; };"
           "function log(%text) { $log = $log @ %text @ \";\"; } $log = \"\";");
   }

   // The controls join Screen before the canvas shows it, so they wake together with it. A fatal
   // assertion leaves only the function it stands in, which is why openCanvas() is wrapped here
   // and callers wrap show() in the same way.
   void show(const std::string &controls)
   {
      eval(controls);
      ASSERT_NO_FATAL_FAILURE(openCanvas());
      draw();
   }

   // Returns what was logged since the last call and empties the log. The text is copied first,
   // because the variable it comes from is then overwritten.
   std::string takeLog()
   {
      const std::string log = Con::getVariableString("$log");
      Con::setVariableString("$log", "");
      return log;
   }

   // Whether any pixel of the rectangle differs from the screen's grey.
   bool anythingIn(S32 x0, S32 y0, S32 width, S32 height) const
   {
      // Both ranges leave out their end: 260, 110, 160, 55 looks at x 260 to 419 and y 110 to 164.
      for (S32 y = y0; y < y0 + height; y++)
         for (S32 x = x0; x < x0 + width; x++)
            if (at(x, y) != Background)
               return true;
      return false;
   }
};

TEST_F(RawInputTest, ABubbleOpensAtTheClickWithTheTextAndTheNextClickAnywhereClosesIt)
{
   ASSERT_NO_FATAL_FAILURE(show("Screen.add(new GuiBubbleTextCtrl(Tip) { Position = \"100 100\";"
                                " Extent = \"150 20\"; text = \"What is this?\"; });"));
   GuiBubbleTextCtrl *tip = find<GuiBubbleTextCtrl>("Tip");
   ASSERT_NE(tip, nullptr);
   // The area is the part of the later popup that lies right of the control. The control ends at x
   // 249, so its own text cannot count as a bubble here.
   EXPECT_FALSE(anythingIn(260, 110, 160, 55));

   // The second round repeats everything after a full close, so a bubble that opened only once, or
   // left something behind, would fail in it.
   for (S32 round = 0; round < 2; round++)
   {
      moveTo(120, 110);
      xdotool("click 1");
      // A click is two input events, the press and the release, and both have to arrive before the
      // state is looked at.
      pump(2);
      ASSERT_TRUE(tip->isBubbleShown()) << round;
      GuiControl *popup = tip->getBubblePopup();
      ASSERT_NE(popup, nullptr);
      // The popup's corner lies at the click point itself, not at the control's corner 100 100.
      EXPECT_EQ(bounds(popup), "120 110 300 55");
      EXPECT_EQ(std::string(tip->getBubbleText()->getText()), "What is this?");
      EXPECT_EQ(tip->getBubbleDialog()->getGroup(), mCanvas);
      // The ids are noted while the objects live. After the close the pointers may no longer be
      // used, but an id can still be looked up.
      const SimObjectId ids[3] = {tip->getBubbleDialog()->getId(), popup->getId(), tip->getBubbleText()->getId()};
      draw();
      // The last pixel inside the popup and the first one to its right: x runs from 120 to 419, so
      // 419 has the bubble's colour and 420 is grey again.
      EXPECT_EQ(at(120 + 299, 110 + 54), Bubble);
      EXPECT_EQ(at(120 + 300, 110 + 54), Background);
      bool dark = false;   // the text, black, in the first line
      for (S32 x = 122; x < 200; x++)
         for (S32 y = 112; y < 130; y++)
            dark = dark || at(x, y) == 0u;
      EXPECT_TRUE(dark);

      // A click anywhere closes it: its pixels go and its controls with them.
      moveTo(600, 500);
      // The point lies outside both the popup and the control, so the close cannot depend on
      // hitting either of them.
      xdotool("click 1");
      pump(2);
      EXPECT_FALSE(tip->isBubbleShown());
      EXPECT_FALSE(tip->hasMouseCapture());
      for (SimObjectId id : ids)
         EXPECT_EQ(Sim::findObject(id), nullptr) << id;
      draw();
      EXPECT_FALSE(anythingIn(260, 110, 160, 55)) << round;
   }
}

TEST_F(RawInputTest, ABubbleWhosePartsScriptDeletedOrWhoseControlSleepsClosesCleanly)
{
   ASSERT_NO_FATAL_FAILURE(show("Screen.add(new GuiBubbleTextCtrl(Tip) { Position = \"100 100\";"
                                " Extent = \"150 20\"; text = \"What is this?\"; });"));
   GuiBubbleTextCtrl *tip = find<GuiBubbleTextCtrl>("Tip");
   moveTo(120, 110);
   xdotool("click 1");
   pump(2);
   ASSERT_TRUE(tip->isBubbleShown());
   // Script deletes the popup (and with it the rich text inside it).
   tip->getBubblePopup()->deleteObject();
   // The control has to notice the deletion of objects it still refers to. Its dialog is left
   // standing, so the bubble is only partly gone at this point.
   EXPECT_EQ(tip->getBubblePopup(), nullptr);
   EXPECT_EQ(tip->getBubbleText(), nullptr);
   const SimObjectId dialog = tip->getBubbleDialog()->getId();
   // The pointer has not moved since the opening click. This click closes what is left of the
   // bubble, and the next one at the same place opens it anew.
   xdotool("click 1");
   pump(2);
   EXPECT_FALSE(tip->isBubbleShown());
   EXPECT_EQ(Sim::findObject(dialog), nullptr);
   EXPECT_EQ(mCanvas->size(), 1u) << "only the content is left";

   // Opened again, then the control leaves the screen: the bubble goes.
   xdotool("click 1");
   pump(2);
   ASSERT_TRUE(tip->isBubbleShown());
   const SimObjectId popup = tip->getBubblePopup()->getId();
   eval("Screen.remove(Tip);");
   EXPECT_FALSE(tip->isBubbleShown());
   EXPECT_EQ(Sim::findObject(popup), nullptr);
   EXPECT_EQ(mCanvas->getMouseLockedControl(), nullptr);
   EXPECT_EQ(mCanvas->size(), 1u);
   // Taken out of Screen, the control is no longer among the canvas's children, so the test
   // deletes it itself.
   tip->deleteObject();
}

TEST_F(RawInputTest, ABubbleFromADialogOnAHigherLayerOpensAboveThatDialog)
{
   // The canvas has to exist before the dialog is pushed, since the script calls a method of the
   // object named "Canvas".
   ASSERT_NO_FATAL_FAILURE(show(""));
   eval("new GuiControl(Dialog) { Profile = \"GreyProfile\"; Extent = \"800 600\";"
        "   new GuiBubbleTextCtrl(Tip) { Position = \"100 100\"; Extent = \"150 20\"; text = \"Above\"; }; };"
        "Canvas.pushDialog(Dialog, 2);");
   GuiBubbleTextCtrl *tip = find<GuiBubbleTextCtrl>("Tip");
   ASSERT_TRUE(tip && tip->isAwake());
   moveTo(120, 110);
   xdotool("click 1");
   pump(2);
   ASSERT_TRUE(tip->isBubbleShown());
   // The bubble takes over layer 2 from the dialog its control sits in, and as the canvas's last
   // child it comes after that dialog. On a lower layer the full-window grey dialog would cover
   // it.
   EXPECT_EQ(tip->getBubbleDialog()->getLayer(), 2);
   EXPECT_EQ(mCanvas->last(), tip->getBubbleDialog());
   draw();
   EXPECT_EQ(at(120 + 299, 110 + 54), Bubble);
}

TEST_F(RawInputTest, TheInputControlReportsPressesWithModifiersAndLoneModifiersOnRelease)
{
   ASSERT_NO_FATAL_FAILURE(show("function Input::onInputEvent(%this, %device, %name, %make)"
                                " { log(%device @ \",\" @ %name @ \",\" @ %make); }"
                                "Screen.add(new GuiInputCtrl(Input) { Extent = \"400 400\"; });"));
   GuiInputCtrl *input = find<GuiInputCtrl>("Input");
   ASSERT_TRUE(input && input->isAwake());
   // No click came before this: waking up is enough to give the control the focus and the mouse.
   EXPECT_TRUE(input->isFirstResponder());
   EXPECT_TRUE(input->hasMouseCapture());

   xdotool("keydown Control_L");
   pump(1);
   EXPECT_EQ(takeLog(), "") << "a modifier's press is not reported";
   xdotool("key a");
   // Both the press and the release of A are awaited, so the single log entry shows that the
   // release arrived and was not reported.
   pump(2);
   EXPECT_EQ(takeLog(), "keyboard,ctrl a,1;") << "nothing for A's release";
   xdotool("keyup Control_L");
   pump(1);
   EXPECT_EQ(takeLog(), "keyboard,lcontrol,0;");

   xdotool("key Shift_L");
   pump(2);
   EXPECT_EQ(takeLog(), "keyboard,lshift,0;");

   // Outside the control too: it holds the mouse.
   moveTo(600, 500);
   xdotool("click 1");
   // The control ends at 400 400 and the click is at 600 500. Press and release both arrive, yet
   // only the press is logged.
   pump(2);
   EXPECT_EQ(takeLog(), "mouse0,button0,1;");

   // Repeats and releases of other keys pass on unconsumed.
   InputEvent event;
   event.deviceType = KeyboardDeviceType;
   event.objType = KeyObjectType;
   event.objInst = KEY_A;
   event.action = InputRepeat;
   // The events go straight into the control, so the return value tells whether it consumed them.
   // Of the three calls only the last one logs, as the single entry below shows.
   EXPECT_FALSE(input->onInputEvent(event));
   event.action = InputBreak;
   EXPECT_FALSE(input->onInputEvent(event));
   event.action = InputMake;
   EXPECT_TRUE(input->onInputEvent(event));
   EXPECT_EQ(takeLog(), "keyboard,a,1;");

   // Asleep, it lets go of the mouse and the focus.
   eval("Screen.remove(Input);");
   EXPECT_EQ(mCanvas->getMouseLockedControl(), nullptr);
   EXPECT_EQ(mCanvas->getFirstResponder(), nullptr);
   input->deleteObject();
}

TEST_F(RawInputTest, ALockedMousePadKeepsReportingARightDragOutsideAndCountsADoubleClick)
{
   ASSERT_NO_FATAL_FAILURE(show(
      "Screen.add(new GuiMouseEventCtrl(Pad) { Position = \"100 100\"; Extent = \"200 100\"; lockMouse = true; });"
      "function Pad::onRightMouseDown(%this, %m, %p, %c) { log(\"rdown \" @ %p @ \" \" @ %c); }"
      "function Pad::onRightMouseDragged(%this, %m, %p, %c) { log(\"rdrag \" @ %p); }"
      "function Pad::onRightMouseUp(%this, %m, %p, %c) { log(\"rup \" @ %p); }"
      "function Pad::onMouseDown(%this, %m, %p, %c) { log(\"down \" @ %m @ \" \" @ %c); }"
      "function Pad::onMouseLeave(%this, %m, %p, %c) { log(\"leave\"); }"));
   GuiMouseEventCtrl *pad = find<GuiMouseEventCtrl>("Pad");
   ASSERT_NE(pad, nullptr);

   moveTo(150, 150);
   // Drops whatever the move onto the pad logged, so the expected string starts with the press.
   takeLog();
   xdotool("mousedown 3");
   pump(1);
   EXPECT_TRUE(pad->hasMouseCapture());
   moveTo(180, 150);
   moveTo(450, 400);
   xdotool("mouseup 3");
   pump(1);
   // The pad covers 100 100 to 299 199. The points are canvas points, 150 150 and not 50 50 within
   // the pad, and the leave is reported before the first drag outside.
   EXPECT_EQ(takeLog(), "rdown 150 150 1;rdrag 180 150;leave;rdrag 450 400;rup 450 400;");
   EXPECT_FALSE(pad->hasMouseCapture());

   moveTo(160, 160);
   takeLog();
   // Shift is held over both clicks, which start well within the 500 ms that still count as a
   // double click. That makes six events: two for Shift and four for the button.
   xdotool("keydown Shift_L click --repeat 2 --delay 80 1 keyup Shift_L");
   pump(6);
   // The first number is the modifier bits, 1 for the left Shift, and the second the click count.
   EXPECT_EQ(takeLog(), "down 1 1;down 1 2;");

   // A pad deleted while it holds the mouse lets go of it.
   xdotool("mousedown 1");
   pump(1);
   ASSERT_TRUE(pad->hasMouseCapture());
   pad->deleteObject();
   EXPECT_EQ(mCanvas->getMouseLockedControl(), nullptr);
   // Lets the button go again, and sends the canvas a release whose receiver no longer exists.
   xdotool("mouseup 1");
   pump(1);
}

// A fresh console and simulation without any control made.
class EventModifiers : public GuiTest
{
};

TEST_F(EventModifiers, ArePublishedAtConsoleStartBeforeAnyControl)
{
   struct Case
   {
      const char *name;
      S32 bits;
   };
   // A name without a side holds the bits of both sides: 1 + 2 = 3, 4 + 8 = 12, 16 + 32 = 48. A
   // modifier value is tested against it with a bitwise and.
   const Case cases[] = {{"$EventModifier::LSHIFT", 1}, {"$EventModifier::RSHIFT", 2}, {"$EventModifier::SHIFT", 3},
                         {"$EventModifier::LCTRL", 4},  {"$EventModifier::RCTRL", 8},  {"$EventModifier::CTRL", 12},
                         {"$EventModifier::LALT", 16},  {"$EventModifier::RALT", 32},  {"$EventModifier::ALT", 48}};
   // The fallback -1 equals none of the expected values, so a variable that was never published
   // fails by name.
   for (const Case &c : cases)
      EXPECT_EQ(Con::getVariableInt(c.name, -1), c.bits) << c.name;
}
