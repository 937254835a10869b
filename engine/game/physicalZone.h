// PhysicalZone: a volume that changes the physics of objects inside it. It
// scales their gravity and pushes them with a constant force (and scales a
// player's velocity); it can be switched on and off. The zone does not act
// by itself: the objects query it (ShapeBase's liquid-state update).
//
// What stands so far is what the queries read: the modifiers, the active
// flag and testObject over the zone's box (its object box, (-0.5, -0.5,
// -0.5)-(0.5, 0.5, 0.5) under its scale, holding the object's position). The
// polyhedron volume, the ghosting to clients and the convexes come with the
// mission objects.
//
// Invariants a caller must know:
// - A placed zone is in its side's container (PhysicalZoneObjectType).
// - The modifiers lie in [-40, 40], the force's components in
//   [-40000, 40000] once the zone is added.
#pragma once
#include "sim/sceneObject.h"

class PhysicalZone : public SceneObject
{
   DeclareConsoleClass(PhysicalZone, SceneObject);

public:
   enum
   {
      PhysicalZoneObjectType = 0x800000,
   };

   PhysicalZone();
   static void declareFields();
   bool onAdd() override;
   void onRemove() override;

   bool isActive() const { return mActive; }
   void setActive(bool active) { mActive = active; }
   F32 getVelocityMod() const { return mVelocityMod; }
   F32 getGravityMod() const { return mGravityMod; }
   const Point3F &getForce() const { return mAppliedForce; }
   /// Whether the object lies inside the zone.
   bool testObject(SceneObject *object) const;

private:
   bool mActive;
   F32 mVelocityMod;
   F32 mGravityMod;
   Point3F mAppliedForce;
};
