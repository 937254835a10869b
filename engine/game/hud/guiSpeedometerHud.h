// GuiSpeedometerHud: the dial bitmap of a vehicle's speed and a needle over
// it, turned from minAngle at rest to maxAngle at maxSpeed (degrees,
// counter-clockwise on the screen from pointing right) about the pivot "center" ((0, 0): the control's
// centre).
//
// Nothing is drawn without a vehicle control object. A maxSpeed of 0 or
// less leaves the needle at minAngle.
#pragma once
#include "gui/controls/guiBitmapCtrl.h"
#include "math/mathColor.h"

class GuiSpeedometerHud : public GuiBitmapCtrl
{
   DeclareConsoleClass(GuiSpeedometerHud, GuiBitmapCtrl);

public:
   GuiSpeedometerHud();
   static void declareFields();

   void render(Point2I offset, const RectI &updateRect) override;
   void beforeRender() override { invalidate(); }

   /// The needle's angle in degrees for a speed, which is capped at maxSpeed.
   F32 needleAngle(F32 speed) const;
   /// The dial and the needle at the speed, the control drawn at offset.
   void drawDial(Point2I offset, const RectI &updateRect, F32 speed);
   F32 getSpeed() const { return mSpeed; }

protected:
   F32 mMaxSpeed;
   F32 mMinAngle;
   F32 mMaxAngle;
   ColorF mColor;
   Point2F mCenter;
   F32 mNeedleLength;
   F32 mNeedleWidth;
   F32 mTail;
   F32 mSpeed;
};
