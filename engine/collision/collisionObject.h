// What collision reads of the objects placed in the world.
//
// Collision lies below the scene objects, so it reaches them through this
// base: the scene object class derives from it and fills in the transform,
// the boxes and the collision-disable count, overrides the
// three gathering operations, and points at the container that searches it.
// While the collision-disable count is not 0 the object takes no part in
// collision queries and its convexes are dropped from working lists.
//
// Every collidable object heads a ring of the convex pieces it owns
// (getConvexList); the ring's members die with the object, and each member
// leaves every working list and pair state when it dies, so no list keeps a
// pointer to an object that is gone.
#pragma once
#include "collision/convex.h"
#include "math/mathBox.h"
#include "math/mathMatrix.h"
#include "math/mathPlane.h"
#include "math/mathSphere.h"
#include "math/mathPoint.h"
#include "platform/types.h"

class AbstractPolyList;
class DataChunker;
class CollisionObject;

// A node of an object's collision BSP: a leaf has no children.
struct CollisionBspNode
{
   U32 value = 0;
   Plane3F plane;
   CollisionBspNode *front = nullptr;
   CollisionBspNode *back = nullptr;
};

// The container's box search as collision uses it.
class CollisionContainer
{
public:
   typedef void (*FindCallback)(CollisionObject *object, void *user);

   virtual ~CollisionContainer() {}

   // Calls callback once for every object whose world box overlaps box
   // (touching counts), whose type mask shares a bit with mask and whose
   // collision-disable count is 0.
   virtual void findObjectsInBox(const Box3F &box, U32 mask, FindCallback callback, void *user) = 0;
};

class CollisionObject
{
public:
   CollisionObject();
   virtual ~CollisionObject();

   const MatrixF &getTransform() const { return mObjToWorld; }
   const Point3F &getScale() const { return mObjScale; }
   const Box3F &getObjBox() const { return mObjBox; }
   const Box3F &getWorldBox() const { return mWorldBox; }
   U32 getCollisionDisableCount() const { return mCollisionDisableCount; }
   CollisionContainer *getCollisionContainer() const { return mCollisionContainer; }

   // The head of the ring of convex pieces this object owns.
   Convex *getConvexList() { return &mConvexList; }

   // Adds the object's convex pieces that meet box (world space) to the
   // querying convex's working list, skipping those already there. The base
   // adds nothing.
   virtual void collectConvexes(const Box3F &box, Convex *querying);
   // Emits the object's polygons that meet box into the list, after setting
   // its transform and current object; false when there are none to give
   // (the base).
   virtual bool collectPolys(AbstractPolyList *list, const Box3F &box, const SphereF &sphere);
   // Root of a collision BSP of the object's geometry that meets box
   // (world space), its nodes taken from chunker; null when there is none
   // (the base).
   virtual CollisionBspNode *buildCollisionBsp(DataChunker *chunker, const Box3F &box, const SphereF &sphere);

protected:
   MatrixF mObjToWorld;
   Point3F mObjScale;
   Box3F mObjBox;
   Box3F mWorldBox;
   U32 mCollisionDisableCount;
   CollisionContainer *mCollisionContainer;
   Convex mConvexList;

private:
   CollisionObject(const CollisionObject &) = delete;
   CollisionObject &operator=(const CollisionObject &) = delete;
};
