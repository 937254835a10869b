// The dynamic fields of one object: names it acquired at run time, each with
// a text value.
//
// 19 chained buckets indexed by the interned name's address; a new field is
// appended at the end of its chain, and iteration runs bucket 0 to 18, each
// chain from its head. A table of at most SmallCount fields keeps no bucket
// array: its entries form one list already in that order (by bucket, then by
// addition), so a small object pays for two pointers instead of 19; the
// array is made when the table grows past SmallCount and kept. Entries come
// from a pool (free list, then carved from a block allocator) and are never
// returned to the heap; a short value is kept inside its entry. The change
// counter counts additions and removals and copies from another table, not
// replacements of a value.
//
// An entry remembers the numbers read from its text (as atof and as atoi)
// until the text changes, so a field that a loop reads as a number is
// parsed once per write, not once per read.
#pragma once
#include "core/stringTable.h"
#include "platform/types.h"

class SimDynamicFieldTable
{
public:
   enum
   {
      BucketCount = 19,
      SmallCount = 8,   // fields kept in one list before the buckets are made
   };

   enum
   {
      InlineValueSize = 16,   // values of up to 15 characters stay in the entry
   };

   struct Entry
   {
      InternedString name;
      char          *value;     // inlineValue, or a heap copy
      Entry         *next;
      U32            capacity;  // bytes of the value's buffer
      U32            known;     // KnownFloat, KnownInt: which numbers below hold
      F64            floatValue;
      S32            intValue;
      char           inlineValue[InlineValueSize];
   };

   enum
   {
      KnownFloat = 1,
      KnownInt   = 2,
   };

   class Iterator
   {
   public:
      explicit Iterator(const SimDynamicFieldTable *table);
      // The current entry, or null at the end.
      Entry *current() const { return mEntry; }
      Entry *advance();

   private:
      const SimDynamicFieldTable *mTable;
      S32 mBucket;      // -1 while walking the small list
      Entry *mEntry;
   };

   SimDynamicFieldTable();
   ~SimDynamicFieldTable();

   // The value of the field, or null when absent.
   const char *getFieldValue(InternedString name) const;
   // A non-empty value sets (or replaces) the field; an empty one removes it.
   void setFieldValue(InternedString name, const char *value);
   // The field's text read as a number: exactly ScriptNumbers::textToFloat
   // and textToInt of getFieldValue (0 for an absent field).
   F64 getFieldFloat(InternedString name) const;
   S32 getFieldInt(InternedString name) const;
   void assignFrom(const SimDynamicFieldTable *other);

   U32 getChangeCount() const { return mChangeCount; }
   U32 getFieldCount() const { return mFieldCount; }

   static U32 bucketOf(InternedString name);

private:
   Entry *mList;       // every entry in iteration order, while mBuckets is null
   Entry **mBuckets;   // BucketCount chains, once the table has grown
   U32 mChangeCount;
   U32 mFieldCount;

   Entry *findEntry(InternedString name) const;
   // The link that points at the entry of that name, or the null link where
   // a new entry of that name belongs (the end of its bucket's entries).
   Entry **findLink(InternedString name);
   void makeBuckets();
   static Entry *allocEntry();
   static void storeValue(Entry *entry, const char *value);
   static void freeValue(Entry *entry);
   static void freeEntry(Entry *entry);

   SimDynamicFieldTable(const SimDynamicFieldTable &) = delete;
   SimDynamicFieldTable &operator=(const SimDynamicFieldTable &) = delete;
};
