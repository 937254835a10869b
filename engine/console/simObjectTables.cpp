// Id and name tables of registered objects.
#include "console/simObjectTables.h"

#include "console/console.h"

//-----------------------------------------------------------------------------
// SimObjectIdTable

std::atomic<U32> SimObjectIdTable::smRemovals(0);

SimObjectIdTable::SimObjectIdTable()
{
   for (U32 i = 0; i < BucketCount; i++)
      mBuckets[i] = nullptr;
   // A new table counts like a removal, so an answer kept from an earlier table is looked up
   // again.
   smRemovals.fetch_add(1, std::memory_order_relaxed);
}

SimObjectIdTable::~SimObjectIdTable()
{
   smRemovals.fetch_add(1, std::memory_order_relaxed);
}

void SimObjectIdTable::insert(SimObject *object)
{
   SimLockHandle lock(mLock);
   // The low twelve bits of the id pick the bucket: ids 4 and 4100 share bucket 4. The id must be
   // set before this call and stay the same until remove, which finds the bucket by it again.
   SimObject *&head = mBuckets[object->getId() & BucketMask];
   object->mNextId = head;
   head = object;
}

void SimObjectIdTable::remove(SimObject *object)
{
   SimLockHandle lock(mLock);
   // Counted before the search, so a call for an object that is not in the table raises it too.
   // Relaxed order is enough for the number itself; it orders no other memory.
   smRemovals.fetch_add(1, std::memory_order_relaxed);
   // The loop keeps the address of the pointer that leads to each object, so the head of a chain
   // and a later entry are unlinked by the same assignment.
   for (SimObject **link = &mBuckets[object->getId() & BucketMask]; *link; link = &(*link)->mNextId)
   {
      if (*link == object)
      {
         *link = object->mNextId;
         object->mNextId = nullptr;
         return;
      }
   }
}

//-----------------------------------------------------------------------------
// SimObjectNameTable

SimObjectNameTable::SimObjectNameTable(bool global)
   : mBuckets(nullptr), mBucketCount(0), mEntryCount(0), mGlobal(global)
{
   if (global)
      createBuckets();
}

SimObjectNameTable::~SimObjectNameTable()
{
   // Only the bucket array is owned here, never the objects. A table that had no insertion deletes
   // null, which does nothing.
   delete[] mBuckets;
}

void SimObjectNameTable::createBuckets()
{
   mBucketCount = InitialBucketCount;
   mEntryCount = 0;
   mBuckets = new SimObject *[mBucketCount];
   for (S32 i = 0; i < mBucketCount; i++)
      mBuckets[i] = nullptr;
}

void SimObjectNameTable::insert(SimObject *object)
{
   // Objects without a name are never entered. The name must not change while the object is in the
   // table, because remove and grow hash it again to find its bucket.
   if (!object->getName())
      return;
   SimLockHandle lock(mLock);
   if (!mBuckets)
      createBuckets();
   SimObject *&head = mBuckets[Con::hashInternedString(object->getName()) % U32(mBucketCount)];
   linkOf(object) = head;
   head = object;
   mEntryCount++;
   // The 30th object in 29 buckets triggers the first growth, which keeps the average chain at one
   // object or fewer.
   if (mEntryCount > mBucketCount)
      grow();
}

void SimObjectNameTable::grow()
{
   // Every object into one list (bucket 0 first, each chain from its head),
   // then each to the head of its new bucket.
   SimObject *list = nullptr;
   SimObject **tail = &list;
   for (S32 i = 0; i < mBucketCount; i++)
   {
      SimObject *object = mBuckets[i];
      while (object)
      {
         SimObject *next = linkOf(object);
         *tail = object;
         tail = &linkOf(object);
         object = next;
      }
   }
   *tail = nullptr;

   delete[] mBuckets;
   // 29 buckets become 59, then 119.
   mBucketCount = 2 * mBucketCount + 1;
   mBuckets = new SimObject *[mBucketCount];
   for (S32 i = 0; i < mBucketCount; i++)
      mBuckets[i] = nullptr;

   while (list)
   {
      // Read first, because the link that leads to the rest of the list is overwritten two lines
      // below.
      SimObject *next = linkOf(list);
      SimObject *&head = mBuckets[Con::hashInternedString(list->getName()) % U32(mBucketCount)];
      linkOf(list) = head;
      head = list;
      list = next;
   }
}

SimObject *SimObjectNameTable::find(InternedString name)
{
   if (!name)
      return nullptr;
   SimLockHandle lock(mLock);
   if (!mBuckets)
      return nullptr;
   for (SimObject *object = mBuckets[Con::hashInternedString(name) % U32(mBucketCount)]; object;
        object = linkOf(object))
   {
      // Names are compared by address, so the caller must pass an interned name.
      if (object->getName() == name)
         return object;
   }
   return nullptr;
}

void SimObjectNameTable::remove(SimObject *object)
{
   if (!object->getName())
      return;
   SimLockHandle lock(mLock);
   if (!mBuckets)
      return;
   SimObject **link = &mBuckets[Con::hashInternedString(object->getName()) % U32(mBucketCount)];
   for (; *link; link = &linkOf(*link))
   {
      if (*link == object)
      {
         *link = linkOf(object);
         // A null link would look like the end of a chain, so an object outside the table carries
         // this marker instead.
         linkOf(object) = SimObject::UnlinkedName;
         mEntryCount--;
         return;
      }
   }
}
