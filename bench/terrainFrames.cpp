// Milliseconds per frame of the terrain: a hilly 256 x 256 terrain of
// square size 8 (one material, flat light), tiled, drawn by the client scene
// graph through the demonstration view circling above it in the 800 x 600
// window under Xvfb with Mesa's software renderer, at visible distances 500
// and 2000 and screen errors 4 and 1, with the chunks and block textures of
// a frame. The anchor is the scene figure's 60 quads in the same window.
//
//    build-rel/bench/bench_terrainFrames
#include "benchViewFrames.h"
#include "benchWindow.h"
#include "demoQuads.h"
#include "console/console.h"
#include "console/simBase.h"
#include "core/resManager.h"
#include "core/scratchArena.h"
#include "core/stringTable.h"
#include "dgl/dgl.h"
#include "dgl/gBitmap.h"
#include "dgl/textureManager.h"
#include "game/main/demoQuad.h"
#include "game/main/demoView.h"
#include "platform/platformGL.h"
#include "platform/platformProcess.h"
#include "platform/platformVideo.h"
#include "sceneGraph/sceneGraph.h"
#include "sceneGraph/sceneRoot.h"
#include "sim/container.h"
#include "terrain/terrData.h"
#include "terrain/terrMesh.h"
#include "testing/clientScene.h"
#include "testing/memoryTerrain.h"
#include "testing/xvfbDisplay.h"

#include <chrono>
#include <cmath>

namespace
{
   // Measures the anchor first and removes its quads before the terrain exists, so neither figure
   // includes the other's drawing. The terrain is then set up once, and a single view draws it
   // under four pairs of settings. Those settings are global state, changed before each
   // measurement. Time and texture counts are averaged over a case's frames, while the chunk
   // counts come from the renderer's own frame record.
   class ClientTerrain : public TerrainBlock
   {
   public:
      // Marks the block as a client object by hand, since no server connection is there to do it.
      ClientTerrain() { mNetFlags |= IsGhost; }
   };

   const int Frames = 60;

   // At (0, 0) both waves are zero, so the height is 30 and the stored value 960. Elsewhere it
   // stays between 8 and 52, well inside a U16.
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
   if (!ScratchArena::isInitialized())
      ScratchArena::init();
   if (!openBenchWindow("Terrain frames"))
      return 1;
   TerrainRender::init();
   openClientScene();

   DemoView view;
   view.setExtent(Point2I(800, 600));
   setViewOrbit(view, "200", "90");
   view.setDataField(StringTable->insert("orbitSpeed"), nullptr, "20");

   // The anchor: the scene figure's quads.
   {
      // A separate view without the orbit settings draws the quads, so the terrain's camera plays
      // no part in the anchor.
      DemoQuads quads = addDemoQuads();
      DemoView anchorView;
      anchorView.setExtent(Point2I(800, 600));
      printf("anchor: 60 quads through the 3D view, 800 x 600: %.2f ms per frame\n",
             millisecondsPerFrame(anchorView, Frames));
      removeDemoQuads(quads);
   }

   ClientTerrain *terrain = new ClientTerrain;
   terrain->setFile(addMemoryTerrain("bench/hills.ter", hills()));
   terrain->setSquareSize(8);
   MatrixF place;
   // Half of 256 * 8 = 2,048 units, which puts the middle of the terrain at the origin.
   place.setPosition(Point3F(-1024, -1024, 0));
   terrain->setTransform(place);
   GBitmap *light = new GBitmap(512, 512, false, GBitmap::RGB5551);
   U16 *texels = reinterpret_cast<U16 *>(light->getBits());
   // The same texel everywhere gives flat light; the bitmap's 16-bit format is what allows writing
   // it through a U16 pointer.
   for (U32 i = 0; i < 512 * 512; i++)
      texels[i] = TerrainRender::FlatLightmapTexel;
   terrain->setLightMap(light);
   terrain->reloadMaterials();
   gClientContainer.addObject(terrain);
   gClientSceneGraph->insertObject(terrain);

   // Pairs a near and a far view distance with a coarse and a fine screen error, so the effect of
   // either setting can be read with the other held still.
   struct Case
   {
      F32 farDistance, screenError;
   } cases[] = {{500, 4}, {500, 1}, {2000, 4}, {2000, 1}};
   for (const Case &c : cases)
   {
      gClientSceneGraph->setVisibleDistance(c.farDistance);
      // Fog starts from half the visible distance in every case: 250 for 500 and 1,000 for 2,000.
      gClientSceneGraph->setFogDistance(c.farDistance * 0.5f);
      TerrainRender::prefs().screenError = c.screenError;
      // The counter is a running total, so the count for this case is the difference across the
      // call.
      const S32 texturesBefore = Con::getVariableInt("$Z4::staticTextureCount");
      const double ms = millisecondsPerFrame(view, Frames);
      // The divisor takes the call to draw one frame beyond the 60 timed ones: 610 new textures
      // print as 10 per frame.
      const double textures = double(Con::getVariableInt("$Z4::staticTextureCount") - texturesBefore) / (Frames + 1);
      // Read before the next case draws. The index into levelCounts is the level plus one, as
      // entry 0 is level -1.
      const TerrainRender::Frame &frame = TerrainRender::frame();
      printf("terrain, far distance %4.0f, screen error %.0f: %6.2f ms per frame, %u chunks (by level -1/0/1/2: "
             "%u/%u/%u/%u), %.0f block textures%s\n",
             c.farDistance, c.screenError, ms, frame.chunkCount, frame.levelCounts[0], frame.levelCounts[1],
             frame.levelCounts[2], frame.levelCounts[3], textures, frame.arenaFull ? ", scratch arena full" : "");
   }

   // Both the scene graph and the container hold the terrain, so it is taken out of them before
   // the delete and before the client scene closes.
   gClientSceneGraph->removeObject(terrain);
   gClientContainer.removeObject(terrain);
   delete terrain;
   TerrainRender::shutdown();
   closeClientScene();
   Sim::shutdown();
   TextureManager::preDestroy();
   Platform::shutdown();
   TextureManager::destroy();
   ResourceManager::destroyGlobal();
   Con::shutdown();
   return 0;
}
