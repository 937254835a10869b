// Portable and processor-specific bitmap mip routines and their table.
#include "platform/platformMipFilters.h"
#include "platform/platformCPU.h"
#include <cstring>

namespace
{

U32 halved(U32 size)
{
   return size > 1 ? size / 2 : 1;
}

// The 2x2 byte filter shared by RGB, RGBA and the processor RGB routine:
// each channel is (sum of four bytes + bias) >> 2. A one-pixel-tall level
// pairs its row with itself.
void filterByteBoxes(const U8 *source, U8 *destination, U32 sourceHeight, U32 sourceWidth, U32 channels,
                     U32 bias)
{
   const U32 stride = sourceHeight > 1 ? sourceWidth * channels : 0;
   const U32 outHeight = halved(sourceHeight);
   const U32 outWidth = sourceWidth / 2;
   for (U32 y = 0; y < outHeight; y++)
   {
      const U8 *top = source + 2 * y * stride;
      const U8 *bottom = top + stride;
      for (U32 x = 0; x < outWidth; x++)
      {
         const U32 left = 2 * x * channels;
         const U32 right = left + channels;
         for (U32 c = 0; c < channels; c++)
            *destination++ = U8((top[left + c] + top[right + c] + bottom[left + c] + bottom[right + c] + bias) >> 2);
      }
   }
}

// A one-pixel-wide level averages pairs of rows, rounding; a single pixel
// pairs with itself.
void filterByteColumn(const U8 *source, U8 *destination, U32 sourceHeight, U32 channels)
{
   const U32 stride = sourceHeight > 1 ? channels : 0;
   const U32 outHeight = halved(sourceHeight);
   for (U32 k = 0; k < outHeight; k++)
   {
      const U8 *a = source + 2 * k * stride;
      const U8 *b = a + stride;
      for (U32 c = 0; c < channels; c++)
         *destination++ = U8((a[c] + b[c] + 1) >> 1);
   }
}

void filterBytes(const U8 *source, U8 *destination, U32 sourceHeight, U32 sourceWidth, U32 channels)
{
   if (sourceWidth == 1)
      filterByteColumn(source, destination, sourceHeight, channels);
   else
      filterByteBoxes(source, destination, sourceHeight, sourceWidth, channels, 2);
}

U16 pack5551(U32 red, U32 green, U32 blue)
{
   return U16((red << 11) | (green << 6) | (blue << 1));
}

U16 packRGB(const U8 *pixel)
{
   return U16(((pixel[0] >> 3) << 11) | ((pixel[1] >> 3) << 6) | ((pixel[2] >> 3) << 1) | 1);
}

// Written as bytes: the words of the converted buffer need no alignment.
void storeWord(U8 *at, U16 value)
{
   std::memcpy(at, &value, sizeof(value));
}

} // namespace

MipFilterTable mipFilterTable = {
   mipFilter5551,
   mipFilterRGB,
   mipFilterRGBA,
   mipFilterPalettized,
   convertRGBTo5551,
};

void mipFilterRGB(const U8 *source, U8 *destination, U32 sourceHeight, U32 sourceWidth)
{
   filterBytes(source, destination, sourceHeight, sourceWidth, 3);
}

void mipFilterRGBA(const U8 *source, U8 *destination, U32 sourceHeight, U32 sourceWidth)
{
   filterBytes(source, destination, sourceHeight, sourceWidth, 4);
}

void mipFilterPalettized(const U8 *, U8 *destination, U32 sourceHeight, U32 sourceWidth)
{
   std::memset(destination, 0, halved(sourceWidth) * halved(sourceHeight));
}

void convertRGBTo5551(U8 *pixels, U32 pixelCount)
{
   // Each word is written at or before the bytes of its own pixel, so the
   // output never overtakes the input.
   for (U32 i = 0; i < pixelCount; i++)
      storeWord(pixels + 2 * i, packRGB(pixels + 3 * i));
}

void mipFilter5551(const U16 *source, U16 *destination, U32 sourceHeight, U32 sourceWidth)
{
   const U32 stride = sourceHeight > 1 ? sourceWidth : 0;
   const U32 outHeight = halved(sourceHeight);
   // A one-pixel-wide level uses its column twice.
   const U32 columnStep = sourceWidth > 1 ? 1 : 0;
   const U32 outWidth = halved(sourceWidth);
   for (U32 y = 0; y < outHeight; y++)
   {
      const U16 *top = source + 2 * y * stride;
      const U16 *bottom = top + stride;
      for (U32 x = 0; x < outWidth; x++)
      {
         const U32 left = 2 * x * columnStep;
         const U32 right = left + columnStep;
         const U16 p[4] = {top[left], top[right], bottom[left], bottom[right]};
         U32 red = 0, green = 0, blue = 0;
         for (U16 pixel : p)
         {
            red += (pixel >> 11) & 0x1F;
            green += (pixel >> 6) & 0x1F;
            blue += (pixel >> 1) & 0x1F;
         }
         *destination++ = pack5551(red / 4, green / 4, blue / 4);
      }
   }
}

void mipFilterRGBMMX(const U8 *source, U8 *destination, U32 sourceHeight, U32 sourceWidth)
{
   if (sourceHeight == 1 || sourceWidth < 4)
      mipFilterRGB(source, destination, sourceHeight, sourceWidth);
   else
      filterByteBoxes(source, destination, sourceHeight, sourceWidth, 3, 0);
}

void convertRGBTo5551MMX(U8 *pixels, U32 pixelCount)
{
   // Pairs of pixels at a time; an odd last pixel alone. Only the pixels' own
   // bytes are read.
   U32 i = 0;
   for (; i + 1 < pixelCount; i += 2)
   {
      U16 first = packRGB(pixels + 3 * i);
      U16 second = packRGB(pixels + 3 * i + 3);
      storeWord(pixels + 2 * i, first);
      storeWord(pixels + 2 * i + 2, second);
   }
   if (i < pixelCount)
      storeWord(pixels + 2 * i, packRGB(pixels + 3 * i));
}

void installMipFilters()
{
   mipFilterTable.filterRGB5551 = mipFilter5551;
   mipFilterTable.filterRGB = mipFilterRGB;
   if (processorInfo.properties & ProcessorPropertyMMX)
   {
      mipFilterTable.filterRGB = mipFilterRGBMMX;
      mipFilterTable.convertRGBTo5551 = convertRGBTo5551MMX;
   }
}
