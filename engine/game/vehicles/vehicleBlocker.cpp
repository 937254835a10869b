/*
 * Puts a box into the scene that takes part in collision only through the convex pieces it hands
 * to querying objects. The dimensions come from declared fields or a ghost update, and the object
 * box is derived from them whenever either supplies new values. Collision queries then build box
 * pieces from that object box, and the blocker's own convex list holds them until nothing
 * references them.
 */
#include "game/vehicles/vehicleBlocker.h"

#include "collision/boxConvex.h"
#include "console/consoleTypes.h"
#include "core/bitStream.h"
#include "math/mathFinite.h"
#include "math/mathIO.h"
#include "math/mathTypes.h"
#include "sim/netConnection.h"

#include <cmath>

ImplementNetObjectClass(VehicleBlocker);

namespace
{
   const F32 LargestExtent = 1e6f;

   bool isSensibleSize(const Point3F &p)
   {
      return isFinite(p) && std::fabs(p.x) <= LargestExtent && std::fabs(p.y) <= LargestExtent &&
             std::fabs(p.z) <= LargestExtent;
   }
}

VehicleBlocker::VehicleBlocker()
{
   mTypeMask = VehicleBlockerObjectType;
   mNetFlags |= Ghostable | ScopeAlways;
}

void VehicleBlocker::declareFields()
{
   Parent::declareFields();
   addField("dimensions", TypePoint3F, FieldOffset(mDimensions, VehicleBlocker));
}

void VehicleBlocker::updateObjectBox()
{
   mObjBox = Box3F(-mDimensions.x, -mDimensions.y, 0, mDimensions.x, mDimensions.y, mDimensions.z);
}

bool VehicleBlocker::onAdd()
{
   if (!Parent::onAdd())
      return false;
   updateObjectBox();
   // Comes after updateObjectBox because the world box, which collectConvexes tests against,
   // depends on the object box.
   recomputeWorldBox();
   setRenderMatrix(mObjToWorld);
   enterScene();
   return true;
}

void VehicleBlocker::onRemove()
{
   mConvexList.deleteAll();
   leaveScene();
   Parent::onRemove();
}

U32 VehicleBlocker::packUpdate(NetConnection *connection, U32 mask, BitStream *stream)
{
   const U32 left = Parent::packUpdate(connection, mask, stream);
   // The mask is not consulted here, so any change resends all three values.
   mathWriteMatrix(*stream, mObjToWorld);
   stream->writePoint3F(mObjScale);
   stream->writePoint3F(mDimensions);
   return left;
}

void VehicleBlocker::unpackUpdate(NetConnection *connection, BitStream *stream)
{
   Parent::unpackUpdate(connection, stream);
   MatrixF transform;
   Point3F scale, dimensions;
   mathReadMatrix(*stream, &transform);
   stream->readPoint3F(&scale);
   stream->readPoint3F(&dimensions);
   // Checked only after everything is read and before any member is assigned, so a refused update
   // leaves the old box in place.
   if (!isFinite(transform) || !isSensibleSize(scale) || !isSensibleSize(dimensions))
   {
      if (connection)
         connection->setPacketError("Invalid packet VehicleBlocker::unpackUpdate()");
      return;
   }
   mDimensions = dimensions;
   updateObjectBox();
   setScale(scale);
   setTransform(transform);
}

void VehicleBlocker::collectConvexes(const Box3F &box, Convex *querying)
{
   mConvexList.deleteUnreferenced();
   if (!box.overlaps(getWorldBox()))
      return;
   // The working list is a ring with its head inside the querying convex; finding this blocker's
   // piece there avoids adding a duplicate.
   for (ConvexWorkingLink *link = querying->workingList.workNext; link != &querying->workingList;
        link = link->workNext)
      if (link->convex->kind == BoxConvexKind && link->convex->object == this)
         return;
   BoxConvex *piece = new BoxConvex;
   piece->kind = BoxConvexKind;
   piece->object = this;
   // Dimensions (2, 3, 4) give centre (0, 0, 2) and half size (2, 3, 2).
   piece->center = mObjBox.min.plus(mObjBox.max).times(0.5f);
   piece->halfSize = mObjBox.max.minus(mObjBox.min).times(0.5f);
   mConvexList.addToRing(piece);
   querying->appendWorkingConvex(piece);
}
