// Compile speed: lines of script per second from source text to a code block,
// in memory (the path of evaluated text and of scripts run without a
// compiled file) and to a compiled-script file (lines_per_second); and objects
// per second for one group of many objects.
#include "benchConsole.h"
#include "console/codeBlock.h"
#include "console/console.h"
#include "core/memStream.h"
#include "core/stringTable.h"
#include "platform/platformString.h"
#include <benchmark/benchmark.h>
#include <string>
#include <vector>

namespace
{

// A script in the style of game scripts: functions with loops, branches,
// field access and calls, object declarations and datablocks.
std::string makeScript(U32 functions, U32& lines)
{
   std::string script;
   char text[1024];
   lines = 0;
   for (U32 i = 0; i < functions; i++)
   {
      strFormat(text, sizeof(text),
                "function Game%u::onEvent(%%this, %%obj, %%count)\n"
                "{\n"
                "   %%total = 0;\n"
                "   for (%%i = 0; %%i < %%count; %%i++)\n"
                "   {\n"
                "      if (%%obj.health[%%i] > 50.5 && %%this.isActive())\n"
                "         %%total += %%obj.getDamage(%%i) * 2;\n"
                "      else\n"
                "         %%total = %%total @ \" \" @ $Pref::Game::name%u;\n"
                "   }\n"
                "   switch$ (%%obj.type)\n"
                "   {\n"
                "      case \"player\" or \"bot\": echo(\"hit\" SPC %%total);\n"
                "      default: %%this.missed++;\n"
                "   }\n"
                "   return %%total;\n"
                "}\n"
                "new ScriptObject(Thing%u : Base) { field = %u; name = \"thing\" @ %u; };\n"
                "datablock ItemData(Item%u) { mass = 1.25; friction = %u; };\n",
                i, i % 7, i, i, i, i, i);
      script += text;
      lines += 19;
   }
   return script;
}

void CompileInMemory(benchmark::State& state)
{
   U32 lines = 0;
   std::string script = makeScript(U32(state.range(0)), lines);
   for (auto _ : state)
   {
      CodeBlock* block = new CodeBlock();
      bool compiled = block->compileText(nullptr, script.c_str());
      benchmark::DoNotOptimize(compiled);
      delete block;
   }
   state.counters["lines_per_second"] =
      benchmark::Counter(double(lines) * double(state.iterations()), benchmark::Counter::kIsRate);
   state.counters["lines"] = lines;
}

void CompileToFile(benchmark::State& state)
{
   U32 lines = 0;
   std::string script = makeScript(U32(state.range(0)), lines);
   std::vector<U8> buffer(script.size() * 2 + 65536);
   for (auto _ : state)
   {
      MemStream output(U32(buffer.size()), buffer.data(), false, true);
      CodeBlock block;
      bool compiled = block.compileToStream(output, "bench/script.cs", script.c_str());
      benchmark::DoNotOptimize(compiled);
   }
   state.counters["lines_per_second"] =
      benchmark::Counter(double(lines) * double(state.iterations()), benchmark::Counter::kIsRate);
   state.counters["lines"] = lines;
}

}

// A mission-style group holding many objects: its compile time must grow with
// the number of objects, not with their square.
void CompileLargeGroup(benchmark::State& state)
{
   std::string script = "new SimGroup(MissionGroup)\n{\n";
   for (S64 i = 0; i < state.range(0); i++)
      script += "   new StaticShape() { position = \"1 2 3\"; rotation = \"1 0 0 0\"; dataBlock = \"Rock\"; };\n";
   script += "};\n";
   for (auto _ : state)
   {
      CodeBlock* block = new CodeBlock();
      bool compiled = block->compileText(nullptr, script.c_str());
      benchmark::DoNotOptimize(compiled);
      delete block;
   }
   state.counters["objects_per_second"] =
      benchmark::Counter(double(state.range(0)) * double(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(CompileInMemory)->Arg(100)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(CompileToFile)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(CompileLargeGroup)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
   return runConsoleBenchmarks(argc, argv);
}
