// ParticlePool: the one store of particle records for every emitter, and
// the particle code's shared random numbers and wind.
//
// Records come in blocks of 512, handed out from a free list threaded
// through them and given back to it; blocks are freed only when the pool is
// destroyed at game shut-down, so no particle costs a heap allocation.
// Main thread only.
#pragma once
#include "core/tVector.h"
#include "math/mathColor.h"
#include "math/mathPoint.h"
#include "math/mathRandom.h"

class ParticleData;
class ParticleEmitter;

struct Particle
{
   Point3F position;
   Point3F velocity;
   Point3F acceleration;
   Point3F birthDirection;
   U32 totalLifetime;
   ParticleData *dataBlock;
   Particle *next;
   U32 currentAge;
   Particle *nextFree;
   ParticleEmitter *owner;
   ColorF color;
   F32 size;
   F32 spinSpeed;
};

/// The wind every particle drifts in; the sky copies its wind velocity here.
extern Point3F particleWindVelocity;

class ParticlePool
{
public:
   enum
   {
      BlockSize = 512,
   };

   /// Game start-up and shut-down.
   static void init();
   static void destroy();
   /// Null outside the game's life.
   static ParticlePool *get();

   /// A cleared record owned by owner, linked to nothing.
   Particle *allocate(ParticleEmitter *owner);
   void release(Particle *particle);
   /// Moves one particle by ms and sets its colour and size for its age.
   static void updateParticle(Particle *particle, ParticleEmitter *emitter, U32 ms);
   static void updateList(Particle *first, ParticleEmitter *emitter, U32 ms);

   U32 getBlockCount() const { return mBlocks.size(); }

   /// The particle code's generator, seeded with 1 at start-up.
   static MRandomLCG &random();
   /// (nextInt mod (2 variance + 1)) - variance, for a variance not 0.
   static S32 randomInt(S32 variance);
   /// nextInt x 2^-31, in (0, 1).
   static F32 uniform() { return random().nextFloat(); }

private:
   ParticlePool();
   ~ParticlePool();

   Vector<Particle *> mBlocks;
   Particle *mFreeList;
};
