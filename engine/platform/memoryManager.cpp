#include "platform/memoryManager.h"
#include "console/console.h"
#include "platform/platformMemory.h"
#include "platform/platformProcess.h"
#include "platform/profiler.h"

#include <atomic>
#include <cstdlib>
#include <new>
#include <sched.h>

namespace
{
   void releaseHeapPools();

   /// Ends the program when the system cannot supply memory. The report comes
   /// first, while the heap still holds the console's buffers; an allocation
   /// that fails inside the report ends the program at once. Then every pool
   /// goes back to the system and the process ends with -1.
   [[noreturn]] void outOfMemory()
   {
      static bool stopping = false;
      if (!stopping)
      {
         stopping = true;
         Platform::alertOK("Crelix Memory Error", "Error allocating memory. Shutting down.\n");
      }
      releaseHeapPools();
      Platform::forceShutdown(-1);
   }
}

#if CRELIX_SYSTEM_ALLOCATOR

namespace
{
   void releaseHeapPools()
   {
   }
}

MemoryHeap *MemoryManager::getHeap()
{
   return nullptr;
}

void MemoryManager::withHeapLocked(void (*)(MemoryHeap &, void *), void *)
{
}

void MemoryManager::setBreakAlloc(S32)
{
}

void *memoryAlloc(U32 size, bool)
{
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

#else

namespace
{
   /// The heap is constant-initialised and never destroyed, so it serves
   /// every constructor and destructor of the program, static ones included.
   union HeapStorage
   {
      constexpr HeapStorage()
         : heap()
      {
      }
      ~HeapStorage()
      {
      }
      MemoryHeap heap;
   };
   HeapStorage storage;

   void releaseHeapPools()
   {
      storage.heap.releaseAll();
   }

   /// The heap lock: a recursive spin lock on the owning thread's mark.
   /// Threads other than the engine's (the GL driver's, the sound library's)
   /// allocate too, but rarely at once, so taking it is one atomic exchange
   /// when nobody holds it. A waiter spins briefly, then yields its time
   /// slice. It is recursive because the out-of-memory report allocates while
   /// the failing allocation holds it. Everything here is constant-initialised,
   /// so it works before any constructor of the program runs.
   std::atomic<const void *> heapOwner{nullptr};
   U32 heapDepth = 0;          ///< held only by the owner
   bool heapReady = false;     ///< the out-of-memory handler is installed
   thread_local char threadMark;

   class HeapLock
   {
   public:
      HeapLock()
      {
         const void *me = &threadMark;
         if (heapOwner.load(std::memory_order_relaxed) == me)
         {
            heapDepth++;
            return;
         }
         for (U32 tries = 0;; tries++)
         {
            const void *expected = nullptr;
            if (heapOwner.compare_exchange_weak(expected, me, std::memory_order_acquire, std::memory_order_relaxed))
               break;
            if (tries >= 64)
               sched_yield();
         }
         heapDepth = 1;
         if (!heapReady)
         {
            heapReady = true;
            storage.heap.setOutOfMemoryHandler(outOfMemory);
         }
      }
      ~HeapLock()
      {
         if (--heapDepth == 0)
            heapOwner.store(nullptr, std::memory_order_release);
      }
   };

   void *allocateForNew(std::size_t size, bool array)
   {
      // new must return a distinct object even for 0 bytes.
      if (size == 0)
         size = 1;
      if (size > 0xFFFFFFFFu)
         outOfMemory();
      return memoryAlloc(U32(size), array);
   }
}

MemoryHeap *MemoryManager::getHeap()
{
   return &storage.heap;
}

void MemoryManager::withHeapLocked(void (*fn)(MemoryHeap &, void *), void *user)
{
   HeapLock lock;
   fn(storage.heap, user);
}

void MemoryManager::setBreakAlloc(S32 n)
{
   HeapLock lock;
   storage.heap.setBreakAlloc(n);
}

// The profiler blocks enclose the heap lock rather than sit inside it: a
// thread's outermost block may end in a profiler dump, which takes the
// profiler's dump lock and prints (allocating); were the heap lock still held
// then, a thread dumping at the same time would wait for it while holding
// the dump lock.

void *memoryAlloc(U32 size, bool array)
{
   if (size == 0)
      return nullptr;
   PROFILE_HOT_SCOPE(MemoryAlloc);
   HeapLock lock;
   return storage.heap.alloc(size, array);
}

void memoryFree(void *memory)
{
   if (!memory)
      return;
   PROFILE_HOT_SCOPE(MemoryFree);
   HeapLock lock;
   storage.heap.free(memory);
}

void *memoryRealloc(U32 size, void *memory)
{
   if (size == 0)
   {
      memoryFree(memory);
      return nullptr;
   }
   if (!memory)
      return memoryAlloc(size, false);
   PROFILE_HOT_SCOPE(MemoryRealloc);
   HeapLock lock;
   return storage.heap.realloc(size, memory);
}

void *operator new(std::size_t size)
{
   return allocateForNew(size, false);
}

void *operator new[](std::size_t size)
{
   return allocateForNew(size, true);
}

void *operator new(std::size_t size, const std::nothrow_t &) noexcept
{
   return allocateForNew(size, false);
}

void *operator new[](std::size_t size, const std::nothrow_t &) noexcept
{
   return allocateForNew(size, true);
}

void operator delete(void *memory) noexcept
{
   memoryFree(memory);
}

void operator delete[](void *memory) noexcept
{
   memoryFree(memory);
}

void operator delete(void *memory, std::size_t) noexcept
{
   memoryFree(memory);
}

void operator delete[](void *memory, std::size_t) noexcept
{
   memoryFree(memory);
}

void operator delete(void *memory, const std::nothrow_t &) noexcept
{
   memoryFree(memory);
}

void operator delete[](void *memory, const std::nothrow_t &) noexcept
{
   memoryFree(memory);
}

#endif

//------------------------------------------------------------------------------
// Script interface

namespace
{
   void dumpFreeBlocks(MemoryHeap &heap, void *)
   {
      MemoryHeap::FreeClassStats classes[MemoryHeap::FreeClassCount];
      MemoryHeap::FreeClassStats total;
      heap.getFreeStats(classes, total);
      for (const MemoryHeap::FreeClassStats &c : classes)
         if (c.count)
            Con::printNormal("Size: %d - Free blocks: %d  Max Depth: %d  Min Depth: %d  Average Depth: %g",
                             S32(c.bound), S32(c.count), S32(c.maxDepth), S32(c.minDepth),
                             F64(c.depthSum) / c.count);
      // An empty heap has no depths to average.
      Con::printNormal("Total free blocks: %d  Max Depth: %d  Min Depth: %d  Average Depth: %g", S32(total.count),
                       S32(total.maxDepth), S32(total.count ? total.minDepth : 0),
                       total.count ? F64(total.depthSum) / total.count : 0.0);
   }
}

ConsoleFunctionGroupBegin(Memory, "Memory manager utility functions.");

ConsoleFunction(FreeMemoryDump, void, 1, 1, "FreeMemoryDump();")
{
   (void)argc;
   (void)argv;
   MemoryHeap empty;
   if (MemoryManager::getHeap())
      MemoryManager::withHeapLocked(dumpFreeBlocks, nullptr);
   else
      dumpFreeBlocks(empty, nullptr);
}

ConsoleFunctionGroupEnd(Memory);
