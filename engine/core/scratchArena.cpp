// The scratch arena's block and its fill level.
#include "core/scratchArena.h"
#include "platform/platformAssert.h"
#include "platform/platformMemory.h"

U8 *ScratchArena::smBase = nullptr;
U32 ScratchArena::smFillLevel = 0;
U32 ScratchArena::smCapacity = 0;

// Frees the old block first, so a second call does not leak it, but addresses taken from it become
// invalid. A capacity of 0 means the default.
void ScratchArena::init(U32 capacity)
{
   destroy();
   smBase = static_cast<U8 *>(memoryAlloc(capacity ? capacity : U32(DefaultCapacity), false));
   smCapacity = capacity ? capacity : U32(DefaultCapacity);
   smFillLevel = 0;
}

void ScratchArena::destroy()
{
   memoryFree(smBase);
   smBase = nullptr;
   smCapacity = 0;
   smFillLevel = 0;
}

void ScratchArena::setFillLevel(U32 level)
{
   AssertFatal(level <= smCapacity, "ScratchArena::setFillLevel - level beyond the arena");
   smFillLevel = level <= smCapacity ? level : smCapacity;
}

void *ScratchArena::take(U32 size)
{
   // Rounds up to the next multiple of 8: at fill level 13 a take of 10 bytes starts at 16 and
   // leaves the level at 26.
   U32 start = (smFillLevel + Alignment - 1) & ~U32(Alignment - 1);
   // Testing start first keeps the subtraction from wrapping, and subtracting avoids a start +
   // size that could overflow.
   if (!smBase || start > smCapacity || size > smCapacity - start)
      return nullptr;
   smFillLevel = start + size;
   return smBase + start;
}

ScratchBlock::ScratchBlock(U32 size)
   : mPreviousFillLevel(ScratchArena::getFillLevel()), mAddress(nullptr), mSize(size), mFromHeap(false)
{
   mAddress = ScratchArena::take(size);
   if (!mAddress)
   {
      AssertFatal(false, formatTempString("ScratchBlock - %u bytes do not fit the scratch arena (%u free)", size,
                                          ScratchArena::getFreeBytes()));
      mAddress = memoryAlloc(size ? size : 1, true);
      mFromHeap = true;
   }
}

// Restoring the level noted before the take also gives back the alignment padding. A heap block
// never raised the level, so it leaves it alone.
ScratchBlock::~ScratchBlock()
{
   if (mFromHeap)
      memoryFree(mAddress);
   else
      ScratchArena::setFillLevel(mPreviousFillLevel);
}
