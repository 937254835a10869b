#include "core/findMatch.h"

#include "platform/platformMemory.h"
#include "platform/platformString.h"

namespace
{
   inline char foldCase(char c, bool caseSensitive)
   {
      if (!caseSensitive && c >= 'a' && c <= 'z')
         return char(c - 'a' + 'A');
      return c;
   }

}

FindMatch::FindMatch(const char *pattern, U32 maximum)
   : mPattern(nullptr), mMaximum(maximum)
{
   setPattern(pattern);
   mMatches.reserve(maximum);
}

FindMatch::~FindMatch()
{
   memoryFree(mPattern);
}

void FindMatch::setPattern(const char *pattern)
{
   memoryFree(mPattern);
   mPattern = strDuplicate(pattern ? pattern : "");
   strUpper(mPattern);
}

bool FindMatch::offerName(const char *name, bool caseSensitive)
{
   if (isFull())
      return false;

   char upperName[NameBufferSize];
   if (strLength(name) >= NameBufferSize)
      return false;
   strCopy(upperName, name);
   strUpper(upperName);

   if (!matchesPattern(mPattern, upperName, caseSensitive))
      return false;
   mMatches.pushBack(name);
   return true;
}

// One pass with a single backtracking point, the latest '*': a later '*'
// can always take over what an earlier one would have absorbed, so only the
// latest needs to grow. Time is at most pattern length x text length.
bool FindMatch::matchesPattern(const char *pattern, const char *text, bool caseSensitive)
{
   const char *starPattern = nullptr;
   const char *starText = nullptr;
   for (;;)
   {
      // Reaching the text's end: only an exhausted pattern matches (so a
      // '*' met here fails).
      if (*text == 0)
         return *pattern == 0;

      if (*pattern == '*')
      {
         starPattern = pattern++;
         starText = text;
         continue;
      }
      if (*pattern != 0 &&
          (*pattern == '?' || foldCase(*pattern, caseSensitive) == foldCase(*text, caseSensitive)))
      {
         pattern++;
         text++;
         continue;
      }
      if (!starPattern)
         return false;
      // The latest '*' absorbs one more character.
      text = ++starText;
      pattern = starPattern + 1;
   }
}

bool FindMatch::matchesAnyPattern(const char *patterns, const char *text, bool caseSensitive)
{
   if (!patterns)
      return false;

   char *list = strDuplicate(patterns);
   bool matched = false;
   char *piece = list;
   while (!matched && *piece)
   {
      char *end = piece;
      while (*end && *end != ' ' && *end != '\t')
         end++;
      const bool last = *end == 0;
      *end = 0;
      if (end != piece)
         matched = matchesPattern(piece, text, caseSensitive);
      if (last)
         break;
      piece = end + 1;
   }
   memoryFree(list);
   return matched;
}
