/*
 * Simulates a car on ray-cast wheels and drives the sounds, animations and tire particles that
 * follow from it. A step runs through updateForces, which casts the wheel rays, sums suspension
 * and tire forces over the wheels and integrates the rigid body; advanceTime then reads the spin,
 * skid and drive values left in the wheels to produce the frame effects. The wheel array is the
 * shared state, and its contact fields hold whatever the latest updateWheels call found.
 * onNewDataBlock must succeed before the wheels count for anything, since the wheel count is 0
 * until then. Script changes to wheels mark WheelMask, which packUpdate sends to the ghosts.
 */
#include "game/vehicles/wheeledVehicle.h"

#include "audio/audio.h"
#include "audio/audioDataBlock.h"
#include "console/console.h"
#include "console/simManager.h"
#include "core/bitStream.h"
#include "game/fx/particleEmitter.h"
#include "game/fx/particleEmitterData.h"
#include "game/gameConnection.h"
#include "sim/container.h"
#include "sim/netConnection.h"
#include "ts/tsShapeInstance.h"
#include "ts/tsThread.h"

#include "platform/platformString.h"

#include <cmath>
#include <cstdlib>

ImplementNetObjectClass(WheeledVehicle);

namespace
{
   /// v / |v|, or v itself when it has no length.
   Point3F normalised(const Point3F &v)
   {
      const F32 length = v.length();
      return length > 0 ? v.dividedBy(length) : v;
   }

   F32 clampUnit(F32 value)
   {
      return value < -1 ? -1 : (value > 1 ? 1 : value);
   }

   /// The tire or spring a received id names, or null.
   template <class T> T *findBlock(SimObjectId id)
   {
      T *block = nullptr;
      if (!Sim::findObject(id, block))
         return nullptr;
      return block;
   }

   // Clearing the handle makes repeated calls harmless and lets updateSounds read a null handle as
   // "not playing, start it".
   void stopSound(AudioHandle &handle)
   {
      if (handle != NullAudioHandle)
         alxStopSource(handle);
      handle = NullAudioHandle;
   }

   // The thread advances by a difference, so the present position is subtracted from the target. A
   // null thread is ignored, which updateThreads relies on for the steering thread.
   void advanceThreadTo(TSThread *thread, F32 target)
   {
      if (thread)
         thread->advance(target - thread->getPos());
   }
}

WheeledVehicle::WheeledVehicle()
   : wheeledData(nullptr), braking(false), brakeLightThread(nullptr), steeringThread(nullptr),
     jetSoundHandle(NullAudioHandle), engineSoundHandle(NullAudioHandle), squealSoundHandle(NullAudioHandle)
{
}

WheeledVehicle::~WheeledVehicle()
{
   // After onRemove these pointers are already null and the deletes do nothing; the loop matters
   // for a vehicle destroyed without having been removed.
   for (Wheel &wheel : wheels)
   {
      delete wheel.shapeInstance;
      wheel.shapeInstance = nullptr;
   }
}

//-----------------------------------------------------------------------------
// Life cycle

bool WheeledVehicle::onAdd()
{
   return Parent::onAdd();
}

void WheeledVehicle::onRemove()
{
   releaseWheels();
   stopSound(jetSoundHandle);
   stopSound(engineSoundHandle);
   stopSound(squealSoundHandle);
   Parent::onRemove();
}

// Frees what onNewDataBlock and buildWheelShape made for the wheels. Tires, springs and steering
// shares stay, so they survive a change of datablock.
void WheeledVehicle::releaseWheels()
{
   for (Wheel &wheel : wheels)
   {
      // The emitter is left to delete itself once its particles are gone; the wheel only drops its
      // pointer and must not use it again.
      if (wheel.emitter)
         wheel.emitter->deleteWhenEmpty();
      wheel.emitter = nullptr;
      delete wheel.shapeInstance;
      wheel.shapeInstance = nullptr;
      // The thread was created by mShapeInstance, so only the pointer is dropped here.
      wheel.springThread = nullptr;
   }
}

// Sets the vehicle up for a datablock, both the first time and on a later change. Old wheel
// resources go first, then the parent takes the block, and only then are threads created, because
// they need the shape instance the parent holds.
bool WheeledVehicle::onNewDataBlock(GameBaseData *db)
{
   releaseWheels();
   WheeledVehicleData *data = dynamic_cast<WheeledVehicleData *>(db);
   if (!data || !Parent::onNewDataBlock(db))
      return false;
   wheeledData = data;

   const Point3F &box = data->massBox;
   // The inertia box needs three positive sides; if one is 0 or less, the size of the object box
   // is used instead.
   if (box.x > 0 && box.y > 0 && box.z > 0)
      rigid.setBoxInertia(box);
   else
      rigid.setBoxInertia(mObjBox.max.minus(mObjBox.min));

   for (S32 i = 0; i < data->wheelCount; i++)
   {
      Wheel &wheel = wheels[i];
      wheel.data = &data->wheels[i];
      // The wheel starts hanging free and still, with no contact, until the first ray finds
      // ground.
      wheel.extension = 1;
      wheel.avel = 0;
      wheel.apos = 0;
      wheel.skid = 0;
      wheel.surface = Surface();
      // Wheels in front of the origin steer.
      if (wheel.data->position.y > 0)
         wheel.steering = 1;
      wheel.springThread = nullptr;
      if (mShapeInstance && wheel.data->springSequence != -1)
      {
         wheel.springThread = mShapeInstance->createThread();
         mShapeInstance->setThreadSequence(wheel.springThread, wheel.data->springSequence, 0);
      }
      // Tire shapes and particles are for drawing, so a server object makes neither. A tire may
      // already be attached here if the datablock changes later; otherwise unpackUpdate builds the
      // shape when the tire arrives.
      if (isGhost())
      {
         buildWheelShape(wheel);
         if (data->tireEmitter)
         {
            ParticleEmitter *emitter = new ParticleEmitter;
            emitter->setDataBlock(data->tireEmitter);
            if (emitter->registerObject())
               wheel.emitter = emitter;
            else
            {
               Con::printWarning("Could not register tire emitter for class: %s",
                                 data->getName() ? data->getName() : "");
               delete emitter;
            }
         }
      }
   }

   // Both pointers may refer to threads of an earlier shape, so they are cleared even if the new
   // datablock has no such sequence.
   steeringThread = nullptr;
   brakeLightThread = nullptr;
   if (mShapeInstance && data->steeringSequence != -1)
   {
      steeringThread = mShapeInstance->createThread();
      mShapeInstance->setThreadSequence(steeringThread, data->steeringSequence, 0);
   }
   if (mShapeInstance && data->brakeLightSequence != -1)
   {
      brakeLightThread = mShapeInstance->createThread();
      mShapeInstance->setThreadSequence(brakeLightThread, data->brakeLightSequence, 0);
   }

   // Sounds of the previous datablock end here; starting the engine without this would overwrite
   // its handle and leave the old sound with nothing to stop it.
   stopSound(jetSoundHandle);
   stopSound(engineSoundHandle);
   stopSound(squealSoundHandle);
   if (isGhost() && data->sound[WheeledVehicleData::EngineSound])
      engineSoundHandle = alxPlayProfile(data->sound[WheeledVehicleData::EngineSound], &getTransform());
   // Called last, when wheeledData and the wheels are in place, so the script can already call
   // setWheelTire and the others with valid indices.
   if (isServerObject())
      scriptOnNewDataBlock();
   return true;
}

void WheeledVehicle::buildWheelShape(Wheel &wheel)
{
   // Deleting first lets this run again whenever a tire arrives. A wheel without a tire, or a tire
   // without a shape, ends with no instance.
   delete wheel.shapeInstance;
   wheel.shapeInstance = nullptr;
   if (wheel.tire && wheel.tire->shape)
      wheel.shapeInstance = new TSShapeInstance(wheel.tire->shape, true);
}

//-----------------------------------------------------------------------------
// Moves and forces

U32 WheeledVehicle::getCollisionMask()
{
   return CollisionMask;
}

// Trigger 2 is the brake. The time scale only sets the direction of the brake light animation, on
// towards its end or back to its start; updateThreads does the moving.
void WheeledVehicle::updateMove(const Move *move)
{
   Parent::updateMove(move);
   braking = move->trigger[2];
   if (brakeLightThread)
      brakeLightThread->timeScale = braking ? 1.0f : -1.0f;
}

// Refreshes extension and surface of each used wheel for the given transform. A miss also sets
// slipping, which the next updateForces reads, so casting with a different transform can change
// the simulation.
void WheeledVehicle::updateWheels(const MatrixF &transform)
{
   Container *container = getContainer();
   const Point3F down = transform.getColumn(2);
   // Every path through the loop reaches resumeCollision below, since the loop leaves a wheel only
   // with continue; a return added inside would leave the vehicle's collision suspended.
   suspendCollision();
   for (S32 i = 0; i < getWheelCount(); i++)
   {
      Wheel &wheel = wheels[i];
      if (!wheel.isUsed())
         continue;
      wheel.extension = 1;
      Point3F start;
      transform.transformPointTo(wheel.data->position, start);
      const F32 length = wheel.spring->length;
      const F32 ts = wheel.tire->radius / length;
      // Despite its name, down is the body's up axis, hence the minus. The ray is spring length
      // plus tire radius long: length 0.5 and radius 0.25 give ts = 0.5 and a ray of 0.75.
      const Point3F end = start.plus(down.times(-length * (ts + 1)));
      RayHit hit;
      if (!container || !container->castRay(start, end, WheelRayMask, &hit))
      {
         wheel.surface.contact = false;
         wheel.surface.object = nullptr;
         wheel.slipping = true;
         continue;
      }
      wheel.surface.contact = true;
      const F32 reach = ts / (ts + 1);
      // The first part of the ray, reach, is the tire's radius, and the rest maps to an extension
      // from 0 to 1. With ts = 0.5, reach is 1/3, so a hit at t = 2/3 gives 0.5; a hit nearer than
      // reach means the spring is fully compressed.
      wheel.extension = hit.t < reach ? 0 : (hit.t - reach) / (1 - reach);
      wheel.surface.normal = hit.normal;
      wheel.surface.material = hit.material;
      wheel.surface.pos = hit.point;
      wheel.surface.object = static_cast<SceneObject *>(hit.object);
   }
   resumeCollision();
}

// Runs one step: cast the rays, gather each wheel's push into force and moment while updating its
// spin, add jet, buoyancy and drag, then integrate. All rays are cast before the loop, so the
// anti-sway bar compares extensions from the same step.
void WheeledVehicle::updateForces(F32 dt)
{
   MatrixF transform;
   rigid.getTransform(transform);
   updateWheels(transform);

   const S32 count = getWheelCount();
   // Each wheel carries an equal part of the mass, which also serves as its resistance to spin.
   // Without wheels the whole mass is used, avoiding a division by zero.
   const F32 wheelMass = count > 0 ? dataBlock->mass / F32(count) : dataBlock->mass;
   const Point3F bx = transform.getColumn(0);
   const Point3F by = transform.getColumn(1);
   const Point3F bz = transform.getColumn(2);
   // The steering input is squared with its sign kept, so small inputs turn the wheels less than
   // in proportion: 0.5 gives an angle of -0.25 radians.
   const F32 angle = -std::fabs(steering.x) * steering.x;
   const F32 sine = std::sin(angle);
   const F32 cosine = std::cos(angle);

   F32 brakeStep = 0;
   F32 drive = 0;
   // Braking wins over the throttle and leaves drive at 0. With neither, the engine itself slows
   // the wheels.
   if (braking)
      brakeStep = dt * wheeledData->brakeCrelix / wheelMass;
   else if (throttle == 0)
      brakeStep = dt * wheeledData->engineBrake / wheelMass;
   else
   {
      drive = throttle * wheeledData->engineCrelix;
      // Jetting doubles the drive forwards only; reverse is unaffected.
      if (throttle > 0 && jetting)
         drive *= 2;
   }

   Point3F force, moment;
   for (S32 i = 0; i < count; i++)
   {
      Wheel &wheel = wheels[i];
      if (!wheel.isUsed())
         continue;
      const WheeledVehicleTire &tire = *wheel.tire;
      const WheeledVehicleSpring &spring = *wheel.spring;
      const F32 radius = tire.radius;
      const F32 spin = std::fabs(wheel.avel);
      F32 tireForceY = 0;

      if (wheel.surface.contact)
      {
         Point3F hub, r, v;
         transform.transformPointTo(wheel.data->position, hub);
         rigid.getOriginVector(hub, r);
         rigid.getVelocity(r, v);

         // The spring, its bottoming, the damper and the anti-sway bar.
         F32 springForce = (1 - wheel.extension) * spring.force;
         // With the spring fully compressed and the hub moving down, a push that grows with the
         // falling speed is added to the spring's own.
         if (wheel.extension == 0 && v.z <= 0)
            springForce += (rigid.restitution + 1) * -v.z * rigid.getZeroImpulse(r, Point3F(0, 0, 1));
         // The damper works in compression only. A hub moving at -2 along the body's up axis, with
         // length 0.5 and damping 100, gives 400; on rebound the value is negative and becomes 0.
         F32 damper = -mathDot(v, bz) / spring.length * spring.damping;
         if (damper < 0)
            damper = 0;
         F32 antiSway = 0;
         if (wheel.data->opposite >= 0)
         {
            const Wheel &other = wheels[wheel.data->opposite];
            if (other.surface.contact)
            {
               // Only the more compressed wheel of a pair is pushed up. At extension 0.3 against
               // 0.8 it gets half of antiSwayForce, while the other side's negative value is cut
               // to 0.
               antiSway = (other.extension - wheel.extension) * spring.antiSwayForce;
               if (antiSway < 0)
                  antiSway = 0;
            }
         }
         const F32 suspension = damper + springForce + antiSway;
         const Point3F springPush = bz.times(suspension);
         force.addInPlace(springPush);
         moment.addInPlace(mathCross(r, springPush));

         // The tire's axes on the ground.
         const Point3F &n = wheel.surface.normal;
         // The axle direction, turned by this wheel's share of the steering; a negative share
         // turns the wheel the other way. Crossing it with the ground normal gives the rolling
         // direction, so on level ground an unsteered wheel rolls along the body's y axis.
         const Point3F w = bx.times(cosine).plus(by.times(sine * wheel.steering));
         const Point3F forward = normalised(mathCross(n, w));
         const Point3F side = normalised(mathCross(forward, n));

         Point3F rc, vc;
         rigid.getOriginVector(wheel.surface.pos, rc);
         rigid.getVelocity(rc, vc);

         // The rate at which the tire stretches: tread speed minus ground speed, less a relaxation
         // that grows with spin. Dy is advanced before the force is computed, so the force uses
         // the new deflection.
         const F32 ey = radius * wheel.avel - mathDot(vc, forward) - tire.logitudinalRelaxation * spin * wheel.Dy;
         wheel.Dy += dt * ey;
         tireForceY = wheel.Dy * tire.longitudinalForce + ey * tire.longitudinalDamping;
         const F32 ex = mathDot(vc, side) - tire.lateralRelaxation * spin * wheel.Dx;
         wheel.Dx += dt * ex;
         F32 tireForceX = -(wheel.Dx * tire.lateralForce + ex * tire.lateralDamping);

         // The friction circle.
         const F32 friction = wheel.slipping ? tire.kineticFriction : tire.staticFriction;
         const F32 grip = friction * (suspension > 0 ? suspension : 0);
         const F32 limit = grip * grip;
         const F32 demand = tireForceY * tireForceY + tireForceX * tireForceX;
         if (limit < demand)
         {
            // Demand exceeds a limit that is not negative, so the division is sound. With a grip
            // of 300 and forces of 400 and 300, demand is 250000 against 90000 and k = 0.6: the
            // forces become 240 and 180, and skid is 0.4. The deflections shrink too, or they
            // would keep winding up while the tire slides.
            const F32 k = std::sqrt(limit / demand);
            tireForceY *= k;
            tireForceX *= k;
            wheel.Dy *= k;
            wheel.Dx *= k;
            wheel.slipping = true;
            wheel.skid = 1 - k;
         }
         else
         {
            wheel.slipping = false;
            wheel.skid = 0;
         }

         const Point3F tirePush = forward.times(tireForceY).plus(side.times(tireForceX));
         // The tire force acts at the wheel's centre rather than at the contact point, which
         // shortens the lever arm and so the tipping moment.
         const Point3F centre = hub.minus(bz.times(spring.length * wheel.extension));
         Point3F rw;
         rigid.getOriginVector(centre, rw);
         force.addInPlace(tirePush);
         moment.addInPlace(mathCross(rw, tirePush));
      }
      else
      {
         wheel.driveScale = 0;
         wheel.skid = 0;
         // In the air the deflection fades in proportion to spin; a wheel that is not turning
         // keeps what it has.
         wheel.Dy += dt * (-tire.logitudinalRelaxation * spin * wheel.Dy);
         wheel.Dx += dt * (-tire.lateralRelaxation * spin * wheel.Dx);
      }

      const F32 topSpin = wheeledData->maxWheelSpeed / radius;
      // Drive fades linearly to nothing at top speed, in either direction. With maxWheelSpeed 30
      // and radius 0.5, topSpin is 60, and a spin of 15 leaves 0.75. Unpowered wheels get 0, which
      // updateSounds also sees.
      wheel.driveScale = wheel.powered && spin < topSpin ? 1 - spin / topSpin : 0;
      wheel.avel += dt * (drive * wheel.driveScale - radius * tireForceY) / wheelMass;
      // A spin smaller than the brake step stops at exactly 0; subtracting the step would turn the
      // wheel backwards and make it jitter around zero.
      if (std::fabs(wheel.avel) < brakeStep)
         wheel.avel = 0;
      else if (wheel.avel > 0)
         wheel.avel -= brakeStep;
      else
         wheel.avel += brakeStep;
   }

   if (jetting)
      force.addInPlace(by.times(dataBlock->jetForce));

   force.z += -Gravity * getBuoyancy() * rigid.mass;
   force.subtractInPlace(rigid.linearVelocity.times(getDrag()));
   moment.subtractInPlace(rigid.angularMomentum.times(getDrag()));

   if (rigid.atRest && !(force.equals(Point3F()) && moment.equals(Point3F())))
      rigid.atRest = false;

   force.z += rigid.mass * Gravity;
   rigid.linearMomentum.addInPlace(force.times(dt));
   rigid.angularMomentum.addInPlace(moment.times(dt));
   // Velocities are derived from the momenta, so they are refreshed after both have changed.
   rigid.updateVelocity();
   rigid.force.set(0, 0, 0);
   rigid.turningMoment.set(0, 0, 0);
   if (rigid.atRest)
      rigid.setAtRest();
}

//-----------------------------------------------------------------------------
// Frame effects (client)

void WheeledVehicle::advanceTime(F32 dt)
{
   Parent::advanceTime(dt);
   if (!wheeledData)
      return;
   // The rigid body's own transform is what updateForces casts with. The extensions found here
   // feed updateThreads, which therefore has to run before updateTireEmitters casts again from the
   // drawn place.
   MatrixF body;
   rigid.getTransform(body);
   updateWheels(body);
   F32 skid = 0;
   F32 drive = 0;
   for (S32 i = 0; i < getWheelCount(); i++)
   {
      Wheel &wheel = wheels[i];
      if (!wheel.isUsed())
         continue;
      const F32 turns = dt * wheel.avel / F32(2 * M_PI) + wheel.apos;
      // Keeps only the fraction of a turn, for both directions: 1.1 becomes 0.1 and -0.1 becomes
      // 0.9.
      wheel.apos = turns - std::floor(turns);
      skid += wheel.skid;
      drive += wheel.driveScale;
   }
   updateSounds(skid, drive);
   updateThreads(dt);
   updateTireEmitters(dt);
}

void WheeledVehicle::updateTireEmitters(F32 dt)
{
   // The drawn place may lie where a ray misses that the body's hits: the
   // miss must not leave the wheel slipping for the next predicted step,
   // or the client's tick would part from the server's.
   bool slipping[WheeledVehicleData::MaxWheels];
   for (S32 i = 0; i < getWheelCount(); i++)
      slipping[i] = wheels[i].slipping;
   updateWheels(getRenderTransform());
   for (S32 i = 0; i < getWheelCount(); i++)
      wheels[i].slipping = slipping[i];
   const Point3F velocity = getVelocity();
   const F32 speed = velocity.length();
   // A slow vehicle raises no tire particles, and the test also keeps the divisions by speed and
   // maxWheelSpeed away from zero.
   if (!(speed > 1) || wheeledData->maxWheelSpeed <= 0)
      return;
   const Point3F travel = velocity.dividedBy(speed);
   for (S32 i = 0; i < getWheelCount(); i++)
   {
      Wheel &wheel = wheels[i];
      SceneObject *ground = wheel.surface.object;
      if (!wheel.isUsed() || !wheel.emitter || !wheel.surface.contact || !ground ||
          !(ground->getTypeMask() & TerrainObjectType))
         continue;
      takeTerrainColours(wheel.emitter, ground);
      // Scaled by speed and skid, so a wheel that grips emits nothing. At half the maximum speed,
      // dt 0.032 and skid 0.5, this gives 8 ms.
      const F32 ms = speed / wheeledData->maxWheelSpeed * dt * 1000 * wheel.skid;
      wheel.emitter->emitAtPoint(wheel.surface.pos, true, travel, velocity, ms > 0 ? U32(ms) : 0);
   }
}

void WheeledVehicle::updateSounds(F32 skid, F32 drive)
{
   const F32 count = F32(getWheelCount() > 0 ? getWheelCount() : 1);
   const MatrixF &transform = getTransform();
   if (AudioProfile *squeal = wheeledData->sound[WheeledVehicleData::SquealSound])
   {
      // The mean skid over the wheels is the volume: one wheel of four at 0.4 gives 0.1. Below
      // 0.05 the sound is stopped rather than played very quietly.
      const F32 volume = skid / count;
      if (volume < 0.05f)
         stopSound(squealSoundHandle);
      else
      {
         if (squealSoundHandle == NullAudioHandle)
            squealSoundHandle = alxPlayProfile(squeal, &transform);
         alxSetSourceTransform(squealSoundHandle, transform);
         alxSetSourceFloat(squealSoundHandle, AL_GAIN_LINEAR, volume);
      }
   }
   if (engineSoundHandle != NullAudioHandle)
   {
      // Less remaining drive means a faster spin and a louder, higher engine. A mean of 1 gives
      // level 0.2 with pitch held at 0.4, a mean of 0.5 gives 0.6 and 0.52, and 0 gives 1 and
      // 1.04.
      const F32 level = 0.2f + (1 - drive / count) * 0.8f;
      const F32 pitch = (level - 0.2f) * 1.3f;
      alxSetSourceTransform(engineSoundHandle, transform);
      alxSetSourceFloat(engineSoundHandle, AL_GAIN_LINEAR, level);
      alxSetSourceFloat(engineSoundHandle, AL_PITCH, pitch > 0.4f ? pitch : 0.4f);
   }
   if (AudioProfile *jet = wheeledData->sound[WheeledVehicleData::JetSound])
   {
      if (!jetting)
         stopSound(jetSoundHandle);
      else
      {
         if (jetSoundHandle == NullAudioHandle)
            jetSoundHandle = alxPlayProfile(jet, &transform);
         alxSetSourceTransform(jetSoundHandle, transform);
      }
   }
}

void WheeledVehicle::updateThreads(F32 dt)
{
   for (S32 i = 0; i < getWheelCount(); i++)
   {
      Wheel &wheel = wheels[i];
      if (!wheel.isUsed() || !wheel.springThread || wheel.data->springLength == 0)
         continue;
      // Converts the spring's present length to a position in the animation, which covers
      // springLength: a 0.4 spring at extension 0.5 with springLength 0.5 gives 0.4. A spring
      // longer than the animation stops at its end.
      const F32 target = wheel.spring->length * wheel.extension / wheel.data->springLength;
      advanceThreadTo(wheel.springThread, target < 1 ? target : 1);
   }
   const F32 limit = dataBlock->maxSteeringAngle;
   // Straight ahead is the middle of the sequence, 0.5. The signed square matches the angle used
   // in updateForces.
   if (limit != 0)
      advanceThreadTo(steeringThread, 0.5f - 0.5f * steering.x * std::fabs(steering.x) / limit);
   if (brakeLightThread && brakeLightThread->sequence && brakeLightThread->sequence->duration > 0)
      brakeLightThread->advance(dt * brakeLightThread->timeScale / brakeLightThread->sequence->duration);
}

//-----------------------------------------------------------------------------
// Replication (wheeledVehicle.h)

U32 WheeledVehicle::packUpdate(NetConnection *connection, U32 mask, BitStream *stream)
{
   const U32 kept = Parent::packUpdate(connection, mask, stream);
   const S32 count = getWheelCount();
   // Both ends loop over their own wheel count, so they must hold the same datablock, or the
   // reader loses its place in the stream.
   if (stream->writeBit(mask & WheelMask))
      for (S32 i = 0; i < count; i++)
      {
         const Wheel &wheel = wheels[i];
         if (stream->writeBit(wheel.isUsed()))
         {
            SimDataBlock::writeId(stream, wheel.tire->getId());
            SimDataBlock::writeId(stream, wheel.spring->getId());
            stream->writeBit(wheel.powered);
            stream->write(wheel.steering);
         }
      }
   GameConnection *controller = getControllingClient();
   // The controlling client predicts brake and spin itself and is corrected through
   // writePacketData; sending them here as well would overwrite its prediction with an older
   // state.
   if (stream->writeBit(controller && controller == connection && !(mask & InitialUpdateMask)))
      return kept;
   stream->writeBit(braking);
   if (stream->writeBit(mask & PositionMask))
      for (S32 i = 0; i < count; i++)
      {
         stream->write(wheels[i].avel);
         stream->write(wheels[i].Dy);
         stream->write(wheels[i].Dx);
      }
   return kept;
}

void WheeledVehicle::unpackUpdate(NetConnection *connection, BitStream *stream)
{
   Parent::unpackUpdate(connection, stream);
   // After an error in the parent's part the read position cannot be relied on, so nothing more is
   // read.
   if (NetConnection::getPacketError()[0])
      return;
   const S32 count = getWheelCount();
   if (stream->readBit())
      for (S32 i = 0; i < count; i++)
      {
         Wheel &wheel = wheels[i];
         if (!stream->readBit())
            continue;
         WheeledVehicleTire *tire = findBlock<WheeledVehicleTire>(SimDataBlock::readId(stream));
         WheeledVehicleSpring *spring = findBlock<WheeledVehicleSpring>(SimDataBlock::readId(stream));
         const bool powered = stream->readBit();
         F32 share = 0;
         stream->read(&share);
         // All fields of the wheel are read before any is stored, so a refused wheel stays as it
         // was, though earlier wheels keep their new values. The finite test has to come before
         // clampUnit, whose comparisons let NaN through.
         if (!tire || !spring || !std::isfinite(share))
         {
            if (connection)
               connection->setPacketError("Invalid packet WheeledVehicle::unpackUpdate()");
            return;
         }
         wheel.tire = tire;
         wheel.spring = spring;
         wheel.powered = powered;
         wheel.steering = clampUnit(share);
         buildWheelShape(wheel);
      }
   if (stream->readBit())
      return;
   braking = stream->readBit();
   if (stream->readBit())
      for (S32 i = 0; i < count; i++)
      {
         Wheel &wheel = wheels[i];
         F32 values[3] = {0, 0, 0};
         for (F32 &value : values)
            stream->read(&value);
         if (!std::isfinite(values[0]) || !std::isfinite(values[1]) || !std::isfinite(values[2]))
         {
            if (connection)
               connection->setPacketError("Invalid packet WheeledVehicle::unpackUpdate()");
            return;
         }
         wheel.avel = values[0];
         wheel.Dy = values[1];
         wheel.Dx = values[2];
      }
}

// Writes what the next step depends on but the ghost update withholds from the controlling client.
// The order must match readPacketData.
void WheeledVehicle::writePacketData(GameConnection *connection, BitStream *stream)
{
   Parent::writePacketData(connection, stream);
   stream->writeBit(braking);
   for (S32 i = 0; i < getWheelCount(); i++)
   {
      const Wheel &wheel = wheels[i];
      stream->write(wheel.avel);
      stream->write(wheel.Dy);
      stream->write(wheel.Dx);
      stream->writeBit(wheel.slipping);
   }
}

void WheeledVehicle::readPacketData(GameConnection *connection, BitStream *stream)
{
   Parent::readPacketData(connection, stream);
   if (NetConnection::getPacketError()[0])
      return;
   braking = stream->readBit();
   for (S32 i = 0; i < getWheelCount(); i++)
   {
      Wheel &wheel = wheels[i];
      F32 values[3] = {0, 0, 0};
      for (F32 &value : values)
         stream->read(&value);
      const bool slipping = stream->readBit();
      if (!std::isfinite(values[0]) || !std::isfinite(values[1]) || !std::isfinite(values[2]))
      {
         if (connection)
            connection->setPacketError("Invalid packet WheeledVehicle::readPacketData()");
         return;
      }
      wheel.avel = values[0];
      wheel.Dy = values[1];
      wheel.Dx = values[2];
      wheel.slipping = slipping;
   }
   // Once the control state is read, the object and delta are set from the rigid body so that all
   // agree on one place. The error returns above skip this.
   setPosition(rigid.position, rigid.orientation);
   delta.pos = rigid.position;
   delta.rot[1] = rigid.orientation;
}

//-----------------------------------------------------------------------------
// Script methods

bool WheeledVehicle::checkWheelIndex(const char *method, S32 wheel) const
{
   if (wheel >= 0 && wheel < getWheelCount())
      return true;
   // Before a datablock is set the count is 0, so every index is refused.
   Con::printWarning("%s: wheel index out of bounds, vehicle has %d hubs", method, getWheelCount());
   return false;
}

bool WheeledVehicle::setWheelSteering(S32 wheel, F32 value)
{
   if (!checkWheelIndex("setWheelSteering", wheel))
      return false;
   // The share is held to [-1, 1], as unpackUpdate does on receipt, so both ends store the same
   // value.
   wheels[wheel].steering = clampUnit(value);
   markDirty(WheelMask);
   return true;
}

bool WheeledVehicle::setWheelPowered(S32 wheel, bool powered)
{
   if (!checkWheelIndex("setWheelPowered", wheel))
      return false;
   wheels[wheel].powered = powered;
   markDirty(WheelMask);
   return true;
}

bool WheeledVehicle::setWheelTire(S32 wheel, const char *name)
{
   if (!checkWheelIndex("setWheelTire", wheel))
      return false;
   WheeledVehicleTire *tire = nullptr;
   if (!Sim::findObject(name, tire))
   {
      Con::printWarning("setWheelTire: %s datablock does not exist (or is not a tire)", name);
      return false;
   }
   // Only the pointer changes here; the tire's shape is built on the ghost when unpackUpdate
   // receives it. A failed lookup leaves the previous tire in place.
   wheels[wheel].tire = tire;
   markDirty(WheelMask);
   return true;
}

bool WheeledVehicle::setWheelSpring(S32 wheel, const char *name)
{
   if (!checkWheelIndex("setWheelSpring", wheel))
      return false;
   WheeledVehicleSpring *spring = nullptr;
   if (!Sim::findObject(name, spring))
   {
      Con::printWarning("setWheelSpring: %s datablock does not exist (or is not a spring)", name);
      return false;
   }
   wheels[wheel].spring = spring;
   markDirty(WheelMask);
   return true;
}

// The first two arguments are the method name and the object, so the script's own start at argv[2]
// and the count of 4 means two of them. atoi gives 0 for text that is not a number, which selects
// wheel 0.
ConsoleMethod(WheeledVehicle, setWheelSteering, bool, 4, 4, "obj.setWheelSteering(wheel#,float)")
{
   return object->setWheelSteering(atoi(argv[2]), F32(atof(argv[3])));
}

ConsoleMethod(WheeledVehicle, setWheelPowered, bool, 4, 4, "obj.setWheelPowered(wheel#,bool)")
{
   return object->setWheelPowered(atoi(argv[2]), strToBool(argv[3]));
}

ConsoleMethod(WheeledVehicle, setWheelTire, bool, 4, 4, "obj.setWheelTire(wheel#,tire)")
{
   return object->setWheelTire(atoi(argv[2]), argv[3]);
}

ConsoleMethod(WheeledVehicle, setWheelSpring, bool, 4, 4, "obj.setWheelSpring(wheel#,spring)")
{
   return object->setWheelSpring(atoi(argv[2]), argv[3]);
}

ConsoleMethod(WheeledVehicle, getWheelCount, S32, 2, 2, "obj.getWheelCount()")
{
   return object->getWheelCount();
}
