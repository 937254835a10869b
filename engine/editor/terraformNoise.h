// TerraformNoise: tiling two-dimensional gradient noise and the fractal sums
// the terraformer fills registers with.
//
// noise(x, y, p) repeats every p lattice units in x and y, so a register
// filled at a whole frequency tiles. The tables are built from a seed with
// the LCG generator; the constructor builds those of seed 0, and setSeed
// rebuilds only when the seed changes.
#pragma once
#include "math/mathPoint.h"
#include "math/mathRandom.h"
#include "platform/types.h"

class TerraformRegister;

class TerraformNoise
{
public:
   enum
   {
      TableSize = 256,
      TableEntries = 2 * TableSize + 2,
      MaxOctaves = 5,
   };

   TerraformNoise();

   void setSeed(S32 seed);
   S32 getSeed() const { return mSeed; }
   // Times the tables were built (the constructor's build counts).
   U32 getBuildCount() const { return mBuildCount; }

   F32 noise(F32 x, F32 y, S32 period) const;
   // Sum of |noise(x d, y d, d)| / d for d = size, size / 2, ... while d >= 3.
   F32 turbulence(F32 x, F32 y, S32 size) const;

   // The octave weights (2^i)^-H, i = 0 .. octaves, H clamped to 0-1.
   static void octaveWeights(F32 H, F32 octaves, F32 out[MaxOctaves + 1]);
   // The frequency as a fractal pass takes it: 0 is 1, above 127 is 128.
   static U32 clampFrequency(U32 frequency);
   static F32 clampOctaves(F32 octaves);

   // Fractal sum of octaves of noise; the register is cleared first.
   void fBm(TerraformRegister &reg, U32 size, U32 frequency, F32 H, F32 octaves) const;
   // Ridged sum: each octave weighted by the last one's value (kept in
   // work); the result lies in about -0.5 .. 0.
   void rigidMultiFractal(TerraformRegister &reg, TerraformRegister &work, U32 size, U32 frequency, F32 H,
                          F32 octaves) const;

private:
   void build();

   S32 mSeed;
   U32 mBuildCount;
   MRandomLCG mRandom;
   S32 mPermutation[TableEntries];
   Point2F mGradient[TableEntries];
};
