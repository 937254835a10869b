// Test helpers for shape-based objects: a fresh simulation over a temporary
// directory with the resource manager started on it, writer shapes put into
// "game/shapes/", datablocks made by script (so their server preload runs)
// and server objects and unregistered ghosts bound to them.
#pragma once
#include "console/simTestFixture.h"
#include "gameScript.h"
#include "core/bitStream.h"
#include "core/resManager.h"
#include "game/gameConnection.h"
#include "game/shapeBase.h"
#include "sim/netConnection.h"
#include "testing/printCapture.h"
#include "testing/tempDirectory.h"
#include "ts/shapeBaseShapes.h"
#include "ts/writer/shapeText.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

/// A ghost that the test feeds updates by hand, registered when it asks.
class TestGhost : public ShapeBase
{
public:
   TestGhost() { mNetFlags |= IsGhost; }
};

class ShapeBaseTestBase : public SimTest
{
protected:
   void SetUp() override
   {
      SimTest::SetUp();
      directory.reset(new TempDirectory);
      ASSERT_EQ(std::system("mkdir -p game/shapes"), 0);
      ResourceManager::createGlobal();
      const char *paths[] = {"game"};
      ResourceManager->setModPaths(1, paths);
      NetConnection::initVariables();
      GameConnection::consoleInit();
      ShapeBase::consoleInit();
      Con::setVariableString("log", "");
   }

   void TearDown() override
   {
      SimTest::TearDown();
      ResourceManager::destroyGlobal();
      directory.reset();
   }

   /// Writes the shape to game/shapes/<name>.dts; returns that path.
   static std::string putShape(const char *name, const shapeBaseShapes::Options &options = {})
   {
      const std::string path = std::string("game/shapes/") + name + ".dts";
      const std::vector<uint8_t> bytes = shapeWriter::write(shapeBaseShapes::standardShape(options));
      TempDirectory::writeFile(path, std::string(bytes.begin(), bytes.end()));
      ResourceManager->setModPaths(1, std::vector<const char *>{"game"}.data());
      return path;
   }

   static void eval(const std::string &text) { Con::evaluateText(text.c_str(), false, nullptr); }

   /// A ShapeBaseData named name made by script with the extra fields.
   static ShapeBaseData *dataBlock(const char *name, const std::string &fields)
   {
      eval(std::string("datablock ShapeBaseData(") + name + ") { " + fields + " };");
      ShapeBaseData *data = nullptr;
      Sim::findObject(name, data);
      return data;
   }

   /// A registered server object bound to data, in the root group.
   static ShapeBase *serverObject(ShapeBaseData *data)
   {
      ShapeBase *object = new ShapeBase;
      object->setDataBlock(data);
      EXPECT_TRUE(object->registerObject());
      Sim::getRootGroup()->addObject(object);
      return object;
   }

   static std::string log() { return Con::getVariableString("log"); }

   /// The object's full update (every bit, as for a new ghost) into a
   /// ghost, which is registered afterwards when add is set.
   TestGhost *ghostOf(ShapeBase *object, bool add = true);

   /// One update of the object under mask into ghost: read as written,
   /// without an error.
   void feed(ShapeBase *object, ShapeBase *ghost, U32 mask)
   {
      U8 buffer[512] = {};
      BitStream out(buffer, sizeof(buffer));
      object->packUpdate(connection(), mask, &out);
      BitStream in(buffer, sizeof(buffer));
      connection()->setPacketError("%s", "");
      ghost->unpackUpdate(connection(), &in);
      EXPECT_EQ(in.getBitPosition(), out.getBitPosition());
      EXPECT_STREQ(NetConnection::getPacketError(), "");
   }

   GameConnection *connection()
   {
      if (!mConnection)
      {
         mConnection = new GameConnection;
         mConnection->registerObject();
         Sim::getRootGroup()->addObject(mConnection);
      }
      return mConnection;
   }

   /// Writes the demonstration's shape game/shapes/<name>.txt to
   /// game/shapes/<name>.dts and makes "game" the only mod path.
   static void putGameShape(const char *name);
   /// The demonstration's gun, game/shapes/gun.dts.
   static void putGunShape() { putGameShape("gun"); }

   std::unique_ptr<TempDirectory> directory;
   GameConnection *mConnection = nullptr;
};

inline TestGhost *ShapeBaseTestBase::ghostOf(ShapeBase *object, bool add)
{
   TestGhost *ghost = new TestGhost;
   feed(object, ghost, 0xFFFFFFFF);
   if (add)
   {
      EXPECT_TRUE(ghost->registerObject());
      Sim::getRootGroup()->addObject(ghost);
   }
   return ghost;
}

inline void ShapeBaseTestBase::putGameShape(const char *name)
{
   const std::string description = gameScript((std::string("shapes/") + name + ".txt").c_str());
   ASSERT_FALSE(description.empty());
   shapeWriter::Shape shape;
   shapeWriter::Breakage breakage;
   std::string error;
   ASSERT_TRUE(shapeWriter::parseShapeText(description, &shape, &breakage, &error)) << error;
   const std::vector<uint8_t> bytes = shapeWriter::write(shape);
   TempDirectory::writeFile(std::string("game/shapes/") + name + ".dts", std::string(bytes.begin(), bytes.end()));
   ResourceManager->setModPaths(1, std::vector<const char *>{"game"}.data());
}
