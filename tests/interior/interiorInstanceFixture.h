// The placed-building tests' fixture: a server scene and a client scene,
// the test house written as "game/interiors/house.dif" (alarm capable),
// "plain.dif" (not) and "box.dif" (one room), with its wall texture, and
// helpers that place a building on the server and make its ghost.
//
// The house: a living room (zone 1, x 0..8) and a bedroom (zone 2, x 8..12)
// joined by a door portal in the wall x = 8, and a front-door portal from
// the living room to the outside in the wall x = 0; nine triggerable lights.
// Below the living room's floor is solid. Portal polygons wind clockwise
// seen from the front of their plane, as the scoping walk's planes need.
#pragma once
#include "console/simSet.h"
#include "core/bitStream.h"
#include "core/fileStream.h"
#include "dgl/gBitmap.h"
#include "interior/interiorInstance.h"
#include "interior/interiorTestSupport.h"
#include "testing/clientScene.h"
#include "testing/serverSceneTest.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
   std::string houseText(bool alarm)
   {
      std::string text = "level 13\n"
                         "   box 0 0 -1 12 6 4\n"
                         "   alarm " +
                         std::string(alarm ? "1" : "0") +
                         "\n"
                         "   room 0 0 0 8 6 4 0 0 0\n"
                         "   room 8 0 0 12 6 4 0 0 0\n"
                         "   texgen 0.25 0 0 0  0 0.25 0 0\n"
                         "   material wall.blnd\n"
                         "   lightmap 4 4 200 180 160 0\n" // not kept after lighting
                         "   plane 1 0 0 0\n"
                         "   vertex 8 2 0\n   vertex 8 3 0\n   vertex 8 3 2.5\n   vertex 8 2 2.5\n"
                         "   vertex 0 2 0\n   vertex 0 3 0\n   vertex 0 3 2.5\n   vertex 0 2 2.5\n"
                         "   winding 16 19 18 17 20 23 22 21\n"
                         "   run 48 4\n   run 52 4\n"
                         "   portal 6 1 0 2 1\n"
                         "   portal 12 1 1 1 0\n"
                         "   node 6 1 2\n   node 7 z2 z0\n   node 0 3 z0\n   node 4 z1 s0\n"
                         "   leaf 0 1\n   leafsurfaces 4\n"
                         "   zone 0 1 0 0\n   zone 1 2 0 6\n   zone 3 1 6 6\n"
                         "   zonesurfaces 0 1 2 3 4 5 6 7 8 9 10 11\n"
                         "   zoneportals 1 0 1 0\n"
                         "   keyframe 255 200 100 0 0 0\n";
      for (int i = 0; i < 9; i++)
         text += "   lightname lamp" + std::to_string(i) + "\n   light " + std::to_string(i * 6) + " 0 1 2 1000\n";
      return text + "end\n";
   }

   void writeBytes(const std::string &path, const std::vector<uint8_t> &bytes)
   {
      TempDirectory::writeFile(path, std::string(bytes.begin(), bytes.end()));
   }

   void writeTexture(const std::string &path, U8 grey)
   {
      GBitmap bitmap(4, 4);
      std::memset(bitmap.getBits(), grey, 4 * 4 * 3);
      FileStream stream;
      ASSERT_TRUE(stream.open(path.c_str(), File::Write));
      ASSERT_TRUE(bitmap.writePNG(stream));
   }

   // A ghost of the class, as a connection makes one.
   class GhostInterior : public InteriorInstance
   {
   public:
      GhostInterior() { mNetFlags |= IsGhost; }
   };

   // A small object that stands in the server's scene.
   class Probe : public SceneObject
   {
   public:
      bool onAdd() override
      {
         if (!SceneObject::onAdd())
            return false;
         setObjBox(Box3F(-0.2f, -0.2f, -0.2f, 0.2f, 0.2f, 0.2f));
         recomputeWorldBox();
         return enterScene();
      }
      void onRemove() override
      {
         leaveScene();
         SceneObject::onRemove();
      }
   };

   class InteriorInstanceTest : public ServerSceneTest
   {
   protected:
      void SetUp() override
      {
         ServerSceneTest::SetUp();
         interiorTest::start();
         if (!TextureManager::isActive())
            TextureManager::create();
         openClientScene();
         ASSERT_EQ(std::system("mkdir -p game/interiors"), 0);
         writeBytes("game/interiors/house.dif", difWriter::write(interiorTest::parse(houseText(true))));
         writeBytes("game/interiors/plain.dif", difWriter::write(interiorTest::parse(houseText(false))));
         writeBytes("game/interiors/box.dif", difWriter::write(interiorTest::room(13)));
         writeTexture("game/interiors/wall.blnd.png", 100);
         const char *paths[] = {"game"};
         ResourceManager->setModPaths(1, paths);
      }

      void TearDown() override
      {
         ServerSceneTest::TearDown(); // the objects go with the simulation
         closeClientScene();
      }

      InteriorInstance *place(const char *file, const Point3F &at = Point3F(0, 0, 0))
      {
         InteriorInstance *instance = new InteriorInstance;
         instance->setInteriorFile(file);
         MatrixF transform;
         transform.setPosition(at);
         instance->setTransform(transform);
         if (!instance->registerObject())
         {
            delete instance;
            return nullptr;
         }
         Sim::getRootGroup()->addObject(instance);
         instance->clearDirtyMask();
         return instance;
      }

      // The server object's update of the mask read into the ghost.
      static void send(InteriorInstance *server, InteriorInstance *ghost, U32 mask)
      {
         U8 buffer[2048] = {};
         BitStream out(buffer, sizeof(buffer));
         server->packUpdate(nullptr, mask, &out);
         ASSERT_TRUE(out.isValid());
         BitStream in(buffer, sizeof(buffer));
         ghost->unpackUpdate(nullptr, &in);
      }

      InteriorInstance *ghostOf(InteriorInstance *server)
      {
         GhostInterior *ghost = new GhostInterior;
         send(server, ghost, InteriorInstance::InitMask);
         if (!ghost->registerObject())
         {
            delete ghost;
            return nullptr;
         }
         Sim::getRootGroup()->addObject(ghost);
         return ghost;
      }
   };
}

