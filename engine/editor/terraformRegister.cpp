/*
 * Sizes a square float grid once and derives the mask and shift from its side, so that wrapping is
 * a bitwise AND and finding a row is a shift.
 */
#include "editor/terraformRegister.h"

#include "platform/platformAssert.h"

TerraformRegister::TerraformRegister(S32 number, U32 side) : mNumber(number), mMask(S32(side) - 1), mShift(0)
{
   AssertFatal(side >= 2 && (side & (side - 1)) == 0, "TerraformRegister: the side must be a power of two");
   while ((1u << mShift) < side)
      mShift++;
   mCells.resize(side * side);
   fill(0.0f);
}

void TerraformRegister::getNeighbours(S32 x, S32 y, F32 out[9]) const
{
   // The AND turns -1 into side - 1: at x = 0 on a side of 256 the left column is 255.
   const U32 columns[3] = {U32((x - 1) & mMask), U32(x & mMask), U32((x + 1) & mMask)};
   for (S32 row = 0; row < 3; row++)
   {
      const F32 *line = mCells.address() + (U32((y - 1 + row) & mMask) << mShift);
      for (S32 column = 0; column < 3; column++)
         out[row * 3 + column] = line[columns[column]];
   }
}

void TerraformRegister::copyFrom(const TerraformRegister &other)
{
   // With a register of another size this one keeps its cells.
   if (&other == this || other.mCells.size() != mCells.size())
      return;
   for (U32 i = 0; i < mCells.size(); i++)
      mCells[i] = other.mCells[i];
}

void TerraformRegister::fill(F32 value)
{
   for (U32 i = 0; i < mCells.size(); i++)
      mCells[i] = value;
}

void TerraformRegister::getMinMax(F32 *min, F32 *max) const
{
   // Starting from cell 0 needs a non-empty grid, which a side of at least 2 gives.
   F32 low = mCells[0], high = mCells[0];
   for (U32 i = 1; i < mCells.size(); i++)
   {
      const F32 v = mCells[i];
      if (v < low)
         low = v;
      if (v > high)
         high = v;
   }
   *min = low;
   *max = high;
}
