// Integer helpers: powers of two (texture sizes), bit counts, 64-bit results
// clamped into 32 bits (layout sums of values script may set), and the one
// conversion of a float to an integer for every float that comes from
// script, a file or a packet.
//
// C++ leaves the conversion of a float outside the target's range (or NaN)
// undefined, and compilers do fold such conversions differently from the
// processor; truncateToS32 gives the script language's result on every build
// instead.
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

// Truncation toward zero on 64 bits; NaN and values outside the range of S64
// give the smallest S64 (as the processor's own conversion does).
inline S64 truncateToS64(F64 value)
{
   if (value >= -9223372036854775808.0 && value < 9223372036854775808.0)
      return S64(value);
   return S64(U64(1) << 63);
}

// The script language's integer of a number: truncated toward zero through
// 64 bits, the low 32 bits kept (5e9 gives 705032704); NaN and values outside
// the 64-bit range give 0.
inline S32 truncateToS32(F64 value)
{
   return S32(U32(U64(truncateToS64(value))));
}
