// The terrain's light map: the shadowed sweep of one directional light and
// the texel format.
#include "console/console.h"
#include "dgl/gBitmap.h"
#include "terrainTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
   using terrainWriter::Terrain;

   const ColorF LightColour(0.8f, 0.8f, 0.8f, 1);
   const ColorF Ambient(0.35f, 0.35f, 0.35f, 1);
   // The lit directions in these tests all have z = -0.5, so flat ground gets 0.35 + 0.8 * 0.5 =
   // 0.75 in each channel. The direction is used as given; scaled to unit length it would give
   // another value.
   const Point3F Down(0.5f, 0.5f, -0.5f);

   U16 texel(const GBitmap *map, U32 x, U32 y)
   {
      // Rows of 512 texels, two bytes each with the low byte first, put together by hand so that
      // the result does not depend on the machine's byte order.
      const U8 *bytes = map->getBits() + 2 * (y * 512 + x);
      return U16(bytes[0] | bytes[1] << 8);
   }
}

class TerrainLightingTest : public TerrainTest
{
protected:
   // Loads the terrain and gives it a blank light map. It returns a value and so cannot use
   // ASSERT; on failure it returns null, which the tests check.
   TerrainBlock *lit(const Terrain &t)
   {
      const std::string path = writeTerrain("lit", t);
      openGame();
      TerrainBlock *terrain = block(path);
      EXPECT_TRUE(terrain);
      if (terrain)
      {
         GBitmap *map = new GBitmap(512, 512, false, GBitmap::RGB5551);
         // Zero marks a texel that was never written, because every packed colour has its lowest
         // bit set.
         std::memset(map->getBits(), 0, 512 * 512 * 2);
         terrain->setLightMap(map);
      }
      return terrain;
   }
};

TEST(TerrainLightmapTexel, PacksFiveBitsAChannelAboveTheSetBit)
{
   // 0.75 * 31 = 23.25 is cut to 23, and 23 << 11 | 23 << 6 | 23 << 1 | 1 is 0xBDEF, the lit value
   // that the tests below look for.
   EXPECT_EQ(packLightmapColor(0.75f, 0.75f, 0.75f, 0), 0xBDEF);
   EXPECT_EQ(packLightmapColor(2, 0, 0, 0), (31 << 1) | 1) << "above 1 saturates";
   EXPECT_EQ(packLightmapColor(0, 0, 1, 0), (31 << 11) | 1);
   EXPECT_EQ(packLightmapColor(0, 0, 0, 0), 1);
   EXPECT_EQ(significantBits(0), 0u);
   EXPECT_EQ(significantBits(1), 1u);
   EXPECT_EQ(significantBits(255), 8u);
   EXPECT_EQ(significantBits(256), 9u);
}

TEST_F(TerrainLightingTest, FlatGroundTakesTheLightAndAmbientEverywhere)
{
   Terrain t;
   t.heights.assign(terrainWriter::Count, 320);
   TerrainBlock *terrain = lit(t);
   ASSERT_TRUE(terrain);
   // The level changes how the map is worked out, but flat ground must look the same; -1 counts as
   // 0.
   for (S32 level : {0, -1})
   {
      Con::setVariableInt("$pref::sceneLighting::terrainGenerateLevel", level);
      terrain->relight(LightColour, Ambient, Down);
      for (U32 y : {0u, 1u, 200u, 511u})
         for (U32 x : {0u, 7u, 300u, 511u})
            ASSERT_EQ(texel(terrain->getLightMap(), x, y), 0xBDEF) << level << " " << x << " " << y;
   }
   // The variable is global, so it is put back for the tests that follow.
   Con::setVariableInt("$pref::sceneLighting::terrainGenerateLevel", 0);
}

TEST_F(TerrainLightingTest, StraightDownChangesNothing)
{
   TerrainBlock *terrain = lit(Terrain());
   ASSERT_TRUE(terrain);
   terrain->relight(LightColour, Ambient, Point3F(0, 0, -1));
   // The map still holds the zeros from lit(): the sweep returned without writing even the ambient
   // light.
   EXPECT_EQ(texel(terrain->getLightMap(), 10, 10), 0);
}

TEST_F(TerrainLightingTest, WallsCastShadowsOfAmbientOnlyDownwind)
{
   // Ridges 200 units high along x = 100 and along y = 100 throw shadows
   // 400 units (50 squares) long away from the light.
   Terrain t;
   for (int i = 0; i < 256; i++)
   {
      // The light falls 0.5 for each unit it travels, so 200 units of height give 200 / 0.5 = 400
      // units of shadow.
      t.heights[Terrain::index(100, i)] = 200 * 32;
      t.heights[Terrain::index(i, 100)] = 200 * 32;
   }
   TerrainBlock *terrain = lit(t);
   ASSERT_TRUE(terrain);
   // 0.35 * 31 = 10.85 is cut to 10 in each channel: ambient alone, with no share of the light.
   const U16 shadowed = packLightmapColor(0.35f, 0.35f, 0.35f, 1);
   EXPECT_EQ(shadowed, (10 << 11) | (10 << 6) | (10 << 1) | 1);
   struct Case
   {
      Point3F direction;
      // There are two texels to a square, so the ridges lie at texel 200 and a shadow covers the
      // next 100 downwind. 221 is shadowed when the light travels towards +x and lit when it
      // travels towards -x, where 179 takes its place. The other coordinate, 40, keeps clear of
      // the second ridge.
      U32 shadowX, shadowY, litX, litY;
   } cases[] = {
      {Point3F(1, 0, -0.5f), 221, 40, 120, 40},
      {Point3F(-1, 0, -0.5f), 179, 40, 221, 40},
      {Point3F(0, 1, -0.5f), 40, 221, 40, 120},
      {Point3F(0, -1, -0.5f), 40, 179, 40, 221},
   };
   for (const Case &c : cases)
   {
      terrain->relight(LightColour, Ambient, c.direction);
      EXPECT_EQ(texel(terrain->getLightMap(), c.shadowX, c.shadowY), shadowed) << c.direction.x << " " << c.direction.y;
      const U16 open = texel(terrain->getLightMap(), c.litX, c.litY);
      EXPECT_EQ(open, 0xBDEF) << c.direction.x << " " << c.direction.y;
   }
}

TEST_F(TerrainLightingTest, TheGenerateLevelIsTakenWithinZeroToFour)
{
   const struct
   {
      const char *value;
      S32 level;
   } cases[] = {{"", 0}, {"-1", 0}, {"2", 2}, {"4", 4}, {"7", 4}};
   for (const auto &c : cases)
   {
      Con::setVariableString("$pref::sceneLighting::terrainGenerateLevel", c.value);
      EXPECT_EQ(TerrainBlock::relightLevel(), c.level) << c.value;
   }
   Con::setVariableInt("$pref::sceneLighting::terrainGenerateLevel", 0);
}
