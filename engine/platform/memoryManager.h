// The memory manager: the engine heap behind memoryAlloc, memoryRealloc,
// memoryFree and the global new and delete operators.
//
// Every allocation goes through the engine heap (memoryHeap.h) under one lock,
// so any thread may allocate. Builds with CRELIX_SYSTEM_ALLOCATOR (the
// sanitizer and fuzz builds) use the system allocator instead and leave the
// new and delete operators alone, so that the sanitizers see every
// allocation. Either way an allocation of non-zero size never returns null:
// when the system has no memory left the program stops with the message box
// "Crelix Memory Error" and exit code -1.
#pragma once
#include "platform/memoryHeap.h"

namespace MemoryManager
{
   /// The engine heap, or null when the system allocator is in use.
   MemoryHeap *getHeap();
   /// Runs fn on the engine heap under the heap's lock (nothing without one).
   void withHeapLocked(void (*fn)(MemoryHeap &heap, void *user), void *user);
   /// Break into the debugger at the nth allocation (-1: never).
   void setBreakAlloc(S32 n);
}
