// The random generators, the shared generator and the script seed.
#include "math/mathRandom.h"

namespace
{

// The process-wide seed sequence of default-constructed generators.
U32 seedSequence = 0x5208DD0D;

S32 scriptSeed = 0;
RandomSeedJournalFilter journalFilter = nullptr;

const S32 LcgMultiplier = 16807;
const S32 LcgModulus = 0x7FFFFFFF;
const S32 LcgQuotient = 127773;
const S32 LcgRemainder = 2836;

} // namespace

MRandomLCG sharedRandom;
MRandomLCG coneDirectionRandom(S32(0xDEADBEEF));

S32 MRandomGenerator::nextSequenceSeed()
{
   // The sequence keeps only the seed it hands out, not the full product.
   seedSequence = ((seedSequence * 22695477u + 1u) >> 16) & 0x7FFF;
   return S32(seedSequence);
}

F32 MRandomGenerator::nextFloat()
{
   return F32(F64(nextInt()) * (1.0 / 2147483648.0));
}

MRandomLCG::MRandomLCG()
{
   reseed(nextSequenceSeed());
}

MRandomLCG::MRandomLCG(S32 seed)
{
   reseed(seed);
}

void MRandomLCG::reseed(S32 seed)
{
   mSeed = seed;
}

U32 MRandomLCG::nextInt()
{
   S32 t;
   if (mSeed > LcgQuotient)
   {
      // Schrage's decomposition keeps seed x 16807 inside 32 bits.
      S32 hi = mSeed / LcgQuotient;
      S32 lo = mSeed % LcgQuotient;
      t = lo * LcgMultiplier - hi * LcgRemainder;
      if (t <= 0)
         t += LcgModulus;
   }
   else
   {
      // Zero and negative seeds: the product wraps to 32 bits and the
      // remainder takes the sign of the dividend.
      S32 product = S32(U32(mSeed) * U32(LcgMultiplier));
      t = product % LcgModulus;
   }
   mSeed = t;
   return U32(t);
}

MRandomR250::MRandomR250()
{
   reseed(nextSequenceSeed());
}

MRandomR250::MRandomR250(S32 seed)
{
   reseed(seed);
}

void MRandomR250::reseed(S32 seed)
{
   mSeed = seed;
   MRandomLCG lcg(seed);
   mIndex = 0;
   for (S32 i = 0; i < 250; i++)
      mX[i] = lcg.nextInt();
   for (S32 i = 0; i < 250; i++)
   {
      if (lcg.nextInt() > 0x40000000u)
         mX[i] |= 0x80000000u;
   }
   // Makes the words linearly independent.
   for (S32 k = 0; k < 32; k++)
   {
      U32 &word = mX[3 + 7 * k];
      word = (word & (0xFFFFFFFFu >> k)) | (0x80000000u >> k);
   }
}

U32 MRandomR250::nextInt()
{
   S32 j = mIndex >= 147 ? mIndex - 147 : mIndex + 103;
   U32 value = mX[mIndex] ^ mX[j];
   mX[mIndex] = value;
   mIndex = mIndex == 249 ? 0 : mIndex + 1;
   return value >> 1;
}

void mathSetRandomSeedJournalFilter(RandomSeedJournalFilter filter)
{
   journalFilter = filter;
}

void mathSetRandomSeed(S32 seed)
{
   scriptSeed = journalFilter ? journalFilter(seed) : seed;
   sharedRandom.reseed(scriptSeed);
}

S32 mathGetScriptRandomSeed()
{
   return scriptSeed;
}
