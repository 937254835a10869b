// The terrain renderer's light list: the frame's point lights outside, in
// the block's terrain space, at most one a bit of a 32-bit mask; and which
// of them reach a block.
#include "lightingSystem/lightManager.h"
#include "lightingSystem/qnLightRecord.h"
#include "terrain/terrRender.h"
#include "terrainTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
   using terrainWriter::Terrain;

   // The three colour channels differ, so a mix-up of channels would show in the blue check below.
   qnLightRecord pointLight(const Point3F &position, F32 radius)
   {
      qnLightRecord light;
      light.type = qnLightRecord::Point;
      light.position = position;
      light.radius = radius;
      light.colour = ColorF(0.5f, 0.25f, 1.0f);
      return light;
   }
}

class TerrainLightListTest : public TerrainTest
{
protected:
   void SetUp() override
   {
      TerrainTest::SetUp();
      gClientSceneGraph = new SceneGraph(true);
      Terrain t;
      // Raw heights are in 1/32 of a unit, so the whole terrain is flat at 10.
      t.heights.assign(terrainWriter::Count, 10 * 32);
      const std::string path = writeTerrain("lights", t);
      openGame();
      terrain = block(path);
      // A fatal failure in SetUp() makes googletest skip the test body, so the tests can use the
      // block without checking it again.
      ASSERT_TRUE(terrain);
      TerrainRender::setCurrentBlock(terrain);
      TerrainRender::setRepetition(0, 0);
      TerrainRender::setCameraPosition(Point3F(0, 0, 0));
   }

   void TearDown() override
   {
      // The renderer lets go of the block before the base class cleans up, and the scene graph is
      // deleted last.
      TerrainRender::setCurrentBlock(nullptr);
      TerrainTest::TearDown();
      delete gClientSceneGraph;
      gClientSceneGraph = nullptr;
   }

   // The manager is given the address of each element, so the vector comes by reference and must
   // not grow while those addresses are in use. Old lights are cleared first, and the renderer's
   // list is rebuilt once all are added.
   void registerLights(std::vector<qnLightRecord> &lights)
   {
      LightManager &manager = gClientSceneGraph->getLightManager();
      manager.clearLights();
      for (qnLightRecord &light : lights)
         manager.addLight(&light);
      TerrainRender::buildLightArray();
   }

   TerrainBlock *terrain = nullptr;
};

TEST_F(TerrainLightListTest, PointLightsOutsideAreCarriedIntoTerrainSpace)
{
   std::vector<qnLightRecord> lights;
   lights.push_back(pointLight(Point3F(3, 4, 12), 20));
   qnLightRecord sun;
   sun.type = qnLightRecord::Directional;
   lights.push_back(sun);
   qnLightRecord inside = pointLight(Point3F(0, 0, 0), 5);
   inside.diffuseRestrictZone = true;
   inside.zone = 3;
   lights.push_back(inside);
   // This copy is still restricted to zone 3, but its second zone is 0, the outside, which is
   // enough to let it in.
   qnLightRecord outside = inside;
   outside.secondZone = 0;
   // This is the block's own corner, so it must come out at x = 0 in terrain space.
   outside.position.set(-1024, -1024, 1);
   lights.push_back(outside);
   registerLights(lights);

   ASSERT_EQ(TerrainRender::getLightCount(), 2u) << "the sun and a light restricted to zone 3 are left out";
   const TerrainLight &first = TerrainRender::getLight(0);
   // The block stands at (-1024, -1024, 0).
   EXPECT_FLOAT_EQ(first.position.x, 1027);
   EXPECT_FLOAT_EQ(first.position.y, 1028);
   EXPECT_FLOAT_EQ(first.position.z, 12);
   EXPECT_FLOAT_EQ(first.radiusSquared, 400);
   EXPECT_FLOAT_EQ(first.blue, 1.0f);
   // The camera is at the world origin, so this is 3, 4 and 12 squared. Measured from the terrain
   // position 1027, 1028 it would be in the millions.
   EXPECT_FLOAT_EQ(first.cameraDistanceSquared, 9 + 16 + 144) << "to the light's world position";
   EXPECT_FLOAT_EQ(TerrainRender::getLight(1).position.x, 0);
}

TEST_F(TerrainLightListTest, TheListHoldsAsManyLightsAsAMaskHasBits)
{
   std::vector<qnLightRecord> lights;
   // Adding back the block's offset puts light i at x = 100i, y = 0. A radius of 5 keeps
   // neighbours from reaching the same square.
   for (int i = 0; i < 40; i++)
      lights.push_back(pointLight(Point3F(F32(i * 100 - 1024), -1024, 10), 5));
   registerLights(lights);
   ASSERT_EQ(TerrainRender::getLightCount(), 32u);
   // 31 x 100 = 3100: the first 32 lights are kept in the order they were added and the other
   // eight are dropped.
   EXPECT_FLOAT_EQ(TerrainRender::getLight(31).position.x, 3100);
   EXPECT_EQ(TerrainRender::lightMaskFor(0), 0u);
   EXPECT_EQ(TerrainRender::lightMaskFor(5), 0x1Fu);
   // Shifting a 32-bit value by 32 is undefined in C++, so a full mask cannot come from the plain
   // shift that gives 0x1F for 5.
   EXPECT_EQ(TerrainRender::lightMaskFor(32), 0xFFFFFFFFu);
   EXPECT_EQ(TerrainRender::lightMaskFor(64), 0xFFFFFFFFu);

   // The last light answers through the mask's top bit.
   const GridSquare *square = terrain->getFile()->findSquare(0, 387, 0);
   EXPECT_EQ(TerrainRender::testBlockLights(square, 0, 387, 0, 0xFFFFFFFFu), 0x80000000u);
}

TEST_F(TerrainLightListTest, ALightReachesABlockWhenItsGapIsShorterThanItsRadius)
{
   // Level-2 block (4, 4): x and y 32-64, z 10 (flat ground).
   struct Case
   {
      Point3F terrainPosition;
      F32 radius;
      bool reaches;
   } cases[] = {
      {{40, 40, 10}, 0.5f, true},    // inside the box
      {{40, 40, 30}, 20.5f, true},   // 20 above
      {{40, 40, 30}, 20.0f, false},  // not closer than the radius
      {{70, 40, 10}, 6.5f, true},    // 6 beyond the +x face
      {{67, 68, 10}, 5.0f, false},   // 3 and 4 beyond a corner: 5
      {{67, 68, 10}, 5.01f, true},
      {{20, 40, 10}, 11.0f, false},  // 12 before the -x face
   };
   std::vector<qnLightRecord> lights;
   // The cases are written in terrain space, so the block's offset is taken off to give the world
   // position the light manager expects.
   for (const Case &c : cases)
      lights.push_back(pointLight(Point3F(c.terrainPosition.x - 1024, c.terrainPosition.y - 1024, c.terrainPosition.z), c.radius));
   registerLights(lights);
   const GridSquare *block = terrain->getFile()->findSquare(2, 4, 4);
   const U32 reached = TerrainRender::testBlockLights(block, 2, 4, 4, 0xFFFFFFFFu);
   // The list keeps the order of adding, so bit i answers for case i.
   for (U32 i = 0; i < sizeof(cases) / sizeof(cases[0]); i++)
      EXPECT_EQ((reached >> i) & 1, cases[i].reaches ? 1u : 0u) << "case " << i;
   // Light 0 also reaches the block, but its bit is not in the mask passed in, so it must stay out
   // of the result.
   EXPECT_EQ(TerrainRender::testBlockLights(block, 2, 4, 4, 0x2), 0x2u) << "only the mask's lights";

   // One repetition on, the same block lies 2048 units further in x.
   TerrainRender::setRepetition(1, 0);
   // The lights stay where they are while the block now begins at x = 2080, so the nearest is
   // about 2010 units away.
   EXPECT_EQ(TerrainRender::testBlockLights(block, 2, 4, 4, 0xFFFFFFFFu), 0u);
}
