/*
 * Assembles uncompressed BMP files byte by byte and checks how GBitmap::readBMP turns them into
 * RGB or palettized bitmaps. Pixel values are derived from position, so a wrong row order, channel
 * order or row stride shows up as a wrong colour. The refusal test starts from the same readable
 * 24-bit image and changes it once per case.
 */
#include "bitmapTestSupport.h"

#include "dgl/gPalette.h"
#include "testing/printCapture.h"

using namespace bitmapTest;

namespace
{
   // colorsUsed is what the header claims, while tableEntries is how many entries are written. A
   // test that sets a nonzero count must set both alike, or the pixels will not start where the
   // header implies.
   struct BmpFile
   {
      S32 width = 3, height = 2;
      U32 bitCount = 24, compression = 0, colorsUsed = 0;
      U32 tableEntries = 256;
      std::vector<U8> rows;   // as stored, bottom row first, padded

      Bytes bytes() const
      {
         Bytes file;
         // The 14-byte file header comes first, then the 40-byte information header. The file size
         // and pixel offset fields stay zero, and the reads below must succeed without them.
         putU16(file, 0x4D42);
         putU32(file, 0);
         putU16(file, 0);
         putU16(file, 0);
         putU32(file, 0);
         putU32(file, 40);
         putU32(file, U32(width));
         putU32(file, U32(height));
         putU16(file, 1);
         putU16(file, bitCount);
         putU32(file, compression);
         putU32(file, 0);
         putU32(file, 0);
         putU32(file, 0);
         putU32(file, colorsUsed);
         putU32(file, 0);
         // Just the 8-bit files carry a colour table, stored blue first with a fourth byte of
         // zero.
         if (bitCount == 8)
            for (U32 i = 0; i < tableEntries; i++)
            {
               file.push_back(U8(i));       // blue
               file.push_back(U8(i + 1));   // green
               file.push_back(U8(i + 2));   // red
               file.push_back(0);
            }
         file.insert(file.end(), rows.begin(), rows.end());
         return file;
      }
   };

   // 3x2, 24-bit: each row 9 pixel bytes (blue, green, red) and 3 padding.
   BmpFile threeWide()
   {
      BmpFile file;
      for (U32 row = 0; row < 2; row++)
      {
         for (U32 x = 0; x < 3; x++)
         {
            file.rows.push_back(U8(10 * row + x));        // blue
            file.rows.push_back(U8(100 + x));             // green
            file.rows.push_back(U8(200 + 10 * row + x));  // red
         }
         // The filler differs from the pixel bytes, so a reader that fails to skip it would get
         // wrong colours in the second stored row.
         file.rows.insert(file.rows.end(), {0xEE, 0xEE, 0xEE});
      }
      return file;
   }
}

TEST(BitmapBMP, TwentyFourBitRowsArePaddedBottomUpAndBlueFirst)
{
   GBitmap bitmap;
   ASSERT_TRUE(readBitmap(bitmap, &GBitmap::readBMP, threeWide().bytes()));
   EXPECT_EQ(bitmap.getFormat(), GBitmap::RGB);
   ColorI color;
   // The file's first row is the bottom row.
   ASSERT_TRUE(bitmap.getColor(2, 1, color));
   EXPECT_EQ(color.red, 202);
   EXPECT_EQ(color.green, 102);
   EXPECT_EQ(color.blue, 2);
   ASSERT_TRUE(bitmap.getColor(0, 0, color));
   EXPECT_EQ(color.red, 210);
   EXPECT_EQ(color.blue, 10);
}

TEST(BitmapBMP, EightBitWithNoColourCountReadsAFullTable)
{
   BmpFile file;
   file.width = 2;
   file.height = 1;
   file.bitCount = 8;
   // Two index bytes and two bytes of padding make up the four-byte row.
   file.rows = {255, 7, 0, 0};
   GBitmap bitmap;
   ASSERT_TRUE(readBitmap(bitmap, &GBitmap::readBMP, file.bytes()));
   EXPECT_EQ(bitmap.getFormat(), GBitmap::Palettized);
   ColorI color;
   ASSERT_TRUE(bitmap.getColor(0, 0, color));   // entry 255: the last of 256
   EXPECT_EQ(color.red, 1);                     // 255 + 2, as a byte
   EXPECT_EQ(color.blue, 255);
   // The table's fourth byte is 0, yet the colour must come out opaque.
   EXPECT_EQ(color.alpha, 255);

   // With a count of 8 the table shrinks to 32 bytes. Pixel 1 has index 7, whose red is 7 + 2 = 9;
   // a reader that still took 256 entries would run past the end of the file.
   file.colorsUsed = file.tableEntries = 8;
   ASSERT_TRUE(readBitmap(bitmap, &GBitmap::readBMP, file.bytes()));
   ASSERT_TRUE(bitmap.getColor(1, 0, color));
   EXPECT_EQ(color.red, 9);
}

TEST(BitmapBMP, RefusesWhatItDoesNotRead)
{
   std::vector<std::pair<const char *, BmpFile>> cases;
   auto add = [&](const char *what, auto change) {
      BmpFile file = threeWide();
      change(file);
      cases.push_back({what, file});
   };
   add("zero width", [](BmpFile &f) { f.width = 0; });
   add("top-down height", [](BmpFile &f) { f.height = -2; });
   add("run-length compression", [](BmpFile &f) { f.compression = 1; });
   add("16-bit pixels", [](BmpFile &f) { f.bitCount = 16; });
   add("32-bit pixels", [](BmpFile &f) { f.bitCount = 32; });
   add("257 colours", [](BmpFile &f) {
      f.bitCount = 8;
      // The table really has 257 entries, so the count itself is the reason to refuse and not a
      // short file.
      f.colorsUsed = f.tableEntries = 257;
   });
   // The 24 row bytes drop to 20, which leaves the last row with 8 of its 9 pixel bytes, so more
   // than padding is lost.
   add("rows cut short", [](BmpFile &f) { f.rows.resize(f.rows.size() - 4); });
   add("too large", [](BmpFile &f) { f.width = 20000; });
   for (const auto &c : cases)
   {
      PrintCapture capture;
      GBitmap bitmap;
      EXPECT_FALSE(readBitmap(bitmap, &GBitmap::readBMP, c.second.bytes())) << c.first;
      EXPECT_TRUE(capture.hasError("GBitmap::readBMP")) << c.first;
   }
}
