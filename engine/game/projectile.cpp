/*
 * Flies a projectile from launch to explosion, on the server and in each client's ghost.
 * processTick moves it along a ray and bounces or explodes it at a hit; interpolateTick places the
 * drawing between ticks, and advanceTime runs the animations and leaves particles along the drawn
 * path. On the server explode keeps the impact and marks it dirty, packUpdate sends it, and the
 * ghost's unpackUpdate calls explode to make the visible explosion. mHidden is the end state they
 * share: once set, flight, particles, sound, light and drawing stop.
 */
#include "game/projectile.h"

#include "collision/collision.h"
#include "console/console.h"
#include "console/consoleTypes.h"
#include "console/simEvent.h"
#include "console/simManager.h"
#include "console/simSet.h"
#include "core/bitStream.h"
#include "dgl/dgl.h"
#include "game/fx/explosion.h"
#include "game/fx/particleEmitter.h"
#include "game/fx/particleEmitterData.h"
#include "game/fx/splash.h"
#include "game/shapeBase.h"
#include "lightingSystem/lightManager.h"
#include "math/mathDirections.h"
#include "math/mathFinite.h"
#include "math/mathRoutineTable.h"
#include "math/mathTypes.h"
#include "platform/platformGL.h"
#include "platform/platformProcess.h"
#include "sceneGraph/sceneRenderImage.h"
#include "sceneGraph/sceneState.h"
#include "sim/container.h"
#include "sim/decalManager.h"
#include "sim/netConnection.h"
#include "ts/tsShape.h"
#include "ts/tsShapeInstance.h"
#include "ts/tsThread.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

ImplementNetObjectClass(Projectile);

namespace
{
   /// Deletes its object when it runs (an exploded projectile's end).
   class DeleteProjectileEvent : public SimEvent
   {
   public:
      void process(SimObject *object) override { object->deleteObject(); }
   };

   /// v normalised, or straight up when every component is nearly 0.
   Point3F directionOf(const Point3F &v)
   {
      // Compares squares, so a component counts as nearly 0 up to 0.01. Without this case a
      // projectile at rest would have a zero vector normalised.
      if (v.x * v.x <= 0.0001f && v.y * v.y <= 0.0001f && v.z * v.z <= 0.0001f)
         return Point3F(0, 0, 1);
      Point3F d = v;
      mathNormalize3F(d);
      return d;
   }

   const char *pointText(const Point3F &p)
   {
      static char buffers[2][96];
      // Two buffers take turns, so two results can be used in one call; a third overwrites the
      // first.
      static U32 next = 0;
      char *text = buffers[next++ & 1];
      snprintf(text, sizeof(buffers[0]), "%g %g %g", p.x, p.y, p.z);
      return text;
   }

   /// The twelve edges of a box as lines.
   void drawOutline(const Box3F &box, F32 red, F32 green, F32 blue)
   {
      const Point3F &a = box.min, &b = box.max;
      // Corners 0 to 3 go round the bottom and 4 to 7 round the top in the same order, so the
      // upright edges join i and i + 4.
      const Point3F corners[8] = {{a.x, a.y, a.z}, {b.x, a.y, a.z}, {b.x, b.y, a.z}, {a.x, b.y, a.z},
                                  {a.x, a.y, b.z}, {b.x, a.y, b.z}, {b.x, b.y, b.z}, {a.x, b.y, b.z}};
      static const U8 edges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                      {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
      glColor3f(red, green, blue);
      glBegin(GL_LINES);
      for (const auto &edge : edges)
      {
         glVertex3f(corners[edge[0]].x, corners[edge[0]].y, corners[edge[0]].z);
         glVertex3f(corners[edge[1]].x, corners[edge[1]].y, corners[edge[1]].z);
      }
      glEnd();
   }

   MatrixF placedAt(const Point3F &position)
   {
      MatrixF transform;
      transform.setPosition(position);
      return transform;
   }
}

Projectile::Projectile()
   : mDataBlock(nullptr), mParticleEmitter(nullptr), mParticleWaterEmitter(nullptr), mSound(NullAudioHandle),
     mCurrPosition(0, 0, 0), mCurrVelocity(0, 0, 1), mSourceObjectId(-1), mSourceObjectSlot(-1), mCurrTick(0),
     mProjectileShape(nullptr), mActivateThread(nullptr), mMaintainThread(nullptr), mLastPos(0, 0, 0),
     mHidden(false), mFadeValue(1), mCurrDeltaBase(0, 0, 0), mCurrBackDelta(0, 0, 0), mExplosionPosition(0, 0, 0),
     mExplosionNormal(0, 0, 1), mCollideHitType(0), mLastState(nullptr), mLastStateKey(0)
{
   mTypeMask |= ProjectileObjectType;
   mNetFlags |= Ghostable;
}

Projectile::~Projectile()
{
   delete mProjectileShape;
   mProjectileShape = nullptr;
}

void Projectile::declareFields()
{
   Parent::declareFields();
   beginFieldGroup("Physics");
   // The script's initial values are stored straight into the flight state; read later, these
   // fields give the current position and velocity.
   addField("initialPosition", TypePoint3F, FieldOffset(mCurrPosition, Projectile));
   addField("initialVelocity", TypePoint3F, FieldOffset(mCurrVelocity, Projectile));
   endFieldGroup("Physics");
   beginFieldGroup("Source");
   addField("sourceObject", TypeS32, FieldOffset(mSourceObjectId, Projectile));
   addField("sourceSlot", TypeS32, FieldOffset(mSourceObjectSlot, Projectile));
   endFieldGroup("Source");
}

bool Projectile::onNewDataBlock(GameBaseData *db)
{
   ProjectileData *data = dynamic_cast<ProjectileData *>(db);
   if (!data || !Parent::onNewDataBlock(db))
      return false;
   mDataBlock = data;
   return true;
}

//----------------------------------------------------------------------------
// Life cycle

bool Projectile::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // Shape, emitters and light are made on the client; the server only looks up the source. A
   // server projectile therefore has no shape instance and gets the empty box below.
   if (isClientObject())
   {
      if (mDataBlock->projectileShape)
      {
         mProjectileShape = new TSShapeInstance(mDataBlock->projectileShape, true);
         if (mDataBlock->activateSeq != -1)
         {
            mActivateThread = mProjectileShape->createThread();
            mProjectileShape->setThreadSequence(mActivateThread, mDataBlock->activateSeq, 0);
            mActivateThread->timeScale = 1;
         }
      }
      ParticleEmitterData *emitters[2] = {mDataBlock->particleEmitter, mDataBlock->particleWaterEmitter};
      ParticleEmitter **made[2] = {&mParticleEmitter, &mParticleWaterEmitter};
      for (U32 i = 0; i < 2; i++)
      {
         if (!emitters[i])
            continue;
         ParticleEmitter *emitter = new ParticleEmitter;
         emitter->setDataBlock(emitters[i]);
         if (emitter->registerObject())
            *made[i] = emitter;
         else
         {
            Con::printWarning("Could not register particle emitter for particle of class: %s",
                              emitters[i]->getName() ? emitters[i]->getName() : "");
            delete emitter;
         }
      }
      if (mDataBlock->hasLight && Sim::gLightSet)
         Sim::gLightSet->addObject(this);
   }
   else
   {
      ShapeBase *source = nullptr;
      // On the server mSourceObjectId is an object id; on a client the same member holds the ghost
      // index that unpackUpdate read.
      if (mSourceObjectId != -1 && Sim::findObject(SimObjectId(mSourceObjectId), source))
         mSourceObject = source;
      else
      {
         if (mSourceObjectId != -1)
            Con::printError("Projectile::onAdd: mSourceObjectId is invalid");
         mSourceObject = nullptr;
      }
      mCurrTick = 0;
   }
   // Orders the ticks so that the source has moved before its projectile does.
   if (mSourceObject)
      setProcessAfter(mSourceObject);

   if (mProjectileShape)
      mObjBox = mDataBlock->projectileShape->bounds;
   else
      mObjBox = Box3F(0, 0, 0, 0, 0, 0);
   setTransform(placedAt(mCurrPosition));
   mCurrDeltaBase = mCurrPosition;
   // The drawing starts at rest at the first position; a difference unpackUpdate left here is
   // dropped.
   mCurrBackDelta.set(0, 0, 0);
   enterScene();
   return true;
}

void Projectile::onRemove()
{
   // The emitters outlive the projectile: they go once their particles have run out, and the
   // pointer is dropped since they are no longer its own.
   for (ParticleEmitter **emitter : {&mParticleEmitter, &mParticleWaterEmitter})
      if (*emitter)
      {
         (*emitter)->deleteWhenEmpty();
         *emitter = nullptr;
      }
   if (mSound != NullAudioHandle)
   {
      alxStopSource(mSound);
      mSound = NullAudioHandle;
   }
   leaveScene();
   Parent::onRemove();
}

//----------------------------------------------------------------------------
// Flight

void Projectile::processTick(const Move *move)
{
   Parent::processTick(move);
   mCurrTick++;
   // Until then the ray passes the source by, through suspendCollision; afterwards the projectile
   // can hit its own shooter.
   if (mSourceObject && mCurrTick > U32(SourceIdleTicks))
   {
      mSourceObject = nullptr;
      mSourceObjectId = 0;
   }
   // A lifetime of 0 ends at the first tick.
   if (isServerObject() && mCurrTick >= U32(mDataBlock->lifetime))
   {
      // Running out of time removes the projectile without an explosion; a ghost does not end
      // itself this way but waits for the server.
      deleteObject();
      return;
   }
   if (mHidden)
      return;

   const Point3F oldPosition = mCurrPosition;
   if (mDataBlock->isBallistic)
      mCurrVelocity.z -= mDataBlock->gravityMod * Gravity * TickSeconds;
   Point3F newPosition = oldPosition.plus(mCurrVelocity.times(TickSeconds));

   // Every suspendCollision needs its resumeCollision. The hit branch resumes before the
   // callbacks, so that they find the source solid again, and clears the pointer so that the call
   // below does not resume twice.
   ShapeBase *source = mSourceObject.get();
   if (source)
      source->suspendCollision();
   Container *container = getContainer() ? getContainer() : (isClientObject() ? &gClientContainer : &gServerContainer);
   RayHit hit;
   if (container->castRay(oldPosition, newPosition, CollisionMask, &hit))
   {
      SceneObject *hitObject = dynamic_cast<SceneObject *>(hit.object);
      const U32 hitType = hitObject ? hitObject->getTypeMask() : 0;
      // A hit on anything but static, terrain or interior objects is sent to the clients, whose
      // own ray may not meet it in the same place.
      if (isServerObject() && (hitType & (StaticObjectType | TerrainObjectType | InteriorObjectType)) == 0)
         markDirty(BounceMask);
      // An armed projectile explodes; before that a ballistic one bounces, and one that is not
      // ballistic flies on through.
      if (mCurrTick > U32(mDataBlock->armingDelay))
      {
         setTransform(placedAt(hit.point));
         mCurrPosition = hit.point;
         mCurrVelocity.set(0, 0, 0);
         if (source)
            source->resumeCollision();
         source = nullptr;
         onCollision(hit.point, hit.normal, hitObject);
         explode(hit.point, hit.normal, hitType);
         if (isDeleted())
            return;
      }
      else if (mDataBlock->isBallistic)
      {
         const Point3F normal = hit.normal;
         // Mirrors the velocity, slows its part along the surface, then scales it all. From (3, 0,
         // -4) on a floor with friction 0.2 and elasticity 0.5 it goes to (3, 0, 4), (2.4, 0, 4)
         // and (1.2, 0, 2).
         mCurrVelocity = mCurrVelocity.minus(normal.times(2 * mathDot(mCurrVelocity, normal)));
         const Point3F tangent = mCurrVelocity.minus(normal.times(mathDot(mCurrVelocity, normal)));
         mCurrVelocity = mCurrVelocity.minus(tangent.times(mDataBlock->bounceFriction));
         mCurrVelocity = mCurrVelocity.times(mDataBlock->bounceElasticity);
         // Lifted off the surface so the next ray does not start in it, then moved for the rest of
         // the tick: a hit at t = 0.25 leaves three quarters.
         newPosition = hit.point.plus(normal.times(0.05f)).plus(mCurrVelocity.times((1 - hit.t) * TickSeconds));
      }
   }
   if (source)
      source->resumeCollision();
   if (isClientObject())
      updateSound();

   mCurrDeltaBase = newPosition;
   mCurrBackDelta = mCurrPosition.minus(newPosition);
   mCurrPosition = newPosition;
   setTransform(placedAt(newPosition));
}

void Projectile::interpolateTick(F32 delta)
{
   Parent::interpolateTick(delta);
   if (mHidden)
      return;
   // delta runs back from the tick's end: 0 gives the new position and 1 the old one, which
   // processTick kept as a difference.
   const Point3F position = mCurrDeltaBase.plus(mCurrBackDelta.times(delta));
   MatrixF transform;
   mathBasisAlongDirection(transform, directionOf(mCurrVelocity));
   transform.setPosition(position);
   setRenderMatrix(transform);

   // Fading is counted in whole ticks. With a fadeDelay of 100 and a lifetime of 200, tick 150
   // gives 1 - 50 / 200 = 0.75.
   const F32 n = std::floor(F32(mCurrTick) - delta);
   const S32 lifetime = mDataBlock->lifetime;
   if (n > F32(mDataBlock->fadeDelay))
      mFadeValue = lifetime > 0 ? 1.0f - (n - F32(mDataBlock->fadeDelay)) / F32(lifetime) : 0.0f;
   else
      mFadeValue = 1.0f;
   updateSound();
}

void Projectile::advanceThread(TSThread *thread, F32 seconds)
{
   // Thread positions are fractions of the sequence, so seconds are divided by its duration; a
   // thread without a sequence or with a duration of 0 stands still.
   const F32 duration = thread->sequence ? thread->sequence->duration : 0.0f;
   if (duration > 0)
      thread->advance(seconds * thread->timeScale / duration);
}

void Projectile::advanceTime(F32 seconds)
{
   Parent::advanceTime(seconds);
   if (mHidden || seconds == 0.0f)
      return;
   if (mActivateThread && !mMaintainThread)
   {
      const F32 duration = mActivateThread->sequence ? mActivateThread->sequence->duration : 0.0f;
      // The activate sequence plays while it has more time left than this step. At 0.9 of a
      // one-second sequence a step of 0.05 advances it, and one of 0.2 starts the maintain
      // sequence, if there is one.
      if (duration > mActivateThread->getPos() * duration + seconds)
         advanceThread(mActivateThread, seconds);
      else if (mDataBlock->maintainSeq != -1)
      {
         mMaintainThread = mProjectileShape->createThread();
         mProjectileShape->setThreadSequence(mMaintainThread, mDataBlock->maintainSeq, 0);
         mMaintainThread->timeScale = 1;
         advanceThread(mMaintainThread, seconds);
      }
   }
   else if (mMaintainThread)
      advanceThread(mMaintainThread, seconds);

   const Point3F position = getRenderedPosition();
   // The origin stands for no last position yet; without this the first trail would be drawn all
   // the way from there.
   if (mLastPos.x == 0 && mLastPos.y == 0 && mLastPos.z == 0)
      mLastPos = position;
   emitParticles(mLastPos, position, mCurrVelocity, U32(seconds * 1000.0f));
   mLastPos = position;
}

// Leaves particles from one drawn position to the next, thrown against the flight. Both ends dry
// or both wet use one emitter; a step through the surface is split where it crosses.
void Projectile::emitParticles(const Point3F &from, const Point3F &to, const Point3F &velocity, U32 ms)
{
   if (mHidden)
      return;
   const Point3F axis = directionOf(velocity.times(-1.0f));
   const bool fromWet = isPointInWater(from);
   const bool toWet = isPointInWater(to);
   if (fromWet && toWet)
   {
      if (mParticleWaterEmitter)
         mParticleWaterEmitter->emitAlongSegment(from, to, axis, velocity, ms);
      return;
   }
   if (!fromWet && !toWet)
   {
      if (mParticleEmitter)
         mParticleEmitter->emitAlongSegment(from, to, axis, velocity, ms);
      return;
   }
   // Without both emitters a crossing step leaves no particles and no splash.
   if (!mParticleEmitter || !mParticleWaterEmitter)
      return;
   // Crossing the surface: from the dry end toward the wet one.
   const bool entering = toWet;
   RayHit surface;
   if (!gClientContainer.castRay(entering ? from : to, entering ? to : from, WaterObjectType, &surface))
      return;
   if (mDataBlock->splash)
   {
      Splash *splash = new Splash;
      splash->setDataBlock(mDataBlock->splash);
      MatrixF transform = getRenderTransform();
      transform.setPosition(surface.point);
      splash->setTransform(transform);
      splash->place(surface.point, Point3F(0, 0, 1), 1.0f);
      if (!splash->registerObject())
         delete splash;
   }
   ParticleEmitter *first = entering ? mParticleEmitter : mParticleWaterEmitter;
   ParticleEmitter *second = entering ? mParticleWaterEmitter : mParticleEmitter;
   first->emitAlongSegment(from, surface.point, axis, velocity, ms);
   second->emitAlongSegment(surface.point, to, axis, velocity, ms);
}

void Projectile::updateSound()
{
   if (!mDataBlock || !mDataBlock->sound)
      return;
   // explode calls this after setting mHidden, because the tick and frame methods return early
   // from then on and would leave the sound playing.
   if (mHidden)
   {
      if (mSound != NullAudioHandle)
         alxStopSource(mSound);
      mSound = NullAudioHandle;
      return;
   }
   // While there is no handle each call tries to start the sound; from then on it only follows the
   // projectile.
   if (mSound == NullAudioHandle)
      mSound = alxPlayProfile(mDataBlock->sound, &getRenderTransform());
   if (mSound != NullAudioHandle)
      alxSetSourceTransform(mSound, getRenderTransform());
}

//----------------------------------------------------------------------------
// Impact

void Projectile::onCollision(const Point3F &position, const Point3F &normal, SceneObject *hitObject)
{
   if (!isServerObject() || !hitObject)
      return;
   char fade[32];
   snprintf(fade, sizeof(fade), "%g", mFadeValue);
   char self[16], hit[16];
   snprintf(self, sizeof(self), "%d", S32(getId()));
   snprintf(hit, sizeof(hit), "%d", S32(hitObject->getId()));
   const char *where = pointText(position);
   const char *facing = pointText(normal);
   Con::callMethod(mDataBlock, 6, "onCollision", self, hit, fade, where, facing);
}

void Projectile::explode(const Point3F &position, const Point3F &normal, U32 collideType)
{
   if (mHidden)
      return;
   // Set before any callback, so a second call, even one from within the script, ends at the test
   // above. This is also how a ghost that has already exploded by its own ray ignores the server's
   // explosion.
   mHidden = true;
   if (!mDataBlock)
      return;
   if (isClientObject())
   {
      ExplosionData *data =
         mDataBlock->waterExplosion && isPointInWater(position) ? mDataBlock->waterExplosion : mDataBlock->explosion;
      if (!data)
      {
         updateSound();
         return;
      }
      Explosion *explosion = new Explosion;
      explosion->setDataBlock(data);
      explosion->setTransform(placedAt(position));
      explosion->place(position, normal, 1.0f);
      if (!explosion->registerObject())
      {
         Con::printError("Projectile(%s)::explode: couldn't register explosion",
                         mDataBlock->getName() ? mDataBlock->getName() : "");
         // An explosion that was not registered has no other owner, so it is deleted here.
         delete explosion;
      }
      if (mDataBlock->decalCount > 0 && (collideType & (TerrainObjectType | InteriorObjectType)))
      {
         // Picks a decal at random: with 4 decals 0.6 gives ceil(2.4) - 1 = 2. A random value of 0
         // would give -1, hence the max.
         S32 index = S32(std::ceil(Platform::getRandom() * F32(mDataBlock->decalCount))) - 1;
         index = std::max(index, 0);
         if (index < ProjectileData::DecalCount && mDataBlock->decals[index] && gDecalManager)
            gDecalManager->placeDecalOnSurface(position, normal, mDataBlock->decals[index]);
      }
      updateSound();
      return;
   }
   // Kept for packUpdate, which sends it to the ghosts, and moved slightly off the surface that
   // was hit.
   mExplosionPosition = position.plus(normal.times(0.01f));
   mExplosionNormal = normal;
   mCollideHitType = collideType;
   char fade[32];
   snprintf(fade, sizeof(fade), "%g", mFadeValue);
   Con::callMethod(mDataBlock, 4, "onExplode", getIdText(), pointText(position), fade);
   if (isDeleted())
      return;
   markDirty(ExplosionMask);
   // The object stays half a second longer, hidden, so that the explosion can still be sent;
   // deleted now, its ghosts might be gone before hearing of it.
   Sim::postEvent(this, new DeleteProjectileEvent, Sim::getCurrentTime() + 500);
}

bool Projectile::calculateImpact(F32, Point3F &pointOfImpact, F32 &impactTime)
{
   Con::printWarning("Projectile::calculateImpact: Should never be called");
   impactTime = 0;
   pointOfImpact.set(0, 0, 0);
   return false;
}

//----------------------------------------------------------------------------
// Network

F32 Projectile::computeUpdatePriority(CameraScopeQuery *query, U32 updateMask, S32 updateSkips)
{
   F32 priority = Parent::computeUpdatePriority(query, updateMask, updateSkips);
   if (mSourceObject && query && query->camera == mSourceObject.get())
      priority += 0.2f;
   return priority;
}

U32 Projectile::packUpdate(NetConnection *connection, U32 mask, BitStream *stream)
{
   U32 left = Parent::packUpdate(connection, mask, stream);
   if (stream->writeBit((mask & InitialUpdateMask) != 0))
   {
      stream->writePackedPoint(getPosition(), 0.01f);
      const F32 speed = mCurrVelocity.length();
      if (stream->writeBit(speed > 0.02f))
      {
         stream->writeNormalAsAngles(mCurrVelocity.times(1.0f / speed), 10);
         stream->writeUInt(U32(std::min(speed * 32.0f, 8191.0f)), 13);
      }
      // Only the low 12 bits go, so tick 5000 arrives as 904.
      stream->writeUInt(mCurrTick & 0xfff, 12);
      // A source this client has no ghost of cannot be named yet; the initial mask then stays set,
      // and the whole block goes out again later.
      const S32 ghost = mSourceObject && connection ? connection->findGhostIndex(mSourceObject.get()) : -1;
      if (stream->writeBit(ghost != -1))
      {
         stream->writeUInt(U32(ghost), 13);
         stream->writeUInt(U32(mSourceObjectSlot) & 3, 2);
      }
      else if (mSourceObject)
         left |= InitialUpdateMask;   // again once the source is ghosted
   }
   // A new ghost's mask may have this bit set as well; mHidden keeps a projectile still in flight
   // from sending an explosion.
   if (stream->writeBit((mask & ExplosionMask) && mHidden))
   {
      stream->writePoint3F(mExplosionPosition);
      stream->writePoint3F(mExplosionNormal);
      stream->write(mCollideHitType);
   }
   if (stream->writeBit((mask & BounceMask) != 0))
   {
      stream->writePoint3F(mCurrPosition);
      stream->writePoint3F(mCurrVelocity);
   }
   return left;
}

void Projectile::refuse(NetConnection *connection)
{
   if (connection)
      connection->setPacketError("Invalid packet.");
}

void Projectile::unpackUpdate(NetConnection *connection, BitStream *stream)
{
   Parent::unpackUpdate(connection, stream);
   if (stream->readBit())
   {
      Point3F position;
      stream->readPackedPoint(&position, 0.01f);
      Point3F velocity(0, 0, 0);
      if (stream->readBit())
      {
         Point3F direction;
         stream->readNormalAsAngles(&direction, 10);
         velocity = direction.times(F32(stream->readUInt(13)) / 32.0f);
      }
      // Refused before the members are touched, since a NaN here would spread through the later
      // ticks.
      if (!isFinite(position) || !isFinite(velocity))
         return refuse(connection);
      mCurrVelocity = velocity;
      mCurrDeltaBase = position;
      // When the block comes again for a ghost in flight, the drawing glides from the old place
      // instead of jumping.
      mCurrBackDelta = mCurrPosition.minus(position);
      mCurrPosition = position;
      setPosition(position);
      // The ghost goes on with the server's count, on which arming, fading and the release of the
      // source depend.
      mCurrTick = stream->readUInt(12);
      if (stream->readBit())
      {
         mSourceObjectId = S32(stream->readUInt(13));
         mSourceObjectSlot = S32(stream->readUInt(2));
         // An index naming no shape-based ghost gives no source.
         NetObject *ghost = connection ? connection->ghostForIndex(mSourceObjectId) : nullptr;
         mSourceObject = dynamic_cast<ShapeBase *>(ghost);
      }
      else
      {
         mSourceObjectId = -1;
         mSourceObjectSlot = -1;
         mSourceObject = nullptr;
      }
   }
   if (stream->readBit())
   {
      Point3F position, normal;
      stream->readPoint3F(&position);
      stream->readPoint3F(&normal);
      U32 collideType = 0;
      stream->read(&collideType);
      if (!isFinite(position) || !isFinite(normal))
         return refuse(connection);
      explode(position, normal, collideType);
   }
   if (stream->readBit())
   {
      Point3F position, velocity;
      stream->readPoint3F(&position);
      stream->readPoint3F(&velocity);
      if (!isFinite(position) || !isFinite(velocity))
         return refuse(connection);
      // The drawn position is left alone; the next tick sets out from here with the new velocity.
      mCurrPosition = position;
      mCurrVelocity = velocity;
   }
}

//----------------------------------------------------------------------------
// Drawing and light

bool Projectile::prepRenderImage(SceneState *state, U32 stateKey, U32, bool)
{
   // The same state and key mean this pass has been answered; a second image would draw the
   // projectile twice.
   if (mLastState == state && mLastStateKey == stateKey)
      return false;
   mLastState = state;
   mLastStateKey = stateKey;
   if (mHidden || mFadeValue <= 1.0f / 255.0f || !state->isObjectVisible(this))
      return false;
   SceneRenderImage *image = new SceneRenderImage;
   image->object = this;
   image->isTranslucent = true;
   image->sortType = SortByPoint;
   image->sortKey = mDataBlock->getId();
   state->setImageSortPoint(this, image);
   state->addRenderImage(image);
   return false;
}

void Projectile::renderObject(SceneState *state, SceneRenderImage *)
{
   // loadObjectProjection may change the viewport as well as the matrices, so it is saved here and
   // put back with them.
   GLint viewport[4];
   glGetIntegerv(GL_VIEWPORT, viewport);
   glMatrixMode(GL_PROJECTION);
   glPushMatrix();
   state->loadObjectProjection(this);
   glMatrixMode(GL_MODELVIEW);
   glPushMatrix();
   if (mDataBlock->faceViewer)
   {
      MatrixF facing;
      mathBasisAlongDirection(facing, directionOf(state->getCameraPosition().minus(getRenderedPosition())));
      facing.setPosition(getRenderedPosition());
      dgl::MultMatrix(facing);
   }
   else
      dgl::MultMatrix(getRenderTransform());
   glScalef(mDataBlock->scale.x, mDataBlock->scale.y, mDataBlock->scale.z);

   if (mProjectileShape)
   {
      mProjectileShape->pickDetailLevel();
      mProjectileShape->animate();
      const Point3F camera = state->getCameraPosition();
      const Point3F position = getRenderedPosition();
      const F32 fog = state->getFogAmount(position.minus(camera).length(), position.z - camera.z);
      // At full opacity the fog is blended in by its texture. While fading it lowers the alpha
      // instead: fog 0.5 and fade 0.5 give 0.25.
      if (mFadeValue == 1.0f)
         TSShapeInstance::prepareFogTexture(fog, &state->getFogColor());
      else
      {
         TSShapeInstance::prepareFogTexture(0.0f, &state->getFogColor());
         mProjectileShape->setAlphaAlways((1.0f - fog) * mFadeValue);
      }
      mProjectileShape->render();
   }
   glDisable(GL_BLEND);
   glDisable(GL_TEXTURE_2D);
   glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
   glMatrixMode(GL_MODELVIEW);
   glPopMatrix();
   glMatrixMode(GL_PROJECTION);
   glPopMatrix();
   glMatrixMode(GL_MODELVIEW);
   glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);

   // Without a shape two outlines are drawn, after the matrices are popped and so in world
   // coordinates: the object box at the drawn position in magenta, the world box in cyan. The
   // depth test is off so that walls do not hide them.
   if (!mProjectileShape)
   {
      glDisable(GL_DEPTH_TEST);
      Box3F objectBox = mObjBox;
      objectBox.min = objectBox.min.plus(getRenderedPosition());
      objectBox.max = objectBox.max.plus(getRenderedPosition());
      drawOutline(objectBox, 1, 0, 1);
      drawOutline(getWorldBox(), 0, 1, 1);
      glEnable(GL_DEPTH_TEST);
   }
}

void Projectile::registerLights(LightManager *manager, bool lightingScene)
{
   // An exploded projectile gives no light, and none is added while lightingScene is set.
   if (lightingScene || !mDataBlock || !mDataBlock->hasLight || mHidden)
      return;
   mLight.type = qnLightRecord::Point;
   // It moves every frame: what it lit last frame is never reused.
   mLight.dynamic = true;
   mLight.position = getRenderedPosition();
   mLight.radius = mDataBlock->lightRadius;
   mLight.colour = mDataBlock->hasWaterLight && isPointInWater(mLight.position) ? mDataBlock->waterLightColor
                                                                                  : mDataBlock->lightColor;
   manager->addLight(&mLight);
}
