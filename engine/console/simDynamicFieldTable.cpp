// Dynamic fields: the bucket table and its entry pool.
#include "console/simDynamicFieldTable.h"

#include "console/console.h"
#include "console/scriptNumbers.h"
#include "core/dataChunker.h"
#include "platform/platformMemory.h"
#include "platform/platformString.h"

namespace
{
   // The pool of entries shared by every table.
   struct EntryPool
   {
      EntryPool() : chunker(16376), freeList(nullptr) {}
      DataChunker chunker;
      SimDynamicFieldTable::Entry *freeList;
   };

   // Never destroyed: entries of objects alive at exit stay valid.
   EntryPool &entryPool()
   {
      static EntryPool *pool = new EntryPool;
      return *pool;
   }
}

SimDynamicFieldTable::Entry *SimDynamicFieldTable::allocEntry()
{
   EntryPool &pool = entryPool();
   Entry *entry = pool.freeList;
   if (entry)
      pool.freeList = entry->next;
   else
      entry = static_cast<Entry *>(pool.chunker.alloc(sizeof(Entry)));
   entry->name = nullptr;
   entry->value = nullptr;
   entry->next = nullptr;
   entry->capacity = 0;
   entry->known = 0;
   return entry;
}

// Copies the value into the entry's buffer, which grows in steps of 16
// bytes and is reused while the text fits: fields that scripts update in a
// loop are not reallocated on every write.
void SimDynamicFieldTable::storeValue(Entry *entry, const char *value)
{
   // The value may lie in the entry's own buffer.
   entry->known = 0;
   U32 size = U32(strLength(value)) + 1;
   if (!entry->value && size <= InlineValueSize)
   {
      entry->value = entry->inlineValue;
      entry->capacity = InlineValueSize;
   }
   if (size > entry->capacity)
   {
      U32 capacity = (size + 15) & ~15u;
      char *buffer = static_cast<char *>(memoryAlloc(capacity, true));
      memCopy(buffer, value, size);
      freeValue(entry);
      entry->value = buffer;
      entry->capacity = capacity;
      return;
   }
   memMove(entry->value, value, size);
}

void SimDynamicFieldTable::freeValue(Entry *entry)
{
   if (entry->value != entry->inlineValue)
      memoryFree(entry->value);
   entry->value = nullptr;
   entry->capacity = 0;
}

void SimDynamicFieldTable::freeEntry(Entry *entry)
{
   EntryPool &pool = entryPool();
   freeValue(entry);
   entry->known = 0;
   entry->name = nullptr;
   entry->next = pool.freeList;
   pool.freeList = entry;
}

U32 SimDynamicFieldTable::bucketOf(InternedString name)
{
   return Con::hashInternedString(name) % BucketCount;
}

SimDynamicFieldTable::SimDynamicFieldTable()
   : mList(nullptr), mBuckets(nullptr), mChangeCount(0), mFieldCount(0)
{
}

SimDynamicFieldTable::~SimDynamicFieldTable()
{
   for (Iterator it(this); it.current();)
   {
      Entry *entry = it.current();
      it.advance();
      freeEntry(entry);
   }
   delete[] mBuckets;
}

SimDynamicFieldTable::Entry *SimDynamicFieldTable::findEntry(InternedString name) const
{
   for (Entry *entry = mBuckets ? mBuckets[bucketOf(name)] : mList; entry; entry = entry->next)
   {
      if (entry->name == name)
         return entry;
   }
   return nullptr;
}

SimDynamicFieldTable::Entry **SimDynamicFieldTable::findLink(InternedString name)
{
   const U32 bucket = bucketOf(name);
   Entry **link = mBuckets ? &mBuckets[bucket] : &mList;
   if (mBuckets)
   {
      while (*link && (*link)->name != name)
         link = &(*link)->next;
      return link;
   }
   // The small list: the entry itself, or else the place past the entries
   // of lower buckets and of this one.
   for (Entry **at = link; *at; at = &(*at)->next)
      if ((*at)->name == name)
         return at;
   while (*link && bucketOf((*link)->name) <= bucket)
      link = &(*link)->next;
   return link;
}

void SimDynamicFieldTable::makeBuckets()
{
   // The list is in iteration order, so appending each entry to its chain
   // keeps every chain's order.
   mBuckets = new Entry *[BucketCount];
   Entry **tails[BucketCount];
   for (U32 i = 0; i < BucketCount; i++)
   {
      mBuckets[i] = nullptr;
      tails[i] = &mBuckets[i];
   }
   for (Entry *entry = mList; entry;)
   {
      Entry *next = entry->next;
      const U32 bucket = bucketOf(entry->name);
      entry->next = nullptr;
      *tails[bucket] = entry;
      tails[bucket] = &entry->next;
      entry = next;
   }
   mList = nullptr;
}

const char *SimDynamicFieldTable::getFieldValue(InternedString name) const
{
   Entry *entry = findEntry(name);
   return entry ? entry->value : nullptr;
}

F64 SimDynamicFieldTable::getFieldFloat(InternedString name) const
{
   Entry *entry = findEntry(name);
   if (!entry)
      return 0.0;
   if (!(entry->known & KnownFloat))
   {
      entry->floatValue = ScriptNumbers::textToFloat(entry->value);
      entry->known |= KnownFloat;
   }
   return entry->floatValue;
}

S32 SimDynamicFieldTable::getFieldInt(InternedString name) const
{
   Entry *entry = findEntry(name);
   if (!entry)
      return 0;
   if (!(entry->known & KnownInt))
   {
      entry->intValue = ScriptNumbers::textToInt(entry->value);
      entry->known |= KnownInt;
   }
   return entry->intValue;
}

void SimDynamicFieldTable::setFieldValue(InternedString name, const char *value)
{
   Entry **link = findLink(name);
   if (value && *value)
   {
      if (*link && (*link)->name == name)
      {
         storeValue(*link, value);
         return;
      }
      Entry *entry = allocEntry();
      entry->name = name;
      storeValue(entry, value);
      entry->next = *link;
      *link = entry;
      mChangeCount++;
      if (++mFieldCount > SmallCount && !mBuckets)
         makeBuckets();
      return;
   }

   if (*link && (*link)->name == name)
   {
      Entry *entry = *link;
      *link = entry->next;
      freeEntry(entry);
      mChangeCount++;
      mFieldCount--;
   }
}

void SimDynamicFieldTable::assignFrom(const SimDynamicFieldTable *other)
{
   mChangeCount++;
   if (!other || other == this)
      return;
   for (Iterator it(other); it.current(); it.advance())
      setFieldValue(it.current()->name, it.current()->value);
}

SimDynamicFieldTable::Iterator::Iterator(const SimDynamicFieldTable *table)
   : mTable(table), mBucket(-1), mEntry(nullptr)
{
   if (table && !table->mBuckets)
      mEntry = table->mList;
   else
      advance();
}

SimDynamicFieldTable::Entry *SimDynamicFieldTable::Iterator::advance()
{
   if (!mTable)
      return nullptr;
   if (mEntry && mEntry->next)
   {
      mEntry = mEntry->next;
      return mEntry;
   }
   mEntry = nullptr;
   if (!mTable->mBuckets)
      return nullptr;
   while (++mBucket < S32(BucketCount))
   {
      if (mTable->mBuckets[mBucket])
      {
         mEntry = mTable->mBuckets[mBucket];
         break;
      }
   }
   return mEntry;
}
