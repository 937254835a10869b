/*
 * Runs a simulated vehicle on server and client with the same rigid-body steps. Each tick
 * processTick picks a move, turns it into steering, throttle and jet state, gathers nearby
 * convexes, runs the datablock's number of sub-steps and copies the result to the object's
 * transform. State travels two ways: packUpdate feeds ghosts, which predict for a while and warp
 * to what they receive, and writePacketData feeds the controlling client. delta holds the drawn
 * motion between ticks. Forces, the collision mask and AI moves come from hooks that do nothing
 * here.
 */
#include "game/vehicles/vehicle.h"

#include "audio/audio.h"
#include "console/console.h"
#include "console/consoleTypes.h"
#include "core/bitStream.h"
#include "game/gameConnection.h"
#include "math/mathIO.h"
#include "math/mathRoutineTable.h"
#include "sim/container.h"
#include "ts/tsShapeInstance.h"

#include <cmath>
#include <cstdio>

ImplementNetObjectClass(Vehicle);

namespace
{
   F32 clampSteering(F32 value, F32 limit)
   {
      return value < -limit ? -limit : (value > limit ? limit : value);
   }

   void transformOf(const Point3F &position, const QuaternionF &orientation, MatrixF &out)
   {
      orientation.toMatrix(out);
      out.setPosition(position);
   }
}

Vehicle::Vehicle()
   : lastMove(NullMove), predictionCount(0), dataBlock(nullptr), inLiquid(false), waterWakeHandle(NullAudioHandle),
     throttle(0), jetting(false), disableMove(false), restCount(0), dustEmitter(nullptr), placedByUpdate(false)
{
   mTypeMask |= VehicleObjectType;
   for (ParticleEmitter *&emitter : damageEmitterList)
      emitter = nullptr;
   for (ParticleEmitter *&emitter : splashEmitterList)
      emitter = nullptr;
   convex.object = this;
   convex.shapeBase = this;
   convex.hullIndex = 0;
}

Vehicle::~Vehicle()
{
   convex.clearWorkingList();
}

void Vehicle::declareFields()
{
   Parent::declareFields();
   addField("disableMove", TypeBool, FieldOffset(disableMove, Vehicle));
}

//-----------------------------------------------------------------------------
// Life cycle

bool Vehicle::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // A ghost placed by its first update keeps the state exactly as the
   // server sent it: the orientation rebuilt from the matrix would differ
   // in its last bits, and the two sides would drift apart.
   if (!placedByUpdate)
      rigid.setTransform(mObjToWorld);
   // Both ends of the drawn motion are the same, so interpolate gives this place for any dt until
   // the first tick.
   delta.rot[0] = rigid.orientation;
   delta.rot[1] = rigid.orientation;
   delta.pos = rigid.position;
   delta.posVec.set(0, 0, 0);

   const Point3F &scale = getScale();
   convex.box = Box3F(mObjBox.min.x * scale.x, mObjBox.min.y * scale.y, mObjBox.min.z * scale.z,
                      mObjBox.max.x * scale.x, mObjBox.max.y * scale.y, mObjBox.max.z * scale.z);
   // The convex follows its own matrix, which updateCollision sets from the rigid state in each
   // step, and not the object's transform.
   convex.transform = &convexTransform;
   convexTransform = mObjToWorld;
   ShapeBaseData *data = getShapeDataBlock();
   if (mShapeInstance && data && data->collisionDetails.size() > 0)
      convex.node = hullNode(*mShapeInstance->getShape(), data->collisionDetails[0]);
   enterScene();
   if (isGhost())
      createEmitters();
   if (isServerObject())
      scriptOnAdd();
   return true;
}

void Vehicle::onRemove()
{
   convex.clearWorkingList();
   releaseEmitters();
   if (isServerObject())
      scriptOnRemove();
   leaveScene();
   Parent::onRemove();
}

bool Vehicle::onNewDataBlock(GameBaseData *db)
{
   VehicleData *data = dynamic_cast<VehicleData *>(db);
   if (!data || !Parent::onNewDataBlock(db))
      return false;
   dataBlock = data;
   rigid.mass = data->mass;
   // The mass must not be zero, as it is divided by here.
   rigid.inverseMass = 1.0f / data->mass;
   rigid.friction = data->bodyFriction;
   rigid.restitution = data->bodyRestitution;
   rigid.setMassCentre(data->massCenter);
   rigid.setSphereInertia();
   return true;
}

//-----------------------------------------------------------------------------
// Placement

void Vehicle::setTransform(const MatrixF &transform)
{
   // A placement from outside: the simulation takes the new state, wakes and forgets its contacts.
   // The simulation's own results go through setPosition instead.
   rigid.setTransform(transform);
   Parent::setTransform(transform);
   rigid.atRest = false;
   contacts.count = 0;
}

void Vehicle::setPosition(const Point3F &position, const QuaternionF &orientation)
{
   MatrixF transform;
   transformOf(position, orientation, transform);
   // Calls the parent's version, since the override would rebuild the rigid state from the matrix,
   // changing its last bits, and would wake a resting body on each tick.
   Parent::setTransform(transform);
}

void Vehicle::applyImpulse(const Point3F &point, const Point3F &impulse)
{
   Point3F r;
   rigid.getOriginVector(point, r);
   rigid.applyImpulse(r, impulse);
}

void Vehicle::suspendCollision()
{
   Parent::suspendCollision();
   // Passengers go with the vehicle, so its queries do not hit them. The mounted set must stay the
   // same until the matching resumeCollision.
   for (S32 i = 0; i < getMountedObjectCount(); i++)
      getMountedObject(i)->suspendCollision();
}

void Vehicle::resumeCollision()
{
   Parent::resumeCollision();
   for (S32 i = 0; i < getMountedObjectCount(); i++)
      getMountedObject(i)->resumeCollision();
}

bool Vehicle::mountObject(ShapeBase *object, U32 node)
{
   if (!Parent::mountObject(object, node))
      return false;
   // A passenger's hull is no obstacle of the vehicle it rides.
   ConvexWorkingLink *link = convex.workingList.workNext;
   while (link != &convex.workingList)
   {
      ConvexWorkingLink *next = link->workNext;
      if (link->convex->object == object)
         ConvexWorkingLink::release(link);
      link = next;
   }
   return true;
}

void Vehicle::setEnergyLevel(F32 energy)
{
   Parent::setEnergyLevel(energy);
   markDirty(EnergyMask);
}

//-----------------------------------------------------------------------------
// The kinds' hooks

void Vehicle::updateMove(const Move *move)
{
   lastMove = *move;
   if (mDamageState == Enabled)
   {
      setImageTriggerState(0, move->trigger[0]);
      setImageTriggerState(1, move->trigger[1]);
   }
   // With disableMove set the throttle keeps its last value; steering and jets still respond.
   if (!disableMove)
      throttle = move->y;
   const F32 limit = dataBlock->maxSteeringAngle;
   // Tested by address: only the shared NullMove centres the steering. A move that is merely all
   // zeros, or a copy such as aiMove, adds nothing and holds the present angle.
   if (move == &NullMove)
      steering.set(0, 0);
   else
   {
      // Steering builds up from tick to tick: at 0.7 with a limit of 0.785, a yaw of 0.2 gives
      // 0.785.
      steering.x = clampSteering(steering.x + move->yaw, limit);
      steering.y = clampSteering(steering.y + move->pitch, limit);
   }

   if (!move->trigger[3])
      jetting = false;
   else
   {
      // minJetEnergy is needed only to start. With a minimum of 10 and a drain of 3, energy 11
      // runs 8, 5, 2, then 0 with the jets off, and they stay off until 10 is reached again.
      if (!jetting && getEnergyLevel() >= dataBlock->minJetEnergy)
         jetting = true;
      if (jetting)
      {
         const F32 energy = getEnergyLevel() - dataBlock->jetEnergyDrain;
         if (energy < 0)
         {
            setEnergyLevel(0);
            jetting = false;
         }
         else
            setEnergyLevel(energy);
      }
   }
}

void Vehicle::updateForces(F32)
{
}

U32 Vehicle::getCollisionMask()
{
   return 0;
}

bool Vehicle::getAIMove(Move *)
{
   return false;
}

//-----------------------------------------------------------------------------
// The tick

void Vehicle::processTick(const Move *move)
{
   Parent::processTick(move);
   if (!dataBlock)
      return;

   Move aiMove = NullMove;
   if (isServerObject() && getAIMove(&aiMove))
      move = &aiMove;

   // While a warp runs the simulation waits: rigid already holds the received state and only the
   // object's transform walks towards it.
   if (RigidSimulation::advanceWarp(delta, getPosition()))
   {
      setPosition(delta.pos, delta.rot[1]);
      return;
   }

   if (!move)
   {
      if (isGhost())
      {
         // predictionCount is refilled by each received state, so a ghost without news repeats its
         // last move for that many ticks and then stops being simulated.
         if (predictionCount <= 0)
            return;
         predictionCount--;
         move = &lastMove;
      }
      else
         move = &NullMove;
   }
   updateMove(move);

   // posVec holds the start position for now; after the steps it becomes start minus end, so that
   // interpolate at dt 1 gives the start.
   delta.posVec = rigid.position;
   delta.rot[0] = rigid.orientation;
   RigidSimulation::updateWorkingCollisionSet(*this, convex, rigid, getCollisionMask());
   const S32 steps = dataBlock->integration;
   if (steps >= 1)
   {
      // integration splits the tick: 4 gives four steps of a quarter tick each, and below 1 the
      // body does not move.
      const F32 dt = TickSeconds / F32(steps);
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

void Vehicle::updatePos(F32 dt)
{
   // Taken ahead of forces and impacts, so the sounds and reports see the change over the whole
   // step.
   const Point3F before = rigid.linearVelocity;
   rigid.clearForces();
   updateForces(dt);

   bool collided = false;
   if (!rigid.atRest)
   {
      collided = updateCollision(dt);
      RigidSimulation::testRest(rigid, collisionList, restCount, dt);
   }
   if (!rigid.atRest)
      rigid.integrate(dt);

   const RigidSimulation::Tuning tuning = getTuning();
   // Each side keeps its own inLiquid: a ghost switches it at 0.8 coverage, the server as soon as
   // coverage is not zero.
   if (isGhost())
      RigidSimulation::playStepSounds(*this, rigid, tuning, inLiquid, collided, before);
   else
      RigidSimulation::reportStep(*this, dataBlock, convex, rigid, tuning, inLiquid, collided, before);
}

RigidSimulation::Tuning Vehicle::getTuning() const
{
   const VehicleData &d = *dataBlock;
   // Filled by position, so the order must match the fields of Tuning; two swapped floats would
   // compile without complaint. waterSound points into the datablock, so the result must not
   // outlive it.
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
// Collision

bool Vehicle::updateCollision(F32 dt)
{
   return RigidSimulation::updateCollision(*this, rigid, convex, convexTransform, collisionList, getTuning(), dt);
}

//-----------------------------------------------------------------------------
// Replication (vehicle.h)

void Vehicle::interpolateTick(F32 dt)
{
   Parent::interpolateTick(dt);
   MatrixF drawn;
   RigidSimulation::interpolate(delta, dt, drawn);
   setRenderMatrix(drawn);
   // setUpWarp needs the fraction last drawn to find where the body is on screen.
   delta.dt = dt;
}

bool Vehicle::sendsPassengerEnergy(NetConnection *connection) const
{
   for (S32 i = 0; i < getMountedObjectCount(); i++)
   {
      GameConnection *client = getMountedObject(i)->getControllingClient();
      // The first passenger on this connection decides. A rider who controls something other than
      // this vehicle gets its energy; one who controls the vehicle itself does not.
      if (client && client == connection)
         return client->getControlObject() != this;
   }
   return false;
}

U32 Vehicle::packUpdate(NetConnection *connection, U32 mask, BitStream *stream)
{
   const U32 kept = Parent::packUpdate(connection, mask, stream);
   stream->writeBit(jetting);
   GameConnection *controller = getControllingClient();
   // The controlling client gets its state from writePacketData, so the rest is left out for it,
   // except in the initial update. The jet bit goes ahead of this to each receiver.
   if (stream->writeBit(controller && controller == connection && !(mask & InitialUpdateMask)))
      return kept;

   const F32 limit = dataBlock ? dataBlock->maxSteeringAngle : 0.785f;
   // Maps -limit..limit to 0..1: with a limit of 0.785, centred steering is sent as 0.5.
   // unpackUpdate inverts this, so both must use the same limit, fallback included.
   stream->writeUnitFloat((steering.x + limit) / (2 * limit), 9);
   stream->writeUnitFloat((steering.y + limit) / (2 * limit), 9);
   lastMove.pack(*stream);
   if (stream->writeBit(mask & PositionMask))
   {
      stream->writePackedPoint(rigid.position, 0.01f);
      mathWriteFloat4(*stream, &rigid.orientation.x);
      stream->writePoint3F(rigid.linearMomentum);
      stream->writePoint3F(rigid.angularMomentum);
      stream->writeBit(rigid.atRest);
   }
   if (stream->writeBit((mask & EnergyMask) && sendsPassengerEnergy(connection)))
   {
      F32 fraction = getEnergyValue();
      stream->writeUnitFloat(fraction < 0 ? 0 : (fraction > 1 ? 1 : fraction), 8);
   }
   return kept;
}

void Vehicle::unpackUpdate(NetConnection *connection, BitStream *stream)
{
   Parent::unpackUpdate(connection, stream);
   jetting = stream->readBit();
   if (stream->readBit())
      return;

   const F32 limit = dataBlock ? dataBlock->maxSteeringAngle : 0.785f;
   // Rounding may carry a value just past the limit.
   steering.x = clampSteering(stream->readUnitFloat(9) * 2 * limit - limit, limit);
   steering.y = clampSteering(stream->readUnitFloat(9) * 2 * limit - limit, limit);
   lastMove.unpack(*stream);
   if (stream->readBit())
   {
      delta.warpRot[0] = rigid.orientation;
      predictionCount = PredictionTicks;
      // Read before the new state overwrites the velocity, for the mean speed in setUpWarp.
      const F32 previousSpeed = rigid.linearVelocity.length();
      Point3F position;
      QuaternionF orientation;
      Point3F linearMomentum, angularMomentum;
      stream->readPackedPoint(&position, 0.01f);
      mathReadFloat4(*stream, &orientation.x);
      stream->readPoint3F(&linearMomentum);
      stream->readPoint3F(&angularMomentum);
      const bool atRest = stream->readBit();
      // A state that is no number (a corrupt packet) would poison the
      // simulation for good: the update is refused.
      const F32 values[] = {position.x, position.y, position.z, orientation.x, orientation.y, orientation.z,
                            orientation.w, linearMomentum.x, linearMomentum.y, linearMomentum.z,
                            angularMomentum.x, angularMomentum.y, angularMomentum.z};
      for (F32 value : values)
         if (!std::isfinite(value) || std::fabs(value) > 1e6f)
         {
            // Nothing of the rigid state has been written yet, so the old motion stands; the jets,
            // steering and move read above keep their new values.
            if (connection)
               connection->setPacketError("Invalid packet Vehicle::unpackUpdate()");
            return;
         }
      rigid.position = position;
      rigid.orientation = orientation;
      rigid.linearMomentum = linearMomentum;
      rigid.angularMomentum = angularMomentum;
      rigid.atRest = atRest;
      // The tensor depends on the new orientation and the angular velocity on the tensor, hence
      // this order.
      rigid.updateInertialTensor();
      rigid.updateVelocity();
      if (isProperlyAdded())
         RigidSimulation::setUpWarp(delta, rigid, position, orientation, previousSpeed);
      else
      {
         // A ghost not yet added has no drawn place to walk from: it is put straight at the
         // target, and placedByUpdate tells onAdd to leave the rigid state alone.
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
      rigid.updateMassCentre();
   }
   if (stream->readBit())
   {
      const F32 fraction = stream->readUnitFloat(8);
      ShapeBaseData *data = getShapeDataBlock();
      setEnergyLevel(fraction * (data ? data->maxEnergy : 0));
   }
}

//-----------------------------------------------------------------------------
// Control state (vehicle.h)

void Vehicle::writePacketData(GameConnection *connection, BitStream *stream)
{
   Parent::writePacketData(connection, stream);
   stream->write(steering.x);
   stream->write(steering.y);
   // Sent without the 0.01 packing of packUpdate, so that the client predicts from the same state
   // the server holds.
   stream->writePoint3F(rigid.position);
   mathWriteFloat4(*stream, &rigid.orientation.x);
   stream->writePoint3F(rigid.linearMomentum);
   stream->writePoint3F(rigid.angularMomentum);
   stream->writeBit(rigid.atRest);
   stream->writeBit(contacts.count == 0);
   stream->writeBit(disableMove);
   // readPacketData sets the same reference point at the same place in the stream, as positions
   // packed against it later must decode alike.
   stream->setReferencePoint(rigid.position);
}

void Vehicle::readPacketData(GameConnection *connection, BitStream *stream)
{
   Parent::readPacketData(connection, stream);
   // Read into locals first, so that a refused packet leaves the steering and the rigid state as
   // they were.
   Point2F steer;
   stream->read(&steer.x);
   stream->read(&steer.y);
   Point3F position, linearMomentum, angularMomentum;
   QuaternionF orientation;
   stream->readPoint3F(&position);
   mathReadFloat4(*stream, &orientation.x);
   stream->readPoint3F(&linearMomentum);
   stream->readPoint3F(&angularMomentum);
   const bool atRest = stream->readBit();
   const bool noContacts = stream->readBit();
   const bool moveDisabled = stream->readBit();
   const F32 values[] = {steer.x,       steer.y,       position.x,        position.y,        position.z,
                         orientation.x, orientation.y, orientation.z,     orientation.w,     linearMomentum.x,
                         linearMomentum.y, linearMomentum.z, angularMomentum.x, angularMomentum.y, angularMomentum.z};
   for (F32 value : values)
      if (!std::isfinite(value))
      {
         if (connection)
            connection->setPacketError("Invalid packet Vehicle::readPacketData()");
         return;
      }
   const F32 limit = dataBlock ? dataBlock->maxSteeringAngle : 0.785f;
   steering.set(clampSteering(steer.x, limit), clampSteering(steer.y, limit));
   rigid.position = position;
   rigid.orientation = orientation;
   rigid.linearMomentum = linearMomentum;
   rigid.angularMomentum = angularMomentum;
   rigid.atRest = atRest;
   if (noContacts)
      contacts.count = 0;
   disableMove = moveDisabled;
   stream->setReferencePoint(rigid.position);
   rigid.updateInertialTensor();
   rigid.updateVelocity();
   rigid.updateMassCentre();
}

//-----------------------------------------------------------------------------
// The chase camera

void Vehicle::advanceTime(F32 dt)
{
   Parent::advanceTime(dt);
   if (!dataBlock)
      return;
   updateDustTrail(dt);
   updateDamageSmoke(dt);
   updateWaterEffects(dt);
   // The offset drifts against the velocity and decays towards zero. At a steady speed of 20 with
   // cameraLag 0.1 and cameraDecay 2 it settles at -20 * 0.1 / 2 = -1, one unit behind the
   // vehicle.
   const Point3F pull =
      cameraLagOffset.times(dataBlock->cameraDecay).plus(rigid.linearVelocity.times(dataBlock->cameraLag));
   cameraLagOffset.subtractInPlace(pull.times(dt));
}

void Vehicle::getCameraParameters(F32 *minDist, F32 *maxDist, Point3F *offset, MatrixF *rotation)
{
   ShapeBaseData *data = getShapeDataBlock();
   *minDist = data ? data->cameraMinDist : 0.2f;
   *maxDist = data ? data->cameraMaxDist : 0.0f;
   // The chase camera adds this in world axes, so the lift stays upright when the vehicle rolls.
   offset->set(0, 0, dataBlock ? dataBlock->cameraOffset : 0.0f);
   rotation->identity();
}

void Vehicle::getCameraTransform(F32 *pos, MatrixF *transform)
{
   const bool roll = !dataBlock || dataBlock->cameraRoll;
   RigidSimulation::getChaseCameraTransform(*this, pos, roll, cameraLagOffset, transform);
}
