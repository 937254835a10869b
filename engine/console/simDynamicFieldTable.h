// The dynamic fields of one object: names it acquired at run time, each with
// a text value.
//
// 19 chained buckets indexed by the interned name's address; a new field is
// appended at the end of its chain, and iteration runs bucket 0 to 18, each
// chain from its head. A table of at most SmallCount fields keeps no bucket
// array: its entries form one list already in that order (by bucket, then by
// addition), so a small object pays for one pointer instead of 19; the
// array is made when the table grows past SmallCount and kept. Entries come
// from a pool (free list, then carved from a block allocator) and are never
// returned to the heap; a short value is kept inside its entry. The change
// counter counts additions and removals and copies from another table, not
// replacements of a value: an entry stays where it is until its table's
// change counter moves or some table is destroyed (getDestroyedCount), so a
// caller may keep an entry it found while those two counts stay put.
//
// An entry remembers the numbers read from its text (as atof and as atoi)
// until the text changes, so a field that a loop reads as a number is
// parsed once per write, not once per read.
//
// Layout (40 bytes an entry, 16 a table): an entry's storage holds the text
// itself (up to InlineLength characters and the terminator) or the address
// and capacity of a heap copy; the storage's last byte holds the entry's
// flags. The integer read of a text is kept only where it equals the float
// read (IntIsFloat); any other is parsed at each read. A number stored as
// such (storeNumber) keeps only the number until its text is first read.
#pragma once
#include "core/stringTable.h"
#include "platform/types.h"

#include <cstring>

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
      StorageSize = 16,
      InlineLength = StorageSize - 2,   // values of up to 14 characters stay in the entry
   };

   // An entry's flags, in the last byte of its storage.
   enum
   {
      KnownFloat = 1,   // floatValue is textToFloat of the text
      IntIsFloat = 2,   // with KnownFloat: textToInt of the text equals floatValue (once read)
      OnHeap     = 4,   // the storage holds a heap copy's address and capacity
      TextPending = 8,  // with KnownFloat and IntIsFloat: the text is the "%d" form of
                        // floatValue, not written yet (value() writes it)
   };

   struct Entry
   {
      InternedString name;
      Entry         *next;
      F64            floatValue;
      char           storage[StorageSize];

      const char *value() const
      {
         if (!(flags() & (OnHeap | TextPending)))
            return storage;
         if (flags() & TextPending)
            return writePendingText();
         char *heap;
         std::memcpy(&heap, storage, sizeof(heap));
         return heap;
      }
      U8 flags() const { return U8(storage[StorageSize - 1]); }
      void setFlags(U8 flags) { storage[StorageSize - 1] = char(flags); }
      // The text read as a number: exactly ScriptNumbers::textToFloat and
      // textToInt of value().
      F64 readFloat()
      {
         if (!(flags() & KnownFloat))
            learnNumbers();
         return floatValue;
      }
      S32 readInt()
      {
         if (!(flags() & KnownFloat))
            learnNumbers();
         return (flags() & IntIsFloat) ? S32(floatValue) : learnInt();
      }
      // Replaces the text with a non-empty one (of `length` characters),
      // which may lie in the entry's own buffer.
      void store(const char *text);
      void store(const char *text, U32 length) { storeText(text, length); }
      // The same for a text of `length` characters that is the "%d" form of
      // `number` with at most nine digits (its caller knows): its numbers
      // need no parsing.
      void storeInteger(const char *text, U32 length, S32 number);
      // The same for the "%d" form of any number: the text is written when
      // first read.
      void storeNumber(S32 number)
      {
         if (flags() & OnHeap)
         {
            storeNumberOnHeap(number);
            return;
         }
         floatValue = F64(number);
         setFlags(KnownFloat | IntIsFloat | TextPending);
      }

   private:
      const char *writePendingText() const;
      void storeNumberOnHeap(S32 number);
      void learnNumbers();
      S32 learnInt();
      void storeText(const char *text, U32 length);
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

   // The entry of that name, or null. It stays the field's entry while
   // neither this table's change count nor getDestroyedCount moves.
   Entry *findEntry(InternedString name) const;

   U32 getChangeCount() const { return mChangeCount; }
   U32 getFieldCount() const { return mFieldCount & ~U32(HasBuckets); }
   // The number of tables destroyed so far, process-wide.
   static U32 getDestroyedCount() { return smDestroyedCount; }
   // Moves with every change that may change which entry a name finds on
   // some object: any table's change count, a table destroyed, an object's
   // field flags (noteFieldRulesChanged). A holder of an entry found while
   // it stays put may keep using it.
   static U32 getEpoch() { return smEpoch; }
   static void noteFieldRulesChanged() { smEpoch++; }

   static U32 bucketOf(InternedString name);

private:
   enum : U32
   {
      HasBuckets = 0x80000000u,   // in mFieldCount: the chains are made
   };

   union
   {
      Entry *mList;       // every entry in iteration order, until the chains are made
      Entry **mBuckets;   // BucketCount chains, once the table has grown
   };
   U32 mChangeCount;
   U32 mFieldCount;        // with HasBuckets

   static U32 smDestroyedCount;
   static U32 smEpoch;

   Entry **buckets() const { return (mFieldCount & HasBuckets) ? mBuckets : nullptr; }
   // The link that points at the entry of that name, or the null link where
   // a new entry of that name belongs (the end of its bucket's entries).
   Entry **findLink(InternedString name);
   void makeBuckets();
   static Entry *allocEntry();
   static void freeValue(Entry *entry);
   static void freeEntry(Entry *entry);

   SimDynamicFieldTable(const SimDynamicFieldTable &) = delete;
   SimDynamicFieldTable &operator=(const SimDynamicFieldTable &) = delete;
};
