// Fuzzes the stream readers (text, large text, lines, numbers) over memory
// and through a window, as loaders call them on untrusted files.
#include "core/memStream.h"
#include "core/resizeFilterStream.h"
#include "core/stringTable.h"

#include <cstddef>
#include <cstdint>

namespace
{
   void readEverything(Stream &stream)
   {
      char text[256];
      char large[1025];
      char line[64];
      // The stream's own bytes pick each next call. The cap of 64 passes is needed because the
      // seek case can move backwards, so the same bytes could otherwise be replayed forever.
      for (int pass = 0; pass < 64 && stream.getStatus() == Stream::Ok; pass++)
      {
         U8 selector = 0;
         if (!stream.read(&selector))
            break;
         switch (selector % 6)
         {
         case 0:
            stream.readText(text);
            break;
         case 1:
            stream.readLargeText(1024, large);
            break;
         case 2:
            stream.readLine(line, sizeof(line));
            break;
         case 3:
         {
            U32 value;
            F32 number;
            stream.read(&value);
            stream.read(&number);
            break;
         }
         case 4:
            // The top bit of the selector sets the flag: 4 and 130 both give 4 modulo 6, but only
            // 130 passes true.
            stream.readInternedString(selector & 0x80);
            break;
         default:
         {
            U16 position = 0;
            stream.read(&position);
            stream.setPosition(position);
            break;
         }
         }
      }
   }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   // The table outlives the call, so later inputs in the same process reuse it.
   if (!StringTable)
      StringTable::createGlobal();
   MemStream stream(U32(size), const_cast<uint8_t *>(data), true, false);
   readEverything(stream);

   // Guarantees that both window bytes exist and the modulus is not zero.
   if (size > 2)
   {
      // A new source is needed, as the first pass left the other stream's position and status
      // changed.
      MemStream source(U32(size), const_cast<uint8_t *>(data), true, false);
      ResizeFilterStream window;
      window.attach(&source);
      if (window.setWindow(data[0] % size, data[1] % size))
         readEverything(window);
      window.detach();
   }
   return 0;
}
