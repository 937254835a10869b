// TSNodeBitSet: a fixed set of 192 bits over the nodes, objects, decals or
// animated-texture materials of a shape.
//
// Bit i is bit (i mod 32) of word i / 32. Sets never allocate and copy by
// value; iteration runs for (i = start(); i < limit; next(i)) and skips
// whole zero words. start() of an empty set is 192 and end() is 0.
#pragma once
#include "platform/types.h"

class Stream;

class TSNodeBitSet
{
public:
   enum
   {
      WordCount = 6,
      BitCount = 32 * WordCount,
   };

   TSNodeBitSet() { clearAll(); }

   // Bits 0 .. count - 1; counts above 192 stop at 192.
   void clearAll(S32 count = BitCount);
   void setAll(S32 count = BitCount);
   // Whether any of bits 0 .. count - 1 is set.
   bool testAll(S32 count = BitCount) const;

   void set(S32 bit) { mWords[bit >> 5] |= 1u << (bit & 31); }
   void clear(S32 bit) { mWords[bit >> 5] &= ~(1u << (bit & 31)); }
   bool test(S32 bit) const { return (mWords[bit >> 5] & (1u << (bit & 31))) != 0; }

   // this = this OR other; this = this AND NOT other.
   void overlap(const TSNodeBitSet &other);
   void difference(const TSNodeBitSet &other);

   S32 start() const;
   S32 end() const;
   // Moves bit to the next set bit above it, or to 192.
   void next(S32 &bit) const;
   // Number of set bits.
   S32 count() const;

   // The file form: a U32 that is not used, a U32 word count, that many U32
   // words. Clears the set first; false (set left empty) when the stream
   // fails or the count is above 6, in which case nothing past the count is
   // read.
   bool read(Stream &stream);

   U32 getWord(S32 index) const { return mWords[index]; }

private:
   U32 mWords[WordCount];
};
