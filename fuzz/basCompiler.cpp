// Script text through the ".bas" grammar's scanner and parser and the code
// generator: every text compiles or is refused without a fault, and the
// sizing and emission passes agree.
//
// Input: script text.
#include "fuzzConsole.h"
#include "console/codeBlock.h"
#include "console/console.h"
#include "core/memStream.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
   void stopOnMismatch(S32, const char* text)
   {
      if (strcmp(text, "CodeBlock::compile - precompile size mismatch, a precompile/compile "
                       "function pair is probably mismatched.") == 0)
         abort();
   }

   U8 fileBuffer[4 << 20];
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
   static bool started = false;
   if (!started)
   {
      started = true;
      FuzzConsole::start(FuzzConsole::ConsoleOnly);
      Con::addConsumer(stopOnMismatch);
   }
   std::string script(reinterpret_cast<const char*>(data), size);
   MemStream output(sizeof(fileBuffer), fileBuffer, false, true);
   CodeBlock writer;
   writer.compileToStream(output, "fuzz.bas", script.c_str());
   return 0;
}
