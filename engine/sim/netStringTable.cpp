#include "sim/netStringTable.h"
#include "console/codeInterpreter.h"
#include "core/stringTable.h"
#include "platform/platformMemory.h"
#include "platform/platformString.h"

namespace
{
   NetStringTable *globalTable = nullptr;
   const U32 InitialEntries = 32;
}

void NetStringTable::create()
{
   if (!globalTable)
      globalTable = new NetStringTable;
   // Tag literals of scripts are interned here the first time they run.
   Interpreter::setTagInterner(&NetStringTable::internGlobal);
}

void NetStringTable::destroy()
{
   Interpreter::setTagInterner(nullptr);
   delete globalTable;
   globalTable = nullptr;
}

NetStringTable *NetStringTable::get()
{
   return globalTable;
}

U32 NetStringTable::internGlobal(const char *text)
{
   create();
   return globalTable->addString(text ? text : "");
}

NetStringTable::NetStringTable()
   : mEntries(nullptr), mEntryCount(0), mFirstFree(0)
{
   memSet(mBuckets, 0, sizeof(mBuckets));
   grow();
}

NetStringTable::~NetStringTable()
{
   for (U32 i = 1; i < mEntryCount; i++)
      memoryFree(mEntries[i].text);
   memoryFree(mEntries);
}

/// Doubles the entry array; entry 0 is never used, so 0 can mean "none".
void NetStringTable::grow()
{
   U32 oldCount = mEntryCount;
   U32 newCount = oldCount ? oldCount * 2 : InitialEntries;
   mEntries = static_cast<Entry *>(memoryRealloc(newCount * sizeof(Entry), mEntries));
   for (U32 i = oldCount; i < newCount; i++)
   {
      mEntries[i].text = nullptr;
      mEntries[i].refCount = 0;
      mEntries[i].next = i + 1 < newCount ? i + 1 : mFirstFree;
   }
   U32 firstNew = oldCount ? oldCount : 1;
   mFirstFree = firstNew;
   mEntryCount = newCount;
}

U32 NetStringTable::addString(const char *text)
{
   U32 bucket = StringTable::hashText(text) % BucketCount;
   for (U32 id = mBuckets[bucket]; id; id = mEntries[id].next)
   {
      if (strCompare(mEntries[id].text, text) == 0)
      {
         mEntries[id].refCount++;
         return id;
      }
   }
   if (!mFirstFree)
      grow();
   U32 id = mFirstFree;
   mFirstFree = mEntries[id].next;

   mEntries[id].text = strDuplicate(text);
   mEntries[id].refCount = 1;
   mEntries[id].next = mBuckets[bucket];
   mBuckets[bucket] = id;
   return id;
}

const char *NetStringTable::lookupString(U32 id) const
{
   return id && id < mEntryCount ? mEntries[id].text : nullptr;
}

U32 NetStringTable::getReferenceCount(U32 id) const
{
   return id && id < mEntryCount ? mEntries[id].refCount : 0;
}
