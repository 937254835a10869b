/*
 * Writes bitmaps with GBitmap::writeDBM, then reads the bytes back with readDBM, either untouched
 * or altered at known positions. Round trips check levels, pixels and palette, while patched and
 * shortened copies check that the size, level count and offsets must agree with each other. The
 * byte positions used here follow the order of the records: header, pixels, level table and, for
 * palettized images, the palette.
 */
#include "bitmapTestSupport.h"

#include "dgl/gPalette.h"
#include "testing/printCapture.h"

using namespace bitmapTest;

namespace
{
   Bytes writeDBM(const GBitmap &bitmap)
   {
      return writeBitmap([&](Stream &s) { return bitmap.writeDBM(s); });
   }

   GBitmap *chained256x64()
   {
      // Halving 256x64 with each side held at 1 or more gives nine levels, from 256x64 through 4x1
      // and 2x1 to 1x1.
      GBitmap *bitmap = new GBitmap(256, 64, true, GBitmap::RGB);
      for (U32 i = 0; i < bitmap->getByteSize(); i++)
         bitmap->getBits()[i] = U8(i * 7);
      return bitmap;
   }
}

TEST(BitmapDBM, NineLevelChainRoundTrips)
{
   std::unique_ptr<GBitmap> original(chained256x64());
   const Bytes file = writeDBM(*original);
   // Header, pixels, sides, count, 12 offsets; no palette for RGB.
   ASSERT_EQ(file.size(), 12 + original->getByteSize() + 12 + 48);

   GBitmap copy;
   ASSERT_TRUE(readBitmap(copy, &GBitmap::readDBM, file));
   EXPECT_EQ(copy.getFormat(), GBitmap::RGB);
   EXPECT_EQ(copy.getNumMipLevels(), 9u);
   EXPECT_EQ(copy.getByteSize(), original->getByteSize());
   for (U32 level = 0; level < 9; level++)
      EXPECT_EQ(copy.getMipOffset(level), original->getMipOffset(level));
   EXPECT_EQ(memcmp(copy.getBits(), original->getBits(), copy.getByteSize()), 0);
}

TEST(BitmapDBM, AnyVersionReadsTheSameWay)
{
   GBitmap original(4, 2, false, GBitmap::Alpha);
   memset(original.getBits(), 0x42, 8);
   for (U32 version : {2u, 7u})
   {
      Bytes file = writeDBM(original);
      // Numbers are stored low byte first, so this alone sets the leading version field.
      file[0] = U8(version);
      GBitmap copy;
      ASSERT_TRUE(readBitmap(copy, &GBitmap::readDBM, file)) << version;
      EXPECT_EQ(copy.getWidth(), 4u);
      EXPECT_EQ(copy.getBits()[7], 0x42);
   }
}

TEST(BitmapDBM, PaletteKeepsItsTypeAndColours)
{
   GBitmap original(2, 2, true, GBitmap::Palettized);
   GPalette *palette = new GPalette;
   palette->setPaletteType(GPalette::RGBA);
   // The channels follow different formulas, so swapped channels would show. Entry 3 has green 255
   // - 3 = 252, and the varying alpha shows that the RGBA type keeps its fourth byte.
   for (U32 i = 0; i < 256; i++)
      palette->getColor(i).set(U8(i), U8(255 - i), U8(i / 2), U8(i ^ 0x5A));
   original.setPalette(palette);
   Bytes file = writeDBM(original);

   // The palette record's version does not matter.
   const size_t versionAt = file.size() - 1024 - 8;
   ASSERT_EQ(file[versionAt], 1);
   file[versionAt] = 9;
   GBitmap copy;
   ASSERT_TRUE(readBitmap(copy, &GBitmap::readDBM, file));
   ASSERT_NE(copy.getPalette(), nullptr);
   EXPECT_EQ(copy.getPalette()->getPaletteType(), GPalette::RGBA);
   EXPECT_EQ(copy.getPalette()->getColor(200).alpha, U8(200 ^ 0x5A));
   EXPECT_EQ(copy.getPalette()->getColor(3).green, 252);
}

TEST(BitmapDBM, RefusesFilesThatDoNotHoldWhatTheyClaim)
{
   std::unique_ptr<GBitmap> original(chained256x64());
   const Bytes good = writeDBM(*original);
   // The level table follows the 12-byte header and the pixels. Width, height and level count are
   // at +0, +4 and +8, and the offsets start at +12.
   const size_t tableAt = 12 + original->getByteSize();

   // Each case overwrites one 32-bit field of a good file. With eight levels, for example, the
   // chain would end at byte 65538, while the byte size says 65541.
   struct Case
   {
      const char *what;
      size_t at;
      U32 value;
   } cases[] = {
      {"format beyond Luminance", 4, 8},
      {"byte size one short", 8, original->getByteSize() - 1},
      {"byte size beyond the file", 8, original->getByteSize() * 4},
      {"width not matching the size", tableAt, 512},
      {"zero height", tableAt + 4, 0},
      {"no levels", tableAt + 8, 0},
      {"thirteen levels", tableAt + 8, 13},
      {"eight levels", tableAt + 8, 8},
      {"second offset moved", tableAt + 16, 3},
      {"level zero not at the start", tableAt + 12, 4},
   };
   for (const Case &c : cases)
   {
      Bytes file = good;
      for (U32 i = 0; i < 4; i++)
         file[c.at + i] = U8(c.value >> (8 * i));
      PrintCapture capture;
      GBitmap copy;
      EXPECT_FALSE(readBitmap(copy, &GBitmap::readDBM, file)) << c.what;
      EXPECT_TRUE(capture.hasError("GBitmap::readDBM")) << c.what;
      // A failed read must leave no partly loaded image behind.
      EXPECT_EQ(copy.getNumMipLevels(), 0u) << c.what;
   }
}

TEST(BitmapDBM, TruncatedFilesFail)
{
   GBitmap original(2, 2, false, GBitmap::Palettized);
   original.setPalette(new GPalette);
   const Bytes file = writeDBM(original);
   // Cut inside the header, the pixels, the level table and the palette.
   for (size_t length : {size_t(0), size_t(6), size_t(14), size_t(30), file.size() - 1})
   {
      GBitmap copy;
      EXPECT_FALSE(readBitmap(copy, &GBitmap::readDBM, Bytes(file.begin(), file.begin() + length))) << length;
      EXPECT_EQ(copy.getPalette(), nullptr);
   }
}

TEST(BitmapDBM, WriterReportsAFullStream)
{
   std::unique_ptr<GBitmap> original(chained256x64());
   // The header fits in 1000 bytes but the 65541 pixel bytes do not, so the failure comes partway
   // through writing.
   Bytes buffer(1000);
   MemStream stream(U32(buffer.size()), buffer.data(), false, true);
   EXPECT_FALSE(original->writeDBM(stream));
}
