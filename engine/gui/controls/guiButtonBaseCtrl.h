// GuiButtonBaseCtrl: everything that makes a control clickable, shared by
// push buttons, check boxes, radio buttons and bitmap buttons.
//
// A click happens when the mouse is released over a button it went down on
// (leaving and coming back in before the release still clicks), when the
// accelerator key is released, or when Return or Space, without modifier
// keys, is released on the focused button. A click flips a toggle, selects a
// radio button (clearing the other radio buttons of its group under the same
// parent), calls "onClick" when the object has it, then runs "Command" (or
// "onAction").
//
// Invariants a caller must know:
// - An inactive button ignores mouse presses and releases and accelerators,
//   and consumes keys without effect; enter and leave still track the
//   pointer.
// - A click may delete the button (a Close button deleting its dialog):
//   nothing of the button is touched after a click that deleted it.
// - The state outlives the control only through its "Variable".
#pragma once
#include "gui/core/guiControl.h"

class AudioProfile;

class GuiButtonBaseCtrl : public GuiControl
{
   DeclareConsoleClass(GuiButtonBaseCtrl, GuiControl);

public:
   enum ButtonType
   {
      PushButton = 0,
      ToggleButton = 1,
      RadioButton = 2,
   };

   GuiButtonBaseCtrl();
   static void declareFields();

   bool onWake() override;
   const char *getValue() override;
   void setValue(const char *value) override;
   void onMouseUp(const GuiEventInfo &event) override;
   void onMouseDown(const GuiEventInfo &event) override;
   void onMouseEnter(const GuiEventInfo &event) override;
   void onMouseLeave(const GuiEventInfo &event) override;
   void onRightMouseUp(const GuiEventInfo &event) override;
   void acceleratorKeyPress(U32 index) override;
   void acceleratorKeyRelease(U32 index) override;
   bool onKeyDown(const GuiEventInfo &event) override;
   bool onKeyUp(const GuiEventInfo &event) override;
   void onAction() override;
   void onMessage(GuiControl *sender, S32 message) override;

   void setText(const char *text);
   const char *getText() const { return mButtonText; }
   /// The text of the language-table id that the console variable of this
   /// name holds; nothing when the variable is unset or -1, or when the
   /// table lacks the id.
   void setTextID(const char *variableName);
   /// The state setter of "setStateOn": nothing on an inactive button; a
   /// push button only repaints.
   void setStateOn(bool on);

   bool isDepressed() const { return mDepressed; }
   bool isHighlighted() const { return mHighlighted; }
   bool getStateOn() const { return mStateOn; }
   S32 getButtonType() const { return mButtonType; }
   S32 getGroupNum() const { return mRadioGroup; }

protected:
   /// Plays one of the profile's button sounds (2D), when it has one.
   static void playSound(AudioProfile *sound);
   /// Runs the click; false when it deleted the button (alone or with its
   /// dialog): the button is then freed and must not be touched.
   bool clickAndSurvive();
   /// Whether the button registered under id still exists after script ran;
   /// only the id is looked up, so a freed button is never read (static, so
   /// that no call goes through a freed object).
   static bool survived(SimObjectId id, const GuiButtonBaseCtrl *button);
   /// Return or Space without modifier keys.
   static bool isClickKey(const GuiEventInfo &event);
   /// The press of the mouse state machine, without the active test.
   void pressWithMouse();
   /// The release of the mouse state machine, without the active test.
   void releaseMouseAndClick();

   InternedString mButtonText;
   InternedString mButtonTextID;
   bool mDepressed;
   bool mHighlighted;
   bool mStateOn;
   S32 mButtonType;
   S32 mRadioGroup;
};
