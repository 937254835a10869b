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

   // Whether text[pos] can begin what the pattern piece after a '*' needs.
   inline bool canStartAt(char patternChar, char textChar, bool caseSensitive)
   {
      if (patternChar == '?' || patternChar == '*')
         return true;
      return foldCase(patternChar, caseSensitive) == foldCase(textChar, caseSensitive);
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

bool FindMatch::matchesPattern(const char *pattern, const char *text, bool caseSensitive)
{
   for (;;)
   {
      if (*pattern == 0 || *text == 0)
         return *pattern == 0 && *text == 0;

      if (*pattern == '*')
      {
         // Try the rest of the pattern at every place in the text where its
         // first character can stand (the terminator too, for a final '*').
         const char *rest = pattern + 1;
         for (const char *at = text;; at++)
         {
            if (canStartAt(*rest, *at, caseSensitive) && matchesPattern(rest, at, caseSensitive))
               return true;
            if (*at == 0)
               return false;
         }
      }

      if (*pattern != '?' && foldCase(*pattern, caseSensitive) != foldCase(*text, caseSensitive))
         return false;
      pattern++;
      text++;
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
