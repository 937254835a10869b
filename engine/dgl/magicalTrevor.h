// MagicalTrevor: the playback clock of a video with sound.
//
// It remembers how long each queued audio buffer plays. When the source
// moves on to another buffer, advancetime answers the seconds of every
// buffer queued before it and of that buffer itself, so a clock that adds
// the answers stands at the end of the buffer now playing.
//
// Invariants a caller must know:
// - Every operation takes the clock's own mutex: the decode thread posts
//   and the main thread trims at the same time.
// - A buffer id that comes back after reuse is matched with its oldest
//   record.
#pragma once
#include "core/dataChunker.h"
#include "platform/types.h"

class MagicalTrevor
{
public:
   MagicalTrevor();
   ~MagicalTrevor();

   // A record of the buffer's duration, in front of the list.
   void postBuffer(U32 bufferId, F64 seconds);
   // Seconds the clock moves on now that bufferId plays (see above).
   F64 advancetime(U32 bufferId);
   // All records freed, no last buffer.
   void reset();

   U32 getRecordCount() const;

private:
   struct Record
   {
      Record *next;
      F64 seconds;
      U32 bufferId;
   };

   DataChunker mChunker;
   U32 mRecordCount;
   U32 mRecordSize;
   Record *mFreeList;
   Record *mList;       // newest first
   S32 mLastBufferId;
   void *mMutex;

   void freeAll();

   MagicalTrevor(const MagicalTrevor &) = delete;
   MagicalTrevor &operator=(const MagicalTrevor &) = delete;
};
