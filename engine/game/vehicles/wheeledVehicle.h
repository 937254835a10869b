// WheeledVehicle: the vehicle that drives on up to eight wheels. Each wheel
// is a ray-cast suspension: a ray down from its hub finds the ground, a
// spring, damper and anti-sway bar push the body up, and a tire model with
// lengthwise and sideways deflection, limited by a friction circle, gives
// traction and cornering. The engine and the brakes act on each wheel's
// spin. Script attaches a tire and a spring to every wheel (setWheelTire,
// setWheelSpring); a wheel without both is ignored.
//
// Invariants a caller must know:
// - Server and client run the same float code on the same state, so a
//   client's prediction from the control state matches the server's tick.
// - Gravity is added after the wake test and a body at rest is put to rest
//   again at the end of each step: a car parked on level ground stays put.
//
// Ghost update (packUpdate; unpackUpdate reads the same), after Vehicle's:
//   1 bit   wheels (mask WheelMask); then per wheel 1 bit (tire and spring
//           both set) and, when set, tire id - 3 (10 bits), spring id - 3
//           (10 bits), 1 bit powered, F32 steering
//   1 bit   skip: the receiver controls this vehicle and the update is not
//           the initial one; when clear: 1 bit braking, then 1 bit (mask
//           PositionMask) and, when set, per wheel F32 avel, Dy, Dx
// An id that names no tire or spring is refused with the packet error
// "Invalid packet WheeledVehicle::unpackUpdate()".
// Control state, after Vehicle's: 1 bit braking, per wheel F32 avel, Dy, Dx
// and 1 bit slipping.
#pragma once
#include "game/vehicles/vehicle.h"
#include "game/vehicles/wheeledVehicleData.h"

class TSThread;

class WheeledVehicle : public Vehicle
{
   DeclareConsoleClass(WheeledVehicle, Vehicle);

public:
   enum
   {
      WheelMask = 0x8000000,
   };
   enum
   {
      TerrainObjectType = 0x4,
      PlayerObjectType = 0x4000,
      /// What the body collides with.
      CollisionMask = 0x0103600C,
      /// What the wheel rays hit: the same without players.
      WheelRayMask = CollisionMask & ~U32(PlayerObjectType),
   };
   static constexpr F32 Gravity = -20.0f;

   /// The contact the last ray of a wheel found.
   struct Surface
   {
      bool contact = false;
      Point3F normal;
      S32 material = 0;
      Point3F pos;
      SceneObject *object = nullptr;
   };

   struct Wheel
   {
      WheeledVehicleTire *tire = nullptr;
      WheeledVehicleSpring *spring = nullptr;
      const WheeledVehicleData::Wheel *data = nullptr;
      /// 0 = spring fully compressed, 1 = fully extended.
      F32 extension = 1;
      /// Spin rate, radians per second.
      F32 avel = 0;
      /// Spin angle as a fraction of a turn, in [0, 1).
      F32 apos = 0;
      /// Lengthwise and sideways tire deflection.
      F32 Dy = 0;
      F32 Dx = 0;
      Surface surface;
      TSShapeInstance *shapeInstance = nullptr;
      TSThread *springThread = nullptr;
      /// In [-1, 1]: the share of the vehicle's steering this wheel takes.
      F32 steering = 0;
      bool powered = true;
      bool slipping = false;
      F32 driveScale = 0;
      F32 skid = 0;
      ParticleEmitter *emitter = nullptr;

      bool isUsed() const { return tire && spring; }
   };

   WheeledVehicle();
   ~WheeledVehicle() override;

   bool onAdd() override;
   void onRemove() override;
   bool onNewDataBlock(GameBaseData *db) override;
   void advanceTime(F32 dt) override;
   U32 packUpdate(NetConnection *connection, U32 mask, BitStream *stream) override;
   void unpackUpdate(NetConnection *connection, BitStream *stream) override;
   void writePacketData(GameConnection *connection, BitStream *stream) override;
   void readPacketData(GameConnection *connection, BitStream *stream) override;

   void updateMove(const Move *move) override;
   void updateForces(F32 dt) override;
   U32 getCollisionMask() override;

   // Drawing: the body as every shape-based object, then each wheel's tire
   // at its hub, lowered by its spring, turned by the steering and spun.
   bool prepRenderImage(SceneState *state, U32 stateKey, U32 startZone, bool modifyBaseState) override;
   void renderPrimary(SceneState *state, SceneRenderImage *image) override;
   /// The body's polygons and a box of each used wheel at its centre.
   bool collectPolys(AbstractPolyList *list, const Box3F &box, const SphereF &sphere) override;
   /// Wheel i's tire in object space: hub, spring, steering and spin.
   void getWheelTransform(S32 index, MatrixF *transform) const;

   S32 getWheelCount() const { return wheeledData ? wheeledData->wheelCount : 0; }
   Wheel &getWheel(S32 index) { return wheels[index]; }
   bool isBraking() const { return braking; }
   const Point2F &getSteering() const { return steering; }
   F32 getThrottle() const { return throttle; }
   bool isJetting() const { return jetting; }

   // The script methods' work; false (with the console warning) for a
   // wheel index outside the wheels or a missing datablock.
   bool setWheelSteering(S32 wheel, F32 value);
   bool setWheelPowered(S32 wheel, bool powered);
   bool setWheelTire(S32 wheel, const char *tire);
   bool setWheelSpring(S32 wheel, const char *spring);

   /// Casts each used wheel's ray with the transform; exposed for tests.
   void updateWheels(const MatrixF &transform);

protected:
   bool checkWheelIndex(const char *method, S32 wheel) const;
   /// Client: the wheel's shape instance from its tire's shape.
   void buildWheelShape(Wheel &wheel);
   void releaseWheels();
   void updateSounds(F32 skid, F32 drive);
   void updateThreads(F32 dt);
   /// Client: tire particles from the wheels on terrain.
   void updateTireEmitters(F32 dt);

   WheeledVehicleData *wheeledData;
   bool braking;
   TSThread *brakeLightThread;
   TSThread *steeringThread;
   AudioHandle jetSoundHandle;
   AudioHandle engineSoundHandle;
   AudioHandle squealSoundHandle;
   Wheel wheels[WheeledVehicleData::MaxWheels];
};
