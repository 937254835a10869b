// The steps of a simulated rigid body that every vehicle kind and the rigid
// shape share: the working collision set, the collision query with its
// impact and resting-contact passes, the rest test, the client's impact and
// water sounds, the server's reports, and the client's warp to a received
// state and its drawn transform between ticks.
//
// Invariants a caller must know:
// - The impact pass runs at most MaxImpactPasses passes over the contacts,
//   so a body wedged between surfaces that keep re-activating each other
//   cannot hang the tick.
// - Server and client run the same float code on the same state, so the
//   two sides stay equal bit for bit.
#pragma once
#include "collision/collision.h"
#include "game/rigid.h"
#include "game/shapeBaseConvex.h"
#include "math/mathQuaternion.h"

class AudioProfile;
class ShapeBase;
class SimObject;

/// The render and warp record of a simulated body.
struct VehicleDelta
{
   F32 dt = 1.0f;
   Point3F pos;
   Point3F posVec;
   QuaternionF rot[2];
   S32 warpTicks = 0;
   S32 warpCount = 0;
   Point3F warpOffset;
   QuaternionF warpRot[2];
};

namespace RigidSimulation
{
   enum
   {
      /// Consecutive slow steps with contacts before the body rests.
      RestSteps = 10,
      /// The most impact passes one step makes over its contacts.
      MaxImpactPasses = 16,
   };
   static constexpr F32 TickSeconds = 0.032f;

   /// What the shared steps read of a vehicle's or rigid shape's datablock.
   struct Tuning
   {
      F32 collisionTol;
      F32 contactTol;
      F32 minImpactSpeed;
      F32 softImpactSpeed;
      F32 hardImpactSpeed;
      AudioProfile *softImpactSound;
      AudioProfile *hardImpactSound;
      /// Exit, soft, medium and hard entry, wake (VehicleData::WaterSound).
      AudioProfile *const *waterSound;
      F32 exitSplashSoundVelocity;
      F32 softSplashSoundVelocity;
      F32 mediumSplashSoundVelocity;
      F32 hardSplashSoundVelocity;
   };

   /// The convexes of the objects of mask around the body's path this tick,
   /// with the body's own collision suspended.
   void updateWorkingCollisionSet(ShapeBase &self, ShapeBaseConvex &convex, const RigidBody &rigid, U32 mask);

   /// The query at the rigid transform (held in queryTransform), then the
   /// impact and contact passes; true when an impact was resolved.
   bool updateCollision(ShapeBase &self, RigidBody &rigid, ShapeBaseConvex &convex, MatrixF &queryTransform,
                        CollisionContactList &list, const Tuning &tuning, F32 dt);
   bool resolveImpacts(ShapeBase &self, RigidBody &rigid, const CollisionContactList &list, const Tuning &tuning);
   void resolveContacts(RigidBody &rigid, const CollisionContactList &list, const Tuning &tuning, F32 dt);

   /// After a query: puts the body to rest once it has been slow with
   /// contacts for more than RestSteps steps; no contacts restart the count.
   void testRest(RigidBody &rigid, const CollisionContactList &list, S32 &restCount, F32 dt);

   /// Client: the impact sound for the velocity change of a step and the
   /// water entry and exit sounds at the 0.8 coverage threshold.
   void playStepSounds(ShapeBase &self, const RigidBody &rigid, const Tuning &tuning, bool &inLiquid, bool collided,
                       const Point3F &before);
   /// Server: the objects touched, the queued collisions, "onImpact",
   /// "onEnterLiquid" and "onLeaveLiquid" (on dataBlock).
   void reportStep(ShapeBase &self, SimObject *dataBlock, ShapeBaseConvex &convex, const RigidBody &rigid,
                   const Tuning &tuning, bool &inLiquid, bool collided, const Point3F &before);
   /// Server: triggers entered, items and corpses collided with.
   void notifyOverlappingObjects(ShapeBase &self, ShapeBaseConvex &convex);

   /// One tick of a warp in progress: false when none is.
   bool advanceWarp(VehicleDelta &delta, const Point3F &position);
   /// The walk from where the body is drawn to a received state.
   void setUpWarp(VehicleDelta &delta, const RigidBody &rigid, const Point3F &position, const QuaternionF &orientation,
                  F32 previousSpeed);
   /// The chase camera: pulled back from the camera node (or the eye)
   /// along the eye's view by the fraction *pos of the distance range, kept
   /// level unless cameraRoll, and stopped short of what it would pass into.
   void getChaseCameraTransform(ShapeBase &self, F32 *pos, bool cameraRoll, const Point3F &lagOffset,
                                MatrixF *transform);
   /// Where the body is drawn dt (1 .. 0) back from the end of the tick.
   void interpolate(const VehicleDelta &delta, F32 dt, MatrixF &out);
}
