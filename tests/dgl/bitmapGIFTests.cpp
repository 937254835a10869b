/*
 * Encodes small GIF files with giflib into a byte vector and checks what GBitmap::readGIF makes of
 * them. The cases cover colour lookup, a nonzero background index, interlaced row order and an
 * image smaller than its screen. Files that the encoder is not used for, such as one with an index
 * beyond its map, are written out as raw bytes.
 */
#include "bitmapTestSupport.h"

#include "testing/printCapture.h"

#include <gif_lib.h>

using namespace bitmapTest;

namespace
{
   // giflib calls this for its output, and UserData is the vector passed to EGifOpen. giflib takes
   // a return value other than the requested count as a write failure, so the full count is
   // returned.
   int appendBytes(GifFileType *gif, const GifByteType *bytes, int count)
   {
      Bytes *out = static_cast<Bytes *>(gif->UserData);
      out->insert(out->end(), bytes, bytes + count);
      return count;
   }

   // A GIF89a file with a 4-colour global map (index i is (40i, 50i, 60i)),
   // a graphic-control extension first, and one image whose rows are given
   // in file order.
   struct GifFile
   {
      int screenWidth = 4, screenHeight = 3, background = 0;
      int left = 0, top = 0, width = 4, height = 3;
      bool interlaced = false;
      // Must hold width * height indices, because bytes() reads that many without checking.
      std::vector<U8> rows;

      Bytes bytes() const
      {
         Bytes out;
         int error = 0;
         GifFileType *gif = EGifOpen(&out, appendBytes, &error);
         // The version has to be set before the screen descriptor, since that call writes the
         // signature.
         EGifSetGifVersion(gif, true);
         GifColorType colors[4];
         for (int i = 0; i < 4; i++)
            colors[i] = {GifByteType(40 * i), GifByteType(50 * i), GifByteType(60 * i)};
         // giflib accepts only powers of two as the size of a map.
         ColorMapObject *map = GifMakeMapObject(4, colors);
         EGifPutScreenDesc(gif, screenWidth, screenHeight, 2, background, map);
         const GifByteType control[4] = {0, 0, 0, 0};
         EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control);
         // The null map makes the image use the global one. The interlace flag does not reorder
         // anything here: EGifPutLine stores rows in the order given.
         EGifPutImageDesc(gif, left, top, width, height, interlaced, nullptr);
         // EGifPutLine takes a writable pointer and may mask the indices in place, so it gets a
         // copy of the rows.
         std::vector<GifPixelType> line(rows.begin(), rows.end());
         for (int y = 0; y < height; y++)
            EGifPutLine(gif, line.data() + y * width, width);
         EGifCloseFile(gif, &error);
         // The screen descriptor call made its own copy of the map, so this one still has to be
         // freed here.
         GifFreeMapObject(map);
         return out;
      }
   };

   GifFile threeRows()
   {
      GifFile file;
      file.rows = {0, 1, 2, 3, 1, 1, 1, 1, 2, 3, 0, 0};
      return file;
   }
}

TEST(BitmapGIF, FirstImageAfterAGraphicControlExtensionLoads)
{
   const Bytes file = threeRows().bytes();
   ASSERT_EQ(std::string(file.begin(), file.begin() + 6), "GIF89a");
   GBitmap bitmap;
   ASSERT_TRUE(readBitmap(bitmap, &GBitmap::readGIF, file));
   EXPECT_EQ(bitmap.getFormat(), GBitmap::RGB);
   ColorI color;
   ASSERT_TRUE(bitmap.getColor(3, 0, color));
   EXPECT_EQ(color.red, 120);
   EXPECT_EQ(color.green, 150);
   EXPECT_EQ(color.blue, 180);
   ASSERT_TRUE(bitmap.getColor(0, 0, color));   // index 0 in an RGB image is a colour
   EXPECT_EQ(color.red, 0);
}

TEST(BitmapGIF, NonZeroBackgroundGivesRgbaWithTheBackgroundClear)
{
   GifFile file = threeRows();
   // Index 1 is now the background, so (1, 0) must be zero in all four channels. Index 0 is black
   // too, but stays opaque with alpha 255.
   file.background = 1;
   GBitmap bitmap;
   ASSERT_TRUE(readBitmap(bitmap, &GBitmap::readGIF, file.bytes()));
   ASSERT_EQ(bitmap.getFormat(), GBitmap::RGBA);
   const U8 *clear = bitmap.getPixelAddress(1, 0);
   EXPECT_EQ(clear[0] | clear[1] | clear[2] | clear[3], 0);
   const U8 *opaque = bitmap.getPixelAddress(2, 0);
   EXPECT_EQ(opaque[0], 80);
   EXPECT_EQ(opaque[3], 255);
   const U8 *zero = bitmap.getPixelAddress(0, 0);
   EXPECT_EQ(zero[3], 255);
}

TEST(BitmapGIF, InterlacedRowsArePutBackInOrder)
{
   // Ten rows, each filled with its own row number modulo 4.
   GifFile file;
   file.screenWidth = file.width = 1;
   file.screenHeight = file.height = 10;
   file.interlaced = true;
   // The four interlace passes: every 8th row from 0, every 8th from 4, every 4th from 2, then the
   // odd rows. Left in file order, y = 1 would show row 8 and red 0 instead of 40.
   for (U32 row : {0u, 8u, 4u, 2u, 6u, 1u, 3u, 5u, 7u, 9u})
      file.rows.push_back(U8(row % 4));
   GBitmap bitmap;
   ASSERT_TRUE(readBitmap(bitmap, &GBitmap::readGIF, file.bytes()));
   for (U32 y = 0; y < 10; y++)
   {
      ColorI color;
      ASSERT_TRUE(bitmap.getColor(0, y, color));
      EXPECT_EQ(color.red, 40 * (y % 4)) << y;
   }
}

TEST(BitmapGIF, ImageIsPlacedOnTheScreen)
{
   GifFile file;
   file.screenWidth = 5;
   file.screenHeight = 4;
   file.left = 2;
   file.top = 1;
   file.width = 2;
   file.height = 2;
   // The image covers x 2 to 3 and y 1 to 2. Screen pixel (3, 1) is thus its second index, 2,
   // giving red 80, and (2, 2) is its third, 1, giving red 40.
   file.rows = {3, 2, 1, 3};
   GBitmap bitmap;
   ASSERT_TRUE(readBitmap(bitmap, &GBitmap::readGIF, file.bytes()));
   EXPECT_EQ(bitmap.getWidth(), 5u);
   ColorI color;
   ASSERT_TRUE(bitmap.getColor(3, 1, color));
   EXPECT_EQ(color.red, 80);
   ASSERT_TRUE(bitmap.getColor(2, 2, color));
   EXPECT_EQ(color.red, 40);
   ASSERT_TRUE(bitmap.getColor(0, 0, color));   // not covered by the image
   EXPECT_EQ(color.red, 255);
}

TEST(BitmapGIF, RefusesImagesOutsideTheScreenAndIndicesBeyondTheMap)
{
   GifFile outside = threeRows();
   // The image is as wide as the screen, so moving it by one puts its right edge at 5 of 4.
   outside.left = 1;
   PrintCapture capture;
   GBitmap bitmap;
   EXPECT_FALSE(readBitmap(bitmap, &GBitmap::readGIF, outside.bytes()));
   EXPECT_TRUE(capture.hasError("does not lie inside the screen"));

   // A 1x1 image with a 2-entry map whose one pixel is index 3 (LZW code
   // size 2: clear, 3, end).
   const Bytes beyond = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 10, 20, 30, 40, 50, 60,
                         0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x5C, 0x01, 0, 0x3B};
   // Clearing keeps an earlier message from satisfying the next check.
   capture.clear();
   EXPECT_FALSE(readBitmap(bitmap, &GBitmap::readGIF, beyond));
   EXPECT_TRUE(capture.hasError("beyond the colour map"));

   // The same file with index 1 reads.
   Bytes inside = beyond;
   inside[31] = 0x4C;   // clear (4), 1, end (5)
   EXPECT_TRUE(readBitmap(bitmap, &GBitmap::readGIF, inside));

   // A screen descriptor followed at once by the end of the file: valid structure, but nothing to
   // load.
   const Bytes noImage = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, 0x3B};
   capture.clear();
   EXPECT_FALSE(readBitmap(bitmap, &GBitmap::readGIF, noImage));
   EXPECT_TRUE(capture.hasError("GBitmap::readGIF"));
}
