// Printing into a long-running console: lines per second while the in-memory
// log keeps every line (items_per_second), after a million lines are already
// there, as in a run that has reported errors for hours.
#include "benchConsole.h"
#include "console/console.h"
#include "core/stringTable.h"
#include <benchmark/benchmark.h>

namespace
{

void PrintIntoALongLog(benchmark::State &state)
{
   Con::clearLogBuffer();
   for (S32 i = 0; i < 1000000; i++)
      Con::printError("earlier error %d", i);
   S32 i = 0;
   for (auto _ : state)
      Con::printError("script error at line %d", i++);
   state.SetItemsProcessed(state.iterations());
   Con::clearLogBuffer();
}

}

BENCHMARK(PrintIntoALongLog);

int main(int argc, char **argv)
{
   return runConsoleBenchmarks(argc, argv);
}
