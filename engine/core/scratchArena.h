// ScratchArena and ScratchBlock: a stack-like buffer for short-lived working
// memory (text conversions, whole-file reads for checksums).
//
// A user notes the fill level, takes bytes by raising it, and puts the noted
// level back when done, so nested users release in reverse order of taking.
// A ScratchBlock does that for one scope. Users that may need more than the
// arena holds compare getFreeBytes() with their size first and use the heap.
// A ScratchBlock beyond the free room raises a fatal assertion; if the
// handler lets the program go on, the block's bytes come from the heap, so
// the arena is never overrun. Main thread only.
#pragma once
#include "platform/types.h"

class ScratchArena
{
public:
   enum
   {
      DefaultCapacity = 3145728,
      Alignment = 8,
   };

   // Library start-up gives the arena its block; destroy frees it.
   static void init(U32 capacity = DefaultCapacity);
   static void destroy();
   static bool isInitialized() { return smBase != nullptr; }

   static U32 getCapacity() { return smCapacity; }
   static U32 getFillLevel() { return smFillLevel; }
   static void setFillLevel(U32 level);
   static U32 getFreeBytes() { return smCapacity - smFillLevel; }

   // Takes size bytes (8-byte aligned) by raising the fill level; null when
   // they do not fit.
   static void *take(U32 size);

private:
   static U8 *smBase;
   static U32 smFillLevel;
   static U32 smCapacity;
};

class ScratchBlock
{
public:
   explicit ScratchBlock(U32 size);
   ~ScratchBlock();

   void *getAddress() const { return mAddress; }
   U32 getSize() const { return mSize; }

private:
   U32 mPreviousFillLevel;
   void *mAddress;
   U32 mSize;
   bool mFromHeap;

   ScratchBlock(const ScratchBlock &) = delete;
   ScratchBlock &operator=(const ScratchBlock &) = delete;
};
