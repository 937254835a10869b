// The engine heap against the system allocator: pairs of allocation and free
// of small blocks, and a mixed working set of live blocks. After the
// benchmarks, paired rounds of memoryAlloc/memoryFree and malloc/free pairs
// print the engine's time per pair beside malloc's and the median of the
// rounds' ratios (the goal is at most 1.5).
#include "platform/memoryHeap.h"
#include "platform/platformMemory.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{
   // The heap is built before the timed loop and belongs to this run alone. Only one block is live
   // at a time, so from the second pass on each alloc follows a free of the same size.
   void engineHeapPairs(benchmark::State &state)
   {
      MemoryHeap heap;
      U32 size = U32(state.range(0));
      for (auto _ : state)
      {
         void *p = heap.alloc(size, false);
         // Makes the pointer count as used, so the compiler cannot drop the pair as having no
         // effect.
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
         // Needed here above all, since compilers may remove a malloc whose result is only freed.
         benchmark::DoNotOptimize(p);
         std::free(p);
      }
   }

   // Goes through the global functions instead of a local MemoryHeap, so its figure beside
   // engineHeapPairs shows what that route costs.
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
      // Slots start null and are released before they are first filled, so the release callable
      // must accept null.
      std::vector<void *> live(4096, nullptr);
      U32 seed = 1;
      for (auto _ : state)
      {
         // The fixed starting seed gives both allocators the same sequence of slots and sizes. The
         // product wraps at 32 bits by design. The first pass yields 1015568748, which picks slot
         // 2137 and a block of 984 bytes.
         seed = seed * 1664525u + 1013904223u;
         U32 i = (seed >> 8) % live.size();
         release(live[i]);
         // The top 12 bits give 0 to 4095, so sizes run from 16 to 1015 bytes. The slot comes from
         // bits 8 to 19, so the two choices share no bits.
         live[i] = allocate(16 + (seed >> 20) % 1000);
      }
      // Runs after the timed loop, so this clean-up is not measured.
      for (void *p : live)
         release(p);
   }

   void engineHeapWorkingSet(benchmark::State &state)
   {
      MemoryHeap heap;
      // The lambdas hold the heap by reference. workingSet releases all of its blocks before it
      // returns, so none is live when the heap is destroyed.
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

namespace
{
   const int Rounds = 21;
   const int PairsPerRound = 200000;

   // Reads the clock only around the whole batch, so its cost is spread over 200,000 pairs: a
   // batch of 4 ms comes out as 20 ns a pair.
   template <class Pair>
   double nanosecondsPerPair(Pair pair)
   {
      const auto start = std::chrono::steady_clock::now();
      for (int i = 0; i < PairsPerRound; i++)
         pair();
      const auto end = std::chrono::steady_clock::now();
      return std::chrono::duration<double, std::nano>(end - start).count() / PairsPerRound;
   }

   // Takes a copy, so sorting leaves the caller's order alone. The list must not be empty. With 21
   // rounds the index is 10, the true middle.
   double median(std::vector<double> values)
   {
      std::sort(values.begin(), values.end());
      return values[values.size() / 2];
   }

   void pairedRounds(U32 size)
   {
      auto engine = [size] {
         void *p = memoryAlloc(size, false);
         benchmark::DoNotOptimize(p);
         memoryFree(p);
      };
      auto system = [size] {
         void *p = std::malloc(size);
         benchmark::DoNotOptimize(p);
         std::free(p);
      };
      std::vector<double> engineTimes, systemTimes, ratios;
      for (int round = 0; round < Rounds; round++)
      {
         // Both allocators are timed back to back in each round, so a slow change in machine speed
         // touches both and largely cancels in the ratio.
         const double e = nanosecondsPerPair(engine);
         const double m = nanosecondsPerPair(system);
         engineTimes.push_back(e);
         systemTimes.push_back(m);
         ratios.push_back(e / m);
      }
      // The printed ratio is the median of the per-round ratios, so it can differ from the
      // quotient of the two medians beside it.
      std::printf("memoryAlloc/memoryFree %4u bytes: %.1f ns a pair; anchor malloc/free %.1f ns; ratio %.2f "
                  "(goal: at most 1.5)\n",
                  unsigned(size), median(engineTimes), median(systemTimes), median(ratios));
   }
}

int main(int argc, char **argv)
{
   // Takes the library's own flags out of argv; whatever remains is reported as an error and ends
   // the run.
   benchmark::Initialize(&argc, argv);
   if (benchmark::ReportUnrecognizedArguments(argc, argv))
      return 1;
   benchmark::RunSpecifiedBenchmarks();
   benchmark::Shutdown();
   for (U32 size : {16u, 200u, 4000u})
      pairedRounds(size);
   return 0;
}
