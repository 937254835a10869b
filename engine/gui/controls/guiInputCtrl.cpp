/*
 * Passes chosen input events to a script callback while the control is awake. onWake takes the
 * mouse capture and first responder role once the parent has woken, onInputEvent sorts the events
 * and names them through ActionMap, and onSleep gives both roles back. The boolean result of
 * onInputEvent tells the caller whether the event was consumed.
 */
#include "gui/controls/guiInputCtrl.h"

#include "console/console.h"
#include "console/simBase.h"
#include "platform/keyCodes.h"
#include <cstdio>
#include "sim/actionMap.h"

ImplementConsoleClass(GuiInputCtrl);

// Relies on the modifier key codes being contiguous from KEY_LCONTROL to KEY_RSHIFT.
bool GuiInputCtrl::isModifierKey(U32 keyCode) { return keyCode >= KEY_LCONTROL && keyCode <= KEY_RSHIFT; }

bool GuiInputCtrl::onWake()
{
   // A profile already set is kept; the named one is just a fallback, put in place before the
   // parent wakes.
   if (!mProfile)
   {
      GuiControlProfile *profile = nullptr;
      if (Sim::findObject("GuiInputCtrlProfile", profile))
         setProfile(profile);
   }
   if (!Parent::onWake())
      return false;
   captureMouse();
   setFirstResponder();
   return true;
}

void GuiInputCtrl::onSleep()
{
   Parent::onSleep();
   // Another control may hold the capture by now, and it must not lose it here.
   if (hasMouseCapture())
      releaseMouse();
   clearFirstResponder();
}

bool GuiInputCtrl::onInputEvent(const InputEvent &event)
{
   const bool pressable = event.objType == ButtonObjectType || event.objType == HatObjectType ||
                          (event.objType == KeyObjectType && !isModifierKey(event.objInst));
   if (event.action == InputMake && pressable)
   {
      char device[32];
      if (!ActionMap::getDeviceName(event.deviceType, event.deviceInst, device))
         return false;
      // The name is copied out of the shared return buffers before script runs.
      char name[64];
      std::snprintf(name, sizeof(name), "%s", ActionMap::getInputEventName(&event));
      if (!name[0])
         return false;
      Con::callMethod(this, 4, "onInputEvent", device, name, "1");
      return true;
   }
   if (event.action == InputBreak && event.objType == KeyObjectType && isModifierKey(event.objInst))
   {
      char key[32];
      if (!ActionMap::getKeyString(event.objInst, key))
         return false;
      Con::callMethod(this, 4, "onInputEvent", "keyboard", key, "0");
      return true;
   }
   return false;
}
