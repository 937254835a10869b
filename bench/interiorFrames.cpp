// Milliseconds per frame of a 5,046-surface building (29 x 29 rooms of
// 2 x 2 x 3 units, 6 surfaces each, one zone) standing on a flat terrain,
// drawn by the client scene graph through the demonstration view in the
// 800 x 600 window under Xvfb with Mesa's software renderer, seen from
// inside (among the rooms) and from outside (150 away, 20 up), lightmapped
// and vertex-lit. The anchor is the terrain's own frame of the same view;
// the goal is the building's frame within that time.
//
//    build-rel/bench/bench_interiorFrames
#include "benchViewFrames.h"
#include "benchWindow.h"
#include "console/console.h"
#include "console/simBase.h"
#include "core/bitStream.h"
#include "core/fileStream.h"
#include "core/resManager.h"
#include "core/scratchArena.h"
#include "core/stringTable.h"
#include "dgl/dgl.h"
#include "dgl/gBitmap.h"
#include "dgl/textureManager.h"
#include "game/main/demoView.h"
#include "interior/interiorInstance.h"
#include "interior/interiorPrefs.h"
#include "interior/writer/difText.h"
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
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

namespace
{
   class ClientTerrain : public TerrainBlock
   {
   public:
      ClientTerrain() { mNetFlags |= IsGhost; }
   };

   class ClientInterior : public InteriorInstance
   {
   public:
      ClientInterior() { mNetFlags |= IsGhost; }
   };

   const int Frames = 20;
   const int Rooms = 29;

   // 29 x 29 rooms 3 apart, every surface in zone 1.
   std::string buildingText()
   {
      std::string text = "level 13\n   box 0 0 0 " + std::to_string(Rooms * 3) + " " + std::to_string(Rooms * 3) +
                         " 3\n";
      for (int x = 0; x < Rooms; x++)
         for (int y = 0; y < Rooms; y++)
            text += "   room " + std::to_string(x * 3) + " " + std::to_string(y * 3) + " 0 " +
                    std::to_string(x * 3 + 2) + " " + std::to_string(y * 3 + 2) + " 3 0 0\n";
      text += "   texgen 0.25 0 0 0  0 0.25 0 0\n   material wall\n   lightmap 16 16 180 170 160\n"
              "   zone 0 0 0 0\n   zone 0 0 0 " +
              std::to_string(Rooms * Rooms * 6) + "\n   zonesurfaces";
      for (int i = 0; i < Rooms * Rooms * 6; i++)
         text += " " + std::to_string(i);
      return text + "\n   node 0 z1 s0\n   leaf 0 1\n   leafsurfaces 0\nend\n";
   }

   bool writeFiles()
   {
      difWriter::Dif dif;
      difWriter::Breakage breakage;
      std::string error;
      if (!difWriter::parseDifText(buildingText(), &dif, &breakage, &error))
      {
         printf("the building does not parse: %s\n", error.c_str());
         return false;
      }
      const std::vector<uint8_t> bytes = difWriter::write(dif);
      if (std::system("mkdir -p game/interiors") != 0)
         return false;
      std::ofstream("game/interiors/rooms.dif", std::ios::binary)
         .write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
      GBitmap wall(16, 16);
      for (U32 i = 0; i < 16 * 16 * 3; i++)
         wall.getBits()[i] = U8(160 + (i % 7) * 10);
      FileStream stream;
      return stream.open("game/interiors/wall.png", File::Write) && wall.writePNG(stream);
   }

   // The server's building and its ghost in the client scene, as a
   // connection would make it.
   InteriorInstance *placeBuilding(InteriorInstance *&server)
   {
      server = new InteriorInstance;
      server->setInteriorFile("game/interiors/rooms.dif");
      MatrixF place;
      place.setPosition(Point3F(-Rooms * 1.5f, -Rooms * 1.5f, 0));
      server->setTransform(place);
      if (!server->registerObject())
         return nullptr;
      U8 buffer[2048] = {};
      BitStream out(buffer, sizeof(buffer));
      server->packUpdate(nullptr, InteriorInstance::InitMask, &out);
      ClientInterior *ghost = new ClientInterior;
      BitStream in(buffer, sizeof(buffer));
      ghost->unpackUpdate(nullptr, &in);
      if (!ghost->registerObject())
         return nullptr;
      return ghost;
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
   // The files go into a directory of the figure's own, removed at the end.
   char folder[] = "/tmp/crelix-bench-XXXXXX";
   if (!mkdtemp(folder) || chdir(folder) != 0)
      return 1;
   StringTable::createGlobal();
   Con::init();
   Platform::init();
   ResourceManager::createGlobal();
   TextureManager::create();
   Sim::init();
   if (!ScratchArena::isInitialized())
      ScratchArena::init();
   if (!openBenchWindow("Interior frames") || !writeFiles())
      return 1;
   const char *paths[] = {"game"};
   ResourceManager->setModPaths(1, paths);
   TerrainRender::init();
   openClientScene();
   gServerSceneGraph = new SceneGraph(false);
   gServerSceneRoot = new SceneRoot;
   gServerSceneGraph->insertObject(gServerSceneRoot);
   gClientSceneGraph->setVisibleDistance(1000);
   gClientSceneGraph->setFogDistance(500);
   InteriorPrefs::lightUpdatePeriod = 1 << 30;

   TerrainFile *file = new TerrainFile;
   file->materialFileName[0] = StringTable->insert("wall");
   U8 *alpha = file->getMaterialAlphaMap(0);
   for (U32 i = 0; i < TerrainFile::SquareCount; i++)
      alpha[i] = 255;
   ClientTerrain *terrain = new ClientTerrain;
   terrain->setFile(addMemoryTerrain("bench/flat.ter", file));
   terrain->setSquareSize(8);
   MatrixF corner;
   corner.setPosition(Point3F(-1024, -1024, -0.01f));
   terrain->setTransform(corner);
   GBitmap *light = new GBitmap(512, 512, false, GBitmap::RGB5551);
   U16 *texels = reinterpret_cast<U16 *>(light->getBits());
   for (U32 i = 0; i < 512 * 512; i++)
      texels[i] = TerrainRender::FlatLightmapTexel;
   terrain->setLightMap(light);
   terrain->reloadMaterials();
   gClientContainer.addObject(terrain);
   gClientSceneGraph->insertObject(terrain);

   DemoView view;
   view.setExtent(Point2I(800, 600));
   view.setDataField(StringTable->insert("orbitSpeed"), nullptr, "20");
   struct Case
   {
      const char *where;
      const char *radius, *height;
   } cases[] = {{"inside", "10", "1.5"}, {"outside", "150", "20"}};
   double terrainMs[2];
   for (U32 i = 0; i < 2; i++)
   {
      setViewOrbit(view, cases[i].radius, cases[i].height);
      terrainMs[i] = millisecondsPerFrame(view, Frames);
   }

   InteriorInstance *server = nullptr;
   InteriorInstance *ghost = placeBuilding(server);
   if (!ghost)
   {
      printf("the building was not added\n");
      return 1;
   }
   for (bool vertexLit : {false, true})
      for (U32 i = 0; i < 2; i++)
      {
         InteriorPrefs::vertexLighting = vertexLit;
         setViewOrbit(view, cases[i].radius, cases[i].height);
         const double ms = millisecondsPerFrame(view, Frames);
         printf("%d-surface building from %s, %s: %6.2f ms per frame with the terrain; anchor: the terrain alone "
                "%6.2f ms (%.2fx; goal: within it)\n",
                Rooms * Rooms * 6, cases[i].where, vertexLit ? "vertex-lit" : "lightmapped", ms, terrainMs[i],
                ms / terrainMs[i]);
      }

   ghost->deleteObject();
   server->deleteObject();
   Sim::shutdown();
   gClientSceneGraph->removeObject(terrain);
   gClientContainer.removeObject(terrain);
   delete terrain;
   TerrainRender::shutdown();
   closeClientScene();
   gServerSceneGraph->removeObject(gServerSceneRoot);
   delete gServerSceneRoot;
   gServerSceneRoot = nullptr;
   delete gServerSceneGraph;
   gServerSceneGraph = nullptr;
   TextureManager::preDestroy();
   Platform::shutdown();
   TextureManager::destroy();
   ResourceManager::destroyGlobal();
   Con::shutdown();
   if (chdir("/") == 0)
      std::system((std::string("rm -rf '") + folder + "'").c_str());
   return 0;
}
