// Test ground for simulated bodies: a static box of static-shape type (or
// terrain type, for what casts rays at terrain only) whose hull bodies
// collide with and whose top face rays come down onto, on the server or the
// client side.
#pragma once
#include "collision/boxConvex.h"
#include "collision/collision.h"
#include "console/simManager.h"
#include "console/simSet.h"
#include "sim/sceneObject.h"

#include <gtest/gtest.h>

class GroundBlock : public SceneObject
{
public:
   GroundBlock(const Box3F &box, bool client, U32 type = 0x2000)
   {
      if (client)
         mNetFlags |= IsGhost;
      mTypeMask = type;
      mObjBox = box;
      SceneObject::setTransform(MatrixF());
   }
   bool onAdd() override
   {
      if (!SceneObject::onAdd())
         return false;
      enterScene();
      return true;
   }
   void onRemove() override
   {
      leaveScene();
      SceneObject::onRemove();
   }
   void collectConvexes(const Box3F &box, Convex *querying) override
   {
      if (!box.overlaps(getWorldBox()))
         return;
      for (ConvexWorkingLink *link = querying->workingList.workNext; link != &querying->workingList;
           link = link->workNext)
         if (link->convex->object == this)
            return;
      BoxConvex *piece = new BoxConvex;
      piece->kind = BoxConvexKind;
      piece->object = this;
      piece->center = mObjBox.getCenter();
      piece->halfSize = mObjBox.max.minus(mObjBox.min).times(0.5f);
      mConvexList.addToRing(piece);
      querying->appendWorkingConvex(piece);
   }
   /// The top face only: the rays come down onto it.
   bool castRay(const Point3F &start, const Point3F &end, RayHit *hit) override
   {
      const F32 top = mObjBox.max.z;
      if (!(start.z >= top && end.z < top))
         return false;
      const F32 t = (start.z - top) / (start.z - end.z);
      const Point3F at = start.plus(end.minus(start).times(t));
      if (at.x < mObjBox.min.x || at.x > mObjBox.max.x || at.y < mObjBox.min.y || at.y > mObjBox.max.y)
         return false;
      hit->t = t;
      hit->point = at;
      hit->normal.set(0, 0, 1);
      hit->object = this;
      hit->material = 0;
      return true;
   }

   /// A registered ground with its top at z = top over +-50 in x and y.
   /// (A crate's hull falls through a slab 200 units wide: the hull query
   /// loses it there, one 100 wide holds.)
   static GroundBlock *floor(F32 top = 0, bool client = false, U32 type = 0x2000)
   {
      GroundBlock *object = new GroundBlock(Box3F(-50, -50, top - 1, 50, 50, top), client, type);
      EXPECT_TRUE(object->registerObject());
      Sim::getRootGroup()->addObject(object);
      return object;
   }
};
