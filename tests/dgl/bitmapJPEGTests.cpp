/*
 * Compresses smooth gradients with GBitmap::writeJPEG and decodes them with readJPEG, comparing
 * within a tolerance because the format is lossy. Other tests change the shared quality setting,
 * hand the writer images it must refuse, and damage or shorten good files. A failed write shows up
 * as an empty byte vector, a failed read as false.
 */
#include "bitmapTestSupport.h"

#include "testing/printCapture.h"

using namespace bitmapTest;

namespace
{
   Bytes writeJpeg(const GBitmap &bitmap)
   {
      return writeBitmap([&](Stream &s) { return bitmap.writeJPEG(s); });
   }

   // The gradients rise by 4 per pixel, so sides up to 64 stay at or below 252. Larger sides would
   // wrap to 0 and create hard edges that compress badly. The caller owns the result.
   GBitmap *smooth(U32 width, U32 height, GBitmap::PixelFormat format)
   {
      GBitmap *bitmap = new GBitmap(width, height, false, format);
      for (U32 y = 0; y < height; y++)
         for (U32 x = 0; x < width; x++)
            bitmap->setColor(x, y, ColorI(U8(x * 4), U8(y * 4), U8(128), U8(x + y)));
      return bitmap;
   }

   // Walks the byte size of a, so b must be at least as large; callers check the format and sides
   // first.
   S32 largestDifference(const GBitmap &a, const GBitmap &b)
   {
      S32 largest = 0;
      for (U32 i = 0; i < a.getByteSize(); i++)
      {
         const S32 d = abs(S32(a.getBits()[i]) - S32(b.getBits()[i]));
         largest = d > largest ? d : largest;
      }
      return largest;
   }
}

TEST(BitmapJPEG, ColourAndGreyRoundTripWithinTheQuality)
{
   for (GBitmap::PixelFormat format : {GBitmap::RGB, GBitmap::Alpha})
   {
      std::unique_ptr<GBitmap> original(smooth(48, 40, format));
      const Bytes file = writeJpeg(*original);
      ASSERT_FALSE(file.empty());
      GBitmap copy;
      ASSERT_TRUE(readBitmap(copy, &GBitmap::readJPEG, file));
      EXPECT_EQ(copy.getFormat(), format);
      EXPECT_EQ(copy.getWidth(), 48u);
      EXPECT_EQ(copy.getHeight(), 40u);
      EXPECT_LE(largestDifference(copy, *original), 12) << format;
   }
}

TEST(BitmapJPEG, QualitySettingChangesTheFile)
{
   std::unique_ptr<GBitmap> original(smooth(64, 64, GBitmap::RGB));
   // The quality is static and shared by all tests, so it is put back. No assertion that could
   // return early stands between the change and the restore.
   const U32 previous = GBitmap::smJpegQuality;
   GBitmap::smJpegQuality = 95;
   const Bytes fine = writeJpeg(*original);
   GBitmap::smJpegQuality = 20;
   const Bytes coarse = writeJpeg(*original);
   GBitmap::smJpegQuality = previous;
   EXPECT_LT(coarse.size(), fine.size());
}

TEST(BitmapJPEG, WriterRefusesRgbaOtherFormatsTallImagesAndFullStreams)
{
   GBitmap rgba(4, 4, false, GBitmap::RGBA);
   EXPECT_TRUE(writeJpeg(rgba).empty());
   GBitmap indexed(4, 4, false, GBitmap::Palettized);
   EXPECT_TRUE(writeJpeg(indexed).empty());
   // One pixel wide, so that the height is what gets refused and not the amount of data.
   GBitmap tall(1, 4096, false, GBitmap::Alpha);
   EXPECT_TRUE(writeJpeg(tall).empty());

   std::unique_ptr<GBitmap> original(smooth(64, 64, GBitmap::RGB));
   PrintCapture capture;
   // The same image is accepted with enough room. Here the stream ends after 300 bytes, which must
   // surface as an error and not as a shortened file.
   EXPECT_TRUE(writeBitmap([&](Stream &s) { return original->writeJPEG(s); }, 300).empty());
   EXPECT_TRUE(capture.hasError("Error writing JPEG file"));
}

// Getting to the end of this test is part of the check: a fatal decoder error has to come back as
// a false result.
TEST(BitmapJPEG, CorruptFilesFailWithoutEndingTheProcess)
{
   std::unique_ptr<GBitmap> original(smooth(32, 32, GBitmap::RGB));
   const Bytes good = writeJpeg(*original);
   Bytes noMarker = good;
   noMarker[0] = 0;
   Bytes badHeader = good;
   // The frame header's precision byte follows SOF0 (FF C0) and its length.
   for (size_t i = 0; i + 4 < badHeader.size(); i++)
      if (badHeader[i] == 0xFF && badHeader[i + 1] == 0xC0)
      {
         // The marker takes two bytes and the length two more, which puts the precision at i + 4.
         // Baseline files use 8 there, so 3 is rejected.
         badHeader[i + 4] = 3;
         break;
      }
   for (const Bytes &file : {noMarker, badHeader, Bytes(good.begin(), good.begin() + 20)})
   {
      PrintCapture capture;
      GBitmap copy;
      EXPECT_FALSE(readBitmap(copy, &GBitmap::readJPEG, file));
      EXPECT_TRUE(capture.hasError("Error reading JPEG file"));
      EXPECT_EQ(copy.getNumMipLevels(), 0u);
   }
}

TEST(BitmapJPEG, ADrySourceEndsTheImage)
{
   std::unique_ptr<GBitmap> original(smooth(64, 64, GBitmap::RGB));
   const Bytes good = writeJpeg(*original);
   // The scan stops halfway: the rows that exist decode, the rest is filled.
   GBitmap copy;
   // Unlike the 20-byte prefix above, two thirds of the file include the headers and the start of
   // the scan, so the read succeeds at full height.
   ASSERT_TRUE(readBitmap(copy, &GBitmap::readJPEG, Bytes(good.begin(), good.begin() + good.size() * 2 / 3)));
   EXPECT_EQ(copy.getHeight(), 64u);
   ColorI color;
   ASSERT_TRUE(copy.getColor(10, 0, color));
   // Red was 10 * 4 = 40 in the source, and row 0 lies in the part that was kept.
   EXPECT_NEAR(color.red, 40, 8);
}
