/*
 * Measures by stream positions how much of a read arrived and whether enough bytes are left.
 */
#include "dgl/bitmapStreams.h"

namespace BitmapStreams
{
   U32 readAvailable(Stream &stream, U32 size, void *buffer)
   {
      if (size == 0)
         return 0;
      const bool positioned = stream.supports(Stream::StreamPosition);
      const U32 start = positioned ? stream.getPosition() : 0;
      if (stream.readBytes(size, buffer))
         return size;
      if (stream.getStatus() != Stream::EndOfStream || !positioned)
         return 0;
      // If 100 bytes are wanted and the failed read moved the position from 60 to 100, 40 arrived.
      const U32 end = stream.getPosition();
      return end > start && end - start < size ? end - start : 0;
   }

   bool hasBytesLeft(const Stream &stream, U32 count)
   {
      // Without a position there is nothing to compare, so the shortage shows up in the read
      // itself.
      if (!stream.supports(Stream::StreamPosition))
         return true;
      const U32 size = stream.getSize(), position = stream.getPosition();
      return position <= size && size - position >= count;
   }
}
