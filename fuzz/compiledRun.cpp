// Compiled-script files read and then run: code that the reader accepts must
// run to an end or stop with an error (unbalanced stacks, runaway loops and
// recursion), never crash or read outside the block.
//
// Input: the file after its version word.
#include "fuzzConsole.h"
#include "console/codeBlock.h"
#include "console/codeInterpreter.h"
#include "console/console.h"
#include "console/simBase.h"
#include "core/memStream.h"
#include "core/stringTable.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
   FuzzConsole::start(FuzzConsole::WithSimulation, 20000);
   MemStream stream(U32(size), const_cast<uint8_t*>(data), true, false);
   CodeBlock* block = new CodeBlock();
   if (!block->read(StringTable->insert("fuzz/run.cs"), stream))
   {
      delete block;
      return 0;
   }
   // The top level runs through the fused side table as function bodies
   // do, so damaged code meets the fusion scan and the fused handlers too.
   block->prepareFusedCode();
   // A run holds the block; the last release (the run's, unless functions
   // were defined) frees it.
   block->exec(0, nullptr, nullptr, 0, nullptr, false, nullptr, -1);
   return 0;
}
