// Variable lookups, namespace lookups and engine-function calls per second:
// the interpreter's hot path through the console (items_per_second).
#include "benchConsole.h"
#include "console/consoleInternal.h"
#include "core/stringTable.h"
#include "platform/platformString.h"
#include <benchmark/benchmark.h>

namespace
{

// Must stay a power of two: i & (NameCount - 1) then wraps like a remainder, so 63 gives 63 and 64
// gives 0.
const U32 NameCount = 64;

// format must take exactly one unsigned number. The benchmarks call this before their timed loops,
// so neither formatting nor interning counts in the figures.
InternedString makeName(const char *format, U32 i)
{
   char text[64];
   strFormat(text, sizeof(text), format, i);
   return StringTable->insert(text);
}

// Returns argc plus the character code of the first argument's first character: for "benchAddOne"
// called with "1" that is 2 + 49 = 51. It reads argv[1], so it needs at least two entries.
S32 addOne(SimObject *, S32 argc, const char **argv)
{
   return argc + S32(argv[1][0]);
}

void LocalVariableLookup(benchmark::State &state)
{
   InternedString names[NameCount];
   // The locals below belong to this frame, so it is pushed before they are created and popped
   // once the timing is over.
   gExecState.pushFrame(StringTable->insert("benchFrame"), 0);
   for (U32 i = 0; i < NameCount; i++)
   {
      // The doubled percent sign formats to a single one, so i = 5 gives "%local5".
      names[i] = makeName("%%local%u", i);
      gExecState.selectVariableCreate(names[i]);
      gExecState.setIntVariable(S32(i));
   }
   U32 i = 0;
   S64 sum = 0;
   for (auto _ : state)
   {
      // Selecting sets the variable that the next get call reads, so the two calls must stay in
      // this order.
      gExecState.selectVariable(names[i++ & (NameCount - 1)]);
      sum += gExecState.getIntVariable();
   }
   benchmark::DoNotOptimize(sum);
   gExecState.popFrame();
   state.SetItemsProcessed(state.iterations());
}

void GlobalVariableLookup(benchmark::State &state)
{
   // A global table the size of a running game's.
   for (U32 i = 0; i < 2000; i++)
      Con::setVariableInt(makeName("$pref::filler%u", i), S32(i));
   InternedString names[NameCount];
   for (U32 i = 0; i < NameCount; i++)
   {
      names[i] = makeName("$global%u", i);
      gExecState.selectVariableCreate(names[i]);
      gExecState.setStringVariable("text value");
   }
   U32 i = 0;
   for (auto _ : state)
   {
      gExecState.selectVariable(names[i++ & (NameCount - 1)]);
      benchmark::DoNotOptimize(gExecState.getStringVariable());
   }
   state.SetItemsProcessed(state.iterations());
}

void LocalVariableStore(benchmark::State &state)
{
   InternedString name = StringTable->insert("%counter");
   gExecState.pushFrame(StringTable->insert("benchFrame"), 0);
   S32 value = 0;
   for (auto _ : state)
   {
      // The first iteration creates the variable and later ones find it again, so the figure is
      // for storing to an existing local.
      gExecState.selectVariableCreate(name);
      gExecState.setIntVariable(value++);
   }
   gExecState.popFrame();
   state.SetItemsProcessed(state.iterations());
}

// Passes the name as plain text on each call, where GlobalVariableLookup selects by a string
// interned beforehand.
void GlobalVariableByText(benchmark::State &state)
{
   Con::setVariableString("$byText", "value");
   for (auto _ : state)
      benchmark::DoNotOptimize(Con::getVariableString("$byText"));
   state.SetItemsProcessed(state.iterations());
}

// One item is a whole frame: a push, three creates with a string store each, and a pop. The
// variables are created in a new frame every time.
void CallFrameOfThreeLocals(benchmark::State &state)
{
   InternedString scope = StringTable->insert("callee");
   InternedString names[3] = {StringTable->insert("%a"), StringTable->insert("%b"), StringTable->insert("%c")};
   for (auto _ : state)
   {
      gExecState.pushFrame(scope, 0);
      for (U32 i = 0; i < 3; i++)
      {
         gExecState.selectVariableCreate(names[i]);
         gExecState.setStringVariable("argument");
      }
      gExecState.popFrame();
   }
   state.SetItemsProcessed(state.iterations());
}

void MethodLookupDeepChain(benchmark::State &state)
{
   // Five levels of classes, forty methods each; lookups from the leaf reach
   // methods of every level.
   const char *levels[] = {"BenchBase", "BenchLevel1", "BenchLevel2", "BenchLevel3", "BenchLeaf"};
   InternedString names[NameCount];
   for (U32 level = 0; level < 5; level++)
   {
      for (U32 m = 0; m < 40; m++)
         Con::addCommand(levels[level], makeName(level ? "method%u" : "baseMethod%u", m), addOne, "", 0, 0);
      // Links each class to the one before it in levels, as its parent; the first has none.
      if (level)
         Con::linkNamespacesByName(levels[level - 1], levels[level]);
   }
   // Odd i asks for a methodN, which the leaf registers itself; even i asks for a baseMethodN,
   // which only BenchBase has, four links up. So 41 gives "method1" and 42 gives "baseMethod2".
   for (U32 i = 0; i < NameCount; i++)
      names[i] = makeName(i & 1 ? "method%u" : "baseMethod%u", i % 40);
   Namespace *leaf = Con::lookupNamespace("BenchLeaf");
   U32 i = 0;
   for (auto _ : state)
      benchmark::DoNotOptimize(leaf->lookup(names[i++ & (NameCount - 1)]));
   state.SetItemsProcessed(state.iterations());
}

void EngineFunctionCall(benchmark::State &state)
{
   // The limits of 2 and 2 count the function's name, which is argv[0], as well as its one
   // argument.
   Con::addCommand(0, "benchAddOne", addOne, "benchAddOne(x)", 2, 2);
   InternedString name = StringTable->insert("benchAddOne");
   const char *argv[] = {"benchAddOne", "1"};
   for (auto _ : state)
   {
      NamespaceEntry *entry = Namespace::global()->lookup(name);
      // Calls through the int callback because addOne returns S32. This direct call does no
      // argument count check of its own, so the 2 must match argv.
      benchmark::DoNotOptimize(entry->cb.mIntCallback(0, 2, argv));
   }
   state.SetItemsProcessed(state.iterations());
}

// Runs the same function as EngineFunctionCall, but hands the name over as text and leaves lookup
// and call to the console. It registers the command itself so that it can also run alone.
void EngineFunctionByExecuteCommand(benchmark::State &state)
{
   Con::addCommand(0, "benchAddOne", addOne, "benchAddOne(x)", 2, 2);
   const char *argv[] = {"benchAddOne", "1"};
   for (auto _ : state)
      benchmark::DoNotOptimize(Con::executeCommand(2, argv));
   state.SetItemsProcessed(state.iterations());
}

}

BENCHMARK(LocalVariableLookup);
BENCHMARK(GlobalVariableLookup);
BENCHMARK(LocalVariableStore);
BENCHMARK(GlobalVariableByText);
BENCHMARK(CallFrameOfThreeLocals);
BENCHMARK(MethodLookupDeepChain);
BENCHMARK(EngineFunctionCall);
BENCHMARK(EngineFunctionByExecuteCommand);

int main(int argc, char **argv)
{
   return runConsoleBenchmarks(argc, argv);
}
