// Test helpers for terrains: a fixture with a started simulation, a server
// scene graph and a resource manager over a fresh working directory whose
// mod path "game" holds the terrains the test writes with the terrain
// writer.
#pragma once
#include "console/simSet.h"
#include "core/bitStream.h"
#include "core/memStream.h"
#include "dgl/gBitmap.h"
#include "sim/netConnection.h"
#include "console/simTestFixture.h"
#include "core/resManager.h"
#include "sceneGraph/sceneGraph.h"
#include "sceneGraph/sceneRoot.h"
#include "terrain/terrData.h"
#include "terrain/writer/terrainWriter.h"
#include "testing/serverSceneTest.h"
#include "testing/tempDirectory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

// A client's block: made from a server block's first update.
class GhostBlock : public TerrainBlock
{
public:
   GhostBlock() { mNetFlags |= IsGhost; }
};

class TerrainTest : public ServerSceneTest
{
protected:
   void SetUp() override
   {
      ServerSceneTest::SetUp();
      ASSERT_EQ(std::system("mkdir -p game/terrains"), 0);
   }

   // Writes the terrain as game/terrains/<name>.ter; call before
   // openGame.
   static std::string writeTerrain(const std::string &name, const terrainWriter::Terrain &terrain)
   {
      const std::vector<uint8_t> bytes = terrainWriter::write(terrain);
      const std::string path = "game/terrains/" + name + ".ter";
      TempDirectory::writeFile(path, std::string(bytes.begin(), bytes.end()));
      return path;
   }

   // Makes the files written so far known to the resource manager.
   static void openGame()
   {
      const char *paths[] = {"game"};
      ResourceManager->setModPaths(1, paths);
   }

   static ResourceHandle<TerrainFile> load(const std::string &path)
   {
      ResourceHandle<TerrainFile> handle;
      handle.assign(ResourceManager->load(path.c_str()));
      return handle;
   }

   // A registered server block on the file, or null when it is refused.
   static TerrainBlock *block(const std::string &path, S32 squareSize = 8, const char *name = nullptr)
   {
      TerrainBlock *terrain = new TerrainBlock;
      terrain->setTerrainFileName(path.c_str());
      terrain->setSquareSize(squareSize);
      if (name)
         terrain->assignName(name);
      return add(terrain);
   }

   // Registers the block into the root group (which deletes it), or
   // deletes it and gives null when it is refused.
   static TerrainBlock *add(TerrainBlock *terrain)
   {
      if (!terrain->registerObject())
      {
         delete terrain;
         return nullptr;
      }
      Sim::getRootGroup()->addObject(terrain);
      return terrain;
   }

   // A server block on the file, and a client ghost made from its update
   // and registered (null when it is refused).
   static GhostBlock *ghostOf(const std::string &path)
   {
      TerrainBlock *server = block(path);
      EXPECT_TRUE(server);
      if (!server)
         return nullptr;
      NetConnection connection;
      U8 buffer[512] = {};
      BitStream out(buffer, sizeof(buffer));
      server->packUpdate(&connection, TerrainBlock::InitMask, &out);
      GhostBlock *ghost = new GhostBlock;
      BitStream in(buffer, sizeof(buffer));
      ghost->unpackUpdate(&connection, &in);
      return static_cast<GhostBlock *>(add(ghost));
   }

   // A 256 x 256 material texture of one colour, as a PNG file.
   // A 256 x 256 texture of one colour, or with checker > 0 a board of that
   // colour and black in squares of checker texels.
   static void writeTexture(const char *path, U8 red, U8 green, U8 blue, U32 checker = 0)
   {
      GBitmap bitmap(256, 256, false, GBitmap::RGB);
      for (U32 y = 0; y < 256; y++)
         for (U32 x = 0; x < 256; x++)
         {
            const bool dark = checker && ((x / checker + y / checker) & 1);
            bitmap.setColor(x, y, dark ? ColorI(0, 0, 0) : ColorI(red, green, blue));
         }
      std::vector<U8> bytes(1u << 20);
      MemStream stream(U32(bytes.size()), bytes.data(), false, true);
      ASSERT_TRUE(bitmap.writePNG(stream));
      TempDirectory::writeFile(path, std::string(bytes.begin(), bytes.begin() + stream.getPosition()));
   }
};
