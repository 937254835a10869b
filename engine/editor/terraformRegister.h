// TerraformRegister: one square heightfield of the terraformer, side a power
// of two, cells row by row (cell (x, y) at x + (y << shift)). Coordinates
// wrap at the edges, so whatever is made in a register tiles seamlessly.
//
// Invariants a caller must know:
// - A register is zero when made and keeps its side for its life; the
//   terraformer remakes its registers when the block size changes.
#pragma once
#include "core/tVector.h"
#include "platform/types.h"

class TerraformRegister
{
public:
   TerraformRegister(S32 number, U32 side);

   S32 getNumber() const { return mNumber; }
   U32 getSide() const { return mMask + 1; }
   S32 getMask() const { return mMask; }
   S32 getShift() const { return mShift; }
   U32 getCellCount() const { return mCells.size(); }

   F32 *cells() { return mCells.address(); }
   const F32 *cells() const { return mCells.address(); }
   U32 indexOf(S32 x, S32 y) const { return U32(x & mMask) + (U32(y & mMask) << mShift); }
   F32 &at(S32 x, S32 y) { return mCells[indexOf(x, y)]; }
   F32 at(S32 x, S32 y) const { return mCells[indexOf(x, y)]; }

   // The 3 x 3 cells around (x, y), wrapped, in rows y - 1, y, y + 1, each
   // x - 1, x, x + 1: the cell itself is the fifth.
   void getNeighbours(S32 x, S32 y, F32 out[9]) const;
   // Copies every cell of a register of the same side; nothing for itself.
   void copyFrom(const TerraformRegister &other);
   void fill(F32 value);
   void getMinMax(F32 *min, F32 *max) const;

private:
   S32 mNumber;
   S32 mMask;
   S32 mShift;
   Vector<F32> mCells;
};
