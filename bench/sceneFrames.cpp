// Frames per second of the pixel scene: the demonstration view drawing 60
// quads (half of them translucent, sorted far to near) of the client scene
// graph into the 800 x 600 window under Xvfb with Mesa's software renderer,
// each frame cleared, rendered through the 3D view and swapped.
//
//    build-rel/bench/bench_sceneFrames
#include "benchViewFrames.h"
#include "benchWindow.h"
#include "demoQuads.h"
#include "console/console.h"
#include "console/simBase.h"
#include "core/resManager.h"
#include "core/stringTable.h"
#include "dgl/dgl.h"
#include "dgl/textureManager.h"
#include "game/main/demoQuad.h"
#include "game/main/demoView.h"
#include "platform/platformGL.h"
#include "platform/platformProcess.h"
#include "platform/platformVideo.h"
#include "sceneGraph/sceneGraph.h"
#include "sceneGraph/sceneRoot.h"
#include "sim/container.h"
#include "testing/clientScene.h"
#include "testing/xvfbDisplay.h"

#include <chrono>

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
   if (!openBenchWindow("Scene frames"))
      return 1;

   openClientScene();
   DemoQuads quads = addDemoQuads();

   DemoView view;
   view.setExtent(Point2I(800, 600));
   const int Frames = 300;
   const U32 drawnBefore = DemoQuad::smRenderCount;
   auto start = std::chrono::steady_clock::now();
   for (int i = 0; i < Frames; i++)
      drawViewFrame(view);
   glFinish();
   const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
   printf("pixel scene (60 quads, half translucent) through the 3D view, 800 x 600: %.0f frames per second "
          "(%d frames, %.1f quads drawn per frame)\n",
          Frames / seconds, Frames, double(DemoQuad::smRenderCount - drawnBefore) / Frames);

   removeDemoQuads(quads);
   closeClientScene();
   Sim::shutdown();
   TextureManager::preDestroy();
   Platform::shutdown();
   TextureManager::destroy();
   ResourceManager::destroyGlobal();
   Con::shutdown();
   return 0;
}
