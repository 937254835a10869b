// Fuzzes the zip reader: the central directory of an archive held in memory,
// then every listed entry read to its end through the stored window or the
// inflating stream, with the CRC check on, as the resource manager reads
// archives found on disk.
#include "core/memStream.h"
#include "core/zipAggregate.h"
#include "core/zipHeaders.h"
#include "core/zipSubStream.h"
#include "fuzzConsole.h"

#include <cstddef>
#include <cstdint>

namespace
{
   void readEntry(Stream &archive, const ZipEntry &entry)
   {
      ZipLocalFileHeader header;
      if (!archive.setPosition(entry.localHeaderOffset) || !header.read(archive))
         return;

      U8 piece[1024];
      if (entry.compression == ZipEntry::Stored)
      {
         ZipStoredRStream window;
         window.attach(&archive);
         if (window.setWindow(archive.getPosition(), entry.uncompressedSize))
         {
            window.setEntryCheck(entry.crc32, entry.name);
            while (window.readBytes(sizeof(piece), piece) && window.getStatus() == Stream::Ok)
            {
            }
         }
         window.detach();
         return;
      }

      ZipSubRStream inflater;
      if (!inflater.attach(&archive))
         return;
      // Sizes come from the archive: cap the work, not the reader.
      inflater.setUncompressedSize(entry.uncompressedSize < (1u << 20) ? entry.uncompressedSize : (1u << 20));
      inflater.setEntryCheck(entry.crc32, entry.name);
      while (inflater.readBytes(sizeof(piece), piece) && inflater.getStatus() == Stream::Ok &&
             inflater.getPosition() < inflater.getSize())
      {
      }
      inflater.setPosition(inflater.getSize() / 2);
      inflater.detach();
   }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   // Damaged directories print warnings; the console keeps no log of them.
   FuzzConsole::start(FuzzConsole::ConsoleOnly);

   MemStream stream(U32(size), const_cast<uint8_t *>(data), true, false);
   ZipAggregate zip;
   if (!zip.readDirectory(stream))
      return 0;
   U32 count = 0;
   for (const ZipEntry &entry : zip.entries())
   {
      if (++count > 64)
         break;
      readEntry(stream, entry);
   }
   return 0;
}
