// Wildcard matching of names against patterns of '*' and '?', and a
// collector of the names that match one pattern (file searches use it).
//
// FindMatch upper-cases its pattern and every offered name, so its matching
// ignores case. It stores the offered pointers, not copies: the caller keeps
// the names alive while the FindMatch holds them.
#pragma once
#include "core/tVector.h"
#include "platform/types.h"

class FindMatch
{
public:
   enum
   {
      // Offered names are upper-cased into a working buffer of this size;
      // a longer name never matches.
      NameBufferSize = 512,
   };

   FindMatch(const char *pattern, U32 maximum);
   ~FindMatch();

   // Replaces the pattern (stored upper-cased).
   void setPattern(const char *pattern);

   // False when the list is full or the name does not match; a match keeps
   // the offered pointer and gives true.
   bool offerName(const char *name, bool caseSensitive);

   bool isFull() const { return mMatches.size() >= mMaximum; }
   U32 numMatches() const { return mMatches.size(); }
   const char *match(U32 index) const { return mMatches[index]; }
   const Vector<const char *> &matches() const { return mMatches; }

   // Wildcard test of the whole text. '?' stands for any one character and
   // '*' for any run of characters, except that a '*' reached at the end of
   // the text fails: "ABC*" does not match "ABC" but matches "ABCD", and
   // "*" does not match the empty text. Without caseSensitive, 'a'-'z' and
   // 'A'-'Z' compare equal.
   static bool matchesPattern(const char *pattern, const char *text, bool caseSensitive);

   // The patterns are separated by spaces or tabs; true when any matches.
   static bool matchesAnyPattern(const char *patterns, const char *text, bool caseSensitive);

private:
   char *mPattern;
   U32 mMaximum;
   Vector<const char *> mMatches;

   FindMatch(const FindMatch &) = delete;
   FindMatch &operator=(const FindMatch &) = delete;
};
