/*
 * Hands out particle records from a free list that grows by a block when it runs dry, and steps
 * the motion, colour and size of particles in use. A caller takes a record with allocate, chains
 * it through next for updateList, and gives it back with release. init must come before get
 * returns a pool, while the random and update functions are static and work without one.
 */
#include "game/fx/particlePool.h"
#include "game/fx/particleData.h"
#include "game/fx/particleEmitter.h"
#include "game/fx/particleEmitterData.h"

#include <cstdlib>
#include <cstring>

Point3F particleWindVelocity(0.0f, 0.0f, 0.0f);

namespace
{
   ParticlePool *pool = nullptr;
}

void ParticlePool::init()
{
   if (!pool)
      pool = new ParticlePool;
}

void ParticlePool::destroy()
{
   delete pool;
   pool = nullptr;
}

ParticlePool *ParticlePool::get()
{
   return pool;
}

ParticlePool::ParticlePool() : mFreeList(nullptr)
{
}

ParticlePool::~ParticlePool()
{
   // This frees every record at once, so no particle pointer may be used after destroy.
   for (Particle *block : mBlocks)
      delete[] block;
}

MRandomLCG &ParticlePool::random()
{
   // The fixed seed gives the same sequence in each run for the same order of calls.
   static MRandomLCG generator(1);
   return generator;
}

S32 ParticlePool::randomInt(S32 variance)
{
   // 64 bits keep a large variance from overflowing. Variance 5 gives range 11, so a draw of 27
   // leaves 5 and returns 0; a negative variance gives a range below 1 and returns 0.
   const S64 range = 2 * S64(variance) + 1;
   if (range <= 0)
      return 0;
   return S32(S64(random().nextInt()) % range) - variance;
}

Particle *ParticlePool::allocate(ParticleEmitter *owner)
{
   if (!mFreeList)
   {
      Particle *block = new Particle[BlockSize];
      mBlocks.pushBack(block);
      for (U32 i = 0; i + 1 < BlockSize; i++)
         block[i].nextFree = &block[i + 1];
      block[BlockSize - 1].nextFree = nullptr;
      mFreeList = block;
   }
   Particle *particle = mFreeList;
   mFreeList = particle->nextFree;
   // Clears nextFree too, so the list head has to move on before this.
   memset(static_cast<void *>(particle), 0, sizeof(Particle));
   particle->owner = owner;
   return particle;
}

void ParticlePool::release(Particle *particle)
{
   // Only the free link is written: the caller must already have taken the particle out of its own
   // list, and releasing it twice would make the free list loop.
   particle->nextFree = mFreeList;
   mFreeList = particle;
}

// Reads currentAge but does not advance it; that is left to the caller.
void ParticlePool::updateParticle(Particle *particle, ParticleEmitter *emitter, U32 ms)
{
   const ParticleData *data = particle->dataBlock;
   const F32 dt = F32(ms) / 1000.0f;
   const Point3F accel = particle->acceleration.minus(particle->velocity.times(data->dragCoefficient))
                            .minus(particleWindVelocity.times(data->windCoefficient))
                            .plus(Point3F(0.0f, 0.0f, -9.81f * data->gravityCoefficient));
   // Velocity is stepped before position, so the new velocity already moves the particle: from
   // rest, an acceleration of -10 over 100 ms gives -1 and a move of -0.1.
   particle->velocity.addInPlace(accel.times(dt));
   particle->position.addInPlace(particle->velocity.times(dt));

   const ParticleEmitterData *emitterData = emitter->getEmitterData();
   const ColorF *colors = emitterData && emitterData->useEmitterColors ? emitter->getColors() : data->colors;
   const F32 *sizes = emitterData && emitterData->useEmitterSizes ? emitter->getSizes() : data->sizes;
   // A lifetime of zero counts as fully aged, which also avoids dividing by zero.
   const F32 f = particle->totalLifetime ? F32(particle->currentAge) / F32(particle->totalLifetime) : 1.0f;
   // Finds the first key at or after the age fraction, which needs key times in ascending order.
   // Between keys at 0 and 0.5, a fraction of 0.25 blends half and half.
   for (U32 i = 1; i < ParticleData::KeyCount; i++)
   {
      if (data->times[i] < f)
         continue;
      // Keys at one time (the first two at age 0) leave nothing to blend:
      // the later key holds.
      const F32 span = data->times[i] - data->times[i - 1];
      const F32 s = span > 0.0f ? (f - data->times[i - 1]) / span : 1.0f;
      particle->color.interpolate(colors[i - 1], colors[i], s);
      particle->size = sizes[i - 1] + (sizes[i] - sizes[i - 1]) * s;
      return;
   }
   particle->color = colors[ParticleData::KeyCount - 1];
   particle->size = sizes[ParticleData::KeyCount - 1];
}

void ParticlePool::updateList(Particle *first, ParticleEmitter *emitter, U32 ms)
{
   for (Particle *particle = first; particle; particle = particle->next)
      updateParticle(particle, emitter, ms);
}
