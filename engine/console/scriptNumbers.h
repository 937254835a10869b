// The script language's conversions between text and numbers, built for the
// interpreter's hot path.
//
// Results are exactly those of atoi, atof, "%d" and "%g" of the C runtime;
// the plain forms that scripts produce almost always (short decimal integers
// and decimals, integral floats) take a fast path, everything else goes to the
// runtime.
#pragma once
#include "console/console.h"
#include "math/mathBits.h"
#include "platform/types.h"

#include <cmath>
#include <cstring>
#if defined(__x86_64__) || defined(_M_X64)
#include <emmintrin.h>
#endif

namespace ScriptNumbers
{
   // atoi: leading blanks, a sign and digits; 0 when none.
   S32 textToInt(const char* text);
   // atof, as a double.
   F64 textToFloat(const char* text);

   enum
   {
      NumberTextSize = 32   // room for any "%d" or "%g" text with its terminator
   };

   // "%d" and "%g" into a buffer of at least NumberTextSize bytes; return the
   // length written.
   U32 formatInt(char* buffer, S32 value);
   U32 formatFloat(char* buffer, F64 value);

   // True when the text is exactly what formatInt prints for some value of
   // at most nine digits (no blanks, no '+', no leading zeros), which atoi
   // and atof then read as that value; gives the value and the length.
   CRELIX_LOOP_INLINE bool isIntegerText(const char* text, S32& value, U32& length)
   {
      const char* digits = text[0] == '-' ? text + 1 : text;
      if (digits[0] < '0' || digits[0] > '9' || (digits[0] == '0' && (digits[1] || digits != text)))
         return false;
      S32 magnitude = 0;
      U32 count = 0;
      for (; digits[count] >= '0' && digits[count] <= '9'; count++)
      {
         if (count == 9)
            return false;
         magnitude = magnitude * 10 + (digits[count] - '0');
      }
      if (digits[count])
         return false;
      value = digits != text ? -magnitude : magnitude;
      length = count + U32(digits - text);
      return true;
   }

   // True when "%g" prints the value as the integer `whole` (an integral
   // value below 10^6 in magnitude, not negative zero).
   CRELIX_LOOP_INLINE bool isPlainInteger(F64 value, S32& whole)
   {
#if defined(__x86_64__) || defined(_M_X64)
      // The truncation gives INT_MIN for a value out of its range (or NaN),
      // which the range test refuses with the others of 10^6 or more.
      whole = _mm_cvttsd_si32(_mm_set_sd(value));
      if (U32(whole) + 999999u > 1999998u)
         return false;
#else
      if (!(std::fabs(value) < 1e6))
         return false;
      whole = S32(value);
#endif
      // The integer's float has the value's very bits only when the value
      // is integral and not negative zero (the integer 0 gives +0).
      const F64 back = F64(whole);
      U64 valueBits, backBits;
      std::memcpy(&valueBits, &value, sizeof(value));
      std::memcpy(&backBits, &back, sizeof(back));
      return valueBits == backBits;
   }
}
