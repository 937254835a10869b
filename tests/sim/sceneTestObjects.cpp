/*
 * Implements a box object that enters the scene when registered, leaves it when removed, and
 * collides as its object box.
 */
#include "sceneTestObjects.h"
#include "collision/abstractPolyList.h"

ImplementConsoleClass(ContainerTestBox);

ContainerTestBox::ContainerTestBox()
{
   mTypeMask = 1;
   mObjBox = Box3F(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f);
}

bool ContainerTestBox::onAdd()
{
   if (!Parent::onAdd())
      return false;
   return enterScene();
}

void ContainerTestBox::onRemove()
{
   // Reverses onAdd: the scene is left before the parent's removal runs.
   leaveScene();
   Parent::onRemove();
}

bool ContainerTestBox::castRay(const Point3F &start, const Point3F &end, RayHit *hit)
{
   return castRayVisual(start, end, hit);
}

bool ContainerTestBox::collectPolys(AbstractPolyList *list, const Box3F &, const SphereF &)
{
   list->setTransform(&mObjToWorld, mObjScale);
   list->currentObject = this;
   list->addBox(mObjBox);
   return true;
}

void ContainerTestBox::placeAt(const Box3F &worldBox)
{
   // The object box is centred on the origin and the translation carries the position, so any
   // earlier rotation is replaced.
   Point3F half = worldBox.max.minus(worldBox.min).times(0.5f);
   mObjBox = Box3F(half.times(-1.0f), half);
   MatrixF transform;
   transform.setPosition(worldBox.getCenter());
   setTransform(transform);
}
