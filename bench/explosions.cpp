// A frame of 50 explosions under Xvfb with Mesa's software renderer: each
// shows the demonstration's cube, keeps 4 emitters going and throws 10
// pieces of debris (the gun barrel); the client's process list advances and
// ticks them and a 3D view draws them. Printed in milliseconds per frame over
// the explosions' first half second, beside the same view with nothing in
// it. Goal: under 16 ms a frame.
//
//    build-rel/bench/bench_explosions
#include "benchWindow.h"
#include "console/console.h"
#include "console/simBase.h"
#include "console/simManager.h"
#include "core/resManager.h"
#include "core/stringTable.h"
#include "dgl/dgl.h"
#include "dgl/textureManager.h"
#include "game/fx/explosion.h"
#include "game/fx/particlePool.h"
#include "game/gameConnection.h"
#include "game/gameProcess.h"
#include "gui/core/guiTSControl.h"
#include "platform/platformGL.h"
#include "platform/platformProcess.h"
#include "platform/platformVideo.h"
#include "sceneGraph/sceneGraph.h"
#include "sceneGraph/sceneRoot.h"
#include "sim/netConnection.h"
#include "testing/xvfbDisplay.h"
#include "ts/writer/shapeText.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
   const int Explosions = 50;
   // At 16 ms of client time a frame, 30 frames cover 480 ms, about the first half second of the
   // explosions.
   const int Frames = 30;

   // A view with a fixed camera at the origin, looking along +y with a 90 degree field. It draws
   // whatever gClientSceneGraph holds, so main must create the graph before the first render.
   class ForwardView : public GuiTSCtrl
   {
   public:
      bool queryCamera(CameraView &camera) override
      {
         camera = CameraView();
         camera.nearPlane = 0.1f;
         camera.fov = F32(M_PI / 2);
         return true;
      }
      void renderScene(const RectI &) override { gClientSceneGraph->renderScene(); }
   };

   /// Writes the game's shape description name (game/shapes/<name>.txt) as
   /// shapes/<name>.dts; false when it cannot.
   bool writeShape(const char *name)
   {
      std::ifstream in(std::string(CRELIX_GAME_DIRECTORY) + "/shapes/" + name + ".txt");
      std::stringstream text;
      text << in.rdbuf();
      // The parser fills both parts of the description, but only the shape is written to the file.
      shapeWriter::Shape shape;
      shapeWriter::Breakage breakage;
      std::string error;
      if (!shapeWriter::parseShapeText(text.str(), &shape, &breakage, &error))
      {
         printf("%s: %s\n", name, error.c_str());
         return false;
      }
      const std::vector<uint8_t> bytes = shapeWriter::write(shape);
      // The result is not checked because the second shape finds the folder already made. The path
      // is relative, so main must have changed into its temporary directory first.
      mkdir("shapes", 0700);
      // The stream is a temporary, so the file is flushed and closed by the end of this statement,
      // before a datablock loads it.
      std::ofstream(std::string("shapes/") + name + ".dts", std::ios::binary)
         .write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
      return true;
   }

   // Returns the mean wall time of Frames frames. It also moves the client's time on by 480 ms, so
   // each call measures the stretch that follows the previous one.
   double millisecondsPerFrame(ForwardView &view)
   {
      const auto start = std::chrono::steady_clock::now();
      for (int i = 0; i < Frames; i++)
      {
         // The step is fixed at 16 ms however long drawing takes, so a slow machine simulates the
         // same half second as a fast one.
         clientProcessList.advanceClientTime(16);
         dgl::SetClipRect(RectI(0, 0, 800, 600));
         glClearColor(0, 0, 0, 1);
         glClear(GL_COLOR_BUFFER_BIT);
         view.render(Point2I(0, 0), RectI(0, 0, 800, 600));
         // Waits for the drawing to complete, so that its cost falls inside the timed frames and
         // not after them.
         glFinish();
      }
      return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / Frames;
   }
}

int main()
{
   XvfbDisplay xvfb;
   if (!xvfb.start())
   {
      printf("Xvfb did not start\n");
      return 1;
   }
   // The shapes are written into a directory of the run's own.
   char folder[] = "/tmp/crelix-bench-explosions-XXXXXX";
   // mkdtemp replaces the X's in folder with the real name, which the removal at the end uses
   // again.
   if (!mkdtemp(folder) || chdir(folder) != 0)
      return 1;
   StringTable::createGlobal();
   Con::init();
   Platform::init();
   ResourceManager::createGlobal();
   TextureManager::create();
   Sim::init();
   if (!openBenchWindow("Explosions") || !writeShape("boom") || !writeShape("gun"))
      return 1;
   gClientSceneGraph = new SceneGraph(true);
   gClientSceneRoot = new SceneRoot;
   gClientSceneGraph->insertObject(gClientSceneRoot);
   gClientSceneGraph->setVisibleDistance(500.0f);
   ParticlePool::init();
   // Stands in for a connection to a server. The explosions are made directly on the client, so
   // nothing has to be received through it.
   GameConnection *connection = new GameConnection;
   connection->registerObject();
   Sim::getRootGroup()->addObject(connection);
   NetConnection::setServerConnection(connection);

   // With 50 explosions this makes 200 emitters and 500 pieces of debris. A particle every 20 ms
   // that lives 500 ms gives about 25 live ones per emitter, so the smoke is still building up
   // during the measured frames.
   Con::evaluateText("datablock ParticleData(BenchSmoke) { lifetimeMS = 500; sizes[0] = 0.5; sizes[1] = 1;"
                     " windCoefficient = 0; };"
                     "datablock ParticleEmitterData(BenchSmokes) { particles = \"BenchSmoke\"; ejectionPeriodMS = 20;"
                     " ejectionVelocity = 2; };"
                     "datablock DebrisData(BenchBarrel) { shapeFile = \"shapes/gun.dts\"; lifetime = 5;"
                     " minSpinSpeed = -200; maxSpinSpeed = 200; };"
                     "datablock ExplosionData(BenchBoom) { explosionShape = \"shapes/boom.dts\";"
                     " emitter[0] = BenchSmokes; emitter[1] = BenchSmokes; emitter[2] = BenchSmokes;"
                     " emitter[3] = BenchSmokes; debris = BenchBarrel; debrisNum = 10; debrisVelocity = 4;"
                     " times[1] = 0.5; sizes[1] = \"2 2 2\"; };");
   // The barrel comes before the explosion that names it as debris. A name that was not found
   // stays null through the cast and is caught in the loop below.
   SimDataBlock *blocks[] = {static_cast<SimDataBlock *>(Sim::findObject("BenchBarrel")),
                             static_cast<SimDataBlock *>(Sim::findObject("BenchBoom"))};
   // Starts empty so that the message below prints cleanly when a block is missing and preload
   // never ran.
   char error[256] = "";
   for (SimDataBlock *block : blocks)
      if (!block || !block->preload(false, error, sizeof(error)))
      {
         printf("the datablocks did not load: %s\n", error);
         return 1;
      }
   ExplosionData *data = ExplosionData::findByName("BenchBoom");

   ForwardView view;
   view.setExtent(Point2I(800, 600));
   // Measured before any explosion exists, so it gives the cost of the view alone.
   const double empty = millisecondsPerFrame(view);
   for (int i = 0; i < Explosions; i++)
   {
      Explosion *explosion = new Explosion;
      explosion->setDataBlock(data);
      // Ten columns 3 apart and five rows 4 apart: number 27 stands at x = 7 * 3 - 13.5 = 7.5 and
      // y = 20 + 2 * 4 = 28. The nearest row reaches 13.5 to each side at distance 20, inside the
      // 90 degree view.
      explosion->place(Point3F(F32(i % 10) * 3 - 13.5f, 20 + F32(i / 10) * 4, -3), Point3F(0, 0, 1), 1.0f);
      if (!explosion->registerObject())
      {
         printf("an explosion did not register\n");
         return 1;
      }
   }
   const double full = millisecondsPerFrame(view);
   printf("Frame of %d explosions (4 emitters and 10 debris each) advanced, ticked and drawn: %.3f ms (goal: under"
          " 16 ms); the same view empty: %.3f ms\n",
          Explosions, full, empty);

   // The global pointer is cleared before Sim::shutdown takes down the objects, the connection
   // among them. The scene graph is deleted only afterwards, so it still exists while the
   // explosions go.
   NetConnection::setServerConnection(nullptr);
   Sim::shutdown();
   // The root leaves the graph before either is deleted, so the graph never holds a deleted
   // object.
   gClientSceneGraph->removeObject(gClientSceneRoot);
   delete gClientSceneRoot;
   delete gClientSceneGraph;
   gClientSceneRoot = nullptr;
   gClientSceneGraph = nullptr;
   ParticlePool::destroy();
   // The texture manager shuts down in two steps, one on each side of Platform::shutdown.
   TextureManager::preDestroy();
   Platform::shutdown();
   TextureManager::destroy();
   ResourceManager::destroyGlobal();
   Con::shutdown();
   std::system((std::string("rm -rf '") + folder + "'").c_str());
   return 0;
}
