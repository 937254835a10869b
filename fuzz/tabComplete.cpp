// Console lines completed at arbitrary cursor positions: the line buffer, the
// cursor and the room given must never be overrun.
//
// Input: first byte the cursor, second the room (1-255), then the line.
#include "fuzzConsole.h"
#include "console/console.h"
#include "console/simManager.h"
#include "core/stringTable.h"

#include <cstring>

namespace
{
   void startConsole()
   {
      static bool started = false;
      if (started)
         return;
      started = true;
      FuzzConsole::start(FuzzConsole::WithSimulation);
      Con::setVariableString("$fuzzPrefA", "1");
      Con::setVariableString("$fuzzPrefB", "2");
   }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   startConsole();
   if (size < 2)
      return 0;
   S32 cursor = data[0];
   S32 room = data[1] ? data[1] : 1;
   char *line = new char[room];
   size_t length = size - 2 < size_t(room - 1) ? size - 2 : size_t(room - 1);
   memcpy(line, data + 2, length);
   line[length] = 0;
   for (S32 press = 0; press < 3; press++)
      cursor = Con::tabComplete(line, cursor, room, press != 1);
   delete[] line;
   return 0;
}
