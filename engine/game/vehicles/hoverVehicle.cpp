/*
 * Simulates a vehicle held up by two ray-cast springs and drives its sounds, jets and dust on the
 * client. updateMove turns a move into thrust shares, and updateForces turns those into the rigid
 * body's force and turning moment. The force pass refills stabilisers, which rightingMoment reads,
 * and leaves floating and thrustLevel behind for updateSounds. advanceTime plays the effects from
 * that stored state once hoverData is set. thrustDirection, taken from the move, is what
 * packUpdate sends; it picks the jet group and drives the thrust animation.
 */
#include "game/vehicles/hoverVehicle.h"

#include "audio/audio.h"
#include "audio/audioDataBlock.h"
#include "console/console.h"
#include "core/bitStream.h"
#include "game/fx/particleEmitter.h"
#include "game/fx/particleEmitterData.h"
#include "game/vehicles/jetEffects.h"
#include "sim/container.h"
#include "sim/netConnection.h"
#include "ts/tsShape.h"
#include "ts/tsShapeInstance.h"
#include "ts/tsThread.h"

#include <cmath>

ImplementNetObjectClass(HoverVehicle);

namespace
{
   /// v / |v|, or v itself when it has no length.
   Point3F normalised(const Point3F &v)
   {
      const F32 length = v.length();
      return length > 0 ? v.dividedBy(length) : v;
   }

   // Nulls the caller's handle, so a second call does nothing and keepSound can start the sound
   // afresh.
   void stopSound(AudioHandle &handle)
   {
      if (handle != NullAudioHandle)
         alxStopSource(handle);
      handle = NullAudioHandle;
   }

   /// Starts the looping sound when it is missing; it follows the transform.
   void keepSound(AudioHandle &handle, AudioProfile *profile, const MatrixF &transform)
   {
      if (!profile)
         return;
      if (handle == NullAudioHandle)
         handle = alxPlayProfile(profile, &transform);
      // A start that failed leaves the handle null, so the next frame's call tries again.
      if (handle != NullAudioHandle)
         alxSetSourceTransform(handle, transform);
   }
}

HoverVehicle::HoverVehicle()
   : hoverData(nullptr), dustTrailEmitter(nullptr), floating(false), thrustLevel(0), forwardThrust(0),
     reverseThrust(0), leftThrust(0), rightThrust(0), jetSoundHandle(NullAudioHandle),
     engineSoundHandle(NullAudioHandle), floatSoundHandle(NullAudioHandle), thrustDirection(ThrustNone)
{
   mNetFlags |= Ghostable;
   for (ParticleEmitter *&emitter : jetEmitter)
      emitter = nullptr;
}

HoverVehicle::~HoverVehicle()
{
}

//-----------------------------------------------------------------------------
// Life cycle

bool HoverVehicle::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // Effects are made only on ghosts. hoverData must be set by now, because the dust emitter's
   // datablock comes from it.
   if (isGhost() && hoverData)
   {
      if (ParticleEmitterData *dust = hoverData->dustTrailEmitter)
      {
         dustTrailEmitter = new ParticleEmitter;
         dustTrailEmitter->setDataBlock(dust);
         if (!dustTrailEmitter->registerObject())
         {
            Con::printWarning("Could not register dust emitter for class: %s",
                              hoverData->getName() ? hoverData->getName() : "");
            // An emitter that did not register is deleted by hand. The vehicle is still added,
            // only without dust, since updateHoverDust checks for null.
            delete dustTrailEmitter;
            dustTrailEmitter = nullptr;
         }
      }
      thrustAnimation.start(mShapeInstance, "activateBack", "maintainBack");
   }
   return true;
}

void HoverVehicle::onRemove()
{
   stopSound(jetSoundHandle);
   stopSound(engineSoundHandle);
   stopSound(floatSoundHandle);
   // deleteWhenEmpty leaves the emitter to end in its own time, so the pointer is dropped at once
   // and must not be used again.
   if (dustTrailEmitter)
      dustTrailEmitter->deleteWhenEmpty();
   dustTrailEmitter = nullptr;
   for (S32 group = 0; group < HoverVehicleData::MaxJetEmitters; group++)
      releaseJets(group);
   Parent::onRemove();
}

bool HoverVehicle::onNewDataBlock(GameBaseData *db)
{
   HoverVehicleData *data = dynamic_cast<HoverVehicleData *>(db);
   if (!data || !Parent::onNewDataBlock(db))
      return false;
   // Set only after the type check and the parent have both accepted the block, so a refused one
   // leaves the previous hoverData in place.
   hoverData = data;
   if (isServerObject())
      scriptOnNewDataBlock();
   return true;
}

//-----------------------------------------------------------------------------
// Moves and forces

U32 HoverVehicle::getCollisionMask()
{
   return CollisionMask;
}

// Splits signed inputs into non-negative shares, at most one of each pair being nonzero: a move->x
// of -0.5 gives leftThrust 0.5 and rightThrust 0.
void HoverVehicle::updateMove(const Move *move)
{
   Parent::updateMove(move);
   forwardThrust = throttle > 0 ? throttle : 0;
   reverseThrust = throttle < 0 ? -throttle : 0;
   leftThrust = move->x < 0 ? -move->x : 0;
   rightThrust = move->x > 0 ? move->x : 0;
   // Follows move->y rather than throttle. The values double as jet group numbers in updateJets.
   thrustDirection = move->y > 0 ? ThrustForward : (move->y < 0 ? ThrustBackward : ThrustNone);
}

F32 HoverVehicle::getStabiliserLength() const
{
   const F32 top = hoverData->maxThrustSpeed;
   // Without thrust there is no top speed to grow towards.
   if (!(top > 0))
      return hoverData->stabLenMin;
   // Speed is cut off at top so the length never passes stabLenMax. With lengths 0.5 to 2, top 40
   // and speed 10, the factor is 1 - 30/40 = 0.25 and the result 0.875.
   const F32 speed = rigid.linearVelocity.length();
   const F32 s = speed < top ? speed : top;
   return hoverData->stabLenMin + (hoverData->stabLenMax - hoverData->stabLenMin) * (1 - (top - s) / top);
}

// Builds the whole force and turning moment anew on each pass, in world space. The stabiliser loop
// has to come before the spring forces and rightingMoment, which both read its results.
void HoverVehicle::updateForces(F32)
{
   const HoverVehicleData &d = *hoverData;
   // Gravity is negative, so mass 100 with a modifier of 1 gives g = -2000. Adding g therefore
   // pulls down, and subtracting the buoyancy share of it further down lifts.
   const F32 g = rigid.mass * Gravity * getGravityMod();
   rigid.atRest = false;
   MatrixF transform;
   rigid.getTransform(transform);

   // A sum of magnitudes taken before the turbo factor, used for the engine's gain. The thrust
   // vector below takes differences instead, so its parts carry a direction.
   thrustLevel = d.reverseThrustForce * reverseThrust + d.mainThrustForce * forwardThrust +
                 d.strafeThrustForce * (leftThrust + rightThrust);
   Point3F thrust;
   transform.transformVectorTo(Point3F(d.strafeThrustForce * (rightThrust - leftThrust),
                                       d.mainThrustForce * forwardThrust - d.reverseThrustForce * reverseThrust, 0),
                               thrust);
   if (jetting)
      thrust = thrust.times(d.turboFactor);

   // The stabilisers, front then back.
   const F32 length = getStabiliserLength();
   Point3F down;
   transform.transformVectorTo(Point3F(0, 0, -length), down);
   const Point3F centre = mObjBox.getCenter();
   const Point3F local[2] = {Point3F(centre.x, mObjBox.max.y, centre.z), Point3F(centre.x, mObjBox.min.y, centre.z)};
   Container *container = getContainer();
   bool anyHit = false;
   for (S32 i = 0; i < 2; i++)
   {
      Stabiliser &stabiliser = stabilisers[i];
      // Cleared first, so that a miss does not keep the contact or strength of the previous pass.
      stabiliser = Stabiliser();
      Point3F point;
      transform.transformPointTo(local[i], point);
      RayHit hit;
      // The ray is twice the stabiliser's length, so hit.t 0.5 is the free end of the spring. With
      // length 2 and hit.t 0.25 the ground is 1 away and compression is (1 - 0.5) * 2 = 1. At
      // hit.t 0.75 compression is 0 but strength is still 0.5, so the ground already guides the
      // righting moment before the spring pushes.
      if (container && container->castRay(point, point.plus(down.times(2)), StabiliserMask, &hit))
      {
         anyHit = true;
         stabiliser.contact = true;
         stabiliser.normal = hit.normal;
         stabiliser.compression = hit.t <= 0.5f ? (1 - 2 * hit.t) * length : 0;
         stabiliser.strength = hit.t < 0.5f ? 1 : 1 - 2 * (hit.t - 0.5f);
      }
      // Replaces only the compression. contact and strength still come from the ray, so the
      // springs can push in water while rightingMoment finds no contact.
      if (isPointInWater(point))
         stabiliser.compression = length;
   }

   Point3F force;
   floating = true;
   const Point3F up = normalised(down.times(-1));
   for (const Stabiliser &stabiliser : stabilisers)
   {
      if (stabiliser.compression == 0)
         continue;
      floating = false;
      const F32 v = mathDot(up, rigid.linearVelocity);
      force.addInPlace(up.times(d.stabSpringConstant * stabiliser.compression));
      // Only rising speed is capped: v = 3 damps as 0.7, while v = -3 adds the full 3 *
      // stabDampingConstant upwards.
      force.addInPlace(up.times(-d.stabDampingConstant * (v < 0.7f ? v : 0.7f)));
   }
   // This tests anyHit and not floating: ground in the outer half of a ray leaves the vehicle
   // floating, yet under full gravity.
   force.z += anyHit ? g : d.floatingGravMag * g;

   const F32 speed = rigid.linearVelocity.length();
   // With no input and at low speed, a force of fixed size opposes the motion. It does not shrink
   // as the vehicle slows.
   if (throttle == 0 && leftThrust == 0 && rightThrust == 0 && speed > 0 && speed < d.brakingActivationSpeed)
      force.subtractInPlace(normalised(rigid.linearVelocity).times(d.brakingForce));

   Point3F moment = rigid.angularMomentum.times(-d.gyroDrag);
   moment.addInPlace(rightingMoment(transform));

   const Point3F x = transform.getColumn(0);
   const Point3F y = transform.getColumn(1);
   const Point3F z = transform.getColumn(2);
   // For perpendicular unit axes the three cross products are z, -y and x. So steering.x yaws
   // about the vehicle's z and rolls it about y, and steering.y pitches it about x. A steering.x
   // of 0.5 with steeringForce 25 gives a moment of 12.5 along -z.
   moment.subtractInPlace(normalised(mathCross(x, y)).times(d.steeringForce * steering.x));
   moment.subtractInPlace(normalised(mathCross(x, z)).times(d.rollForce * steering.x));
   moment.subtractInPlace(normalised(mathCross(y, z)).times(d.pitchForce * steering.y));

   const Point3F &velocity = rigid.linearVelocity;
   const F32 k = floating ? 0.25f : 1.0f;
   // With k = 1 this drag balances a horizontal thrust at speed thrust / dragForce, the same
   // quotient from which preload derives maxThrustSpeed.
   force.subtractInPlace(Point3F(velocity.x * k, velocity.y * k, velocity.z * d.vertFactor).times(d.dragForce));

   force.addInPlace(floating ? thrust.times(d.floatingThrustFactor) : thrust);
   force.addInPlace(getAppliedForce());
   force.z -= getBuoyancy() * g;
   force.subtractInPlace(velocity.times(getDrag()));
   moment.subtractInPlace(rigid.angularMomentum.times(getDrag()));

   // Assigned, not added, so anything meant to act in this pass must already be in the two sums,
   // as getAppliedForce is.
   rigid.force = force;
   rigid.turningMoment = moment;
}

// Chooses a target up direction and a stiffness k, then returns a moment turning the vehicle's z
// axis towards it. The moment's size is k times the sine of the angle between them for unit
// vectors, so it fades as they align.
Point3F HoverVehicle::rightingMoment(const MatrixF &transform) const
{
   const Stabiliser &front = stabilisers[0];
   const Stabiliser &back = stabilisers[1];
   const F32 normalForce = hoverData->normalForce;
   Point3F target(0, 0, 1);
   F32 k = hoverData->restorativeForce;
   if (front.contact && back.contact)
   {
      const F32 cosine = mathDot(front.normal, back.normal);
      // Nearly parallel normals have a cross product close to zero, which gives no usable axis, so
      // the front normal stands for both.
      if (cosine > 0.999f)
      {
         target = front.normal;
         k = normalForce * front.strength;
      }
      else
      {
         // The back normal turned towards the front one, by the front's
         // share of the two strengths.
         const F32 angle = std::acos(cosine) * front.strength / (front.strength + back.strength);
         // With normals 30 degrees apart, front strength 1 and back strength 0.5, angle is 30 * 1
         // / 1.5 = 20 degrees and k becomes 0.75 * normalForce.
         QuaternionF turn;
         turn.setFromAngAxis(AngAxisF(normalised(mathCross(front.normal, back.normal)), angle));
         MatrixF rotation;
         turn.toMatrix(rotation);
         rotation.transformVectorTo(back.normal, target);
         k = normalForce * (front.strength + back.strength) * 0.5f;
      }
   }
   else if (front.contact)
   {
      target = front.normal;
      k = normalForce * front.strength;
   }
   else if (back.contact)
   {
      target = back.normal;
      k = normalForce * back.strength;
   }
   const Point3F u = transform.getColumn(2);
   const Point3F gap = u.minus(target);
   // The limit applies to the squared gap, so a difference below about 0.003 counts as aligned and
   // gives no moment.
   if (mathDot(gap, gap) > 0.00001f)
      return mathCross(u, target).times(k);
   return Point3F();
}

//-----------------------------------------------------------------------------
// Frame effects (client)

void HoverVehicle::advanceTime(F32 dt)
{
   Parent::advanceTime(dt);
   if (!hoverData)
      return;
   updateSounds();
   if (thrustAnimation.activate)
   {
      thrustAnimation.update(mShapeInstance, thrustDirection == ThrustForward, dt);
      updateJets(dt);
   }
   updateHoverDust(dt);
}

void HoverVehicle::updateSounds()
{
   const MatrixF &transform = getTransform();
   AudioProfile *const *sounds = hoverData->sound;
   if (jetting)
      keepSound(jetSoundHandle, sounds[HoverVehicleData::JetSound], transform);
   else
      stopSound(jetSoundHandle);

   keepSound(engineSoundHandle, sounds[HoverVehicleData::EngineSound], transform);
   if (engineSoundHandle != NullAudioHandle)
   {
      const F32 top = hoverData->strafeThrustForce + hoverData->mainThrustForce;
      // The level is capped at 1 because reverse thrust can exceed the main and strafe forces
      // together. With top 100 and thrustLevel 50 the gain is 0.5 * 0.75 + 0.25 = 0.625; idling
      // leaves 0.25.
      const F32 level = top > 0 ? (thrustLevel < top ? thrustLevel : top) / top : 0;
      alxSetSourceFloat(engineSoundHandle, AL_GAIN_LINEAR, level * 0.75f + 0.25f);
   }

   if (floating)
      keepSound(floatSoundHandle, sounds[HoverVehicleData::FloatSound], transform);
   else
      stopSound(floatSoundHandle);
}

// Each group owns two neighbouring nozzles: group 1 has jetEmitter[2] and jetEmitter[3].
void HoverVehicle::releaseJets(S32 group)
{
   for (S32 i = group * 2; i < group * 2 + 2; i++)
      JetEffects::release(jetEmitter[i]);
}

void HoverVehicle::updateJets(F32 dt)
{
   for (S32 group = 0; group < HoverVehicleData::MaxJetEmitters; group++)
   {
      // ThrustNone and DownwardJets are both 2, so jetting without forward or backward input fires
      // the third pair. The other pairs are released, so one group emits at a time.
      if (!jetting || thrustDirection != group)
      {
         releaseJets(group);
         continue;
      }
      for (S32 i = group * 2; i < group * 2 + 2; i++)
         JetEffects::emitFromNode(jetEmitter[i], hoverData->jetEmitter[group], mShapeInstance, hoverData->jetNode[i],
                                  getRenderTransform(), getVelocity(), JetEffects::milliseconds(dt * 1000));
   }
}

void HoverVehicle::updateHoverDust(F32 dt)
{
   Container *container = getContainer();
   if (!dustTrailEmitter || !container)
      return;
   const Point3F position = getPosition();
   RayHit hit;
   // The ray goes straight down in world space, however the vehicle is tilted, and its mask admits
   // terrain alone.
   if (!container->castRay(position, position.minus(Point3F(0, 0, hoverData->triggerTrailHeight)), TerrainObjectType,
                           &hit))
      return;
   const F32 speed = getVelocity().length();
   if (!(speed > 2))
      return;
   SceneObject *terrain = static_cast<SceneObject *>(hit.object);
   if (!takeTerrainColours(dustTrailEmitter, terrain))
      return;
   const Point3F at = hit.point.plus(hoverData->dustTrailOffset);
   // The time passed on is scaled by speed, so faster travel leaves more dust. At speed 30,
   // dustTrailFreqMod 15 and dt 0.032 it is 2 * 32 = 64 ms.
   dustTrailEmitter->emitAtPoint(at, true, normalised(getVelocity()), getVelocity(),
                                 JetEffects::milliseconds(speed / hoverData->dustTrailFreqMod * dt * 1000));
}

//-----------------------------------------------------------------------------
// Replication (hoverVehicle.h)

U32 HoverVehicle::packUpdate(NetConnection *connection, U32 mask, BitStream *stream)
{
   const U32 kept = Parent::packUpdate(connection, mask, stream);
   // Written whatever the mask holds, because unpackUpdate has no flag telling it to skip these
   // bits.
   stream->writeUInt(U32(thrustDirection), 3);
   return kept;
}

void HoverVehicle::unpackUpdate(NetConnection *connection, BitStream *stream)
{
   Parent::unpackUpdate(connection, stream);
   // After a failed parent read the following bits have no reliable meaning, so the previous
   // thrustDirection is kept.
   if (NetConnection::getPacketError()[0])
      return;
   const S32 direction = S32(stream->readUInt(3));
   thrustDirection = direction <= ThrustNone ? direction : ThrustNone;
}
