// The engine's mip-mapped bitmap file: a bitmap with every level exactly as it
// lies in memory, so it loads without filtering.
//
// ".dbm" file, little-endian, version 3:
//
//   | field           | type        | notes                                          |
//   |-----------------|-------------|------------------------------------------------|
//   | version         | U32         | written as 3; any value is read the same way   |
//   | pixel format    | U32         | GBitmap::PixelFormat (0-7)                     |
//   | byte size S     | U32         | bytes of every level together                  |
//   | pixel data      | S bytes     | every level, level 0 first                     |
//   | width           | U32         | level 0                                        |
//   | height          | U32         | level 0                                        |
//   | mip level count | U32         | 1-12                                           |
//   | mip offsets     | 12 x U32    | all 12 slots; those past the count as held     |
//   | palette record  | GPalette    | only for Palettized (0)                        |
//
// The reader refuses a file whose size, level count or offsets are not the
// ones its format and sides give (see GBitmap::isLayoutConsistent).
#include "console/console.h"
#include "dgl/bitmapStreams.h"
#include "dgl/gBitmap.h"
#include "dgl/gPalette.h"
#include "platform/platformMemory.h"

namespace
{
   enum
   {
      DbmVersion = 3,
   };

   bool failDBM(GBitmap &bitmap, const char *reason)
   {
      Con::printError("GBitmap::readDBM - %s", reason);
      bitmap.deleteImage();
      return false;
   }
}

bool GBitmap::readDBM(Stream &stream)
{
   deleteImage();

   U32 version = 0, format = 0, byteSize = 0;
   if (!stream.read(&version) || !stream.read(&format) || !stream.read(&byteSize))
      return failDBM(*this, "the file ends inside its header");
   if (format > Luminance)
      return failDBM(*this, "unknown pixel format");
   if (byteSize == 0 || byteSize > U32(MaxBytes) || !BitmapStreams::hasBytesLeft(stream, byteSize))
      return failDBM(*this, "pixel byte size does not fit the file");

   mFormat = PixelFormat(format);
   mBytesPerPixel = bytesPerPixelOf(format);
   mByteSize = byteSize;
   mBits = static_cast<U8 *>(memoryAlloc(byteSize, true));
   if (!stream.readBytes(byteSize, mBits))
      return failDBM(*this, "the file ends inside its pixels");

   U32 width = 0, height = 0, levels = 0;
   bool ok = stream.read(&width) && stream.read(&height) && stream.read(&levels);
   for (U32 &offset : mMipOffsets)
      ok = ok && stream.read(&offset);
   if (!ok)
      return failDBM(*this, "the file ends inside its level table");
   if (!isSizeAllowed(width, height, mBytesPerPixel) ||
       !isLayoutConsistent(width, height, mBytesPerPixel, levels, mMipOffsets, byteSize))
      return failDBM(*this, "sides, level count or offsets do not match the pixel bytes");
   mWidth = width;
   mHeight = height;
   mNumMipLevels = levels;

   if (mFormat == Palettized)
   {
      GPalette *palette = new GPalette;
      setPalette(palette);
      if (!palette->read(stream))
         return failDBM(*this, "the file ends inside its palette");
   }
   return true;
}

bool GBitmap::writeDBM(Stream &stream) const
{
   bool ok = stream.write(U32(DbmVersion)) && stream.write(U32(mFormat)) && stream.write(mByteSize) &&
             stream.writeBytes(mByteSize, mBits) && stream.write(mWidth) && stream.write(mHeight) &&
             stream.write(mNumMipLevels);
   for (U32 offset : mMipOffsets)
      ok = ok && stream.write(offset);
   if (ok && mFormat == Palettized)
   {
      if (mPalette)
         ok = mPalette->write(stream);
      else
      {
         GPalette blank;
         ok = blank.write(stream);
      }
   }
   return ok;
}
