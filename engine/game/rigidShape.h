// RigidShape: a shape nobody drives - a crate, a barrel, a loose prop - that
// falls, tumbles, floats and is pushed by impulses. It is simulated with a
// rigid body through the same steps as the vehicles (RigidSimulation), but
// applies no moves: its only forces are gravity, a velocity drag with a
// vertical factor, the applied force of physical zones, buoyancy and the
// liquid's drag.
//
// Invariants a caller must know:
// - Every force pass clears the at-rest flag; a body with contacts that
//   passes the rest test is put to rest again in each step, so a crate
//   resting on the ground stays still.
// - freezeSim(true) stops collision and integration (the forces are still
//   computed); the momenta are kept, so unfreezing resumes the motion.
// - Server and client run the same float code on the same state.
//
// Ghost update (packUpdate; unpackUpdate reads the same), after ShapeBase's:
//   1 bit   skip: the receiver controls this shape and the update is not the
//           initial one; nothing more follows
//   move    lastMove (Move::pack)
//   1 bit   position (mask PositionMask); then the rigid position as a
//           packed point (scale 0.01), orientation 4 x F32, linear and
//           angular momentum 3 x F32 each, 1 bit at rest
//   1 bit   frozen changed (mask FreezeMask); then 1 bit frozen
// Control state (writePacketData; readPacketData reads the same), after
// ShapeBase's:
//   F32     rigid position x y z, orientation x y z w, linear and angular
//           momentum x y z each
//   1 bit   at rest; 1 bit no contacts; 1 bit frozen
// A state that is no number is refused with the packet error
// "Invalid packet RigidShape::unpackUpdate()" or
// "Invalid packet RigidShape::readPacketData()".
#pragma once
#include "collision/collision.h"
#include "game/moveManager.h"
#include "game/rigid.h"
#include "game/rigidShapeData.h"
#include "game/shapeBase.h"
#include "game/shapeBaseConvex.h"
#include "game/vehicles/rigidSimulation.h"

class RigidShape : public ShapeBase
{
   DeclareConsoleClass(RigidShape, ShapeBase);

public:
   enum
   {
      PositionMask = 0x2000000,
      FreezeMask = 0x8000000,
   };
   enum
   {
      /// Terrain, interiors, static shapes, players, vehicles, vehicle
      /// blockers and static TS shapes.
      CollisionMask = 0x0103600C,
      VehicleObjectType = 0x10000,
      /// Ticks a ghost runs on its last move without an update.
      PredictionTicks = 30,
   };
   static constexpr F32 Gravity = -20.0f;

   RigidShape();
   ~RigidShape() override;

   bool onAdd() override;
   void onRemove() override;
   bool onNewDataBlock(GameBaseData *db) override;
   void processTick(const Move *move) override;
   void interpolateTick(F32 delta) override;
   void advanceTime(F32 dt) override;
   U32 packUpdate(NetConnection *connection, U32 mask, BitStream *stream) override;
   void unpackUpdate(NetConnection *connection, BitStream *stream) override;
   void writePacketData(GameConnection *connection, BitStream *stream) override;
   void readPacketData(GameConnection *connection, BitStream *stream) override;
   void getCameraParameters(F32 *minDist, F32 *maxDist, Point3F *offset, MatrixF *rotation) override;
   void getCameraTransform(F32 *pos, MatrixF *transform) override;

   void setTransform(const MatrixF &transform) override;
   Point3F getVelocity() const override { return rigid.linearVelocity; }
   void applyImpulse(const Point3F &point, const Point3F &impulse) override;

   /// The script methods' work: stops the body for the current step.
   void reset();
   void freezeSim(bool frozen);
   bool isFrozen() const { return frozen; }

   RigidShapeData *getRigidData() const { return dataBlock; }
   const VehicleDelta &getDelta() const { return delta; }
   const CollisionContactList &getCollisionList() const { return collisionList; }
   const Point3F &getCameraLagOffset() const { return cameraLagOffset; }

   RigidBody rigid;

protected:
   void updateForces(F32 dt);
   void updatePos(F32 dt);
   /// Places the scene object without touching the rigid body.
   void setPosition(const Point3F &position, const QuaternionF &orientation);
   RigidSimulation::Tuning getTuning() const;

   Move lastMove;
   VehicleDelta delta;
   S32 predictionCount;
   RigidShapeData *dataBlock;
   bool inLiquid;
   Point3F cameraLagOffset;
   CollisionContactList collisionList;
   CollisionContactList contacts;
   ShapeBaseConvex convex;
   MatrixF convexTransform;
   S32 restCount;
   bool frozen;
   /// A ghost whose first update placed it before it was added.
   bool placedByUpdate;
};
