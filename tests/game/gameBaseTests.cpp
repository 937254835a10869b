/*
 * Exercises how a game object is bound to its data block from C++, from script and from a network
 * update, and how it handles control changes and update priority. RecordingObject counts its
 * bindings in newDataBlocks, so a test can tell a stored block from a bound one. Script tests run
 * source through eval and read results back as text or from global variables. Network tests write
 * bits into a local buffer, let a ghost unpack them and then look at the packet error, which is
 * shared by the connections and therefore cleared before each unpack.
 */
#include "game/gameBase.h"
#include "console/codeBlock.h"
#include "console/simTestFixture.h"
#include "core/bitStream.h"
#include "gameTestObjects.h"
#include "testing/printCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
   class GameBaseTest : public SimTest
   {
   protected:
      // Gives back the value of the script's return statement as text, so ids and numbers are
      // compared as strings. Scripts without a return are run for their effects, such as declaring
      // functions and datablocks.
      static std::string eval(const char *script)
      {
         CodeBlock *block = new CodeBlock();
         return block->compileExec(nullptr, script, false, -1);
      }

      /// The update of object for mask, read into ghost through a connection.
      static bool applyUpdate(GameBase *object, U32 mask, RecordingObject *ghost, NetConnection *connection)
      {
         U8 buffer[256] = {};
         BitStream out(buffer, sizeof(buffer));
         object->packUpdate(connection, mask, &out);
         BitStream in(buffer, sizeof(buffer));
         // An error left by an earlier unpack would make a good update look refused, since success
         // is judged only by the text being empty.
         static_cast<NetConnection *>(connection)->setPacketError("%s", "");
         ghost->unpackUpdate(connection, &in);
         return NetConnection::getPacketError()[0] == 0;
      }
   };
}

TEST_F(GameBaseTest, DataBlockIsStoredBeforeRegistrationAndBoundAfter)
{
   GameBaseData *first = makeDataBlock();
   GameBaseData *second = makeDataBlock();
   RecordingObject *object = new RecordingObject;
   // Before registration the call succeeds but only stores the pointer, so the counter stays at 0
   // until registerObject.
   EXPECT_TRUE(object->setDataBlock(first));
   EXPECT_EQ(object->newDataBlocks, 0);
   ASSERT_TRUE(object->registerObject());
   Sim::getRootGroup()->addObject(object);
   EXPECT_EQ(object->newDataBlocks, 1);   // onAdd binds it
   EXPECT_TRUE(object->isInProcessList());

   // Setting the block the object already has reports success without binding again. The dirty
   // mask is then cleared so that the DataBlockMask bit checked below can only come from the
   // change to the second block.
   EXPECT_TRUE(object->setDataBlock(first));
   EXPECT_EQ(object->newDataBlocks, 1);
   object->clearDirtyMask();
   EXPECT_TRUE(object->setDataBlock(second));
   EXPECT_EQ(object->newDataBlocks, 2);
   EXPECT_EQ(object->getDataBlock(), second);
   EXPECT_TRUE(object->getDirtyMask() & GameBase::DataBlockMask);

   // An object with no data block fails to register, so the simulation never takes it over and the
   // test has to delete it.
   RecordingObject *without = new RecordingObject;
   EXPECT_FALSE(without->registerObject());
   delete without;
}

TEST_F(GameBaseTest, ScriptSetsAndReadsTheDataBlockWithItsMessages)
{
   GameBaseData *db = makeDataBlock("BoxData");
   RecordingObject *object = makeObject(db);
   Con::setVariableString("$obj", object->getIdText());
   EXPECT_EQ(eval("return $obj.getDataBlock();"), idText(db));

   PrintCapture capture;
   EXPECT_EQ(eval("return $obj.setDataBlock(\"NoSuchData\");"), "0");
   EXPECT_TRUE(capture.hasError("Could not find data block \"NoSuchData\""));
   // The object's own id resolves to something that exists but is no data block. The call answers
   // 0, and the block bound before stays in place.
   EXPECT_EQ(eval("return $obj.setDataBlock($obj);"), "0");
   EXPECT_EQ(object->getDataBlock(), db);

   // The field: a non-datablock is refused, several values too.
   RecordingObject *plain = makeObject(db);
   Con::setVariableString("$plain", plain->getIdText());
   eval("$obj.dataBlock = $plain;");
   EXPECT_TRUE(capture.has("Object '" + idText(plain) + "' is not a member of the 'GameBaseData' data block class"));
   GameBaseData *pointer = db;
   const char *two[] = {"BoxData", "BoxData"};
   // Calling the type's setter directly allows a count of two values, which it must reject even
   // though both name a valid block.
   Con::setData(TypeGameBaseDataPtr, &pointer, 0, 2, two);
   EXPECT_TRUE(capture.has("Cannot set multiple args to a single pointer."));
   eval("$obj.dataBlock = BoxData;");
   // The field reads back as the block's name, whereas the getDataBlock method above returned its
   // id.
   EXPECT_EQ(eval("return $obj.dataBlock;"), "BoxData");
}

// Lookup goes from the block's own name to its className and then to the engine class. PlainData
// has no className, so who() reaches the engine's version; CrateData stops at CrateKind until a
// function under its own name takes precedence. SameData names the engine class in another case,
// which must count as the same namespace and not as an extra link.
TEST_F(GameBaseTest, ClassNameSplicesANamespaceBetweenTheNameAndTheClass)
{
   eval("function GameBaseData::who(%this) { return \"engine\"; }"
        "function CrateKind::who(%this) { return \"crate\"; }");
   eval("datablock GameBaseData(PlainData) { category = \"Misc\"; };"
        "datablock GameBaseData(CrateData) { className = \"CrateKind\"; };"
        "datablock GameBaseData(SameData) { className = \"gamebasedata\"; };");
   EXPECT_EQ(eval("return PlainData.who();"), "engine");
   EXPECT_EQ(eval("return CrateData.who();"), "crate");
   EXPECT_EQ(eval("return SameData.who();"), "engine");
   EXPECT_EQ(eval("return PlainData.className;"), "GameBaseData");
   EXPECT_EQ(eval("return CrateData.className;"), "CrateKind");
   eval("function CrateData::who(%this) { return \"own\"; }");
   EXPECT_EQ(eval("return CrateData.who();"), "own");

   // Without a name: no links, but the class name is filled in.
   GameBaseData *unnamed = makeDataBlock();
   EXPECT_STREQ(unnamed->getScriptClassName(), "GameBaseData");
}

TEST_F(GameBaseTest, DataBlockCallbacksRunOnTheServerOnly)
{
   eval("datablock GameBaseData(CallData) { category = \"Misc\"; };"
        "function CallData::onAdd(%this, %obj) { $added = %obj; }");
   RecordingObject *object = makeObject(static_cast<GameBaseData *>(Sim::findObject("CallData")));
   object->scriptOnAdd();
   EXPECT_EQ(Con::getVariableString("$added"), idText(object));
   // The variable is emptied so that the id left by the server's call cannot be mistaken for a
   // call made by the ghost.
   Con::setVariableString("$added", "");
   object->makeGhost();
   object->scriptOnAdd();
   EXPECT_EQ(Con::getVariableString("$added"), std::string(""));
}

TEST_F(GameBaseTest, ControllingClientRaisesSetControlOnGhostsOnly)
{
   // The script method appends its flag to one string, so the string records both the number and
   // the order of the calls.
   eval("function RecordingObject::setControl(%this, %on) { $controls = $controls @ %on; }");
   GameBaseData *db = makeDataBlock();
   RecordingObject *object = makeObject(db);
   GameConnection *a = makeConnection();
   GameConnection *b = makeConnection();
   Con::setVariableString("$controls", "");
   object->setControllingClient(a);
   EXPECT_EQ(Con::getVariableString("$controls"), std::string(""));
   EXPECT_TRUE(object->getDirtyMask() & GameBase::ControlMask);

   object->makeGhost();
   object->setControllingClient(b);
   // Going from client a to client b first reports the loss of control, 0, and then the gain, 1.
   // Setting no client afterwards adds a single 0, which makes 010.
   EXPECT_EQ(Con::getVariableString("$controls"), std::string("01"));
   EXPECT_EQ(object->getControllingClient(), b);
   object->setControllingClient(nullptr);
   EXPECT_EQ(Con::getVariableString("$controls"), std::string("010"));
}

TEST_F(GameBaseTest, UpdatesCarryScaleAndDataBlock)
{
   GameBaseData *db = makeDataBlock();
   GameBaseData *other = makeDataBlock();
   RecordingObject *object = makeObject(db);
   object->setScale(Point3F(2, 3, 4));
   GameConnection *connection = makeConnection();

   U8 buffer[64] = {};
   BitStream initial(buffer, sizeof(buffer));
   EXPECT_EQ(object->packUpdate(connection, GameBase::InitialUpdateMask, &initial), 0u);
   // With neither scale nor data block in the mask, the update is just their two flags, both off.
   // The return value of 0 says that nothing is left to send later.
   EXPECT_EQ(initial.getBitPosition(), 2);

   RecordingObject *ghost = new RecordingObject;
   ghost->makeGhost();
   EXPECT_TRUE(applyUpdate(object, 0xFFFFFFFF, ghost, connection));
   EXPECT_EQ(ghost->getDataBlock(), db);
   // The ghost is not registered yet, but the counter already reads 1: an update binds the block
   // at once, unlike setDataBlock on an unregistered object.
   EXPECT_EQ(ghost->newDataBlocks, 1);
   EXPECT_EQ(ghost->getScale().x, 2.0f);
   EXPECT_EQ(ghost->getScale().z, 4.0f);
   ASSERT_TRUE(ghost->registerObject());
   Sim::getRootGroup()->addObject(ghost);
   EXPECT_TRUE(ghost->isInProcessList());

   object->setDataBlock(other);
   EXPECT_TRUE(applyUpdate(object, GameBase::DataBlockMask, ghost, connection));
   EXPECT_EQ(ghost->getDataBlock(), other);
}

TEST_F(GameBaseTest, BadDataBlockIdsAndScalesRefuseThePacket)
{
   GameBaseData *db = makeDataBlock();
   SimDataBlock *foreign = new SimDataBlock;   // a datablock of another class
   // The id is taken before registration, and the last case needs it to fit the ten-bit field of
   // the packet.
   foreign->assignId();
   ASSERT_TRUE(foreign->registerObject());
   GameConnection *connection = makeConnection();
   RecordingObject *ghost = new RecordingObject;
   ghost->makeGhost();

   struct Case
   {
      bool scale;
      F32 value;
      bool dataBlock;
      U32 id;
   };
   const F32 nan = std::numeric_limits<F32>::quiet_NaN();
   const F32 inf = std::numeric_limits<F32>::infinity();
   // Each case carries one bad value. -3.0e38 is within the range of a float, so a check for
   // finite numbers alone would accept it, and 2.0e6 shows that large positive scales are refused
   // as well.
   const Case cases[] = {
      {false, 0, true, 1000},                 // no object with that id
      {true, nan, false, 0},
      {true, inf, false, 0},
      {true, -3.0e38f, false, 0},             // finite, but no object's
      {true, 2.0e6f, false, 0},
      {false, 0, true, U32(db->getId()) + 2}, // nothing there
      {false, 0, true, U32(foreign->getId())},
   };
   for (const Case &c : cases)
   {
      U8 buffer[64] = {};
      BitStream out(buffer, sizeof(buffer));
      // The packet is written by hand in the order unpackUpdate reads it: a scale flag with three
      // floats, then a block flag with the id less 3 in ten bits. Id 1000 goes out as 997, below
      // the field's limit of 1023.
      out.writeBit(c.scale);
      if (c.scale)
         for (int i = 0; i < 3; i++)
            out.write(c.value);
      out.writeBit(c.dataBlock);
      if (c.dataBlock)
         out.writeUInt(c.id - 3, 10);
      BitStream in(buffer, sizeof(buffer));
      connection->setPacketError("%s", "");
      ghost->unpackUpdate(connection, &in);
      EXPECT_STREQ(NetConnection::getPacketError(), "Invalid packet GameBase::unpackUpdate()") << c.id << " " << c.value;
   }
   // One ghost goes through every case, so a block stored by any of them would still be here. The
   // ghost was never registered and is deleted by hand.
   EXPECT_EQ(ghost->getDataBlock(), nullptr);
   delete ghost;
}

TEST_F(GameBaseTest, UpdatePriorityRanksWhatTheCameraSees)
{
   GameBaseData *db = makeDataBlock();
   RecordingObject *object = makeObject(db);
   // The box is symmetric about the origin, so its centre coincides with the object's position and
   // the distances below are exact.
   object->setObjBox(Box3F(Point3F(-1, -1, -1), Point3F(1, 1, 1)));
   object->setTypeMask(object->getTypeMask() | GameBase::PlayerObjectType);
   CameraScopeQuery query;
   query.pos = Point3F(0, 0, 0);
   query.orientation = Point3F(0, 1, 0);
   query.fov = 0.785398f;
   query.cosFov = 0.7071068f;
   query.visibleDistance = 100;
   // The query and the object are captured by reference, so later changes to the view or the
   // velocity take effect in the next call.
   auto priorityAt = [&](const Point3F &position, S32 skips = 0) {
      object->setPosition(position);
      return object->computeUpdatePriority(&query, 0, skips);
   };
   // A resting player straight ahead at half the visible distance.
   EXPECT_NEAR(priorityAt(Point3F(0, 50, 0)), 1.35f, 1e-5f);
   EXPECT_NEAR(priorityAt(Point3F(0, 50, 0), 4), 1.75f, 1e-5f);
   // Behind the camera: no view term; at the camera: no direction, no view.
   EXPECT_NEAR(priorityAt(Point3F(0, -50, 0)), 0.35f, 1e-5f);
   // The distance has a floor of 0.001, so an object at the camera gets nearly the full 0.4 and no
   // division by zero occurs.
   EXPECT_NEAR(priorityAt(Point3F(0, 0, 0)), 0.4f * (1 - 0.001f / 100) + 0.15f, 1e-5f);
   // Crossing the view at 20 units a second adds 0.4 x 20 / 100.
   object->velocity = Point3F(20, 0, 0);
   EXPECT_NEAR(priorityAt(Point3F(0, 50, 0)), 1.35f + 0.08f, 1e-5f);

   // A camera that sees nothing, or a velocity that is not a number, still
   // gives a finite priority.
   const F32 nan = std::numeric_limits<F32>::quiet_NaN();
   struct Case
   {
      F32 visibleDistance;
      F32 fov;
      F32 cosFov;
      Point3F velocity;
   } cases[] = {
      {0, 0.785398f, 0.7071068f, Point3F(20, 0, 0)},
      {100, 0, 1, Point3F(20, 0, 0)},
      {0, 0, 1, Point3F(0, 0, 0)},
      {100, 0.785398f, 0.7071068f, Point3F(nan, 0, 0)},
      {nan, nan, nan, Point3F(nan, nan, nan)},
   };
   for (const Case &c : cases)
   {
      query.visibleDistance = c.visibleDistance;
      query.fov = c.fov;
      query.cosFov = c.cosFov;
      object->velocity = c.velocity;
      F32 priority = priorityAt(Point3F(0, 50, 0));
      EXPECT_TRUE(std::isfinite(priority)) << c.visibleDistance << " " << c.fov;
   }
}
