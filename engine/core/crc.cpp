#include "core/crc.h"

#include "core/stream.h"

#include <zlib.h>

namespace
{
   enum
   {
      StreamPieceSize = 4096
   };
}

// zlib's crc32 works on the usual inverted form: crc32(c, data) is
// ~update(~c, data), so the raw update that callers keep is its complement.
U32 crc32OfBuffer(const void *data, U32 length, U32 crc)
{
   // zlib answers a null buffer with its initial value: nothing to add.
   if (length == 0 || !data)
      return crc;
   uLong value = ~crc & 0xFFFFFFFFu;
   value = ::crc32(value, static_cast<const Bytef *>(data), uInt(length));
   return ~U32(value);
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
