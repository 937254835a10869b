/*
 * Simulates an undriven shape with a rigid body and keeps clients in step with the server. Each
 * tick either continues a warp towards a received state or runs a number of substeps, each
 * computing forces, resolving collisions, testing for rest and integrating; the result is then
 * copied to the scene object. The start and end of the tick are kept in delta, from which frames
 * are drawn. Ghosts receive a rounded state and the controlling client a full-precision one; both
 * readers check the numbers before touching the body, then rebuild the quantities derived from
 * them. A datablock must be set before anything is simulated.
 */
#include "game/rigidShape.h"

#include "console/console.h"
#include "core/bitStream.h"
#include "game/gameConnection.h"
#include "math/mathIO.h"
#include "platform/platformString.h"
#include "sim/netConnection.h"
#include "ts/tsShapeInstance.h"

#include <cmath>
#include <cstdlib>

ImplementNetObjectClass(RigidShape);

namespace
{
   /// The received rigid state is a usable number throughout.
   bool usable(const F32 *values, size_t count, F32 limit)
   {
      // The finiteness test is needed beside the limit: a NaN compares false with everything and
      // would pass the second test alone.
      for (size_t i = 0; i < count; i++)
         if (!std::isfinite(values[i]) || std::fabs(values[i]) > limit)
            return false;
      return true;
   }
}

RigidShape::RigidShape()
   : lastMove(NullMove), predictionCount(0), dataBlock(nullptr), inLiquid(false), restCount(0), frozen(false),
     placedByUpdate(false)
{
   // This bit is also in CollisionMask, so rigid shapes match the mask that other rigid shapes
   // collide against.
   mTypeMask |= VehicleObjectType;
   mNetFlags |= Ghostable;
   convex.object = this;
   convex.shapeBase = this;
   convex.hullIndex = 0;
}

RigidShape::~RigidShape()
{
   // Repeats what onRemove does, for an object destroyed without having gone through it.
   convex.clearWorkingList();
}

//-----------------------------------------------------------------------------
// Life cycle

bool RigidShape::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // A ghost placed by its first update keeps the state exactly as the
   // server sent it.
   if (!placedByUpdate)
      rigid.setTransform(mObjToWorld);
   // Equal rotations and a zero posVec describe a tick without motion, so a frame drawn before the
   // first tick has a valid state to work from.
   delta.rot[0] = rigid.orientation;
   delta.rot[1] = rigid.orientation;
   delta.pos = rigid.position;
   delta.posVec.set(0, 0, 0);

   const Point3F &scale = getScale();
   // The collision box is the object box scaled per axis; the scale is read here once, when the
   // object is added.
   convex.box = Box3F(mObjBox.min.x * scale.x, mObjBox.min.y * scale.y, mObjBox.min.z * scale.z,
                      mObjBox.max.x * scale.x, mObjBox.max.y * scale.y, mObjBox.max.z * scale.z);
   convex.transform = &convexTransform;
   convexTransform = mObjToWorld;
   ShapeBaseData *data = getShapeDataBlock();
   if (mShapeInstance && data && data->collisionDetails.size() > 0)
      convex.node = hullNode(*mShapeInstance->getShape(), data->collisionDetails[0]);
   enterScene();
   // The script callback runs once the object is in the scene; onRemove mirrors this by calling
   // script before leaving it.
   if (isServerObject())
      scriptOnAdd();
   return true;
}

void RigidShape::onRemove()
{
   convex.clearWorkingList();
   if (isServerObject())
      scriptOnRemove();
   leaveScene();
   Parent::onRemove();
}

bool RigidShape::onNewDataBlock(GameBaseData *db)
{
   // A datablock of another class is refused before any member changes, so the previous one stays
   // in use.
   RigidShapeData *data = dynamic_cast<RigidShapeData *>(db);
   if (!data || !Parent::onNewDataBlock(db))
      return false;
   dataBlock = data;
   // Mass must be stored before setSphereInertia, which derives the moments from it: a mass of 100
   // gives 40 about each axis.
   rigid.mass = data->mass;
   rigid.inverseMass = 1.0f / data->mass;
   rigid.friction = data->bodyFriction;
   rigid.restitution = data->bodyRestitution;
   rigid.setMassCentre(data->massCenter);
   rigid.setSphereInertia();
   if (isServerObject())
      scriptOnNewDataBlock();
   return true;
}

//-----------------------------------------------------------------------------
// Placement and script

void RigidShape::setTransform(const MatrixF &transform)
{
   // Unlike setPosition, this moves the body as well. Rest and contacts belong to the old place
   // and are dropped, while the momenta are kept.
   rigid.setTransform(transform);
   Parent::setTransform(transform);
   rigid.atRest = false;
   contacts.count = 0;
}

void RigidShape::setPosition(const Point3F &position, const QuaternionF &orientation)
{
   MatrixF transform;
   orientation.toMatrix(transform);
   transform.setPosition(position);
   // The parent's method is called directly, because this class's override would write the
   // placement back into the body and clear its rest flag and contacts.
   Parent::setTransform(transform);
}

void RigidShape::applyImpulse(const Point3F &point, const Point3F &impulse)
{
   Point3F r;
   // The impulse acts at a world point, so one off the mass centre also spins the body. No mask is
   // set here: the next simulated tick marks the position dirty.
   rigid.getOriginVector(point, r);
   rigid.applyImpulse(r, impulse);
}

void RigidShape::reset()
{
   rigid.clearForces();
   // Only the motion is removed. The next force pass clears the rest flag again, so an unsupported
   // body starts falling from zero speed.
   rigid.setAtRest();
}

void RigidShape::freezeSim(bool freeze)
{
   frozen = freeze;
   markDirty(FreezeMask);
}

//-----------------------------------------------------------------------------
// The tick

void RigidShape::processTick(const Move *move)
{
   Parent::processTick(move);
   if (!dataBlock)
      return;
   // During a warp only the scene object moves; the body already holds the received state and is
   // not stepped, nor is a prediction tick used up.
   if (RigidSimulation::advanceWarp(delta, getPosition()))
   {
      setPosition(delta.pos, delta.rot[1]);
      return;
   }
   if (!move)
   {
      if (isGhost())
      {
         // Without fresh updates a ghost repeats its last move until the count set by unpackUpdate
         // runs out, then stands still rather than drift further from the server.
         if (predictionCount <= 0)
            return;
         predictionCount--;
         move = &lastMove;
      }
      else
         move = &NullMove;
   }
   lastMove = *move;

   // Holds the starting position for now. After the steps it becomes start minus end: moving from
   // 10 to 12 leaves -2, so pos + posVec is the start again.
   delta.posVec = rigid.position;
   delta.rot[0] = rigid.orientation;
   // Gathered once per tick, ahead of the substeps, which all share it.
   RigidSimulation::updateWorkingCollisionSet(*this, convex, rigid, CollisionMask);
   const S32 steps = dataBlock->integration;
   // A count of 4 gives four steps of a quarter tick. A count below 1 leaves the body where it is
   // and avoids dividing by zero.
   if (steps >= 1)
   {
      const F32 dt = RigidSimulation::TickSeconds / F32(steps);
      for (S32 i = 0; i < steps; i++)
         updatePos(dt);
   }

   delta.pos = rigid.position;
   delta.posVec = delta.posVec.minus(delta.pos);
   delta.rot[1] = rigid.orientation;
   setPosition(delta.pos, delta.rot[1]);

   markDirty(PositionMask);
   updateLiquidState();
}

void RigidShape::updateForces(F32)
{
   rigid.atRest = false;
   const F32 gravity = Gravity * rigid.mass * getGravityMod();
   const Point3F &v = rigid.linearVelocity;
   Point3F force(0, 0, gravity);
   // Drag opposes the velocity, with its vertical part scaled separately: v.z = -2, vertFactor 0.5
   // and dragForce 10 push up with 10.
   force.subtractInPlace(Point3F(v.x, v.y, v.z * dataBlock->vertFactor).times(dataBlock->dragForce));
   force.addInPlace(getAppliedForce());
   // Gravity is negative, so subtracting a share of it lifts. For mass 100 and a gravity modifier
   // of 1 it is -2000; buoyancy 0.5 leaves -1000 and buoyancy 1 cancels it.
   force.z -= getBuoyancy() * gravity;
   force.subtractInPlace(v.times(getDrag()));
   rigid.force = force;
   rigid.turningMoment = rigid.angularMomentum.times(-getDrag());
}

void RigidShape::updatePos(F32 dt)
{
   // Taken before collisions change the velocity, so the sound and report calls below can compare
   // the two.
   const Point3F before = rigid.linearVelocity;
   rigid.clearForces();
   updateForces(dt);

   bool collided = false;
   if (!rigid.atRest && !frozen)
   {
      collided =
         RigidSimulation::updateCollision(*this, rigid, convex, convexTransform, collisionList, getTuning(), dt);
      RigidSimulation::testRest(rigid, collisionList, restCount, dt);
   }
   // Rest is checked again because testRest may just have set it; integrating then would let
   // gravity creep into a settled body.
   if (!rigid.atRest && !frozen)
      rigid.integrate(dt);

   const RigidSimulation::Tuning tuning = getTuning();
   if (isGhost())
      RigidSimulation::playStepSounds(*this, rigid, tuning, inLiquid, collided, before);
   else
      RigidSimulation::reportStep(*this, dataBlock, convex, rigid, tuning, inLiquid, collided, before);
}

RigidSimulation::Tuning RigidShape::getTuning() const
{
   const RigidShapeData &d = *dataBlock;
   // The values are matched to the fields of Tuning by position, so their order must follow its
   // declaration. dataBlock must be set, which processTick checks before stepping.
   return {d.collisionTol,
           d.contactTol,
           d.minImpactSpeed,
           d.softImpactSpeed,
           d.hardImpactSpeed,
           d.softImpactSound,
           d.hardImpactSound,
           d.waterSound,
           d.exitSplashSoundVelocity,
           d.softSplashSoundVelocity,
           d.mediumSplashSoundVelocity,
           d.hardSplashSoundVelocity};
}

//-----------------------------------------------------------------------------
// Frames

void RigidShape::interpolateTick(F32 dt)
{
   Parent::interpolateTick(dt);
   MatrixF drawn;
   RigidSimulation::interpolate(delta, dt, drawn);
   // Only the render matrix changes, so drawing between ticks does not disturb the simulated
   // state.
   setRenderMatrix(drawn);
   delta.dt = dt;
}

void RigidShape::advanceTime(F32 dt)
{
   Parent::advanceTime(dt);
   if (!dataBlock)
      return;
   // The offset is pulled back towards zero while the velocity drives it backwards, settling at
   // -velocity * cameraLag / cameraDecay. With velocity 10, lag 2 and decay 10 that is -2.
   const Point3F pull =
      cameraLagOffset.times(dataBlock->cameraDecay).plus(rigid.linearVelocity.times(dataBlock->cameraLag));
   cameraLagOffset.subtractInPlace(pull.times(dt));
}

void RigidShape::getCameraParameters(F32 *minDist, F32 *maxDist, Point3F *offset, MatrixF *rotation)
{
   *minDist = dataBlock ? dataBlock->cameraMinDist : 0.2f;
   *maxDist = dataBlock ? dataBlock->cameraMaxDist : 0.0f;
   offset->set(0, 0, dataBlock ? dataBlock->cameraOffset : 0.0f);
   rotation->identity();
}

void RigidShape::getCameraTransform(F32 *pos, MatrixF *transform)
{
   const bool roll = !dataBlock || dataBlock->cameraRoll;
   RigidSimulation::getChaseCameraTransform(*this, pos, roll, cameraLagOffset, transform);
}

//-----------------------------------------------------------------------------
// Replication (rigidShape.h)

U32 RigidShape::packUpdate(NetConnection *connection, U32 mask, BitStream *stream)
{
   const U32 kept = Parent::packUpdate(connection, mask, stream);
   GameConnection *controller = getControllingClient();
   // The controlling client gets its state from writePacketData instead, but still needs the
   // initial update to place its ghost. The null test keeps an uncontrolled shape from matching a
   // null connection.
   if (stream->writeBit(controller && controller == connection && !(mask & InitialUpdateMask)))
      return kept;
   lastMove.pack(*stream);
   if (stream->writeBit(mask & PositionMask))
   {
      stream->writePackedPoint(rigid.position, 0.01f);
      mathWriteFloat4(*stream, &rigid.orientation.x);
      // Momenta are sent rather than velocities, because the receiver derives the velocities from
      // them.
      stream->writePoint3F(rigid.linearMomentum);
      stream->writePoint3F(rigid.angularMomentum);
      stream->writeBit(rigid.atRest);
   }
   if (stream->writeBit(mask & FreezeMask))
      stream->writeBit(frozen);
   return kept;
}

void RigidShape::unpackUpdate(NetConnection *connection, BitStream *stream)
{
   Parent::unpackUpdate(connection, stream);
   // The packet error is tested first, so that no further bits are read after the parent has
   // failed.
   if (NetConnection::getPacketError()[0] || stream->readBit())
      return;
   lastMove.unpack(*stream);
   if (stream->readBit())
   {
      // The old orientation and speed must be saved before the body is overwritten, as the warp
      // starts from them.
      delta.warpRot[0] = rigid.orientation;
      predictionCount = PredictionTicks;
      const F32 previousSpeed = rigid.linearVelocity.length();
      Point3F position, linearMomentum, angularMomentum;
      QuaternionF orientation;
      stream->readPackedPoint(&position, 0.01f);
      mathReadFloat4(*stream, &orientation.x);
      stream->readPoint3F(&linearMomentum);
      stream->readPoint3F(&angularMomentum);
      const bool atRest = stream->readBit();
      const F32 values[] = {position.x, position.y, position.z, orientation.x, orientation.y, orientation.z,
                            orientation.w, linearMomentum.x, linearMomentum.y, linearMomentum.z,
                            angularMomentum.x, angularMomentum.y, angularMomentum.z};
      // A state that is no number (a corrupt packet) would poison the
      // simulation for good: the update is refused.
      if (!usable(values, sizeof(values) / sizeof(values[0]), 1e6f))
      {
         if (connection)
            connection->setPacketError("Invalid packet RigidShape::unpackUpdate()");
         return;
      }
      rigid.position = position;
      rigid.orientation = orientation;
      rigid.linearMomentum = linearMomentum;
      rigid.angularMomentum = angularMomentum;
      rigid.atRest = atRest;
      // Angular velocity is computed through the world tensor, so the tensor has to be rebuilt
      // from the new orientation first.
      rigid.updateInertialTensor();
      rigid.updateVelocity();
      // The contacts' lever arms are measured from the world mass centre:
      // left where it was, the client's next step would differ from the
      // server's.
      rigid.updateMassCentre();
      if (isProperlyAdded())
         RigidSimulation::setUpWarp(delta, rigid, position, orientation, previousSpeed);
      else
      {
         // A ghost not yet added has nothing on screen to blend from, so it is placed outright
         // with no warp pending.
         delta.dt = 0;
         delta.pos = position;
         delta.posVec.set(0, 0, 0);
         delta.rot[0] = orientation;
         delta.rot[1] = orientation;
         delta.warpTicks = 0;
         delta.warpCount = 0;
         setPosition(position, orientation);
         placedByUpdate = true;
      }
   }
   if (stream->readBit())
      frozen = stream->readBit();
}

void RigidShape::writePacketData(GameConnection *connection, BitStream *stream)
{
   Parent::writePacketData(connection, stream);
   // Position goes as full floats, since it becomes the stream's reference point below; the reader
   // must set the identical point for later relative data to decode correctly.
   stream->writePoint3F(rigid.position);
   mathWriteFloat4(*stream, &rigid.orientation.x);
   stream->writePoint3F(rigid.linearMomentum);
   stream->writePoint3F(rigid.angularMomentum);
   stream->writeBit(rigid.atRest);
   stream->writeBit(contacts.count == 0);
   stream->writeBit(frozen);
   stream->setReferencePoint(rigid.position);
}

void RigidShape::readPacketData(GameConnection *connection, BitStream *stream)
{
   Parent::readPacketData(connection, stream);
   if (NetConnection::getPacketError()[0])
      return;
   Point3F position, linearMomentum, angularMomentum;
   QuaternionF orientation;
   stream->readPoint3F(&position);
   mathReadFloat4(*stream, &orientation.x);
   stream->readPoint3F(&linearMomentum);
   stream->readPoint3F(&angularMomentum);
   const bool atRest = stream->readBit();
   const bool noContacts = stream->readBit();
   const bool isFrozen = stream->readBit();
   const F32 values[] = {position.x,       position.y,       position.z,        orientation.x,
                         orientation.y,    orientation.z,    orientation.w,     linearMomentum.x,
                         linearMomentum.y, linearMomentum.z, angularMomentum.x, angularMomentum.y,
                         angularMomentum.z};
   // This limit is close to the largest F32, so in practice it refuses NaN and infinity, where the
   // ghost update stops at a million.
   if (!usable(values, sizeof(values) / sizeof(values[0]), 3.4e38f))
   {
      if (connection)
         connection->setPacketError("Invalid packet RigidShape::readPacketData()");
      return;
   }
   rigid.position = position;
   rigid.orientation = orientation;
   rigid.linearMomentum = linearMomentum;
   rigid.angularMomentum = angularMomentum;
   rigid.atRest = atRest;
   if (noContacts)
      contacts.count = 0;
   frozen = isFrozen;
   stream->setReferencePoint(rigid.position);
   // Same order as in unpackUpdate. No warp is set up, and the scene object follows at the next
   // simulated tick.
   rigid.updateInertialTensor();
   rigid.updateVelocity();
   rigid.updateMassCentre();
}

//-----------------------------------------------------------------------------
// Script methods

ConsoleMethod(RigidShape, reset, void, 2, 2, "")
{
   object->reset();
}

ConsoleMethod(RigidShape, freezeSim, void, 3, 3, "")
{
   // The argument counts include two leading entries, so the first script argument is argv[2].
   object->freezeSim(strToBool(argv[2]));
}
