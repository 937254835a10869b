// Frames of rain, under Xvfb with Mesa's software renderer: 5,000 and then
// 20,000 drops ticked (Precipitation::processTick: fall, wrap, collision
// when they wrap, culling), interpolated and drawn through a 3D view, with
// the splashes they make on a floor. The anchor is the 5,000-drop frame;
// goal: 20,000 drops at most 4 times it. Prints both in milliseconds per
// frame.
//
//    build-rel/bench/bench_precipitation
#include "benchDrawing.h"
#include "console/simBase.h"
#include "dgl/dgl.h"
#include "game/fx/precipitation.h"
#include "game/fx/precipitationData.h"
#include "game/gameConnection.h"
#include "gui/core/guiTSControl.h"
#include "math/mathRandom.h"
#include "platform/platformTime.h"
#include "sceneGraph/sceneGraph.h"
#include "sceneGraph/sceneRoot.h"
#include "sim/netConnection.h"

#include <cstdio>

namespace
{
   const int Frames = 40;

   // Draws the client scene graph from a fixed camera, so main must have made gClientSceneGraph
   // before the first render.
   class ForwardView : public GuiTSCtrl
   {
   public:
      bool queryCamera(CameraView &camera) override
      {
         // Starting from a default CameraView keeps nothing from an earlier frame; the field of
         // view is in radians, pi / 2 being 90 degrees.
         camera = CameraView();
         camera.nearPlane = 0.1f;
         camera.fov = F32(M_PI / 2);
         return true;
      }
      void renderScene(const RectI &) override { gClientSceneGraph->renderScene(); }
   };

   // The flag goes on in the constructor, so it is already set when registerObject runs.
   class GhostRain : public Precipitation
   {
   public:
      GhostRain() { mNetFlags |= IsGhost; }
   };

   class Viewer : public GameBase
   {
   public:
      Viewer() { mNetFlags |= IsGhost; }
   };

   /// A floor under the camera that stops drops (its box answers rays).
   class Floor : public SceneObject
   {
   public:
      Floor()
      {
         mNetFlags |= IsGhost;
         mTypeMask = 0x4;
         mObjBox = Box3F(-500, -500, -9, 500, 500, -8);
      }
      // The result of enterScene is ignored on purpose: registration fails only if
      // SceneObject::onAdd does.
      bool onAdd() override { return SceneObject::onAdd() && (enterScene() || true); }
      void onRemove() override
      {
         leaveScene();
         SceneObject::onRemove();
      }
      bool castRay(const Point3F &start, const Point3F &end, RayHit *hit) override
      {
         return castRayVisual(start, end, hit);
      }
   };

   // Builds a rain of its own, times it and deletes it before returning, so the 20,000-drop run
   // does not also draw the first 5,000. The return value is milliseconds per frame.
   double rainFrame(PrecipitationData *data, S32 drops, U32 *shown)
   {
      GhostRain *rain = new GhostRain;
      rain->numDrops = drops;
      rain->boxWidth = 40;
      rain->boxHeight = 20;
      rain->setDataBlock(data);
      rain->registerObject();
      ForwardView view;
      view.setExtent(Point2I(800, 600));
      // Two seconds of rain first, so that splashes play.
      for (int tick = 0; tick < 60; tick++)
      {
         // The clock moves with each tick: 60 ticks of 32 ms make 1.92 seconds.
         Platform::advanceTime(32);
         rain->processTick(nullptr);
      }
      const double ms = millisecondsPerFrame(
         [&] {
            // Every measured frame carries one whole tick as well as the drawing, so the figure is
            // the cost of both; 0.5 draws the drops halfway between two ticks.
            Platform::advanceTime(32);
            rain->processTick(nullptr);
            rain->interpolateTick(0.5f);
            dgl::SetClipRect(RectI(0, 0, 800, 600));
            glClearColor(0, 0, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT);
            view.render(Point2I(0, 0), RectI(0, 0, 800, 600));
         },
         Frames);
      *shown = 0;
      // Counted after the last frame and before deleteObject, while the drop list still exists.
      for (const PrecipDrop *drop = rain->getDrops(); drop; drop = drop->next)
         *shown += drop->shown;
      rain->deleteObject();
      return ms;
   }
}

int main()
{
   XvfbDisplay xvfb;
   if (!startDrawingBench(xvfb, "Precipitation"))
      return 1;
   Sim::init();
   gClientSceneGraph = new SceneGraph(true);
   gClientSceneRoot = new SceneRoot;
   gClientSceneGraph->insertObject(gClientSceneRoot);
   GameConnection::consoleInit();

   // The datablocks must exist before the lookups by name below.
   Con::evaluateText("datablock GameBaseData(BenchViewerData) { category = \"bench\"; };"
                     "datablock PrecipitationData(BenchRain) { dropSize = 0.1; splashSize = 0.2; };");
   GameConnection *connection = new GameConnection;
   connection->registerObject();
   NetConnection::setServerConnection(connection);
   Viewer *viewer = new Viewer;
   viewer->setDataBlock(dynamic_cast<GameBaseData *>(Sim::findObject("BenchViewerData")));
   viewer->registerObject();
   connection->setCameraObject(viewer);
   Floor *floor = new Floor;
   floor->registerObject();
   PrecipitationData *data = nullptr;
   Sim::findObject("BenchRain", data);
   // Seeded once, so runs of the program draw the same numbers; the second rain carries on the
   // sequence where the first left it.
   sharedRandom.reseed(5);

   U32 fewShown = 0, manyShown = 0;
   const double few = rainFrame(data, 5000, &fewShown);
   const double many = rainFrame(data, 20000, &manyShown);
   // Four times the drops at the same cost per drop gives a ratio of 4, and costs that don't
   // depend on the drops pull it lower: 2 ms and 7 ms would give 3.5.
   printf("Frame of 5,000 drops ticked and drawn: %.3f ms (%u shown); of 20,000 drops: %.3f ms (%u shown);"
          " ratio %.2f (goal: at most 4)\n",
          few, fewShown, many, manyShown, many / few);

   floor->deleteObject();
   viewer->deleteObject();
   // Cleared first, so that the global connection never points to a deleted object.
   NetConnection::setServerConnection(nullptr);
   connection->deleteObject();
   Sim::shutdown();
   // The root leaves the graph before either is deleted, and only after the objects in the scene
   // are gone.
   gClientSceneGraph->removeObject(gClientSceneRoot);
   delete gClientSceneRoot;
   delete gClientSceneGraph;
   gClientSceneRoot = nullptr;
   gClientSceneGraph = nullptr;
   stopDrawingBench();
   Con::shutdown();
   return 0;
}
