// GBitmap: an image in memory, in one pixel format, with its level 0 and an
// optional chain of smaller mip levels in one buffer, and a palette for
// palettized images. The file readers and writers fill and read it, the
// texture manager uploads it, fonts and generated images draw into it.
//
// Invariants a caller must know:
// - Level k is max(1, width >> k) by max(1, height >> k) pixels; a stored
//   side of 0 behaves as 1 wherever it is used for addressing.
// - Rows are stored top row first; pixel (x, y) of level k lies at
//   offset[k] + (y * levelWidth + x) * bytesPerPixel.
// - A chain goes down to 1x1 and holds at most MaxMipLevels levels: a bitmap
//   whose larger side is above MaxChainSide keeps level 0 alone.
// - Readers refuse files whose sides exceed MaxSide or whose pixel bytes
//   exceed MaxBytes (see isSizeAllowed) before they allocate anything.
// - The palette belongs to the bitmap and goes with it.
// - PNG reading and writing take all their memory from the scratch arena:
//   without ScratchArena::init they fail.
#pragma once
#include "core/resManager.h"
#include "math/mathColor.h"
#include "math/mathRect.h"
#include "platform/types.h"

class GPalette;
class Stream;

class GBitmap : public ResourceInstance
{
public:
   enum PixelFormat
   {
      Palettized = 0,
      Intensity = 1,
      RGB = 2,
      RGBA = 3,
      Alpha = 4,
      RGB565 = 5,
      RGB5551 = 6,
      Luminance = 7,
   };

   enum
   {
      MaxMipLevels = 12,
      MaxChainSide = 2048,
      MaxSide = 16384,
      MaxBytes = 256u << 20,
   };

   GBitmap();
   GBitmap(U32 width, U32 height, bool extrudeMips = false, PixelFormat format = RGB);
   GBitmap(const GBitmap &other);
   ~GBitmap() override;

   // Bytes per pixel of a format value; values outside the enumeration
   // take 1.
   static U32 bytesPerPixelOf(U32 format);
   // Whether a reader may allocate an image of this size: both sides
   // 1..MaxSide and width * height * bytesPerPixel at most MaxBytes.
   static bool isSizeAllowed(U32 width, U32 height, U32 bytesPerPixel);
   // The level count and byte size that allocate gives a size and format,
   // with each level's offset in offsets (MaxMipLevels slots).
   static U32 chainLayout(U32 width, U32 height, bool extrudeMips, U32 bytesPerPixel, U32 *offsets,
                          U32 *levelCount);
   // Whether stored level offsets and a byte size are the ones allocate
   // gives: level 0 at 0, each level straight after the one above it, and
   // the byte size ending at the last level; 1..MaxMipLevels levels.
   static bool isLayoutConsistent(U32 width, U32 height, U32 bytesPerPixel, U32 levelCount, const U32 *offsets,
                                  U32 byteSize);

   // Frees the pixels and the palette; sizes and level count become 0, the
   // format stays.
   void deleteImage();
   // (Re)allocates for the size and format, every byte 0xFF, then copies
   // the leading bytes of the old buffer back. The palette is untouched.
   void allocate(U32 width, U32 height, bool extrudeMips = false, PixelFormat format = RGB);
   // Makes the chain when absent and filters each level from the one above.
   void buildMips(bool unused = false);

   U32 getMipWidth(U32 level) const;
   U32 getMipHeight(U32 level) const;
   U8 *getPixelAddress(U32 x, U32 y, U32 level = 0);
   const U8 *getPixelAddress(U32 x, U32 y, U32 level = 0) const;
   U8 *getBits(U32 level = 0) { return mBits + mMipOffsets[level]; }
   const U8 *getBits(U32 level = 0) const { return mBits + mMipOffsets[level]; }
   U32 getMipOffset(U32 level) const { return mMipOffsets[level]; }

   bool getColor(U32 x, U32 y, ColorI &color) const;
   bool setColor(U32 x, U32 y, const ColorI &color);
   bool getColorBGR(U32 x, U32 y, ColorI &color) const;
   // Copies sourceRect of the source's level 0 to destination in this
   // bitmap's level 0; nothing when the formats differ or it does not fit.
   void copyRect(const GBitmap &source, const RectI &sourceRect, const Point2I &destination);

   PixelFormat getFormat() const { return mFormat; }
   U32 getWidth() const { return mWidth; }
   U32 getHeight() const { return mHeight; }
   U32 getBytesPerPixel() const { return mBytesPerPixel; }
   U32 getNumMipLevels() const { return mNumMipLevels; }
   U32 getByteSize() const { return mByteSize; }
   GPalette *getPalette() const { return mPalette; }
   // Takes the palette (deleting the old one).
   void setPalette(GPalette *palette);

   // Files (the layouts are beside each reader). Readers expect an empty
   // bitmap and a stream at the file's first byte; they print a console
   // error and return false on a file they cannot read.
   bool readBM8(Stream &stream);
   bool readBMP(Stream &stream);
   bool readGIF(Stream &stream);
   bool readJPEG(Stream &stream);
   bool readPNG(Stream &stream);
   bool readDBM(Stream &stream);
   // Writers return false for a format or size they do not write and when
   // the stream refuses bytes.
   bool writeJPEG(Stream &stream) const;
   bool writePNG(Stream &stream, bool exhaustive = false) const;
   bool writePNGWithSettings(Stream &stream, U32 zlibLevel, U32 zlibStrategy, U32 filterSet) const;
   bool writeDBM(Stream &stream) const;

   // The JPEG writer's quality, 0-100 (90 at start).
   static U32 smJpegQuality;

private:
   PixelFormat mFormat;
   U8 *mBits;
   U32 mByteSize;
   U32 mWidth;
   U32 mHeight;
   U32 mBytesPerPixel;
   U32 mNumMipLevels;
   U32 mMipOffsets[MaxMipLevels];
   GPalette *mPalette;

   GBitmap &operator=(const GBitmap &) = delete;
};
