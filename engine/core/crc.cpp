#include "core/crc.h"

#include "core/stream.h"

namespace
{
   struct CrcTable
   {
      U32 entries[256];

      CrcTable()
      {
         for (U32 b = 0; b < 256; b++)
         {
            U32 value = b;
            for (U32 bit = 0; bit < 8; bit++)
               value = (value & 1) ? (value >> 1) ^ 0xEDB88320u : value >> 1;
            entries[b] = value;
         }
      }
   };

   const U32 *crcTable()
   {
      static const CrcTable table;
      return table.entries;
   }

   enum
   {
      StreamPieceSize = 4096
   };
}

U32 crc32OfBuffer(const void *data, U32 length, U32 crc)
{
   const U32 *table = crcTable();
   const U8 *bytes = static_cast<const U8 *>(data);
   for (U32 i = 0; i < length; i++)
      crc = (crc >> 8) ^ table[(crc ^ bytes[i]) & 0xFF];
   return crc;
}

U32 crc32OfStream(Stream &stream, U32 crc)
{
   U8 piece[StreamPieceSize];
   stream.setPosition(0);
   U32 remaining = stream.getSize();
   while (remaining > 0)
   {
      const U32 count = remaining < U32(StreamPieceSize) ? remaining : U32(StreamPieceSize);
      if (!stream.readBytes(count, piece))
         break;
      crc = crc32OfBuffer(piece, count, crc);
      remaining -= count;
   }
   stream.setPosition(0);
   return crc;
}
