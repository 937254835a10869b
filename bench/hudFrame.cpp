// The five heads-up display controls over a 3D view under Xvfb with Mesa's
// software renderer: a clock, a cross-hair, a health bar, a speedometer and
// the name display over 64 named ghosts of the connection (each in view, so
// each costs a line-of-sight ray and a label), the control object a player.
// Printed in microseconds per frame for the HUDs, beside the same view
// without them as the anchor.
//
//    build-rel/bench/bench_hudFrame
#include "benchWindow.h"
#include "console/console.h"
#include "console/simBase.h"
#include "console/simManager.h"
#include "core/resManager.h"
#include "core/scratchArena.h"
#include "core/stringTable.h"
#include "dgl/dgl.h"
#include "dgl/textureManager.h"
#include "game/gameConnection.h"
#include "game/hud/guiClockHud.h"
#include "game/hud/guiCrossHairHud.h"
#include "game/hud/guiHealthBarHud.h"
#include "game/hud/guiShapeNameHud.h"
#include "game/hud/guiSpeedometerHud.h"
#include "game/shapeBase.h"
#include "game/shapeBaseData.h"
#include "gui/core/guiTSControl.h"
#include "platform/platformGL.h"
#include "platform/platformProcess.h"
#include "platform/platformVideo.h"
#include "sceneGraph/sceneGraph.h"
#include "sceneGraph/sceneRoot.h"
#include "sim/netConnection.h"
#include "sim/netStringTable.h"
#include "sim/taggedStringHandle.h"
#include "testing/xvfbDisplay.h"

#include <chrono>
#include <cstdio>
#include <string>

namespace
{
   const int Ghosts = 64;
   // Each view is drawn this many times, and the total is divided by the same number.
   const int Frames = 60;

   // The flag is set in the constructor, so it is already there when registerObject runs. These
   // objects are made locally and no server sends them.
   class Ghost : public ShapeBase
   {
   public:
      Ghost() { mNetFlags |= IsGhost; }
   };

   // The camera is fixed: a default CameraView with a field of view of pi/2 radians, or 90
   // degrees. Since renderScene draws nothing, the timings hold the view's own set-up and its
   // child controls, not the drawing of the shapes.
   class ForwardView : public GuiTSCtrl
   {
   public:
      bool queryCamera(CameraView &camera) override
      {
         camera = CameraView();
         camera.fov = 1.5707963f;
         return true;
      }
      void renderScene(const RectI &) override {}
   };

   // Calling glFinish inside the loop makes each frame wait for its drawing to complete; without
   // it, queued work could fall outside the measured time. The clock is read once before and once
   // after all frames.
   double microsecondsPerFrame(GuiTSCtrl &view)
   {
      const auto start = std::chrono::steady_clock::now();
      for (int i = 0; i < Frames; i++)
      {
         dgl::SetClipRect(RectI(0, 0, 800, 600));
         glClearColor(0, 0, 0, 1);
         glClear(GL_COLOR_BUFFER_BIT);
         view.render(Point2I(0, 0), RectI(0, 0, 800, 600));
         glFinish();
      }
      return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() / Frames;
   }

   // Shared by every instantiation of hud. A counter inside the template would exist once per
   // type, and each type would start again at BenchHud1.
   int hudCount = 0;

   // Makes the control through script, so the fields are set by the same text a script would use,
   // then looks it up by its unique name. The first call below yields "new
   // GuiShapeNameHud(BenchHud1) { profile = BenchProfile; ... };" if the class name matches the
   // type. BenchProfile must exist before the first call, and the result is null when the lookup
   // fails.
   template <class T>
   T *hud(const char *fields)
   {
      const std::string name = "BenchHud" + std::to_string(++hudCount);
      Con::evaluateText(("new " + std::string(T::getStaticClassRep()->getClassName()) + "(" + name +
                         ") { profile = BenchProfile; " + fields + " };")
                           .c_str());
      T *made = nullptr;
      Sim::findObject(name.c_str(), made);
      return made;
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
   ScratchArena::init();
   NetStringTable::create();
   if (!openBenchWindow("HUD frame"))
      return 1;
   gClientSceneGraph = new SceneGraph(true);
   gClientSceneRoot = new SceneRoot;
   gClientSceneGraph->insertObject(gClientSceneRoot);
   gClientSceneGraph->setVisibleDistance(500.0f);
   // hud refers to BenchProfile by name, and both the viewer and the ghosts take BenchData, so the
   // two come before any of them.
   Con::evaluateText("new GuiControlProfile(BenchProfile) { fontType = \"DejaVu Sans\"; fontSize = 14; };"
                     "datablock ShapeBaseData(BenchData) { maxDamage = 1; maxEnergy = 1; };");
   ShapeBaseData *data = nullptr;
   Sim::findObject("BenchData", data);
   GameConnection *connection = new GameConnection;
   connection->registerObject();
   Sim::getRootGroup()->addObject(connection);
   NetConnection::setServerConnection(connection);

   Ghost *viewer = new Ghost;
   viewer->setDataBlock(data);
   viewer->setTypeMask(viewer->getTypeMask() | 0x4000);
   viewer->registerObject();
   connection->addObject(viewer);
   connection->setControlObject(viewer);
   // Against the maxDamage of 1 in BenchData, this leaves a fifth of the health.
   viewer->setDamageLevel(0.8f);
   for (int i = 0; i < Ghosts; i++)
   {
      Ghost *ghost = new Ghost;
      ghost->setDataBlock(data);
      if (!ghost->registerObject())
      {
         printf("a ghost did not register\n");
         return 1;
      }
      // Eight columns 4 apart and eight rows 6 apart: ghost 0 stands at (-14, 10, 0), ghost 7 at
      // (14, 10, 0) and ghost 63 at (14, 52, 0).
      MatrixF at;
      at.setPosition(Point3F(F32(i % 8) * 4 - 14, 10 + F32(i / 8) * 6, 0));
      ghost->setTransform(at);
      // The longest name, "Ghost 63", takes 9 bytes with its terminator.
      char name[16];
      std::snprintf(name, sizeof(name), "Ghost %d", i);
      ghost->setShapeName(TaggedStringHandle::fromText(name));
      connection->addObject(ghost);
   }

   // Measured after the ghosts are in place, so both timings see the same world and differ by the
   // controls alone. This view has no children and is not registered.
   ForwardView plain;
   plain.setExtent(Point2I(800, 600));
   const double empty = microsecondsPerFrame(plain);

   ForwardView *view = new ForwardView;
   view->setExtent(Point2I(800, 600));
   view->registerObject();
   Sim::getRootGroup()->addObject(view);
   view->addObject(hud<GuiShapeNameHud>("position = \"0 0\"; extent = \"800 600\"; showFill = false;"));
   view->addObject(hud<GuiClockHud>("position = \"8 8\"; extent = \"64 22\";"));
   // The 16 x 16 control starts at (392, 292), which puts its middle at (400, 300), the centre of
   // the view. Changing the view's size means moving it, and the speedometer in the corner, by
   // hand.
   view->addObject(hud<GuiCrossHairHud>("position = \"392 292\"; extent = \"16 16\";"));
   view->addObject(hud<GuiHealthBarHud>("position = \"8 560\"; extent = \"160 12\"; pulseRate = 1000;"));
   view->addObject(hud<GuiSpeedometerHud>("position = \"696 496\"; extent = \"96 96\";"));
   const double full = microsecondsPerFrame(*view);
   // The HUD figure is a difference: 900 us with the controls and 300 us without them would print
   // as 600 us.
   printf("Five HUDs over %d named ghosts, drawn over a 3D view: %.1f us a frame for the HUDs; the view alone"
          " (anchor): %.1f us\n",
          Ghosts, full - empty, empty);

   // The global connection is cleared before the simulation shuts down, so it does not outlive the
   // object it points to. The scene root then leaves its graph before either is deleted, and the
   // texture manager is taken down in two steps, one on each side of Platform::shutdown.
   NetConnection::setServerConnection(nullptr);
   Sim::shutdown();
   gClientSceneGraph->removeObject(gClientSceneRoot);
   delete gClientSceneRoot;
   delete gClientSceneGraph;
   gClientSceneRoot = nullptr;
   gClientSceneGraph = nullptr;
   NetStringTable::destroy();
   TextureManager::preDestroy();
   Platform::shutdown();
   TextureManager::destroy();
   ResourceManager::destroyGlobal();
   Con::shutdown();
   return 0;
}
