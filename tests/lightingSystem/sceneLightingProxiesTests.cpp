// A whole scene-lighting run with the engine's own proxies: a ridged
// terrain lit by a low sun is saved to the mission's cache, and the next
// run reads the same light map back from it without lighting again.
#include "sceneLightingTestSupport.h"

#include "dgl/gBitmap.h"
#include "lightingSystem/terrainProxy.h"
#include "terrain/terrData.h"
#include "sceneGraph/sceneGraph.h"
#include "sceneGraph/sceneRoot.h"
#include "terrain/writer/terrainWriter.h"

#include <cstring>

namespace
{
   class SceneLightingProxiesTest : public SceneLightingTest
   {
   protected:
      void SetUp() override
      {
         SceneLightingTest::SetUp();
         SceneLighting::setProxyMaker(previousMaker); // the engine's own
         // A terrain block enters a scene as it is added.
         gServerSceneGraph = new SceneGraph(false);
         gServerSceneRoot = new SceneRoot;
         gServerSceneGraph->insertObject(gServerSceneRoot);
      }

      void TearDown() override
      {
         if (mBlock)
         {
            if (mBlock->getContainer())
               mBlock->getContainer()->removeObject(mBlock);
            mBlock->deleteObject();
         }
         gServerSceneGraph->removeObject(gServerSceneRoot);
         delete gServerSceneRoot;
         gServerSceneRoot = nullptr;
         delete gServerSceneGraph;
         gServerSceneGraph = nullptr;
         SceneLightingTest::TearDown();
      }

      /// A ridge along y at square 128 on a block in the client container,
      /// with a flat light map.
      TerrainBlock *ridgeBlock()
      {
         terrainWriter::Terrain terrain;
         for (int y = 0; y < 256; y++)
            for (int x = 0; x < 256; x++)
               terrain.heights[terrainWriter::Terrain::index(x, y)] =
                  uint16_t(std::max(0.0f, 60.0f - 6.0f * float(std::abs(x - 128))) * 32);
         mkdir("game/terrains", 0755);
         const std::vector<uint8_t> bytes = terrainWriter::write(terrain);
         TempDirectory::writeFile("game/terrains/ridge.ter", std::string(bytes.begin(), bytes.end()));
         mBlock = new TerrainBlock;
         mBlock->setTerrainFileName("game/terrains/ridge.ter");
         EXPECT_TRUE(mBlock->registerObject());
         if (mBlock->getContainer())
            mBlock->getContainer()->removeObject(mBlock);
         gClientContainer.addObject(mBlock);
         GBitmap *lightMap = new GBitmap(512, 512, false, GBitmap::RGB5551);
         std::memset(lightMap->getBits(0), 0, lightMap->getByteSize());
         mBlock->setLightMap(lightMap);
         return mBlock;
      }

      U16 texel(U32 x, U32 y) const
      {
         const U8 *bits = mBlock->getLightMap()->getBits(0);
         return U16(bits[(y * 512 + x) * 2] | bits[(y * 512 + x) * 2 + 1] << 8);
      }

      TerrainBlock *mBlock = nullptr;
   };
}

TEST_F(SceneLightingProxiesTest, ALitTerrainIsSavedAndTheNextRunReadsTheSameLightMap)
{
   TerrainBlock *block = ridgeBlock();
   qnLightRecord &sun = addLight(qnLightRecord::Directional, 0.6f);
   sun.direction = Point3F(1, 0, -0.3f);
   sun.direction.normalizeIfNonZero();
   sun.ambient = ColorF(0.2f, 0.2f, 0.2f, 1);
   Con::setVariableString("$pref::sceneLighting::terrainGenerateLevel", "0");

   EXPECT_TRUE(SceneLighting::startLighting("onLit", 0));
   finishRun();
   EXPECT_STREQ(Con::getVariableString("$callbacks"), "lit ");
   // Behind the ridge (square 145) only the ambient light; before it (100)
   // the sun too.
   EXPECT_EQ(texel(290, 300), SceneLighting::TerrainProxy::packTexel(ColorF(0.2f, 0.2f, 0.2f, 1)));
   EXPECT_GT(texel(200, 300) >> 1 & 31, texel(290, 300) >> 1 & 31);
   const std::string cache = expectedCacheName({block->getCrc()});
   ASSERT_TRUE(fileExists(cache));
   std::vector<U8> lit(block->getLightMap()->getBits(0), block->getLightMap()->getBits(0) + 512 * 512 * 2);

   std::memset(block->getLightMap()->getBits(0), 0, 512 * 512 * 2);
   PrintCapture capture;
   EXPECT_FALSE(SceneLighting::startLighting("onLit", 0));
   EXPECT_TRUE(capture.has(" Successfully loaded mission lighting file: '" + cache + "'"));
   EXPECT_EQ(std::memcmp(block->getLightMap()->getBits(0), lit.data(), lit.size()), 0);
}
