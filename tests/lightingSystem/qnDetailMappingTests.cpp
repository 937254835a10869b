// Interior detail maps: the fade of a detail bitmap's mip levels toward
// mid-grey, the conversion of other formats, and a record that keeps its
// material list pending while detail maps cannot be used.
#include "dgl/gBitmap.h"
#include "dgl/materialList.h"
#include "lightingSystem/qnDetailMapping.h"

#include "console/console.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
   /// A bitmap of side x side pixels of the colour, with its mip levels.
   GBitmap *detail(U32 side, U8 red, U8 green, U8 blue, GBitmap::PixelFormat format = GBitmap::RGB,
                   bool mips = true)
   {
      // The caller owns the bitmap; the tests pass it to fadeMips and delete what that returns.
      GBitmap *bitmap = new GBitmap(side, side, false, format);
      // The alpha of 77 survives only in a four-byte format, where the alpha test looks for it.
      for (U32 y = 0; y < side; y++)
         for (U32 x = 0; x < side; x++)
            bitmap->setColor(x, y, ColorI(red, green, blue, 77));
      // Built after the pixels are set, since the smaller levels are averaged from level 0. With
      // one colour throughout, any later difference between levels comes from the fade.
      if (mips)
         bitmap->buildMips();
      return bitmap;
   }

   // The first texel stands for its whole level, because the bitmaps here have a single colour. It
   // reads three bytes, so the format must be checked first where it could be narrower.
   ColorI texel(GBitmap *bitmap, U32 level)
   {
      const U8 *bits = bitmap->getBits(level);
      const U32 bytes = bitmap->getBytesPerPixel();
      return ColorI(bits[0], bits[1], bits[2], bytes > 3 ? bits[3] : 255);
   }
}

TEST(qnDetailMapping, MipLevelsFadeByTwoOverTheLevelCountToGreyFromTheMiddleOn)
{
   // 8 x 8 has four levels: factors 1, 0.5, 0, 0.
   GBitmap *bitmap = qnDetailMapping::fadeMips(detail(8, 227, 27, 127));
   ASSERT_EQ(bitmap->getNumMipLevels(), 4u);
   // Each channel moves toward 127 by its level's factor: at level 1, 127 + 100 x 0.5 = 177 and
   // 127 - 100 x 0.5 = 77. Blue starts at 127 and so stays there at any factor.
   struct Case
   {
      U32 level;
      U8 red, green, blue;
   } cases[] = {{0, 227, 27, 127}, {1, 177, 77, 127}, {2, 127, 127, 127}, {3, 127, 127, 127}};
   for (const Case &c : cases)
   {
      const ColorI colour = texel(bitmap, c.level);
      EXPECT_EQ(colour.red, c.red) << c.level;
      EXPECT_EQ(colour.green, c.green) << c.level;
      EXPECT_EQ(colour.blue, c.blue) << c.level;
   }
   delete bitmap;
}

TEST(qnDetailMapping, OneLevelStaysAsItIsAndTwoLevelsTurnTheSecondGrey)
{
   GBitmap *one = qnDetailMapping::fadeMips(detail(4, 200, 10, 90, GBitmap::RGB, false));
   ASSERT_EQ(one->getNumMipLevels(), 1u);
   EXPECT_EQ(texel(one, 0).red, 200);
   EXPECT_EQ(texel(one, 0).green, 10);
   delete one;

   // With two levels the step is 2 / 2 = 1, so level 1 already has factor 0.
   GBitmap *two = qnDetailMapping::fadeMips(detail(2, 200, 10, 90));
   ASSERT_EQ(two->getNumMipLevels(), 2u);
   EXPECT_EQ(texel(two, 0).red, 200);
   EXPECT_EQ(texel(two, 1).red, 127);
   EXPECT_EQ(texel(two, 1).green, 127);
   EXPECT_EQ(texel(two, 1).blue, 127);
   delete two;
}

TEST(qnDetailMapping, AlphaIsLeftAloneAndOtherFormatsBecomeRgbFirst)
{
   GBitmap *rgba = qnDetailMapping::fadeMips(detail(2, 200, 10, 90, GBitmap::RGBA));
   EXPECT_EQ(rgba->getFormat(), GBitmap::RGBA);
   EXPECT_EQ(texel(rgba, 1).red, 127);
   EXPECT_EQ(texel(rgba, 1).alpha, 77);
   delete rgba;

   // A one-byte format would otherwise be read three bytes a pixel.
   GBitmap *grey = new GBitmap(4, 4, false, GBitmap::Luminance);
   std::memset(grey->getBits(0), 200, grey->getByteSize());
   // The result may be another bitmap than the one passed in, so only the returned pointer is used
   // and deleted from here on.
   GBitmap *faded = qnDetailMapping::fadeMips(grey);
   ASSERT_EQ(faded->getFormat(), GBitmap::RGB);
   // The source had no mip levels; the three (4, 2 and 1 pixels wide) come with the conversion.
   // Level 2 is past the middle, hence fully grey.
   ASSERT_EQ(faded->getNumMipLevels(), 3u);
   EXPECT_EQ(texel(faded, 0).red, 200);
   EXPECT_EQ(texel(faded, 0).blue, 200);
   EXPECT_EQ(texel(faded, 2).green, 127);
   delete faded;
}

TEST(qnDetailMapping, WithoutDetailMapsTheListStaysPendingAndNothingBinds)
{
   // This test has no fixture, so it makes the string table itself unless an earlier test in the
   // process already did.
   if (!StringTable)
      StringTable::createGlobal();
   Con::init();
   Con::setVariableBool("$pref::Interior::qnDetailMaps", false);
   MaterialList materials;
   qnDetailMapping mapping;
   mapping.loadDetailTextures(&materials);
   EXPECT_EQ(mapping.getPendingList(), &materials);
   EXPECT_EQ(mapping.getDefaultTexture(), nullptr);
   // Binding with no textures loaded must be harmless, as callers may do it for a list that is
   // still pending.
   mapping.bindDetailTextures(0);
   EXPECT_EQ(mapping.getTextureCount(), 0u);
   // Clearing also drops the pointer to the list, which the mapping does not own.
   mapping.clearDetailTextures();
   EXPECT_EQ(mapping.getPendingList(), nullptr);
}
