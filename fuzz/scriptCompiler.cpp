// Script text through the scanner, parser and code generator: every text
// compiles without a fault, the sizing and emission passes agree, and the
// compiled-script file written for a text reads back to the same code.
//
// Input: script text.
#include "fuzzConsole.h"
#include "console/codeBlock.h"
#include "console/console.h"
#include "core/memStream.h"
#include "core/stringTable.h"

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

   void startConsole()
   {
      static bool started = false;
      if (started)
         return;
      started = true;
      FuzzConsole::start(FuzzConsole::ConsoleOnly);
      Con::addConsumer(stopOnMismatch);
   }

   U8 fileBuffer[4 << 20];
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
   startConsole();
   std::string script(reinterpret_cast<const char*>(data), size);

   CodeBlock* inMemory = new CodeBlock();
   bool compiled = inMemory->compileText(nullptr, script.c_str());

   MemStream output(sizeof(fileBuffer), fileBuffer, false, true);
   CodeBlock writer;
   if (writer.compileToStream(output, "fuzz.cs", script.c_str()) &&
       output.getStatus() == Stream::Ok)
   {
      MemStream input(output.getPosition(), fileBuffer, true, false);
      U32 version = 0;
      input.read(&version);
      CodeBlock* read = new CodeBlock();
      if (!read->read(nullptr, input))
         abort();
      // A text that wrote a file parsed whole, so in memory it is the same
      // code, except for identifiers that only emission added to the tables.
      U32 expectedSize = compiled ? inMemory->codeSize : 1;
      if (read->codeSize != expectedSize)
         abort();
      CodeWord empty = wordFromIdent(StringTable->insert(""));
      for (U32 i = 0; compiled && i < read->codeSize; i++)
         if (read->code[i] != inMemory->code[i] && read->code[i] != empty)
            abort();
      delete read;
   }
   delete inMemory;
   return 0;
}
