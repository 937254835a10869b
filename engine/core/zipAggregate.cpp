/*
 * Turns a zip's central directory into a list of entries with interned folder and file names. open
 * stores the path and hands the file to readDirectory, which finds the end record, seeks to the
 * directory and passes each header to addEntry. addEntry filters the headers and builds the names
 * from mPath, so the path must be set before the directory is read. A rejected entry is skipped
 * and reading goes on, but an unreadable header fails the whole directory.
 */
#include "core/zipAggregate.h"

#include "console/console.h"
#include "core/fileStream.h"
#include "core/zipHeaders.h"
#include "platform/platformMemory.h"
#include "platform/platformString.h"

namespace
{
   enum
   {
      FullNameSize = 1024,
      // No compressed byte of deflate data inflates to more than this many.
      MaxDeflateRatio = 1032,
   };

   bool isSeparator(char c)
   {
      return c == '/' || c == '\\';
   }

   /// Whether an entry's name would list outside the archive's folder: an
   /// absolute name ("/abs.cs", "C:/x.cs") or one with a ".." step.
   bool leavesTheArchive(const char *name)
   {
      // The test of name[0] keeps an empty name from being read past its terminator.
      if (isSeparator(name[0]) || (name[0] && name[1] == ':'))
         return true;
      // Compares whole steps, so ui/../x.cs is caught at its second step while a..b/x.cs passes,
      // its first step being four characters long.
      for (const char *step = name; *step;)
      {
         const char *end = step;
         while (*end && !isSeparator(*end))
            end++;
         if (end - step == 2 && step[0] == '.' && step[1] == '.')
            return true;
         step = *end ? end + 1 : end;
      }
      return false;
   }
}

ZipAggregate::ZipAggregate() : mPath(nullptr)
{
}

ZipAggregate::~ZipAggregate()
{
   close();
}

void ZipAggregate::close()
{
   mEntries.clear();
   memoryFree(mPath);
   mPath = nullptr;
}

bool ZipAggregate::open(const char *path)
{
   close();
   if (!path)
      return false;
   mPath = strDuplicate(path);

   FileStream stream;
   if (!stream.open(path, File::Read) || !readDirectory(stream))
   {
      close();
      return false;
   }
   stream.close();
   return true;
}

bool ZipAggregate::readDirectory(Stream &stream)
{
   // The steps of the condition below depend on their order: the size test keeps the subtraction
   // from wrapping, and the directory offset is usable only once end.read has succeeded.
   const U32 start = stream.getPosition();
   const U32 size = stream.getSize();
   ZipEndOfCentralDir end;
   if (size < U32(ZipEndOfCentralDir::FixedSize) || !stream.setPosition(size - ZipEndOfCentralDir::FixedSize) ||
       !end.read(stream) || end.diskNumber != end.directoryStartDisk ||
       end.entriesOnThisDisk != end.entriesInTotal || !stream.setPosition(end.directoryOffset))
   {
      stream.setPosition(start);
      return false;
   }

   ZipCentralDirFileHeader header;
   for (U32 i = 0; i < end.entriesInTotal; i++)
   {
      if (!header.read(stream))
      {
         stream.setPosition(start);
         // Entries added before the bad header are dropped too, so no partial list remains.
         mEntries.clear();
         return false;
      }
      addEntry(header);
   }
   return true;
}

void ZipAggregate::addEntry(const ZipCentralDirFileHeader &header)
{
   // The header's read skips an overlong name and leaves it empty, so the stored length is tested
   // first; the empty-name test below would drop the entry without a warning.
   if (header.nameLength > ZipMaxNameLength)
   {
      Con::printWarning("Zip entry name of %u bytes in %s is too long; entry skipped.", U32(header.nameLength),
                        mPath ? mPath : "");
      return;
   }
   const char *entryName = header.name;
   const U32 entryLength = strLength(entryName);
   if (entryLength == 0)
      return;
   if (entryName[entryLength - 1] == '/' && header.compressedSize == 0 && header.uncompressedSize == 0)
      return;

   U32 compression;
   if (header.compressionMethod == ZipMethodDeflate)
      compression = ZipEntry::Deflate;
   else if (header.compressionMethod == ZipMethodStored)
      compression = ZipEntry::Stored;
   else
      return;

   // A size that the compressed bytes cannot hold marks a damaged directory;
   // readers would only allocate for it.
   if (compression == ZipEntry::Deflate &&
       U64(header.uncompressedSize) > (U64(header.compressedSize) + 1) * MaxDeflateRatio)
   {
      // Ten compressed bytes allow (10 + 1) * 1032 = 11352 bytes, so a claim of 11353 ends here.
      // The product is taken in 64 bits because it can exceed 32.
      Con::printError("Zip entry '%s' claims %u bytes from %u compressed bytes; left out.", entryName,
                      header.uncompressedSize, header.compressedSize);
      return;
   }

   if (leavesTheArchive(entryName))
   {
      Con::printWarning("Zip entry '%s' in %s names a place outside its archive; entry skipped.", entryName,
                        mPath ? mPath : "");
      return;
   }

   // The archive's path without its extension, '/', the entry's name.
   char fullName[FullNameSize];
   const char *archivePath = mPath ? mPath : "";
   U32 stemLength = strLength(archivePath);
   const char *dot = strFindLastChar(archivePath, '.');
   const char *slash = strFindLastChar(archivePath, '/');
   // A dot counts as an extension only after the last slash: mods.v2/art.zip becomes mods.v2/art,
   // and mods.v2/art stays whole.
   if (dot && (!slash || dot > slash))
      stemLength = U32(dot - archivePath);
   // Equality is refused as well, since the terminator needs a byte: a stem of 3 leaves room for
   // an entry name of 1019.
   if (stemLength + 1 + entryLength >= U32(FullNameSize))
   {
      Con::printWarning("Zip entry name of %u bytes in %s is too long; entry skipped.", entryLength, archivePath);
      return;
   }
   memCopy(fullName, archivePath, stemLength);
   fullName[stemLength] = '/';
   memCopy(fullName + stemLength + 1, entryName, entryLength + 1);
   for (char *c = fullName + stemLength + 1; *c; c++)
      if (*c == '\\')
         *c = '/';

   // Never null, because a '/' was written after the stem. An empty last part means the name ended
   // in a separator, possibly a backslash converted just above.
   char *split = strFindLastChar(fullName, '/');
   if (split[1] == 0)
      return;
   *split = 0;

   ZipEntry entry;
   entry.path = StringTable->insert(fullName);
   entry.name = StringTable->insert(split + 1);
   entry.localHeaderOffset = header.localHeaderOffset;
   entry.uncompressedSize = header.uncompressedSize;
   entry.compressedSize = header.compressedSize;
   entry.compression = compression;
   entry.crc32 = header.crc32;
   mEntries.pushBack(entry);
}
