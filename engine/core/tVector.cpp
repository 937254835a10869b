// The growth routine shared by every Vector.
#include "core/tVector.h"

// Resizes a vector's storage and sets capacity and count together, so a caller that wants only
// capacity must restore the count.
bool vectorReallocate(U32 *capacity, U32 *count, void **storage, U32 newCount, U32 elementSize)
{
   if (newCount == 0)
   {
      memoryFree(*storage);
      *storage = nullptr;
      *capacity = 0;
      *count = 0;
      return true;
   }

   static const U32 BlockElements = 16;
   // Computed in 64 bits so the size check sees the true total; 17 elements become 32 / 16 * 16 =
   // 32.
   U64 rounded = (U64(newCount) + BlockElements - 1) / BlockElements * BlockElements;
   U64 bytes = rounded * elementSize;
   AssertFatal(bytes <= 0xFFFFFFFFull, "vectorReallocate - array too large");
   if (bytes > 0xFFFFFFFFull)
      return false;

   *storage = memoryRealloc(U32(bytes), *storage);
   *capacity = U32(rounded);
   *count = newCount;
   return true;
}
