// Script text compiled and run: whatever the text, the interpreter must stop
// with an error rather than crash, read out of bounds or run forever. The
// step limit and the call-depth bound keep every input finite; objects can
// be created (the simulation is started once).
#include "fuzzConsole.h"
#include "console/codeBlock.h"
#include "console/codeInterpreter.h"
#include "console/console.h"
#include "console/simBase.h"
#include "core/stringTable.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
   FuzzConsole::start(FuzzConsole::WithSimulation, 20000);
   const std::string text(reinterpret_cast<const char*>(data), size);
   CodeBlock* block = new CodeBlock();
   block->compileExec(nullptr, text.c_str(), false, -1);
   return 0;
}
