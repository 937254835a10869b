// Fuzzes the tokenizer over any text, scanning within and across lines and
// stepping back, as the map-file importer drives it.
#include "core/memStream.h"
#include "core/tokenizer.h"
#include "fuzzConsole.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   // The tokenizer reports through the console, whose log buffer would
   // otherwise keep every parse error of the run.
   FuzzConsole::start(FuzzConsole::ConsoleOnly);
   MemStream stream(U32(size), const_cast<uint8_t *>(data), true, false);
   Tokenizer tokenizer;
   if (!tokenizer.openFile(stream, "fuzz"))
      return 0;
   // A few passes per byte reach every state; an unbounded count only grows
   // the console's log with the same parse error.
   const U32 passes = 4 * U32(size) + 64;
   for (U32 pass = 0; pass < passes && !tokenizer.atEnd(); pass++)
   {
      const U8 choice = size ? data[pass % size] : 0;
      tokenizer.nextToken((choice & 1) != 0, (choice & 2) != 0);
      if ((choice & 0x1C) == 0x1C)
         tokenizer.stepBack();
      tokenizer.tokenEquals("brush");
   }
   return 0;
}
