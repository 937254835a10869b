// The list of entries of one zip archive, read from its central directory.
//
// Entry names are rooted at the archive's own path without its extension: an
// archive opened as art.zip holding ui/x.png gives the path "art/ui" and the
// name "x.png", both interned case-insensitively. Directory entries and
// entries of methods other than stored (0) and deflate (8) are left out.
//
// A deflated entry that claims more bytes than its compressed data can
// inflate to is left out with a console error.
//
// Only archives without an archive comment are readable: the end record is
// looked for at exactly 22 bytes before the end of the file. Multi-disk
// archives are refused.
#pragma once
#include "core/stringTable.h"
#include "core/tVector.h"
#include "platform/types.h"

class Stream;
struct ZipCentralDirFileHeader;

struct ZipEntry
{
   enum Compression
   {
      Stored = 0,
      Deflate = 1,
   };

   InternedString path;
   InternedString name;
   U32 localHeaderOffset;
   U32 uncompressedSize;
   U32 compressedSize;
   U32 compression;
   // The CRC-32 the archive stores for the entry's data (the usual form,
   // inverted at the end).
   U32 crc32;
};

class ZipAggregate
{
public:
   ZipAggregate();
   ~ZipAggregate();

   // Forgets any previous list, reads the directory of the file at path and
   // closes the file again. False, keeping no path, when the file cannot be
   // opened or its directory cannot be read.
   bool open(const char *path);
   void close();

   // Reads the central directory of an archive held in any stream. On success
   // the stream is left at the end of the directory; on failure it is put
   // back where it was and the list is empty.
   bool readDirectory(Stream &stream);

   const char *getPath() const { return mPath; }
   const Vector<ZipEntry> &entries() const { return mEntries; }

private:
   void addEntry(const ZipCentralDirFileHeader &header);

   char *mPath;
   Vector<ZipEntry> mEntries;

   ZipAggregate(const ZipAggregate &) = delete;
   ZipAggregate &operator=(const ZipAggregate &) = delete;
};
