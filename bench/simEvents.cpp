// The timed event queue at the sizes scripts reach: 100,000 and 1,000,000
// events posted through "schedule" at spread-out times, then run by advancing
// the simulation past them all. The time per event (us_per_event) should stay
// flat from one size to the other.
#include "console/console.h"
#include "console/simBase.h"
#include "core/stringTable.h"
#include "platform/platformString.h"
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

namespace
{

U32 gCalls = 0;

ConsoleFunction(benchEventTarget, void, 1, 1, "benchEventTarget()")
{
   gCalls++;
}

// Delays spread over ten seconds, many of them shared, as a game's timers are.
std::vector<std::string> makeDelays(U32 count)
{
   std::vector<std::string> delays(count);
   U32 seed = 12345;
   char text[16];
   for (U32 i = 0; i < count; i++)
   {
      seed = seed * 1664525u + 1013904223u;
      strFormat(text, sizeof(text), "%u", (seed >> 8) % 10000);
      delays[i] = text;
   }
   return delays;
}

void PostAndRunScheduledEvents(benchmark::State &state)
{
   const U32 count = U32(state.range(0));
   std::vector<std::string> delays = makeDelays(count);
   double postSeconds = 0, runSeconds = 0;
   for (auto _ : state)
   {
      gCalls = 0;
      const auto start = std::chrono::steady_clock::now();
      for (U32 i = 0; i < count; i++)
      {
         const char *argv[] = {"schedule", delays[i].c_str(), "0", "benchEventTarget"};
         Con::executeCommand(4, argv);
      }
      const auto posted = std::chrono::steady_clock::now();
      Sim::advanceTime(10000);
      const auto ran = std::chrono::steady_clock::now();
      postSeconds += std::chrono::duration<double>(posted - start).count();
      runSeconds += std::chrono::duration<double>(ran - posted).count();
      if (gCalls != count)
         state.SkipWithError("not every event ran");
   }
   const double events = double(count) * double(state.iterations());
   state.counters["post_us_per_event"] = postSeconds * 1e6 / events;
   state.counters["run_us_per_event"] = runSeconds * 1e6 / events;
   state.counters["us_per_event"] = (postSeconds + runSeconds) * 1e6 / events;
}

}

BENCHMARK(PostAndRunScheduledEvents)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char **argv)
{
   StringTable::createGlobal();
   Con::init();
   Sim::init();
   benchmark::Initialize(&argc, argv);
   benchmark::RunSpecifiedBenchmarks();
   benchmark::Shutdown();
   Sim::shutdown();
   return 0;
}
