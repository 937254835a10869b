// GuiHealthBarHud: a bar of the player's health (1 - damage) or energy,
// 0..1, over an optional fill and inside an optional frame. A control wider
// than tall fills from the left (from the right when flipped), any other
// from the bottom up (from the top down when flipped). Below pulseThreshold
// the bar's alpha follows a triangle wave of pulseRate milliseconds.
//
// Nothing is drawn without a player control object.
#pragma once
#include "gui/core/guiControl.h"
#include "math/mathColor.h"

class GuiHealthBarHud : public GuiControl
{
   DeclareConsoleClass(GuiHealthBarHud, GuiControl);

public:
   GuiHealthBarHud();
   static void declareFields();

   void render(Point2I offset, const RectI &updateRect) override;
   void beforeRender() override { invalidate(); }

   /// Draws value (0..1) into the rectangle as the control's fields say, on
   /// the virtual clock's millisecond now for the pulse.
   void drawBar(const RectI &rect, F32 value, U32 now);
   F32 getBarValue() const { return mValue; }

protected:
   ColorF mFillColor;
   ColorF mFrameColor;
   ColorF mDamageFillColor;
   S32 mPulseRate;
   F32 mPulseThreshold;
   bool mFlipped;
   bool mShowFill;
   bool mShowFrame;
   bool mDisplayEnergy;
   F32 mValue;
};
