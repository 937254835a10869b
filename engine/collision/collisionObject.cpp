/*
 * Starts an object with unit scale, zero-size boxes and no container. The gathering operations
 * here contribute no geometry, so a derived class must override them to offer any.
 */
#include "collision/collisionObject.h"

CollisionObject::CollisionObject()
   : mObjScale(1, 1, 1), mObjBox(0, 0, 0, 0, 0, 0), mWorldBox(0, 0, 0, 0, 0, 0), mCollisionDisableCount(0), mCollisionContainer(nullptr)
{
}

CollisionObject::~CollisionObject()
{
   // The ring's members point at this object: they go first.
   mConvexList.deleteAll();
}

void CollisionObject::collectConvexes(const Box3F &, Convex *)
{
}

bool CollisionObject::collectPolys(AbstractPolyList *, const Box3F &, const SphereF &)
{
   return false;
}

CollisionBspNode *CollisionObject::buildCollisionBsp(DataChunker *, const Box3F &, const SphereF &)
{
   return nullptr;
}
