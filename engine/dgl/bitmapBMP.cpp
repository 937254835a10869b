// The Windows ".bmp" reader: uncompressed 8-bit (palettized) and 24-bit
// images.
//
// File header, 14 bytes, little-endian (no field is used):
//
//   | field       | type |
//   |-------------|------|
//   | type "BM"   | U16  |
//   | file size   | U32  |
//   | reserved    | U16  |
//   | reserved    | U16  |
//   | data offset | U32  |
//
// Information header, 40 bytes:
//
//   | field             | type | notes                          |
//   |-------------------|------|--------------------------------|
//   | header size       | U32  |                                |
//   | width             | S32  | above 0                        |
//   | height            | S32  | above 0: rows are bottom-up    |
//   | planes            | U16  |                                |
//   | bit count         | U16  | 8 or 24                        |
//   | compression       | U32  | 0 (none)                       |
//   | image size        | U32  |                                |
//   | x, y resolution   | S32  | two of them                    |
//   | colours used      | U32  | 8-bit only: 0 means 256        |
//   | colours important | U32  |                                |
//
// For 8-bit images the colour table follows (colours used x blue, green, red,
// reserved), then the rows, bottom row first, each padded to 4 bytes; 24-bit
// pixels are stored blue, green, red.
#include "console/console.h"
#include "dgl/bitmapStreams.h"
#include "dgl/gBitmap.h"
#include "dgl/gPalette.h"

namespace
{
   bool failBMP(GBitmap &bitmap, const char *reason)
   {
      Con::printError("GBitmap::readBMP - %s", reason);
      bitmap.deleteImage();
      return false;
   }
}

bool GBitmap::readBMP(Stream &stream)
{
   deleteImage();

   U16 type = 0, reserved1 = 0, reserved2 = 0, planes = 0, bitCount = 0;
   U32 fileSize = 0, dataOffset = 0, headerSize = 0, compression = 0, imageSize = 0, colorsUsed = 0,
       colorsImportant = 0;
   S32 width = 0, height = 0, xResolution = 0, yResolution = 0;
   const bool headers = stream.read(&type) && stream.read(&fileSize) && stream.read(&reserved1) &&
                        stream.read(&reserved2) && stream.read(&dataOffset) && stream.read(&headerSize) &&
                        stream.read(&width) && stream.read(&height) && stream.read(&planes) &&
                        stream.read(&bitCount) && stream.read(&compression) && stream.read(&imageSize) &&
                        stream.read(&xResolution) && stream.read(&yResolution) && stream.read(&colorsUsed) &&
                        stream.read(&colorsImportant);
   if (!headers)
      return failBMP(*this, "the file ends inside its headers");
   if (bitCount != 8 && bitCount != 24)
      return failBMP(*this, "only 8-bit and 24-bit images are read");
   if (compression != 0)
      return failBMP(*this, "compressed images are not read");
   if (width <= 0 || height <= 0)
      return failBMP(*this, "width and height must be above 0");

   const PixelFormat format = bitCount == 8 ? Palettized : RGB;
   const U32 bytesPerPixel = bytesPerPixelOf(format);
   if (!isSizeAllowed(U32(width), U32(height), bytesPerPixel))
      return failBMP(*this, "the image is too large");

   GPalette *palette = nullptr;
   if (format == Palettized)
   {
      const U32 count = colorsUsed ? colorsUsed : 256;
      if (count > 256)
         return failBMP(*this, "more than 256 colours");
      palette = new GPalette;
      for (U32 i = 0; i < count; i++)
      {
         U8 entry[4];
         if (!stream.readBytes(4, entry))
         {
            delete palette;
            return failBMP(*this, "the file ends inside its colour table");
         }
         palette->getColor(i).set(entry[2], entry[1], entry[0], 255);
      }
   }

   const U32 rowBytes = U32(width) * bytesPerPixel;
   const U32 padding = (4 - rowBytes % 4) % 4;
   if (!BitmapStreams::hasBytesLeft(stream, (rowBytes + padding) * U32(height)))
   {
      delete palette;
      return failBMP(*this, "the file ends inside its rows");
   }

   allocate(U32(width), U32(height), false, format);
   setPalette(palette);
   for (U32 row = 0; row < U32(height); row++)
   {
      U8 *pixels = getPixelAddress(0, U32(height) - 1 - row);
      U8 pad[3];
      if (!stream.readBytes(rowBytes, pixels) || (padding && !stream.readBytes(padding, pad)))
         return failBMP(*this, "the file ends inside its rows");
      if (format == RGB)
         for (U32 x = 0; x < rowBytes; x += 3)
         {
            const U8 blue = pixels[x];
            pixels[x] = pixels[x + 2];
            pixels[x + 2] = blue;
         }
   }
   return true;
}
