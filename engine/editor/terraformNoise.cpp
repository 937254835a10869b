/*
 * Builds seeded permutation and gradient tables, blends them into lattice noise, and layers that
 * noise into registers at doubling frequencies. build fills both tables from the generator, and
 * noise and the sums on top of it just read them, so the same seed and arguments give the same
 * cells. fBm and rigidMultiFractal clamp their inputs and take the octave weights first, then run
 * noise over the whole register once per octave.
 */
#include "editor/terraformNoise.h"

#include "editor/terraformRegister.h"

#include <cmath>

namespace
{
F32 sCurve(F32 t)
{
   return t * t * (3.0f - 2.0f * t);
}

F32 lerp(F32 a, F32 b, F32 t)
{
   return a + (b - a) * t;
}
} // namespace

TerraformNoise::TerraformNoise() : mSeed(0), mBuildCount(0)
{
   // Seed 0 is the stored seed from the start, so its tables are built now.
   build();
}

void TerraformNoise::setSeed(S32 seed)
{
   if (seed == mSeed)
      return;
   mSeed = seed;
   build();
}

void TerraformNoise::build()
{
   mBuildCount++;
   mRandom.reseed(mSeed);
   for (S32 i = 0; i < TableSize; i++)
   {
      mPermutation[i] = i;
      const F32 gx = 2.0f * mRandom.nextFloat() - 1.0f;
      const F32 gy = 2.0f * mRandom.nextFloat() - 1.0f;
      const F32 length = std::sqrt(gx * gx + gy * gy);
      // Gradients have unit length; a draw of exactly (0, 0) has no direction and becomes (1, 0)
      // instead of a division by zero.
      mGradient[i] = length > 0.0f ? Point2F(gx / length, gy / length) : Point2F(1.0f, 0.0f);
   }
   // Shuffles from the last slot down by swaps, so the table stays a permutation of 0-255. The
   // mask that draws k needs TableSize to be a power of two.
   for (S32 j = 0; j < TableSize - 1; j++)
   {
      const S32 k = S32(mRandom.nextInt() & (TableSize - 1));
      const S32 swapped = mPermutation[TableSize - 1 - j];
      mPermutation[TableSize - 1 - j] = mPermutation[k];
      mPermutation[k] = swapped;
   }
   // The copy past the end lets noise add a row number to a permutation entry without wrapping:
   // 255 + 255 = 510 is still inside the 514 entries.
   for (S32 i = 0; i < TableSize + 2; i++)
   {
      mPermutation[TableSize + i] = mPermutation[i];
      mGradient[TableSize + i] = mGradient[i];
   }
}

F32 TerraformNoise::noise(F32 x, F32 y, S32 period) const
{
   if (period < 1)
      period = 1;
   const S32 X = S32(x), Y = S32(y);
   // Wrapping both corners by the period makes the noise tile: with period 4, cell 3 has the
   // corners 3 and 0. The mask also repeats the lattice every 256 cells.
   const S32 x0 = (X & 255) % period, x1 = ((X + 1) & 255) % period;
   const S32 y0 = (Y & 255) % period, y1 = ((Y + 1) & 255) % period;
   const F32 fx = x - F32(X), fy = y - F32(Y);
   const Point2F &g00 = mGradient[mPermutation[y0 + mPermutation[x0]]];
   const Point2F &g10 = mGradient[mPermutation[y0 + mPermutation[x1]]];
   const Point2F &g01 = mGradient[mPermutation[y1 + mPermutation[x0]]];
   const Point2F &g11 = mGradient[mPermutation[y1 + mPermutation[x1]]];
   const F32 sx = sCurve(fx), sy = sCurve(fy);
   const F32 a = lerp(g00.x * fx + g00.y * fy, g10.x * (fx - 1.0f) + g10.y * fy, sx);
   const F32 b = lerp(g01.x * fx + g01.y * (fy - 1.0f), g11.x * (fx - 1.0f) + g11.y * (fy - 1.0f), sx);
   return lerp(a, b, sy);
}

F32 TerraformNoise::turbulence(F32 x, F32 y, S32 size) const
{
   F32 sum = 0.0f;
   for (S32 d = size; d >= 3; d /= 2)
      sum += std::fabs(noise(x * F32(d), y * F32(d), d)) / F32(d);
   return sum;
}

void TerraformNoise::octaveWeights(F32 H, F32 octaves, F32 out[MaxOctaves + 1])
{
   H = H < 0.0f ? 0.0f : (H > 1.0f ? 1.0f : H);
   octaves = clampOctaves(octaves);
   // With H 1 the weights run 1, 0.5, 0.25; with H 0 each octave in use counts 1. Slots past
   // octaves get 0, so out is filled completely.
   for (S32 i = 0; i <= MaxOctaves; i++)
      out[i] = F32(i) <= octaves ? std::pow(std::pow(2.0f, F32(i)), -H) : 0.0f;
}

U32 TerraformNoise::clampFrequency(U32 frequency)
{
   if (frequency == 0)
      return 1;
   return frequency > 127 ? 128 : frequency;
}

F32 TerraformNoise::clampOctaves(F32 octaves)
{
   // Not a number counts as one octave.
   if (!(octaves >= 1.0f))
      return 1.0f;
   return octaves > F32(MaxOctaves) ? F32(MaxOctaves) : octaves;
}

void TerraformNoise::fBm(TerraformRegister &reg, U32 size, U32 frequency, F32 H, F32 octaves) const
{
   U32 f = clampFrequency(frequency);
   octaves = clampOctaves(octaves);
   F32 weights[MaxOctaves + 1];
   octaveWeights(H, octaves, weights);
   reg.fill(0.0f);
   const S32 side = S32(reg.getSide());
   // Lattice units per cell: frequency 4 on size 256 gives 1/64, so cell 256 would fall on lattice
   // 4, which the period folds back to 0.
   F32 r = F32(f) / F32(size);
   for (S32 j = 0; F32(j) < octaves; j++)
   {
      for (S32 y = 0; y < side; y++)
      {
         F32 *row = reg.cells() + (U32(y) << reg.getShift());
         for (S32 x = 0; x < side; x++)
            row[x] += weights[j] * noise(F32(x) * r, F32(y) * r, S32(f));
      }
      r *= 2.0f;
      f *= 2;
   }
}

void TerraformNoise::rigidMultiFractal(TerraformRegister &reg, TerraformRegister &work, U32 size, U32 frequency,
                                       F32 H, F32 octaves) const
{
   U32 f = clampFrequency(frequency);
   octaves = clampOctaves(octaves);
   F32 weights[MaxOctaves + 1];
   octaveWeights(H, octaves, weights);
   const U32 count = reg.getCellCount();
   // A work register of another size ends the pass before anything is written.
   if (work.getCellCount() != count)
      return;
   const S32 side = S32(reg.getSide());
   F32 g = F32(f) / F32(size);
   F32 *cells = reg.cells();
   F32 *previous = work.cells();
   for (S32 y = 0; y < side; y++)
      for (S32 x = 0; x < side; x++)
      {
         const F32 h = 1.0f - std::fabs(noise(F32(x) * g, F32(y) * g, S32(f)));
         const U32 i = reg.indexOf(x, y);
         cells[i] = previous[i] = h * (h + 0.1f);
      }
   for (S32 octave = 1; F32(octave) < octaves; octave++)
   {
      g *= 2.0f;
      for (S32 y = 0; y < side; y++)
         for (S32 x = 0; x < side; x++)
         {
            const U32 i = reg.indexOf(x, y);
            // The previous octave's value, doubled and held to 0-1, gates this one: 0.5 or more
            // lets the new detail through in full, 0 removes it here.
            F32 t = 2.0f * previous[i];
            t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
            const F32 h = 1.0f - std::fabs(noise(F32(x) * g, F32(y) * g, S32(2 * f)));
            const F32 v = t * h * (h + 0.2f);
            cells[i] += v * weights[octave];
            previous[i] = v;
         }
      f *= 2;
   }
   for (U32 i = 0; i < count; i++)
      cells[i] = (cells[i] - 1.0f) * 0.5f;
}
