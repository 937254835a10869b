/*
 * Ejects particles along a path or in a burst, ages them, drops the expired ones and queues a
 * translucent image for the scene. An emit call takes records from the shared ParticlePool, puts
 * them at the head of a linked list and then enters the emitter in the client container, scene and
 * process list. After that advanceTime ages and unlinks records, while processTick refreshes the
 * transform after emission and deletes the emitter once it is marked dead. Time left before the
 * next birth is carried between emitAlongSegment calls, so the spacing holds across steps of
 * uneven length.
 */
#include "game/fx/particleEmitter.h"
#include "console/console.h"
#include "console/simManager.h"
#include "console/simSet.h"
#include "game/fx/particleData.h"
#include "game/fx/particleEmitterData.h"
#include "game/gameProcess.h"
#include "math/mathQuaternion.h"
#include "sceneGraph/sceneGraph.h"
#include "sceneGraph/sceneRenderImage.h"
#include "sceneGraph/sceneState.h"
#include "sim/container.h"

#include <cmath>

namespace
{
   const F32 DegreesToRadians = 0.017453292f;

   /// The unit vector perpendicular to axis that the cone turns about.
   Point3F perpendicularOf(const Point3F &axis, F32 limit)
   {
      // An axis close to vertical would give a near-zero cross product with Z, so Y takes over
      // once |z| reaches the limit. Axis (0, 0, 1) with limit 0.9 gives (-1, 0, 0).
      Point3F side = std::fabs(axis.z) < limit ? mathCross(axis, Point3F(0, 0, 1)) : mathCross(axis, Point3F(0, 1, 0));
      side.normalizeIfNonZero();
      return side;
   }

   bool isTiny(const Point3F &v)
   {
      return v.x * v.x <= 0.0001f && v.y * v.y <= 0.0001f && v.z * v.z <= 0.0001f;
   }
}

ParticleEmitter::ParticleEmitter()
   : mLit(false), mLastAllowLighting(false), mEmitterData(nullptr), mUpdateBox(true), mParticles(nullptr),
     mInternalClock(0), mTimeToNextParticle(0), mLastPosition(0, 0, 0), mHasLastPosition(false),
     mDeleteWhenEmpty(false), mDead(false), mLifetime(0), mElapsedTime(0), mLastState(nullptr), mLastStateKey(0),
     mDrawnCount(0)
{
   for (U32 i = 0; i < 4; i++)
   {
      mSizes[i] = 1.0f;
      mColors[i] = ColorF(1.0f, 1.0f, 1.0f, 1.0f);
   }
}

ParticleEmitter::~ParticleEmitter()
{
   releaseParticles();
}

bool ParticleEmitter::onNewDataBlock(GameBaseData *db)
{
   ParticleEmitterData *data = dynamic_cast<ParticleEmitterData *>(db);
   if (!data || !Parent::onNewDataBlock(db))
      return false;
   mEmitterData = data;
   scriptOnNewDataBlock();
   return true;
}

bool ParticleEmitter::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // It joins the client's process list once it has particles.
   unlinkFromProcessList();
   // The data block has to be set before registration because the lifetime comes from it here. A
   // lifetime of 0 puts no time limit on emission.
   mLifetime = mEmitterData->lifetimeMS;
   if (mEmitterData->lifetimeVarianceMS != 0)
      mLifetime += ParticlePool::randomInt(mEmitterData->lifetimeVarianceMS);
   mObjBox = Box3F(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f);
   recomputeWorldBox();
   mLightingCache.dirty = true;
   // Owners forget their emitters; the root group keeps none alive past
   // the simulation's shut-down.
   if (!getGroup() && Sim::getRootGroup())
      Sim::getRootGroup()->addObject(this);
   return true;
}

void ParticleEmitter::releaseParticles()
{
   ParticlePool *pool = ParticlePool::get();
   // After the pool is gone (game shut-down) the records went with it.
   while (mParticles && pool)
   {
      Particle *next = mParticles->next;
      pool->release(mParticles);
      mParticles = next;
   }
   mParticles = nullptr;
}

void ParticleEmitter::onRemove()
{
   mWhiteTexture = TextureRef();
   releaseParticles();
   leaveScene();
   Parent::onRemove();
}

void ParticleEmitter::setSizes(const F32 sizes[4])
{
   for (U32 i = 0; i < 4; i++)
      mSizes[i] = sizes[i];
}

void ParticleEmitter::setColors(const ColorF colors[4])
{
   for (U32 i = 0; i < 4; i++)
      mColors[i] = colors[i];
}

U32 ParticleEmitter::getParticleCount() const
{
   U32 count = 0;
   for (const Particle *particle = mParticles; particle; particle = particle->next)
      count++;
   return count;
}

//------------------------------------------------------------------------------
// Emission

void ParticleEmitter::addParticle(const Point3F &position, const Point3F &axis, const Point3F &inheritedVelocity,
                                  const Point3F &axisx)
{
   ParticlePool *pool = ParticlePool::get();
   const U32 choices = mEmitterData->dataBlocks.size();
   // A client whose ids did not resolve has nothing to emit.
   if (!pool || choices == 0)
      return;
   // The record becomes the head of the list before it is filled in. emitAlongSegment compares the
   // head before and after to learn whether a particle was made.
   Particle *particle = pool->allocate(this);
   particle->next = mParticles;
   mParticles = particle;

   const ParticleEmitterData &data = *mEmitterData;
   const F32 theta = data.thetaMin + (data.thetaMax - data.thetaMin) * ParticlePool::uniform();
   const F32 phi = data.phiReferenceVel * (F32(mInternalClock) / 1000.0f) + data.phiVariance * ParticlePool::uniform();

   Point3F direction = axis;
   MatrixF rotation;
   // Theta tilts the direction off the axis, then phi swings the tilted direction around it. In
   // the reverse order, a phi turn of a direction still lying on the axis would change nothing.
   AngAxisF(axisx, theta * DegreesToRadians).toMatrix(rotation);
   rotation.transformVector(direction);
   AngAxisF(axis, phi * DegreesToRadians).toMatrix(rotation);
   rotation.transformVector(direction);

   const F32 speed = data.ejectionVelocity + data.velocityVariance * (2.0f * ParticlePool::uniform() - 1.0f);
   particle->position = position.plus(direction.times(data.ejectionOffset));
   particle->velocity = direction.times(speed);
   particle->birthDirection = direction;

   // Rounds up and steps back one: 3 choices and a draw of 0.5 give ceil(1.5) - 1 = 1. A draw of 0
   // gives -1, which the next line lifts to 0.
   S32 index = S32(std::ceil(F32(choices) * ParticlePool::uniform())) - 1;
   index = index < 0 ? 0 : index >= S32(choices) ? S32(choices) - 1 : index;
   data.dataBlocks[U32(index)]->initializeParticle(particle, inheritedVelocity);
}

// The particle must be the head of the list, since unlinking it just moves the head on. With 22 ms
// left of the step a lifetime of 20 ms is dropped; with exactly 20 left it is kept.
bool ParticleEmitter::advanceNewParticle(Particle *particle, U32 ms)
{
   if (ms > particle->totalLifetime)
   {
      // Born and dead within the step: it is never drawn.
      mParticles = particle->next;
      ParticlePool::get()->release(particle);
      return false;
   }
   if (ms != 0)
      ParticlePool::updateParticle(particle, this, ms);
   return true;
}

void ParticleEmitter::growBoxToParticles()
{
   if (!mParticles)
      return;
   // Starts from the newest particle, not from the old box, so the box can shrink too. Particles
   // at x = 1 and x = 4 give 0.5 to 4.5 with the margin.
   Box3F box(mParticles->position, mParticles->position);
   for (const Particle *particle = mParticles->next; particle; particle = particle->next)
   {
      box.min.componentMin(particle->position);
      box.max.componentMax(particle->position);
   }
   box.min.subtractInPlace(Point3F(0.5f, 0.5f, 0.5f));
   box.max.addInPlace(Point3F(0.5f, 0.5f, 0.5f));
   // The box is kept in world space: the emitter's transform stays the
   // identity.
   mObjBox = box;
}

void ParticleEmitter::joinClientWorld()
{
   // Being in the container stands for having joined, so later emissions stop here and the box
   // refresh is left to processTick.
   if (!mParticles || getContainer())
      return;
   recomputeWorldBox();
   gClientContainer.addObject(this);
   if (gClientSceneGraph && !getSceneGraph())
      gClientSceneGraph->insertObject(this);
   if (!isInProcessList())
      clientProcessList.addObject(this);
}

void ParticleEmitter::emitAlongSegment(const Point3F &start, const Point3F &end, const Point3F &axis,
                                       const Point3F &inheritedVelocity, U32 ms)
{
   if (!mEmitterData || (mLifetime > 0 && mElapsedTime > U32(mLifetime)))
      return;
   const Point3F axisx = perpendicularOf(axis, 0.9f);
   const Point3F path = end.minus(start);
   bool added = false;
   U32 t = 0;
   if (mTimeToNextParticle > 0)
   {
      const U32 pending = mTimeToNextParticle;
      if (ms < pending)
      {
         mInternalClock += ms;
         mTimeToNextParticle -= ms;
         mLastPosition = end;
         mHasLastPosition = true;
         return;
      }
      mInternalClock += pending;
      Particle *before = mParticles;
      // Born where the path stood when the wait ran out: a wait of 8 ms in a 32 ms step lands a
      // quarter of the way along, with 24 ms left to advance.
      addParticle(start.plus(path.times(F32(pending) / F32(ms))), axis, inheritedVelocity, axisx);
      if (mParticles != before)
      {
         added = true;
         advanceNewParticle(mParticles, ms - pending);
      }
      t = pending;
      mTimeToNextParticle = 0;
   }
   while (t < ms)
   {
      S32 period = mEmitterData->ejectionPeriodMS;
      if (mEmitterData->periodVarianceMS != 0)
         period += ParticlePool::randomInt(mEmitterData->periodVarianceMS);
      // A period of nothing (a client's copy can say so) would never end.
      if (period < 1)
         period = 1;
      // The next birth falls beyond this step, so the remaining wait is carried over. With a fixed
      // 10 ms period and a 32 ms step, births come at 10, 20 and 30, and 30 + 10 - 32 = 8 ms
      // remain.
      if (t + U32(period) > ms)
      {
         mInternalClock += ms - t;
         mTimeToNextParticle = t + U32(period) - ms;
         break;
      }
      mInternalClock += U32(period);
      t += U32(period);
      Particle *before = mParticles;
      addParticle(start.plus(path.times(F32(t) / F32(ms))), axis, inheritedVelocity, axisx);
      // t has already moved on, so the loop still ends when no particle can be made.
      if (mParticles == before)
         continue;
      added = true;
      if (!mEmitterData->overrideAdvance && t != ms)
         advanceNewParticle(mParticles, ms - t);
   }
   if (added)
   {
      growBoxToParticles();
      mUpdateBox = true;
   }
   joinClientWorld();
   mLastPosition = end;
   mHasLastPosition = true;
}

void ParticleEmitter::emitAtPoint(const Point3F &point, bool useLastPosition, const Point3F &axis,
                                  const Point3F &inheritedVelocity, U32 ms)
{
   // Starting where the last segment ended spreads the births over the distance moved since. After
   // a burst that position no longer counts, and the segment shrinks to the point itself.
   const Point3F start = useLastPosition && mHasLastPosition ? mLastPosition : point;
   emitAlongSegment(start, point, axis, inheritedVelocity, ms);
}

void ParticleEmitter::emitBurst(const Point3F &point, const Point3F &givenNormal, F32 radius,
                                const Point3F &inheritedVelocity, S32 count)
{
   if (!mEmitterData || (mLifetime > 0 && mElapsedTime > U32(mLifetime)))
      return;
   const Point3F normal = isTiny(givenNormal) ? Point3F(0, 0, 1) : givenNormal;
   const Point3F axisx = perpendicularOf(normal, 0.98f);
   Point3F axisy = mathCross(normal, axisx);
   axisy.normalizeIfNonZero();
   for (S32 i = 0; i < count; i++)
   {
      const F32 u1 = ParticlePool::uniform(), u2 = ParticlePool::uniform(), u3 = ParticlePool::uniform();
      // The sideways parts run both ways but the part along the normal is not negative, so the
      // burst stays on the normal's side. Radius 2 with draws 0.25, 0.25 and 0.5 gives 1 along
      // each of the three directions.
      const Point3F offset = axisy.times(radius * (1.0f - 2.0f * u1))
                                .plus(axisx.times(radius * (1.0f - 2.0f * u2)))
                                .plus(normal.times(radius * u3));
      Point3F direction = offset;
      direction.normalizeIfNonZero();
      addParticle(point.plus(offset), direction, inheritedVelocity, normal);
   }
   mObjBox = Box3F(point.minus(Point3F(radius, radius, radius)), point.plus(Point3F(radius, radius, radius)));
   recomputeWorldBox();
   joinClientWorld();
   mHasLastPosition = false;
}

//------------------------------------------------------------------------------
// Time

void ParticleEmitter::advanceTime(F32 seconds)
{
   Parent::advanceTime(seconds);
   const U32 ms = U32(seconds * 1000.0f);
   mElapsedTime += ms;
   if (ms == 0)
      return;
   ParticlePool *pool = ParticlePool::get();
   // Walking by the address of the link lets an expired record be cut out the same way at the head
   // and in the middle.
   Particle **link = &mParticles;
   while (Particle *particle = *link)
   {
      particle->currentAge += ms;
      if (particle->currentAge >= particle->totalLifetime)
      {
         *link = particle->next;
         if (pool)
            pool->release(particle);
         continue;
      }
      link = &particle->next;
   }
   if (!mParticles)
   {
      // Only marks the emitter; processTick does the deleting. Without deleteWhenEmpty an empty
      // emitter stays and can emit again.
      if (mDeleteWhenEmpty)
         mDead = true;
      return;
   }
   ParticlePool::updateList(mParticles, this, ms);
}

void ParticleEmitter::processTick(const Move *move)
{
   Parent::processTick(move);
   if (mUpdateBox)
      setTransform(getTransform());
   // Comes last because no member may be touched once the object is deleted.
   if (mDead)
      deleteObject();
}

void ParticleEmitter::setTransform(const MatrixF &transform)
{
   mUpdateBox = false;
   Parent::setTransform(transform);
}

bool ParticleEmitter::prepRenderImage(SceneState *state, U32 stateKey, U32, bool)
{
   // A repeated call for the same state and key must not queue a second image, or the particles
   // would be drawn twice.
   if (mLastState == state && mLastStateKey == stateKey)
      return false;
   mLastState = state;
   mLastStateKey = stateKey;
   if (!state->isObjectVisible(this))
      return false;
   SceneRenderImage *image = new SceneRenderImage;
   image->object = this;
   image->isTranslucent = true;
   image->sortType = SortByPoint;
   state->setImageSortPoint(this, image);
   state->addRenderImage(image);
   return false;
}
