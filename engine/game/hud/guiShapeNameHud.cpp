/*
 * Walks the objects held by the server connection and labels those shapes that pass a chain of
 * tests: a name, distance, view direction, an unblocked ray and a successful projection. The
 * cheaper tests come before the ray cast. World positions become screen points through the parent
 * view, and the distance also sets how opaque the label is. Camera data is read once per paint and
 * shared by all shapes in the loop.
 */
#include "game/hud/guiShapeNameHud.h"

#include "console/consoleTypes.h"
#include "dgl/dgl.h"
#include "dgl/gFont.h"
#include "game/gameConnection.h"
#include "game/hud/hudControl.h"
#include "game/shapeBase.h"
#include "gui/core/guiTSControl.h"
#include "sceneGraph/sceneGraph.h"

#include <cmath>

ImplementConsoleClass(GuiShapeNameHud);

GuiShapeNameHud::GuiShapeNameHud()
   : mFillColor(0.25f, 0.25f, 0.25f, 0.25f), mFrameColor(0, 1, 0, 1), mTextColor(0, 1, 0, 1), mShowFill(true),
     mShowFrame(true), mVerticalOffset(0.5f), mDistanceFade(0.1f)
{
}

void GuiShapeNameHud::declareFields()
{
   Parent::declareFields();
   beginFieldGroup("Colors");
   addField("fillColor", TypeColorF, FieldOffset(mFillColor, GuiShapeNameHud));
   addField("frameColor", TypeColorF, FieldOffset(mFrameColor, GuiShapeNameHud));
   addField("textColor", TypeColorF, FieldOffset(mTextColor, GuiShapeNameHud));
   endFieldGroup("Colors");
   beginFieldGroup("Misc");
   addField("showFill", TypeBool, FieldOffset(mShowFill, GuiShapeNameHud));
   addField("showFrame", TypeBool, FieldOffset(mShowFrame, GuiShapeNameHud));
   addField("verticalOffset", TypeF32, FieldOffset(mVerticalOffset, GuiShapeNameHud));
   addField("distanceFade", TypeF32, FieldOffset(mDistanceFade, GuiShapeNameHud));
   endFieldGroup("Misc");
}

F32 GuiShapeNameHud::fadeOpacity(F32 distance, F32 fadeDistance, F32 visibleDistance)
{
   // This early return also keeps the division from running when both distances are equal and the
   // shape lies within them. With a fade distance of 100 and a visible distance of 1000, a shape
   // at 550 gets 1 - 450 / 900 = 0.5.
   if (distance <= fadeDistance)
      return 1.0f;
   return 1.0f - (distance - fadeDistance) / (visibleDistance - fadeDistance);
}

void GuiShapeNameHud::render(Point2I, const RectI &updateRect)
{
   if (mShowFill)
      dgl::FillRect(updateRect, mFillColor.toColorI());

   GuiTSCtrl *view = dynamic_cast<GuiTSCtrl *>(getParent());
   GameConnection *connection = hud::connection();
   GameBase *control = hud::controlObject();
   if (!view || !control || !gClientSceneGraph)
      return;

   MatrixF camera;
   F32 fov;
   if (!connection->getControlCameraTransform(0.0f, &camera) || !connection->getControlCameraFov(&fov))
      return;
   const Point3F camPos = camera.getPosition();
   const Point3F camDir = camera.getColumn(1);
   const F32 halfFov = fov * 3.1415927f / 180.0f / 2.0f;
   const F32 visDist = gClientSceneGraph->getVisibleDistance();
   const F32 fadeDist = visDist * mDistanceFade;

   // Rays start at the control object's camera, so its collision stays off for the whole loop.
   // Leave the loop body by continue, not return, or the resumeCollision after it would be missed.
   control->suspendCollision();
   for (SimObject *member : *connection)
   {
      ShapeBase *shape = dynamic_cast<ShapeBase *>(member);
      if (!shape || shape == control || !(shape->getTypeMask() & ShapeBase::ShapeBaseObjectType) ||
          !*shape->getShapeName())
         continue;

      MatrixF transform;
      // Players are measured and labelled from their eye, other shapes from their transform's
      // origin.
      if (shape->getTypeMask() & GameBase::PlayerObjectType)
         shape->getRenderEyeTransform(&transform);
      else
         transform = shape->getRenderTransform();
      const Point3F point = transform.getPosition();
      const Point3F d = point.minus(camPos);
      const F32 lengthSquared = d.lengthSquared();
      // A zero length must be dropped before the division by dist below; comparing squares spares
      // far shapes the square root.
      if (lengthSquared == 0.0f || lengthSquared > visDist * visDist)
         continue;
      const F32 dist = std::sqrt(lengthSquared);
      if (mathDot(d.times(1.0f / dist), camDir) < halfFov)
         continue;
      // The shape and its mount are left out of the test, so a hit means something else stands in
      // between.
      if (hud::castRay(camPos, point, shape, shape->getObjectMount()))
         continue;

      Point3F projected;
      // The offset is added along world z before projecting, so its size on screen shrinks with
      // distance, while the ray above went to the unraised point.
      if (!view->project(point.plus(Point3F(0, 0, mVerticalOffset)), projected))
         continue;
      drawName(Point2I(S32(projected.x), S32(projected.y)), shape->getShapeName(),
               fadeOpacity(dist, fadeDist, visDist));
   }
   control->resumeCollision();

   if (mShowFrame)
      dgl::DrawRect(updateRect, mFrameColor.toColorI());
}

void GuiShapeNameHud::drawName(Point2I point, const char *name, F32 opacity)
{
   if (!mProfile || !mProfile->mFont)
      return;
   GFont *font = mProfile->mFont.operator->();
   // A 60 by 14 pixel name for the point (200, 100) is drawn from (170, 86).
   point.x -= font->measure(name) / 2;
   point.y -= font->getHeight();
   // Replaces any alpha set through textColor, on every name drawn.
   mTextColor.alpha = opacity;
   dgl::SetBitmapTint(mTextColor);
   dgl::DrawString(font, point, name);
   dgl::ClearBitmapTint();
}
