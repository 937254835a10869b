/*
 * Turns a vehicle's velocity into a needle angle and draws the needle with immediate-mode GL over
 * the inherited bitmap. render checks the control object and passes its speed to drawDial, which
 * caps it, stores it for getSpeed and asks needleAngle for the rotation.
 */
#include "game/hud/guiSpeedometerHud.h"

#include "console/consoleTypes.h"
#include "game/gameBase.h"
#include "game/hud/hudControl.h"
#include "math/mathTypes.h"
#include "platform/platformGL.h"

ImplementConsoleClass(GuiSpeedometerHud);

GuiSpeedometerHud::GuiSpeedometerHud()
   : mMaxSpeed(100), mMinAngle(200), mMaxAngle(0), mColor(1, 0, 0, 1), mCenter(0, 0), mNeedleLength(10),
     mNeedleWidth(3), mTail(5), mSpeed(0)
{
}

void GuiSpeedometerHud::declareFields()
{
   Parent::declareFields();
   beginFieldGroup("Needle");
   addField("maxSpeed", TypeF32, FieldOffset(mMaxSpeed, GuiSpeedometerHud));
   addField("minAngle", TypeF32, FieldOffset(mMinAngle, GuiSpeedometerHud));
   addField("maxAngle", TypeF32, FieldOffset(mMaxAngle, GuiSpeedometerHud));
   addField("color", TypeColorF, FieldOffset(mColor, GuiSpeedometerHud));
   addField("center", TypePoint2F, FieldOffset(mCenter, GuiSpeedometerHud));
   addField("length", TypeF32, FieldOffset(mNeedleLength, GuiSpeedometerHud));
   addField("width", TypeF32, FieldOffset(mNeedleWidth, GuiSpeedometerHud));
   addField("tail", TypeF32, FieldOffset(mTail, GuiSpeedometerHud));
   endFieldGroup("Needle");
}

F32 GuiSpeedometerHud::needleAngle(F32 speed) const
{
   // A dial without a top speed cannot show one: the needle rests.
   if (!(mMaxSpeed > 0.0f))
      return mMinAngle;
   if (speed > mMaxSpeed)
      speed = mMaxSpeed;
   // With the defaults, 50 of 100 gives 200 + (0 - 200) * 50 / 100 = 100 degrees, almost straight
   // up. minAngle may exceed maxAngle, as it does here.
   return mMinAngle + (mMaxAngle - mMinAngle) * speed / mMaxSpeed;
}

void GuiSpeedometerHud::render(Point2I offset, const RectI &updateRect)
{
   GameBase *control = hud::controlObject();
   if (!control || !(control->getTypeMask() & hud::VehicleObjectType))
      return;
   // The length of the velocity has no sign, so reversing moves the needle like driving forward.
   drawDial(offset, updateRect, control->getVelocity().length());
}

void GuiSpeedometerHud::drawDial(Point2I offset, const RectI &updateRect, F32 speed)
{
   Parent::render(offset, updateRect);
   mSpeed = mMaxSpeed > 0.0f && speed > mMaxSpeed ? mMaxSpeed : speed;

   Point2F pivot = mCenter;
   // Exactly (0, 0) stands for the centre, so the control's top left corner cannot be chosen as
   // pivot.
   if (pivot.x == 0.0f && pivot.y == 0.0f)
      pivot = Point2F(F32(mBounds.extent.x / 2), F32(mBounds.extent.y / 2));

   glPushMatrix();
   // GL applies the later call to the vertices first: the needle turns about its own origin, then
   // moves to the pivot. Swapping the two would swing the pivot itself.
   glTranslatef(F32(offset.x) + pivot.x, F32(offset.y) + pivot.y, 0.0f);
   // The axis points to -z because screen y grows downward; this makes positive angles turn
   // counter-clockwise.
   glRotatef(needleAngle(mSpeed), 0.0f, 0.0f, -1.0f);
   glEnable(GL_BLEND);
   glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
   glDisable(GL_TEXTURE_2D);
   glColor4f(mColor.red, mColor.green, mColor.blue, mColor.alpha);
   // Draws an outline, not a filled shape. mNeedleWidth is applied to both sides, so 3 makes it 6
   // across.
   glBegin(GL_LINE_LOOP);
   glVertex2f(mNeedleLength, -mNeedleWidth);
   glVertex2f(mNeedleLength, mNeedleWidth);
   glVertex2f(-mTail, mNeedleWidth);
   glVertex2f(-mTail, -mNeedleWidth);
   glEnd();
   glPopMatrix();
}
