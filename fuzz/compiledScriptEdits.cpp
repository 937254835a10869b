// Compiled-script files with targeted damage: a script is compiled, a few of
// the file's bytes are overwritten, and the reader must either refuse the
// result with an error or accept code that runs inside its tables. Accepted
// code is run with calls, definitions and object creation switched off and
// a bounded number of steps.
//
// Input: script text, a NUL, then edits of three bytes each (offset low byte,
// offset high byte, new value); offsets wrap around the file after its
// version word.
#include "fuzzConsole.h"
#include "console/codeBlock.h"
#include "console/codeInterpreter.h"
#include "console/console.h"
#include "console/simManager.h"
#include "core/memStream.h"
#include "core/stringTable.h"

#include <cstring>
#include <string>
#include <vector>

namespace
{

   U8 fileBuffer[1 << 20];
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
   FuzzConsole::start(FuzzConsole::WithSimulation, 10000);
   const uint8_t* separator = static_cast<const uint8_t*>(memchr(data, 0, size));
   size_t scriptSize = separator ? size_t(separator - data) : size;
   std::string script(reinterpret_cast<const char*>(data), scriptSize);

   MemStream output(sizeof(fileBuffer), fileBuffer, false, true);
   CodeBlock writer;
   if (!writer.compileToStream(output, "fuzz.cs", script.c_str()) || output.getStatus() != Stream::Ok)
      return 0;
   U32 fileSize = output.getPosition();
   if (fileSize <= 4)
      return 0;

   std::vector<U8> file(fileBuffer, fileBuffer + fileSize);
   const uint8_t* edits = separator ? separator + 1 : data + size;
   for (; edits + 3 <= data + size; edits += 3)
   {
      U32 offset = U32(edits[0]) | (U32(edits[1]) << 8);
      file[4 + offset % (fileSize - 4)] = edits[2];
   }

   MemStream input(U32(file.size() - 4), file.data() + 4, true, false);
   CodeBlock* block = new CodeBlock();
   if (!block->read(nullptr, input))
   {
      delete block;
      return 0;
   }
   // The run holds the block and deletes it at its end.
   block->exec(0, nullptr, nullptr, 0, nullptr, true, nullptr, -1);
   return 0;
}
