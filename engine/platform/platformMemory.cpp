// Raw memory helpers over the C runtime, and the allocation entry points over
// the system allocator.
#include "platform/platformMemory.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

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

namespace
{
   // No allocation of a non-zero size may return null: exhaustion ends the
   // process with the heap's message.
   [[noreturn]] void outOfMemory()
   {
      static const char message[] = "Crelix Memory Error: Error allocating memory. Shutting down.\n";
      ssize_t written = write(2, message, sizeof(message) - 1);
      (void)written;
      _exit(-1);
   }
}

void *memoryAlloc(U32 size, bool array)
{
   (void)array;
   if (size == 0)
      return nullptr;
   void *memory = std::malloc(size);
   if (!memory)
      outOfMemory();
   return memory;
}

void memoryFree(void *memory)
{
   std::free(memory);
}

void *memoryRealloc(U32 size, void *memory)
{
   if (size == 0)
   {
      std::free(memory);
      return nullptr;
   }
   void *resized = std::realloc(memory, size);
   if (!resized)
      outOfMemory();
   return resized;
}
