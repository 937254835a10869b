// GuiProgressCtrl: a horizontal bar filled from the left in proportion to a
// value between 0 and 1, with the control's text drawn over it.
//
// Invariants a caller must know:
// - The value is always within 0..1: above 1 is 1, anything not above 0
//   (negative numbers, words, a missing text) is 0.
// - A control bound to a variable follows it every frame as a bar; the
//   variable never replaces the control's text, and a new text never
//   writes the variable (it holds the bar's value).
#pragma once
#include "gui/controls/guiTextCtrl.h"

class GuiProgressCtrl : public GuiTextCtrl
{
   DeclareConsoleClass(GuiProgressCtrl, GuiTextCtrl);

public:
   GuiProgressCtrl();

   void render(Point2I offset, const RectI &updateRect) override;
   void beforeRender() override;
   const char *getValue() override;
   void setValue(const char *value) override;
   void setText(const char *text) override;

   F32 getProgress() const { return mProgress; }
   /// The value of a text, clamped to 0..1.
   static F32 progressOf(const char *text);

private:
   F32 mProgress;
};
