// The engine heap against the system allocator: pairs of allocation and free
// of small blocks, and a mixed working set of live blocks.
#include "platform/memoryHeap.h"
#include "platform/platformMemory.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

namespace
{
   void engineHeapPairs(benchmark::State &state)
   {
      MemoryHeap heap;
      U32 size = U32(state.range(0));
      for (auto _ : state)
      {
         void *p = heap.alloc(size, false);
         benchmark::DoNotOptimize(p);
         heap.free(p);
      }
   }

   void systemPairs(benchmark::State &state)
   {
      size_t size = size_t(state.range(0));
      for (auto _ : state)
      {
         void *p = std::malloc(size);
         benchmark::DoNotOptimize(p);
         std::free(p);
      }
   }

   void memoryAllocPairs(benchmark::State &state)
   {
      U32 size = U32(state.range(0));
      for (auto _ : state)
      {
         void *p = memoryAlloc(size, false);
         benchmark::DoNotOptimize(p);
         memoryFree(p);
      }
   }

   /// Replaces random members of a set of 4096 live blocks of mixed sizes.
   template <class Alloc, class Free>
   void workingSet(benchmark::State &state, Alloc allocate, Free release)
   {
      std::vector<void *> live(4096, nullptr);
      U32 seed = 1;
      for (auto _ : state)
      {
         seed = seed * 1664525u + 1013904223u;
         U32 i = (seed >> 8) % live.size();
         release(live[i]);
         live[i] = allocate(16 + (seed >> 20) % 1000);
      }
      for (void *p : live)
         release(p);
   }

   void engineHeapWorkingSet(benchmark::State &state)
   {
      MemoryHeap heap;
      workingSet(state, [&](U32 n) { return heap.alloc(n, false); }, [&](void *p) { heap.free(p); });
   }

   void systemWorkingSet(benchmark::State &state)
   {
      workingSet(state, [](U32 n) { return std::malloc(n); }, [](void *p) { std::free(p); });
   }
}

BENCHMARK(engineHeapPairs)->Arg(16)->Arg(200)->Arg(4000);
BENCHMARK(memoryAllocPairs)->Arg(16)->Arg(200)->Arg(4000);
BENCHMARK(systemPairs)->Arg(16)->Arg(200)->Arg(4000);
BENCHMARK(engineHeapWorkingSet);
BENCHMARK(systemWorkingSet);

BENCHMARK_MAIN();
