// Small owners and a container with the interface collision reads of
// scene objects: a box, a transform, a type mask, collision suspended or
// not, and the usual box-piece pattern of collectConvexes.
#pragma once
#include "collision/boxConvex.h"
#include "collision/collisionObject.h"
#include "math/mathRoutineTable.h"

#include <algorithm>
#include <vector>

class StandInBoxOwner;

class StandInContainer : public CollisionContainer
{
public:
   std::vector<StandInBoxOwner *> objects;

   void findObjectsInBox(const Box3F &box, U32 mask, FindCallback callback, void *user) override;
};

class StandInBoxOwner : public CollisionObject
{
public:
   StandInContainer *container;
   U32 typeMask;
   // Pieces made by collectConvexes so far.
   U32 piecesMade = 0;

   // A box of the given half size centred on position.
   StandInBoxOwner(StandInContainer *inContainer, const Point3F &position, const Point3F &half,
                   U32 mask = 1)
      : container(inContainer), typeMask(mask)
   {
      mObjBox = Box3F(half.times(-1.0f), half);
      mCollisionContainer = inContainer;
      setTransform(position);
      if (container)
         container->objects.push_back(this);
   }

   ~StandInBoxOwner() override
   {
      if (container)
         container->objects.erase(std::remove(container->objects.begin(), container->objects.end(), this),
                                  container->objects.end());
   }

   U32 getTypeMask() const { return typeMask; }

   void setTransform(const Point3F &position)
   {
      MatrixF m;
      m.setPosition(position);
      setMatrix(m);
   }

   void setMatrix(const MatrixF &m)
   {
      mObjToWorld = m;
      mWorldBox = mObjBox;
      mathMatrixTransformBox(mObjToWorld, mWorldBox.min, mWorldBox.max);
   }

   void suspendCollision() { mCollisionDisableCount++; }
   void resumeCollision() { mCollisionDisableCount--; }

   void collectConvexes(const Box3F &box, Convex *querying) override
   {
      mConvexList.deleteUnreferenced();
      if (!box.overlaps(getWorldBox()))
         return;
      // The working list's rebuild stamps every piece it keeps with the
      // current query tag: a stamped piece of this ring is already listed.
      for (Convex *piece = mConvexList.next; piece != &mConvexList; piece = piece->next)
         if (piece->kind == BoxConvexKind && piece->tag == Convex::getQueryTag())
            return;
      BoxConvex *piece = new BoxConvex;
      piece->kind = BoxConvexKind;
      piece->object = this;
      piece->center = mObjBox.getCenter();
      piece->halfSize = mObjBox.max.minus(mObjBox.min).times(0.5f);
      mConvexList.addToRing(piece);
      querying->appendWorkingConvex(piece);
      piecesMade++;
   }
};

inline void StandInContainer::findObjectsInBox(const Box3F &box, U32 mask, FindCallback callback, void *user)
{
   std::vector<CollisionObject *> found;
   for (StandInBoxOwner *object : objects)
      if ((object->getTypeMask() & mask) && object->getCollisionDisableCount() == 0 &&
          object->getWorldBox().overlaps(box))
         found.push_back(object);
   for (CollisionObject *object : found)
      callback(object, user);
}
