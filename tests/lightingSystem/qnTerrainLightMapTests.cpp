// The terrain light map of a static light: only lexels within the light's
// reach are visited and lit, and a light placed at no number visits none.
#include "lightingSystem/qnLightingStats.h"
#include "lightingSystem/qnTerrainLightMap.h"

#include "core/stringTable.h"
#include "lightingSystem/qnLightRecord.h"
#include "terrain/terrData.h"
#include "terrain/writer/terrainWriter.h"
#include "testing/serverSceneTest.h"

#include <cmath>

namespace
{
   class TerrainLightMapTest : public ServerSceneTest
   {
   protected:
      TerrainBlock *flatBlock()
      {
         mkdir("game", 0755);
         mkdir("game/terrains", 0755);
         terrainWriter::Terrain flat;
         const std::vector<uint8_t> bytes = terrainWriter::write(flat);
         TempDirectory::writeFile("game/terrains/flat.ter", std::string(bytes.begin(), bytes.end()));
         const char *paths[] = {"game"};
         ResourceManager->setModPaths(1, paths);
         TerrainBlock *terrain = new TerrainBlock;
         terrain->setTerrainFileName("game/terrains/flat.ter");
         terrain->setSquareSize(8);
         EXPECT_TRUE(terrain->registerObject());
         Sim::getRootGroup()->addObject(terrain);
         return terrain;
      }

      static qnLightRecord lamp(const Point3F &position)
      {
         qnLightRecord light;
         light.type = qnLightRecord::StaticPoint;
         light.position = position;
         light.colour = ColorF(1, 1, 1, 1);
         light.radius = 20;
         light.useNormals = true;
         // The model whose reach is the radius.
         light.lightingModelName = StringTable->insert("QN - Original Advanced (Lumagrid)");
         return light;
      }
   };
}

TEST_F(TerrainLightMapTest, OnlyLexelsWithinTheLightsReachAreLit)
{
   TerrainBlock *terrain = flatBlock();
   // 64 x 64 lexels 4 units apart from the block's corner (-1024, -1024).
   qnTerrainLightMap map(64, 64, terrain);
   map.setPlacement(Point3D(-1024, -1024, 0), Point3D(4, 0, 0), Point3D(0, 4, 0));
   qnLightRecord light = lamp(Point3F(-900, -900, 2));
   gLightingStats.reset();
   map.light(&light);
   // Under the light (lexel 31, 31 stands at -900, -900) it is lit; far
   // off, and beyond the grid's reach of the light, nothing.
   EXPECT_GT(map.lexel(31, 31).red, 0.0f);
   EXPECT_EQ(map.lexel(0, 0).red, 0.0f);
   EXPECT_EQ(map.lexel(63, 63).red, 0.0f);
   const U32 visited = gLightingStats.terrainLexelCount;
   EXPECT_GT(visited, 0u);
   EXPECT_LT(visited, 64u * 64u / 4) << "a square about the light, not the grid";

   // A light at no number, or far outside the grid, visits nothing.
   for (const Point3F &place : {Point3F(NAN, 0, 0), Point3F(1e30f, -1e30f, 0), Point3F(5000, 5000, 0)})
   {
      qnTerrainLightMap other(64, 64, terrain);
      other.setPlacement(Point3D(-1024, -1024, 0), Point3D(4, 0, 0), Point3D(0, 4, 0));
      qnLightRecord away = lamp(place);
      gLightingStats.reset();
      other.light(&away);
      EXPECT_EQ(gLightingStats.terrainLexelCount, 0u) << place.x;
   }

   // Added into a buffer after the filter.
   std::vector<ColorF> buffer(64 * 64, ColorF(0.5f, 0, 0, 0));
   map.addIntoBuffer(buffer.data());
   EXPECT_GT(buffer[31 * 64 + 31].red, 0.5f);
   EXPECT_EQ(buffer[0].red, 0.5f);
}
