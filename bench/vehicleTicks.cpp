// Vehicles at work on the server: 64 crates (DemoBody, gravity only) dropped
// in an 8 x 8 grid, close enough to land on and knock into each other, onto
// a hilly terrain, printed as text: milliseconds per server tick over their
// first 3 s (falling, landing, tumbling against each other) and over their
// first 10 s (as they come to rest), with 1 and with 4 integration steps a
// tick, beside the anchor of 4 ms a tick.
#include "console/console.h"
#include "console/simManager.h"
#include "core/resManager.h"
#include "core/stringTable.h"
#include "game/main/demoBody.h"
#include "game/sceneryShapes.h"
#include "sceneGraph/sceneGraph.h"
#include "sceneGraph/sceneRoot.h"
#include "terrain/terrData.h"
#include "testing/memoryTerrain.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
   const int Side = 8;
   const int Ticks = 312;      // 10 s
   const int BusyTicks = 94;   // 3 s
   const double AnchorMs = 4.0;

   TerrainFile *hills()
   {
      TerrainFile *file = new TerrainFile;
      for (S32 y = 0; y < 256; y++)
         for (S32 x = 0; x < 256; x++)
         {
            const F64 h = 20 + 6 * std::sin(x * 0.4) * std::cos(y * 0.3);
            file->heightMap[TerrainFile::indexOf(x, y)] = U16(h * 32);
         }
      return file;
   }

   /// Milliseconds per tick of 64 crates with the given integration steps,
   /// over all ticks and (busy) over the first BusyTicks.
   double run(int integration, int *resting, double *busy)
   {
      Con::evaluateText(("datablock VehicleData(Crate" + std::to_string(integration) +
                         ") { shapeFile = \"game/shapes/crate.dts\"; mass = 4; bodyRestitution = 0.2; "
                         "bodyFriction = 0.5; integration = " + std::to_string(integration) + "; };")
                           .c_str(),
                        false, nullptr);
      std::vector<DemoBody *> bodies;
      for (int i = 0; i < Side * Side; i++)
      {
         DemoBody *body = new DemoBody;
         body->setDataBlock(GameBase::findDataBlock(("Crate" + std::to_string(integration)).c_str()));
         MatrixF place;
         AngAxisF(Point3F(1, 0.3f, 0.2f), F32(i) * 0.37f).toMatrix(place);
         // Near the block's middle (world 0 0), 2.2 apart: crates meet as they
         // land; every other one higher, to land on those below.
         place.setPosition(Point3F(F32(i % Side) * 2.2f - 8, F32(i / Side) * 2.2f - 8, 32 + F32(i % 2) * 3));
         body->setTransform(place);
         if (!body->registerObject())
            return -1;
         bodies.push_back(body);
      }
      const auto start = std::chrono::steady_clock::now();
      for (int tick = 0; tick < Ticks; tick++)
      {
         if (tick == BusyTicks)
            *busy = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() /
                    BusyTicks;
         for (DemoBody *body : bodies)
            body->processTick(nullptr);
      }
      const double ms =
         std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / Ticks;
      *resting = 0;
      for (DemoBody *body : bodies)
      {
         *resting += body->rigid.atRest;
         body->deleteObject();
      }
      return ms;
   }
}

int main()
{
   char folder[] = "/tmp/crelix-bench-vehicles-XXXXXX";
   if (!mkdtemp(folder) || chdir(folder) != 0)
      return 1;
   std::system("mkdir -p game/shapes");
   sceneryShapes::put("crate", {{"detail8", {-1, -1, -1, 1, 1, 1}, 8}, {"Collision-1", {-1, -1, -1, 1, 1, 1}}});

   StringTable::createGlobal();
   Con::init();
   Sim::init();
   ResourceManager::createGlobal();
   const char *paths[] = {"game"};
   ResourceManager->setModPaths(1, paths);
   Con::addConsumer([](S32 level, const char *line) {
      if (level > 0)
         std::printf("%s\n", line);
   });
   gServerSceneGraph = new SceneGraph(false);
   gServerSceneRoot = new SceneRoot;
   gServerSceneGraph->insertObject(gServerSceneRoot);
   // Held while the block loads it: an instance nobody holds is dropped.
   ResourceHandle<TerrainFile> file = addMemoryTerrain("game/terrains/bench.ter", hills());
   TerrainBlock *terrain = new TerrainBlock;
   terrain->setTerrainFileName("game/terrains/bench.ter");
   if (!terrain->registerObject())
   {
      std::printf("vehicles: the bench terrain did not load\n");
      return 1;
   }

   for (int integration : {1, 4})
   {
      int resting = 0;
      double busy = 0;
      const double ms = run(integration, &resting, &busy);
      std::printf("vehicles: %d crates tumbling on terrain and each other, integration %d: %.3f ms per server tick "
                  "over the first 3 s, %.3f ms over 10 s (%d resting by then); anchor %.1f ms\n",
                  Side * Side, integration, busy, ms, resting, AnchorMs);
   }

   terrain->deleteObject();
   Sim::shutdown();
   Con::shutdown();
   ResourceManager::destroyGlobal();
   std::system((std::string("rm -rf ") + folder).c_str());
   return 0;
}
