// Counted lists of the interior file formats: a U32 count, then the
// elements. A count is accepted only when its elements, at their smallest
// size on disk, fit in what the stream has left, so a damaged count fails
// before anything is allocated for it.
#pragma once
#include "core/stream.h"
#include "core/tVector.h"
#include "platform/types.h"

namespace CountedRead
{
   // Bytes past the stream's position; all of U32 for a stream that has no
   // positions.
   U32 bytesLeft(Stream &stream);

   // Reads the count; false with an error "<reader>: <list> ..." when the
   // stream fails or the count cannot fit.
   bool readCount(Stream &stream, U32 elementBytes, const char *reader, const char *list, U32 &count);

   // A list of bytes (U8 or char) read as one block.
   template <class T>
   bool readBlock(Stream &stream, const char *reader, const char *list, Vector<T> &out)
   {
      static_assert(sizeof(T) == 1, "a block is bytes");
      U32 count = 0;
      if (!readCount(stream, 1, reader, list, count))
         return false;
      out.resize(count);
      return count == 0 || (stream.readBytes(count, out.address()) && stream.getStatus() == Stream::Ok);
   }

   // A list whose elements readOne reads (true while the stream is Ok).
   template <class T, class ReadOne>
   bool readList(Stream &stream, U32 elementBytes, const char *reader, const char *list, Vector<T> &out,
                 ReadOne readOne)
   {
      U32 count = 0;
      if (!readCount(stream, elementBytes, reader, list, count))
         return false;
      out.resize(count);
      for (U32 i = 0; i < count; i++)
         if (!readOne(out[i]))
            return false;
      return true;
   }

   // A list of plain numbers (U8, U16, U32, S32 ...).
   template <class T>
   bool readNumbers(Stream &stream, const char *reader, const char *list, Vector<T> &out)
   {
      return readList(stream, U32(sizeof(T)), reader, list, out, [&](T &value) { return stream.read(&value); });
   }
}
