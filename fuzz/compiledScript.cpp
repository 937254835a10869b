// Compiled-script files: the reader must refuse every damaged file with an
// error and accept only code it can run, never reading outside what it read.
//
// Input: the file after its version word.
#include "fuzzConsole.h"
#include "console/codeBlock.h"
#include "console/console.h"
#include "core/memStream.h"
#include "core/stringTable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
   FuzzConsole::start(FuzzConsole::ConsoleOnly);
   MemStream stream(U32(size), const_cast<uint8_t*>(data), true, false);
   CodeBlock* block = new CodeBlock();
   if (block->read(StringTable->insert("fuzz/compiled.cs"), stream))
   {
      // Walk what a run and the debugger would look at.
      for (U32 i = 0; i < block->codeSize; i++)
      {
         U32 line, opcode;
         block->lineForInstruction(i, line, opcode);
      }
      block->breakOnAllLines();
      block->restoreAllInstructions();
   }
   delete block;
   return 0;
}
