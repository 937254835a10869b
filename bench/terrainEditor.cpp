// The terrain editor's two figures:
// - a selection of the whole 256 x 256 terrain (65,536 squares, one vertex
//   buffer, one fill draw) drawn in the 800 x 600 window under Xvfb with
//   Mesa's software renderer, from 200 units off and 90 up, against the
//   terrain itself drawn by the client scene graph from the same orbit at
//   visible distance 2000 (goal: the selection at most 1x the terrain);
// - Selection add, find and remove of 65,536 squares against
//   std::unordered_map keyed by the packed grid position (goal at most 2x).
//
//    build-rel/bench/bench_terrainEditor
#include "benchViewFrames.h"
#include "benchWindow.h"
#include "console/console.h"
#include "console/simBase.h"
#include "core/resManager.h"
#include "core/scratchArena.h"
#include "core/stringTable.h"
#include "dgl/dgl.h"
#include "dgl/gBitmap.h"
#include "dgl/textureManager.h"
#include "editor/terrainEditor.h"
#include "game/main/demoView.h"
#include "platform/platformGL.h"
#include "platform/platformProcess.h"
#include "platform/platformVideo.h"
#include "sceneGraph/sceneGraph.h"
#include "sceneGraph/sceneRoot.h"
#include "sim/container.h"
#include "terrain/terrData.h"
#include "terrain/terrRender.h"
#include "testing/clientScene.h"
#include "testing/memoryTerrain.h"
#include "testing/xvfbDisplay.h"

#include <chrono>
#include <cmath>
#include <unordered_map>

namespace
{
// Takes two independent measurements. The container comparison needs no window and runs first;
// main then starts the display, platform and client scene for the drawing comparison. Two terrain
// blocks share one height file: this ghost block is what the view draws, while the scripted server
// block is what the editor attaches to. The selection is filled through the editor's own reads,
// then drawn with a camera set to match the view's.
class ClientTerrain : public TerrainBlock
{
public:
   // No server connection creates this block, so the constructor sets the ghost flag itself.
   ClientTerrain() { mNetFlags |= IsGhost; }
};

// Frames is the number of timed frames in each drawing figure; Runs is how often bestSeconds
// repeats its work.
const int Frames = 30;
const int Runs = 10;

// Heights lie between 30 - 22 = 8 and 30 + 22 = 52, so the stored values run from 256 to 1,664 and
// fit a U16. Full alpha in slot 0 covers every square with the one material.
TerrainFile *hills()
{
   TerrainFile *file = new TerrainFile;
   for (S32 y = 0; y < 256; y++)
      for (S32 x = 0; x < 256; x++)
         file->heightMap[TerrainFile::indexOf(x, y)] =
            U16(32.0 * (30.0 + 20.0 * std::sin(x * 0.098) * std::cos(y * 0.074) + 2.0 * std::sin(x * 0.9 + y * 0.7)));
   file->materialFileName[0] = StringTable->insert("grass");
   U8 *alpha = file->getMaterialAlphaMap(0);
   for (U32 i = 0; i < TerrainFile::SquareCount; i++)
      alpha[i] = 255;
   return file;
}

// Keeps the fastest run rather than the mean, so a run slowed by other load on the machine doesn't
// count. The starting -1 means no run has finished yet.
template <class Work>
double bestSeconds(Work work)
{
   double fastest = -1.0;
   for (int run = 0; run < Runs; run++)
   {
      const auto start = std::chrono::steady_clock::now();
      work();
      const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      if (fastest < 0 || seconds < fastest)
         fastest = seconds;
   }
   return fastest;
}

// One frame of the selection seen from the view's orbit start.
void drawSelectionFrame(TerrainEditor &editor, const Selection &selection)
{
   dgl::SetClipRect(RectI(0, 0, 800, 600));
   glClearColor(0, 0, 0, 1);
   glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
   glMatrixMode(GL_PROJECTION);
   glLoadIdentity();
   // The vertical angle is 2 * atan(0.75) = 73.74 degrees; at 800 x 600 that makes the horizontal
   // angle 90 degrees. The far plane equals the visible distance set for the terrain.
   gluPerspective(73.74, 800.0 / 600.0, 0.1, 2000.0);
   glMatrixMode(GL_MODELVIEW);
   glLoadIdentity();
   // The eye stands 200 out and 90 up, the same figures main gives to setViewOrbit; change both
   // together or the two drawings no longer compare.
   gluLookAt(200, 0, 90, 0, 0, 30, 0, 0, 1);
   editor.drawSelection(selection, ColorF(1, 0, 0, 1), ColorF(0, 1, 0, 1), ColorF(0, 0, 1, 1), true, false);
   Video::swapBuffers();
   Platform::pumpMessages();
}

void selectionFigures()
{
   std::vector<GridInfo> squares(TerrainFile::SquareCount);
   for (U32 i = 0; i < TerrainFile::SquareCount; i++)
   {
      // The low eight bits give x and the rest y: i = 515 is square (3, 2).
      squares[i].gridPos = Point2I(S32(i & 255), S32(i >> 8));
      squares[i].height = F32(i % 97);
   }
   Selection selection;
   volatile U32 found = 0;
   const double ours = bestSeconds([&] {
      selection.reset();
      for (const GridInfo &info : squares)
         selection.add(info);
      // Finding is a pass of its own so that each lookup meets the full 65,536 squares. The sum
      // goes to a volatile, so the lookups can't be optimised away.
      for (const GridInfo &info : squares)
         found = found + U32(selection.find(info.gridPos));
      for (const GridInfo &info : squares)
         selection.remove(info.gridPos);
   });
   std::unordered_map<U32, GridInfo> map;
   // Puts y in the upper 16 bits and x in the lower: (3, 2) gives 131,075. The mask stops a
   // negative x from spilling into y's half.
   const auto key = [](const Point2I &p) { return (U32(p.y) << 16) ^ U32(p.x & 0xFFFF); };
   const double anchor = bestSeconds([&] {
      map.clear();
      for (const GridInfo &info : squares)
         map.emplace(key(info.gridPos), info);
      for (const GridInfo &info : squares)
         found = found + U32(map.count(key(info.gridPos)));
      for (const GridInfo &info : squares)
         map.erase(key(info.gridPos));
   });
   printf("anchor: std::unordered_map add, find, remove of 65536 squares: %.2f ms\n", anchor * 1000);
   printf("Selection add, find, remove of 65536 squares: %.2f ms; ratio %.2f (goal at most 2)\n", ours * 1000,
          ours / anchor);
}
} // namespace

int main()
{
   selectionFigures();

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
   if (!ScratchArena::isInitialized())
      ScratchArena::init();
   if (!openBenchWindow("Terrain editor"))
      return 1;
   TerrainRender::init();
   openClientScene();
   // The server scene is made by hand and is in place before the script below creates the server's
   // block.
   gServerSceneGraph = new SceneGraph(false);
   gServerSceneRoot = new SceneRoot;
   gServerSceneGraph->insertObject(gServerSceneRoot);

   ResourceHandle<TerrainFile> file = addMemoryTerrain("bench/hills.ter", hills());
   ClientTerrain *terrain = new ClientTerrain;
   terrain->setFile(file);
   terrain->setSquareSize(8);
   // 256 squares of 8 units make 2,048, so half of that centres the terrain on the origin, where
   // the camera looks.
   MatrixF place;
   place.setPosition(Point3F(-1024, -1024, 0));
   terrain->setTransform(place);
   GBitmap *light = new GBitmap(512, 512, false, GBitmap::RGB5551);
   U16 *texels = reinterpret_cast<U16 *>(light->getBits());
   for (U32 i = 0; i < 512 * 512; i++)
      texels[i] = TerrainRender::FlatLightmapTexel;
   terrain->setLightMap(light);
   terrain->reloadMaterials();
   gClientContainer.addObject(terrain);
   gClientSceneGraph->insertObject(terrain);

   // The server's block on the same file, which the editor attaches to.
   Con::evaluateText("new GuiControlProfile(GuiDefaultProfile); new GuiCursor(EditorArrowCursor);"
                     "new TerrainBlock(ServerTerrain) { terrainFile = \"bench/hills.ter\"; squareSize = 8; };"
                     "new TerrainEditor(TE) { Extent = \"800 600\"; };"
                     "TE.attachTerrain(ServerTerrain);");
   TerrainEditor *editor = nullptr;
   Sim::findObject("TE", editor);
   // The script's result isn't checked, so this test catches a failure in it: the pointer stays
   // null if TE was not made, and the editor has no terrain if the attach failed.
   if (!editor || !editor->getTerrain())
   {
      printf("the editor was not attached\n");
      return 1;
   }
   // A reference to the editor's own selection, not a copy, so the loop fills the editor's state.
   Selection &all = editor->getDefaultSelection();
   for (S32 y = 0; y < 256; y++)
      for (S32 x = 0; x < 256; x++)
      {
         GridInfo info;
         editor->readSquare(Point2I(x, y), info);
         // Set after readSquare, which fills the same record. Weights cycle through 0 to 1 in
         // tenths: x + y = 25 leaves 3, which gives 0.3.
         info.weight = F32((x + y) % 11) / 10.0f;
         all.add(info);
      }

   DemoView view;
   view.setExtent(Point2I(800, 600));
   setViewOrbit(view, "200", "90");
   gClientSceneGraph->setVisibleDistance(2000);
   gClientSceneGraph->setFogDistance(1000);
   const double ground = millisecondsPerFrame(view, Frames);
   printf("anchor: the terrain drawn, far distance 2000: %.2f ms per frame\n", ground);

   // An untimed frame first, so that work done once on the first draw stays out of the mean.
   drawSelectionFrame(*editor, all);
   const auto start = std::chrono::steady_clock::now();
   for (int i = 0; i < Frames; i++)
      drawSelectionFrame(*editor, all);
   // Waits until the queued drawing is done; without it the clock could stop with work still
   // pending.
   glFinish();
   const double selection =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / Frames;
   printf("whole-terrain selection (65536 squares) drawn: %.2f ms per frame; ratio %.2f (goal at most 1)\n",
          selection, selection / ground);

   // The terrain leaves the scene graph and the container before it is deleted, as both refer to
   // it. Sim::shutdown comes before the server scene is deleted, so the scripted objects go while
   // that scene still exists.
   gClientSceneGraph->removeObject(terrain);
   gClientContainer.removeObject(terrain);
   delete terrain;
   Sim::shutdown();
   gServerSceneGraph->removeObject(gServerSceneRoot);
   delete gServerSceneRoot;
   delete gServerSceneGraph;
   TerrainRender::shutdown();
   closeClientScene();
   TextureManager::preDestroy();
   Platform::shutdown();
   TextureManager::destroy();
   ResourceManager::destroyGlobal();
   Con::shutdown();
   return 0;
}
