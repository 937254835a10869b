/*
 * Cuts text into units by scanning from its start, returning offsets and leaving the text
 * untouched. locate() finds one unit, and locateRange() builds on it to cover a run of them.
 */
#include "console/stringUnit.h"
#include "platform/platformString.h"

namespace StringUnit
{

const char* const WordSeparators = " \t\n";
const char* const FieldSeparators = "\t\n";
const char* const RecordSeparators = "\n";

bool isSeparator(char c, const char* separators)
{
   return c != 0 && strFindChar(separators, c) != nullptr;
}

// Each pass of the loop skips one unit and its separator. In "a b", word 4 runs out at word 1,
// giving start 3 and missing 4 - 1 = 3.
Position locate(const char* text, U32 index, const char* separators)
{
   const char* p = text;
   for (U32 i = 0; i < index; i++)
   {
      const size_t span = strSpanNot(p, separators);
      if (p[span] == 0)
      {
         Position ran = { U32(p + span - text), 0, index - i };
         return ran;
      }
      p += span + 1;
   }
   Position found = { U32(p - text), U32(strSpanNot(p, separators)), 0 };
   return found;
}

bool locateRange(const char* text, U32 index, U32 endIndex, const char* separators,
                 U32& start, U32& length)
{
   if (endIndex < index)
      return false;
   const Position first = locate(text, index, separators);
   if (first.missing)
      return false;

   // An endIndex past the last unit is no failure: the span then stops at the end of the text.
   const char* q = text + first.start;
   for (U32 unit = index;; unit++)
   {
      q += strSpanNot(q, separators);
      if (*q == 0 || unit == endIndex)
         break;
      q++;
   }
   start = first.start;
   length = U32(q - (text + first.start));
   return true;
}

U32 count(const char* text, const char* separators)
{
   if (*text == 0)
      return 0;
   U32 separatorCount = 0;
   const char* p = text;
   for (; *p; p++)
      if (isSeparator(*p, separators))
         separatorCount++;
   return isSeparator(p[-1], separators) ? separatorCount : separatorCount + 1;
}

}
