/*
 * Scans script text by index and hands back token extents, values and token numbers. New
 * characters are reached through at(), which reads on by readLine() and yields 0 past the end, so
 * the scan loops stop there without a bounds test. The word and number scans leave the token
 * position alone, while literal(), skipBlank(), skipLine() and scanOperator() move it. Copied
 * words share one buffer, so each must be used before the next is made.
 */
#include "console/scanText.h"
#include "console/ast.h"
#include "console/escapeSequences.h"
#include "core/tVector.h"
#include "platform/platformMemory.h"
#include "platform/platformString.h"

namespace
{
   // Room for the byte that may be put in front of a literal's leading colour
   // code.
   Vector<char>& wordBuffer()
   {
      static Vector<char> buffer;
      return buffer;
   }

   char* copyToBuffer(const char* from, U32 count)
   {
      Vector<char>& buffer = wordBuffer();
      // The extra 2 are the NUL and the spare byte. Resizing may move the buffer, so a pointer
      // from an earlier copy must not be kept.
      buffer.resize(count + 2);
      memCopy(buffer.address(), from, count);
      buffer[count] = 0;
      return buffer.address();
   }

   // Decimal and hexadecimal integers saturate at 32 bits.
   S32 decimalValue(const char* text, U32 start, U32 end)
   {
      S64 value = 0;
      for (U32 i = start; i < end; i++)
      {
         value = value * 10 + (text[i] - '0');
         // Testing after each digit keeps value far below the S64 limit however long the number
         // is: 2147483648 returns 2147483647 at its last digit.
         if (value > S32_MAX)
            return S32_MAX;
      }
      return S32(value);
   }

   S32 hexValue(const char* text, U32 start, U32 end)
   {
      U64 value = 0;
      for (U32 i = start; i < end; i++)
      {
         char c = text[i];
         U32 digit = isScanDigit(c) ? U32(c - '0') : U32((c | 0x20) - 'a' + 10);
         value = value * 16 + digit;
         // Saturation gives the bits 0xFFFFFFFF, which are -1 as S32, so 0x100000000 and
         // 0xFFFFFFFF both return -1.
         if (value > U32_MAX)
            return S32(U32_MAX);
      }
      return S32(U32(value));
   }
}

void ScanText::set(const char* newText, const char* newFileName)
{
   text = newText ? newText : "";
   length = U32(strLength(text));
   fileName = newFileName;
   scanPosition = 0;
   readPosition = 0;
   lineNumber = 1;
   ended = false;
}

void ScanText::restart()
{
   scanPosition = readPosition;
   ended = false;
}

void ScanText::readLine()
{
   U32 end = readPosition;
   U32 limit = readPosition + MaxRead < length ? readPosition + MaxRead : length;
   // The increment takes the line feed into the read, so a call made before the end of the text
   // advances by at least one character; the loop in at() relies on that to finish.
   while (end < limit && text[end++] != '\n')
      ;
   readPosition = end;
}

bool ScanText::skipBlank(char c)
{
   switch (c)
   {
      case '\n':
         lineNumber++;
         [[fallthrough]];
      case ' ': case '\t': case '\v': case '\f': case '\r':
         scanPosition++;
         return true;
      default:
         return false;
   }
}

void ScanText::skipLine(U32 from)
{
   while (at(from) && at(from) != '\n')
      from++;
   scanPosition = from;
}

U32 ScanText::nameEnd(U32 from)
{
   while (isScanNameChar(at(from)))
      from++;
   return from;
}

const char* ScanText::copyWord(U32 start, U32 end)
{
   return copyToBuffer(text + start, end - start);
}

bool ScanText::wordIs(U32 start, U32 wordLength, const char* word) const
{
   U32 n = U32(strLength(word));
   return wordLength == n && memCompare(text + start, word, n) == 0;
}

InternedString ScanText::name(U32 start, U32 end)
{
   return StringTable->insert(copyWord(start, end));
}

S32 ScanText::truthValue(U32 start, U32 wordLength) const
{
   if (wordIs(start, wordLength, "true"))
      return 1;
   if (wordIs(start, wordLength, "false"))
      return 0;
   return -1;
}

S32 ScanText::keywordToken(U32 start, U32 wordLength, const Keyword* table, U32 count) const
{
   for (U32 k = 0; k < count; k++)
   {
      const Keyword& keyword = table[k];
      if (wordLength == keyword.length && text[start] == keyword.text[0] &&
          memCompare(text + start, keyword.text, wordLength) == 0)
         return keyword.token;
   }
   return -1;
}

S32 ScanText::concatJoiner(U32 start, U32 wordLength) const
{
   if (wordIs(start, wordLength, "NL"))
      return '\n';
   if (wordIs(start, wordLength, "TAB"))
      return '\t';
   if (wordIs(start, wordLength, "SPC"))
      return ' ';
   return -1;
}

ScanText::Number ScanText::number(U32 start)
{
   // Without a hex digit after the x this is no hex number: 0xg gives the integer 0, ending before
   // the x.
   if (at(start) == '0' && (at(start + 1) == 'x' || at(start + 1) == 'X') && isScanHexDigit(at(start + 2)))
   {
      U32 end = start + 2;
      while (isScanHexDigit(at(end)))
         end++;
      return { end, false, hexValue(text, start + 2, end) };
   }

   U32 intEnd = start;
   while (isScanDigit(at(intEnd)))
      intEnd++;
   U32 numberEnd = intEnd;
   bool isFloat = false;
   if (at(intEnd) == '.' && isScanDigit(at(intEnd + 1)))
   {
      numberEnd = intEnd + 1;
      while (isScanDigit(at(numberEnd)))
         numberEnd++;
      isFloat = true;
   }
   // An exponent counts only with a digit: 1e+5 is a float, while 1e+ stays the integer 1 and ends
   // before the e.
   if (at(numberEnd) == 'e' || at(numberEnd) == 'E')
   {
      U32 exponent = numberEnd + 1;
      if (at(exponent) == '+' || at(exponent) == '-')
         exponent++;
      if (isScanDigit(at(exponent)))
      {
         while (isScanDigit(at(exponent)))
            exponent++;
         numberEnd = exponent;
         isFloat = true;
      }
   }
   if (isFloat)
      return { numberEnd, true, 0 };
   return { intEnd, false, decimalValue(text, start, intEnd) };
}

U32 ScanText::variableEnd(U32 start)
{
   U32 end = start + 2;
   while (isScanNameChar(at(end)) || at(end) == ':')
      end++;
   // Inner colons stay and trailing ones go: $a::b is taken whole, $a:: ends after the a. The
   // letter after the sigil stops the loop.
   while (text[end - 1] == ':')
      end--;
   return end;
}

char* ScanText::literal(U32 start)
{
   char quote = at(start);
   U32 end = start + 1;
   for (;;)
   {
      char c = at(end);
      if (c == quote)
         break;
      if (c == 0 || c == '\n' || c == '\r')
         return nullptr;
      // The escaped character is stepped over unseen, so in "a\"b" the second quote does not close
      // the literal and the copy holds the four characters a\"b.
      if (c == '\\')
      {
         char escaped = at(end + 1);
         if (escaped == 0 || escaped == '\n' || escaped == '\r')
            return nullptr;
         end++;
      }
      end++;
   }

   char* copy = copyToBuffer(text + start + 1, end - start - 1);
   // The position moves before the escapes are checked, so a malformed sequence leaves it past the
   // closing quote, with ended telling this failure from an unterminated literal.
   scanPosition = end + 1;
   if (!Con::collapseEscapeSequences(copy))
   {
      ended = true;
      return nullptr;
   }
   return Compiler::copyToSyntaxTree(copy);
}

S32 ScanText::scanOperator(U32 start, const Operator* table, U32 count, const char* singles, S32 illegal)
{
   char c = at(start);
   for (U32 k = 0; k < count; k++)
   {
      const Operator& op = table[k];
      if (op.text[0] != c)
         continue;
      U32 matched = 1;
      while (op.text[matched] && at(start + matched) == op.text[matched])
         matched++;
      // The first full match wins, hence the table order: with <= listed before <, the text <x
      // fails the first at its second character and matches the second.
      if (!op.text[matched])
         return token(op.token, start + matched);
   }
   for (const char* single = singles; *single; single++)
      if (*single == c)
         return token(c, start + 1);
   return token(illegal, start + 1);
}
