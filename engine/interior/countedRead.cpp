/*
 * Reads length-prefixed lists from a stream and refuses a count that the remaining bytes cannot
 * hold. readCount sets that limit, and readElements relies on it when it multiplies count by
 * element size. readPlaneTable builds on both through readList, turning normal indices into
 * complete planes.
 */
#include "interior/countedRead.h"

#include "console/console.h"

namespace CountedRead
{
   U32 bytesLeft(Stream &stream)
   {
      // With this value the limit in readCount still keeps count x elementBytes within U32.
      if (!stream.supports(Stream::StreamPosition))
         return 0xFFFFFFFFu;
      const U32 size = stream.getSize(), position = stream.getPosition();
      return position < size ? size - position : 0;
   }

   bool readCount(Stream &stream, U32 elementBytes, const char *reader, const char *list, U32 &count)
   {
      count = 0;
      if (!stream.read(&count) || stream.getStatus() != Stream::Ok)
         return false;
      // Dividing avoids an overflowing product. With 100 bytes left and 12 per element, 8 is
      // accepted and 9 refused.
      if (elementBytes > 0 && count > bytesLeft(stream) / elementBytes)
      {
         Con::printError("%s: %s count %u is more than the file holds.", reader, list, count);
         stream.setStatus(Stream::IOError);
         count = 0;
         return false;
      }
      return true;
   }

   bool readElements(Stream &stream, U32 count, U32 elementBytes, Vector<U8> &buffer)
   {
      // readCount has bounded count x elementBytes by the bytes left.
      const U32 size = count * elementBytes;
      buffer.resize(size);
      return stream.readBytes(size, buffer.address()) && stream.getStatus() == Stream::Ok;
   }

   bool readPlaneTable(Stream &stream, const char *reader, Vector<Plane3F> &planes)
   {
      Vector<Point3F> normals;
      if (!readList(stream, 12, reader, "normal", normals, [](RecordBytes &b, Point3F &p) { p = b.point(); }))
         return false;
      // The decoder returns nothing, so a bad index is recorded here and reported after the list.
      // With 3 normals, index 3 is already out of range.
      bool normalsInRange = true;
      if (!readList(stream, 6, reader, "plane", planes, [&](RecordBytes &b, Plane3F &plane) {
             const U16 index = b.u16();
             const F32 d = b.f32();
             if (index < normals.size())
                plane.set(normals[index], d);
             else
                normalsInRange = false;
          }))
         return false;
      if (!normalsInRange)
      {
         Con::printError("%s: a plane names a normal beyond the %u normals.", reader, normals.size());
         return false;
      }
      return true;
   }
}
