// Fuzzes the material list reader: the same bytes as a list of either form
// (read) and as a ".dml" text file (readDML).
#include "core/memStream.h"
#include "dgl/materialList.h"
#include "fuzzConsole.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   FuzzConsole::start(FuzzConsole::ConsoleOnly);
   MaterialList list;
   MemStream stream(U32(size), const_cast<uint8_t *>(data), true, false);
   list.read(stream);
   U32 length = 0;
   for (U32 i = 0; i < list.size(); i++)
      length += list.getMaterialName(i) ? U32(strlen(list.getMaterialName(i))) : 0;
   MemStream text(U32(size), const_cast<uint8_t *>(data), true, false);
   list.readDML(text);
   for (U32 i = 0; i < list.size(); i++)
      length += list.getMaterialName(i) ? U32(strlen(list.getMaterialName(i))) : 0;
   volatile U32 keep = length;
   (void)keep;
   return 0;
}
