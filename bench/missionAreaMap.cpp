// A canvas frame of the mission area editor's 512-pixel map over a mission
// of 2,000 footprints (static shapes spread over the terrain: the container
// walk, the six face planes of each box and its upward faces as quads)
// against a frame of a plain bitmap control of the same size showing the
// same 256 x 256 map, under Xvfb with Mesa's software renderer:
// milliseconds per frame of each and their ratio (the goal is at most 3).
//
//    build-rel/bench/bench_missionAreaMap
#include "benchDrawing.h"
#include "console/simBase.h"
#include "editor/missionAreaEditor.h"
#include "game/missionArea.h"
#include "gui/controls/guiBitmapCtrl.h"
#include "gui/core/guiCanvas.h"
#include "sceneGraph/sceneGraph.h"
#include "sceneGraph/sceneRoot.h"
#include "sim/sceneObject.h"
#include "terrain/terrData.h"
#include "testing/memoryTerrain.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace
{
   // A box on the map: it enters the scene (and the server container) when
   // registered.
   class FootprintBox : public SceneObject
   {
   public:
      bool onAdd() override { return SceneObject::onAdd() && enterScene(); }
      void onRemove() override
      {
         leaveScene();
         SceneObject::onRemove();
      }
      void place(const Point3F &at, F32 size, F32 angle)
      {
         mObjBox = Box3F(Point3F(-size / 2, -size / 2, 0), Point3F(size / 2, size / 2, size));
         MatrixF transform;
         transform.setColumn(0, Point3F(std::cos(angle), std::sin(angle), 0));
         transform.setColumn(1, Point3F(-std::sin(angle), std::cos(angle), 0));
         transform.setPosition(at);
         setTransform(transform);
      }
   };

   const int Footprints = 2000;
   const int Frames = 200;

   GuiControl *content(const char *name)
   {
      GuiControl *control = nullptr;
      Sim::findObject(name, control);
      return control;
   }
}

int main()
{
   XvfbDisplay xvfb;
   if (!startDrawingBench(xvfb, "Mission area map"))
      return 1;
   Sim::init();
   gServerSceneGraph = new SceneGraph(false);
   gServerSceneRoot = new SceneRoot;
   gServerSceneGraph->insertObject(gServerSceneRoot);
   {
      TerrainFile *file = new TerrainFile;
      for (S32 y = 0; y < 256; y++)
         for (S32 x = 0; x < 256; x++)
            file->heightMap[TerrainFile::indexOf(x, y)] = U16(32 * ((x * 7 + y * 3) % 200));
      ResourceHandle<TerrainFile> handle = addMemoryTerrain("terrains/bench.ter", file);
      TerrainBlock *terrain = new TerrainBlock;
      terrain->setTerrainFileName("terrains/bench.ter");
      terrain->setSquareSize(8);
      terrain->registerObject();
      Sim::getRootGroup()->addObject(terrain);

      // Crates of 4 to 12 units turned every way, over the whole terrain.
      for (int i = 0; i < Footprints; i++)
      {
         FootprintBox *box = new FootprintBox;
         box->setTypeMask(0x2000);
         const F32 x = F32((i * 733) % 2000) - 1000.0f, y = F32((i * 389) % 2000) - 1000.0f;
         box->place(Point3F(x, y, 0), 4.0f + F32(i % 9), F32(i % 360) * 0.0174533f);
         box->registerObject();
         Sim::getRootGroup()->addObject(box);
      }

      Con::evaluateText(
         "new GuiControlProfile(GuiDefaultProfile) { fontType = \"DejaVu Sans\"; fontSize = 14; };"
         "new GuiCursor(DefaultCursor); new GuiCursor(EditorHandCursor); new GuiCursor(EditorMoveCursor);"
         "new GuiCursor(EditorUpDownCursor); new GuiCursor(EditorLeftRightCursor);"
         "new GuiCursor(EditorDiagRightCursor); new GuiCursor(EditorDiagLeftCursor);"
         "new MissionArea(Area) { area = \"-256 -256 512 512\"; };"
         "new GuiControl(MapScreen) { Extent = \"800 600\";"
         "   new MissionAreaEditor(Map) { Position = \"20 20\"; Extent = \"512 512\"; }; };"
         "new GuiControl(BitmapScreen) { Extent = \"800 600\";"
         "   new GuiBitmapCtrl(Plain) { Position = \"20 20\"; Extent = \"512 512\"; }; };");

      GuiCanvas *canvas = new GuiCanvas;
      canvas->registerObjectWithName("Canvas");
      Canvas = canvas;
      canvas->showCursor(false);
      canvas->setContent(content("MapScreen"));
      MissionAreaEditor *map = nullptr;
      Sim::findObject("Map", map);
      GuiBitmapCtrl *plain = nullptr;
      Sim::findObject("Plain", plain);
      if (!map || !plain || !map->getTexture())
      {
         printf("the map did not wake\n");
         return 1;
      }
      const double mapMs = millisecondsPerFrame([&] { canvas->renderFrame(false, false); }, Frames);

      plain->setBitmapHandle(map->getTexture());
      canvas->setContent(content("BitmapScreen"));
      const double plainMs = millisecondsPerFrame(
         [&] {
            plain->invalidate();
            canvas->renderFrame(false, false);
         },
         Frames);
      printf("Mission area map of %d footprints: %.3f ms a frame, a plain bitmap control %.3f ms, ratio %.2f "
             "(goal at most 3)\n",
             Footprints, mapMs, plainMs, mapMs / plainMs);
   }
   Sim::shutdown();
   Canvas = nullptr;
   gServerSceneGraph->removeObject(gServerSceneRoot);
   delete gServerSceneRoot;
   gServerSceneRoot = nullptr;
   delete gServerSceneGraph;
   gServerSceneGraph = nullptr;
   ResourceManager->purge();
   stopDrawingBench();
   return 0;
}
