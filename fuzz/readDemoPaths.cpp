// Arbitrary bytes read as the path block of a demo recording: the reader
// never reads past the input, and a refused block leaves no paths.
#include "core/memStream.h"
#include "fuzzConsole.h"
#include "sim/pathManager.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   FuzzConsole::start(FuzzConsole::ConsoleOnly);
   MemStream stream(U32(size), const_cast<uint8_t *>(data), true, false);
   PathManager manager(false);
   const bool read = manager.readDemoPaths(stream);
   if (!read && manager.getPathCount() != 0)
      abort();
   U32 knots = 0;
   for (U32 i = 0; i < manager.getPathCount(); i++)
   {
      const PathEntry *entry = manager.getPath(i);
      if (entry->positions.size() != entry->msToNext.size())
         abort();
      knots += entry->positions.size();
   }
   if (read && 4 + 8 * size_t(manager.getPathCount()) + 16 * size_t(knots) > size)
      abort();
   return 0;
}
