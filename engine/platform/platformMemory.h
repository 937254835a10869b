// Raw memory helpers and the engine heap's allocation entry points.
//
// Engine code copies, moves, fills and compares memory only through the mem*
// helpers, and allocates through memoryAlloc / memoryRealloc / memoryFree.
// rawAlloc and rawFree reach the system allocator directly and are kept for
// the few places that must not go through the engine heap.
//
// Invariants: memoryAlloc of a non-zero size never returns null (running out
// of memory ends the process); memoryAlloc(0) returns null; memoryRealloc with
// size 0 frees and returns null, and with a null pointer allocates.
#pragma once
#include "platform/types.h"

void *memCopy(void *destination, const void *source, dsize_t size);
void *memMove(void *destination, const void *source, dsize_t size);
void *memSet(void *destination, S32 value, dsize_t size);
S32   memCompare(const void *a, const void *b, dsize_t size);

void *rawAlloc(dsize_t size);
void  rawFree(void *memory);

void *memoryAlloc(U32 size, bool array);
void  memoryFree(void *memory);
void *memoryRealloc(U32 size, void *memory);
inline void *memoryReallocate(void *memory, U32 size)
{
   return memoryRealloc(size, memory);
}
