/*
 * Decodes three kinds of zip record from a stream into plain fields. Each read function loads the
 * fixed part into a raw array, checks the signature, picks the fields out by byte offset and then
 * deals with the variable part behind it. A RecordRead guard puts the stream back at the record's
 * start on every failing return. Fields may already have been overwritten by then, so they are
 * meaningful only after a read that returned true.
 */
#include "core/zipHeaders.h"

#include "core/stream.h"

namespace
{
   inline U16 readLittle16(const U8 *bytes)
   {
      // Built byte by byte, the result does not depend on the host's byte order or on alignment:
      // 0x34, 0x12 gives 0x1234.
      return U16(bytes[0] | (bytes[1] << 8));
   }

   inline U32 readLittle32(const U8 *bytes)
   {
      // Each byte is widened before its shift, as shifting a promoted int by 24 could reach the
      // sign bit.
      return U32(bytes[0]) | (U32(bytes[1]) << 8) | (U32(bytes[2]) << 16) | (U32(bytes[3]) << 24);
   }

   // Restores the stream to the record's start unless the read succeeded.
   class RecordRead
   {
   public:
      explicit RecordRead(Stream &stream) : mStream(stream), mStart(stream.getPosition()), mDone(false) {}
      ~RecordRead()
      {
         if (!mDone)
            mStream.setPosition(mStart);
      }
      bool succeed()
      {
         // Called last, in the return statement, so the destructor that follows leaves the stream
         // just past the record.
         mDone = true;
         return true;
      }

   private:
      Stream &mStream;
      U32 mStart;
      bool mDone;
   };

   // name must hold ZipMaxNameLength + 1 bytes, the last for the terminator. A length of 0 gives
   // an empty name.
   bool readName(Stream &stream, U16 length, char *name)
   {
      if (length > ZipMaxNameLength || !zipReadExactly(stream, length, name))
         return false;
      name[length] = 0;
      return true;
   }
}

bool zipReadExactly(Stream &stream, U32 size, void *buffer)
{
   if (size == 0)
      return true;
   const U32 start = stream.getPosition();
   // The first test keeps the subtraction from wrapping. With 100 bytes in the stream and the
   // position at 60, a request for 46 fails because 60 > 54, before anything is read.
   if (size > stream.getSize() || start > stream.getSize() - size)
      return false;
   if (!stream.readBytes(size, buffer))
      return false;
   return stream.getPosition() - start == size;
}

bool zipSkip(Stream &stream, U32 count)
{
   const U32 position = stream.getPosition();
   if (count > stream.getSize() || position > stream.getSize() - count)
      return false;
   return stream.setPosition(position + count);
}

bool ZipLocalFileHeader::read(Stream &stream)
{
   RecordRead record(stream);
   U8 raw[FixedSize];
   if (!zipReadExactly(stream, FixedSize, raw) || readLittle32(raw) != U32(Signature))
      return false;

   versionNeeded = readLittle16(raw + 4);
   flags = readLittle16(raw + 6);
   compressionMethod = readLittle16(raw + 8);
   modificationTime = readLittle16(raw + 10);
   modificationDate = readLittle16(raw + 12);
   crc32 = readLittle32(raw + 14);
   compressedSize = readLittle32(raw + 18);
   uncompressedSize = readLittle32(raw + 22);
   nameLength = readLittle16(raw + 26);
   extraLength = readLittle16(raw + 28);

   if (!readName(stream, nameLength, name) || !zipSkip(stream, extraLength))
      return false;
   return record.succeed();
}

bool ZipCentralDirFileHeader::read(Stream &stream)
{
   RecordRead record(stream);
   U8 raw[FixedSize];
   if (!zipReadExactly(stream, FixedSize, raw) || readLittle32(raw) != U32(Signature))
      return false;

   versionMadeBy = readLittle16(raw + 4);
   versionNeeded = readLittle16(raw + 6);
   flags = readLittle16(raw + 8);
   compressionMethod = readLittle16(raw + 10);
   modificationTime = readLittle16(raw + 12);
   modificationDate = readLittle16(raw + 14);
   crc32 = readLittle32(raw + 16);
   compressedSize = readLittle32(raw + 20);
   uncompressedSize = readLittle32(raw + 24);
   nameLength = readLittle16(raw + 28);
   extraLength = readLittle16(raw + 30);
   commentLength = readLittle16(raw + 32);
   diskNumberStart = readLittle16(raw + 34);
   internalAttributes = readLittle16(raw + 36);
   externalAttributes = readLittle32(raw + 38);
   localHeaderOffset = readLittle32(raw + 42);

   if (nameLength > ZipMaxNameLength)
   {
      // An overlong name does not fail the record: it is stepped over together with the extra data
      // and comment, so the next header can still be read. nameLength keeps the real length for
      // the caller to test.
      name[0] = 0;
      if (!zipSkip(stream, U32(nameLength) + extraLength + commentLength))
         return false;
   }
   else if (!readName(stream, nameLength, name) || !zipSkip(stream, U32(extraLength) + commentLength))
      return false;
   return record.succeed();
}

bool ZipEndOfCentralDir::read(Stream &stream)
{
   RecordRead record(stream);
   U8 raw[FixedSize];
   if (!zipReadExactly(stream, FixedSize, raw) || readLittle32(raw) != U32(Signature))
      return false;

   diskNumber = readLittle16(raw + 4);
   directoryStartDisk = readLittle16(raw + 6);
   entriesOnThisDisk = readLittle16(raw + 8);
   entriesInTotal = readLittle16(raw + 10);
   directorySize = readLittle32(raw + 12);
   directoryOffset = readLittle32(raw + 16);
   commentLength = readLittle16(raw + 20);

   // A comment length reaching past the stream's end fails the record. ZipAggregate reads this
   // record from the last bytes of the file, so there any nonzero length is refused.
   if (!zipSkip(stream, commentLength))
      return false;
   return record.succeed();
}
