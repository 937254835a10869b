// A frame of 10,000 particles, under Xvfb with Mesa's software renderer: one
// emitter's burst aged and moved (ParticleEmitter::advanceTime) and drawn as
// camera-facing spinning squares through a 3D view, against the anchor of the
// same 10,000 quads drawn by a plain immediate-mode loop. Goal: at most twice
// the anchor. Prints both in milliseconds per frame.
//
//    build-rel/bench/bench_particles
#include "benchWindow.h"
#include "console/console.h"
#include "console/simBase.h"
#include "core/resManager.h"
#include "core/stringTable.h"
#include "dgl/dgl.h"
#include "dgl/textureManager.h"
#include "game/fx/particleEmitter.h"
#include "game/fx/particleEmitterData.h"
#include "game/fx/particlePool.h"
#include "gui/core/guiTSControl.h"
#include "platform/platformGL.h"
#include "platform/platformProcess.h"
#include "platform/platformVideo.h"
#include "sceneGraph/sceneGraph.h"
#include "sceneGraph/sceneRoot.h"
#include "sim/container.h"
#include "testing/xvfbDisplay.h"

#include <chrono>
#include <cmath>
#include <cstdio>

namespace
{
   const U32 Count = 10000;
   const int Frames = 60;

   // A view from the default camera with a 90 degree field. It fills in the camera afresh on each
   // query, so nothing moves between frames but the particles.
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

   void openClientScene()
   {
      gClientSceneGraph = new SceneGraph(true);
      gClientSceneRoot = new SceneRoot;
      gClientSceneGraph->insertObject(gClientSceneRoot);
   }

   // Undoes openClientScene in reverse. The root leaves the graph before either is deleted, and
   // the globals are nulled so that no later code finds freed objects.
   void closeClientScene()
   {
      gClientSceneGraph->removeObject(gClientSceneRoot);
      delete gClientSceneRoot;
      delete gClientSceneGraph;
      gClientSceneRoot = nullptr;
      gClientSceneGraph = nullptr;
   }

   // Calls draw once untimed, to take the first-use costs, then averages 60 frames. Each ends with
   // glFinish, so the software rasteriser's work is in the figure. Both measurements pay for the
   // same clear.
   template <class Draw>
   double millisecondsPerFrame(Draw draw)
   {
      draw();
      glFinish();
      const auto start = std::chrono::steady_clock::now();
      for (int i = 0; i < Frames; i++)
      {
         // The clip rectangle is set back to the whole window, so the clear covers it all whatever
         // the last draw left.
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
   if (!openBenchWindow("Particles"))
      return 1;
   openClientScene();
   // The pool must exist before the emitter makes particles, and it is destroyed only after
   // Sim::shutdown.
   ParticlePool::init();

   // The lifetime of 1,000 s far exceeds the 61 x 0.016 = 0.976 s simulated, so no particle
   // expires and the load stays constant. The slow speed keeps them near their starting places,
   // and size 0.1 matches the anchor's quads.
   Con::evaluateText("datablock ParticleData(BenchSpark) { lifetimeMS = 1000000; spinRandomMin = -90;"
                     " spinRandomMax = 90; sizes[0] = 0.1; sizes[1] = 0.1; windCoefficient = 0; dragCoefficient = 1; };"
                     "datablock ParticleEmitterData(BenchSparks) { particles = \"BenchSpark\"; ejectionVelocity = 0.01;"
                     " velocityVariance = 0; };");
   ParticleEmitterData *data = nullptr;
   Sim::findObject("BenchSparks", data);
   ParticleEmitter *emitter = new ParticleEmitter;
   emitter->setDataBlock(data);
   // A data block that was not found leaves data null, and then registration is not attempted.
   if (!data || !emitter->registerObject())
   {
      printf("the emitter did not register\n");
      return 1;
   }
   // The burst is centred 10 units in front of the camera with a spread of 4. At its near side, 6
   // units away, the view reaches 6 units to each side and 4.5 up and down, so the particles stay
   // in sight.
   emitter->emitBurst(Point3F(0, 10, 0), Point3F(0, -1, 0), 4.0f, Point3F(0, 0, 0), S32(Count));

   ForwardView view;
   view.setExtent(Point2I(800, 600));
   const double particles = millisecondsPerFrame([&] {
      emitter->advanceTime(0.016f);
      view.render(Point2I(0, 0), RectI(0, 0, 800, 600));
   });
   // Taken from the last frame and printed, so that a low time caused by undrawn particles would
   // show.
   const U32 drawn = emitter->getDrawnCount();

   // The anchor: the same positions as quads facing the camera, one
   // glBegin/glEnd each, in the same projection.
   Point3F positions[Count];
   U32 n = 0;
   // Copied outside the timing, so the anchor does not pay for walking the list. The walk stops at
   // the list's end or at Count, and n is the number of quads drawn.
   for (const Particle *p = emitter->getParticles(); p && n < Count; p = p->next)
      positions[n++] = p->position;
   const double plain = millisecondsPerFrame([&] {
      glMatrixMode(GL_PROJECTION);
      glLoadIdentity();
      // Half-width 0.1 at distance 0.1 gives the 90 degrees of ForwardView, and 0.075 the 4:3
      // shape of the window.
      glFrustum(-0.1, 0.1, -0.075, 0.075, 0.1, 100);
      glMatrixMode(GL_MODELVIEW);
      glLoadIdentity();
      glEnable(GL_BLEND);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE);
      for (U32 i = 0; i < n; i++)
      {
         const Point3F &p = positions[i];
         glColor4f(1, 1, 1, 1);
         glBegin(GL_QUADS);
         glTexCoord2f(0, 1);
         // The engine looks along +y with z up, GL along -z with y up, so (x, y, z) becomes (x, z,
         // -y). A particle at (1, 10, 2) is centred on (1, 2, -10), and the 0.05 offsets give
         // sides of 0.1.
         glVertex3f(p.x - 0.05f, p.z - 0.05f, -p.y);
         glTexCoord2f(1, 1);
         glVertex3f(p.x + 0.05f, p.z - 0.05f, -p.y);
         glTexCoord2f(1, 0);
         glVertex3f(p.x + 0.05f, p.z + 0.05f, -p.y);
         glTexCoord2f(0, 0);
         glVertex3f(p.x - 0.05f, p.z + 0.05f, -p.y);
         glEnd();
      }
      glDisable(GL_BLEND);
   });
   printf("Frame of %u particles simulated and drawn: %.3f ms (%u drawn); the same quads from a plain loop: %.3f ms;"
          " ratio %.2f (goal: at most 2)\n",
          Count, particles, drawn, plain, particles / plain);

   // The emitter goes first, while its scene and pool still exist. Textures are released in two
   // steps around Platform::shutdown, and the resource manager outlives both.
   emitter->deleteObject();
   closeClientScene();
   Sim::shutdown();
   ParticlePool::destroy();
   TextureManager::preDestroy();
   Platform::shutdown();
   TextureManager::destroy();
   ResourceManager::destroyGlobal();
   Con::shutdown();
   return 0;
}
