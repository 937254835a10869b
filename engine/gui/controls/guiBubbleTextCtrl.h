// GuiBubbleTextCtrl: a text that, when clicked, opens a floating rich-text
// bubble (300 x 55) with the same text at the mouse, and closes it on the
// next click anywhere; that click also goes on to the control it lands on,
// unless it lands on the text itself.
//
// Invariants a caller must know:
// - While the bubble is shown the control holds the mouse capture, so every
//   click reaches it first; the bubble is a dialog pushed on the root canvas at
//   layer 0, made of controls with the profiles "GuiModelessDialogProfile",
//   "GuiBubblePopupProfile" and "GuiBubbleTextProfile".
// - The bubble's controls are held by references that clear when a script
//   deletes them; closing touches only those still there.
// - The bubble closes (dialog popped, its controls deleted, mouse released)
//   when the control sleeps or goes.
// - The bubble is not kept inside the canvas.
#pragma once
#include "gui/controls/guiTextCtrl.h"

class GuiMLTextCtrl;

class GuiBubbleTextCtrl : public GuiTextCtrl
{
   DeclareConsoleClass(GuiBubbleTextCtrl, GuiTextCtrl);

public:
   enum
   {
      BubbleWidth = 300,
      BubbleHeight = 55,
   };

   GuiBubbleTextCtrl();
   ~GuiBubbleTextCtrl() override;

   void onMouseDown(const GuiEventInfo &event) override;
   void onSleep() override;
   void onRemove() override;

   /// Closes the bubble; nothing when none is shown.
   void popBubble();

   bool isBubbleShown() const { return mShown; }
   GuiControl *getBubbleDialog() const { return mDialog; }
   GuiControl *getBubblePopup() const { return mPopup; }
   GuiMLTextCtrl *getBubbleText() const { return mMLText; }

private:
   void openBubble(const Point2I &at);

   bool mShown;
   SimObjectRef<GuiControl> mDialog;
   SimObjectRef<GuiControl> mPopup;
   SimObjectRef<GuiMLTextCtrl> mMLText;
};
