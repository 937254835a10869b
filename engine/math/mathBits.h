// Integer helpers: powers of two (texture sizes), bit counts, and 64-bit
// results clamped into 32 bits (layout sums of values script may set).
#pragma once
#include "platform/types.h"

// The smallest power of two at least n (1 for 0); 0 when none fits 32 bits.
inline U32 nextPowerOfTwo(U32 n)
{
   if (n <= 1)
      return 1;
   n--;
   n |= n >> 1;
   n |= n >> 2;
   n |= n >> 4;
   n |= n >> 8;
   n |= n >> 16;
   return n + 1;
}

inline bool isPowerOfTwo(U32 n)
{
   return n != 0 && (n & (n - 1)) == 0;
}

// The number of bits that hold value: the position of its highest set bit,
// 1 for 0 and 1 (1000 needs 10).
inline U32 bitsToHold(U32 value)
{
   U32 bits = 1;
   while (bits < 32 && (value >> bits) != 0)
      bits++;
   return bits;
}

// The value clamped into the range of S32.
inline S32 clampToS32(S64 value)
{
   return value > S64(0x7FFFFFFF) ? S32(0x7FFFFFFF) : value < -S64(0x80000000) ? S32(-0x7FFFFFFF - 1) : S32(value);
}
