// Script work on objects, in the engine and in Lua 5.4 doing the same:
// field access on a ScriptObject (o.z = o.z + o.x * o.y in a loop) against a
// table, and method calls through a namespace (a method that adds to a field)
// against a metatable method. Each pair must give the same checksum; the
// program prints both times and the ratio engine / Lua.
//
// Lua runs as the "lua5.4" program of the Debian package; without it only
// the engine's times are printed. Optional arguments: the iterations of each
// loop and the number of timed runs (smaller ones suit instruction counting
// under a simulator).
#include "luaProcess.h"
#include "console/codeBlock.h"
#include "console/console.h"
#include "console/simBase.h"
#include "core/stringTable.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>


namespace
{
   int Iterations = 100000;
   int Runs = 10;

   struct Figure
   {
      double seconds = -1.0;
      std::string checksum;
   };

   std::string evaluate(const std::string &text)
   {
      CodeBlock *block = new CodeBlock();
      return block->compileExec(nullptr, text.c_str(), false, -1);
   }

   // The best of Runs runs of the script's function "benchRun" (after one
   // warm-up run); its result is the checksum.
   Figure timeEngine(const std::string &setup)
   {
      evaluate(setup);
      Figure figure;
      figure.checksum = evaluate("return benchRun();");
      for (int run = 0; run < Runs; run++)
      {
         auto start = std::chrono::steady_clock::now();
         std::string checksum = evaluate("return benchRun();");
         double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
         if (checksum != figure.checksum)
            figure.checksum = "mismatch";
         if (figure.seconds < 0 || seconds < figure.seconds)
            figure.seconds = seconds;
      }
      return figure;
   }

   // The same for a Lua script whose function benchRun returns the checksum;
   // the Lua program prints "<best seconds> <checksum>".
   Figure timeLua(const std::string &setup)
   {
      std::string script = setup +
                           "\nlocal check = benchRun()\nlocal best = -1\n"
                           "for run = 1, " + std::to_string(Runs) + " do\n"
                           "  local start = os.clock()\n"
                           "  if benchRun() ~= check then check = 'mismatch' end\n"
                           "  local t = os.clock() - start\n"
                           "  if best < 0 or t < best then best = t end\n"
                           "end\n"
                           "io.write(string.format('%.9f %s', best, tostring(check)))\n";
      Figure figure;
      std::string output;
      if (!runLuaProcess({"-e", script}, "", output) || !readLuaTiming(output, figure.seconds, figure.checksum))
         return Figure();
      return figure;
   }

   void report(const char *name, const Figure &engine, const Figure &lua)
   {
      std::printf("%-22s engine %9.3f ms", name, engine.seconds * 1000.0);
      if (lua.seconds <= 0)
      {
         std::printf("   (lua5.4 not available)   checksum %s\n", engine.checksum.c_str());
         return;
      }
      std::printf("   lua %9.3f ms   ratio %5.2f   checksum %s %s\n", lua.seconds * 1000.0,
                  engine.seconds / lua.seconds, engine.checksum.c_str(),
                  engine.checksum == lua.checksum ? "(same)" : ("DIFFERS from " + lua.checksum).c_str());
   }
}

int main(int argc, char **argv)
{
   if (argc > 1)
      Iterations = std::max(1, std::atoi(argv[1]));
   if (argc > 2)
      Runs = std::max(1, std::atoi(argv[2]));
   StringTable::createGlobal();
   Con::init();
   Sim::init();
   const std::string n = std::to_string(Iterations);

   // Objects are held by id, as the result of a new-expression gives them.
   // Integers stay below a million, so the fields' text form is exact.
   Figure fieldEngine = timeEngine(
      "$benchFields = new ScriptObject() { x = 1; y = 3; z = 0; };"
      "function benchRun() { %o = $benchFields; %o.z = 0;"
      "  for (%i = 0; %i < " + n + "; %i++) %o.z = %o.z + %o.x * %o.y;"
      "  return %o.z; }");
   Figure fieldLua = timeLua(
      "local o = { x = 1, y = 3, z = 0 }\n"
      "function benchRun() o.z = 0\n"
      "  for i = 0, " + n + " - 1 do o.z = o.z + o.x * o.y end\n"
      "  return string.format('%d', o.z) end");
   report("field access", fieldEngine, fieldLua);

   // The same loop on local variables: the interpreter's own share.
   Figure localEngine = timeEngine(
      "function benchRun() { %x = 1; %y = 3; %z = 0;"
      "  for (%i = 0; %i < " + n + "; %i++) %z = %z + %x * %y;"
      "  return %z; }");
   Figure localLua = timeLua(
      "function benchRun() local x, y, z = 1, 3, 0\n"
      "  for i = 0, " + n + " - 1 do z = z + x * y end\n"
      "  return string.format('%d', z) end");
   report("same loop on locals", localEngine, localLua);

   Figure methodEngine = timeEngine(
      "function BenchCounter::add(%this, %value) { %this.total = %this.total + %value; }"
      "$benchCounter = new ScriptObject() { class = BenchCounter; total = 0; };"
      "function benchRun() { %o = $benchCounter; %o.total = 0;"
      "  for (%i = 0; %i < " + n + "; %i++) %o.add(1);"
      "  return %o.total; }");
   Figure methodLua = timeLua(
      "local Counter = {}\nCounter.__index = Counter\n"
      "function Counter:add(value) self.total = self.total + value end\n"
      "local o = setmetatable({ total = 0 }, Counter)\n"
      "function benchRun() o.total = 0\n"
      "  for i = 0, " + n + " - 1 do o:add(1) end\n"
      "  return string.format('%d', o.total) end");
   report("method calls", methodEngine, methodLua);

   Sim::shutdown();
   return 0;
}
