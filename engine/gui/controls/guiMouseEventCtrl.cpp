/*
 * Forwards mouse events to script callbacks of the same name and can hold the mouse during a
 * press. The handlers end in report, which turns the event into strings and calls the script
 * method. With mLockMouse set, a left or right press captures the mouse and a release of either
 * button lets it go, as does sleeping.
 */
#include "gui/controls/guiMouseEventCtrl.h"

#include "console/console.h"
#include "console/consoleTypes.h"
#include "platform/event.h"

#include <cstdio>

ImplementConsoleClass(GuiMouseEventCtrl);

GuiMouseEventCtrl::GuiMouseEventCtrl() : mLockMouse(false) {}

void GuiMouseEventCtrl::declareFields()
{
   Parent::declareFields();
   addField("lockMouse", TypeBool, FieldOffset(mLockMouse, GuiMouseEventCtrl));

   struct Published
   {
      const char *name;
      S32 bits;
   };
   // The names without a side carry both bits, so a script tests them with a bitwise AND: a single
   // held Shift key sets only one of the two.
   static const Published Modifiers[] = {
      {"$EventModifier::LSHIFT", ModifierLeftShift},
      {"$EventModifier::RSHIFT", ModifierRightShift},
      {"$EventModifier::SHIFT", ModifierLeftShift | ModifierRightShift},
      {"$EventModifier::LCTRL", ModifierLeftCtrl},
      {"$EventModifier::RCTRL", ModifierRightCtrl},
      {"$EventModifier::CTRL", ModifierLeftCtrl | ModifierRightCtrl},
      {"$EventModifier::LALT", ModifierLeftAlt},
      {"$EventModifier::RALT", ModifierRightAlt},
      {"$EventModifier::ALT", ModifierLeftAlt | ModifierRightAlt},
   };
   for (const Published &modifier : Modifiers)
      Con::setVariableInt(modifier.name, modifier.bits);
}

// Script receives the values as text, the point as "x y" in one argument. The handlers call this
// last, so none of them touches the control after the script has run.
void GuiMouseEventCtrl::report(const char *callback, const GuiEventInfo &event)
{
   char modifier[8], point[32], count[8];
   std::snprintf(modifier, sizeof(modifier), "%d", S32(event.modifier));
   std::snprintf(point, sizeof(point), "%d %d", event.mousePoint.x, event.mousePoint.y);
   std::snprintf(count, sizeof(count), "%d", S32(event.mouseClickCount));
   Con::callMethod(this, 4, callback, modifier, point, count);
}

void GuiMouseEventCtrl::onMouseDown(const GuiEventInfo &event)
{
   if (mLockMouse)
      captureMouse();
   report("onMouseDown", event);
}

void GuiMouseEventCtrl::onMouseUp(const GuiEventInfo &event)
{
   // With both buttons down, the first release ends the capture; the second finds it gone and only
   // reports.
   if (mLockMouse && hasMouseCapture())
      releaseMouse();
   report("onMouseUp", event);
}

void GuiMouseEventCtrl::onMouseMove(const GuiEventInfo &event) { report("onMouseMove", event); }

void GuiMouseEventCtrl::onMouseDragged(const GuiEventInfo &event) { report("onMouseDragged", event); }

void GuiMouseEventCtrl::onMouseEnter(const GuiEventInfo &event) { report("onMouseEnter", event); }

void GuiMouseEventCtrl::onMouseLeave(const GuiEventInfo &event) { report("onMouseLeave", event); }

void GuiMouseEventCtrl::onRightMouseDown(const GuiEventInfo &event)
{
   if (mLockMouse)
      captureMouse();
   report("onRightMouseDown", event);
}

void GuiMouseEventCtrl::onRightMouseUp(const GuiEventInfo &event)
{
   if (mLockMouse && hasMouseCapture())
      releaseMouse();
   report("onRightMouseUp", event);
}

void GuiMouseEventCtrl::onRightMouseDragged(const GuiEventInfo &event) { report("onRightMouseDragged", event); }

// The test is for the capture itself, not for mLockMouse, so a capture taken before the flag was
// turned off is released too.
void GuiMouseEventCtrl::onSleep()
{
   // A control that sleeps while holding the mouse lets it go.
   if (hasMouseCapture())
      releaseMouse();
   Parent::onSleep();
}
