// Interning speed: inserting names already in the table (the common case of
// every name a script or file mentions) and looking up absent ones.
#include "core/stringTable.h"
#include "platform/platformString.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace
{
   // The result depends only on count, so two calls give equal lists. The running number keeps
   // names distinct while 37 groups share prefixes: 40 gives "$Pref::Group3::Name40".
   std::vector<std::string> makeNames(int count)
   {
      std::vector<std::string> names;
      for (int i = 0; i < count; i++)
         names.push_back("$Pref::Group" + std::to_string(i % 37) + "::Name" + std::to_string(i));
      return names;
   }

   void insertExisting(benchmark::State &state)
   {
      // The class keyword is needed because the plain name StringTable also stands for the global
      // table. This local one starts empty.
      class StringTable table;
      std::vector<std::string> names = makeNames(int(state.range(0)));
      for (const std::string &name : names)
         table.insert(name.c_str());
      size_t i = 0;
      for (auto _ : state)
      {
         benchmark::DoNotOptimize(table.insert(names[i].c_str()));
         i = (i + 1) % names.size();
      }
      state.counters["buckets"] = table.getBucketCount();
   }

   void lookupAbsent(benchmark::State &state)
   {
      class StringTable table;
      std::vector<std::string> names = makeNames(int(state.range(0)));
      for (const std::string &name : names)
         table.insert(name.c_str());
      std::vector<std::string> absent = makeNames(int(state.range(0)));
      // No generated name ends in "_x", so every lookup misses, yet each differs from a stored
      // name only at its end.
      for (std::string &name : absent)
         name += "_x";
      size_t i = 0;
      for (auto _ : state)
      {
         benchmark::DoNotOptimize(table.lookup(absent[i].c_str()));
         i = (i + 1) % absent.size();
      }
   }

   // Each iteration builds, fills and destroys its own table, so growth and teardown are timed
   // too. The rate counts names, 10,000 per iteration, not tables.
   void internFresh(benchmark::State &state)
   {
      std::vector<std::string> names = makeNames(int(state.range(0)));
      for (auto _ : state)
      {
         class StringTable table;
         for (const std::string &name : names)
            benchmark::DoNotOptimize(table.insert(name.c_str()));
      }
      state.SetItemsProcessed(state.iterations() * state.range(0));
   }
}

BENCHMARK(insertExisting)->Arg(1000)->Arg(100000);
BENCHMARK(lookupAbsent)->Arg(1000)->Arg(100000);
BENCHMARK(internFresh)->Arg(10000);
BENCHMARK_MAIN();
