// Milliseconds per frame of a lake: a water block of 256 x 256 squares
// (surface at 30) over a hilly terrain of square size 8 that rises through
// it, drawn by the client scene graph through the demonstration view in the
// 800 x 600 window under Xvfb with Mesa's software renderer, seen from the
// shore (low, 200 out) and from above (300 up), on the depth-mask path and
// on the single-texture path. The anchor is the terrain's own frame of the
// same view and path; the goal is within 1.5 times it. The lake's pictures
// are plain bitmaps registered in memory.
//
//    build-rel/bench/bench_waterFrames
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
#include "game/main/demoView.h"
#include "platform/platformGL.h"
#include "platform/platformProcess.h"
#include "platform/platformVideo.h"
#include "sceneGraph/sceneGraph.h"
#include "sceneGraph/sceneRoot.h"
#include "sim/container.h"
#include "terrain/terrData.h"
#include "terrain/terrMesh.h"
#include "terrain/waterBlock.h"
#include "testing/clientScene.h"
#include "testing/memoryTerrain.h"
#include "testing/xvfbDisplay.h"

#include <chrono>
#include <cmath>

namespace
{
   // Times four view and path cases twice, first with the terrain alone and then with the lake
   // added to the same scene, and prints the ratio of the two. Both rounds walk the same table of
   // cases in the same order, so an index in the stored terrain times names the same view and path
   // in the second round. The terrain stays in the scene throughout, so a lake figure covers
   // terrain and water together. Everything drawn is built in memory first: the height field, a
   // flat lightmap and five one-colour pictures.
   class ClientTerrain : public TerrainBlock
   {
   public:
      ClientTerrain() { mNetFlags |= IsGhost; }
   };

   // The flag is set in the constructor, so it is already in place when registerObject runs on the
   // lake.
   class ClientWater : public WaterBlock
   {
   public:
      ClientWater() { mNetFlags |= IsGhost; }
   };

   const int Frames = 40;

   TerrainFile *hills()
   {
      TerrainFile *file = new TerrainFile;
      // Heights are stored in 1/32 units. The waves add at most 22 to the mean of 30, so the
      // ground stays between 8 and 52 (256 to 1664 stored), which fits a U16 and never goes
      // negative, while crossing the water surface at 30 to make shores.
      for (S32 y = 0; y < 256; y++)
         for (S32 x = 0; x < 256; x++)
            file->heightMap[TerrainFile::indexOf(x, y)] =
               U16(32.0 * (30.0 + 20.0 * std::sin(x * 0.098) * std::cos(y * 0.074) + 2.0 * std::sin(x * 0.9 + y * 0.7)));
      file->materialFileName[0] = StringTable->insert("grass");
      // Full weight for material 0 on all squares, so the ground is grass throughout.
      U8 *alpha = file->getMaterialAlphaMap(0);
      for (U32 i = 0; i < TerrainFile::SquareCount; i++)
         alpha[i] = 255;
      return file;
   }

   // A picture of one colour, registered under the name.
   void registerPicture(const char *name, U8 red, U8 green, U8 blue)
   {
      GBitmap *bitmap = new GBitmap(128, 128, true, GBitmap::RGB);
      // The smaller levels are filled by hand as well, so the colour stays the same whichever
      // level is sampled. The pointer moves 3 bytes a texel, matching the RGB format.
      for (U32 level = 0; level < bitmap->getNumMipLevels(); level++)
      {
         U8 *bits = bitmap->getBits(level);
         for (U32 i = 0; i < bitmap->getMipWidth(level) * bitmap->getMipHeight(level); i++, bits += 3)
         {
            bits[0] = red;
            bits[1] = green;
            bits[2] = blue;
         }
      }
      TextureManager::registerTexture(StringTable->insert(name), bitmap, TextureKind::Mipped, false);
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
   if (!openBenchWindow("Water frames"))
      return 1;
   TerrainRender::init();
   openClientScene();
   gClientSceneGraph->setVisibleDistance(1000);
   gClientSceneGraph->setFogDistance(500);

   ClientTerrain *terrain = new ClientTerrain;
   terrain->setFile(addMemoryTerrain("bench/lake.ter", hills()));
   // 256 squares of 8 make 2048 units a side; the corner at -1024, -1024 centres the block on the
   // world origin.
   terrain->setSquareSize(8);
   MatrixF place;
   place.setPosition(Point3F(-1024, -1024, 0));
   terrain->setTransform(place);
   // One U16 a texel, as RGB5551 takes 16 bits; the same flat value everywhere keeps lighting from
   // varying over the hills.
   GBitmap *light = new GBitmap(512, 512, false, GBitmap::RGB5551);
   U16 *texels = reinterpret_cast<U16 *>(light->getBits());
   for (U32 i = 0; i < 512 * 512; i++)
      texels[i] = TerrainRender::FlatLightmapTexel;
   terrain->setLightMap(light);
   terrain->reloadMaterials();
   // The terrain is not registered as an object, so it is put into the container and the scene
   // graph by hand, and has to be taken out of both by hand before it is deleted.
   gClientContainer.addObject(terrain);
   gClientSceneGraph->insertObject(terrain);

   // The names, the colours and the lake's field list further down are matched by index: entry 1
   // is the shore picture in all three.
   const char *names[] = {"surface", "shore", "envOver", "envUnder", "specular"};
   const U8 colours[][3] = {{30, 90, 140}, {120, 150, 150}, {150, 180, 210}, {30, 110, 90}, {90, 90, 90}};
   for (U32 i = 0; i < 5; i++)
      registerPicture(names[i], colours[i][0], colours[i][1], colours[i][2]);

   DemoView view;
   view.setExtent(Point2I(800, 600));
   view.setDataField(StringTable->insert("orbitSpeed"), nullptr, "20");

   // A height of 45 is 15 above the water surface.
   struct Case
   {
      const char *where;
      const char *radius, *height;
      bool singleTexture;
   } cases[] = {{"from the shore", "200", "45", false},
                {"from above", "10", "300", false},
                {"from the shore", "200", "45", true},
                {"from above", "10", "300", true}};
   // This round has to finish before the lake is registered, or the anchor would include water.
   double terrainMs[4];
   for (U32 i = 0; i < 4; i++)
   {
      const Case &c = cases[i];
      setViewOrbit(view, c.radius, c.height);
      Con::setVariableBool("$pref::OpenGL::disableARBMultitexture", c.singleTexture);
      terrainMs[i] = millisecondsPerFrame(view, Frames);
   }

   ClientWater *lake = new ClientWater;
   MatrixF corner;
   corner.setPosition(Point3F(-1024, -1024, 0));
   // The same corner and 2048 extent as the terrain, so the water covers the whole block; the
   // vertical scale of 30 over a base at 0 puts the surface at 30.
   lake->setScale(Point3F(2048, 2048, 30));
   lake->setTransform(corner);
   const char *fields[] = {"surfaceTexture", "ShoreTexture", "envMapOverTexture", "envMapUnderTexture",
                           "specularMaskTex"};
   for (U32 i = 0; i < 5; i++)
      lake->setDataField(StringTable->insert(fields[i]), nullptr, names[i]);
   // Scale, transform and texture names are set before registration, and the pictures they name
   // are registered by then.
   if (!lake->registerObject())
   {
      printf("the lake was not added\n");
      return 1;
   }
   for (U32 i = 0; i < 4; i++)
   {
      const Case &c = cases[i];
      setViewOrbit(view, c.radius, c.height);
      Con::setVariableBool("$pref::OpenGL::disableARBMultitexture", c.singleTexture);
      // Drawn in a statement of its own, so the triangle and batch counters passed to printf are
      // read after the frames. With 6 ms for the terrain and 9 ms here the ratio prints as 1.50x.
      const double ms = millisecondsPerFrame(view, Frames);
      printf("lake %s, %s path: %6.2f ms per frame, %u triangles in %u batch(es); anchor: the terrain alone "
             "%6.2f ms (%.2fx, goal 1.5x)\n",
             c.where, c.singleTexture ? "single-texture" : "depth-mask", ms, Fluid::getTriangleCount(),
             Fluid::getBatchCount(), terrainMs[i], ms / terrainMs[i]);
   }

   // The scene objects go first, while the scene graph, container and managers they were added to
   // still exist.
   lake->deleteObject();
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
