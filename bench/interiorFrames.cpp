// Milliseconds per frame of a 5,046-surface building (29 x 29 rooms of
// 2 x 2 x 3 units, 6 surfaces each, one zone) standing on a flat terrain,
// drawn by the client scene graph through the demonstration view in the
// 800 x 600 window under Xvfb with Mesa's software renderer, seen from
// inside (among the rooms) and from outside (150 away, 20 up), lightmapped
// and vertex-lit. The anchor is the terrain's own frame of the same view;
// the goal is the building's frame within that time. Then the same building
// with a mirror through its middle, 40 high, of two panes back to back (so
// the orbiting outside view always sees one, and draws the scene a second
// time in it): the anchor is the lightmapped outside frame without it; the
// goal is below 2.2 times that.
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
#include "interior/mirrorSubObject.h"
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

   // 29 x 29 rooms 3 apart, every surface in zone 1 (which holds every
   // point of x >= 0, the outside views' cameras too); the mirror stands in
   // zone 1 and its surfaces are in no zone's list.
   std::string buildingText(bool mirror = false)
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
      text += "\n   node 0 z1 s0\n   leaf 0 1\n   leafsurfaces 0\n";
      if (mirror)
      {
         // Two panes back to back through the middle (x = 43.5), 40 high,
         // so that the orbiting camera always faces one of them.
         const int surfaces = Rooms * Rooms * 6, vertices = Rooms * Rooms * 8;
         const std::string side = std::to_string(Rooms * 3), middle = std::to_string(Rooms * 1.5);
         for (int pane = 0; pane < 2; pane++)
         {
            const std::string x = pane == 0 ? "43.51" : "43.49";
            text += pane == 0 ? "   plane 1 0 0 -43.51\n" : "   plane -1 0 0 43.49\n";
            text += "   vertex " + x + " 0 0\n   vertex " + x + " " + side + " 0\n   vertex " + x + " 0 40\n" +
                    "   vertex " + x + " " + side + " 40\n   winding";
            // Clockwise seen from the pane's front, as the frustum fitting
            // takes portal outlines.
            const int order[2][4] = {{1, 0, 3, 2}, {0, 1, 2, 3}};
            for (int i = 0; i < 4; i++)
               text += " " + std::to_string(vertices + pane * 4 + order[pane][i]);
            text += "\n   surface " + std::to_string((surfaces + pane) * 4) + " 4 " + std::to_string(surfaces + pane) +
                    " 0 0\n   mirror 0 1 0.5 1 " + std::to_string(surfaces + pane) + " " + x + " " + middle + " 20\n";
         }
      }
      return text + "end\n";
   }

   bool writeBuilding(const char *name, bool mirror)
   {
      difWriter::Dif dif;
      difWriter::Breakage breakage;
      std::string error;
      if (!difWriter::parseDifText(buildingText(mirror), &dif, &breakage, &error))
      {
         printf("the building does not parse: %s\n", error.c_str());
         return false;
      }
      const std::vector<uint8_t> bytes = difWriter::write(dif);
      std::ofstream(name, std::ios::binary)
         .write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
      return true;
   }

   bool writeFiles()
   {
      if (std::system("mkdir -p game/interiors") != 0 || !writeBuilding("game/interiors/rooms.dif", false) ||
          !writeBuilding("game/interiors/mirrored.dif", true))
         return false;
      GBitmap wall(16, 16);
      for (U32 i = 0; i < 16 * 16 * 3; i++)
         wall.getBits()[i] = U8(160 + (i % 7) * 10);
      FileStream stream;
      return stream.open("game/interiors/wall.png", File::Write) && wall.writePNG(stream);
   }

   // The server's building and its ghost in the client scene, as a
   // connection would make it.
   InteriorInstance *placeBuilding(InteriorInstance *&server, const char *file = "game/interiors/rooms.dif")
   {
      server = new InteriorInstance;
      server->setInteriorFile(file);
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
   double plainOutsideMs = 0;
   for (bool vertexLit : {false, true})
      for (U32 i = 0; i < 2; i++)
      {
         InteriorPrefs::vertexLighting = vertexLit;
         setViewOrbit(view, cases[i].radius, cases[i].height);
         const double ms = millisecondsPerFrame(view, Frames);
         if (!vertexLit && i == 1)
            plainOutsideMs = ms;
         printf("%d-surface building from %s, %s: %6.2f ms per frame with the terrain; anchor: the terrain alone "
                "%6.2f ms (%.2fx; goal: within it)\n",
                Rooms * Rooms * 6, cases[i].where, vertexLit ? "vertex-lit" : "lightmapped", ms, terrainMs[i],
                ms / terrainMs[i]);
      }
   InteriorPrefs::vertexLighting = false;
   ghost->deleteObject();
   server->deleteObject();

   ghost = placeBuilding(server, "game/interiors/mirrored.dif");
   if (!ghost)
   {
      printf("the mirrored building was not added\n");
      return 1;
   }
   setViewOrbit(view, cases[1].radius, cases[1].height);
   const U32 clearsBefore = MirrorSubObject::getStencilClearCount();
   const double mirroredMs = millisecondsPerFrame(view, Frames);
   printf("the same building with a mirror through it, from outside: %6.2f ms per frame (%u frames showed it); "
          "anchor: without the mirror %6.2f ms (%.2fx; goal: below 2.2x)\n",
          mirroredMs, MirrorSubObject::getStencilClearCount() - clearsBefore, plainOutsideMs,
          mirroredMs / plainOutsideMs);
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
