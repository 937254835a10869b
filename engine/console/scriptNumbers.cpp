/*
 * Converts script text to integers and doubles and back, handling the common short forms by hand
 * and passing the rest to the C runtime. The readers scan digits directly and start over from the
 * beginning of the text, through strToInt or strtod, once a form falls outside what they compute
 * exactly. Both writers share one routine for unsigned digits, with the sign written before it; a
 * double gets there only when isPlainInteger accepts it.
 */
#include "console/scriptNumbers.h"

#include "platform/platformString.h"

#include <cmath>
#include <cstdlib>

namespace ScriptNumbers
{

namespace
{
   inline bool isBlank(char c)
   {
      return c == ' ' || (c >= '\t' && c <= '\r');
   }

   inline bool isDigit(char c)
   {
      return c >= '0' && c <= '9';
   }

   // Powers of ten that a double holds exactly.
   const F64 ExactPowersOfTen[] = {
      1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11,
      1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22,
   };

   // "00" to "99", so that digits are written two at a time.
   const char DigitPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";

   // Drops four digits per round, then counts the rest by comparisons: 123456 leaves 12 with a
   // count of 5, and the one true test makes it 6.
   inline U32 decimalDigits(U32 value)
   {
      U32 count = 1;
      for (; value >= 10000; value /= 10000)
         count += 4;
      return count + (value >= 10) + (value >= 100) + (value >= 1000);
   }

   // Writes the decimal digits of value; returns the count.
   inline U32 writeUnsigned(char* out, U32 value)
   {
      if (value < 10)
      {
         out[0] = char('0' + value);
         return 1;
      }
      const U32 count = decimalDigits(value);
      U32 i = count;
      // Fills from the last position backwards, which is why the count comes first: 12345 writes
      // 45, then 23, then the single 1.
      for (; value >= 100; value /= 100)
      {
         const U32 pair = (value % 100) * 2;
         out[--i] = DigitPairs[pair + 1];
         out[--i] = DigitPairs[pair];
      }
      if (value >= 10)
      {
         out[--i] = DigitPairs[value * 2 + 1];
         out[--i] = DigitPairs[value * 2];
      }
      else
         out[--i] = char('0' + value);
      return count;
   }
}

S32 textToInt(const char* text)
{
   const char* p = text;
   while (isBlank(*p))
      p++;
   bool negative = false;
   if (*p == '-' || *p == '+')
      negative = *p++ == '-';
   // Up to nine digits cannot overflow; longer texts take the runtime's path.
   S32 value = 0;
   U32 digits = 0;
   while (isDigit(*p) && digits < 9)
   {
      value = value * 10 + (*p++ - '0');
      digits++;
   }
   if (isDigit(*p))
      return strToInt(text);
   return negative ? -value : value;
}

F64 textToFloat(const char* text)
{
   // Exact when the digits form an integer below 2^53 and the scale is an
   // exact power of ten: one correctly rounded division gives strtod's value.
   const char* p = text;
   bool negative = false;
   if (*p == '-' || *p == '+')
      negative = *p++ == '-';
   U64 mantissa = 0;
   U32 digits = 0;
   U32 scale = 0;
   while (isDigit(*p))
   {
      mantissa = mantissa * 10 + U64(*p++ - '0');
      // Fifteen digits stay below 10^15, hence below 2^53, and keep scale inside the table.
      // Leading zeros count as digits too. For 1.25 the result is 125 / 100.
      if (++digits > 15)
         return std::strtod(text, nullptr);
   }
   if (*p == '.')
   {
      p++;
      while (isDigit(*p))
      {
         mantissa = mantissa * 10 + U64(*p++ - '0');
         scale++;
         if (++digits > 15)
            return std::strtod(text, nullptr);
      }
   }
   // Blanks are not skipped above, so a text with leading blanks has no digits yet and takes this
   // path, as do "inf" and "nan".
   if (digits == 0 || *p == 'e' || *p == 'E' || *p == 'x' || *p == 'X')
      return std::strtod(text, nullptr);
   F64 value = F64(mantissa);
   if (scale)
      value /= ExactPowersOfTen[scale];
   return negative ? -value : value;
}

U32 formatInt(char* buffer, S32 value)
{
   U32 length = 0;
   U32 magnitude = U32(value);
   if (value < 0)
   {
      buffer[length++] = '-';
      // Negated as unsigned because the magnitude of the lowest S32, 2147483648, does not fit in
      // an S32.
      magnitude = 0u - magnitude;
   }
   length += writeUnsigned(buffer + length, magnitude);
   buffer[length] = 0;
   return length;
}

U32 formatFloat(char* buffer, F64 value)
{
   S32 whole;
   if (isPlainInteger(value, whole))
      return formatInt(buffer, whole);
   const S32 length = strFormat(buffer, NumberTextSize, "%g", value);
   return length > 0 ? U32(length) : 0;
}

}
