// The demonstration mover on the mission's terrain: each tick it stands at
// the terrain's height under it, and keeps its height over a hole or where
// there is no terrain.
#include "console/simSet.h"
#include "console/simTestFixture.h"
#include "core/resManager.h"
#include "game/main/demoMover.h"
#include "game/moveManager.h"
#include "game/shapeBase.h"
#include "sceneGraph/sceneGraph.h"
#include "sceneGraph/sceneRoot.h"
#include "terrain/terrData.h"
#include "testing/memoryTerrain.h"

#include <gtest/gtest.h>

namespace
{
   class DemoMoverGroundTest : public SimTest
   {
   protected:
      void SetUp() override
      {
         SimTest::SetUp();
         gServerSceneGraph = new SceneGraph(false);
         gServerSceneRoot = new SceneRoot;
         gServerSceneGraph->insertObject(gServerSceneRoot);
         ResourceManager::createGlobal();
      }

      void TearDown() override
      {
         SimTest::TearDown();
         gServerSceneGraph->removeObject(gServerSceneRoot);
         delete gServerSceneRoot;
         gServerSceneRoot = nullptr;
         delete gServerSceneGraph;
         gServerSceneGraph = nullptr;
         ResourceManager::destroyGlobal();
      }

      // Moves the mover one tick forward (+y at yaw 0) and gives its height.
      static F32 stepForward(DemoMover *mover)
      {
         Move move = NullMove;
         move.y = 1;
         mover->processTick(&move);
         return mover->getPosition().z;
      }
   };
}

TEST_F(DemoMoverGroundTest, RidesTheTerrainAndKeepsItsHeightOverAHole)
{
   ShapeBaseData *db = new ShapeBaseData;
   db->assignId();
   ASSERT_TRUE(db->registerObject());
   DemoMover *mover = new DemoMover;
   mover->setDataBlock(db);
   ASSERT_TRUE(mover->registerObject());
   Sim::getRootGroup()->addObject(mover);
   mover->setState(Point3F(4, 0, 3), 0);
   EXPECT_FLOAT_EQ(stepForward(mover), 3) << "no terrain: the height stays";

   // One unit up per square eastward from world x 0 (square size 8).
   TerrainFile *file = new TerrainFile;
   for (S32 y = 0; y < 256; y++)
      for (S32 x = 0; x < 256; x++)
         file->heightMap[TerrainFile::indexOf(x, y)] = U16(32 * (x >= 128 ? x - 128 : 0));
   ResourceHandle<TerrainFile> handle = addMemoryTerrain("terrains/ramp.ter", file);
   TerrainBlock *terrain = new TerrainBlock;
   terrain->setTerrainFileName("terrains/ramp.ter");
   Vector<S32> runs;
   runs.pushBack(S32(TerrainFile::indexOf(128, 130) | 1 << 16));
   terrain->setEmptyRuns(runs);
   ASSERT_TRUE(terrain->registerObject());
   Sim::getRootGroup()->addObject(terrain);

   EXPECT_FLOAT_EQ(stepForward(mover), 0.5f) << "world x 4 is halfway up the first square";
   mover->setState(Point3F(20, 0, 0), 0);
   EXPECT_FLOAT_EQ(stepForward(mover), 2.5f);
   // Square (130, 130) lies at world x 16 to 24, y 16 to 24; (128, 130) is empty.
   mover->setState(Point3F(4, 16.5f, 7), 0);
   EXPECT_FLOAT_EQ(stepForward(mover), 7) << "over the hole";
}
