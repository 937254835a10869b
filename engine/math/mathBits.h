// Integer power-of-two helpers (texture sizes, bit counts).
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
