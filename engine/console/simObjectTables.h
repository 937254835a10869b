// The tables that find registered objects: by id (one process-wide table)
// and by name (the global table and one table inside every group).
//
// Each table locks its own recursive lock (SimLock). Both chain objects through link
// fields of SimObject, so an object is in at most one id table, the global
// name table and the name table of its group. Among objects of equal name a
// lookup finds the one inserted last.
#pragma once
#include "console/console.h"
#include "console/simObject.h"
#include "console/simLock.h"

#include <atomic>

class SimObjectIdTable
{
public:
   enum
   {
      BucketCount = 4096,
      BucketMask  = 0xFFF,
   };

   SimObjectIdTable();
   ~SimObjectIdTable();

   void insert(SimObject *object);
   // Objects enter and leave the table on the main thread only, so a lookup
   // there needs no lock; other threads take it.
   SimObject *find(SimObjectId id)
   {
      if (Con::isMainThread())
         return findInBucket(id);
      SimLockHandle lock(mLock);
      return findInBucket(id);
   }
   void remove(SimObject *object);

   // Counts every removal from any id table and every table made or
   // destroyed: while it is unchanged, an object found by id is still the
   // registered object of that id.
   CRELIX_LOOP_INLINE static U32 getRemovalCount() { return smRemovals.load(std::memory_order_relaxed); }

private:
   SimObject *findInBucket(SimObjectId id) const
   {
      for (SimObject *object = mBuckets[id & BucketMask]; object; object = object->mNextId)
      {
         if (object->getId() == id)
            return object;
      }
      return nullptr;
   }

   SimObject *mBuckets[BucketCount];
   SimLock mLock;
   static std::atomic<U32> smRemovals;
};

class SimObjectNameTable
{
public:
   enum
   {
      InitialBucketCount = 29,
   };

   // A group's table chains through the objects' group-name links and makes
   // its buckets on the first insertion; the global one chains through the
   // global-name links and makes them at once.
   explicit SimObjectNameTable(bool global);
   ~SimObjectNameTable();

   void insert(SimObject *object);
   SimObject *find(InternedString name);
   void remove(SimObject *object);

   S32 getBucketCount() const { return mBucketCount; }
   S32 getEntryCount() const { return mEntryCount; }

private:
   SimObject *&linkOf(SimObject *object) const
   {
      return mGlobal ? object->mNextGlobalName : object->mNextGroupName;
   }
   void createBuckets();
   void grow();

   SimObject **mBuckets;
   S32 mBucketCount;
   S32 mEntryCount;
   bool mGlobal;
   SimLock mLock;

   SimObjectNameTable(const SimObjectNameTable &) = delete;
   SimObjectNameTable &operator=(const SimObjectNameTable &) = delete;
};
