/*
 * Keys sit in one list in arrival order and bits are computed from list indices on demand, so
 * bitForKey and keysForBit agree without a stored table.
 */
#include "interior/lightUpdateGrouper.h"

LightUpdateGrouper::LightUpdateGrouper(U32 firstBit, U32 lastBit) : mFirstBit(S32(firstBit)), mLastBit(S32(lastBit))
{
}

LightUpdateGrouper::~LightUpdateGrouper()
{
   mFirstBit = mLastBit = -1;
}

void LightUpdateGrouper::addKey(U32 key)
{
   mKeys.pushBack(key);
}

U32 LightUpdateGrouper::bitForKey(U32 key) const
{
   const U32 span = U32(mLastBit - mFirstBit + 1);
   for (U32 i = 0; i < mKeys.size(); i++)
      if (mKeys[i] == key)
         return 1u << (U32(mFirstBit) + i % span);
   return 0;
}

void LightUpdateGrouper::keysForBit(U32 bit, Vector<U32> &keys) const
{
   keys.clear();
   if (S32(bit) < mFirstBit || S32(bit) > mLastBit)
      return;
   const U32 span = U32(mLastBit - mFirstBit + 1);
   // For bits 3 to 5, bit 4 takes indices 1, 4, 7 and so on.
   for (U32 i = bit - U32(mFirstBit); i < mKeys.size(); i += span)
      keys.pushBack(mKeys[i]);
}
