// Random number generators: a Park-Miller congruential generator and an R250
// shift-register generator seeded through it.
//
// Every default-constructed generator takes its seed from one process-wide
// sequence, so a run that never seeds explicitly draws the same numbers each
// time. Generators are not locked; each belongs to one thread (sharedRandom
// to the main thread).
#pragma once
#include "platform/types.h"

class MRandomGenerator
{
public:
   virtual ~MRandomGenerator() = default;

   virtual void reseed(S32 seed) = 0;
   // A 31-bit value for seeds from 1 to 2^31 - 2.
   virtual U32 nextInt() = 0;
   // nextInt times 2^-31, rounded to F32; values within 2^-25 of 1 give 1.0.
   virtual F32 nextFloat();

   F32 nextFloatInRange(F32 min, F32 max) { return min + nextFloat() * (max - min); }
   // a + nextInt mod (b - a + 1), unsigned: both ends included.
   U32 nextIntInRange(U32 a, U32 b) { return a + nextInt() % (b - a + 1); }

protected:
   static S32 nextSequenceSeed();
};

class MRandomLCG : public MRandomGenerator
{
public:
   MRandomLCG();
   explicit MRandomLCG(S32 seed);

   void reseed(S32 seed) override;
   U32 nextInt() override;

   S32 getSeed() const { return mSeed; }

private:
   S32 mSeed;
};

class MRandomR250 : public MRandomGenerator
{
public:
   MRandomR250();
   explicit MRandomR250(S32 seed);

   void reseed(S32 seed) override;
   U32 nextInt() override;

   S32 getSeed() const { return mSeed; }

private:
   S32 mSeed;
   U32 mX[250];
   S32 mIndex;
};

// The generator shared by game code and the script random functions.
extern MRandomLCG sharedRandom;
// The private generator of the random cone direction helper.
extern MRandomLCG coneDirectionRandom;

// Journal seam: the game interface installs a filter that, while playing a
// journal back, returns the recorded seed in place of the given one, and,
// while recording, writes the given seed to the journal and returns it.
// Without a filter the given seed is used.
typedef S32 (*RandomSeedJournalFilter)(S32 seed);
void mathSetRandomSeedJournalFilter(RandomSeedJournalFilter filter);

// Sets the script seed (through the journal filter) and reseeds sharedRandom.
void mathSetRandomSeed(S32 seed);
S32 mathGetScriptRandomSeed();

