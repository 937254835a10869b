// LightUpdateGrouper: spreads keys (an interior instance's triggerable
// lights) over a range of network dirty bits, round-robin: key number i
// belongs to bit first + (i mod (last - first + 1)). Toggling one light
// marks its bit, and that bit's update re-sends every key sharing it.
#pragma once
#include "core/tVector.h"
#include "platform/types.h"

class LightUpdateGrouper
{
public:
   LightUpdateGrouper(U32 firstBit, U32 lastBit);
   ~LightUpdateGrouper();

   void addKey(U32 key);
   // 1 << the bit of the first position holding the key; 0 when absent.
   U32 bitForKey(U32 key) const;
   // The keys of a bit in key order; empty outside first..last.
   void keysForBit(U32 bit, Vector<U32> &keys) const;

   S32 getFirstBit() const { return mFirstBit; }
   S32 getLastBit() const { return mLastBit; }
   U32 getKeyCount() const { return mKeys.size(); }

private:
   Vector<U32> mKeys;
   S32 mFirstBit;
   S32 mLastBit;
};
