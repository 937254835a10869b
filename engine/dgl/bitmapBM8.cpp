// The palettized ".bm8" bitmap file.
//
// ".bm8" file, little-endian:
//
//   | field             | type       | notes                                     |
//   |-------------------|------------|-------------------------------------------|
//   | byte size         | U32        | bytes of pixel data at the end            |
//   | width             | U32        |                                           |
//   | height            | U32        |                                           |
//   | bytes per pixel   | U32        | 1                                         |
//   | mip level count N | U32        | 1-12                                      |
//   | mip offsets       | N x U32    | each level's offset in the pixel data     |
//   | palette           | GPalette   | version, type, 1024 colour bytes          |
//   | pixel data        | byte size  | every level, palette indices              |
//
// The result is always Palettized. A file whose size or offsets are not the
// ones its sides and levels give is refused.
#include "console/console.h"
#include "dgl/bitmapStreams.h"
#include "dgl/gBitmap.h"
#include "dgl/gPalette.h"
#include "platform/platformMemory.h"

namespace
{
   bool failBM8(GBitmap &bitmap, const char *reason)
   {
      Con::printError("GBitmap::readBM8 - %s", reason);
      bitmap.deleteImage();
      return false;
   }
}

bool GBitmap::readBM8(Stream &stream)
{
   deleteImage();

   U32 byteSize = 0, width = 0, height = 0, bytesPerPixel = 0, levels = 0;
   if (!stream.read(&byteSize) || !stream.read(&width) || !stream.read(&height) || !stream.read(&bytesPerPixel) ||
       !stream.read(&levels))
      return failBM8(*this, "the file ends inside its header");
   if (bytesPerPixel != 1)
      return failBM8(*this, "bytes per pixel is not 1");
   if (levels < 1 || levels > MaxMipLevels)
      return failBM8(*this, "level count outside 1-12");

   U32 offsets[MaxMipLevels];
   for (U32 i = 0; i < MaxMipLevels; i++)
      offsets[i] = 0xFFFFFFFF;
   for (U32 i = 0; i < levels; i++)
      if (!stream.read(&offsets[i]))
         return failBM8(*this, "the file ends inside its level table");
   if (!isSizeAllowed(width, height, 1) || !isLayoutConsistent(width, height, 1, levels, offsets, byteSize))
      return failBM8(*this, "sides, level count or offsets do not match the pixel bytes");

   GPalette *palette = new GPalette;
   setPalette(palette);
   if (!palette->read(stream))
      return failBM8(*this, "the file ends inside its palette");
   if (!BitmapStreams::hasBytesLeft(stream, byteSize))
      return failBM8(*this, "the file ends inside its pixels");

   mFormat = Palettized;
   mBytesPerPixel = 1;
   mByteSize = byteSize;
   mBits = static_cast<U8 *>(memoryAlloc(byteSize, true));
   if (!stream.readBytes(byteSize, mBits))
      return failBM8(*this, "the file ends inside its pixels");
   mWidth = width;
   mHeight = height;
   mNumMipLevels = levels;
   memCopy(mMipOffsets, offsets, sizeof(offsets));
   return true;
}
