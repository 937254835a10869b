// HoverVehicle: the vehicle that floats above ground and water on two
// stabiliser springs, one at the front and one at the back of its box. Each
// casts a ray down its own axis; a hit within half the ray compresses the
// spring, and a stabiliser point under water counts as fully compressed, so
// the vehicle rides on the surface of deep water. Thrust acts in its own
// horizontal plane, a righting turning moment keeps it upright along the
// ground's normal (or world up when nothing is below), and steering turns
// it by turning moments. It never goes to rest.
//
// Invariants a caller must know:
// - floating: neither stabiliser pushed on the last force pass; a floating
//   vehicle has a quarter of its horizontal drag and floatingThrustFactor
//   of its thrust, and with no ray hit at all falls with floatingGravMag.
// - The stabiliser's damping speed is capped at 0.7.
// - Jets and the thrust animation show only on a shape with the
//   "activateBack" sequence.
//
// Ghost update (packUpdate; unpackUpdate reads the same): Vehicle's, then
//   3 bits  thrustDirection (0 forward, 1 backward, 2 none; a larger value
//           reads as none)
#pragma once
#include "game/vehicles/hoverVehicleData.h"
#include "game/vehicles/jetEffects.h"
#include "game/vehicles/vehicle.h"

class TSThread;

class HoverVehicle : public Vehicle
{
   DeclareConsoleClass(HoverVehicle, Vehicle);

public:
   enum
   {
      TerrainObjectType = 0x4,
      WaterObjectType = 0x10,
      /// What the body collides with.
      CollisionMask = 0x0103600C,
      /// What the stabiliser rays hit.
      StabiliserMask = TerrainObjectType | InteriorObjectType | WaterObjectType,
   };
   enum ThrustDirection
   {
      ThrustForward,
      ThrustBackward,
      ThrustNone,
   };
   static constexpr F32 Gravity = -20.0f;

   /// What the last force pass found under one stabiliser.
   struct Stabiliser
   {
      bool contact = false;
      Point3F normal;
      F32 compression = 0;
      F32 strength = 0;
   };

   HoverVehicle();
   ~HoverVehicle() override;

   bool onAdd() override;
   void onRemove() override;
   bool onNewDataBlock(GameBaseData *db) override;
   void advanceTime(F32 dt) override;
   U32 packUpdate(NetConnection *connection, U32 mask, BitStream *stream) override;
   void unpackUpdate(NetConnection *connection, BitStream *stream) override;

   void updateMove(const Move *move) override;
   void updateForces(F32 dt) override;
   U32 getCollisionMask() override;

   /// The stabilisers' length at the current speed: stabLenMin at rest,
   /// growing linearly to stabLenMax at maxThrustSpeed.
   F32 getStabiliserLength() const;
   bool isFloating() const { return floating; }
   S32 getThrustDirection() const { return thrustDirection; }
   F32 getThrustLevel() const { return thrustLevel; }
   const Stabiliser &getStabiliser(S32 back) const { return stabilisers[back ? 1 : 0]; }
   bool isJetting() const { return jetting; }
   const Point2F &getSteering() const { return steering; }
   HoverVehicleData *getHoverData() const { return hoverData; }
   /// The emitter of jet nozzle i (0 .. 5), or null.
   ParticleEmitter *getJetEmitter(S32 i) const { return jetEmitter[i]; }
   TSThread *getActivateThread() const { return thrustAnimation.activate; }
   bool isMaintaining() const { return thrustAnimation.maintaining; }

protected:
   /// The righting turning moment towards what the stabilisers found.
   Point3F rightingMoment(const MatrixF &transform) const;
   void updateSounds();
   void updateJets(F32 dt);
   void updateHoverDust(F32 dt);
   void releaseJets(S32 group);

   HoverVehicleData *hoverData;
   ParticleEmitter *dustTrailEmitter;
   bool floating;
   F32 thrustLevel;
   F32 forwardThrust;
   F32 reverseThrust;
   F32 leftThrust;
   F32 rightThrust;
   AudioHandle jetSoundHandle;
   AudioHandle engineSoundHandle;
   AudioHandle floatSoundHandle;
   S32 thrustDirection;
   JetEffects::ThrustAnimation thrustAnimation;
   ParticleEmitter *jetEmitter[HoverVehicleData::MaxJetNodes];
   Stabiliser stabilisers[2];
};
