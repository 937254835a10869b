// Compiling one very large script to a compiled-script file: 1,000,000
// statements of "$b = $b + 1;" (seconds, and the process's peak memory in
// MB: the compiled file is written straight to its stream, and the heap
// grows large blocks in place, so the peak stays a small multiple of the
// source and code sizes).
#include "benchConsole.h"
#include "console/codeBlock.h"
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace
{

void CompileMillionStatementsToAFile(benchmark::State &state)
{
   const U32 statements = U32(state.range(0));
   std::string script;
   script.reserve(statements * 14);
   for (U32 i = 0; i < statements; i++)
      script += "$b = $b + 1;\n";
   const std::string output = "/tmp/crelix-bench-" + std::to_string(getpid()) + ".cs.dso";
   for (auto _ : state)
   {
      CodeBlock *block = new CodeBlock();
      if (!block->compile(output.c_str(), "bench/large.cs", script.c_str()))
         state.SkipWithError("the compile failed");
      delete block;
   }
   std::remove(output.c_str());
   struct rusage usage;
   getrusage(RUSAGE_SELF, &usage);
   state.counters["peak_MB"] = double(usage.ru_maxrss) / 1024.0;
   state.counters["statements"] = statements;
}

}

BENCHMARK(CompileMillionStatementsToAFile)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char **argv)
{
   return runConsoleBenchmarks(argc, argv);
}
