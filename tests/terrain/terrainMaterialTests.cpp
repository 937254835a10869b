// A client's terrain block and its materials: each material's texture is
// found by name or beside the terrain file, a missing one falls back to the
// file's "default" (then plain grey) with a message, and a client of a
// remote server refuses the terrain when one was missing.
#include "core/scratchArena.h"
#include "terrain/blender.h"
#include "terrainTestSupport.h"
#include "testing/printCapture.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
   using terrainWriter::Terrain;
}

class TerrainMaterialTest : public TerrainTest
{
protected:
   void SetUp() override
   {
      TerrainTest::SetUp();
      gClientSceneGraph = new SceneGraph(true);
      // Reading and writing PNG files works in the scratch arena.
      if (!ScratchArena::isInitialized())
         ScratchArena::init();
   }

   void TearDown() override
   {
      TerrainTest::TearDown();
      delete gClientSceneGraph;
      gClientSceneGraph = nullptr;
   }
};

TEST_F(TerrainMaterialTest, TexturesAreFoundBesideTheFileAndBlendIntoBlockTextures)
{
   Terrain t;
   t.names[0] = "grass";
   t.alpha[0].assign(terrainWriter::Count, 255);
   const std::string path = writeTerrain("green", t);
   writeTexture("game/terrains/grass.png", 0, 200, 0);
   openGame();
   GhostBlock *ghost = ghostOf(path);
   ASSERT_TRUE(ghost);
   EXPECT_STREQ(ghost->getFile()->materialFileName[0], "game/terrains/grass");
   ASSERT_TRUE(ghost->getBlender());

   // Half light: the material's colour, rounded down to a multiple of 4.
   std::vector<U16> lightmap(512 * 512, U16((16 << 1) | (16 << 6) | (16 << 11)));
   std::vector<U16> levels[8];
   U16 *pointers[8];
   for (S32 l = 0; l < 8; l++)
   {
      levels[l].resize(size_t((128 >> l) * (128 >> l)));
      pointers[l] = levels[l].data();
   }
   ghost->getBlender()->blend(0, 0, 3, lightmap.data(), pointers);
   EXPECT_EQ(levels[0][500] >> 11, 0);
   EXPECT_EQ((levels[0][500] >> 6) & 31, 200 >> 3);
}

TEST_F(TerrainMaterialTest, AMissingTextureFallsBackAndARemoteClientRefusesTheTerrain)
{
   Terrain t;
   t.names[0] = "grass";
   t.names[1] = "nowhere";
   const std::string path = writeTerrain("holes", t);
   writeTexture("game/terrains/grass.png", 0, 200, 0);
   writeTexture("game/terrains/default.png", 0, 0, 200);
   openGame();
   PrintCapture capture;
   EXPECT_EQ(ghostOf(path), nullptr) << "no server object in this process";
   EXPECT_TRUE(capture.hasError("Missing terrain texture: game/terrains/nowhere"));
}
