// A frame of 20,000 foliage billboards, under Xvfb with Mesa's software
// renderer: one replicator's items spread evenly around a camera that looks
// along +y with a 90 degree view, so a quarter of them lie in view. The same
// frame is timed with the quad-tree and the view frustum (UseCulling) and
// without (every item tested for distance and fog and drawn). Goal: with
// culling at most a third of the time without. Prints both in milliseconds
// per frame.
//
//    build-rel/bench/bench_foliage
#include "benchWindow.h"
#include "console/console.h"
#include "console/simBase.h"
#include "core/resManager.h"
#include "core/stringTable.h"
#include "dgl/dgl.h"
#include "dgl/textureManager.h"
#include "game/fx/fxFoliageReplicator.h"
#include "game/placementGround.h"   // the tests' ground for placement rays
#include "gui/core/guiTSControl.h"
#include "platform/platformGL.h"
#include "platform/platformProcess.h"
#include "platform/platformVideo.h"
#include "sceneGraph/sceneGraph.h"
#include "sceneGraph/sceneRoot.h"
#include "testing/xvfbDisplay.h"

#include <chrono>
#include <cmath>
#include <cstdio>

namespace
{
   const S32 Count = 20000;
   const int Frames = 30;

   class ForwardView : public GuiTSCtrl
   {
   public:
      bool queryCamera(CameraView &camera) override
      {
         camera = CameraView();
         camera.nearPlane = 0.1f;
         camera.farPlane = 1000.0f;
         camera.fov = F32(M_PI / 2);
         camera.cameraMatrix.setPosition(Point3F(0, 0, 1.5f));
         return true;
      }
      void renderScene(const RectI &) override { gClientSceneGraph->renderScene(); }
   };

   class FoliageGhost : public fxFoliageReplicator
   {
   public:
      FoliageGhost() { mNetFlags |= IsGhost; }
   };

   template <class Draw>
   double millisecondsPerFrame(Draw draw)
   {
      draw();
      glFinish();
      const auto start = std::chrono::steady_clock::now();
      for (int i = 0; i < Frames; i++)
      {
         dgl::SetClipRect(RectI(0, 0, 800, 600));
         glClearColor(0, 0, 0, 1);
         glClear(GL_COLOR_BUFFER_BIT);
         draw();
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
   StringTable::createGlobal();
   Con::init();
   Platform::init();
   ResourceManager::createGlobal();
   TextureManager::create();
   Sim::init();
   if (!openBenchWindow("Foliage"))
      return 1;
   gClientSceneGraph = new SceneGraph(true);
   gClientSceneRoot = new SceneRoot;
   gClientSceneGraph->insertObject(gClientSceneRoot);
   gClientSceneGraph->setVisibleDistance(1000.0f);

   {
      PlacementGround ground(true, 0x4, 0);
      FoliageGhost *grass = new FoliageGhost;
      fxFoliageReplicator::Fields &f = grass->fields();
      f.foliageFile = StringTable->insert("grass.png");
      f.seed = 5;
      f.foliageCount = Count;
      f.outerRadiusX = f.outerRadiusY = 200;
      f.cullResolution = 16;
      f.viewDistance = 300;
      f.fixSizeToMax = true;
      f.maxHeight = 0.25f;
      if (!grass->registerObject())
      {
         printf("the replicator did not register\n");
         return 1;
      }
      grass->startClientReplication();

      ForwardView view;
      view.setExtent(Point2I(800, 600));
      const auto frame = [&] { view.render(Point2I(0, 0), RectI(0, 0, 800, 600)); };
      const double culled = millisecondsPerFrame(frame);
      grass->fields().useCulling = false;
      const double everything = millisecondsPerFrame(frame);
      printf("Frame of %d foliage items, a quarter in view: with culling %.3f ms; without %.3f ms; ratio %.2f"
             " (goal: at most 0.33)\n",
             Count, culled, everything, culled / everything);
      grass->deleteObject();
   }

   gClientSceneGraph->removeObject(gClientSceneRoot);
   delete gClientSceneRoot;
   delete gClientSceneGraph;
   gClientSceneRoot = nullptr;
   gClientSceneGraph = nullptr;
   Sim::shutdown();
   TextureManager::preDestroy();
   Platform::shutdown();
   TextureManager::destroy();
   ResourceManager::destroyGlobal();
   Con::shutdown();
   return 0;
}
