/*
 * Records what a client connection receives and sends into a file of typed blocks, and plays such
 * a file back into a connection with no other end. Most tests join a client and a server in one
 * process, let frames run, record, and then either walk the file's block headers or hand the file
 * to a new connection. The snapshot tests skip the file and pass the starting state through a bit
 * stream in memory. A playing connection is deleted when its playback ends or fails, so tests
 * watch it through an id or a SimObjectRef. The fixture's script function counts finished
 * playbacks in $completed.
 */
#include "game/gameConnection.h"
#include "console/simTestFixture.h"
#include "core/bitStream.h"
#include "core/resManager.h"
#include "game/gameProcess.h"
#include "localFrames.h"
#include "game/main/demoMover.h"
#include "game/moveManager.h"
#include "game/shapeBase.h"
#include "platform/platformTime.h"
#include "testing/printCapture.h"
#include "testing/tempDirectory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace
{
   /// The block types of a demo file in order; empty when its head is bad.
   std::vector<U32> blockTypes(const std::string &bytes)
   {
      std::vector<U32> types;
      // The head is 8 bytes: four that are not looked at here, then the length of the starting
      // state.
      if (bytes.size() < 8)
         return types;
      U32 length;
      memcpy(&length, bytes.data() + 4, 4);
      // The first block follows the starting state: with a length of 12 its header lies at byte
      // 20. A length past the end of the file leaves the loop unentered and the result empty.
      size_t at = 8 + size_t(length);
      while (at + 2 <= bytes.size())
      {
         U16 header;
         memcpy(&header, bytes.data() + at, 2);
         // The top 4 bits are the type and the low 12 the size, so 0xFFFF is type 15 with 4095
         // bytes. A last block whose bytes are cut short still counts, as only its header has to
         // fit.
         types.push_back(header >> 12);
         at += 2 + (header & 0xFFF);
      }
      return types;
   }

   size_t countOf(const std::vector<U32> &types, U32 type)
   {
      return size_t(std::count(types.begin(), types.end(), type));
   }

   class DemoRecordingTest : public SimTest
   {
   protected:
      void SetUp() override
      {
         SimTest::SetUp();
         NetConnection::initVariables();
         GameConnection::consoleInit();
         MoveManager::init();
         ResourceManager::createGlobal();
         mkdir("demos", 0755);
         // Defined anew for each test, which also sets the count back to 0.
         Con::evaluateText("$completed = 0; function demoPlaybackComplete() { $completed++; }");
      }
      void TearDown() override
      {
         // Console variables set by a test would otherwise still steer the mover of the next one.
         Con::setVariableString("mvForwardAction", "0");
         Con::setVariableString("mvYaw", "0");
         NetConnection::setServerConnection(nullptr);
         SimTest::TearDown();
         ResourceManager::destroyGlobal();
      }

      // Gives the client end and hands back the server end, which is the client's remote
      // connection once connectLocal has succeeded. A null result from connectLocal means success.
      GameConnection *connectLocal(GameConnection **server)
      {
         GameConnection *client = new GameConnection;
         EXPECT_TRUE(client->registerObject());
         Sim::getRootGroup()->addObject(client);
         EXPECT_EQ(client->connectLocal(), nullptr);
         *server = static_cast<GameConnection *>(client->getRemoteConnection());
         return client;
      }

      // A connection joined to nothing, to play a demo or read a snapshot into.
      static GameConnection *player()
      {
         GameConnection *connection = new GameConnection;
         EXPECT_TRUE(connection->registerObject());
         Sim::getRootGroup()->addObject(connection);
         return connection;
      }

      DemoMover *makeMover()
      {
         ShapeBaseData *db = new ShapeBaseData;
         db->assignId();
         db->registerObject();
         DemoMover *mover = new DemoMover;
         mover->setDataBlock(db);
         EXPECT_TRUE(mover->registerObject());
         Sim::getRootGroup()->addObject(mover);
         return mover;
      }

      // At 8 ms a frame, four frames make a 32 ms tick: frames(100) is 800 ms, or 25 ticks.
      static void frames(int count, U32 ms = 8)
      {
         runLocalFrames(count, ms);
      }

      TempDirectory directory;
   };
}

TEST_F(DemoRecordingTest, BlocksFollowWhatTheClientReceivedAndSentInOrder)
{
   GameConnection *server = nullptr;
   GameConnection *client = connectLocal(&server);
   frames(20);
   ASSERT_TRUE(client->startDemoRecord("demos/order.rec"));
   // Sends (1) and receipts (0) in a known order: S C C S C C S C.
   const char *order = "SCCSCCSC";
   for (const char *step = order; *step; step++)
   {
      // The expected list needs a packet from each call, so the clock moves on first to keep
      // trySendPacket from holding one back.
      Platform::advanceTime(200);
      if (*step == 'S')
         server->trySendPacket();
      else
         client->trySendPacket();
   }
   // Neither blocks of 4096 bytes or more nor types of 16 or more are kept.
   U8 big[4096] = {};
   // Type 16 needs a fifth bit and 4096 a thirteenth, which the block header does not have. The
   // third call has the largest of both and is kept, so the list ends in a single 15.
   client->recordBlock(16, 0, nullptr);
   client->recordBlock(0, 4096, big);
   client->recordBlock(15, 4095, big);
   client->stopDemoRecord();
   EXPECT_FALSE(client->isDemoRecording());
   const std::vector<U32> types = blockTypes(TempDirectory::readFile("demos/order.rec"));
   EXPECT_EQ(types, (std::vector<U32>{0, 1, 1, 0, 1, 1, 0, 1, 15}));
}

TEST_F(DemoRecordingTest, PacketsInFlightAtTheStartAreSettledByTheRecordedAcknowledgements)
{
   GameConnection *server = nullptr;
   GameConnection *client = connectLocal(&server);
   frames(20);
   Platform::advanceTime(200);
   // This packet acknowledges what the client sent while joining, so the count of unsettled
   // packets starts from 0.
   server->trySendPacket();
   ASSERT_EQ(client->getPacketNoteCount(), 0u);
   // Four packets from the client that the server has not answered yet.
   for (int i = 0; i < 4; i++)
   {
      Platform::advanceTime(100);
      client->trySendPacket();
   }
   ASSERT_EQ(client->getPacketNoteCount(), 4u);
   ASSERT_TRUE(client->startDemoRecord("demos/notes.rec"));
   Platform::advanceTime(200);
   // One packet from the server answers all four, and it is the one block the recording holds.
   server->trySendPacket();
   EXPECT_EQ(client->getPacketNoteCount(), 0u);
   client->stopDemoRecord();
   client->deleteObject();

   GameConnection *playing = player();
   ASSERT_TRUE(playing->replayDemoRecord("demos/notes.rec"));
   // The four notes come from the starting state: no block has been processed yet.
   EXPECT_EQ(playing->getPacketNoteCount(), 4u);
   EXPECT_TRUE(playing->isDemoPlaying());
   SimObjectId id = playing->getId();
   // The one block settles all four; the file then ends.
   EXPECT_FALSE(playing->processNextBlock());
   EXPECT_EQ(Sim::findObjectById(id), nullptr);
}

TEST_F(DemoRecordingTest, TheSnapshotKeepsDemoFieldsAndNoObjectsBeforeAControlObjectExists)
{
   GameConnection *server = nullptr;
   GameConnection *client = connectLocal(&server);
   frames(10);
   // Fields whose names begin with demo, in upper or lower case, go into the snapshot; the third
   // must not.
   client->setDataField(StringTable->insert("demoLevel"), nullptr, "three");
   client->setDataField(StringTable->insert("DemoName"), nullptr, "Ann");
   client->setDataField(StringTable->insert("other"), nullptr, "left out");
   ResizeBitStream stream(1500);
   client->writeDemoState(stream);
   // No control or camera object: -1 twice, nothing after them.
   const U32 end = U32(stream.getBitPosition());
   // The two object indices are the last 64 bits, 32 for each.
   stream.setBitPosition(S32(end - 64));
   EXPECT_EQ(stream.readUInt(32), 0xFFFFFFFFu);
   EXPECT_EQ(stream.readUInt(32), 0xFFFFFFFFu);

   GameConnection *reader = player();
   // This connection never joined a server, so what a joined client would have set is set by hand
   // before it reads.
   reader->setIsConnectionToServer();
   reader->setGhostTo(true);
   stream.setBitPosition(0);
   EXPECT_TRUE(reader->readDemoState(stream));
   EXPECT_STREQ(reader->getDataField(StringTable->insert("demoLevel"), nullptr), "three");
   EXPECT_STREQ(reader->getDataField(StringTable->insert("demoName"), nullptr), "Ann");
   EXPECT_STREQ(reader->getDataField(StringTable->insert("other"), nullptr), "");
   EXPECT_EQ(reader->getControlObject(), nullptr);
}

TEST_F(DemoRecordingTest, ACameraThatIsTheControlObjectIsStoredOnceAndRestoresOnlyTheControlObject)
{
   GameConnection *server = nullptr;
   GameConnection *client = connectLocal(&server);
   DemoMover *mover = makeMover();
   server->activateGhosting();
   frames(60);
   server->setControlObject(mover);
   frames(60);
   // The client controls its own ghost of the mover, not the server's object.
   GameBase *ghost = client->getControlObject();
   ASSERT_NE(ghost, nullptr);
   client->setCameraObject(ghost);
   const S32 index = client->findGhostIndex(ghost);
   ResizeBitStream stream(1500);
   client->writeDemoState(stream);
   const U32 end = U32(stream.getBitPosition());
   // The ghost index is the last thing in the stream, with no second copy of the object's state
   // after it.
   stream.setBitPosition(S32(end - 32));
   EXPECT_EQ(S32(stream.readUInt(32)), index);

   GameConnection *reader = player();
   reader->setIsConnectionToServer();
   reader->setGhostTo(true);
   stream.setBitPosition(0);
   ASSERT_TRUE(reader->readDemoState(stream));
   ASSERT_NE(reader->getControlObject(), nullptr);
   // The reader built a ghost of its own from the snapshot, under the same index as the client's.
   EXPECT_NE(reader->getControlObject(), ghost);
   EXPECT_EQ(reader->ghostForIndex(index), reader->getControlObject());
   EXPECT_EQ(reader->getControlObject()->getPosition().x, ghost->getPosition().x);
   // Only the control object came back: the camera is none (so the view
   // is the control object's).
   EXPECT_EQ(reader->getCameraObject(), reader->getControlObject());
}

TEST_F(DemoRecordingTest, AReplayEndsWhereTheLiveSessionDidAndAReRecordingKeepsTheMoves)
{
   GameConnection *server = nullptr;
   GameConnection *client = connectLocal(&server);
   DemoMover *mover = makeMover();
   server->activateGhosting();
   frames(40);
   server->setControlObject(mover);
   frames(40);
   ASSERT_NE(client->getControlObject(), nullptr);
   EXPECT_EQ(method(client, "startRecording", {"demos/live.rec"}), "");
   EXPECT_EQ(method(client, "isDemoRecording"), "1");
   Con::setVariableString("mvForwardAction", "1");
   frames(100);
   Con::setVariableString("mvForwardAction", "0");
   Con::setVariableString("mvYaw", "0.05");
   frames(60);
   Con::setVariableString("mvYaw", "0");
   method(client, "stopRecording");
   const Point3F live = client->getControlObject()->getPosition();
   // The mover goes 0.32 units a tick, so the 25 ticks forward alone give about 8 units, well over
   // the 5 asked for.
   ASSERT_GT(live.lengthSquared(), 25.0f);
   const std::vector<U32> recorded = blockTypes(TempDirectory::readFile("demos/live.rec"));
   // 160 frames of 8 ms are 40 ticks with a move each, which leaves room above 30.
   ASSERT_GT(countOf(recorded, GameConnection::DemoMoveBlock), 30u);
   client->deleteObject();
   mover->deleteObject();

   // Played back with nothing else running, re-recorded as it plays.
   GameConnection *playing = player();
   playing->assignName("PlayingConnection");
   EXPECT_EQ(method(playing, "playDemo", {"demos/live.rec"}), "1");
   EXPECT_EQ(GameConnection::getServerConnection(), playing);
   EXPECT_EQ(method(playing, "isDemoPlaying"), "1");
   // Started before a frame has run, so that the new file gets the moves from the first one on.
   ASSERT_TRUE(playing->startDemoRecord("demos/again.rec"));
   // Turns null when the connection is deleted at the end of the file, which ends the loop; 2000
   // frames bound it if that does not happen.
   SimObjectRef<GameConnection> alive = playing;
   Point3F last(0, 0, 0);
   for (int i = 0; i < 2000 && alive; i++)
   {
      frames(1);
      // The frame just run may have deleted the connection, so it is tested again before use.
      if (alive && alive->getControlObject())
         last = alive->getControlObject()->getPosition();
   }
   ASSERT_FALSE(alive);
   EXPECT_NEAR(last.x, live.x, 0.01f);
   EXPECT_NEAR(last.y, live.y, 0.01f);
   // The script is told of the end a little after the connection is gone, hence two more frames.
   frames(2);
   EXPECT_EQ(Con::getVariableString("$completed"), std::string("1"));
   const std::vector<U32> again = blockTypes(TempDirectory::readFile("demos/again.rec"));
   EXPECT_EQ(countOf(again, GameConnection::DemoMoveBlock), countOf(recorded, GameConnection::DemoMoveBlock));
}

TEST_F(DemoRecordingTest, FilesThatDoNotOpenOrReadGiveUnableToOpen)
{
   // The size is given because the bytes hold zeros, at which a plain C string would end. The
   // first file claims a starting state of 0x7FFFFFFF bytes and has none; the second has its 5
   // bytes, but they do not read as a state.
   TempDirectory::writeFile("demos/short.rec", std::string("\x0c\0\0\0\xff\xff\xff\x7f", 8));
   TempDirectory::writeFile("demos/bad.rec", std::string("\x0c\0\0\0\x05\0\0\0abcde", 13));
   for (const char *name : {"demos/none.rec", "demos/short.rec", "demos/bad.rec"})
   {
      PrintCapture capture;
      GameConnection *playing = player();
      SimObjectId id = playing->getId();
      EXPECT_EQ(method(playing, "playDemo", {name}), "0") << name;
      EXPECT_TRUE(capture.has(std::string("Unable to open demo file ") + name + ".")) << name;
      EXPECT_EQ(Sim::findObjectById(id), nullptr) << name;
   }
   GameConnection *connection = player();
   EXPECT_FALSE(connection->startDemoRecord("no-directory.rec"));
   EXPECT_FALSE(connection->isDemoRecording());
}

TEST_F(DemoRecordingTest, ABlockLargerThanAnyPacketEndsThePlaybackWithAnError)
{
   GameConnection *server = nullptr;
   GameConnection *client = connectLocal(&server);
   frames(20);
   ASSERT_TRUE(client->startDemoRecord("demos/large.rec"));
   client->stopDemoRecord();
   client->deleteObject();
   // A damaged block header: type 0 with 2000 bytes.
   std::string bytes = TempDirectory::readFile("demos/large.rec");
   // 2000 is 0x07D0: the top 4 bits are 0, the type, and the low 12 are the size.
   const U16 header = 2000;
   bytes.append(reinterpret_cast<const char *>(&header), 2);
   bytes.append(2000, '\x55');
   TempDirectory::writeFile("demos/large.rec", bytes);

   PrintCapture capture;
   GameConnection *playing = player();
   SimObjectId id = playing->getId();
   // Starting succeeds because the starting state is intact; the damage shows at the first block.
   ASSERT_TRUE(playing->playDemo("demos/large.rec"));
   EXPECT_FALSE(playing->processNextBlock());
   EXPECT_TRUE(capture.hasError("Demo block of 2000 bytes is larger than any packet; the playback ends."));
   EXPECT_EQ(Sim::findObjectById(id), nullptr);
   frames(2);
   EXPECT_EQ(Con::getVariableString("$completed"), std::string("1"));
}
