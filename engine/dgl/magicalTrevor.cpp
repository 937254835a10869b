// The audio-buffer clock of a video texture.
#include "dgl/magicalTrevor.h"

#include "console/console.h"
#include "platform/mutex.h"

// Keeps a newest-first list of queued buffer durations and turns a change of playing buffer into
// elapsed seconds. postBuffer pushes at the head; advancetime cuts the list at a matching record
// and sums the cut tail. Cut records go to a free list that postBuffer uses up before it asks the
// chunker for memory.
MagicalTrevor::MagicalTrevor()
   : mChunker(DataChunker::ChunkSize),
     mRecordCount(0),
     mRecordSize(U32(sizeof(Record))),
     mFreeList(nullptr),
     mList(nullptr),
     mLastBufferId(-1),
     mMutex(Mutex::create())
{
}

MagicalTrevor::~MagicalTrevor()
{
   Mutex::destroy(mMutex);
}

void MagicalTrevor::postBuffer(U32 bufferId, F64 seconds)
{
   MutexHandle lock(mMutex);
   Record *record = mFreeList;
   if (record)
      mFreeList = record->next;
   else
      record = static_cast<Record *>(mChunker.alloc(S32(mRecordSize)));
   record->next = mList;
   record->seconds = seconds;
   record->bufferId = bufferId;
   mList = record;
   mRecordCount++;
}

F64 MagicalTrevor::advancetime(U32 bufferId)
{
   MutexHandle lock(mMutex);
   if (S32(bufferId) == mLastBufferId)
      return 0;
   mLastBufferId = S32(bufferId);

   // The oldest record of the id: the last match walking newest first.
   Record **link = nullptr;
   // With buffers 1, 2 and 3 posted at 0.5 seconds each, the list runs 3, 2, 1; advancetime(2)
   // cuts at 2, returns 1.0 and leaves 3.
   for (Record **walk = &mList; *walk; walk = &(*walk)->next)
      if ((*walk)->bufferId == bufferId)
         link = walk;
   if (!link)
   {
      Con::printWarning("MagicalTrevor::advancetime - no last occurrence for buffer %d found!", S32(bufferId));
      return 0;
   }

   F64 sum = 0;
   Record *record = *link;
   *link = nullptr;
   while (record)
   {
      Record *next = record->next;
      sum += record->seconds;
      record->next = mFreeList;
      mFreeList = record;
      mRecordCount--;
      record = next;
   }
   if (mRecordCount == 0)
      freeAll();
   return sum;
}

void MagicalTrevor::reset()
{
   MutexHandle lock(mMutex);
   freeAll();
   mLastBufferId = -1;
}

U32 MagicalTrevor::getRecordCount() const
{
   MutexHandle lock(mMutex);
   return mRecordCount;
}

// The caller must hold the mutex. Both lists are dropped together with the chunks, because their
// records live in chunk memory.
void MagicalTrevor::freeAll()
{
   mList = nullptr;
   mFreeList = nullptr;
   mRecordCount = 0;
   mChunker.releaseAll();
}
