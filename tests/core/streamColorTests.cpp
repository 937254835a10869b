/*
 * Writes colours to a memory stream and reads them back, checking the byte layout and the failure
 * on a short buffer.
 */
#include "core/memStream.h"
#include "math/mathColor.h"

#include <gtest/gtest.h>

TEST(StreamColor, ColorsTravelAsFourBytesInChannelOrder)
{
   U8 bytes[8] = {};
   MemStream out(8, bytes, false, true);
   EXPECT_TRUE(out.writeColorI(ColorI(1, 2, 3, 4)));
   EXPECT_TRUE(out.writeColorF(ColorF(1.0f, 0.5f, 0.0f, 0.2f)));
   // Float channels are scaled by 255 and rounded: 0.5 becomes 127.5 and then 128, and 0.2 becomes
   // 51. Reading divides by 255, so 0.5 returns as 128/255.
   const U8 expected[8] = { 1, 2, 3, 4, 255, 128, 0, 51 };
   for (int i = 0; i < 8; i++)
      EXPECT_EQ(bytes[i], expected[i]) << "byte " << i;

   MemStream in(8, bytes, true, false);
   ColorI colorI;
   ColorF colorF;
   EXPECT_TRUE(in.readColorI(&colorI));
   EXPECT_TRUE(in.readColorF(&colorF));
   EXPECT_EQ(colorI.blue, 3);
   EXPECT_FLOAT_EQ(colorF.green, 128.0f / 255.0f);
   EXPECT_FLOAT_EQ(colorF.alpha, 0.2f);
}

TEST(StreamColor, ShortReadFails)
{
   U8 bytes[3] = { 9, 9, 9 };
   MemStream in(3, bytes, true, false);
   ColorI color;
   // Three bytes cannot hold the four channels.
   EXPECT_FALSE(in.readColorI(&color));
   EXPECT_EQ(in.getStatus(), Stream::EndOfStream);
}
