// GuiCheckBoxCtrl: a toggle drawn as a box image from the profile's bitmap
// array (off, on, off pressed or inactive, on pressed) followed by its text;
// GuiRadioCtrl is the same drawn as a radio button.
//
// In three-state mode ("useInactiveState") the inactive state is a third
// value: a click cycles inactive -> on -> off -> inactive, getValue reads
// "-1" while inactive, and the box still takes the mouse while inactive.
// Without an array of at least 4 rectangles only the text is drawn, from the
// left edge.
#pragma once
#include "gui/controls/guiButtonBaseCtrl.h"

class GuiCheckBoxCtrl : public GuiButtonBaseCtrl
{
   DeclareConsoleClass(GuiCheckBoxCtrl, GuiButtonBaseCtrl);

public:
   GuiCheckBoxCtrl();
   static void declareFields();

   void render(Point2I offset, const RectI &updateRect) override;
   bool onWake() override;
   const char *getValue() override;
   void onMouseUp(const GuiEventInfo &event) override;
   void onMouseDown(const GuiEventInfo &event) override;
   void onAction() override;

   /// The check box's setStateOn: above 0 on, 0 off, below 0 inactive (in
   /// three-state mode; else any non-zero value is on).
   void setStateOn(S32 state);
   bool usesInactiveState() const { return mUseInactiveState; }
   void setBoxIndent(S32 indent) { mBoxIndent = indent; }

protected:
   bool mUseInactiveState;
   S32 mBoxIndent;
};

class GuiRadioCtrl : public GuiCheckBoxCtrl
{
   DeclareConsoleClass(GuiRadioCtrl, GuiCheckBoxCtrl);

public:
   GuiRadioCtrl();
};
