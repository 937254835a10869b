// The terraformer's operations from register to register: rescaling,
// smoothing, curves, blending, turbulent displacement, erosion and masks.
#include "editor/terraformer.h"

#include "console/consoleRegistration.h"
#include "math/mathBits.h"
#include "platform/platformString.h"

#include <cmath>
#include <cstdlib>

namespace
{
F32 clampUnit(F32 value)
{
   return value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
}
} // namespace

// Maps the source's range linearly onto a to b: for cells of 10 to 30 and bounds 0 and 1 the
// factor is 1/20, so 20 becomes 0.5. With a above b the heights are turned over. Each cell needs
// just its own old value and the min read beforehand, which is why one register can be source and
// destination.
void Terraformer::scale(S32 src, S32 dst, F32 a, F32 b)
{
   F32 min, max;
   TerraformRegister *from = getRegister(src);
   from->getMinMax(&min, &max);
   TerraformRegister *to = getRegister(dst);
   const F32 factor = (b - a) * inverseRange(min, max);
   const F32 *in = from->cells();
   F32 *out = to->cells();
   for (U32 i = 0, count = to->getCellCount(); i < count; i++)
      out[i] = a + (in[i] - min) * factor;
}

// Blurs by repeated 3 x 3 averaging between two scratch registers, so each pass reads finished
// values of the pass before. The kind decides per cell whether it is blurred or carried over; the
// limits for that come from the source's range and stay fixed for all passes.
void Terraformer::smoothPasses(S32 src, S32 dst, F32 factor, S32 iterations, SmoothKind kind, F32 threshold)
{
   TerraformRegister *from = getRegister(src);
   TerraformRegister *to = getRegister(dst);
   if (iterations <= 0)
   {
      to->copyFrom(*from);
      return;
   }
   F32 min, max;
   from->getMinMax(&min, &max);
   const F32 f = clampUnit(factor);
   // The weights add up to 1, so flat ground keeps its height: a factor of 0.6 gives 0.4 for the
   // cell, 4 x 0.1 for the edges and 4 x 0.05 for the corners.
   const F32 centre = 1.0f - f, edge = f / 6.0f, corner = f / 12.0f;
   // The water level is a share of the range: cells from 100 to 300 with level 0.25 put the limit
   // at 150. The ridge limit is a height difference; threshold 0.01 makes it 2.
   const F32 waterTop = min + (max - min) * mWaterLevel;
   const F32 ridge = (max - min) * clampUnit(threshold);

   TerraformRegister *buffers[2] = {getScratch(0), getScratch(1)};
   buffers[0]->copyFrom(*from);
   const S32 side = S32(mBlockSize), mask = side - 1, shift = from->getShift();
   S32 last = 0;
   for (S32 pass = 0; pass < iterations; pass++)
   {
      const F32 *in = buffers[last]->cells();
      F32 *out = buffers[1 - last]->cells();
      for (S32 y = 0; y < side; y++)
      {
         const F32 *up = in + (((y - 1) & mask) << shift);
         const F32 *row = in + (y << shift);
         const F32 *down = in + (((y + 1) & mask) << shift);
         F32 *target = out + (y << shift);
         for (S32 x = 0; x < side; x++)
         {
            const S32 l = (x - 1) & mask, r = (x + 1) & mask;
            const F32 value = row[x];
            const F32 edges = up[x] + row[l] + row[r] + down[x];
            const F32 corners = up[l] + up[r] + down[l] + down[r];
            bool smoothed = true;
            // Water smoothing takes cells at or below the limit; ridge smoothing takes cells that
            // differ from the mean of their eight neighbours, up or down, by more than the limit.
            if (kind == SmoothBelowWater)
               smoothed = value <= waterTop;
            else if (kind == SmoothRidges)
               smoothed = std::fabs((edges + corners) * 0.125f - value) > ridge;
            // An unsmoothed cell is written too, because the next pass reads this buffer as its
            // whole input.
            target[x] = smoothed ? value * centre + edges * edge + corners * corner : value;
         }
      }
      last = 1 - last;
   }
   to->copyFrom(*buffers[last]);
}

void Terraformer::smooth(S32 src, S32 dst, F32 factor, S32 iterations)
{
   smoothPasses(src, dst, factor, iterations, SmoothAll, 0.0f);
}

void Terraformer::smoothWater(S32 src, S32 dst, F32 factor, S32 iterations)
{
   smoothPasses(src, dst, factor, iterations, SmoothBelowWater, 0.0f);
}

void Terraformer::smoothRidges(S32 src, S32 dst, F32 factor, S32 iterations, F32 threshold)
{
   smoothPasses(src, dst, factor, iterations, SmoothRidges, threshold);
}

// Bends the heights through the curve and puts them back on the source's range: with 100 to 300, a
// cell of 200 is looked up at 0.5, and a curve value of 0.25 there gives 150.
void Terraformer::filter(S32 src, S32 dst, const Filter &curve)
{
   F32 min, max;
   // Read before scale, which overwrites the source when both numbers are equal.
   getMinMax(src, &min, &max);
   scale(src, dst, 0.0f, 1.0f);
   TerraformRegister *to = getRegister(dst);
   F32 *cells = to->cells();
   for (U32 i = 0, count = to->getCellCount(); i < count; i++)
      cells[i] = curve.getValue(cells[i]) * (max - min) + min;
}

Terraformer::BlendOperation Terraformer::blendOperation(const char *name)
{
   if (strCompareNoCase(name, "subtract") == 0)
      return BlendSubtract;
   if (strCompareNoCase(name, "max") == 0)
      return BlendMax;
   if (strCompareNoCase(name, "min") == 0)
      return BlendMin;
   if (strCompareNoCase(name, "multiply") == 0)
      return BlendMultiply;
   return BlendAdd;
}

// Brings each source to 0 up to the block size, weighted by factor and 1 - factor, before
// combining. At block size 256 and factor 0.25, A spans 0-64 and B 0-192. A constant source counts
// as 0 throughout, so multiplying by it clears the destination.
void Terraformer::blend(S32 srcA, S32 srcB, S32 dst, F32 factor, BlendOperation operation)
{
   F32 minA, maxA, minB, maxB;
   TerraformRegister *a = getRegister(srcA);
   TerraformRegister *b = getRegister(srcB);
   a->getMinMax(&minA, &maxA);
   b->getMinMax(&minB, &maxB);
   const F32 n = F32(mBlockSize);
   const F32 scaleA = n * inverseRange(minA, maxA) * factor;
   const F32 scaleB = n * inverseRange(minB, maxB) * (1.0f - factor);
   const F32 *inA = a->cells();
   const F32 *inB = b->cells();
   F32 *out = getRegister(dst)->cells();
   for (U32 i = 0, count = a->getCellCount(); i < count; i++)
   {
      const F32 va = (inA[i] - minA) * scaleA, vb = (inB[i] - minB) * scaleB;
      switch (operation)
      {
      case BlendSubtract: out[i] = va - vb; break;
      case BlendMax: out[i] = va > vb ? va : vb; break;
      case BlendMin: out[i] = va < vb ? va : vb; break;
      case BlendMultiply: out[i] = va * vb; break;
      case BlendAdd: out[i] = va + vb; break;
      }
   }
}

// Moves each cell's lookup by radius cells in a direction the noise picks, so features are
// displaced. No seed is set here: the directions follow the noise tables left by the last call
// that set one.
void Terraformer::turbulence(S32 src, S32 dst, F32 factor, F32 radius)
{
   TerraformRegister *from = getRegister(src);
   TerraformRegister *to = getRegister(dst);
   // A zero factor would give every cell the angle 0 and shift the whole grid by radius along y,
   // so it is answered with a copy.
   if (factor == 0.0f || radius == 0.0f)
   {
      to->copyFrom(*from);
      return;
   }
   TerraformRegister *work = getScratch(1);
   const S32 side = S32(mBlockSize);
   for (S32 y = 0; y < side; y++)
      for (S32 x = 0; x < side; x++)
      {
         const F32 o = mNoise.turbulence(F32(x) / F32(side), F32(y) / F32(side), 32) * factor * 20.0f;
         const S32 sx = truncateToS32(F64(x) + F64(radius) * std::sin(o));
         const S32 sy = truncateToS32(F64(y) + F64(radius) * std::cos(o));
         // Lookups past the edge wrap in at. The result gathers in scratch because, with one
         // register as source and destination, later cells would look up ones already replaced.
         work->at(x, y) = from->at(sx, sy);
      }
   to->copyFrom(*work);
}

// Lets material slide down diagonals steeper than a limit angle. A cell pulls from its higher
// diagonal neighbours, a tenth of the excess per pass, and part of what moves can be lost on the
// way.
void Terraformer::erodeThermal(S32 src, S32 dst, F32 slope, F32 materialLoss, S32 iterations)
{
   TerraformRegister *from = getRegister(src);
   TerraformRegister *to = getRegister(dst);
   if (iterations <= 0)
   {
      to->copyFrom(*from);
      return;
   }
   F32 min, max;
   from->getMinMax(&min, &max);
   const F32 degrees = slope < 0.0f ? 0.0f : (slope > 89.0f ? 89.0f : slope);
   // The largest stable rise over one tile, turned from world height into register units: 45
   // degrees, tile size 8, height range 300 and cells of 0 to 1 give 8 / 300, about 0.027. The
   // slope stops at 89 because the tangent grows without bound towards 90.
   const F32 talus = std::tan(degrees * F32(M_PI / 180.0)) * mTileSize * (max - min) / mHeightRange;
   const F32 loss = materialLoss < 0.0f ? 0.0f : (materialLoss > 100.0f ? 100.0f : materialLoss);
   const F32 retained = 1.0f - loss / 100.0f;

   TerraformRegister *heights = getScratch(0);
   TerraformRegister *changes = getScratch(2);
   heights->copyFrom(*from);
   const S32 side = S32(mBlockSize);
   static const S32 diagonals[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
   for (S32 pass = 0; pass < iterations; pass++)
   {
      // Changes are gathered apart and added after the scan, so all comparisons in a pass see the
      // heights from its start and the scan order gives no cell an advantage.
      changes->fill(0.0f);
      for (S32 y = 0; y < side; y++)
         for (S32 x = 0; x < side; x++)
         {
            const F32 value = heights->at(x, y);
            for (const S32 *d : diagonals)
            {
               const F32 step = heights->at(x + d[0], y + d[1]) - value;
               if (step > talus)
               {
                  // With a talus of 2 and a step of 12, moved is 1: the neighbour loses 1, and at
                  // a loss of 25 percent this cell gains 0.75.
                  const F32 moved = (step - talus) * 0.1f;
                  changes->at(x + d[0], y + d[1]) -= moved;
                  changes->at(x, y) += moved * retained;
               }
            }
         }
      F32 *cells = heights->cells();
      const F32 *delta = changes->cells();
      for (U32 i = 0, count = heights->getCellCount(); i < count; i++)
         cells[i] += delta[i];
   }
   to->copyFrom(*heights);
}

// Carries height from each cell to its lowest diagonal neighbour, less of it the higher the cell
// stands. What one cell gives the other receives in full, unlike in erodeThermal.
void Terraformer::erodeHydraulic(S32 src, S32 dst, S32 iterations)
{
   TerraformRegister *from = getRegister(src);
   TerraformRegister *to = getRegister(dst);
   if (iterations <= 0)
   {
      to->copyFrom(*from);
      return;
   }
   F32 min, max;
   from->getMinMax(&min, &max);
   const F32 inverse = inverseRange(min, max);
   TerraformRegister *heights = getScratch(1);
   heights->copyFrom(*from);
   // Per cell, the index of the diagonal neighbour it drains into.
   Vector<U32> drain;
   drain.resize(heights->getCellCount());
   const S32 side = S32(mBlockSize);
   static const S32 diagonals[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
   F32 *cells = heights->cells();
   for (S32 pass = 0; pass < iterations; pass++)
   {
      for (S32 y = 0; y < side; y++)
         for (S32 x = 0; x < side; x++)
         {
            const U32 p = heights->indexOf(x, y);
            // A cell with no lower diagonal neighbour drains into itself. On equal drops the first
            // diagonal in the table wins.
            U32 target = p;
            F32 best = 0.0f;
            for (const S32 *d : diagonals)
            {
               const U32 n = heights->indexOf(x + d[0], y + d[1]);
               const F32 drop = (cells[p] - cells[n]) * F32(M_SQRT2);
               if (drop > best)
               {
                  best = drop;
                  target = n;
               }
            }
            drain[p] = target;
         }
      // The targets are all known by now, but heights change in place, so the drop is measured
      // afresh: an earlier cell may have altered it. A cell that is its own target has a drop of 0
      // and is passed over.
      for (U32 p = 0, count = heights->getCellCount(); p < count; p++)
      {
         const U32 target = drain[p];
         const F32 d = cells[p] - cells[target];
         if (d > 0.0f)
         {
            // For a source range of 0 to 100, a cell of 50 draining into one of 30 has d 20 and h
            // 0.5, so 1 moves, giving 49 and 31. A cell at the source's maximum gives up nothing.
            const F32 h = (cells[p] - min) * inverse;
            const F32 amount = d * (1.0f - h) * 0.1f;
            cells[p] -= amount;
            cells[target] += amount;
         }
      }
   }
   to->copyFrom(*heights);
}

void Terraformer::applyDistort(TerraformRegister &mask, bool distort, S32 distortReg)
{
   if (!distort)
      return;
   // Multiplies by the register's values as they are, not brought to 0-1. A register made by this
   // call is zero and clears the mask; naming the mask's own register squares it.
   const F32 *by = getRegister(distortReg)->cells();
   F32 *cells = mask.cells();
   for (U32 i = 0, count = mask.getCellCount(); i < count; i++)
      cells[i] *= by[i];
}

void Terraformer::maskFBm(S32 dst, S32 frequency, F32 roughness, S32 seed, const Filter &curve, bool distort,
                          S32 distortReg)
{
   mNoise.setSeed(seed);
   TerraformRegister *to = getRegister(dst);
   mNoise.fBm(*to, mBlockSize, U32(frequency), 1.0f - roughness, 3.0f);
   // The octave sum has no fixed range, so it is stretched to 0-1 before the curve is read.
   scale(dst, dst, 0.0f, 1.0f);
   F32 *cells = to->cells();
   for (U32 i = 0, count = to->getCellCount(); i < count; i++)
      cells[i] = curve.getValue(cells[i]);
   applyDistort(*to, distort, distortReg);
}

void Terraformer::maskHeight(S32 src, S32 dst, const Filter &curve, bool distort, S32 distortReg)
{
   scale(src, dst, 0.0f, 1.0f);
   TerraformRegister *to = getRegister(dst);
   F32 *cells = to->cells();
   for (U32 i = 0, count = to->getCellCount(); i < count; i++)
      cells[i] = curve.getValue(cells[i]);
   applyDistort(*to, distort, distortReg);
}

// Grades each cell by its steepest step to the eight neighbours, as an angle from 0 for flat
// towards 1 for vertical, and puts that through the curve. Scratch holds the result because
// neighbours are still being read from the source, which may be the destination.
void Terraformer::maskSlope(S32 src, S32 dst, const Filter &curve, bool distort, S32 distortReg)
{
   TerraformRegister *from = getRegister(src);
   F32 min, max;
   from->getMinMax(&min, &max);
   const F32 toHeight = mHeightRange * inverseRange(min, max);
   TerraformRegister *work = getScratch(1);
   const S32 side = S32(mBlockSize);
   for (S32 y = 0; y < side; y++)
      for (S32 x = 0; x < side; x++)
      {
         F32 around[9];
         from->getNeighbours(x, y, around);
         F32 steepest = 0.0f;
         for (S32 i = 0; i < 9; i++)
         {
            F32 step = std::fabs(around[i] - around[4]);
            // Corner neighbours lie the square root of 2 tiles away, so their step is divided by
            // that to give the rise per tile.
            if (i == 0 || i == 2 || i == 6 || i == 8)
               step *= 0.70711f;
            if (step > steepest)
               steepest = step;
         }
         // A rise of 8 on tile size 8 is 45 degrees, which becomes 0.5 here and about 0.354 after
         // the power of 1.5.
         const F32 angle = std::atan2(steepest * toHeight, mTileSize) * F32(2.0 / M_PI);
         work->at(x, y) = curve.getValue(std::pow(angle, 1.5f));
      }
   TerraformRegister *to = getRegister(dst);
   to->copyFrom(*work);
   applyDistort(*to, distort, distortReg);
}

void Terraformer::maskWater(S32 src, S32 dst, bool distort, S32 distortReg)
{
   scale(src, dst, 0.0f, 1.0f);
   TerraformRegister *to = getRegister(dst);
   F32 *cells = to->cells();
   // The heights are now shares of the range, as the water level is: at 0.25 the lowest quarter
   // becomes 1. A constant source scales to 0, so with a level of 0 or more all of it counts as
   // water.
   for (U32 i = 0, count = to->getCellCount(); i < count; i++)
      cells[i] = cells[i] <= mWaterLevel ? 1.0f : 0.0f;
   applyDistort(*to, distort, distortReg);
}

// Multiplies the listed masks cell by cell, so a 0 in one of them clears the cell. A single number
// gives a plain copy, an empty list a cleared destination.
void Terraformer::mergeMasks(const char *list, S32 dst)
{
   Vector<S32> numbers;
   for (const char *p = list; *p;)
   {
      while (*p && charIsSpace(*p))
         p++;
      // Trailing blanks end the list here; without this check they would add one more number.
      if (!*p)
         break;
      numbers.pushBack(strToInt(p));
      while (*p && !charIsSpace(*p))
         p++;
   }
   TerraformRegister *to = getRegister(dst);
   if (numbers.empty())
   {
      to->fill(0.0f);
      return;
   }
   // The product goes to a work register: the destination may be listed.
   TerraformRegister *work = getScratch(1);
   work->copyFrom(*getRegister(numbers[0]));
   F32 *cells = work->cells();
   for (U32 k = 1; k < numbers.size(); k++)
   {
      const F32 *by = getRegister(numbers[k])->cells();
      for (U32 i = 0, count = work->getCellCount(); i < count; i++)
         cells[i] *= by[i];
   }
   to->copyFrom(*work);
}

namespace
{
Filter filterOf(const char *text)
{
   Filter curve;
   curve.set(1, &text);
   return curve;
}
} // namespace

ConsoleMethod(Terraformer, scale, bool, 6, 6, "(int src_register, int dst_register, float min, float max)")
{
   object->scale(strToInt(argv[2]), strToInt(argv[3]), strToFloat(argv[4]), strToFloat(argv[5]));
   return true;
}

ConsoleMethod(Terraformer, smooth, bool, 6, 6, "(int src_register, int dst_register, float factor, int iterations)")
{
   object->smooth(strToInt(argv[2]), strToInt(argv[3]), strToFloat(argv[4]), strToInt(argv[5]));
   return true;
}

ConsoleMethod(Terraformer, smoothWater, bool, 6, 6,
              "(int src_register, int dst_register, float factor, int iterations)")
{
   object->smoothWater(strToInt(argv[2]), strToInt(argv[3]), strToFloat(argv[4]), strToInt(argv[5]));
   return true;
}

ConsoleMethod(Terraformer, smoothRidges, bool, 6, 6,
              "(int src_register, int dst_register, float factor, int iterations)")
{
   // Scripts cannot choose the threshold: it is fixed at 0.01, a hundredth of the source's range.
   object->smoothRidges(strToInt(argv[2]), strToInt(argv[3]), strToFloat(argv[4]), strToInt(argv[5]), 0.01f);
   return true;
}

ConsoleMethod(Terraformer, filter, bool, 5, 5, "(int src_register, int dst_register, Filter arr)")
{
   object->filter(strToInt(argv[2]), strToInt(argv[3]), filterOf(argv[4]));
   return true;
}

ConsoleMethod(Terraformer, blend, bool, 7, 7,
              "(int srcA, int srcB, int dest_register, float factor, string operation)"
              "Perform a blending operation on the terrain.\n\n"
              "@param   srcA           First source for operation.\n"
              "@param   srcB           Second source for operation.\n"
              "@param   dest_register  Destination register for blend.\n"
              "@param   factor         Blending factor, from 0-1.\n"
              "@param   operation      One of: add, subtract, max, min, multiply")
{
   // An unknown operation name adds instead of failing, and the script still gets true.
   object->blend(strToInt(argv[2]), strToInt(argv[3]), strToInt(argv[4]), strToFloat(argv[5]),
                 Terraformer::blendOperation(argv[6]));
   return true;
}

ConsoleMethod(Terraformer, turbulence, bool, 6, 6, "(int src_register, int dst_register, float factor, float radius)")
{
   object->turbulence(strToInt(argv[2]), strToInt(argv[3]), strToFloat(argv[4]), strToFloat(argv[5]));
   return true;
}

ConsoleMethod(Terraformer, erodeHydraulic, bool, 6, 6, "(int src_register, int dst_register, int iterations, Filter arr )")
{
   // The curve is read as the other methods read theirs; the erosion has
   // no use for it.
   filterOf(argv[5]);
   object->erodeHydraulic(strToInt(argv[2]), strToInt(argv[3]), strToInt(argv[4]));
   return true;
}

ConsoleMethod(Terraformer, erodeThermal, bool, 7, 7,
              "(int src_register, int dst_register, float slope, float materialLoss, int iterations )")
{
   object->erodeThermal(strToInt(argv[2]), strToInt(argv[3]), strToFloat(argv[4]), strToFloat(argv[5]),
                        strToInt(argv[6]));
   return true;
}

ConsoleMethod(Terraformer, maskFBm, void, 9, 9,
              "(int dest_register, int frequency, float roughness, int seed, Filter arr, bool distort_factor, "
              "int distort_reg)")
{
   object->maskFBm(strToInt(argv[2]), strToInt(argv[3]), strToFloat(argv[4]), strToInt(argv[5]), filterOf(argv[6]),
                   strToBool(argv[7]), strToInt(argv[8]));
}

ConsoleMethod(Terraformer, maskHeight, bool, 7, 7,
              "(int src_register, int dst_register, Filter arr, bool distort_factor, int distort_register)")
{
   object->maskHeight(strToInt(argv[2]), strToInt(argv[3]), filterOf(argv[4]), strToBool(argv[5]), strToInt(argv[6]));
   return true;
}

ConsoleMethod(Terraformer, maskSlope, bool, 7, 7,
              "(int src_register, int dst_register, Filter arr, bool distort_factor, int distort_register)")
{
   object->maskSlope(strToInt(argv[2]), strToInt(argv[3]), filterOf(argv[4]), strToBool(argv[5]), strToInt(argv[6]));
   return true;
}

ConsoleMethod(Terraformer, maskWater, bool, 6, 6, "(int src_register, int dst_register, bool distort_factor, int distort_reg)")
{
   object->maskWater(strToInt(argv[2]), strToInt(argv[3]), strToBool(argv[4]), strToInt(argv[5]));
   return true;
}

ConsoleMethod(Terraformer, mergeMasks, bool, 4, 4, "( src_array, int dst_register)")
{
   // The list is one argument, with the register numbers separated by white space, such as "1 2
   // 5".
   object->mergeMasks(argv[2], strToInt(argv[3]));
   return true;
}
