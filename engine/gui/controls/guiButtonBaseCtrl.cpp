/*
 * Turns mouse, accelerator and key input into one kind of click. A press only sets mDepressed, and
 * the matching release clicks if it is still set; during a mouse press the capture lets leaving
 * and re-entering clear and set it. Each route ends in onAction, which updates mStateOn, tells
 * radio siblings through onMessage and then runs script. Script may delete the button, so the code
 * that follows checks survived before it touches a member.
 */
#include "gui/controls/guiButtonBaseCtrl.h"

#include "audio/audio.h"
#include "console/console.h"
#include "console/consoleTypes.h"
#include "console/simBase.h"
#include "platform/keyCodes.h"
#include "platform/platformString.h"

ImplementConsoleClass(GuiButtonBaseCtrl);

namespace
{
   const EnumTable::Enums ButtonTypeEntries[] = {
      {GuiButtonBaseCtrl::PushButton, "PushButton"},
      {GuiButtonBaseCtrl::ToggleButton, "ToggleButton"},
      {GuiButtonBaseCtrl::RadioButton, "RadioButton"},
   };
   // The count must match the number of entries above.
   const EnumTable ButtonTypeTable(3, ButtonTypeEntries);
}

GuiButtonBaseCtrl::GuiButtonBaseCtrl()
   : mButtonText(StringTable->insert("Button", true)), mButtonTextID(StringTable->insert("")), mDepressed(false),
     mHighlighted(false), mStateOn(false), mButtonType(PushButton), mRadioGroup(-1)
{
   mActive = true;
}

void GuiButtonBaseCtrl::declareFields()
{
   Parent::declareFields();
   beginFieldGroup("Misc");
   addField("text", TypeCaseString, FieldOffset(mButtonText, GuiButtonBaseCtrl));
   addField("textID", TypeString, FieldOffset(mButtonTextID, GuiButtonBaseCtrl));
   addField("groupNum", TypeS32, FieldOffset(mRadioGroup, GuiButtonBaseCtrl));
   addFieldArray("buttonType", TypeEnum, FieldOffset(mButtonType, GuiButtonBaseCtrl), 1, &ButtonTypeTable);
   endFieldGroup("Misc");
}

bool GuiButtonBaseCtrl::onWake()
{
   if (!Parent::onWake())
      return false;
   // A console variable that has a value overrides the state the button had before the wake.
   if (const char *value = getVariable())
      mStateOn = strToBool(value);
   // The id is looked up again at each wake, so a text found in the language table replaces the
   // one from the "text" field.
   if (*mButtonTextID)
      setTextID(mButtonTextID);
   return true;
}

//------------------------------------------------------------------------------
// Text

void GuiButtonBaseCtrl::setText(const char *text)
{
   mButtonText = StringTable->insert(text, true);
}

void GuiButtonBaseCtrl::setTextID(const char *variableName)
{
   // The default of -1 makes an unset variable look like one holding -1; both leave the text and
   // the stored name alone.
   const S32 id = Con::getVariableInt(variableName, -1);
   if (id == -1)
      return;
   mButtonTextID = StringTable->insert(variableName);
   if (const char *text = getLocalizedString(id))
      setText(text);
}

//------------------------------------------------------------------------------
// State and value

const char *GuiButtonBaseCtrl::getValue() { return mStateOn ? "1" : "0"; }

// Unlike setStateOn, this works on an inactive button and sends no message to radio siblings.
void GuiButtonBaseCtrl::setValue(const char *value)
{
   mStateOn = strToBool(value);
   if (*mConsoleVariable)
      Con::setVariableBool(mConsoleVariable, mStateOn);
   invalidate();
}

void GuiButtonBaseCtrl::setStateOn(bool on)
{
   if (!mActive)
      return;
   if (mButtonType == ToggleButton)
      mStateOn = on;
   else if (mButtonType == RadioButton)
   {
      // The message goes out before the state is stored, so the value passed in stands even if
      // onMessage also runs on this button.
      messageSiblings(mRadioGroup);
      mStateOn = on;
   }
   invalidate();
}

// The group number doubles as the message number. On a match the sender stays on and every other
// radio button that receives it goes off; the type test keeps push and toggle buttons with the
// same number out of it.
void GuiButtonBaseCtrl::onMessage(GuiControl *sender, S32 message)
{
   Parent::onMessage(sender, message);
   if (message == mRadioGroup && mButtonType == RadioButton)
   {
      invalidate();
      mStateOn = sender == this;
   }
}

//------------------------------------------------------------------------------
// The click

void GuiButtonBaseCtrl::onAction()
{
   if (!mActive)
      return;
   if (mButtonType == ToggleButton)
   {
      mStateOn = !mStateOn;
      if (*mConsoleVariable)
         Con::setVariableBool(mConsoleVariable, mStateOn);
   }
   else if (mButtonType == RadioButton)
   {
      // State, variable and siblings are settled before any script runs, so "onClick" already sees
      // the result of the click. Setting true rather than flipping means a second click on a
      // selected radio button leaves it selected.
      mStateOn = true;
      messageSiblings(mRadioGroup);
   }
   invalidate();

   // "onClick" may delete the button; the command then has no control.
   const SimObjectId id = getId();
   callScript("onClick");
   if (survived(id, this))
      Parent::onAction();
}

// Id 0 belongs to an unregistered object, which cannot be looked up and is taken as still there.
// Otherwise the lookup must return this very pointer; a deleted button's id does not.
bool GuiButtonBaseCtrl::survived(SimObjectId id, const GuiButtonBaseCtrl *button)
{
   // Only the id is looked up: the object may be gone.
   return id == 0 || Sim::findObject(id) == button;
}

bool GuiButtonBaseCtrl::clickAndSurvive()
{
   // The id is read before the click because the button may be freed afterwards.
   const SimObjectId id = getId();
   onAction();
   return survived(id, this);
}

void GuiButtonBaseCtrl::playSound(AudioProfile *sound)
{
   if (sound)
      alxPlaySource(alxCreateSourceFromProfile(sound));
}

bool GuiButtonBaseCtrl::isClickKey(const GuiEventInfo &event)
{
   return (event.keyCode == KEY_RETURN || event.keyCode == KEY_SPACE) && event.modifier == 0;
}

//------------------------------------------------------------------------------
// Mouse

void GuiButtonBaseCtrl::pressWithMouse()
{
   if (mProfile && mProfile->mCanKeyFocus)
      setFirstResponder();
   if (mProfile)
      playSound(mProfile->mSoundButtonDown);
   // With the capture held, the release arrives here even when the pointer has left the button.
   captureMouse();
   mDepressed = true;
   invalidate();
}

void GuiButtonBaseCtrl::releaseMouseAndClick()
{
   // The capture is given up before the click, so script does not run while this button still
   // holds the mouse.
   releaseMouse();
   invalidate();
   // If the pointer is outside at the release, onMouseLeave has cleared mDepressed and no click
   // happens. After a click that deleted the button, the return skips the write to mDepressed
   // below.
   if (mDepressed && !clickAndSurvive())
      return;
   mDepressed = false;
}

void GuiButtonBaseCtrl::onMouseDown(const GuiEventInfo &)
{
   if (mActive)
      pressWithMouse();
}

void GuiButtonBaseCtrl::onMouseUp(const GuiEventInfo &)
{
   if (mActive)
      releaseMouseAndClick();
}

void GuiButtonBaseCtrl::onMouseEnter(const GuiEventInfo &)
{
   invalidate();
   // Coming back during a press arms the click again, without the hover sound.
   if (hasMouseCapture())
   {
      mDepressed = true;
      mHighlighted = true;
      return;
   }
   if (mActive && mProfile)
      playSound(mProfile->mSoundButtonOver);
   mHighlighted = true;
}

void GuiButtonBaseCtrl::onMouseLeave(const GuiEventInfo &)
{
   invalidate();
   // Leaving disarms the click but keeps the capture, so returning before the release can arm it
   // again.
   if (hasMouseCapture())
      mDepressed = false;
   mHighlighted = false;
}

void GuiButtonBaseCtrl::onRightMouseUp(const GuiEventInfo &event)
{
   // Script may delete the button from "onRightClick".
   const SimObjectId id = getId();
   Con::callMethod(this, 1, "onRightClick");
   if (survived(id, this))
      Parent::onRightMouseUp(event);
}

//------------------------------------------------------------------------------
// Accelerator and keys

void GuiButtonBaseCtrl::acceleratorKeyPress(U32)
{
   if (!mActive)
      return;
   // This marks the press for acceleratorKeyRelease, which does not click without it.
   mDepressed = true;
   if (mProfile && mProfile->mTabable)
      setFirstResponder();
}

void GuiButtonBaseCtrl::acceleratorKeyRelease(U32)
{
   if (!mActive)
      return;
   if (mDepressed)
   {
      // Cleared before the click, since afterwards the button may no longer exist.
      mDepressed = false;
      if (!clickAndSurvive())
         return;
   }
   invalidate();
}

bool GuiButtonBaseCtrl::onKeyDown(const GuiEventInfo &event)
{
   // Returning true consumes the key, so it does not reach the parent's handler.
   if (!mActive)
      return true;
   if (isClickKey(event))
   {
      if (mProfile)
         playSound(mProfile->mSoundButtonDown);
      mDepressed = true;
      return true;
   }
   return Parent::onKeyDown(event);
}

bool GuiButtonBaseCtrl::onKeyUp(const GuiEventInfo &event)
{
   if (!mActive)
      return true;
   // A release counts only after a press has set mDepressed, so a key that went down while another
   // control had the focus does not click here.
   if (isClickKey(event) && mDepressed)
   {
      mDepressed = false;
      if (clickAndSurvive())
         invalidate();
      return true;
   }
   return Parent::onKeyUp(event);
}

//------------------------------------------------------------------------------
// Script methods

ConsoleMethod(GuiButtonBaseCtrl, performClick, void, 2, 2, "() - simulates a button click from script.")
{
   // This enters at onAction, so no sound plays and the pressed look is not shown; an inactive
   // button still ignores it.
   object->onAction();
}

ConsoleMethod(GuiButtonBaseCtrl, setText, void, 3, 3, "(string text) - sets the text of the button to the string.")
{
   object->setText(argv[2]);
}

ConsoleMethod(GuiButtonBaseCtrl, setTextID, void, 3, 3,
              "(string id) - sets the text of the button to the localized string.")
{
   object->setTextID(argv[2]);
}

ConsoleMethod(GuiButtonBaseCtrl, getText, const char *, 2, 2, "() - returns the text of the button.")
{
   return object->getText();
}

ConsoleMethod(GuiButtonBaseCtrl, setStateOn, void, 3, 3,
              "(bool isStateOn) - sets the state on member and updates siblings of the same group.")
{
   object->setStateOn(strToBool(argv[2]));
}
