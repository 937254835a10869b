// StringTable: the one global pool in which names, identifiers, file names
// and field values are interned, so that equal strings share one address.
//
// An InternedString stays valid until the table is destroyed at shut-down
// and is compared by address. Interning case-insensitively (the usual flag
// false) returns the first form ever interned with the same letters; a
// case-sensitive insert of another case form adds an entry of its own. The
// hash folds 'A'-'Z' to lower case, so both kinds of search share a bucket.
//
// The global instance is reached through the pointer StringTable
// (StringTable->insert("name")); StringTable::createGlobal and destroyGlobal
// make and free it. Not thread-safe: main thread only.
#pragma once
#include "core/dataChunker.h"
#include "core/tVector.h"
#include "platform/types.h"

typedef const char *InternedString;

class StringTable
{
public:
   enum
   {
      InitialBucketCount = 29,
      MaxPrefixLength = 255,
   };

   StringTable();
   ~StringTable();

   static void createGlobal();
   static void destroyGlobal();

   // The interned string equal to text; created when absent.
   InternedString insert(const char *text, bool caseSensitive = false);
   // insert of the first n characters (n at most 255).
   InternedString insertPrefix(const char *text, S32 n, bool caseSensitive = false);
   // The interned string, or null; never inserts.
   InternedString lookup(const char *text, bool caseSensitive = false);
   InternedString lookupPrefix(const char *text, S32 n, bool caseSensitive = false);

   // Rehashes every entry into count buckets.
   void resize(U32 count);

   static U32 hashText(const char *text);
   static U32 hashPrefix(const char *text, S32 n);

   U32 getBucketCount() const { return mBucketCount; }
   U32 getEntryCount() const { return mEntryCount; }

private:
   struct Node
   {
      char *text;
      Node *next;
   };

   InternedString find(const char *text, U32 length, U32 hash, bool caseSensitive, Node ***tail);
   char *copyText(const char *text, U32 length);

   Node **mBuckets;
   U32 mBucketCount;
   U32 mEntryCount;
   DataChunker mMemory;
   // Texts too long for a chunker block, each allocated on its own.
   Vector<char *> mLongTexts;

   StringTable(const StringTable &) = delete;
   StringTable &operator=(const StringTable &) = delete;
};

extern class StringTable *StringTable;
