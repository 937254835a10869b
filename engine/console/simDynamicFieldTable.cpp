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
   if (size > entry->capacity)
   {
      U32 capacity = (size + 15) & ~15u;
      char *buffer = static_cast<char *>(memoryAlloc(capacity, true));
      memCopy(buffer, value, size);
      memoryFree(entry->value);
      entry->value = buffer;
      entry->capacity = capacity;
      return;
   }
   memMove(entry->value, value, size);
}

void SimDynamicFieldTable::freeEntry(Entry *entry)
{
   EntryPool &pool = entryPool();
   memoryFree(entry->value);
   entry->value = nullptr;
   entry->capacity = 0;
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
   : mChangeCount(0)
{
   for (U32 i = 0; i < BucketCount; i++)
      mBuckets[i] = nullptr;
}

SimDynamicFieldTable::~SimDynamicFieldTable()
{
   for (U32 i = 0; i < BucketCount; i++)
   {
      Entry *entry = mBuckets[i];
      while (entry)
      {
         Entry *next = entry->next;
         freeEntry(entry);
         entry = next;
      }
      mBuckets[i] = nullptr;
   }
}

SimDynamicFieldTable::Entry *SimDynamicFieldTable::findEntry(InternedString name) const
{
   for (Entry *entry = mBuckets[bucketOf(name)]; entry; entry = entry->next)
   {
      if (entry->name == name)
         return entry;
   }
   return nullptr;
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
   Entry **link = &mBuckets[bucketOf(name)];
   while (*link && (*link)->name != name)
      link = &(*link)->next;

   if (value && *value)
   {
      if (*link)
      {
         storeValue(*link, value);
         return;
      }
      Entry *entry = allocEntry();
      entry->name = name;
      storeValue(entry, value);
      *link = entry;
      mChangeCount++;
      return;
   }

   if (*link)
   {
      Entry *entry = *link;
      *link = entry->next;
      freeEntry(entry);
      mChangeCount++;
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

U32 SimDynamicFieldTable::getFieldCount() const
{
   U32 count = 0;
   for (U32 i = 0; i < BucketCount; i++)
   {
      for (Entry *entry = mBuckets[i]; entry; entry = entry->next)
         count++;
   }
   return count;
}

SimDynamicFieldTable::Iterator::Iterator(const SimDynamicFieldTable *table)
   : mTable(table), mBucket(-1), mEntry(nullptr)
{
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
