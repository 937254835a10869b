/*
 * Checks GBitmap by itself: the layout of its mip chain in one buffer, the filtering of each
 * level, the packing of colours per format, and what copying and deleting keep. The tests fill
 * small bitmaps through raw bytes or setColor() and read them back by address, level or colour.
 * Fresh pixels read 0xFF until something writes them, and several tests use that to show that
 * memory was left alone. Expected errors are caught with PrintCapture. A global environment
 * registered at the end starts the needed services before the first test runs.
 */
#include "bitmapTestSupport.h"

#include "dgl/gPalette.h"
#include "testing/printCapture.h"

namespace
{
   // Joins a 16-bit pixel from its two bytes, low byte first, whatever the machine's byte order:
   // 0x86, 0x08 gives 0x0886.
   U16 wordAt(const GBitmap &bitmap, U32 x, U32 y)
   {
      const U8 *p = bitmap.getPixelAddress(x, y);
      return U16(p[0] | p[1] << 8);
   }
}

TEST(GBitmap, OneByOneChainHasTwoLevels)
{
   // A chain on a 1x1 image still gets a second level, also 1x1, so there are two levels of 4
   // bytes. A 4x4 image, by contrast, ends at its first 1x1 level.
   GBitmap bitmap(1, 1, true, GBitmap::RGBA);
   ASSERT_EQ(bitmap.getNumMipLevels(), 2u);
   EXPECT_EQ(bitmap.getMipWidth(1), 1u);
   EXPECT_EQ(bitmap.getMipHeight(1), 1u);
   EXPECT_EQ(bitmap.getMipOffset(1), 4u);
   EXPECT_EQ(bitmap.getByteSize(), 8u);
}

TEST(GBitmap, ChainOf256By64RgbHasNineLevelsInOneBuffer)
{
   GBitmap bitmap(256, 64, true, GBitmap::RGB);
   // Each side halves until it reaches 1 and then stays there: 64 gets to 1 at level 6, while 256
   // needs until level 8, which makes nine levels.
   const U32 sides[9][2] = {{256, 64}, {128, 32}, {64, 16}, {32, 8}, {16, 4}, {8, 2}, {4, 1}, {2, 1}, {1, 1}};
   ASSERT_EQ(bitmap.getNumMipLevels(), 9u);
   U32 offset = 0;
   for (U32 level = 0; level < 9; level++)
   {
      EXPECT_EQ(bitmap.getMipWidth(level), sides[level][0]) << level;
      EXPECT_EQ(bitmap.getMipHeight(level), sides[level][1]) << level;
      EXPECT_EQ(bitmap.getMipOffset(level), offset) << level;
      offset += sides[level][0] * sides[level][1] * 3;
   }
   EXPECT_EQ(bitmap.getByteSize(), offset);
   // Rows are packed without padding at the level's own width: pixel (3, 2) of the 128-wide level
   // 1 lies (2 * 128 + 3) * 3 = 777 bytes in.
   EXPECT_EQ(bitmap.getPixelAddress(3, 2, 1), bitmap.getBits(1) + (2 * 128 + 3) * 3);
}

TEST(GBitmap, SideOf2048GivesTwelveLevelsAndLargerSidesKeepLevelZeroAlone)
{
   // 2048 is 2 to the 11th, so halving down to 1 gives 11 + 1 = 12 levels; a side of 4096 would
   // need a thirteenth.
   GBitmap full(2048, 4, true, GBitmap::Alpha);
   EXPECT_EQ(full.getNumMipLevels(), 12u);

   PrintCapture capture;
   GBitmap wide(4096, 2, true, GBitmap::RGB);
   EXPECT_EQ(wide.getNumMipLevels(), 1u);
   EXPECT_EQ(wide.getByteSize(), 4096u * 2 * 3);
   EXPECT_TRUE(capture.hasError("has no mip chain"));

   GBitmap tall(8, 4097, false, GBitmap::RGBA);
   tall.getBits()[5] = 7;
   // Cleared so that the count below covers buildMips() alone. It reports one error and leaves
   // level zero, with its marker byte, as it was.
   capture.clear();
   tall.buildMips();
   EXPECT_EQ(tall.getNumMipLevels(), 1u);
   EXPECT_EQ(tall.getBits()[5], 7);
   EXPECT_EQ(capture.errorCount(), 1u);
}

TEST(GBitmap, AddingAChainKeepsLevelZeroAndNewLevelsReadFF)
{
   GBitmap bitmap(4, 4, false, GBitmap::RGB);
   for (U32 i = 0; i < bitmap.getByteSize(); i++)
      bitmap.getBits()[i] = U8(i);
   // Same size and format, now with a chain: the 48 bytes of level zero survive, and 12 + 3 bytes
   // for 2x2 and 1x1 follow unfiltered. The kept values stay below 48, so they can't be mistaken
   // for 0xFF.
   bitmap.allocate(4, 4, true, GBitmap::RGB);
   ASSERT_EQ(bitmap.getNumMipLevels(), 3u);
   for (U32 i = 0; i < 48; i++)
      ASSERT_EQ(bitmap.getBits()[i], U8(i));
   for (U32 i = 48; i < bitmap.getByteSize(); i++)
      ASSERT_EQ(bitmap.getBits()[i], 0xFF);
}

TEST(GBitmap, RgbFilterAveragesPairsOfNarrowLevels)
{
   // 2x1: the rounded average of its two pixels.
   GBitmap wide(2, 1, false, GBitmap::RGB);
   // With only one row, the 2x2 box counts that row twice, which is why each value appears twice
   // in the sums below. The added 2 rounds: 48 >> 2 = 12, where 46 >> 2 would give 11.
   wide.setColor(0, 0, ColorI(10, 0, 255));
   wide.setColor(1, 0, ColorI(13, 1, 254));
   wide.buildMips();
   ASSERT_EQ(wide.getNumMipLevels(), 2u);
   const U8 *p = wide.getBits(1);
   EXPECT_EQ(p[0], 12);   // (10 + 13 + 10 + 13 + 2) >> 2
   EXPECT_EQ(p[1], 1);    // (0 + 1 + 0 + 1 + 2) >> 2
   EXPECT_EQ(p[2], 255);  // (255 + 254 + 255 + 254 + 2) >> 2

   // 1x4: rows (0, 1) and (2, 3) give the two pixels of 1x2.
   GBitmap tall(1, 4, false, GBitmap::RGB);
   // All three channels get the same value, so one byte speaks for a pixel; byte 3 of level 1
   // begins its second pixel.
   const U8 values[4] = {0, 3, 100, 201};
   for (U32 y = 0; y < 4; y++)
      tall.setColor(0, y, ColorI(values[y], values[y], values[y]));
   tall.buildMips();
   ASSERT_EQ(tall.getNumMipLevels(), 3u);
   EXPECT_EQ(tall.getMipHeight(1), 2u);
   EXPECT_EQ(tall.getBits(1)[0], 2);     // (0 + 3 + 1) >> 1
   EXPECT_EQ(tall.getBits(1)[3], 151);   // (100 + 201 + 1) >> 1
}

TEST(GBitmap, AlphaLevelsBelowZeroStayFF)
{
   GBitmap bitmap(8, 8, false, GBitmap::Alpha);
   // A filter would carry 0x10 down. The levels are added, 16 + 4 + 1 bytes after the first 64,
   // but for this format they keep their initial 0xFF.
   memset(bitmap.getBits(), 0x10, 64);
   bitmap.buildMips();
   ASSERT_EQ(bitmap.getNumMipLevels(), 4u);
   for (U32 i = 64; i < bitmap.getByteSize(); i++)
      ASSERT_EQ(bitmap.getBits()[i], 0xFF);
}

TEST(GBitmap, PalettizedLevelsFilterToIndexZero)
{
   GBitmap bitmap(4, 2, false, GBitmap::Palettized);
   // Indices can't be averaged into a meaningful colour; the lower level gets index 0 even though
   // every source pixel is 9.
   memset(bitmap.getBits(), 9, 8);
   bitmap.buildMips();
   EXPECT_EQ(bitmap.getBits(1)[0], 0);
   EXPECT_EQ(bitmap.getBits(1)[1], 0);
}

TEST(GBitmap, Rgb5551ColoursAreFiveBitFields)
{
   GBitmap bitmap(2, 1, false, GBitmap::RGB5551);
   bitmap.getBits()[0] = 0xFF;
   bitmap.getBits()[1] = 0xFF;
   ColorI color;
   // The 5-bit fields come back unscaled, so full red is 31 and not 255, while the single alpha
   // bit is widened to 0 or 255.
   ASSERT_TRUE(bitmap.getColor(0, 0, color));
   EXPECT_EQ(color.red, 31);
   EXPECT_EQ(color.green, 31);
   EXPECT_EQ(color.blue, 31);
   EXPECT_EQ(color.alpha, 255);

   ASSERT_TRUE(bitmap.setColor(1, 0, ColorI(31, 31, 31, 1)));
   EXPECT_EQ(wordAt(bitmap, 1, 0), 0xFFFF);
   // Red starts at bit 11, green at bit 6, blue at bit 1, and bit 0 is alpha: this colour is
   // stored as 0x0886.
   ASSERT_TRUE(bitmap.setColor(1, 0, ColorI(1, 2, 3, 0)));
   EXPECT_EQ(wordAt(bitmap, 1, 0), (1 << 11) | (2 << 6) | (3 << 1));
   ASSERT_TRUE(bitmap.getColor(1, 0, color));
   EXPECT_EQ(color.alpha, 0);
}

TEST(GBitmap, ColourAccessPerFormat)
{
   ColorI color;
   GBitmap rgb565(1, 1, false, GBitmap::RGB565);
   EXPECT_FALSE(rgb565.getColor(0, 0, color));
   EXPECT_FALSE(rgb565.setColor(0, 0, color));

   GBitmap rgb(2, 2, false, GBitmap::RGB);
   // RGB has no room for alpha: the 4 is dropped and reading gives 255.
   EXPECT_TRUE(rgb.setColor(1, 1, ColorI(1, 2, 3, 4)));
   EXPECT_TRUE(rgb.getColor(1, 1, color));
   EXPECT_EQ(color.alpha, 255);
   EXPECT_TRUE(rgb.getColorBGR(1, 1, color));
   EXPECT_EQ(color.red, 3);
   EXPECT_EQ(color.blue, 1);
   EXPECT_FALSE(rgb.getColor(2, 0, color));
   EXPECT_FALSE(rgb.setColor(0, 2, color));

   GBitmap alpha(1, 1, false, GBitmap::Alpha);
   // Only the alpha of the given colour is stored, and reading returns that byte for red as well
   // as alpha.
   EXPECT_TRUE(alpha.setColor(0, 0, ColorI(9, 9, 9, 77)));
   EXPECT_TRUE(alpha.getColor(0, 0, color));
   EXPECT_EQ(color.red, 77);
   EXPECT_EQ(color.alpha, 77);

   GBitmap indexed(1, 1, false, GBitmap::Palettized);
   indexed.getBits()[0] = 5;
   // An index has no colour without a palette, so the read fails until one is set.
   EXPECT_FALSE(indexed.getColor(0, 0, color));
   GPalette *palette = new GPalette;
   palette->getColor(5).set(50, 60, 70, 80);
   indexed.setPalette(palette);
   EXPECT_TRUE(indexed.getColor(0, 0, color));
   EXPECT_EQ(color.green, 60);
   EXPECT_EQ(color.alpha, 80);
}

TEST(GBitmap, CopyRectCopiesOnlyMatchingFittingRectangles)
{
   GBitmap source(4, 4, false, GBitmap::RGBA);
   // The values run from 0 to 63, so a destination byte that still reads 0xFF was not copied.
   for (U32 i = 0; i < source.getByteSize(); i++)
      source.getBits()[i] = U8(i);
   GBitmap destination(3, 3, false, GBitmap::RGBA);
   GBitmap other(3, 3, false, GBitmap::RGB);

   other.copyRect(source, RectI(0, 0, 2, 2), Point2I(0, 0));
   for (U32 i = 0; i < other.getByteSize(); i++)
      ASSERT_EQ(other.getBits()[i], 0xFF);

   // A rectangle that doesn't fit is refused whole, not clipped: here 3 + 2 > 4, and below 2 + 2 >
   // 3.
   destination.copyRect(source, RectI(3, 0, 2, 1), Point2I(0, 0));   // past the source
   destination.copyRect(source, RectI(0, 0, 2, 2), Point2I(2, 0));   // past the destination
   for (U32 i = 0; i < destination.getByteSize(); i++)
      ASSERT_EQ(destination.getBits()[i], 0xFF);

   destination.copyRect(source, RectI(1, 2, 2, 2), Point2I(1, 1));
   EXPECT_EQ(memcmp(destination.getPixelAddress(1, 1), source.getPixelAddress(1, 2), 8), 0);
   EXPECT_EQ(memcmp(destination.getPixelAddress(1, 2), source.getPixelAddress(1, 3), 8), 0);
   EXPECT_EQ(destination.getPixelAddress(0, 1)[0], 0xFF);
}

TEST(GBitmap, CopyIsDeepWithItsOwnPalette)
{
   GBitmap original(2, 2, true, GBitmap::Palettized);
   GPalette *palette = new GPalette;
   palette->setPaletteType(GPalette::RGBA);
   palette->getColor(3).set(1, 2, 3, 4);
   original.setPalette(palette);
   original.getBits()[0] = 3;

   GBitmap copy(original);
   // Both the pixel and the palette entry are changed after the copy, so a shared buffer or
   // palette would show up as zeros.
   original.getBits()[0] = 0;
   palette->getColor(3).set(0, 0, 0, 0);
   EXPECT_EQ(copy.getNumMipLevels(), 2u);
   EXPECT_EQ(copy.getMipOffset(1), 4u);
   EXPECT_EQ(copy.getBits()[0], 3);
   ASSERT_NE(copy.getPalette(), nullptr);
   EXPECT_NE(copy.getPalette(), original.getPalette());
   EXPECT_EQ(copy.getPalette()->getPaletteType(), GPalette::RGBA);
   EXPECT_EQ(copy.getPalette()->getColor(3).alpha, 4);
}

TEST(GBitmap, DeleteImageEmptiesButKeepsTheFormat)
{
   GBitmap bitmap(4, 4, true, GBitmap::RGBA);
   bitmap.deleteImage();
   EXPECT_EQ(bitmap.getNumMipLevels(), 0u);
   EXPECT_EQ(bitmap.getByteSize(), 0u);
   EXPECT_EQ(bitmap.getWidth(), 0u);
   EXPECT_EQ(bitmap.getFormat(), GBitmap::RGBA);
   EXPECT_EQ(bitmap.getBytesPerPixel(), 4u);
}

// Every test of this program runs with the services the readers need.
namespace
{
   class BitmapEnvironment : public ::testing::Environment
   {
   public:
      void SetUp() override { bitmapTest::start(); }
   };
   ::testing::Environment *const gEnvironment = ::testing::AddGlobalTestEnvironment(new BitmapEnvironment);
}
