// How shape-based objects take part in collision: a convex piece for each
// collision detail (ShapeBaseConvex), the collision details' polygons for
// clipping, rays against the line-of-sight details, and the queue that
// turns a tick's contacts into one "onCollision" pair per object pair and
// 250 ms.
#include "game/shapeBase.h"

#include "collision/abstractPolyList.h"
#include "collision/collision.h"
#include "console/console.h"
#include "console/simManager.h"
#include "core/dataChunker.h"
#include "game/shapeBaseConvex.h"
#include "math/mathRoutineTable.h"
#include "ts/tsShape.h"
#include "ts/tsShapeInstance.h"

#include <cstdio>

namespace
{
   /// Collision records come from one chunk allocator and go back to one
   /// free list shared by every object.
   DataChunker &timeoutChunker()
   {
      // Built on the first allocation. Nothing here gives single records back to it; they are
      // reused through the free list instead.
      static DataChunker chunker(DataChunker::ChunkSize);
      return chunker;
   }
   ShapeBase::CollisionTimeout *sFreeTimeouts = nullptr;

   // A recycled record still holds its old values and a fresh one is raw memory, so the caller
   // must set each field, as queueCollision does.
   ShapeBase::CollisionTimeout *newTimeout()
   {
      ShapeBase::CollisionTimeout *record = sFreeTimeouts;
      if (record)
         sFreeTimeouts = record->next;
      else
         record = static_cast<ShapeBase::CollisionTimeout *>(timeoutChunker().alloc(sizeof(ShapeBase::CollisionTimeout)));
      return record;
   }

   // Overwrites next, so the caller must have unlinked the record and saved its successor first.
   void freeTimeout(ShapeBase::CollisionTimeout *record)
   {
      record->next = sFreeTimeouts;
      sFreeTimeouts = record;
   }

   // Returns the caller's buffer, so the call can stand directly in an argument list.
   const char *vectorText(const Point3F &v, char *text, size_t size)
   {
      snprintf(text, size, "%g %g %g", v.x, v.y, v.z);
      return text;
   }
}

// Tests the whole object in its own space first, then each collision detail in world space. A
// detail that passes becomes a piece on the querying convex's working list.
void ShapeBase::collectConvexes(const Box3F &box, Convex *querying)
{
   ShapeBaseData *data = getShapeDataBlock();
   if (!mShapeInstance || !data)
      return;
   getConvexList()->deleteUnreferenced();
   const Point3F &scale = getScale();
   // The query box is divided by the scale below, so an object flattened to zero on an axis offers
   // no pieces.
   if (scale.x == 0 || scale.y == 0 || scale.z == 0)
      return;
   Box3F local = box;
   mathMatrixTransformBox(getWorldTransform(), local.min, local.max);
   // mObjBox is unscaled, so the scale is taken out of the query box: with scale.x 2, a range of 4
   // to 6 becomes 2 to 3.
   local.min.set(local.min.x / scale.x, local.min.y / scale.y, local.min.z / scale.z);
   local.max.set(local.max.x / scale.x, local.max.y / scale.y, local.max.z / scale.z);
   if (!mObjBox.overlaps(local))
      return;

   const TSShape &shape = *mShapeInstance->getShape();
   // The position i, not the shape's detail number, becomes hullIndex, and collisionBounds is read
   // at the same position.
   for (U32 i = 0; i < data->collisionDetails.size() && i < data->collisionBounds.size(); i++)
   {
      Box3F hullBox = data->collisionBounds[i];
      // The opposite way to the test above: scale first, then place in the world. With scale 2,
      // bounds of -1 to 1 become -2 to 2 before the transform.
      hullBox.min.set(hullBox.min.x * scale.x, hullBox.min.y * scale.y, hullBox.min.z * scale.z);
      hullBox.max.set(hullBox.max.x * scale.x, hullBox.max.y * scale.y, hullBox.max.z * scale.z);
      mathMatrixTransformBox(getTransform(), hullBox.min, hullBox.max);
      if (!hullBox.overlaps(box))
         continue;
      bool held = false;
      // The working list is a ring, so the walk ends when it is back at its head. The kind must be
      // tested before the cast. A detail already held from an earlier query is not added twice.
      for (ConvexWorkingLink *link = querying->workingList.workNext; link != &querying->workingList && !held;
           link = link->workNext)
         held = link->convex->kind == ShapeConvexKind && link->convex->object == this &&
                static_cast<ShapeBaseConvex *>(link->convex)->hullIndex == S32(i);
      if (held)
         continue;
      ShapeBaseConvex *convex = new ShapeBaseConvex;
      convex->object = this;
      convex->shapeBase = this;
      convex->hullIndex = S32(i);
      // Stored unscaled, as getBoxInTransform applies the scale itself. The piece's transform
      // stays null, so it follows the owner's.
      convex->box = data->collisionBounds[i];
      convex->node = hullNode(shape, data->collisionDetails[i]);
      getConvexList()->addToRing(convex);
      querying->appendWorkingConvex(convex);
   }
}

// Ignores the box and sphere. True means that the shape has collision details, not that a polygon
// reached the list.
bool ShapeBase::collectPolys(AbstractPolyList *list, const Box3F &, const SphereF &)
{
   ShapeBaseData *data = getShapeDataBlock();
   if (!mShapeInstance || !data)
      return false;
   list->setTransform(&getTransform(), getScale());
   list->currentObject = this;
   for (S32 detail : data->collisionDetails)
   {
      mShapeInstance->animateDetailLevel(detail);
      mShapeInstance->addToPolyList(list, detail);
   }
   return data->collisionDetails.size() > 0;
}

// Keeps the nearest hit over the line-of-sight details; on a miss, hit is left untouched.
bool ShapeBase::castRay(const Point3F &start, const Point3F &end, RayHit *hit)
{
   ShapeBaseData *data = getShapeDataBlock();
   if (!mShapeInstance || !data)
      return false;
   RayHit best;
   best.t = 1e8f;
   bool found = false;
   for (S32 detail : data->losDetails)
   {
      mShapeInstance->animateDetailLevel(detail);
      RayHit one;
      if (mShapeInstance->castRay(&start, &end, &one, detail) && one.t < best.t)
      {
         best = one;
         found = true;
      }
   }
   if (!found)
      return false;
   *hit = best;
   hit->object = this;
   return true;
}

//-----------------------------------------------------------------------------
// Collisions of a tick

void ShapeBase::queueCollision(ShapeBase *object, const Point3F &velocity)
{
   // A contact at time 1000 expires at 1250: another with the same object at 1249 is dropped, one
   // at 1250 arms the record again until 1500.
   if (!object)
      return;
   const SimTime now = Sim::getCurrentTime();
   const SimObjectId id = object->getId();
   for (CollisionTimeout **link = &mTimeoutList; *link;)
   {
      CollisionTimeout *record = *link;
      if (record->objectId == id)
      {
         if (record->expireTime > now)
            return;   // still within its 250 ms
         record->expireTime = now + CollisionTimeoutMs;
         record->pending = true;
         record->velocity = velocity;
         return;
      }
      // Expired records of other objects are recycled on the way. Walking by the address of the
      // link lets one be cut out without tracking its predecessor.
      if (record->expireTime <= now)
      {
         *link = record->next;
         freeTimeout(record);
         continue;
      }
      link = &record->next;
   }
   CollisionTimeout *record = newTimeout();
   record->next = mTimeoutList;
   record->objectId = id;
   record->expireTime = now + CollisionTimeoutMs;
   record->pending = true;
   record->velocity = velocity;
   mTimeoutList = record;
}

void ShapeBase::notifyCollision()
{
   // Matches just the records armed at this same simulation time, so it must run before the clock
   // moves on from queueCollision.
   const SimTime queued = Sim::getCurrentTime() + CollisionTimeoutMs;
   // A script callback may delete either object; the references turn null then and are tested
   // before each further use.
   SimObjectRef<ShapeBase> self(this);
   for (CollisionTimeout *record = mTimeoutList; record && self; record = record->next)
   {
      if (!record->pending || record->expireTime != queued)
         continue;
      record->pending = false;
      ShapeBase *found = nullptr;
      if (!Sim::findObject(record->objectId, found))
         continue;
      SimObjectRef<ShapeBase> other(found);
      const Point3F velocity = record->velocity;
      onCollision(other, velocity);
      if (self && other)
         other->onCollision(self, velocity);
      // The loop step would read record->next before its condition tests self, so a deleted object
      // has to leave here.
      if (!self)
         return;
   }
}

void ShapeBase::clearCollisionTimeouts()
{
   while (CollisionTimeout *record = mTimeoutList)
   {
      // The successor is taken first, as freeTimeout overwrites next.
      mTimeoutList = record->next;
      freeTimeout(record);
   }
}

void ShapeBase::onCollision(ShapeBase *object, const Point3F &velocity)
{
   if (!isServerObject() || !mDataBlock || !object)
      return;
   // An id needs at most 10 digits. A float printed with %g takes at most 12 characters, so three
   // with spaces and terminator need 39 of the 64.
   char self[16], other[16], vector[64], speed[32];
   snprintf(self, sizeof(self), "%u", U32(getId()));
   snprintf(other, sizeof(other), "%u", U32(object->getId()));
   snprintf(speed, sizeof(speed), "%g", velocity.length());
   Con::callMethod(mDataBlock, 5, "onCollision", self, other, vectorText(velocity, vector, sizeof(vector)), speed);
}

void ShapeBase::onImpact(SceneObject *object, const Point3F &velocity)
{
   if (!isServerObject() || !mDataBlock)
      return;
   char self[16], other[16], vector[64], speed[32];
   snprintf(self, sizeof(self), "%u", U32(getId()));
   // An impact without an object is reported to script with id 0.
   snprintf(other, sizeof(other), "%u", object ? U32(object->getId()) : 0u);
   snprintf(speed, sizeof(speed), "%g", velocity.length());
   Con::callMethod(mDataBlock, 5, "onImpact", self, other, vectorText(velocity, vector, sizeof(vector)), speed);
}

void ShapeBase::onImpact(const Point3F &velocity)
{
   onImpact(nullptr, velocity);
}
