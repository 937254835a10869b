/*
 * Small hand-built mip levels go through one filter or converter at a time, and the resulting
 * pixels are compared with values worked out by hand. The filters take the source, the
 * destination, then the height before the width. Where a portable and an MMX routine exist for the
 * same job, both get equal input, which makes their rounding difference visible. The last test
 * calls no filter: it changes the global processorInfo, runs installMipFilters and compares the
 * function pointers left in mipFilterTable.
 */
#include "platform/platformMipFilters.h"
#include "platform/platformCPU.h"
#include <gtest/gtest.h>
#include <vector>

namespace
{

// Red sits in bits 15 to 11, green in 10 to 6, blue in 5 to 1 and alpha in bit 0. Nothing is
// masked, so a colour above 31 or an alpha above 1 would spill into the neighbouring field. For
// example (1, 2, 31, 1) gives 0x0800 + 0x0080 + 0x003E + 1 = 0x08BF.
U16 pixel5551(U32 red, U32 green, U32 blue, U32 alpha)
{
   return U16((red << 11) | (green << 6) | (blue << 1) | alpha);
}

} // namespace

TEST(MipFilter5551, AveragesFieldsTruncatingAndClearsAlpha)
{
   const U16 source[4] = {pixel5551(31, 0, 4, 1), pixel5551(31, 1, 4, 1),
                          pixel5551(31, 2, 4, 1), pixel5551(30, 3, 5, 1)};
   // Starting from all ones makes any bit the filter fails to write show up. The four source
   // alphas are 1, so a zero alpha in the result comes from clearing and not from averaging.
   U16 destination = 0xFFFF;
   mipFilter5551(source, &destination, 2, 2);
   // Red 123 / 4 = 30, green 6 / 4 = 1, blue 17 / 4 = 4.
   EXPECT_EQ(destination, pixel5551(30, 1, 4, 0));
}

TEST(MipFilter5551, SingleRowAndSingleColumnLevelsReadOnlyTheirPixels)
{
   // Exactly sized buffers: AddressSanitizer catches any read past them.
   std::vector<U16> row = {pixel5551(10, 0, 0, 0), pixel5551(21, 0, 0, 0)};
   std::vector<U16> out(1);
   // Height 1 and width 2: the two reds give 31 / 2 = 15, truncated. There is no second row to
   // read.
   mipFilter5551(row.data(), out.data(), 1, 2);
   EXPECT_EQ(out[0], pixel5551(15, 0, 0, 0));

   // Four rows of one pixel pair up vertically: green 8 and 12 average to 10, and blue 1 and 2
   // truncate to 1.
   std::vector<U16> column = {pixel5551(0, 8, 0, 0), pixel5551(0, 12, 0, 0),
                              pixel5551(0, 0, 1, 0), pixel5551(0, 0, 2, 0)};
   out.assign(2, 0);
   mipFilter5551(column.data(), out.data(), 4, 1);
   EXPECT_EQ(out[0], pixel5551(0, 10, 0, 0));
   EXPECT_EQ(out[1], pixel5551(0, 0, 1, 0));

   // A 1x1 level has no neighbours to average, so its colours pass through unchanged while alpha
   // is still cleared.
   std::vector<U16> single = {pixel5551(7, 7, 7, 1)};
   out.assign(1, 0);
   mipFilter5551(single.data(), out.data(), 1, 1);
   EXPECT_EQ(out[0], pixel5551(7, 7, 7, 0));
}

TEST(MipFilterRGB, PortableRoundsAndTheProcessorRoutineTruncates)
{
   struct Case { U8 values[4]; U8 portable; U8 truncated; };
   // The portable routine computes (sum + 2) >> 2 and the other one sum >> 2. Sums of 5, 7 and 3
   // give 1, 2 and 1 against 1, 1 and 0. The sum of 1020 shows that full white survives: it needs
   // more than eight bits before the shift.
   const Case cases[] = {
      {{1, 1, 1, 2}, 1, 1},
      {{1, 2, 2, 2}, 2, 1},
      {{255, 255, 255, 255}, 255, 255},
      {{0, 0, 0, 3}, 1, 0},
   };
   for (const Case &c : cases)
   {
      // A 4x2 level: the first destination pixel's red comes from the case.
      std::vector<U8> source(4 * 2 * 3, 0);
      // A pixel is three bytes and a row of four pixels is twelve, so offsets 0 and 3 are the
      // first two reds of the upper row and 12 and 15 the reds below them.
      source[0] = c.values[0];
      source[3] = c.values[1];
      source[12] = c.values[2];
      source[15] = c.values[3];
      std::vector<U8> portable(2 * 3), truncated(2 * 3);
      mipFilterRGB(source.data(), portable.data(), 2, 4);
      mipFilterRGBMMX(source.data(), truncated.data(), 2, 4);
      EXPECT_EQ(portable[0], c.portable);
      EXPECT_EQ(truncated[0], c.truncated);
      // The second block is all zero, so a value here would have leaked in from the first block.
      EXPECT_EQ(truncated[3], 0);
   }
}

TEST(MipFilterRGB, EachDestinationPixelAveragesItsOwnTwoByTwoBlock)
{
   // Levels of 6x4 and (odd) 5x3: block b of the destination holds red
   // 4b + {0, 1, 1, 1}, green 9 and blue 10b; an odd last row or column is
   // outside every block and holds 200. Exactly sized buffers.
   struct Size { U32 width, height; };
   for (Size size : {Size{6, 4}, Size{5, 3}})
   {
      const U32 outWidth = size.width / 2;
      const U32 outHeight = size.height / 2;
      // The fill of 200 stays in an odd last row or column, because the loops below stop at twice
      // the destination size. For 5x3 that is four columns and two rows; reading the rest would
      // raise the averages.
      std::vector<U8> source(size.width * size.height * 3, 200);
      for (U32 y = 0; y < 2 * outHeight; y++)
      {
         for (U32 x = 0; x < 2 * outWidth; x++)
         {
            // Blocks are numbered row by row: in the 6x4 level, x = 3 and y = 2 fall in block 1 *
            // 3 + 1 = 4.
            const U32 block = (y / 2) * outWidth + x / 2;
            U8 *pixel = &source[(y * size.width + x) * 3];
            pixel[0] = U8(4 * block + ((x % 2 == 0 && y % 2 == 0) ? 0 : 1));
            pixel[1] = 9;
            pixel[2] = U8(10 * block);
         }
      }
      std::vector<U8> portable(outWidth * outHeight * 3), truncated(outWidth * outHeight * 3);
      mipFilterRGB(source.data(), portable.data(), size.height, size.width);
      mipFilterRGBMMX(source.data(), truncated.data(), size.height, size.width);
      for (U32 block = 0; block < outWidth * outHeight; block++)
      {
         SCOPED_TRACE(testing::Message() << size.width << "x" << size.height << " block " << block);
         EXPECT_EQ(portable[3 * block], 4 * block + 1);  // (16b + 3 + 2) >> 2
         EXPECT_EQ(truncated[3 * block], 4 * block);     // (16b + 3) >> 2
         EXPECT_EQ(portable[3 * block + 1], 9);
         EXPECT_EQ(truncated[3 * block + 1], 9);
         EXPECT_EQ(portable[3 * block + 2], 10 * block);
         EXPECT_EQ(truncated[3 * block + 2], 10 * block);
      }
   }
}

TEST(MipFilterRGB, NarrowLevelsGoToThePortableRoutine)
{
   // 8 wide and 1 tall: rounding shows the portable routine ran.
   std::vector<U8> source(8 * 3, 0);
   source[0] = 1;
   source[3] = 2;
   // The 0xEE fill proves that the zero expected in out[3] was written by the routine.
   std::vector<U8> out(4 * 3, 0xEE);
   mipFilterRGBMMX(source.data(), out.data(), 1, 8);
   EXPECT_EQ(out[0], 2);  // (1 + 2 + 1 + 2 + 2) >> 2
   EXPECT_EQ(out[3], 0);

   // One pixel wide: row pairs averaged with rounding.
   std::vector<U8> column = {1, 2, 3, 2, 2, 4};
   std::vector<U8> single(3);
   // With a single column each pixel counts twice. Blue is (3 + 4 + 3 + 4 + 2) >> 2 = 4, where
   // truncation would give 3.
   mipFilterRGBMMX(column.data(), single.data(), 2, 1);
   EXPECT_EQ(single[0], 2);
   EXPECT_EQ(single[1], 2);
   EXPECT_EQ(single[2], 4);
}

TEST(MipFilterRGBA, FourChannels)
{
   const U8 source[16] = {10, 20, 30, 40, 10, 20, 30, 40, 11, 21, 31, 41, 11, 21, 31, 42};
   U8 out[4];
   // Alpha is averaged like the colours here, unlike in the 5551 filter, which clears it.
   mipFilterRGBA(source, out, 2, 2);
   EXPECT_EQ(out[0], 11);  // (42 + 2) >> 2
   EXPECT_EQ(out[3], 41);  // (163 + 2) >> 2
}

TEST(ConvertRGBTo5551, BothRoutinesPackInPlace)
{
   for (auto convert : {convertRGBTo5551, convertRGBTo5551MMX})
   {
      // Three pixels: a pair and an odd last one, in an exactly sized buffer.
      std::vector<U8> pixels = {255, 128, 8, 0, 0, 0, 8, 16, 255};
      convert(pixels.data(), 3);
      const U16 *words = reinterpret_cast<const U16 *>(pixels.data());
      // Each colour loses its low three bits and alpha is set: 255, 128, 8 become 31, 16, 1, which
      // pack to 0xF800 + 0x0400 + 0x0002 + 1. The words replace the bytes in the same buffer, two
      // bytes for each three read.
      EXPECT_EQ(words[0], 0xFC03);
      EXPECT_EQ(words[1], 0x0001);
      EXPECT_EQ(words[2], pixel5551(1, 2, 31, 1));
   }
}

TEST(InstallMipFilters, ProcessorRoutinesNeedMMX)
{
   ProcessorInfo saved = processorInfo;

   processorInfo.properties = ProcessorPropertyC;
   // Putting the portable converter in first keeps the check below independent of what start-up or
   // an earlier test left in the table.
   mipFilterTable.convertRGBTo5551 = convertRGBTo5551;
   installMipFilters();
   EXPECT_EQ(mipFilterTable.filterRGB5551, &mipFilter5551);
   EXPECT_EQ(mipFilterTable.filterRGB, &mipFilterRGB);
   EXPECT_EQ(mipFilterTable.convertRGBTo5551, &convertRGBTo5551);

   processorInfo.properties = ProcessorPropertyC | ProcessorPropertyMMX;
   installMipFilters();
   EXPECT_EQ(mipFilterTable.filterRGB, &mipFilterRGBMMX);
   EXPECT_EQ(mipFilterTable.convertRGBTo5551, &convertRGBTo5551MMX);
   EXPECT_EQ(mipFilterTable.filterRGBA, &mipFilterRGBA);

   // EXPECT checks carry on after a failure, so this restore still runs. An ASSERT above it could
   // return early and leave the altered processor flags to later tests.
   processorInfo = saved;
}
