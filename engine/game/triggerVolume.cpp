/*
 * Keeps a polyhedron as a set of clip planes and tests objects against it by clipping their
 * polygons until something is left over. The planes come from setPolyhedron and the space they are
 * applied in from setBaseTransform, so both must be current before contains is called. The box
 * convex for collision lists uses only the owner's box and transform, not the polyhedron.
 */
#include "game/triggerVolume.h"

#include "game/triggerPolyhedron.h"
#include "math/mathRoutineTable.h"
#include "sim/sceneObject.h"

Box3F TriggerVolume::setPolyhedron(const ConvexPolyhedron &polyhedron)
{
   if (&polyhedron != &mPolyhedron)
   {
      mPolyhedron.points = polyhedron.points;
      mPolyhedron.planes = polyhedron.planes;
      mPolyhedron.edges = polyhedron.edges;
   }
   // The polyhedron's normals point into the volume; the clip list keeps
   // what lies behind its planes.
   mClipList.clipPlanes.clear();
   // Negating all four numbers swaps the sides of a plane and leaves it in place; flipping the
   // normal alone would move a plane that misses the origin.
   for (const Plane3F &plane : mPolyhedron.planes)
      mClipList.clipPlanes.pushBack(Plane3F(-plane.x, -plane.y, -plane.z, -plane.d));
   return triggerPolyhedronBounds(mPolyhedron);
}

void TriggerVolume::setBaseTransform(const MatrixF &worldToObject, const Point3F &scale)
{
   MatrixF unscale;
   // A zero scale gives the factor 0 instead of a division by zero. At scale 2, an object-space
   // offset of 4 becomes 2.
   unscale(0, 0) = scale.x != 0 ? 1 / scale.x : 0;
   unscale(1, 1) = scale.y != 0 ? 1 / scale.y : 0;
   unscale(2, 2) = scale.z != 0 ? 1 / scale.z : 0;
   unscale.postMultiply(worldToObject);
   mClipList.baseMatrix = unscale;
}

bool TriggerVolume::contains(SceneObject *object, const Box3F &ownerWorldBox)
{
   if (mPolyhedron.points.size() == 0)
      return false;
   // The clip planes and base matrix must outlast this call, as contains does not set them again.
   mClipList.clear();
   Point3F centre((ownerWorldBox.min.x + ownerWorldBox.max.x) * 0.5f,
                  (ownerWorldBox.min.y + ownerWorldBox.max.y) * 0.5f,
                  (ownerWorldBox.min.z + ownerWorldBox.max.z) * 0.5f);
   // Half the diagonal, so the sphere encloses the box: sides 2, 2 and 1 give 1.5.
   F32 radius = ownerWorldBox.max.minus(ownerWorldBox.min).length() * 0.5f;
   if (!object->collectPolys(&mClipList, ownerWorldBox, SphereF(centre, radius)))
   {
      mClipList.setTransform(&object->getTransform(), object->getScale());
      mClipList.addBox(object->getObjBox());
   }
   return !mClipList.isEmpty();
}

void TriggerVolume::collectBoxConvex(SceneObject *owner, const Box3F &box, Convex *querying)
{
   const Point3F &scale = owner->getScale();
   if (scale.x == 0 || scale.y == 0 || scale.z == 0)
      return;
   Box3F local = box;
   mathMatrixTransformBox(owner->getWorldTransform(), local.min, local.max);
   local.min.set(local.min.x / scale.x, local.min.y / scale.y, local.min.z / scale.z);
   local.max.set(local.max.x / scale.x, local.max.y / scale.y, local.max.z / scale.z);
   const Box3F &objBox = owner->getObjBox();
   if (!objBox.overlaps(local))
      return;
   // The working list is a ring that ends at its own head.
   for (ConvexWorkingLink *link = querying->workingList.workNext; link != &querying->workingList;
        link = link->workNext)
      if (link->convex->kind == BoxConvexKind && link->convex->object == owner)
         return;
   BoxConvex *convex = new BoxConvex;
   convex->object = owner;
   convex->kind = BoxConvexKind;
   convex->center.set((objBox.min.x + objBox.max.x) * 0.5f, (objBox.min.y + objBox.max.y) * 0.5f,
                      (objBox.min.z + objBox.max.z) * 0.5f);
   convex->halfSize = objBox.max.minus(objBox.min);
   convex->halfSize.set(convex->halfSize.x * 0.5f, convex->halfSize.y * 0.5f, convex->halfSize.z * 0.5f);
   owner->getConvexList()->addToRing(convex);
   querying->appendWorkingConvex(convex);
}
