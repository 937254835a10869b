// GuiInputCtrl: hands raw input to script, for example to record a key
// binding. While awake it holds the mouse capture and is the first responder,
// so the canvas gives it every input event first.
//
// Script callback "onInputEvent"(device, event, "1" or "0"):
// - a press of a button, an axis object or a key other than a modifier key:
//   the device name ("keyboard", "mouse0", ...), the event name with its
//   modifier prefix ("ctrl a", "button0") and "1";
// - a release of a modifier key (lcontrol, rcontrol, lalt, ralt, lshift,
//   rshift): "keyboard", the key's name and "0".
// Everything else (repeats, moves, other releases, unnamed events) passes on
// unconsumed. A key pressed with modifiers is thus reported once, on its
// press; a modifier pressed alone on its release.
#pragma once
#include "gui/core/guiControl.h"

class GuiInputCtrl : public GuiControl
{
   DeclareConsoleClass(GuiInputCtrl, GuiControl);

public:
   bool onWake() override;
   void onSleep() override;
   bool onInputEvent(const InputEvent &event) override;

   static bool isModifierKey(U32 keyCode);
};
