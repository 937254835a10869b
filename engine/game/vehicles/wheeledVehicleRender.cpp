// Drawing a wheeled vehicle and the polygons it collides with: the body as
// every shape-based object, then each wheel's tire, placed at its hub,
// lowered by its spring, turned by the steering and spun by its angle.
#include "game/vehicles/wheeledVehicle.h"

#include "collision/abstractPolyList.h"
#include "dgl/dgl.h"
#include "math/mathRoutineTable.h"
#include "platform/platformGL.h"
#include "sceneGraph/sceneState.h"
#include "ts/tsShapeInstance.h"

#include <algorithm>
#include <cmath>

void WheeledVehicle::getWheelTransform(S32 index, MatrixF *transform) const
{
   const Wheel &wheel = wheels[index];
   const Point3F &hub = wheel.data->position;
   const F32 drop = wheel.spring ? wheel.spring->length * wheel.extension : 0.0f;
   // The hub lowered by the spring, turned by this wheel's share of the
   // steering; spun about the axle; the tire's own axle (its y) laid along
   // the vehicle's x, facing outward on either side.
   mathEulerPointToMatrix(Point3F(0, 0, steering.x * wheel.steering), Point3F(hub.x, hub.y, hub.z - drop),
                          *transform);
   MatrixF spin;
   mathEulerToMatrix(Point3F(wheel.apos * F32(2 * M_PI), 0, 0), spin);
   transform->postMultiply(spin);
   MatrixF side;
   mathEulerToMatrix(Point3F(0, 0, hub.x > 0 ? F32(M_PI / 2) : F32(-M_PI / 2)), side);
   transform->postMultiply(side);
}

bool WheeledVehicle::prepRenderImage(SceneState *state, U32 stateKey, U32 startZone, bool modifyBaseState)
{
   const bool result = Parent::prepRenderImage(state, stateKey, startZone, modifyBaseState);
   if (!wheeledData)
      return result;
   // The tires take the body's distance and scale.
   const F32 distance = std::max(getRenderedPosition().minus(state->getCameraPosition()).length(), 0.01f);
   const Point3F &scale = getScale();
   const F32 largest = std::max(std::max(scale.x, scale.y), scale.z);
   const F32 scaled = distance * (largest > 0 ? 1 / largest : 1.0f);
   for (S32 i = 0; i < getWheelCount(); i++)
      if (wheels[i].shapeInstance)
         wheels[i].shapeInstance->chooseDetail(scaled);
   return result;
}

void WheeledVehicle::renderPrimary(SceneState *state, SceneRenderImage *image)
{
   Parent::renderPrimary(state, image);
   if (!wheeledData)
      return;
   for (S32 i = 0; i < getWheelCount(); i++)
   {
      Wheel &wheel = wheels[i];
      if (!wheel.isUsed() || !wheel.shapeInstance || wheel.shapeInstance->getCurrentDetail() < 0)
         continue;
      MatrixF placed;
      getWheelTransform(i, &placed);
      glPushMatrix();
      dgl::MultMatrix(getRenderTransform());
      dgl::MultMatrix(placed);
      wheel.shapeInstance->animate();
      wheel.shapeInstance->render();
      glPopMatrix();
   }
}

bool WheeledVehicle::collectPolys(AbstractPolyList *list, const Box3F &box, const SphereF &sphere)
{
   Parent::collectPolys(list, box, sphere);
   const MatrixF &transform = getTransform();
   const Point3F up = transform.getColumn(2);
   for (S32 i = 0; i < getWheelCount(); i++)
   {
      const Wheel &wheel = wheels[i];
      if (!wheel.isUsed())
         continue;
      // A box about the wheel centre with the body's orientation.
      Point3F centre;
      transform.transformPointTo(wheel.data->position, centre);
      centre.subtractInPlace(up.times(wheel.spring->length * wheel.extension));
      MatrixF placed = transform;
      placed.setPosition(centre);
      list->setTransform(&placed, Point3F(1, 1, 1));
      list->currentObject = this;
      const F32 r = wheel.tire->radius;
      list->addBox(Box3F(-r / 2, -r, -r, r / 2, r, r));
   }
   return !list->isEmpty();
}
