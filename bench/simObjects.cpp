// The object system's hot paths: creating, registering and deleting script
// objects, and finding objects by id and by name (items_per_second).
#include "console/console.h"
#include "console/scriptObject.h"
#include "console/simBase.h"
#include "core/stringTable.h"
#include "platform/platformString.h"
#include <benchmark/benchmark.h>

#include <vector>

namespace
{

const U32 BatchSize = 100000;

// 100,000 ScriptObjects made, registered, put into a group and deleted.
void CreateAndDeleteScriptObjects(benchmark::State &state)
{
   SimGroup *group = Sim::getRootGroup();
   // Sized once before timing starts, so the vector's allocation is not measured.
   std::vector<ScriptObject *> objects(BatchSize);
   for (auto _ : state)
   {
      for (U32 i = 0; i < BatchSize; i++)
      {
         objects[i] = new ScriptObject;
         objects[i]->registerObject();
         group->addObject(objects[i]);
      }
      // Deletes from the newest to the oldest. The test comes before the decrement, so the
      // unsigned index runs from 99,999 down to 0 and stops instead of wrapping.
      for (U32 i = BatchSize; i-- > 0;)
         objects[i]->deleteObject();
   }
   // One item is a full life: creation, registration, grouping and deletion.
   state.SetItemsProcessed(state.iterations() * BatchSize);
}

// The registered objects of a running game: a few thousand, some named.
struct Population
{
   Population()
   {
      char name[32];
      for (U32 i = 0; i < Count; i++)
      {
         SimObject *object = new SimObject;
         strFormat(name, sizeof(name), "BenchObject%u", i);
         object->registerObjectWithName(name);
         Sim::getRootGroup()->addObject(object);
         ids.push_back(object->getId());
         strFormat(name, sizeof(name), "%u", object->getId());
         // The local buffer is reused for the next object, so the id text is interned to give a
         // pointer that stays valid.
         idTexts.push_back(StringTable->insert(name));
         names.push_back(object->getName());
      }
   }
   // Must stay a power of two: the lookups wrap their counter with & (Count - 1), so 4095 is
   // followed by 4096 & 4095 = 0.
   static const U32 Count = 4096;
   std::vector<SimObjectId> ids;
   std::vector<const char *> idTexts;
   std::vector<const char *> names;
};

// Built on the first call and then shared by the three lookup benchmarks. They call it before
// their timed loops, so the building is not measured, and the names are registered only once. The
// simulation must already be initialised.
Population &population()
{
   static Population objects;
   return objects;
}

void FindObjectById(benchmark::State &state)
{
   Population &objects = population();
   U32 i = 0;
   for (auto _ : state)
      benchmark::DoNotOptimize(Sim::findObjectById(objects.ids[i++ & (Population::Count - 1)]));
   state.SetItemsProcessed(state.iterations());
}

// Goes through the general lookup with a decimal string such as "1234", so the difference from
// FindObjectById includes handling the text.
void FindObjectByIdText(benchmark::State &state)
{
   Population &objects = population();
   U32 i = 0;
   for (auto _ : state)
      benchmark::DoNotOptimize(Sim::findObject(objects.idTexts[i++ & (Population::Count - 1)]));
   state.SetItemsProcessed(state.iterations());
}

void FindObjectByName(benchmark::State &state)
{
   Population &objects = population();
   U32 i = 0;
   for (auto _ : state)
      benchmark::DoNotOptimize(Sim::findObject(objects.names[i++ & (Population::Count - 1)]));
   state.SetItemsProcessed(state.iterations());
}

}

BENCHMARK(CreateAndDeleteScriptObjects)->Unit(benchmark::kMillisecond);
BENCHMARK(FindObjectById);
BENCHMARK(FindObjectByIdText);
BENCHMARK(FindObjectByName);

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
