#include "game/vehicles/vehicle.h"

#include "audio/audio.h"
#include "console/console.h"
#include "console/consoleTypes.h"
#include "core/bitStream.h"
#include "game/gameConnection.h"
#include "game/item.h"
#include "game/trigger.h"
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
   delta.rot[0] = rigid.orientation;
   delta.rot[1] = rigid.orientation;
   delta.pos = rigid.position;
   delta.posVec.set(0, 0, 0);

   const Point3F &scale = getScale();
   convex.box = Box3F(mObjBox.min.x * scale.x, mObjBox.min.y * scale.y, mObjBox.min.z * scale.z,
                      mObjBox.max.x * scale.x, mObjBox.max.y * scale.y, mObjBox.max.z * scale.z);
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
   rigid.setTransform(transform);
   Parent::setTransform(transform);
   rigid.atRest = false;
   contacts.count = 0;
}

void Vehicle::setPosition(const Point3F &position, const QuaternionF &orientation)
{
   MatrixF transform;
   transformOf(position, orientation, transform);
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
   if (!disableMove)
      throttle = move->y;
   const F32 limit = dataBlock->maxSteeringAngle;
   if (move == &NullMove)
      steering.set(0, 0);
   else
   {
      steering.x = clampSteering(steering.x + move->yaw, limit);
      steering.y = clampSteering(steering.y + move->pitch, limit);
   }

   if (!move->trigger[3])
      jetting = false;
   else
   {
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

   if (delta.warpCount < delta.warpTicks)
   {
      delta.warpCount++;
      delta.pos = getPosition().plus(delta.warpOffset);
      delta.rot[0] = delta.rot[1];
      delta.rot[1].slerp(delta.warpRot[0], delta.warpRot[1], F32(delta.warpCount) / F32(delta.warpTicks));
      setPosition(delta.pos, delta.rot[1]);
      delta.posVec = delta.warpOffset.times(-1.0f);
      return;
   }

   if (!move)
   {
      if (isGhost())
      {
         if (predictionCount <= 0)
            return;
         predictionCount--;
         move = &lastMove;
      }
      else
         move = &NullMove;
   }
   updateMove(move);

   delta.posVec = rigid.position;
   delta.rot[0] = rigid.orientation;
   updateWorkingCollisionSet(getCollisionMask());
   const S32 steps = dataBlock->integration;
   if (steps >= 1)
   {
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

void Vehicle::updateWorkingCollisionSet(U32 mask)
{
   Box3F box = convex.getBoxInTransform(getTransform(), getScale());
   const F32 len = ((rigid.linearVelocity.length() + 50.0f) * TickSeconds) * 1.1f + 0.1f;
   box.min.subtractInPlace(Point3F(len, len, len));
   box.max.addInPlace(Point3F(len, len, len));
   suspendCollision();
   convex.rebuildWorkingList(box, mask);
   resumeCollision();
}

void Vehicle::updatePos(F32 dt)
{
   const Point3F before = rigid.linearVelocity;
   rigid.clearForces();
   updateForces(dt);

   bool collided = false;
   if (!rigid.atRest)
   {
      collided = updateCollision(dt);
      if (collisionList.count != 0)
      {
         const F32 energy = rigid.getKineticEnergy();
         const F32 fall = 20.0f * dt;
         const F32 k = 0.5f * rigid.mass * fall * fall;
         if (k * 0.5f > energy && ++restCount > RestSteps)
            rigid.setAtRest();
      }
      else
         restCount = 0;
   }
   if (!rigid.atRest)
      rigid.integrate(dt);

   if (isGhost())
      playStepSounds(collided, before);
   else
      reportStep(collided, before);
}

void Vehicle::playStepSounds(bool collided, const Point3F &before)
{
   if (collided)
   {
      const F32 change = rigid.linearVelocity.minus(before).length();
      AudioProfile *sound = nullptr;
      if (change >= dataBlock->hardImpactSpeed)
         sound = dataBlock->hardImpactSound;
      else if (change >= dataBlock->softImpactSpeed)
         sound = dataBlock->softImpactSound;
      if (sound)
         alxPlayProfile(sound, &getTransform());
   }

   const F32 speed = rigid.linearVelocity.length();
   AudioProfile *const *sounds = dataBlock->waterSound;
   if (!inLiquid && mWaterCoverage >= 0.8f)
   {
      AudioProfile *sound = nullptr;
      if (speed >= dataBlock->hardSplashSoundVelocity)
         sound = sounds[VehicleData::ImpactHard];
      else if (speed >= dataBlock->mediumSplashSoundVelocity)
         sound = sounds[VehicleData::ImpactMedium];
      else if (speed >= dataBlock->softSplashSoundVelocity)
         sound = sounds[VehicleData::ImpactSoft];
      if (sound)
         alxPlayProfile(sound, &getTransform());
      inLiquid = true;
   }
   else if (inLiquid && mWaterCoverage < 0.8f)
   {
      if (speed >= dataBlock->exitSplashSoundVelocity && sounds[VehicleData::ExitWater])
         alxPlayProfile(sounds[VehicleData::ExitWater], &getTransform());
      inLiquid = false;
   }
}

void Vehicle::reportStep(bool collided, const Point3F &before)
{
   notifyOverlappingObjects();
   notifyCollision();

   const Point3F change = rigid.linearVelocity.minus(before);
   if (collided && change.length() > dataBlock->minImpactSpeed)
      onImpact(change);

   char type[16];
   snprintf(type, sizeof(type), "%d", S32(mLiquidType));
   if (!inLiquid && mWaterCoverage != 0)
   {
      char coverage[32];
      snprintf(coverage, sizeof(coverage), "%g", mWaterCoverage);
      Con::callMethod(dataBlock, 4, "onEnterLiquid", getIdText(), coverage, type);
      inLiquid = true;
   }
   else if (inLiquid && mWaterCoverage == 0)
   {
      Con::callMethod(dataBlock, 3, "onLeaveLiquid", getIdText(), type);
      inLiquid = false;
   }
}

//-----------------------------------------------------------------------------
// Collision

bool Vehicle::updateCollision(F32 dt)
{
   rigid.getTransform(convexTransform);
   collisionList.count = 0;
   const F32 tolerance = dataBlock->collisionTol;
   CollisionState *state = convex.nearestCollisionState(convexTransform, getScale(), tolerance);
   if (state && state->dist <= tolerance)
      convex.collectContacts(convexTransform, getScale(), &collisionList, tolerance);
   const bool collided = resolveCollisions();
   resolveContacts(dt);
   return collided;
}

bool Vehicle::resolveCollisions()
{
   const F32 collisionTol = dataBlock->collisionTol;
   const F32 contactTol = dataBlock->contactTol;
   bool collided = false;
   // Bounded: opposing contacts (a body wedged with restitution 1) could
   // otherwise re-activate each other for ever.
   for (S32 pass = 0; pass < MaxImpactPasses; pass++)
   {
      bool resolved = false;
      for (U32 i = 0; i < collisionList.count; i++)
      {
         const CollisionContact &contact = collisionList.contacts[i];
         if (!(contact.distance < collisionTol))
            continue;
         Point3F r, v;
         rigid.getOriginVector(contact.point, r);
         rigid.getVelocity(r, v);
         if (mathDot(v, contact.normal) < -contactTol)
         {
            rigid.resolveCollision(contact.point, contact.normal);
            resolved = true;
            if (isServerObject())
               if (SceneObject *object = static_cast<SceneObject *>(contact.object))
                  if (object->getTypeMask() & ShapeBaseObjectType)
                     if (ShapeBase *shape = dynamic_cast<ShapeBase *>(object))
                        queueCollision(shape, v.minus(shape->getVelocity()));
         }
      }
      if (!resolved)
         break;
      collided = true;
   }
   return collided;
}

void Vehicle::resolveContacts(F32 dt)
{
   const F32 collisionTol = dataBlock->collisionTol;
   const F32 contactTol = dataBlock->contactTol;
   Point3F impulseSum, momentSum;
   bool any = false;
   for (U32 i = 0; i < collisionList.count; i++)
   {
      const CollisionContact &contact = collisionList.contacts[i];
      if (!(contact.distance < collisionTol))
         continue;
      Point3F r, v;
      rigid.getOriginVector(contact.point, r);
      rigid.getVelocity(r, v);
      const F32 vn = mathDot(v, contact.normal);
      if (!(std::fabs(vn) < contactTol))
         continue;
      const F32 zero = 2.0f * std::fabs(rigid.getZeroImpulse(r, contact.normal));
      const F32 force = zero * ((collisionTol - contact.distance) - vn / contactTol);
      Point3F impulse = contact.normal.times(force);
      const Point3F sliding = v.minus(contact.normal.times(vn));
      const F32 g = sliding.length();
      if (force > 0 && g != 0)
      {
         const Point3F against = sliding.times(-1.0f / g);
         const F32 stop = g * rigid.getZeroImpulse(r, against);
         const F32 rub = force * rigid.friction;
         impulse.addInPlace(against.times(rub < stop ? rub : stop));
      }
      impulseSum.addInPlace(impulse);
      momentSum.addInPlace(mathCross(r, impulse));
      any = true;
   }
   if (!any)
      return;
   rigid.linearMomentum.addInPlace(impulseSum.times(dt));
   rigid.angularMomentum.addInPlace(momentSum.times(dt));
   rigid.updateVelocity();
}

namespace
{
   struct OverlapVisit
   {
      Vehicle *vehicle;
   };

   void visitOverlap(SceneObject *object, void *key)
   {
      Vehicle *vehicle = static_cast<OverlapVisit *>(key)->vehicle;
      const U32 type = object->getTypeMask();
      if (type & Vehicle::TriggerObjectType)
      {
         if (Trigger *trigger = dynamic_cast<Trigger *>(object))
            trigger->tryEnterObject(vehicle);
         return;
      }
      ShapeBase *shape = dynamic_cast<ShapeBase *>(object);
      if (!shape)
         return;
      if (type & Vehicle::CorpseObjectType)
         vehicle->queueCollision(shape, vehicle->getVelocity().minus(shape->getVelocity()));
      else if (Item *item = dynamic_cast<Item *>(shape))
      {
         // An item the driver dropped is exempt from its own vehicle.
         if (item->getCollisionObject() != vehicle)
            vehicle->queueCollision(item, vehicle->getVelocity().minus(item->getVelocity()));
      }
   }
}

void Vehicle::notifyOverlappingObjects()
{
   Container *container = getContainer();
   if (!container)
      return;
   const Box3F box = convex.getBoxInTransform(getTransform(), getScale());
   OverlapVisit visit = {this};
   container->forEachObjectInBox(box, TriggerObjectType | ItemObjectType | CorpseObjectType, visitOverlap, &visit);
}

//-----------------------------------------------------------------------------
// Replication (vehicle.h)

void Vehicle::interpolateTick(F32 dt)
{
   Parent::interpolateTick(dt);
   MatrixF drawn;
   if (dt != 0)
   {
      QuaternionF rotation;
      rotation.slerp(delta.rot[1], delta.rot[0], dt);
      transformOf(delta.pos.plus(delta.posVec.times(dt)), rotation, drawn);
   }
   else
      transformOf(delta.pos, delta.rot[1], drawn);
   setRenderMatrix(drawn);
   delta.dt = dt;
}

bool Vehicle::sendsPassengerEnergy(NetConnection *connection) const
{
   for (S32 i = 0; i < getMountedObjectCount(); i++)
   {
      GameConnection *client = getMountedObject(i)->getControllingClient();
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
   if (stream->writeBit(controller && controller == connection && !(mask & InitialUpdateMask)))
      return kept;

   const F32 limit = dataBlock ? dataBlock->maxSteeringAngle : 0.785f;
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
            if (connection)
               connection->setPacketError("Invalid packet Vehicle::unpackUpdate()");
            return;
         }
      rigid.position = position;
      rigid.orientation = orientation;
      rigid.linearMomentum = linearMomentum;
      rigid.angularMomentum = angularMomentum;
      rigid.atRest = atRest;
      rigid.updateInertialTensor();
      rigid.updateVelocity();
      if (isProperlyAdded())
         setUpWarp(position, orientation, previousSpeed);
      else
      {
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

void Vehicle::setUpWarp(const Point3F &position, const QuaternionF &orientation, F32 previousSpeed)
{
   const Point3F current = delta.pos.plus(delta.posVec.times(delta.dt));
   delta.warpOffset = position.minus(current);
   const F32 perTick = (rigid.linearVelocity.length() + previousSpeed) * 0.5f * TickSeconds;
   F32 ticks;
   if (perTick == 0)
      ticks = delta.dt + 3;
   else
   {
      const F32 d = delta.warpOffset.length() / perTick;
      if (d > 3)
         ticks = delta.dt + 3;
      else if (d <= delta.dt)
         ticks = delta.dt;
      else
         ticks = std::ceil(d - delta.dt) + delta.dt;
   }

   if (delta.dt != 0)
   {
      const F32 k = delta.dt / ticks;
      delta.pos = current.plus(delta.warpOffset.times(k));
      delta.posVec = current.minus(delta.pos).dividedBy(delta.dt);
      QuaternionF drawn;
      drawn.slerp(delta.rot[1], delta.rot[0], delta.dt);
      delta.rot[1].slerp(drawn, orientation, k);
      delta.rot[0].extrapolateEnd(delta.rot[1], drawn, delta.dt);
   }

   delta.warpCount = 0;
   delta.warpTicks = S32(std::floor(ticks));
   if (delta.warpTicks > 0)
   {
      delta.warpOffset = position.minus(delta.pos).dividedBy(F32(delta.warpTicks));
      delta.warpRot[0] = delta.rot[1];
      delta.warpRot[1] = orientation;
   }
}

//-----------------------------------------------------------------------------
// Control state (vehicle.h)

void Vehicle::writePacketData(GameConnection *connection, BitStream *stream)
{
   Parent::writePacketData(connection, stream);
   stream->write(steering.x);
   stream->write(steering.y);
   stream->writePoint3F(rigid.position);
   mathWriteFloat4(*stream, &rigid.orientation.x);
   stream->writePoint3F(rigid.linearMomentum);
   stream->writePoint3F(rigid.angularMomentum);
   stream->writeBit(rigid.atRest);
   stream->writeBit(contacts.count == 0);
   stream->writeBit(disableMove);
   stream->setReferencePoint(rigid.position);
}

void Vehicle::readPacketData(GameConnection *connection, BitStream *stream)
{
   Parent::readPacketData(connection, stream);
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
   const Point3F pull =
      cameraLagOffset.times(dataBlock->cameraDecay).plus(rigid.linearVelocity.times(dataBlock->cameraLag));
   cameraLagOffset.subtractInPlace(pull.times(dt));
}

void Vehicle::getCameraParameters(F32 *minDist, F32 *maxDist, Point3F *offset, MatrixF *rotation)
{
   ShapeBaseData *data = getShapeDataBlock();
   *minDist = data ? data->cameraMinDist : 0.2f;
   *maxDist = data ? data->cameraMaxDist : 0.0f;
   offset->set(0, 0, dataBlock ? dataBlock->cameraOffset : 0.0f);
   rotation->identity();
}

void Vehicle::getCameraTransform(F32 *pos, MatrixF *transform)
{
   if (isServerObject() && mShapeInstance)
      mShapeInstance->updateNodeTransforms(true);
   const F32 fraction = pos ? *pos : 0.0f;
   MatrixF eye;
   getRenderEyeTransform(&eye);
   if (fraction == 0)
   {
      *transform = eye;
      return;
   }
   F32 minDist, maxDist;
   Point3F offset;
   MatrixF rotation;
   getCameraParameters(&minDist, &maxDist, &offset, &rotation);

   MatrixF view = eye;
   if (!dataBlock || !dataBlock->cameraRoll)
   {
      // Level: the eye's heading with the world's up.
      const Point3F forward = eye.getColumn(1);
      Point3F side = mathCross(forward, Point3F(0, 0, 1));
      side.normalizeIfNonZero();
      Point3F up = mathCross(side, forward);
      up.normalizeIfNonZero();
      view.identity();
      view.setColumn(0, side);
      view.setColumn(1, forward);
      view.setColumn(2, up);
   }
   view.postMultiply(rotation);

   Point3F back;
   eye.transformVectorTo(Point3F(0, -(maxDist - minDist) * fraction, 0), back);
   Point3F start = eye.getPosition();
   ShapeBaseData *data = getShapeDataBlock();
   if (mShapeInstance && data && data->cameraNode >= 0 && U32(data->cameraNode) < mShapeInstance->nodeTransforms.size())
      getRenderTransform().transformPointTo(mShapeInstance->nodeTransforms[U32(data->cameraNode)].getPosition(), start);

   const Point3F reach = offset.plus(cameraLagOffset);
   suspendCollision();
   if (mMountObject)
      mMountObject->suspendCollision();
   Point3F place = start.plus(back).plus(reach);
   RayHit hit;
   Container *container = getContainer();
   const U32 blocking = ~U32(GameBaseObjectType | WaterObjectType);
   if (container && container->castRay(start, place, blocking, &hit))
   {
      const F32 length = back.length();
      const F32 h = hit.t - 0.1f * (length > 0 ? -mathDot(back, hit.normal) / length : 0.0f);
      place = h > 0 ? start.plus(reach).plus(back.times(h)) : eye.getPosition();
   }
   if (mMountObject)
      mMountObject->resumeCollision();
   resumeCollision();
   *transform = view;
   transform->setPosition(place);
}
