// The main program shared by the Google Benchmark programs that need only the
// string table and the console: starts both, runs the registered benchmarks
// and shuts the console down.
#pragma once
#include "console/console.h"
#include "core/stringTable.h"

#include <benchmark/benchmark.h>

inline int runConsoleBenchmarks(int argc, char **argv)
{
   StringTable::createGlobal();
   Con::init();
   benchmark::Initialize(&argc, argv);
   benchmark::RunSpecifiedBenchmarks();
   benchmark::Shutdown();
   Con::shutdown();
   return 0;
}
