// The demonstration mover against a building: a wall of a map interior
// stops it short of the wall, a doorway lets it through, and a blocked step
// slides along the wall.
#include "console/simSet.h"
#include "console/simTestFixture.h"
#include "core/resManager.h"
#include "game/main/demoMover.h"
#include "game/moveManager.h"
#include "game/shapeBase.h"
#include "interior/interiorMap.h"
#include "interior/writer/difWriter.h"
#include "sceneGraph/sceneGraph.h"
#include "sceneGraph/sceneRoot.h"
#include "testing/serverSceneTest.h"
#include "testing/tempDirectory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

namespace
{
   // A wall across y 2..2.3 from x -5 to 5 with a doorway at x -0.8..0.8.
   std::string wallMap()
   {
      difWriter::Dif dif;
      for (const auto &span : {std::pair<float, float>(-5, -0.8f), std::pair<float, float>(0.8f, 5)})
      {
         difWriter::MapBrush brush;
         brush.min = {span.first, 2, 0};
         brush.max = {span.second, 2.3f, 3};
         brush.texture = "plank";
         dif.brushes.push_back(brush);
      }
      return difWriter::writeMap(dif);
   }

   class DemoMoverWallTest : public ServerSceneTest
   {
   protected:
      void SetUp() override
      {
         ServerSceneTest::SetUp();
         ASSERT_EQ(std::system("mkdir -p game/maps"), 0);
         TempDirectory::writeFile("game/maps/wall.map", wallMap());
         const char *paths[] = {"game"};
         ResourceManager->setModPaths(1, paths);
      }

      DemoMover *mover()
      {
         ShapeBaseData *db = new ShapeBaseData;
         db->assignId();
         EXPECT_TRUE(db->registerObject());
         DemoMover *m = new DemoMover;
         m->setDataBlock(db);
         EXPECT_TRUE(m->registerObject());
         Sim::getRootGroup()->addObject(m);
         return m;
      }

      static void walk(DemoMover *m, F32 x, F32 y, S32 ticks)
      {
         for (S32 i = 0; i < ticks; i++)
         {
            Move move = NullMove;
            move.x = x;
            move.y = y;
            m->processTick(&move);
         }
      }
   };
}

TEST_F(DemoMoverWallTest, WallStopsTheMoverAndTheDoorwayLetsItThrough)
{
   InteriorMap *wall = new InteriorMap;
   wall->setFile("game/maps/wall.map");
   ASSERT_TRUE(wall->registerObject());
   Sim::getRootGroup()->addObject(wall);
   DemoMover *m = mover();
   struct Case
   {
      F32 x;
      bool through;
   } cases[] = {{3, false}, {-2, false}, {0, true}};
   for (const Case &c : cases)
   {
      m->setState(Point3F(c.x, 0, 0), 0);
      walk(m, 0, 1, 40); // 12.8 units forward
      const Point3F p = m->getPosition();
      EXPECT_FLOAT_EQ(p.x, c.x);
      if (c.through)
         EXPECT_GT(p.y, 10.0f);
      else
      {
         EXPECT_LT(p.y, 2.0f - DemoMover::WallMargin + 0.01f) << c.x;
         EXPECT_GT(p.y, 2.0f - DemoMover::WallMargin - 0.33f) << c.x;
      }
   }

   // Against the wall and to the side: it slides along it into the doorway
   // and then on through.
   m->setState(Point3F(3, 1.5f, 0), 0);
   walk(m, -0.7f, 0.7f, 60);
   EXPECT_GT(m->getPosition().y, 2.3f);
}
