// Script micro-benchmarks: the same work run by the engine's interpreter and
// by Lua 5.4 (the Debian package lua5.4, which tools/setup-debian.sh
// installs), each checked by the same checksum. Prints the time of each side
// and the ratio engine / Lua.
//
// Usage: bench_scriptVsLua [repetitions [workload]]
//    repetitions: default 3, the best time counts; workload: run only that one
//    (its number from 0), for profiling.
#include "luaProcess.h"
#include "console/codeBlock.h"
#include "console/console.h"
#include "core/stringTable.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>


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
   };

   double cpuSeconds()
   {
      timespec now;
      clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
      return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
   }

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

   void runEngine(const Workload& work, int repetitions, double& seconds, std::string& checksum)
   {
      evaluate(work.engineSetup);
      seconds = 1e30;
      for (int r = 0; r < repetitions; r++)
      {
         const double start = cpuSeconds();
         checksum = evaluate(work.engineRun);
         const double elapsed = cpuSeconds() - start;
         if (elapsed < seconds)
            seconds = elapsed;
      }
   }
}

int main(int argc, char** argv)
{
   const int repetitions = argc > 1 ? std::atoi(argv[1]) : 3;
   const int only = argc > 2 ? std::atoi(argv[2]) : -1;
   StringTable::createGlobal();
   Con::init();

   std::printf("%-30s %12s %12s %8s  %s\n", "workload", "engine (s)", "Lua (s)", "ratio", "checksum");
   bool allMatch = true;
   for (int index = 0; index < int(sizeof(Workloads) / sizeof(Workloads[0])); index++)
   {
      const Workload& work = Workloads[index];
      if (only >= 0 && index != only)
         continue;
      double engineSeconds, luaSeconds = 0;
      std::string engineSum, luaSum;
      runEngine(work, repetitions, engineSeconds, engineSum);
      const bool haveLua = runLua(work, repetitions, luaSeconds, luaSum);
      if (!haveLua)
      {
         std::printf("%-30s %12.4f %12s %8s  %s (lua5.4 not available)\n", work.name, engineSeconds, "-", "-",
                     engineSum.c_str());
         continue;
      }
      const bool match = engineSum == luaSum;
      allMatch = allMatch && match;
      std::printf("%-30s %12.4f %12.4f %8.2f  %s%s%s\n", work.name, engineSeconds, luaSeconds,
                  luaSeconds > 0 ? engineSeconds / luaSeconds : 0.0, engineSum.c_str(),
                  match ? "" : " != Lua ", match ? "" : luaSum.c_str());
   }
   Con::shutdown();
   return allMatch ? 0 : 1;
}
