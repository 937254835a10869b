// The tagged-string table: the process-wide table of strings that scripts
// tag (the 'text' literals) and connections send by number.
//
// Equal texts (compared case-sensitively) share one entry with a reference
// count; ids are the entry numbers, from 1, and stay valid while the table
// lives. The table exists between NetStringTable::create and destroy.
#pragma once
#include "platform/types.h"

class NetStringTable
{
public:
   static const U32 BucketCount = 2128;

   static void create();
   static void destroy();
   static NetStringTable *get();

   /// The id of the text's entry, made when there is none (its count is
   /// raised when there is). Never fails.
   static U32 internGlobal(const char *text);

   /// The text of an id, or null for an id without an entry.
   const char *lookupString(U32 id) const;
   U32 getReferenceCount(U32 id) const;

private:
   struct Entry
   {
      char *text;    ///< null for a free entry
      U32 refCount;
      U32 next;      ///< next entry of the bucket, or of the free list (0: none)
   };

   NetStringTable();
   ~NetStringTable();
   U32 addString(const char *text);
   void grow();

   Entry *mEntries;
   U32 mEntryCount;
   U32 mFirstFree;
   U32 mBuckets[BucketCount];
};
