// PhysicalZone: a convex volume that changes the physics of objects inside
// it. It scales their gravity and pushes them with a constant force (and
// scales a player's velocity); script switches it on and off. The zone does
// not act by itself: the objects query it (ShapeBase's liquid-state update,
// player movement). It has no datablock and no tick, draws nothing, and is
// sent to every client so that prediction there sees the same zones.
//
// Invariants a caller must know:
// - A placed zone is in its side's container (PhysicalZoneObjectType).
// - The modifiers lie in [-40, 40], the force's components in
//   [-40000, 40000] after onAdd (values set later are taken as they are).
// - An empty polyhedron holds nothing; its object box is the cube
//   -0.5..0.5.
// - A deactivated zone stays, and still collides as a box convex.
//
// Dirty bits: ShapeMask 0x1 (volume, transform, scale and modifiers, marked
// whenever the server sets the transform), ActiveMask 0x2.
//
// Update layout (packUpdate/unpackUpdate):
//   1 bit    ShapeMask follows; then
//            object-to-world matrix (16 x F32, row order), scale (3 x F32),
//            the polyhedron (triggerPolyhedron.h network form),
//            velocityMod, gravityMod, appliedForce x, y, z (5 x F32)
//   1 bit    active (always)
// A ghost refuses ("Invalid packet.") a polyhedron the packet cannot hold
// or whose edges name faces or points past it.
#pragma once
#include "game/triggerVolume.h"
#include "sim/sceneObject.h"

class PhysicalZone : public SceneObject
{
   DeclareConsoleClass(PhysicalZone, SceneObject);

public:
   enum
   {
      PhysicalZoneObjectType = 0x800000,
   };
   enum
   {
      ShapeMask = 0x1,
      ActiveMask = 0x2,
   };

   PhysicalZone();
   static void declareFields();
   bool onAdd() override;
   void onRemove() override;
   void setTransform(const MatrixF &transform) override;

   U32 packUpdate(NetConnection *connection, U32 mask, BitStream *stream) override;
   void unpackUpdate(NetConnection *connection, BitStream *stream) override;
   void collectConvexes(const Box3F &box, Convex *querying) override;

   /// Server only; marks ActiveMask when the state changes.
   void activate();
   void deactivate();
   bool isActive() const { return mActive; }
   F32 getVelocityMod() const { return mVelocityMod; }
   F32 getGravityMod() const { return mGravityMod; }
   const Point3F &getForce() const { return mAppliedForce; }
   const ConvexPolyhedron &getPolyhedron() const { return mVolume.getPolyhedron(); }
   void setPolyhedron(const ConvexPolyhedron &polyhedron);
   /// Whether the object lies inside the zone's volume.
   bool testObject(SceneObject *object);

private:
   bool mActive;
   F32 mVelocityMod;
   F32 mGravityMod;
   Point3F mAppliedForce;
   ConvexPolyhedron mPolyhedronField;   ///< the script field; the volume takes a copy at onAdd
   TriggerVolume mVolume;
};
