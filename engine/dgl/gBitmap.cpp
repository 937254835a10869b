// Bitmap storage, the mip chain and pixel access.
#include "dgl/gBitmap.h"

#include "console/console.h"
#include "dgl/gPalette.h"
#include "platform/platformMemory.h"
#include "platform/platformMipFilters.h"

U32 GBitmap::smJpegQuality = 90;

namespace
{
   inline U32 atLeastOne(U32 side) { return side ? side : 1; }
}

GBitmap::GBitmap()
   : mFormat(RGB), mBits(nullptr), mByteSize(0), mWidth(0), mHeight(0), mBytesPerPixel(0), mNumMipLevels(0),
     mPalette(nullptr)
{
   // Marks the levels as having no offset yet. chainLayout fills just the slots of the levels it
   // makes, so slots past the level count mean nothing.
   for (U32 &offset : mMipOffsets)
      offset = 0xFFFFFFFF;
}

// Delegating first sets mBits to null, which allocate needs: it treats a non-null buffer as old
// pixels to copy and free.
GBitmap::GBitmap(U32 width, U32 height, bool extrudeMips, PixelFormat format) : GBitmap()
{
   allocate(width, height, extrudeMips, format);
}

GBitmap::GBitmap(const GBitmap &other) : GBitmap()
{
   if (other.mPalette)
   {
      // Each bitmap deletes its palette, so the copy needs one of its own; a shared pointer would
      // be deleted twice.
      mPalette = new GPalette;
      mPalette->setPaletteType(other.mPalette->getPaletteType());
      memCopy(mPalette->getColors(), other.mPalette->getColors(), sizeof(ColorI) * GPalette::ColorCount);
   }
   mFormat = other.mFormat;
   mByteSize = other.mByteSize;
   if (other.mBits)
   {
      mBits = static_cast<U8 *>(memoryAlloc(mByteSize ? mByteSize : 1, true));
      memCopy(mBits, other.mBits, mByteSize);
   }
   mWidth = other.mWidth;
   mHeight = other.mHeight;
   mBytesPerPixel = other.mBytesPerPixel;
   mNumMipLevels = other.mNumMipLevels;
   memCopy(mMipOffsets, other.mMipOffsets, sizeof(mMipOffsets));
}

GBitmap::~GBitmap()
{
   deleteImage();
}

U32 GBitmap::bytesPerPixelOf(U32 format)
{
   switch (format)
   {
      case RGB:
         return 3;
      case RGBA:
         return 4;
      case RGB565:
      case RGB5551:
         return 2;
      default:
         return 1;
   }
}

bool GBitmap::isSizeAllowed(U32 width, U32 height, U32 bytesPerPixel)
{
   if (width == 0 || height == 0 || width > MaxSide || height > MaxSide)
      return false;
   // The product is taken in 64 bits and the limit is inclusive: 8192 x 8192 RGBA is exactly 256
   // MiB and passes, while 16384 x 16384 RGB is refused.
   return U64(width) * height * bytesPerPixel <= U64(MaxBytes);
}

// Lays the levels out one straight after another. For 4x2 RGB with mips, level 0 takes 24 bytes,
// 2x1 takes 6 and 1x1 takes 3, so the offsets are 0, 24, 30, the count is 3 and the size 33. The
// side limit of 2048 gives at most 12 levels, which just fill the offsets array.
U32 GBitmap::chainLayout(U32 width, U32 height, bool extrudeMips, U32 bytesPerPixel, U32 *offsets,
                         U32 *levelCount)
{
   U32 w = atLeastOne(width), h = atLeastOne(height);
   U32 count = 1;
   offsets[0] = 0;
   U32 size = w * h * bytesPerPixel;
   if (extrudeMips && w <= MaxChainSide && h <= MaxChainSide)
   {
      // At least one step: a 1x1 bitmap gets a second 1x1 level.
      do
      {
         // Uses the sides of the level above, so it must come before the halving; the size below
         // adds the new level and must come after it.
         offsets[count] = offsets[count - 1] + w * h * bytesPerPixel;
         if (w > 1)
            w >>= 1;
         if (h > 1)
            h >>= 1;
         count++;
         size += w * h * bytesPerPixel;
      } while (w != 1 || h != 1);
   }
   *levelCount = count;
   return size;
}

bool GBitmap::isLayoutConsistent(U32 width, U32 height, U32 bytesPerPixel, U32 levelCount, const U32 *offsets,
                                 U32 byteSize)
{
   if (levelCount < 1 || levelCount > MaxMipLevels || offsets[0] != 0)
      return false;
   // Summed in 64 bits, so that large stored sides are less able to wrap round to a matching
   // 32-bit size.
   U64 end = 0;
   for (U32 level = 0; level < levelCount; level++)
   {
      if (offsets[level] != end)
         return false;
      const U64 w = atLeastOne(atLeastOne(width) >> level), h = atLeastOne(atLeastOne(height) >> level);
      end += w * h * bytesPerPixel;
   }
   // The chain need not reach 1x1: 4x4 RGB with two levels, offsets 0 and 48 and size 60, is
   // accepted.
   return end == byteSize;
}

void GBitmap::deleteImage()
{
   memoryFree(mBits);
   // getColor, setColor and copyRect test this null and refuse to work. The offsets and bytes per
   // pixel stay as they were until the next allocate.
   mBits = nullptr;
   delete mPalette;
   mPalette = nullptr;
   mByteSize = 0;
   mWidth = 0;
   mHeight = 0;
   mNumMipLevels = 0;
}

void GBitmap::allocate(U32 width, U32 height, bool extrudeMips, PixelFormat format)
{
   U8 *oldBits = mBits;
   const U32 oldSize = mByteSize;

   mFormat = format;
   mWidth = width;
   mHeight = height;
   mBytesPerPixel = bytesPerPixelOf(format);
   // This reports but does not stop: chainLayout then gives level 0 alone and the allocation goes
   // ahead.
   if (extrudeMips && (atLeastOne(width) > MaxChainSide || atLeastOne(height) > MaxChainSide))
      Con::printError("GBitmap::allocate - a %ux%u bitmap has no mip chain (sides of at most %u)", width,
                      height, U32(MaxChainSide));
   mByteSize = chainLayout(width, height, extrudeMips, mBytesPerPixel, mMipOffsets, &mNumMipLevels);

   mBits = static_cast<U8 *>(memoryAlloc(mByteSize ? mByteSize : 1, true));
   memSet(mBits, 0xFF, mByteSize);
   if (oldBits)
   {
      // Raw bytes are kept, not a rescaled picture. With size and format unchanged, level 0
      // occupies the same leading bytes, which is how buildMips adds a chain without losing the
      // image.
      memCopy(mBits, oldBits, oldSize < mByteSize ? oldSize : mByteSize);
      memoryFree(oldBits);
   }
}

void GBitmap::buildMips(bool)
{
   // For a side above MaxChainSide the count is still 1 afterwards, and the loop below does
   // nothing.
   if (mNumMipLevels == 1)
      allocate(mWidth, mHeight, true, mFormat);

   // Written as i + 1 so that a count of 0, after deleteImage, ends the loop at once; count - 1
   // would wrap.
   for (U32 i = 0; i + 1 < mNumMipLevels; i++)
   {
      const U32 w = getMipWidth(i), h = getMipHeight(i);
      // Taken after allocate, which may have moved the buffer. Levels go from large to small
      // because each is the source of the next.
      U8 *source = getBits(i);
      U8 *destination = getBits(i + 1);
      switch (mFormat)
      {
         case Palettized:
            // The filters take the source level's sides, height before width.
            mipFilterTable.filterPalettized(source, destination, h, w);
            break;
         case RGB:
            mipFilterTable.filterRGB(source, destination, h, w);
            break;
         case RGBA:
            mipFilterTable.filterRGBA(source, destination, h, w);
            break;
         case RGB5551:
            mipFilterTable.filterRGB5551(reinterpret_cast<const U16 *>(source), reinterpret_cast<U16 *>(destination),
                                         h, w);
            break;
         default:
            // Intensity, Alpha, RGB565 and Luminance levels keep what
            // allocation left.
            break;
      }
   }
}

U32 GBitmap::getMipWidth(U32 level) const
{
   // Shifting a 32-bit value by 32 or more is undefined, so such levels skip the shift and end up
   // as 1. A width of 10 gives 2 at level 2 and 1 at level 4.
   const U32 w = level < 32 ? atLeastOne(mWidth) >> level : 0;
   return atLeastOne(w);
}

U32 GBitmap::getMipHeight(U32 level) const
{
   const U32 h = level < 32 ? atLeastOne(mHeight) >> level : 0;
   return atLeastOne(h);
}

// Nothing is checked here: the caller must pass a level that exists and a pixel inside it. In a
// 4x2 RGB chain, pixel (1, 0) of level 1 lies at 24 + 3 = byte 27.
U8 *GBitmap::getPixelAddress(U32 x, U32 y, U32 level)
{
   return mBits + mMipOffsets[level] + (y * getMipWidth(level) + x) * mBytesPerPixel;
}

const U8 *GBitmap::getPixelAddress(U32 x, U32 y, U32 level) const
{
   return mBits + mMipOffsets[level] + (y * getMipWidth(level) + x) * mBytesPerPixel;
}

bool GBitmap::getColor(U32 x, U32 y, ColorI &color) const
{
   if (!mBits || x >= atLeastOne(mWidth) || y >= atLeastOne(mHeight))
      return false;
   // A palettized pixel is just an index, so without a palette there is no colour to return.
   if (mFormat == Palettized && !mPalette)
      return false;

   const U8 *pixel = getPixelAddress(x, y);
   switch (mFormat)
   {
      case Palettized:
         color = mPalette->getColor(pixel[0]);
         return true;
      case Intensity:
      case Alpha:
      case Luminance:
         color.set(pixel[0], pixel[0], pixel[0], pixel[0]);
         return true;
      case RGB:
         color.set(pixel[0], pixel[1], pixel[2], 255);
         return true;
      case RGBA:
         color.set(pixel[0], pixel[1], pixel[2], pixel[3]);
         return true;
      case RGB5551:
      {
         // Joined from single bytes, low byte first, so the result does not depend on the
         // machine's byte order.
         const U16 word = U16(pixel[0] | (pixel[1] << 8));
         // Red, green and blue come back as raw five-bit values, 0..31, and alpha as 0 or 255: the
         // word 0xF801 gives red 31, green 0, blue 0, alpha 255.
         color.set(U8(word >> 11), U8((word >> 6) & 31), U8((word >> 1) & 31), (word & 1) ? 255 : 0);
         return true;
      }
      default:
         return false;
   }
}

bool GBitmap::setColor(U32 x, U32 y, const ColorI &color)
{
   if (!mBits || x >= atLeastOne(mWidth) || y >= atLeastOne(mHeight))
      return false;

   U8 *pixel = getPixelAddress(x, y);
   switch (mFormat)
   {
      case Intensity:
      case Alpha:
      case Luminance:
         // One-byte formats store alpha and ignore red, green and blue; getColor returns that byte
         // in all four components.
         pixel[0] = color.alpha;
         return true;
      case RGB:
         pixel[0] = color.red;
         pixel[1] = color.green;
         pixel[2] = color.blue;
         return true;
      case RGBA:
         pixel[0] = color.red;
         pixel[1] = color.green;
         pixel[2] = color.blue;
         pixel[3] = color.alpha;
         return true;
      case RGB5551:
      {
         // The inverse of getColor's unpacking, which expects components of 0..31: just the low
         // five bits are kept, so 32 becomes 0. Red 31 with a non-zero alpha packs to 0xF801,
         // stored as 0x01, 0xF8.
         const U32 word = ((((U32(color.red) & 31) << 5 | (U32(color.green) & 31)) << 5 | (U32(color.blue) & 31))
                           << 1) |
                          (color.alpha ? 1 : 0);
         pixel[0] = U8(word);
         pixel[1] = U8(word >> 8);
         return true;
      }
      default:
         // Palettized pixels hold indices, which a colour does not name;
         // RGB565 is never produced.
         return false;
   }
}

bool GBitmap::getColorBGR(U32 x, U32 y, ColorI &color) const
{
   if (!getColor(x, y, color))
      return false;
   const U8 red = color.red;
   color.red = color.blue;
   color.blue = red;
   return true;
}

void GBitmap::copyRect(const GBitmap &source, const RectI &sourceRect, const Point2I &destination)
{
   if (source.mFormat != mFormat || !source.mBits || !mBits || sourceRect.extent.y <= 0 || sourceRect.extent.x <= 0)
      return;
   if (sourceRect.point.x < 0 || sourceRect.point.y < 0 || destination.x < 0 || destination.y < 0)
      return;
   // Widened before adding, so a point and an extent near the S32 limit cannot overflow the sums
   // below.
   const U64 sx = U32(sourceRect.point.x), sy = U32(sourceRect.point.y);
   const U64 w = U32(sourceRect.extent.x), h = U32(sourceRect.extent.y);
   const U64 dx = U32(destination.x), dy = U32(destination.y);
   // There is no clipping: a rectangle that sticks out by one pixel, here or in the destination,
   // copies nothing.
   if (sx + w > atLeastOne(source.mWidth) || sy + h > atLeastOne(source.mHeight))
      return;
   if (dx + w > atLeastOne(mWidth) || dy + h > atLeastOne(mHeight))
      return;

   const U32 rowBytes = U32(w) * mBytesPerPixel;
   // Copied row by row, because the two bitmaps may differ in width. For palettized images the
   // indices are copied and the palettes left alone.
   for (U32 row = 0; row < h; row++)
      memCopy(getPixelAddress(U32(dx), U32(dy) + row), source.getPixelAddress(U32(sx), U32(sy) + row), rowBytes);
}

void GBitmap::setPalette(GPalette *palette)
{
   // Without this test, setting the current palette again would delete it and keep the dead
   // pointer. Passing null removes the palette.
   if (palette == mPalette)
      return;
   delete mPalette;
   mPalette = palette;
}
