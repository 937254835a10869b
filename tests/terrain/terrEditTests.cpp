// Editing a terrain in place: heights, alphas, material slots, the region
// updates of the grid, and the test terrain of makeTestTerrain.
#include "core/fileStream.h"
#include "terrainTestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace
{
   using terrainWriter::Terrain;
}

// Fixture with a flat block that each test edits through the TerrainBlock and then inspects in the
// TerrainFile behind it, where the stored heights, flags and errors can be read directly.
class TerrainEditTest : public TerrainTest
{
protected:
   void SetUp() override
   {
      TerrainTest::SetUp();
      Terrain t;
      // A stored 64 is 2 units. The flat, non-zero start lets a test tell raised bounds from
      // untouched ones.
      t.heights.assign(terrainWriter::Count, 64);
      // Slots 0 to 4 are named m0 to m4, which leaves exactly 5, 6 and 7 free for the test that
      // adds materials.
      for (int slot = 0; slot < 5; slot++)
         t.names[slot] = "m" + std::to_string(slot);
      const std::string path = writeTerrain("edit", t);
      openGame();
      terrain = block(path);
      ASSERT_TRUE(terrain);
      file = terrain->getFile();
   }

   TerrainBlock *terrain = nullptr;
   TerrainFile *file = nullptr;
};

TEST_F(TerrainEditTest, HeightsAreStoredInThirtySecondsOfAUnit)
{
   terrain->setHeight(Point2I(3, 4), 10.0f);
   EXPECT_EQ(file->heightMap[TerrainFile::indexOf(3, 4)], 320);
   // 259 - 256 = 3, so this writes the same vertex again: 2.5 * 32 = 80 replaces 320.
   terrain->setHeight(Point2I(259, 4), 2.5f);
   EXPECT_EQ(file->heightMap[TerrainFile::indexOf(3, 4)], 80) << "coordinates wrap";
   // Heights that do not fit 16 bits are clamped, not wrapped: -4 * 32 = -128 becomes 0, and 5000
   // * 32 = 160000 becomes 65535.
   terrain->setHeight(Point2I(0, 0), -4.0f);
   EXPECT_EQ(file->heightMap[0], 0);
   terrain->setHeight(Point2I(0, 0), 5000.0f);
   EXPECT_EQ(file->heightMap[0], 65535);
}

TEST_F(TerrainEditTest, RegionUpdateRaisesTheBoundsAboveOneVertexAndLeavesErrors)
{
   // Taken before the edit, to show that a region update leaves this error as it was. The level-4
   // block at (16, 16) spans squares 16 to 31 and so contains the raised vertex.
   const U16 deviance = file->findSquare(4, 16, 16)->heightDeviance;
   terrain->setHeight(Point2I(20, 20), 50.0f);
   terrain->updateGridRegion(20, 20, 20, 20);
   for (S32 y = 18; y <= 21; y++)
      for (S32 x = 18; x <= 21; x++)
      {
         // Vertex (20, 20) is a corner of the squares 19 and 20 each way, so four squares must
         // rise to 50 * 32 = 1600 although the region names a single vertex.
         const bool touches = (x == 19 || x == 20) && (y == 19 || y == 20);
         EXPECT_EQ(file->findSquare(0, x, y)->maxHeight, touches ? 1600 : 64) << x << " " << y;
      }
   for (U32 level = 1; level < TerrainFile::GridLevels; level++)
      EXPECT_EQ(file->findSquare(level, 20, 20)->maxHeight, 1600) << level;
   // The top block keeps the minimum of the flat ground, so only the maximum moved.
   EXPECT_EQ(file->findSquare(8, 0, 0)->minHeight, 64);
   EXPECT_EQ(file->findSquare(4, 16, 16)->heightDeviance, deviance);
   // The chunks that hold the vertex on their lattice are rebuilt: it is
   // an end of (19, 20) and of (21, 20), (64 + 1600) / 2 - 64 off.
   EXPECT_EQ(file->chunkAt(4, 4).heightDeviance[0], 768);
   EXPECT_EQ(file->chunkAt(5, 5).heightDeviance[0], 768);
   EXPECT_EQ(file->chunkAt(10, 10).heightDeviance[0], 0);
}

TEST_F(TerrainEditTest, AFifthMaterialTakesTheFaintestOffTheSquare)
{
   // Square (10, 10): materials 0-3 at corner alphas 40, 10, 30, 10; then
   // material 4 at 20. Slots 1 and 3 tie at the smallest sum: slot 1 goes.
   const U8 base[8] = {40, 10, 30, 10, 0, 0, 0, 0};
   const U8 fifth[8] = {40, 10, 30, 10, 20, 0, 0, 0};
   for (S32 y = 10; y <= 11; y++)
      for (S32 x = 10; x <= 11; x++)
         terrain->setMaterialAlphas(x, y, base);
   // Given (11, 11), the update still reaches square (10, 10), because that vertex is one of its
   // corners.
   terrain->updateMaterials(11, 11, 11, 11);
   // Slot n has the bit 0x8 << n, and the mask 0x7F8 covers all eight slots; the other bits of the
   // flags are no concern here.
   EXPECT_EQ(file->findSquare(0, 10, 10)->flags & 0x7F8, 0x8 | 0x10 | 0x20 | 0x40);
   for (S32 y = 10; y <= 11; y++)
      for (S32 x = 10; x <= 11; x++)
         terrain->setMaterialAlphas(x, y, fifth);
   terrain->updateMaterials(11, 11, 11, 11);
   const U16 flags = file->findSquare(0, 10, 10)->flags;
   EXPECT_EQ(flags & 0x7F8, 0x8 | 0x20 | 0x40 | 0x80) << "slot 1 dropped, slot 4 kept";
   U8 alphas[8];
   terrain->getMaterialAlphas(10, 10, alphas);
   // The dropped slot loses its alpha at the corner as well as its bit, while slot 3, equally
   // faint, keeps its 10.
   EXPECT_EQ(alphas[1], 0);
   EXPECT_EQ(alphas[3], 10);
   EXPECT_EQ(alphas[4], 20);
   // The level-1 block follows its squares, losing slot 1 there too.
   EXPECT_FALSE(file->findSquare(1, 10, 10)->flags & 0x10);
   EXPECT_TRUE(file->findSquare(1, 10, 10)->flags & 0x80);
}

TEST_F(TerrainEditTest, MaterialsAreFoundByNameWithoutCaseAndAddedIntoFreeSlots)
{
   // A name already present returns its slot and is not added again; the stored spelling stays.
   EXPECT_EQ(terrain->addMaterial("M3"), 3);
   EXPECT_STREQ(file->materialFileName[3], "m3");
   EXPECT_EQ(terrain->addMaterial("sand"), 5);
   // A new material gets a map of its own, all zero, so it shows nowhere until it is painted.
   ASSERT_TRUE(file->materialAlphaMap[5]);
   EXPECT_EQ(file->materialAlphaMap[5][123], 0);
   EXPECT_EQ(terrain->addMaterial("snow"), 6);
   EXPECT_EQ(terrain->addMaterial("ice"), 7);
   // All eight slots are taken by now, so there is no room and -1 comes back.
   EXPECT_EQ(terrain->addMaterial("mud"), -1);
   const char *names[] = {"a", "b"};
   // The list replaces the old names instead of adding to them: slot 2 held m2 and is null
   // afterwards.
   terrain->setBaseMaterials(2, names);
   EXPECT_STREQ(file->materialFileName[1], "b");
   EXPECT_EQ(file->materialFileName[2], nullptr);
}

TEST_F(TerrainEditTest, TestTerrainHasFourDomesAndKeepsItsFirstMaterial)
{
   EXPECT_EQ(call({"makeTestTerrain", "game/terrains/test", "grass.png", "rock.jpg"}), "");
   ASSERT_EQ(access("game/terrains/test.ter", F_OK), 0);
   FileStream stream;
   ASSERT_TRUE(stream.open("game/terrains/test.ter", File::Read));
   // create() hands back a base pointer that the caller owns, hence the cast and the unique_ptr.
   std::unique_ptr<TerrainFile> made(static_cast<TerrainFile *>(TerrainFile::create(stream)));
   ASSERT_TRUE(made);
   // The domes are centred in the four quarters of the 256 by 256 vertices. 20000 is a stored
   // height, or 20000 / 32 = 625 units.
   for (S32 c : {64, 192})
      for (S32 d : {64, 192})
         EXPECT_EQ(made->getHeight(c, d), 20000);
   // The borders and the middle between two domes stay at 0, so the edges of the terrain meet when
   // it wraps.
   EXPECT_EQ(made->getHeight(0, 0), 0);
   EXPECT_EQ(made->getHeight(64, 0), 0);
   EXPECT_EQ(made->getHeight(128, 64), 0);
   EXPECT_GT(made->getHeight(64, 10), 0);
   EXPECT_STREQ(made->materialFileName[0], "grass");
   EXPECT_EQ(made->materialFileName[1], nullptr) << "rock has no alpha anywhere";

   // Only where the resource manager writes.
   EXPECT_EQ(call({"makeTestTerrain", "../escape"}), "");
   EXPECT_NE(access("../escape.ter", F_OK), 0);
}
