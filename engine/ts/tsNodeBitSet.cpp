/*
 * Range operations on the 192-bit set clamp their count, turn it into one mask per word and apply
 * that to all six words, so bits outside the range keep their value. The scans skip zero words and
 * then locate the bit inside a word by counting trailing or leading zeros.
 */
#include "ts/tsNodeBitSet.h"

#include "core/stream.h"

namespace
{
   // Mask of bits 0 .. count - 1 of word index, for counts in 0 .. 192.
   U32 lowBitsOfWord(S32 count, S32 index)
   {
      // For count 40, word 0 sees 40 and gets a full mask, word 1 sees 8 and gets 0xFF, and word 2
      // sees -24 and gets 0.
      const S32 bits = count - 32 * index;
      if (bits <= 0)
         return 0;
      // Full words return early because shifting a 32-bit value by 32 is undefined.
      if (bits >= 32)
         return U32_MAX;
      return (1u << bits) - 1;
   }

   S32 clampCount(S32 count)
   {
      return count < 0 ? 0 : count > TSNodeBitSet::BitCount ? TSNodeBitSet::BitCount : count;
   }
}

void TSNodeBitSet::clearAll(S32 count)
{
   count = clampCount(count);
   for (S32 i = 0; i < WordCount; i++)
      mWords[i] &= ~lowBitsOfWord(count, i);
}

void TSNodeBitSet::setAll(S32 count)
{
   count = clampCount(count);
   for (S32 i = 0; i < WordCount; i++)
      mWords[i] |= lowBitsOfWord(count, i);
}

bool TSNodeBitSet::testAll(S32 count) const
{
   count = clampCount(count);
   for (S32 i = 0; i < WordCount; i++)
      if (mWords[i] & lowBitsOfWord(count, i))
         return true;
   return false;
}

void TSNodeBitSet::overlap(const TSNodeBitSet &other)
{
   for (S32 i = 0; i < WordCount; i++)
      mWords[i] |= other.mWords[i];
}

void TSNodeBitSet::difference(const TSNodeBitSet &other)
{
   for (S32 i = 0; i < WordCount; i++)
      mWords[i] &= ~other.mWords[i];
}

S32 TSNodeBitSet::start() const
{
   for (S32 i = 0; i < WordCount; i++)
      if (mWords[i])
         return 32 * i + __builtin_ctz(mWords[i]);
   return BitCount;
}

S32 TSNodeBitSet::end() const
{
   // With bit 37 as the highest, word 1 has 26 leading zeros, giving 32 + 32 - 26 = 38.
   for (S32 i = WordCount - 1; i >= 0; i--)
      if (mWords[i])
         return 32 * i + 32 - __builtin_clz(mWords[i]);
   return 0;
}

void TSNodeBitSet::next(S32 &bit) const
{
   S32 at = bit + 1;
   if (at < 0)
      at = 0;
   S32 word = at >> 5;
   if (word >= WordCount)
   {
      bit = BitCount;
      return;
   }
   // Drops the bits below at, so a search from bit 4 keeps bits 5 and up.
   U32 rest = mWords[word] & ~((1u << (at & 31)) - 1);
   while (!rest)
   {
      if (++word == WordCount)
      {
         bit = BitCount;
         return;
      }
      rest = mWords[word];
   }
   bit = 32 * word + __builtin_ctz(rest);
}

S32 TSNodeBitSet::count() const
{
   S32 total = 0;
   for (S32 i = 0; i < WordCount; i++)
      total += __builtin_popcount(mWords[i]);
   return total;
}

bool TSNodeBitSet::read(Stream &stream)
{
   clearAll();
   U32 unused = 0, words = 0;
   if (!stream.read(&unused) || !stream.read(&words) || words > WordCount)
      return false;
   for (U32 i = 0; i < words; i++)
      if (!stream.read(&mWords[i]))
      {
         clearAll();
         return false;
      }
   return true;
}
