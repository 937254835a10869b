// Script micro-benchmarks: the same work run by the engine's interpreter and
// by Lua 5.4 (the Debian package lua5.4, which tools/setup-debian.sh
// installs), each checked by the same checksum. Prints the time of each side
// and the ratio engine / Lua.
//
// Usage: bench_scriptVsLua [rounds [workload]]
//    rounds: default 3; workload: run only that one (its number from 0), for
//    profiling.
//    After one run that is not timed, a round is one run of the engine and
//    then a Lua process whose better of LuaRunsPerRound runs counts (its
//    first run is as cold as the engine's untimed one), so one more round is
//    one more run of the engine's workload (bench/scriptInstructions.sh
//    counts the instructions of 2 rounds less 1). The process keeps to the
//    processor it started on, and Lua, its child, to the same one: a
//    processor of this machine (a virtual one) changes speed by up to twice
//    as the host schedules it, so the two sides of a round are timed at one
//    speed. Printed: each side's best run over all rounds, the median of the
//    rounds' ratios ("ratio") and the ratio of the two best runs ("best").
//    For a figure to quote, run one workload over 15 rounds or more.
//        bench_scriptVsLua --lua workload
//    prints that workload's Lua chunk (bench/scriptInstructions.sh counts the
//    instructions of both sides under callgrind).
//        bench_scriptVsLua --states rounds [workload]
//    the same, with a probe before each round telling whether the
//    processor's host core was shared at the time (see sharedCore), and the
//    median ratio of the rounds on a quiet core and of those on a shared
//    one printed apart with their counts: the two differ, and a figure
//    should say which it is.
//        bench_scriptVsLua --engine rounds workload
//    runs only the engine's side (the untimed run and `rounds` runs) and
//    prints its best time: for timing two builds of the engine against each
//    other as whole processes, with no Lua process in the figures.
#include "luaProcess.h"
#include "console/codeBlock.h"
#include "console/console.h"
#include "console/simBase.h"
#include "core/stringTable.h"
#include "platform/memoryManager.h"
#include "platform/platformMemory.h"

#include <malloc.h>
#include <sched.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <ctime>
#include <string>
#include <vector>


namespace
{
   struct Workload
   {
      const char* name;
      const char* engineSetup;   // defines the function
      const char* engineRun;     // returns the checksum
      const char* lua;           // a chunk returning the checksum
   };

   const Workload Workloads[] = {
      {
         "recursive fib(27)",
         "function fib(%n) { if (%n < 2) return %n; return fib(%n - 1) + fib(%n - 2); }",
         "return fib(27);",
         "local function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end\n"
         "return fib(27)",
      },
      {
         "loop on locals (3M)",
         "function loopLocals(%n) { %sum = 0; for (%i = 0; %i < %n; %i++) %sum = (%sum + %i * 3) % 1000003; return %sum; }",
         "return loopLocals(3000000);",
         "local function loopLocals(n) local sum = 0 for i = 0, n - 1 do sum = (sum + i * 3) % 1000003 end return sum end\n"
         "return loopLocals(3000000)",
      },
      {
         "loop on globals (3M)",
         "function loopGlobals(%n) { $sum = 0; for ($i = 0; $i < %n; $i++) $sum = ($sum + $i * 3) % 1000003; return $sum; }",
         "return loopGlobals(3000000);",
         "function loopGlobals(n) sum = 0 i = 0 while i < n do sum = (sum + i * 3) % 1000003 i = i + 1 end return sum end\n"
         "return loopGlobals(3000000)",
      },
      {
         "string building with @ (40k)",
         "function build(%n) { %s = \"\"; for (%i = 0; %i < %n; %i++) %s = %s @ (%i % 10); return strlen(%s) @ \":\" @ getSubStr(%s, 12345, 5); }",
         "return build(40000);",
         "local function build(n) local s = '' for i = 0, n - 1 do s = s .. (i % 10) end return #s .. ':' .. s:sub(12346, 12350) end\n"
         "return build(40000)",
      },
      {
         "string chain %s @ \"x\" @ %i (5k)",
         "function chain(%n) { %s = \"\"; for (%i = 0; %i < %n; %i++) %s = %s @ \"x\" @ %i; return strlen(%s) @ \":\" @ getSubStr(%s, 1000, 8); }",
         "return chain(5000);",
         "local function chain(n) local s = '' for i = 0, n - 1 do s = s .. 'x' .. i end return #s .. ':' .. s:sub(1001, 1008) end\n"
         "return chain(5000)",
      },
      {
         "field access (300k)",
         "$benchFields = new ScriptObject() { x = 1; y = 3; z = 0; };"
         "function fieldLoop(%n) { %o = $benchFields; %o.z = 0;"
         "  for (%i = 0; %i < %n; %i++) %o.z = %o.z + %o.x * %o.y; return %o.z; }",
         "return fieldLoop(300000);",
         "local o = { x = 1, y = 3, z = 0 }\n"
         "local function fieldLoop(n) o.z = 0 for i = 0, n - 1 do o.z = o.z + o.x * o.y end "
         "return string.format('%d', o.z) end\n"
         "return fieldLoop(300000)",
      },
      {
         "method calls (300k)",
         "function BenchCounter::add(%this, %value) { %this.total = %this.total + %value; }"
         "$benchCounter = new ScriptObject() { class = BenchCounter; total = 0; };"
         "function methodLoop(%n) { %o = $benchCounter; %o.total = 0;"
         "  for (%i = 0; %i < %n; %i++) %o.add(1); return %o.total; }",
         "return methodLoop(300000);",
         "local Counter = {} Counter.__index = Counter\n"
         "function Counter:add(value) self.total = self.total + value end\n"
         "local o = setmetatable({ total = 0 }, Counter)\n"
         "local function methodLoop(n) o.total = 0 for i = 0, n - 1 do o:add(1) end "
         "return string.format('%d', o.total) end\n"
         "return methodLoop(300000)",
      },
   };

   double cpuSeconds()
   {
      timespec now;
      clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
      return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
   }

   enum
   {
      LuaRunsPerRound = 2
   };

   // Runs Lua on the chunk `repetitions` times in one process; the best time
   // and the checksum come back on its standard output. No shell is involved.
   bool runLua(const Workload& work, int repetitions, double& seconds, std::string& checksum)
   {
      std::string program =
         "local chunk = assert(load(arg[1]))\n"
         "local best, result = math.huge, nil\n"
         "for r = 1, tonumber(arg[2]) do\n"
         "  local t = os.clock(); result = chunk(); t = os.clock() - t\n"
         "  if t < best then best = t end\n"
         "end\n"
         "io.write(string.format('%.6f', best), ' ', tostring(result))\n";
      // "lua5.4 -" reads the program from its standard input; the chunk and
      // the count are its arguments.
      std::string output;
      return runLuaProcess({"-", work.lua, std::to_string(repetitions)}, program, output) &&
             readLuaTiming(output, seconds, checksum);
   }

   std::string evaluate(const char* text)
   {
      CodeBlock* block = new CodeBlock();
      return block->compileExec(nullptr, text, false, -1);
   }

   // Heap bytes per object: ObjectCount objects with three fields made
   // and kept, against the heap before.
   enum
   {
      ObjectCount = 10000
   };

   void addFreeBlock(U32 size, void* user)
   {
      // A block costs its header besides its payload.
      *static_cast<double*>(user) += double(size) + MemoryHeap::HeaderBytes;
   }

   void sumFreeBytes(MemoryHeap& heap, void* user)
   {
      heap.visitFreeBlocks(addFreeBlock, user);
   }

   // Bytes in use: the system allocator's count, or the engine heap's pools
   // less their free blocks.
   double heapBytesInUse()
   {
      if (!MemoryManager::getHeap())
         return double(mallinfo2().uordblks);
      double freeBytes = 0;
      MemoryManager::withHeapLocked(sumFreeBytes, &freeBytes);
      return -freeBytes;
   }

   double engineObjectBytes()
   {
      evaluate("$benchObjects = new SimSet();");
      // A large free block first, so that the objects come from it rather
      // than from a pool taken in the middle of the count.
      memoryFree(memoryAlloc(32 << 20, true));
      const double before = heapBytesInUse();
      evaluate("for (%i = 0; %i < 10000; %i++) $benchObjects.add(new ScriptObject() { a = 1; b = 2; c = 3; });");
      const double after = heapBytesInUse();
      evaluate("$benchObjects.deleteAll();");
      return (after - before) / ObjectCount;
   }

   bool luaTableBytes(double& bytes)
   {
      const char* program =
         "collectgarbage() collectgarbage('stop')\n"
         "local before = collectgarbage('count')\n"
         "local keep = {}\n"
         "for i = 1, 10000 do keep[i] = { a = 1, b = 2, c = 3 } end\n"
         "io.write(string.format('%.3f x', (collectgarbage('count') - before) * 1024 / 10000))\n";
      std::string output, ignored;
      return runLuaProcess({"-"}, program, output) && readLuaTiming(output, bytes, ignored);
   }

   // One run of a workload already set up.
   double runEngine(const Workload& work, std::string& checksum)
   {
      const double start = cpuSeconds();
      checksum = evaluate(work.engineRun);
      return cpuSeconds() - start;
   }

   double median(std::vector<double> values)
   {
      if (values.empty())
         return 0;
      std::sort(values.begin(), values.end());
      const size_t middle = values.size() / 2;
      return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
   }

   // True when this processor's host core runs another thread besides
   // ours: independent work then slows (the two share the core's units)
   // while a chain of dependent steps keeps its speed. A loop of eight
   // independent additions against one of four dependent ones, both written
   // out so that no compiler changes them: on this machine (100 samples
   // beside fib's times) the first takes 0.44-0.50 of the second's time on
   // a quiet core and 0.54-0.79 on a shared one.
   bool sharedCore()
   {
#if defined(__x86_64__) && defined(__GNUC__)
      const U64 steps = 2000000;
      U64 a = 0, b = 0, c = 0, d = 0, e = 0, f = 0, g = 0, h = 0, x = 0;
      const double start = cpuSeconds();
      __asm__ volatile("mov %1, %%rcx\n"
                       "1:\n\tadd $1, %0\n\tadd $1, %0\n\tadd $1, %0\n\tadd $1, %0\n\t"
                       "dec %%rcx\n\tjnz 1b"
                       : "+r"(x)
                       : "r"(steps)
                       : "rcx", "cc");
      const double middle = cpuSeconds();
      __asm__ volatile("mov %8, %%rcx\n"
                       "1:\n\tadd $1, %0\n\tadd $1, %1\n\tadd $1, %2\n\tadd $1, %3\n\t"
                       "add $1, %4\n\tadd $1, %5\n\tadd $1, %6\n\tadd $1, %7\n\t"
                       "dec %%rcx\n\tjnz 1b"
                       : "+r"(a), "+r"(b), "+r"(c), "+r"(d), "+r"(e), "+r"(f), "+r"(g), "+r"(h)
                       : "r"(steps)
                       : "rcx", "cc");
      const double end = cpuSeconds();
      return end - middle > 0.53 * (middle - start);
#else
      return false;
#endif
   }

   struct Timing
   {
      double engineBest = 1e30;
      double luaBest = 1e30;
      double medianRatio = 0;   // of the rounds' engine / Lua
      // With the probe: the same over the rounds on a quiet core and over
      // those on a shared one.
      double quietRatio = 0, sharedRatio = 0;
      int quietRounds = 0, sharedRounds = 0;
      std::string engineSum, luaSum;
   };

   // False when Lua could not be run (the engine's figures are there still).
   bool timeWorkload(const Workload& work, int rounds, bool probe, Timing& timing)
   {
      evaluate(work.engineSetup);
      evaluate(work.engineRun);
      std::vector<double> ratios, quiet, shared;
      for (int round = 0; round < rounds; round++)
      {
         const bool sharedNow = probe && sharedCore();
         const double engine = runEngine(work, timing.engineSum);
         timing.engineBest = std::min(timing.engineBest, engine);
         double lua = 0;
         if (!runLua(work, LuaRunsPerRound, lua, timing.luaSum))
            return false;
         timing.luaBest = std::min(timing.luaBest, lua);
         if (lua > 0)
         {
            ratios.push_back(engine / lua);
            (sharedNow ? shared : quiet).push_back(engine / lua);
         }
      }
      timing.medianRatio = median(ratios);
      timing.quietRatio = median(quiet);
      timing.sharedRatio = median(shared);
      timing.quietRounds = int(quiet.size());
      timing.sharedRounds = int(shared.size());
      return true;
   }

   // Keeps this process, and the processes it starts, to the processor it
   // runs on now; -1 when the system says no.
   int stayOnThisProcessor()
   {
      const int processor = sched_getcpu();
      if (processor < 0)
         return -1;
      cpu_set_t set;
      CPU_ZERO(&set);
      CPU_SET(processor, &set);
      return sched_setaffinity(0, sizeof(set), &set) == 0 ? processor : -1;
   }
}

int main(int argc, char** argv)
{
   const int workloadCount = int(sizeof(Workloads) / sizeof(Workloads[0]));
   if (argc > 1 && std::strcmp(argv[1], "--lua") == 0)
   {
      const int index = argc > 2 ? std::atoi(argv[2]) : -1;
      if (index < 0 || index >= workloadCount)
         return 1;
      std::fputs(Workloads[index].lua, stdout);
      return 0;
   }
   const bool engineOnly = argc > 1 && std::strcmp(argv[1], "--engine") == 0;
   const bool probe = argc > 1 && std::strcmp(argv[1], "--states") == 0;
   const int first = engineOnly || probe ? 2 : 1;
   const int rounds = argc > first ? std::atoi(argv[first]) : 3;
   const int only = argc > first + 1 ? std::atoi(argv[first + 1]) : -1;
   if (rounds < 1 || only >= workloadCount || argc > first + 2 || (engineOnly && only < 0))
   {
      std::fprintf(stderr,
                   "usage: %s [--states] [rounds >= 1 [workload 0..%d]] | --lua workload | --engine rounds workload\n",
                   argv[0], workloadCount - 1);
      return 2;
   }
   const int processor = stayOnThisProcessor();
   StringTable::createGlobal();
   Con::init();
   Sim::init();

   if (engineOnly)
   {
      const Workload& work = Workloads[only];
      evaluate(work.engineSetup);
      evaluate(work.engineRun);
      double best = 1e30;
      std::string checksum;
      for (int round = 0; round < rounds; round++)
         best = std::min(best, runEngine(work, checksum));
      std::printf("%-30s %12.4f  %s\n", work.name, best, checksum.c_str());
      Sim::shutdown();
      Con::shutdown();
      return 0;
   }
   if (processor >= 0)
      std::printf("%d rounds, engine and Lua on processor %d\n", rounds, processor);
   else
      std::printf("%d rounds, engine and Lua on any processor\n", rounds);
   std::printf("%-30s %12s %12s %8s %8s  %s\n", "workload", "engine (s)", "Lua (s)", "ratio", "best", "checksum");
   bool allMatch = true;
   for (int index = 0; index < workloadCount; index++)
   {
      const Workload& work = Workloads[index];
      if (only >= 0 && index != only)
         continue;
      Timing timing;
      if (!timeWorkload(work, rounds, probe, timing))
      {
         std::printf("%-30s %12.4f %12s %8s %8s  %s (lua5.4 not available)\n", work.name, timing.engineBest, "-",
                     "-", "-", timing.engineSum.c_str());
         continue;
      }
      const bool match = timing.engineSum == timing.luaSum;
      allMatch = allMatch && match;
      std::printf("%-30s %12.4f %12.4f %8.2f %8.2f  %s%s%s\n", work.name, timing.engineBest, timing.luaBest,
                  timing.medianRatio, timing.luaBest > 0 ? timing.engineBest / timing.luaBest : 0.0,
                  timing.engineSum.c_str(), match ? "" : " != Lua ", match ? "" : timing.luaSum.c_str());
      if (probe)
         std::printf("%-30s quiet core %.2f (%d rounds), shared core %.2f (%d rounds)\n", "", timing.quietRatio,
                     timing.quietRounds, timing.sharedRatio, timing.sharedRounds);
   }
   if (only < 0)
   {
      double luaBytes = 0;
      const double engineBytes = engineObjectBytes();
      if (luaTableBytes(luaBytes))
         std::printf("%-30s %12.0f %12.0f %8.2f  (bytes per object with 3 fields)\n", "memory per object",
                     engineBytes, luaBytes, luaBytes > 0 ? engineBytes / luaBytes : 0.0);
      else
         std::printf("%-30s %12.0f %12s\n", "memory per object", engineBytes, "-");
   }
   Sim::shutdown();
   Con::shutdown();
   return allMatch ? 0 : 1;
}
