// Counted lists of the interior file formats: a U32 count, then the
// elements. A count is accepted only when its elements, at their size on
// disk, fit in what the stream has left, so a damaged count fails before
// anything is allocated for it. Lists of fixed-size elements are read with
// one stream read and decoded from memory (RecordBytes), which keeps large
// buildings quick to load.
#pragma once
#include "core/stream.h"
#include "core/tVector.h"
#include "math/mathPlane.h"
#include "math/mathPoint.h"
#include "platform/types.h"

#include <cstring>

// Little-endian fields taken one after another from a block of file bytes
// whose size the caller has checked.
class RecordBytes
{
public:
   explicit RecordBytes(const U8 *bytes) : mAt(bytes) {}

   U8 u8() { return *mAt++; }
   bool boolean() { return *mAt++ != 0; }
   U16 u16()
   {
      const U16 value = U16(mAt[0] | (mAt[1] << 8));
      mAt += 2;
      return value;
   }
   U32 u32()
   {
      const U32 value = U32(mAt[0]) | (U32(mAt[1]) << 8) | (U32(mAt[2]) << 16) | (U32(mAt[3]) << 24);
      mAt += 4;
      return value;
   }
   S32 s32() { return S32(u32()); }
   F32 f32()
   {
      const U32 bits = u32();
      F32 value;
      std::memcpy(&value, &bits, sizeof(value));
      return value;
   }
   Point3F point()
   {
      const F32 x = f32(), y = f32();
      return Point3F(x, y, f32());
   }
   Plane3F plane()
   {
      const F32 x = f32(), y = f32(), z = f32();
      return Plane3F(x, y, z, f32());
   }
   // 32 bits when wide, else one byte.
   U32 wide(bool isWide) { return isWide ? u32() : u8(); }

   void read(U8 &value) { value = u8(); }
   void read(U16 &value) { value = u16(); }
   void read(U32 &value) { value = u32(); }
   void read(S32 &value) { value = s32(); }
   void read(char &value) { value = char(u8()); }

private:
   const U8 *mAt;
};

namespace CountedRead
{
   // Bytes past the stream's position; all of U32 for a stream that has no
   // positions.
   U32 bytesLeft(Stream &stream);

   // Reads the count; false with an error "<reader>: <list> ..." when the
   // stream fails or the count cannot fit.
   bool readCount(Stream &stream, U32 elementBytes, const char *reader, const char *list, U32 &count);

   // count x elementBytes bytes in one read into the buffer.
   bool readElements(Stream &stream, U32 count, U32 elementBytes, Vector<U8> &buffer);

   // The plane table: unique normals (three F32), then planes as (U16 normal
   // index, F32 distance). A plane naming a normal past the table fails the
   // read with "<reader>: a plane names a normal beyond the %u normals.".
   bool readPlaneTable(Stream &stream, const char *reader, Vector<Plane3F> &planes);

   // A list of fixed-size elements that decode takes from RecordBytes.
   template <class T, class Decode>
   bool readList(Stream &stream, U32 elementBytes, const char *reader, const char *list, Vector<T> &out,
                 Decode decode)
   {
      U32 count = 0;
      if (!readCount(stream, elementBytes, reader, list, count))
         return false;
      out.resize(count);
      if (count == 0)
         return true;
      Vector<U8> buffer;
      if (!readElements(stream, count, elementBytes, buffer))
         return false;
      RecordBytes bytes(buffer.address());
      for (T &element : out)
         decode(bytes, element);
      return true;
   }

   // A list of plain numbers (U8, char, U16, U32, S32).
   template <class T>
   bool readNumbers(Stream &stream, const char *reader, const char *list, Vector<T> &out)
   {
      return readList(stream, U32(sizeof(T)), reader, list, out, [](RecordBytes &bytes, T &value) { bytes.read(value); });
   }

   // A list of bytes (U8 or char) read straight into the vector.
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

   // A list whose elements readOne reads from the stream itself (true while
   // the stream is Ok); elementBytes is their smallest size on disk.
   template <class T, class ReadOne>
   bool readStreamList(Stream &stream, U32 elementBytes, const char *reader, const char *list, Vector<T> &out,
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
}
