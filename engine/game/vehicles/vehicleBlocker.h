// VehicleBlocker: an invisible box placed in a mission that vehicles meet
// and nothing else notices. Its type is VehicleBlockerObjectType alone,
// which vehicle kinds put in their collision masks and other objects do
// not. "dimensions" gives the half extents in x and y and the full height
// in z: the object box is (-x, -y, 0) to (x, y, z), standing on the
// blocker's origin. It is replicated to every client (scope always), so
// a client's prediction meets it too.
//
// Ghost update (every update carries all of it):
//   16 x F32  the object transform, elements in row order
//   3 x F32   scale
//   3 x F32   dimensions
// A transform, scale or dimensions that is no number, or dimensions or
// scale beyond a million, is an invalid packet.
#pragma once
#include "sim/sceneObject.h"

class VehicleBlocker : public SceneObject
{
   DeclareConsoleClass(VehicleBlocker, SceneObject);

public:
   enum
   {
      VehicleBlockerObjectType = 0x20000,
   };

   VehicleBlocker();
   static void declareFields();
   bool onAdd() override;
   void onRemove() override;
   U32 packUpdate(NetConnection *connection, U32 mask, BitStream *stream) override;
   void unpackUpdate(NetConnection *connection, BitStream *stream) override;
   /// One box convex per querying working list, while the query box
   /// meets the blocker's world box.
   void collectConvexes(const Box3F &box, Convex *querying) override;

   const Point3F &getDimensions() const { return mDimensions; }

private:
   void updateObjectBox();

   Point3F mDimensions;
};
