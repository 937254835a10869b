// Test helpers for the sky and sun: a server scene and a client scene, the
// texture manager, and a mod path "game" holding the sky's material lists
// and flat-coloured textures that the test writes. A server sky is made
// from script; its ghost is made from its first update and replicated by
// packing the server object's dirty bits and reading them on the ghost.
#pragma once
#include "core/bitStream.h"
#include "core/memStream.h"
#include "core/scratchArena.h"
#include "console/simManager.h"
#include "console/simSet.h"
#include "dgl/gBitmap.h"
#include "dgl/textureManager.h"
#include "sim/netConnection.h"
#include "terrain/sky.h"
#include "terrain/sun.h"
#include "testing/clientScene.h"
#include "testing/serverSceneTest.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

class GhostSky : public Sky
{
public:
   GhostSky() { mNetFlags |= IsGhost; }
};

class GhostSun : public Sun
{
public:
   GhostSun() { mNetFlags |= IsGhost; }
};

/// A flat-coloured texture of the material list.
struct SkyTexture
{
   std::string name;
   ColorI colour;
};

namespace skyTest
{
   /// Writes game/sky/<name>.png, 8 x 8 of one colour (alpha kept).
   inline void writeTexture(const SkyTexture &texture)
   {
      GBitmap bitmap(8, 8, false, GBitmap::RGBA);
      U8 *bits = bitmap.getBits();
      for (U32 i = 0; i < 64; i++)
      {
         bits[i * 4 + 0] = texture.colour.red;
         bits[i * 4 + 1] = texture.colour.green;
         bits[i * 4 + 2] = texture.colour.blue;
         bits[i * 4 + 3] = texture.colour.alpha;
      }
      std::vector<U8> bytes(1u << 16);
      MemStream stream(U32(bytes.size()), bytes.data(), false, true);
      ASSERT_TRUE(bitmap.writePNG(stream));
      TempDirectory::writeFile("game/sky/" + texture.name + ".png",
                               std::string(bytes.begin(), bytes.begin() + stream.getPosition()));
   }

   /// Writes game/sky/<name>.dml naming the textures (an empty name is an
   /// entry without texture), and the textures; the mod path is opened.
   inline std::string writeMaterialList(const std::string &name, const std::vector<SkyTexture> &entries)
   {
      std::string text;
      for (const SkyTexture &entry : entries)
      {
         text += (entry.name.empty() ? std::string("unused") : entry.name) + "\n";
         if (!entry.name.empty())
            writeTexture(entry);
      }
      TempDirectory::writeFile("game/sky/" + name + ".dml", text);
      const char *paths[] = {"game"};
      ResourceManager->setModPaths(1, paths);
      return "game/sky/" + name + ".dml";
   }

   /// A list of n entries: the six faces, the unused seventh and clouds, in
   /// grey levels.
   inline std::string plainList(U32 entries)
   {
      std::vector<SkyTexture> list;
      for (U32 i = 0; i < entries; i++)
      {
         const U8 level = U8(40 + i * 10);
         list.push_back(i == Sky::UnusedEntry ? SkyTexture{"", ColorI()}
                                         : SkyTexture{"t" + std::to_string(i), ColorI(level, level, level, 255)});
      }
      return writeMaterialList("plain" + std::to_string(entries), list);
   }

}

class SkyTest : public ServerSceneTest
{
protected:
   void SetUp() override
   {
      ServerSceneTest::SetUp();
      // Reading and writing PNG files works in the scratch arena.
      if (!ScratchArena::isInitialized())
         ScratchArena::init();
      TextureManager::create();
      openClientScene();
      CloudLayer::resetStorm();
      // Storm clocks read 0 as "not running": the tests start later.
      Sim::advanceTime(1000);
      ASSERT_EQ(std::system("mkdir -p game/sky"), 0);
      mConnection = new NetConnection;
   }

   void TearDown() override
   {
      Sim::shutdown();
      delete mConnection;
      closeClientScene();
      if (TextureManager::isActive())
         TextureManager::destroy();
      ServerSceneTest::TearDown();
   }

   /// The server sky made from the script's field block ("a = b; ...").
   Sky *serverSky(const std::string &fields)
   {
      Con::evaluateText(("new Sky(TestSky) { " + fields + " };").c_str());
      Sky *sky = dynamic_cast<Sky *>(Sim::findObject("Sky"));
      EXPECT_NE(sky, nullptr);
      return sky;
   }

   /// Everything the server would write now, read by the ghost.
   void replicate(Sky *server, Sky *ghost, U32 mask)
   {
      U8 buffer[4096];
      BitStream out(buffer, sizeof(buffer));
      server->packUpdate(mConnection, mask, &out);
      ASSERT_TRUE(out.isValid());
      BitStream in(buffer, out.getPosition());
      NetConnection::clearPacketError();
      ghost->unpackUpdate(mConnection, &in);
   }

   /// The ghost of the server sky from its first update, added on the
   /// client; null when it refused to add.
   GhostSky *ghostOf(Sky *server)
   {
      GhostSky *ghost = new GhostSky;
      replicate(server, ghost, 0xFFFFFFFF);
      if (!ghost->registerObject())
      {
         delete ghost;
         return nullptr;
      }
      // The root group deletes it at the end of the test.
      Sim::getRootGroup()->addObject(ghost);
      return ghost;
   }

   static std::string plainList(U32 entries) { return skyTest::plainList(entries); }

   NetConnection *mConnection = nullptr;
};
