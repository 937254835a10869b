/*
 * Paints the inherited bitmap, then casts a ray along the control camera's view to find what it
 * points at. If the first thing hit is a shape with a name, its damage value is turned into a
 * small framed bar near the middle of the control. The target is looked up afresh on each paint;
 * no target is kept between frames.
 */
#include "game/hud/guiCrossHairHud.h"

#include "console/consoleTypes.h"
#include "dgl/dgl.h"
#include "game/gameConnection.h"
#include "game/hud/hudControl.h"
#include "game/shapeBase.h"
#include "math/mathTypes.h"
#include "sceneGraph/sceneGraph.h"

ImplementConsoleClass(GuiCrossHairHud);

GuiCrossHairHud::GuiCrossHairHud()
   : mDamageFillColor(0, 1, 0, 1), mDamageFrameColor(1, 0.6f, 0, 1), mDamageRect(50, 4), mDamageOffset(0, 32)
{
}

void GuiCrossHairHud::declareFields()
{
   Parent::declareFields();
   beginFieldGroup("Damage");
   addField("damageFillColor", TypeColorF, FieldOffset(mDamageFillColor, GuiCrossHairHud));
   addField("damageFrameColor", TypeColorF, FieldOffset(mDamageFrameColor, GuiCrossHairHud));
   addField("damageRect", TypePoint2I, FieldOffset(mDamageRect, GuiCrossHairHud));
   addField("damageOffset", TypePoint2I, FieldOffset(mDamageOffset, GuiCrossHairHud));
   endFieldGroup("Damage");
}

void GuiCrossHairHud::render(Point2I offset, const RectI &updateRect)
{
   GameConnection *connection = hud::connection();
   GameBase *control = hud::controlObject();
   // A control object is obtained through the connection, so once control is known to be non-null
   // the connection is too and needs no test of its own.
   if (!control || !(control->getTypeMask() & (GameBase::PlayerObjectType | hud::VehicleObjectType)) ||
       !connection->isFirstPerson())
      return;

   Parent::render(offset, updateRect);

   MatrixF camera;
   if (!connection->getControlCameraTransform(0.0f, &camera) || !gClientSceneGraph)
      return;
   const Point3F start = camera.getPosition();
   const Point3F end = start.plus(camera.getColumn(1).times(gClientSceneGraph->getVisibleDistance()));
   // The control object is skipped because the ray starts at its own camera and could hit it
   // first. Terrain or an interior in front of a shape stops the ray, so no bar shows through
   // walls.
   ShapeBase *target = dynamic_cast<ShapeBase *>(hud::castRay(start, end, control));
   if (!target || !*target->getShapeName())
      return;
   const Point2I point(updateRect.point.x + updateRect.extent.x / 2 + mDamageOffset.x,
                       updateRect.point.y + updateRect.extent.y / 2 + mDamageOffset.y);
   drawDamage(point, target->getDamageValue(), 1.0f);
}

void GuiCrossHairHud::drawDamage(const Point2I &point, F32 damage, F32 opacity)
{
   // This overwrites the alpha that script gave both colours; the opacity argument alone decides
   // it.
   mDamageFillColor.alpha = mDamageFrameColor.alpha = opacity;
   F32 health = 1.0f - damage;
   health = health < 0.0f ? 0.0f : health > 1.0f ? 1.0f : health;

   RectI rect(point.x - mDamageRect.x / 2, point.y, mDamageRect.x, mDamageRect.y);
   dgl::DrawRect(rect, mDamageFrameColor.toColorI());

   rect.point.x += 1;
   rect.point.y += 1;
   rect.extent.y = mDamageRect.y - 1;
   // At the default 50 by 4 size and half health, the fill is S32(49 * 0.5) = 24 wide and 3 high.
   // A computed width of 1 is widened to 2, and 0 draws no fill.
   rect.extent.x = S32(F32(mDamageRect.x - 1) * health);
   if (rect.extent.x == 1)
      rect.extent.x = 2;
   if (rect.extent.x > 0)
      dgl::FillRect(rect, mDamageFillColor.toColorI());
}
