/*
 * Reads health or energy from the player under control and paints it as a bar whose length is
 * proportional to the value. render picks the value and the time, and drawBar does all the
 * painting from its arguments and the control's fields, so it can run without a player. The last
 * value drawn is kept for getBarValue.
 */
#include "game/hud/guiHealthBarHud.h"

#include "console/consoleTypes.h"
#include "dgl/dgl.h"
#include "game/gameBase.h"
#include "game/hud/hudControl.h"
#include "game/shapeBase.h"
#include "platform/platformTime.h"

ImplementConsoleClass(GuiHealthBarHud);

GuiHealthBarHud::GuiHealthBarHud()
   : mFillColor(0, 0, 0, 0.5f), mFrameColor(0, 1, 0, 1), mDamageFillColor(0, 1, 0, 1), mPulseRate(0),
     mPulseThreshold(0.3f), mFlipped(false), mShowFill(true), mShowFrame(true), mDisplayEnergy(false), mValue(0)
{
}

void GuiHealthBarHud::declareFields()
{
   Parent::declareFields();
   beginFieldGroup("Colors");
   addField("fillColor", TypeColorF, FieldOffset(mFillColor, GuiHealthBarHud));
   addField("frameColor", TypeColorF, FieldOffset(mFrameColor, GuiHealthBarHud));
   addField("damageFillColor", TypeColorF, FieldOffset(mDamageFillColor, GuiHealthBarHud));
   endFieldGroup("Colors");
   beginFieldGroup("Pulse");
   addField("pulseRate", TypeS32, FieldOffset(mPulseRate, GuiHealthBarHud));
   addField("pulseThreshold", TypeF32, FieldOffset(mPulseThreshold, GuiHealthBarHud));
   endFieldGroup("Pulse");
   beginFieldGroup("Misc");
   addField("flipped", TypeBool, FieldOffset(mFlipped, GuiHealthBarHud));
   addField("showFill", TypeBool, FieldOffset(mShowFill, GuiHealthBarHud));
   addField("showFrame", TypeBool, FieldOffset(mShowFrame, GuiHealthBarHud));
   addField("displayEnergy", TypeBool, FieldOffset(mDisplayEnergy, GuiHealthBarHud));
   endFieldGroup("Misc");
}

void GuiHealthBarHud::render(Point2I, const RectI &updateRect)
{
   GameBase *control = hud::controlObject();
   ShapeBase *player = control && (control->getTypeMask() & GameBase::PlayerObjectType)
                          ? dynamic_cast<ShapeBase *>(control)
                          : nullptr;
   if (!player)
      return;
   // Damage counts up from 0 and is inverted so that a full bar means unhurt; energy is used as it
   // comes.
   const F32 value = mDisplayEnergy ? player->getEnergyValue() : 1.0f - player->getDamageValue();
   drawBar(updateRect, value, Platform::getVirtualMilliseconds());
}

void GuiHealthBarHud::drawBar(const RectI &rect, F32 value, U32 now)
{
   mValue = value;
   if (mShowFill)
      dgl::FillRect(rect, mFillColor.toColorI());

   // A rate of 0 skips the modulo below, which would divide by zero, and leaves the alpha of
   // damageFillColor as script set it.
   if (mPulseRate != 0)
   {
      if (mValue < mPulseThreshold)
      {
         // With a rate of 1000, 250 ms into the cycle gives a = 0.5; 750 ms gives 1.5, folded back
         // to 0.5.
         const F32 a = F32(now % U32(mPulseRate)) / (F32(mPulseRate) * 0.5f);
         mDamageFillColor.alpha = a > 1.0f ? 2.0f - a : a;
      }
      else
         mDamageFillColor.alpha = 1.0f;
   }

   RectI bar = rect;
   // The control's own bounds choose the direction, not the rectangle passed in; a square control
   // counts as vertical.
   if (mBounds.extent.y < mBounds.extent.x)
   {
      // A value of 0.25 in a 200 pixel wide rectangle gives 50 pixels, starting 150 further right
      // when flipped. The value is not clamped here, so callers must keep it within 0..1.
      bar.extent.x = S32(mValue * F32(rect.extent.x));
      if (mFlipped)
         bar.point.x = rect.point.x + rect.extent.x - bar.extent.x;
   }
   else
   {
      bar.extent.y = S32(F32(rect.extent.y) * mValue);
      // Screen y grows downward, so filling from the bottom means moving the top edge down by the
      // unfilled part.
      if (!mFlipped)
         bar.point.y = rect.point.y + rect.extent.y - bar.extent.y;
   }
   dgl::FillRect(bar, mDamageFillColor.toColorI());

   if (mShowFrame)
      dgl::DrawRect(rect, mFrameColor.toColorI());
}
