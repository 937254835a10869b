// Raw memory helpers over the C runtime. The allocation entry points are the
// memory manager's (memoryManager.cpp).
#include "platform/platformMemory.h"

#include <cstdlib>
#include <cstring>

void *memCopy(void *destination, const void *source, dsize_t size)
{
   return size ? std::memcpy(destination, source, size) : destination;
}

void *memMove(void *destination, const void *source, dsize_t size)
{
   return size ? std::memmove(destination, source, size) : destination;
}

void *memSet(void *destination, S32 value, dsize_t size)
{
   return size ? std::memset(destination, value, size) : destination;
}

S32 memCompare(const void *a, const void *b, dsize_t size)
{
   return size ? std::memcmp(a, b, size) : 0;
}

void *rawAlloc(dsize_t size)
{
   return std::malloc(size);
}

void rawFree(void *memory)
{
   std::free(memory);
}
