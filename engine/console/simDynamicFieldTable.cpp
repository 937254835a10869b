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

U32 SimDynamicFieldTable::smDestroyedCount = 0;
U32 SimDynamicFieldTable::smEpoch = 0;

SimDynamicFieldTable::Entry *SimDynamicFieldTable::allocEntry()
{
   EntryPool &pool = entryPool();
   Entry *entry = pool.freeList;
   if (entry)
      pool.freeList = entry->next;
   else
      entry = static_cast<Entry *>(pool.chunker.alloc(sizeof(Entry)));
   // A reused entry still carries the free list's link, and a newly carved one has no set
   // contents, so the fields are all reset here. Flags of 0 mean an inline text, here the empty
   // one, whose numbers are not known yet.
   entry->name = nullptr;
   entry->next = nullptr;
   entry->floatValue = 0;
   entry->storage[0] = 0;
   entry->setFlags(0);
   return entry;
}

void SimDynamicFieldTable::Entry::learnNumbers()
{
   floatValue = ScriptNumbers::textToFloat(value());
   // The flag is added to the others because OnHeap must survive: without it value() would take
   // the buffer's address for text.
   setFlags(U8(flags() | KnownFloat));
}

// An integer read that the float read does not give: parsed, and kept as
// the float's when the two agree.
S32 SimDynamicFieldTable::Entry::learnInt()
{
   const S32 whole = ScriptNumbers::textToInt(value());
   // For "12" both reads give 12, so later integer reads come from floatValue. For "1.5" the
   // integer is 1 and the float 1.5, so the flag stays off and each integer read parses again.
   if (F64(whole) == floatValue)
      setFlags(U8(flags() | IntIsFloat));
   return whole;
}

void SimDynamicFieldTable::Entry::store(const char *text)
{
   storeText(text, U32(strLength(text)));
}

void SimDynamicFieldTable::Entry::storeInteger(const char *text, U32 length, S32 number)
{
   storeText(text, length);
   // This must follow storeText, which resets the flags to 0 or OnHeap and so forgets the numbers
   // of the old text.
   floatValue = F64(number);
   setFlags(U8(flags() | KnownFloat | IntIsFloat));
}

// The text of a stored number: at most eleven characters, written into the
// entry's own storage (its flags byte lies past them).
const char *SimDynamicFieldTable::Entry::writePendingText() const
{
   char *text = const_cast<char *>(storage);
   ScriptNumbers::formatInt(text, S32(floatValue));
   // Clearing TextPending makes later value() calls return the storage directly. The const casts
   // let a plain read do this; the field's value does not change.
   const_cast<Entry *>(this)->setFlags(KnownFloat | IntIsFloat);
   return text;
}

void SimDynamicFieldTable::Entry::storeNumberOnHeap(S32 number)
{
   char text[ScriptNumbers::NumberTextSize];
   const U32 length = ScriptNumbers::formatInt(text, number);
   // An entry that owns a heap buffer cannot leave its text pending, since digits written later
   // into the storage would overwrite the buffer's address. The text is written now instead, and
   // it always fits the existing buffer, whose capacity is at least 16.
   storeText(text, length);
   floatValue = F64(number);
   setFlags(U8(flags() | KnownFloat | IntIsFloat));
}

// A heap copy grows in steps of 16 bytes and is reused while the text fits:
// fields that scripts update in a loop are not reallocated on every write.
// The text may lie in the entry's own buffer.
void SimDynamicFieldTable::Entry::storeText(const char *text, U32 length)
{
   const U32 size = length + 1;
   if (flags() & OnHeap)
   {
      U32 capacity;
      std::memcpy(&capacity, storage + sizeof(char *), sizeof(capacity));
      // Once on the heap, an entry stays there even when a shorter text would fit inline, until
      // its value is freed.
      if (size <= capacity)
      {
         memMove(const_cast<char *>(value()), text, size);
         setFlags(OnHeap);
         return;
      }
   }
   else if (size <= InlineLength + 1)
   {
      // At most 15 bytes are written, terminator included, so the flags in byte 15 are not
      // touched. The move allows for a text that overlaps the storage.
      memMove(storage, text, size);
      setFlags(0);
      return;
   }
   // Rounds up to a multiple of 16: a text of 20 characters needs 21 bytes and gets 32, so it can
   // grow to 31 characters in place.
   const U32 capacity = (size + 15) & ~15u;
   char *buffer = static_cast<char *>(memoryAlloc(capacity, true));
   // The copy comes before the old buffer is freed and before the storage is overwritten, because
   // the text may lie in either.
   memCopy(buffer, text, size);
   if (flags() & OnHeap)
      memoryFree(const_cast<char *>(value()));
   std::memcpy(storage, &buffer, sizeof(buffer));
   std::memcpy(storage + sizeof(char *), &capacity, sizeof(capacity));
   setFlags(OnHeap);
}

void SimDynamicFieldTable::freeValue(Entry *entry)
{
   if (entry->flags() & OnHeap)
      memoryFree(const_cast<char *>(entry->value()));
   entry->storage[0] = 0;
   entry->setFlags(0);
}

void SimDynamicFieldTable::freeEntry(Entry *entry)
{
   EntryPool &pool = entryPool();
   // The value goes first, while the flags still tell whether there is a heap buffer to free. The
   // entry itself goes to the shared free list, where a table of any object may pick it up.
   freeValue(entry);
   entry->name = nullptr;
   entry->next = pool.freeList;
   pool.freeList = entry;
}

U32 SimDynamicFieldTable::bucketOf(InternedString name)
{
   return Con::hashInternedString(name) % BucketCount;
}

SimDynamicFieldTable::SimDynamicFieldTable()
   : mList(nullptr), mChangeCount(0), mFieldCount(0)
{
   // The sizes assume pointers of 8 bytes. A heap copy's address then takes storage bytes 0 to 7
   // and its capacity bytes 8 to 11, clear of the flags in byte 15.
   static_assert(sizeof(Entry) == 40 && sizeof(SimDynamicFieldTable) == 16, "the layout the header describes");
}

SimDynamicFieldTable::~SimDynamicFieldTable()
{
   for (Iterator it(this); it.current();)
   {
      Entry *entry = it.current();
      // Step on before freeing: freeEntry points the entry's next link into the free list, and the
      // walk would follow it there.
      it.advance();
      freeEntry(entry);
   }
   delete[] buckets();
   // The freed entries may be reused by other tables, so both counts move to tell holders of a
   // found entry to look it up again.
   smDestroyedCount++;
   smEpoch++;
}

SimDynamicFieldTable::Entry *SimDynamicFieldTable::findEntry(InternedString name) const
{
   Entry **chains = buckets();
   // Names are interned, so comparing addresses is enough. Without buckets the single list is
   // searched from its head.
   for (Entry *entry = chains ? chains[bucketOf(name)] : mList; entry; entry = entry->next)
   {
      if (entry->name == name)
         return entry;
   }
   return nullptr;
}

SimDynamicFieldTable::Entry **SimDynamicFieldTable::findLink(InternedString name)
{
   const U32 bucket = bucketOf(name);
   Entry **chains = buckets();
   Entry **link = chains ? &chains[bucket] : &mList;
   if (chains)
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
   // With entries in buckets 2, 5, 5 and 9, a new name of bucket 5 gets the link after the second
   // 5, which points at the entry of bucket 9. A non-null link is therefore not proof of a match,
   // and callers must compare the name.
   while (*link && bucketOf((*link)->name) <= bucket)
      link = &(*link)->next;
   return link;
}

void SimDynamicFieldTable::makeBuckets()
{
   // The list is in iteration order, so appending each entry to its chain
   // keeps every chain's order.
   Entry *list = mList;
   // Only links are rewritten here. The entries stay at their addresses, so one that a caller
   // holds remains valid.
   Entry **chains = new Entry *[BucketCount];
   Entry **tails[BucketCount];
   for (U32 i = 0; i < BucketCount; i++)
   {
      chains[i] = nullptr;
      tails[i] = &chains[i];
   }
   for (Entry *entry = list; entry;)
   {
      Entry *next = entry->next;
      const U32 bucket = bucketOf(entry->name);
      entry->next = nullptr;
      *tails[bucket] = entry;
      tails[bucket] = &entry->next;
      entry = next;
   }
   // mBuckets shares its memory with mList, so it is set only after the list has been used up.
   // HasBuckets then tells buckets() which of the two is in force.
   mBuckets = chains;
   mFieldCount |= HasBuckets;
}

const char *SimDynamicFieldTable::getFieldValue(InternedString name) const
{
   Entry *entry = findEntry(name);
   return entry ? entry->value() : nullptr;
}

F64 SimDynamicFieldTable::getFieldFloat(InternedString name) const
{
   Entry *entry = findEntry(name);
   return entry ? entry->readFloat() : 0.0;
}

S32 SimDynamicFieldTable::getFieldInt(InternedString name) const
{
   Entry *entry = findEntry(name);
   return entry ? entry->readInt() : 0;
}

void SimDynamicFieldTable::setFieldValue(InternedString name, const char *value)
{
   Entry **link = findLink(name);
   if (value && *value)
   {
      // Replacing a text keeps the entry in place, so neither the change count nor the epoch
      // moves.
      if (*link && (*link)->name == name)
      {
         (*link)->store(value);
         return;
      }
      Entry *entry = allocEntry();
      entry->name = name;
      entry->store(value);
      entry->next = *link;
      *link = entry;
      mChangeCount++;
      smEpoch++;
      // The ninth field triggers the change to buckets. The second test is needed because
      // HasBuckets is the top bit of the count, which makes the first test true ever after.
      if (++mFieldCount > SmallCount && !(mFieldCount & HasBuckets))
         makeBuckets();
      return;
   }

   if (*link && (*link)->name == name)
   {
      Entry *entry = *link;
      *link = entry->next;
      freeEntry(entry);
      mChangeCount++;
      smEpoch++;
      mFieldCount--;
   }
}

void SimDynamicFieldTable::assignFrom(const SimDynamicFieldTable *other)
{
   // The counts move even when nothing is copied. The copy merges: fields that the other table
   // lacks stay as they are.
   mChangeCount++;
   smEpoch++;
   if (!other || other == this)
      return;
   for (Iterator it(other); it.current(); it.advance())
      setFieldValue(it.current()->name, it.current()->value());
}

SimDynamicFieldTable::Iterator::Iterator(const SimDynamicFieldTable *table)
   : mTable(table), mBucket(-1), mEntry(nullptr)
{
   // The small list starts at its head, which may be null. Otherwise advance() finds the first
   // filled bucket, or nothing for a null table.
   if (table && !table->buckets())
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
   Entry **chains = mTable->buckets();
   if (!chains)
      return nullptr;
   // The table must not gain its buckets during a walk: mBucket would still be -1, and the walk
   // would start over from bucket 0.
   while (++mBucket < S32(BucketCount))
   {
      if (chains[mBucket])
      {
         mEntry = chains[mBucket];
         break;
      }
   }
   return mEntry;
}
