// The ".gif" reader, over giflib and the engine's streams: the first image of
// the file, placed on the logical screen.
//
// The screen is RGBA when its background colour index is non-zero (pixels of
// that index become (0, 0, 0, 0), all others opaque), else RGB. Interlaced
// images are put back in row order. An image that does not lie inside the
// screen, or an index beyond its colour map, is refused; screen pixels the
// image does not cover keep the allocation's 0xFF bytes.
#include "console/console.h"
#include "dgl/bitmapStreams.h"
#include "dgl/gBitmap.h"
#include "platform/platformMemory.h"

#include <gif_lib.h>

namespace
{
   // Reads for giflib from the Stream that readGIF passed to DGifOpen as UserData. A count below
   // the one asked for tells giflib that the data ended, which comes back as a library error code.
   int gifRead(GifFileType *gif, GifByteType *bytes, int count)
   {
      // A negative count would become a huge U32 in the cast below.
      if (count <= 0)
         return 0;
      return int(BitmapStreams::readAvailable(*static_cast<Stream *>(gif->UserData), U32(count), bytes));
   }

   // GifErrorString gives null for a code it does not know, and a null must not reach the %s in
   // failGIF.
   const char *gifReason(int code)
   {
      const char *text = GifErrorString(code);
      return text ? text : "the file cannot be read";
   }

   bool failGIF(const char *reason)
   {
      Con::printError("GBitmap::readGIF - %s", reason);
      return false;
   }

   // The image row that the n-th row stored in the file belongs to.
   U32 imageRowOf(U32 fileRow, U32 height, bool interlaced)
   {
      if (!interlaced)
         return fileRow;
      // Interlaced rows are stored in four passes, described by a first row and a step. With
      // height 10 the passes hold 2, 1, 2 and 5 rows, so file row 4 skips 2 and 1, is number 1 of
      // the third pass and lands on image row 2 + 1 * 4 = 6.
      static const U32 starts[4] = {0, 4, 2, 1};
      static const U32 steps[4] = {8, 8, 4, 2};
      for (U32 pass = 0; pass < 4; pass++)
      {
         // Rounds up. An image too short to have the pass's first row gives 0, where the unsigned
         // subtraction would wrap.
         const U32 rows = height > starts[pass] ? (height - starts[pass] + steps[pass] - 1) / steps[pass] : 0;
         if (fileRow < rows)
            return starts[pass] + fileRow * steps[pass];
         fileRow -= rows;
      }
      return 0;
   }

   bool decodeImage(GBitmap &bitmap, GifFileType *gif)
   {
      if (DGifGetImageDesc(gif) == GIF_ERROR)
         return failGIF(gifReason(gif->Error));

      const U32 screenWidth = U32(gif->SWidth), screenHeight = U32(gif->SHeight);
      const bool withAlpha = gif->SBackGroundColor != 0;
      const GBitmap::PixelFormat format = withAlpha ? GBitmap::RGBA : GBitmap::RGB;
      if (gif->SWidth <= 0 || gif->SHeight <= 0 ||
          !GBitmap::isSizeAllowed(screenWidth, screenHeight, GBitmap::bytesPerPixelOf(format)))
         return failGIF("screen size outside 1-16384 or too large");

      const GifImageDesc &image = gif->Image;
      const U32 width = image.Width ? U32(image.Width) : screenWidth;
      const U32 height = image.Height ? U32(image.Height) : screenHeight;
      // Signs are tested on the raw fields because the U32 casts hide them, and the sums are U64
      // so that they cannot wrap.
      if (image.Left < 0 || image.Top < 0 || image.Width < 0 || image.Height < 0 ||
          U64(image.Left) + width > screenWidth || U64(image.Top) + height > screenHeight)
         return failGIF("the image does not lie inside the screen");
      const ColorMapObject *colors = image.ColorMap ? image.ColorMap : gif->SColorMap;
      if (!colors || !colors->Colors)
         return failGIF("no colour map");

      // The indices are decoded in full before the bitmap is allocated, so a damaged file fails
      // here with just this buffer to free.
      U8 *indices = static_cast<U8 *>(memoryAlloc(width * height, true));
      if (DGifGetLine(gif, indices, int(width * height)) == GIF_ERROR)
      {
         memoryFree(indices);
         return failGIF(gifReason(gif->Error));
      }

      bitmap.allocate(screenWidth, screenHeight, false, format);
      const U32 bytesPerPixel = bitmap.getBytesPerPixel();
      for (U32 fileRow = 0; fileRow < height; fileRow++)
      {
         const U8 *source = indices + fileRow * width;
         U8 *pixel = bitmap.getPixelAddress(U32(image.Left), U32(image.Top) + imageRowOf(fileRow, height, image.Interlace));
         for (U32 x = 0; x < width; x++, pixel += bytesPerPixel)
         {
            const U32 index = source[x];
            // Tested before the background case, so a background index beyond the map is refused
            // as well. A map of 4 colours accepts 0 to 3.
            if (S32(index) >= colors->ColorCount)
            {
               memoryFree(indices);
               bitmap.deleteImage();
               return failGIF("a pixel index lies beyond the colour map");
            }
            const GifColorType &color = colors->Colors[index];
            if (withAlpha && S32(index) == gif->SBackGroundColor)
            {
               pixel[0] = pixel[1] = pixel[2] = pixel[3] = 0;
               continue;
            }
            pixel[0] = color.Red;
            pixel[1] = color.Green;
            pixel[2] = color.Blue;
            if (withAlpha)
               pixel[3] = 255;
         }
      }
      memoryFree(indices);
      return true;
   }
}

bool GBitmap::readGIF(Stream &stream)
{
   deleteImage();
   int error = 0;
   GifFileType *gif = DGifOpen(&stream, gifRead, &error);
   if (!gif)
      return failGIF(gifReason(error));

   bool ok = false;
   for (;;)
   {
      GifRecordType record;
      if (DGifGetRecordType(gif, &record) == GIF_ERROR)
      {
         failGIF(gifReason(gif->Error));
         break;
      }
      if (record == IMAGE_DESC_RECORD_TYPE)
      {
         ok = decodeImage(*this, gif);
         break;
      }
      if (record != EXTENSION_RECORD_TYPE)
      {
         failGIF("no image before the end of the file");
         break;
      }
      int code = 0;
      GifByteType *block = nullptr;
      bool skipped = DGifGetExtension(gif, &code, &block) != GIF_ERROR;
      // giflib hands out an extension as a chain of blocks ended by a null one, and the chain is
      // read through before the next record. The contents are dropped, including a transparent
      // index in a graphics control block.
      while (skipped && block)
         skipped = DGifGetExtensionNext(gif, &block) != GIF_ERROR;
      if (!skipped)
      {
         failGIF(gifReason(gif->Error));
         break;
      }
   }
   // The loop's exits all lead here, as giflib's state must be freed on failure too. The result of
   // closing does not change ok.
   DGifCloseFile(gif, &error);
   return ok;
}
