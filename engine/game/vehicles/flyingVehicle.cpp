/*
 * Simulates a hovering, jet-driven vehicle and plays its sounds, animations and particles. On each
 * move updateMove stores the thrust input, the jet direction and the fade above the flight
 * ceiling, and updateForces turns these, with the height term from a downward ray, into the rigid
 * body's force and turning moment. advanceTime reads the same thrust direction and jetting flag to
 * drive the effects, so what is seen follows what is simulated. The network methods carry the
 * create-height flag and the thrust direction to ghosts whose receiver does not control the
 * vehicle.
 */
#include "game/vehicles/flyingVehicle.h"

#include "audio/audio.h"
#include "audio/audioDataBlock.h"
#include "console/console.h"
#include "core/bitStream.h"
#include "game/gameConnection.h"
#include "game/missionArea.h"
#include "platform/platformString.h"
#include "sim/container.h"
#include "console/simSet.h"
#include "sim/netConnection.h"

#include <cmath>

ImplementNetObjectClass(FlyingVehicle);

namespace
{
   /// The mission area whose ceiling the vehicle flies under: on a client
   /// the ghost of the server's, so that its prediction fades as the
   /// server's simulation does.
   MissionArea *flightArea(bool ghost)
   {
      // The first mission area found on the server connection wins. Without a connection, or with
      // no area on it, a ghost falls through to the server's object.
      if (ghost)
         if (GameConnection *connection = GameConnection::getServerConnection())
            for (U32 i = 0; i < connection->size(); i++)
               if (MissionArea *area = dynamic_cast<MissionArea *>(connection->at(i)))
                  return area;
      return MissionArea::getServerObject();
   }

   // Clearing the handle makes a second call harmless and lets advanceTime see that the sound has
   // to be started again.
   void stopSound(AudioHandle &handle)
   {
      if (handle != NullAudioHandle)
         alxStopSource(handle);
      handle = NullAudioHandle;
   }
}

FlyingVehicle::FlyingVehicle()
   : flyingData(nullptr), jetSoundHandle(NullAudioHandle), engineSoundHandle(NullAudioHandle), createHeightOn(false),
     ceilingFactor(1), maneuverX(0), maneuverY(0), thrustDirection(ThrustUp)
{
   // A null emitter marks a node that is not emitting, so the array must be cleared before the
   // first release or emission.
   for (ParticleEmitter *&emitter : nodeEmitter)
      emitter = nullptr;
}

FlyingVehicle::~FlyingVehicle()
{
}

//-----------------------------------------------------------------------------
// Life cycle

bool FlyingVehicle::onAdd()
{
   return Parent::onAdd();
}

void FlyingVehicle::onRemove()
{
   // Sounds and emitters are let go before the parent's removal, while the vehicle is still
   // registered.
   stopSound(jetSoundHandle);
   stopSound(engineSoundHandle);
   releaseNodes(0, FlyingVehicleData::MaxNodes);
   Parent::onRemove();
}

bool FlyingVehicle::onNewDataBlock(GameBaseData *db)
{
   // A datablock of another class is refused before the parent is asked, and flyingData changes
   // only once both checks have passed.
   FlyingVehicleData *data = dynamic_cast<FlyingVehicleData *>(db);
   if (!data || !Parent::onNewDataBlock(db))
      return false;
   flyingData = data;
   // Both sounds belong to the old datablock. The engine sound restarts here on ghosts, while the
   // jet sound restarts from advanceTime if the vehicle is still jetting.
   stopSound(jetSoundHandle);
   stopSound(engineSoundHandle);
   if (isGhost() && data->sound[FlyingVehicleData::EngineSound])
      engineSoundHandle = alxPlayProfile(data->sound[FlyingVehicleData::EngineSound], &getTransform());
   backAnimation.start(mShapeInstance, "activateBack", "maintainBack");
   bottomAnimation.start(mShapeInstance, "activateBot", "maintainBot");
   // The script callback comes last, so that script finds the new datablock's state in place.
   if (isServerObject())
      scriptOnNewDataBlock();
   return true;
}

void FlyingVehicle::useCreateHeight(bool enabled)
{
   createHeightOn = enabled;
   // The initial-update bit makes packUpdate clear its skip bit, so that even the controlling
   // client receives the new flag.
   markDirty(InitialUpdateMask);
}

//-----------------------------------------------------------------------------
// Moves and forces

U32 FlyingVehicle::getCollisionMask()
{
   return CollisionMask;
}

void FlyingVehicle::updateMove(const Move *move)
{
   Parent::updateMove(move);
   // Damping works on the steering left by the parent's move, so slow flight drifts back to
   // straight. A factor of 1 keeps the steering and 0 drops it at once.
   if (rigid.linearVelocity.length() < flyingData->maxAutoSpeed)
      steering.set(steering.x * flyingData->autoInputDamping, steering.y * flyingData->autoInputDamping);

   // Recomputed from full strength on every move. With a ceiling of 300 and a range of 100, a
   // height of 400 gives 1 - 100 / 400 = 0.75, and the factor reaches 0 at 700.
   ceilingFactor = 1;
   if (MissionArea *area = flightArea(isGhost()))
   {
      const F32 ceiling = area->getFlightCeiling();
      const F32 range = area->getFlightCeilingRange();
      const F32 z = rigid.position.z;
      if (z > ceiling)
      {
         const F32 factor = range == 0 ? 0 : 1 - (z - ceiling) / (ceiling + range);
         ceilingFactor = factor > 0 ? factor : 0;
      }
   }
   // Kept for updateForces, which does not see the move. Without forward or backward input the
   // jets push up.
   maneuverX = move->x;
   maneuverY = move->y;
   thrustDirection = move->y == 0 ? ThrustUp : (move->y > 0 ? ThrustForward : ThrustBackward);
   if (ceilingFactor != 1)
      jetting = false;
}

F32 FlyingVehicle::getHeightTerm()
{
   const F32 h = createHeightOn ? flyingData->createHoverHeight : flyingData->hoverHeight;
   const Point3F start = getPosition();
   F32 t = 1;
   if (Container *container = getContainer())
   {
      // The vehicle's own collision is off during the ray, which starts inside it and could
      // otherwise hit it. Each suspend needs its resume, so no return may come between them.
      suspendCollision();
      RayHit hit;
      if (container->castRay(start, start.minus(Point3F(0, 0, h + 10)), CollisionMask, &hit))
         t = hit.t;
      resumeCollision();
   }
   // For h = 2 the ray is 12 long: ground 2 below gives t = 1/6 and a term of 0, ground 1 below
   // gives -0.1, and no hit gives 1.
   return (t * (h + 10) - h) / 10;
}

// Builds the total force and moment from the current rigid state and stores them at the end,
// replacing the previous values. Directions come from the rigid transform: x is sideways, y
// forward and z up.
void FlyingVehicle::updateForces(F32)
{
   const FlyingVehicleData &d = *flyingData;
   MatrixF transform;
   rigid.getTransform(transform);
   const Point3F x = transform.getColumn(0);
   const Point3F y = transform.getColumn(1);
   const Point3F z = transform.getColumn(2);
   const Point3F &v = rigid.linearVelocity;
   const F32 speed = v.length();
   const F32 m = rigid.mass;
   const F32 gravityMod = getGravityMod();
   rigid.atRest = false;

   Point3F force = v.times(-d.minDrag);
   force.z += m * Gravity * gravityMod;
   Point3F moment = rigid.angularMomentum.times(-d.rotationalDrag);

   // The brake is strongest at rest and fades to nothing at maxAutoSpeed; at a quarter of that
   // speed b is 0.75. It resists motion along x and y but not z, and the moment about x brings a
   // raised or lowered nose back to level. The strict comparison also keeps a maxAutoSpeed of 0
   // out of the division.
   if (speed < d.maxAutoSpeed)
   {
      const F32 b = 1 - speed / d.maxAutoSpeed;
      force.subtractInPlace(y.times(mathDot(v, y)).plus(x.times(mathDot(v, x))).times(b * d.autoLinearForce));
      moment.subtractInPlace(x.times(b * d.autoAngularForce * y.z));
   }

   // Starts as exactly the weight, pointing up. Above the hover height up to a tenth is taken away
   // so that the vehicle sinks; below it q is negative, so subtracting adds thrust, 0.1 of
   // jetForce for each unit too low.
   F32 lift = -Gravity * m * gravityMod;
   const F32 q = getHeightTerm();
   if (q >= 0 && q <= 1)
      lift -= q * lift * 0.1f;
   else if (q < 0)
      lift -= q * d.jetForce;
   force.addInPlace(z.times(lift));

   // Multiplying the speed by the component along the axis makes this resistance grow with the
   // square of the speed in a pure slide.
   force.subtractInPlace(x.times(d.horizontalSurfaceForce * speed * mathDot(v, x)));
   force.subtractInPlace(z.times(d.verticalSurfaceForce * speed * mathDot(v, z)));

   if (jetting)
   {
      const F32 jet = d.jetForce * ceilingFactor;
      if (thrustDirection == ThrustForward)
         force.addInPlace(y.times(jet));
      else if (thrustDirection == ThrustBackward)
         force.subtractInPlace(y.times(jet));
      else
         force.addInPlace(z.times(jet * d.vertThrustMultiple));
   }

   force.addInPlace(x.times(ceilingFactor * maneuverX * d.maneuveringForce));
   force.addInPlace(y.times(ceilingFactor * d.maneuveringForce * maneuverY));
   force.addInPlace(getAppliedForce());
   // Gravity is negative, so this pushes up; a buoyancy of 1 cancels the weight.
   force.z -= Gravity * getBuoyancy() * m * gravityMod;
   force.subtractInPlace(v.times(getDrag()));

   // Squaring with the sign kept softens small steering: half deflection gives 0.25 of the moment,
   // and -0.5 gives -0.25.
   F32 a = steering.x / d.maxSteeringAngle;
   F32 e = steering.y / d.maxSteeringAngle;
   a *= std::fabs(a);
   e *= std::fabs(e);
   // The first part rolls the vehicle level when its side axis tilts, the second banks it
   // according to its sideways drift.
   const F32 roll = x.z * d.autoAngularForce - mathDot(v, x) * d.rollForce;
   moment.addInPlace(y.times(roll));
   moment.addInPlace(y.times(d.steeringRollForce * a));
   moment.subtractInPlace(x.times(d.steeringForce * e));
   moment.subtractInPlace(z.times(d.steeringForce * a));

   rigid.force = force;
   rigid.turningMoment = moment;
}

//-----------------------------------------------------------------------------
// Frame effects (client)

void FlyingVehicle::advanceTime(F32 dt)
{
   Parent::advanceTime(dt);
   if (!flyingData)
      return;
   const MatrixF &transform = getTransform();
   if (engineSoundHandle != NullAudioHandle)
   {
      alxSetSourceTransform(engineSoundHandle, transform);
      alxSetSourceFloat(engineSoundHandle, AL_GAIN_LINEAR, 1);
   }
   // Each animation follows its own thrust: the back one needs only the forward direction, the
   // bottom one also needs active jets.
   backAnimation.update(mShapeInstance, thrustDirection == ThrustForward, dt);
   bottomAnimation.update(mShapeInstance, jetting && thrustDirection == ThrustUp, dt);
   updateJets(dt);
   updateContrails(dt);

   AudioProfile *jet = flyingData->sound[FlyingVehicleData::JetSound];
   // The sound starts once and is then moved with the vehicle each frame. The handle is tested
   // again after starting because the start may yield none.
   if (!jetting || !jet)
      stopSound(jetSoundHandle);
   else
   {
      if (jetSoundHandle == NullAudioHandle)
         jetSoundHandle = alxPlayProfile(jet, &transform);
      if (jetSoundHandle != NullAudioHandle)
         alxSetSourceTransform(jetSoundHandle, transform);
   }
}

void FlyingVehicle::releaseNodes(S32 first, S32 count)
{
   for (S32 i = first; i < first + count; i++)
      JetEffects::release(nodeEmitter[i]);
}

void FlyingVehicle::updateJets(F32 dt)
{
   // The group number serves as thrust direction, emitter index and, doubled, first node index, so
   // the three enums must keep the same order. Upward thrust is group 2 and uses nodes 4 and 5.
   // Groups not in use release their emitters.
   for (S32 group = 0; group < 3; group++)
   {
      if (!jetting || thrustDirection != group)
      {
         releaseNodes(group * 2, 2);
         continue;
      }
      for (S32 i = group * 2; i < group * 2 + 2; i++)
         JetEffects::emitFromNode(nodeEmitter[i], flyingData->emitter[group], mShapeInstance, flyingData->node[i],
                                  getRenderTransform(), getVelocity(), JetEffects::milliseconds(dt * 1000));
   }
}

void FlyingVehicle::updateContrails(F32 dt)
{
   const F32 forward = std::fabs(mathDot(getVelocity(), getTransform().getColumn(1)));
   const F32 least = flyingData->minTrailSpeed;
   const F32 top = flyingData->maxSpeed;
   // Written as a negation so that a speed that is not a number also ends the trails.
   if (!(forward > least))
   {
      releaseNodes(FlyingVehicleData::TrailNode0, 4);
      return;
   }
   // Emission time is scaled down to thin the trail at low speed: with a least speed of 1 and a
   // top of 100, flying at 51 emits for half the frame time. From the top speed on, the whole
   // frame counts.
   const F32 seconds = forward < top ? dt * (forward - least) / top : dt;
   for (S32 i = FlyingVehicleData::TrailNode0; i <= FlyingVehicleData::TrailNode3; i++)
      JetEffects::emitFromNode(nodeEmitter[i], flyingData->emitter[FlyingVehicleData::TrailEmitter], mShapeInstance,
                               flyingData->node[i], getRenderTransform(), getVelocity(),
                               JetEffects::milliseconds(seconds * 1000));
}

//-----------------------------------------------------------------------------
// Replication (flyingVehicle.h)

U32 FlyingVehicle::packUpdate(NetConnection *connection, U32 mask, BitStream *stream)
{
   const U32 kept = Parent::packUpdate(connection, mask, stream);
   GameConnection *controller = getControllingClient();
   // The controlling client predicts these values from its own moves, so it gets them in initial
   // updates only.
   if (stream->writeBit(controller && controller == connection && !(mask & InitialUpdateMask)))
      return kept;
   stream->writeBit(createHeightOn);
   stream->writeUInt(U32(thrustDirection), 3);
   return kept;
}

void FlyingVehicle::unpackUpdate(NetConnection *connection, BitStream *stream)
{
   Parent::unpackUpdate(connection, stream);
   // After a parent error the stream position means nothing, so the skip bit is not read.
   if (NetConnection::getPacketError()[0] || stream->readBit())
      return;
   createHeightOn = stream->readBit();
   const S32 direction = S32(stream->readUInt(3));
   thrustDirection = direction <= ThrustUp ? direction : ThrustUp;
}

void FlyingVehicle::readPacketData(GameConnection *connection, BitStream *stream)
{
   Parent::readPacketData(connection, stream);
   if (NetConnection::getPacketError()[0])
      return;
   // The scene object and the delta take the pose just read, so that all three copies agree. After
   // a packet error the old pose stays.
   setPosition(rigid.position, rigid.orientation);
   delta.pos = rigid.position;
   delta.rot[1] = rigid.orientation;
}

//-----------------------------------------------------------------------------
// Script methods

ConsoleMethod(FlyingVehicle, useCreateHeight, void, 3, 3,
              "(bool enabled)Should the vehicle temporarily use the create height specified in the datablock? This "
              "can help avoid problems with spawning.")
{
   // The method name and the object fill the first two arguments, so the flag is the third.
   object->useCreateHeight(strToBool(argv[2]));
}
