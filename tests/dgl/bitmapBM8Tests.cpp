/*
 * Builds small .bm8 files in memory, one field at a time, and feeds them to GBitmap::readBM8
 * through readBitmap. The sound file checks levels, offsets and palette lookup. The refusal test
 * breaks one property per copy and expects a false result, a printed error and no palette left on
 * the bitmap.
 */
#include "bitmapTestSupport.h"

#include "dgl/gPalette.h"
#include "testing/printCapture.h"

using namespace bitmapTest;

namespace
{
   // A .bm8 file of a 4x2 image with a chain (3 levels) and a palette whose
   // entry i is (i, 2i, 3i, 255).
   struct Bm8File
   {
      // One byte per pixel: 4x2, 2x1 and 1x1 levels take 8, 2 and 1 bytes, so they start at 0, 8
      // and 10 and end at 11. pixelBytes is kept apart from byteSize so that a file can claim more
      // than it holds.
      U32 byteSize = 8 + 2 + 1;
      U32 width = 4, height = 2, bytesPerPixel = 1, levels = 3;
      std::vector<U32> offsets = {0, 8, 10};
      U32 pixelBytes = 11;

      Bytes bytes() const
      {
         Bytes file;
         putU32(file, byteSize);
         putU32(file, width);
         putU32(file, height);
         putU32(file, bytesPerPixel);
         putU32(file, levels);
         for (U32 offset : offsets)
            putU32(file, offset);
         // The palette stands between the offsets and the pixels, so the pixels are the last thing
         // in the file.
         putU32(file, 1);
         putU32(file, GPalette::RGB);
         for (U32 i = 0; i < 256; i++)
         {
            file.push_back(U8(i));
            file.push_back(U8(2 * i));
            file.push_back(U8(3 * i));
            file.push_back(255);
         }
         // Pixel k holds k + 1, so a value read back reveals its offset: level 2 starts at 10 and
         // must give 11.
         for (U32 i = 0; i < pixelBytes; i++)
            file.push_back(U8(i + 1));
         return file;
      }
   };
}

TEST(BitmapBM8, ReadsLevelsAndPalette)
{
   GBitmap bitmap;
   ASSERT_TRUE(readBitmap(bitmap, &GBitmap::readBM8, Bm8File().bytes()));
   EXPECT_EQ(bitmap.getFormat(), GBitmap::Palettized);
   EXPECT_EQ(bitmap.getNumMipLevels(), 3u);
   EXPECT_EQ(bitmap.getMipOffset(2), 10u);
   EXPECT_EQ(bitmap.getBits(2)[0], 11);
   ColorI color;
   ASSERT_TRUE(bitmap.getColor(1, 1, color));   // index 6
   EXPECT_EQ(color.red, 6);
   EXPECT_EQ(color.blue, 18);
}

TEST(BitmapBM8, RefusesInconsistentFiles)
{
   struct Case
   {
      const char *what;
      Bm8File file;
   };
   std::vector<Case> cases;
   auto add = [&](const char *what, auto change) {
      Bm8File file;
      change(file);
      cases.push_back({what, file});
   };
   add("thirteen levels", [](Bm8File &f) {
      f.levels = 13;
      // The offset list grows with the level count, so the file still holds as many offsets as it
      // announces.
      f.offsets.resize(13, 0);
   });
   add("no levels", [](Bm8File &f) {
      f.levels = 0;
      f.offsets.clear();
   });
   add("two bytes per pixel", [](Bm8File &f) { f.bytesPerPixel = 2; });
   add("size not ending at the last level", [](Bm8File &f) { f.byteSize = 12; });
   // Level 0 fills bytes 0 to 7, so level 1 cannot start before 8.
   add("offset not after its level", [](Bm8File &f) { f.offsets[1] = 7; });
   add("zero width", [](Bm8File &f) { f.width = 0; });
   add("pixels missing", [](Bm8File &f) { f.pixelBytes = 10; });
   for (const Case &c : cases)
   {
      PrintCapture capture;
      GBitmap bitmap;
      EXPECT_FALSE(readBitmap(bitmap, &GBitmap::readBM8, c.file.bytes())) << c.what;
      EXPECT_TRUE(capture.hasError("GBitmap::readBM8")) << c.what;
      EXPECT_EQ(bitmap.getPalette(), nullptr) << c.what;
   }
}

TEST(BitmapBM8, TruncatedInsideThePaletteFails)
{
   const Bytes file = Bm8File().bytes();
   GBitmap bitmap;
   // The 20-byte header, 12 bytes of offsets and 8 bytes of palette header end at 40, so this cut
   // leaves 15 of the 256 entries.
   EXPECT_FALSE(readBitmap(bitmap, &GBitmap::readBM8, Bytes(file.begin(), file.begin() + 100)));
}
