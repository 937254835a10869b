// FlyingVehicle: the vehicle that flies. A lift along its own up axis holds
// it near a hover height above the ground, jets push it forward, backward or
// up, manoeuvring thrust moves it in its horizontal plane, surface forces
// resist sliding sideways and along its up axis, and steering turns it by
// turning moments. Above the mission area's flight ceiling its thrusts fade
// and its jets cut out. It never goes to rest.
//
// Invariants a caller must know:
// - The height term is 0 at the hover height, negative below it and 1 ten
//   or more units above it: a level vehicle's lift there is exactly its
//   weight, 0.9 of it high up, and grows by jetForce per unit below.
// - ceilingFactor is 1 below the ceiling c and falls as 1 - (z - c) /
//   (c + r) above it (range r), 0 with r = 0; below 1 no jets.
// - Below maxAutoSpeed the steering decays by autoInputDamping each tick.
//
// Ghost update (packUpdate; unpackUpdate reads the same), after Vehicle's:
//   1 bit   skip: the receiver controls this vehicle and the update is not
//           the initial one; when clear:
//   1 bit   createHeightOn
//   3 bits  thrustDirection (0 forward, 1 backward, 2 up; a larger value
//           reads as up)
// Control state: Vehicle's; the reader then places the scene object at the
// rigid state.
#pragma once
#include "game/vehicles/flyingVehicleData.h"
#include "game/vehicles/jetEffects.h"
#include "game/vehicles/vehicle.h"

class FlyingVehicle : public Vehicle
{
   DeclareConsoleClass(FlyingVehicle, Vehicle);

public:
   enum
   {
      /// Terrain, interiors, water, static shapes, players, vehicles,
      /// vehicle blockers and static TS shapes.
      CollisionMask = 0x0103601C,
   };
   enum ThrustDirection
   {
      ThrustForward,
      ThrustBackward,
      ThrustUp,
   };
   static constexpr F32 Gravity = -20.0f;

   FlyingVehicle();
   ~FlyingVehicle() override;

   bool onAdd() override;
   void onRemove() override;
   bool onNewDataBlock(GameBaseData *db) override;
   void advanceTime(F32 dt) override;
   U32 packUpdate(NetConnection *connection, U32 mask, BitStream *stream) override;
   void unpackUpdate(NetConnection *connection, BitStream *stream) override;
   void readPacketData(GameConnection *connection, BitStream *stream) override;

   void updateMove(const Move *move) override;
   void updateForces(F32 dt) override;
   U32 getCollisionMask() override;

   /// The script method's work: hold createHoverHeight instead.
   void useCreateHeight(bool enabled);
   /// (t (h + 10) - h) / 10 for the ray down by h + 10 (t = 1 without a hit).
   F32 getHeightTerm();

   bool isCreateHeightOn() const { return createHeightOn; }
   F32 getCeilingFactor() const { return ceilingFactor; }
   S32 getThrustDirection() const { return thrustDirection; }
   bool isJetting() const { return jetting; }
   const Point2F &getSteering() const { return steering; }
   FlyingVehicleData *getFlyingData() const { return flyingData; }
   /// The emitter of jet or contrail node i (FlyingVehicleData::Nodes).
   ParticleEmitter *getNodeEmitter(S32 i) const { return nodeEmitter[i]; }
   const JetEffects::ThrustAnimation &getBackAnimation() const { return backAnimation; }
   const JetEffects::ThrustAnimation &getBottomAnimation() const { return bottomAnimation; }

protected:
   void updateJets(F32 dt);
   void updateContrails(F32 dt);
   void releaseNodes(S32 first, S32 count);

   FlyingVehicleData *flyingData;
   AudioHandle jetSoundHandle;
   AudioHandle engineSoundHandle;
   bool createHeightOn;
   F32 ceilingFactor;
   F32 maneuverX;
   F32 maneuverY;
   S32 thrustDirection;
   JetEffects::ThrustAnimation backAnimation;
   JetEffects::ThrustAnimation bottomAnimation;
   ParticleEmitter *nodeEmitter[FlyingVehicleData::MaxNodes];
};
