// Vehicle: the base of every driven vehicle kind. A shape-based object
// whose motion is simulated: a rigid body pushed by the forces each kind
// computes (updateForces), integrated in `integration` sub-steps of each
// 32 ms tick, and kept out of the world through the vehicle's convex hull.
// Server and clients run the same float code, so one tick of either side
// from the same state gives the same state bit for bit.
//
// Invariants a caller must know:
// - The rigid body is the truth; the scene transform follows it at the end
//   of each tick (setPosition) or walks to a received state over a warp.
// - A body at rest skips collision and integration but still gets
//   updateForces each step; any impulse, setTransform or a received state
//   that moves wakes it.
// - The impact pass of a step runs at most MaxImpactPasses passes, so a
//   body wedged between surfaces that keep re-activating each other cannot
//   hang the tick.
// - Kinds extend updateMove, updateForces and getCollisionMask and call
//   the base's updateMove first.
//
// Ghost update (packUpdate; unpackUpdate reads the same), after ShapeBase's:
//   1 bit   jetting
//   1 bit   skip: the receiver controls this vehicle and the update is not
//           the initial one; nothing more follows
//   9 bits  (steering.x + m) / 2m as a unit float, then steering.y alike
//           (m = maxSteeringAngle)
//   move    lastMove (Move::pack)
//   1 bit   position (mask PositionMask); then the rigid position as a
//           packed point (scale 0.01), orientation 4 x F32, linear and
//           angular momentum 3 x F32 each, 1 bit at rest
//   1 bit   a passenger's energy (mask EnergyMask, the first mounted object
//           the receiver controls, the vehicle not its control object);
//           then the energy fraction as an 8-bit unit float
//
// Control state (writePacketData; readPacketData reads the same), after
// ShapeBase's:
//   F32 x2  steering x, y
//   F32     rigid position x y z, orientation x y z w, linear and angular
//           momentum x y z each
//   1 bit   at rest; 1 bit no contacts; 1 bit disableMove
// Later packed points of the packet are relative to the rigid position. A
// state that is no number is refused with the packet error
// "Invalid packet Vehicle::readPacketData()".
#pragma once
#include "collision/collision.h"
#include "game/moveManager.h"
#include "game/rigid.h"
#include "game/shapeBase.h"
#include "game/shapeBaseConvex.h"
#include "game/vehicles/rigidSimulation.h"
#include "game/vehicles/vehicleData.h"

class ParticleEmitter;

class Vehicle : public ShapeBase
{
   DeclareConsoleClass(Vehicle, ShapeBase);

public:
   enum
   {
      PositionMask = 0x2000000,
      EnergyMask = 0x4000000,
   };
   enum
   {
      InteriorObjectType = 0x8,
      TriggerObjectType = 0x20,
      StaticShapeObjectType = 0x2000,
      VehicleObjectType = 0x10000,
      VehicleBlockerObjectType = 0x20000,
      CorpseObjectType = 0x100000,
      StaticTSObjectType = 0x1000000,
   };
   enum
   {
      /// Consecutive slow steps with contacts before the body rests.
      RestSteps = RigidSimulation::RestSteps,
      /// Ticks a ghost runs on its last move without an update.
      PredictionTicks = 30,
      /// The most impact passes one step makes over its contacts.
      MaxImpactPasses = RigidSimulation::MaxImpactPasses,
   };
   static constexpr F32 TickSeconds = 0.032f;

   Vehicle();
   ~Vehicle() override;
   static void declareFields();

   bool onAdd() override;
   void onRemove() override;
   bool onNewDataBlock(GameBaseData *db) override;
   void processTick(const Move *move) override;
   void interpolateTick(F32 delta) override;
   U32 packUpdate(NetConnection *connection, U32 mask, BitStream *stream) override;
   void unpackUpdate(NetConnection *connection, BitStream *stream) override;
   void writePacketData(GameConnection *connection, BitStream *stream) override;
   void readPacketData(GameConnection *connection, BitStream *stream) override;
   /// Client frame: the chase camera's lag follows the velocity.
   void advanceTime(F32 dt) override;
   void getCameraParameters(F32 *minDist, F32 *maxDist, Point3F *offset, MatrixF *rotation) override;
   /// The chase camera: pulled back from the camera node (or the eye)
   /// along the eye's view by the fraction *pos of the distance range, kept
   /// level unless cameraRoll, and stopped short of what it would pass into.
   void getCameraTransform(F32 *pos, MatrixF *transform) override;
   const Point3F &getCameraLagOffset() const { return cameraLagOffset; }

   void setTransform(const MatrixF &transform) override;
   Point3F getVelocity() const override { return rigid.linearVelocity; }
   void applyImpulse(const Point3F &point, const Point3F &impulse) override;
   void suspendCollision() override;
   void resumeCollision() override;
   bool mountObject(ShapeBase *object, U32 node) override;
   void setEnergyLevel(F32 energy) override;

   /// Places the scene object without touching the rigid body.
   void setPosition(const Point3F &position, const QuaternionF &orientation);

   // The kinds' hooks.
   virtual void updateMove(const Move *move);
   virtual void updateForces(F32 dt);
   virtual U32 getCollisionMask();
   virtual bool getAIMove(Move *move);

   VehicleData *getVehicleData() const { return dataBlock; }
   const CollisionContactList &getCollisionList() const { return collisionList; }
   S32 getRestCount() const { return restCount; }
   bool isInLiquid() const { return inLiquid; }
   const VehicleDelta &getDelta() const { return delta; }
   S32 getPredictionCount() const { return predictionCount; }
   ShapeBaseConvex &getConvex() { return convex; }
   ParticleEmitter *getDustEmitter() const { return dustEmitter; }
   ParticleEmitter *getDamageEmitter(S32 i) const { return damageEmitterList[i]; }
   ParticleEmitter *getSplashEmitter(S32 i) const { return splashEmitterList[i]; }
   AudioHandle getWaterWakeHandle() const { return waterWakeHandle; }

   // Client frame effects (vehicleEffects.cpp), run by advanceTime.
   void updateDustTrail(F32 dt);
   void updateDamageSmoke(F32 dt);
   void updateWaterEffects(F32 dt);
   /// The water surface below: a ray from the top of the object box's
   /// height above the position down to the position.
   bool findWaterSurface(Point3F *surface);
   /// The emitter's colours from the terrain's first material's property
   /// entry, when "MaterialPropertyMap" has one (true then).
   static bool takeTerrainColours(ParticleEmitter *emitter, SceneObject *terrain);

   RigidBody rigid;

protected:
   /// One integration step of dt seconds.
   void updatePos(F32 dt);
   /// The collision query at the rigid body's transform; true on an impact.
   bool updateCollision(F32 dt);
   /// What the shared simulation steps read of the datablock.
   RigidSimulation::Tuning getTuning() const;
   /// Client: the datablock's dust, damage and splash emitters; released
   /// to fade out on their own.
   void createEmitters();
   void releaseEmitters();
   /// Whether the receiver of an update is a passenger's client.
   bool sendsPassengerEnergy(NetConnection *connection) const;

   Move lastMove;
   VehicleDelta delta;
   S32 predictionCount;
   VehicleData *dataBlock;
   bool inLiquid;
   AudioHandle waterWakeHandle;
   Point3F cameraLagOffset;
   Point2F steering;
   F32 throttle;
   bool jetting;
   bool disableMove;
   CollisionContactList collisionList;
   CollisionContactList contacts;
   ShapeBaseConvex convex;
   MatrixF convexTransform;
   S32 restCount;
   ParticleEmitter *dustEmitter;
   ParticleEmitter *damageEmitterList[VehicleData::VC_NUM_DAMAGE_EMITTERS];
   ParticleEmitter *splashEmitterList[VehicleData::VC_NUM_SPLASH_EMITTERS];
   /// A ghost whose first update placed it before it was added.
   bool placedByUpdate;
};
