// GuiMouseEventCtrl: reports every mouse event over it to script — left and
// right buttons, moves, drags, enter and leave — each callback (named after
// the event, "onMouseDown", "onRightMouseDragged", ...) with the modifier
// bits ("%d"), the mouse point in canvas coordinates ("%d %d") and the click
// count ("%d"). The middle button and the wheel keep GuiControl's handling.
//
// Invariants a caller must know:
// - With "lockMouse" the control holds the mouse from a left or right press
//   to the next left or right release, so drags keep reporting outside it;
//   it lets go when it sleeps or goes.
// - The class publishes the modifier bits as "$EventModifier::LSHIFT",
//   RSHIFT, SHIFT, LCTRL, RCTRL, CTRL, LALT, RALT and ALT when its fields are
//   declared, at console start.
#pragma once
#include "gui/core/guiControl.h"

class GuiMouseEventCtrl : public GuiControl
{
   DeclareConsoleClass(GuiMouseEventCtrl, GuiControl);

public:
   GuiMouseEventCtrl();
   static void declareFields();

   void onMouseUp(const GuiEventInfo &event) override;
   void onMouseDown(const GuiEventInfo &event) override;
   void onMouseMove(const GuiEventInfo &event) override;
   void onMouseDragged(const GuiEventInfo &event) override;
   void onMouseEnter(const GuiEventInfo &event) override;
   void onMouseLeave(const GuiEventInfo &event) override;
   void onRightMouseDown(const GuiEventInfo &event) override;
   void onRightMouseUp(const GuiEventInfo &event) override;
   void onRightMouseDragged(const GuiEventInfo &event) override;
   void onSleep() override;

private:
   void report(const char *callback, const GuiEventInfo &event);

   bool mLockMouse;
};
