/*
 * Writes bitmaps with GBitmap::writePNG, reads them back with readPNG and compares the bytes,
 * which works because PNG is lossless. Further tests cover the height limits of both sides, the
 * exhaustive search for a smaller file, damaged input and the use of ScratchArena. The last test
 * reads image files installed on the system and is skipped if they are absent.
 */
#include "bitmapTestSupport.h"

#include "testing/printCapture.h"

using namespace bitmapTest;

namespace
{
   Bytes writePng(const GBitmap &bitmap, bool exhaustive = false)
   {
      return writeBitmap([&](Stream &s) { return bitmap.writePNG(s, exhaustive); });
   }

   // The shifted term changes every 128 bytes, so the pattern does not simply repeat after 256 and
   // misplaced rows are noticed. The caller owns the result.
   GBitmap *pattern(U32 width, U32 height, GBitmap::PixelFormat format)
   {
      GBitmap *bitmap = new GBitmap(width, height, false, format);
      for (U32 i = 0; i < bitmap->getByteSize(); i++)
         bitmap->getBits()[i] = U8((i * 31) ^ (i >> 7));
      return bitmap;
   }

   const std::string pngSuite = "/usr/share/go-1.19/src/image/png/testdata/pngsuite/";
}

TEST(BitmapPNG, EachWrittenFormatReadsBackTheSame)
{
   for (GBitmap::PixelFormat format : {GBitmap::RGB, GBitmap::RGBA, GBitmap::Alpha})
   {
      // A width of 37 gives rows of 111 bytes for RGB and 37 for Alpha. Neither is a multiple of
      // four, so wrongly assumed row padding would break the comparison.
      std::unique_ptr<GBitmap> original(pattern(37, 11, format));
      const Bytes file = writePng(*original);
      ASSERT_FALSE(file.empty()) << format;
      GBitmap copy;
      ASSERT_TRUE(readBitmap(copy, &GBitmap::readPNG, file)) << format;
      EXPECT_EQ(copy.getFormat(), format);
      EXPECT_EQ(copy.getWidth(), 37u);
      EXPECT_EQ(copy.getHeight(), 11u);
      EXPECT_EQ(memcmp(copy.getBits(), original->getBits(), original->getByteSize()), 0) << format;
   }
}

TEST(BitmapPNG, WritersRefuseOtherFormatsAndTallImages)
{
   GBitmap tall(2, 4096, false, GBitmap::RGB);
   EXPECT_TRUE(writePng(tall).empty());
   EXPECT_TRUE(writeBitmap([&](Stream &s) { return tall.writePNGWithSettings(s, 6, 0, 248); }).empty());
   // 4095 rows is the last height the writer takes. The reader stops earlier, at 2048, so a file
   // can be written that readPNG refuses.
   GBitmap belowLimit(2, 4095, false, GBitmap::RGB);
   EXPECT_FALSE(writePng(belowLimit).empty());
   for (GBitmap::PixelFormat format : {GBitmap::Palettized, GBitmap::RGB5551, GBitmap::Luminance})
   {
      GBitmap other(4, 4, false, format);
      EXPECT_TRUE(writePng(other).empty()) << format;
   }
}

TEST(BitmapPNG, WriterReportsAFullStream)
{
   std::unique_ptr<GBitmap> original(pattern(64, 64, GBitmap::RGB));
   // The stream holds 100 bytes, too few for this image, and the result must be empty instead of a
   // partial file.
   EXPECT_TRUE(writeBitmap([&](Stream &s) { return original->writePNG(s); }, 100).empty());
}

TEST(BitmapPNG, ExhaustiveSearchOfAFlatImageIsNoLarger)
{
   GBitmap flat(64, 48, false, GBitmap::RGB);
   for (U32 i = 0; i < flat.getByteSize(); i += 3)
   {
      flat.getBits()[i] = 12;
      flat.getBits()[i + 1] = 200;
      flat.getBits()[i + 2] = 90;
   }
   const Bytes plain = writePng(flat);
   const Bytes searched = writePng(flat, true);
   ASSERT_FALSE(searched.empty());
   // Equality is allowed, since the default settings may already give the smallest file.
   EXPECT_LE(searched.size(), plain.size());
   GBitmap copy;
   ASSERT_TRUE(readBitmap(copy, &GBitmap::readPNG, searched));
   EXPECT_EQ(memcmp(copy.getBits(), flat.getBits(), flat.getByteSize()), 0);
}

TEST(BitmapPNG, ExhaustiveSearchSkipsTrialsThatDoNotFitItsBuffer)
{
   // Noise larger than the search's 4 MB buffer: every trial fails, none
   // may be taken as the smallest, and the file is the default settings' one.
   GBitmap noise(1190, 1190, false, GBitmap::RGB);
   U32 seed = 12345;
   for (U32 i = 0; i < noise.getByteSize(); i++)
   {
      // The unsigned arithmetic wraps by definition, so the noise is the same on each run. The top
      // byte is used because the low bits of such a generator repeat after short periods.
      seed = seed * 1664525u + 1013904223u;
      noise.getBits()[i] = U8(seed >> 24);
   }
   PrintCapture capture;
   const Bytes plain = writePng(noise);
   const Bytes searched = writePng(noise, true);
   // Confirms the premise: if the noise compressed below 4 MB, the comparison that follows would
   // prove nothing.
   ASSERT_GT(plain.size(), 4u << 20);
   EXPECT_TRUE(searched == plain);
}

TEST(BitmapPNG, RefusesWhatIsNotAReadablePng)
{
   std::unique_ptr<GBitmap> original(pattern(16, 16, GBitmap::RGB));
   const Bytes good = writePng(*original);
   Bytes badSignature = good;
   // Replaces the P of the signature, so the file is turned down before any chunk is read.
   badSignature[1] = 'Q';
   Bytes corruptData = good;
   corruptData[corruptData.size() / 2] ^= 0x55;   // inside the image data: its CRC fails
   Bytes truncated(good.begin(), good.begin() + good.size() / 2);
   for (const Bytes *file : {&badSignature, &corruptData, &truncated})
   {
      PrintCapture capture;
      GBitmap copy;
      EXPECT_FALSE(readBitmap(copy, &GBitmap::readPNG, *file));
      EXPECT_TRUE(capture.hasError("Error reading PNG file:\n "));
   }
}

TEST(BitmapPNG, RefusesImagesTallerThan2048Rows)
{
   // One row above the reader's limit but well within the writer's, so the refusal comes from
   // readPNG.
   GBitmap tall(1, 2049, false, GBitmap::Alpha);
   const Bytes file = writePng(tall);
   PrintCapture capture;
   GBitmap copy;
   EXPECT_FALSE(readBitmap(copy, &GBitmap::readPNG, file));
   EXPECT_TRUE(capture.hasError("Error, cannot load pngs taller than 2048 pixels!"));

   GBitmap limit(1, 2048, false, GBitmap::Alpha);
   EXPECT_TRUE(readBitmap(copy, &GBitmap::readPNG, writePng(limit)));
}

TEST(BitmapPNG, DecoderMemoryComesFromTheScratchArenaAndIsGivenBack)
{
   std::unique_ptr<GBitmap> original(pattern(300, 200, GBitmap::RGBA));
   const Bytes file = writePng(*original);
   const U32 level = ScratchArena::getFillLevel();
   GBitmap copy;
   // This successful read also shows that the file is good, so the later failure can be put down
   // to the lack of memory.
   ASSERT_TRUE(readBitmap(copy, &GBitmap::readPNG, file));
   EXPECT_EQ(ScratchArena::getFillLevel(), level);

   // With the arena nearly full the decoder cannot get its memory: the read
   // fails instead of reaching past the arena, and the level is restored.
   ASSERT_NE(ScratchArena::take(ScratchArena::getFreeBytes() - 4096), nullptr);
   const U32 full = ScratchArena::getFillLevel();
   PrintCapture capture;
   GBitmap starved;
   EXPECT_FALSE(readBitmap(starved, &GBitmap::readPNG, file));
   // The writer draws on the same arena and has to fail as well, giving no bytes.
   EXPECT_FALSE(writeBitmap([&](Stream &s) { return original->writePNG(s); }).size() > 0);
   EXPECT_EQ(ScratchArena::getFillLevel(), full);
   // Gives back the block taken above; otherwise later users of the arena would find it nearly
   // full.
   ScratchArena::setFillLevel(level);
}

TEST(BitmapPNG, FormatsFollowTheColourTypeAndTransparency)
{
   struct Case
   {
      const char *file;
      GBitmap::PixelFormat format;
   } cases[] = {
      {"basn0g08.png", GBitmap::Alpha},   {"basn0g16.png", GBitmap::Alpha},  {"basn0g01.png", GBitmap::Alpha},
      {"basn2c08.png", GBitmap::RGB},     {"basn2c16.png", GBitmap::RGB},    {"basn3p08.png", GBitmap::RGB},
      {"basn3p08-trns.png", GBitmap::RGBA}, {"basn4a08.png", GBitmap::RGBA}, {"basn6a16.png", GBitmap::RGBA},
      // Greyscale with a transparency chunk: grey and mask make RGBA.
      {"ftbbn0g04.png", GBitmap::RGBA},
   };
   // One file stands for the whole set. Without this check a missing installation would be
   // reported as decoder failures.
   if (readFile(pngSuite + "basn0g08.png").empty())
      GTEST_SKIP() << "the image test files are not installed (tools/setup-debian.sh)";
   for (const Case &c : cases)
   {
      GBitmap bitmap;
      ASSERT_TRUE(readBitmap(bitmap, &GBitmap::readPNG, readFile(pngSuite + c.file))) << c.file;
      EXPECT_EQ(bitmap.getFormat(), c.format) << c.file;
      EXPECT_EQ(bitmap.getWidth(), 32u) << c.file;
   }
}
