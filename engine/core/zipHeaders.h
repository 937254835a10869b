// The three records of a zip archive that the engine reads: the local file
// header in front of each entry's data, the central directory file header and
// the end of central directory record. All numbers are little-endian.
//
// Local file header (signature 0x04034b50), 30 bytes, then name and extra field:
//    0  U32 signature          14  U32 CRC-32
//    4  U16 version needed     18  U32 compressed size
//    6  U16 flags              22  U32 uncompressed size
//    8  U16 method (0, 8)      26  U16 name length n
//   10  U16 time               28  U16 extra field length m
//   12  U16 date               30  n name, then m extra field, then the data
//
// Central directory file header (signature 0x02014b50), 46 bytes, then name,
// extra field and comment:
//    0  U32 signature          24  U32 uncompressed size
//    4  U16 version made by    28  U16 name length n
//    6  U16 version needed     30  U16 extra field length m
//    8  U16 flags              32  U16 comment length k
//   10  U16 method             34  U16 disk number start
//   12  U16 time               36  U16 internal attributes
//   14  U16 date               38  U32 external attributes
//   16  U32 CRC-32             42  U32 offset of the local header
//   20  U32 compressed size    46  n name, m extra field, k comment
//
// End of central directory record (signature 0x06054b50), 22 bytes, then the
// archive comment:
//    0  U32 signature          10  U16 directory entries in total
//    4  U16 number of this disk 12 U32 directory size
//    6  U16 directory start disk 16 U32 directory offset
//    8  U16 entries on this disk 20 U16 comment length
//
// Each read() checks the signature and that every byte it needs exists; on
// failure it puts the stream back at the record's start and returns false, on
// success it leaves the stream after the record (for a local header: at the
// entry's data). A local header with a name longer than ZipMaxNameLength is
// refused; a central directory header with one is read past, with an empty
// name, so that the entries after it still list.
#pragma once
#include "platform/types.h"

class Stream;

enum
{
   ZipMaxNameLength = 1023,
   // The compression methods the readers know.
   ZipMethodStored = 0,
   ZipMethodDeflate = 8,
};

struct ZipLocalFileHeader
{
   enum
   {
      Signature = 0x04034b50,
      FixedSize = 30,
   };

   U16 versionNeeded;
   U16 flags;
   U16 compressionMethod;
   U16 modificationTime;
   U16 modificationDate;
   U32 crc32;
   U32 compressedSize;
   U32 uncompressedSize;
   U16 nameLength;
   U16 extraLength;
   char name[ZipMaxNameLength + 1];

   bool read(Stream &stream);
};

struct ZipCentralDirFileHeader
{
   enum
   {
      Signature = 0x02014b50,
      FixedSize = 46,
   };

   U16 versionMadeBy;
   U16 versionNeeded;
   U16 flags;
   U16 compressionMethod;
   U16 modificationTime;
   U16 modificationDate;
   U32 crc32;
   U32 compressedSize;
   U32 uncompressedSize;
   U16 nameLength;
   U16 extraLength;
   U16 commentLength;
   U16 diskNumberStart;
   U16 internalAttributes;
   U32 externalAttributes;
   U32 localHeaderOffset;
   // Empty when the stored name is longer than ZipMaxNameLength (nameLength
   // still gives its length).
   char name[ZipMaxNameLength + 1];

   bool read(Stream &stream);
};

struct ZipEndOfCentralDir
{
   enum
   {
      Signature = 0x06054b50,
      FixedSize = 22,
   };

   U16 diskNumber;
   U16 directoryStartDisk;
   U16 entriesOnThisDisk;
   U16 entriesInTotal;
   U32 directorySize;
   U32 directoryOffset;
   U16 commentLength;

   bool read(Stream &stream);
};

// Reads exactly size bytes at the stream's position; false when fewer exist.
bool zipReadExactly(Stream &stream, U32 size, void *buffer);
// Moves the stream on by count bytes; false when that passes its end.
bool zipSkip(Stream &stream, U32 count);
