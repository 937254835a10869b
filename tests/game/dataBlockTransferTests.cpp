/*
 * Drives the datablock transfer between a server and a client game connection in one process. Some
 * tests join two TransferConnection ends with a local connection, start a transfer and step time
 * with frames() until script callbacks have recorded what arrived. Others skip the link:
 * packEvent() writes one event into a buffer and unpackAndProcess() plays it into a lone client,
 * which lets a test change the sim in between. The script variables $received and $done are the
 * shared record, emptied by SetUp(). Sounds and the mission CRC travel over the same kind of link.
 */
#include "game/gameConnectionEvents.h"
#include "audio/audio.h"
#include "audio/audioDataBlock.h"
#include "console/simTestFixture.h"
#include "core/bitStream.h"
#include "core/resManager.h"
#include "math/mathQuaternion.h"
#include "game/gameConnection.h"
#include "game/gameProcess.h"
#include "game/main/demoMover.h"
#include "game/shapeBase.h"
#include "platform/platformTime.h"
#include "sim/netEvent.h"
#include "testing/fakeOpenAL.h"
#include "testing/printCapture.h"
#include "testing/tempDirectory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
   /// A game connection that can count what it has queued and in flight.
   class TransferConnection : public GameConnection
   {
      DeclareConsoleClass(TransferConnection, GameConnection);

   public:
      static void declareFields() { Parent::declareFields(); }

      /// Datablock events queued or in flight.
      U32 outstandingDataBlockEvents() const
      {
         // An event sits either in the ordered send queue or, once sent, in the event list of the
         // packet that carried it, so both are walked. The cast gives null for other kinds of
         // event, so each comparison adds 0 or 1.
         U32 count = 0;
         for (EventNote *note = mOrderedSendHead; note; note = note->nextEvent)
            count += dynamic_cast<SimDataBlockEvent *>(note->event) != nullptr;
         for (PacketNote *packet = mNotesHead; packet; packet = packet->nextPacket)
            for (EventNote *note = packet->eventList; note; note = note->nextEvent)
               count += dynamic_cast<SimDataBlockEvent *>(note->event) != nullptr;
         return count;
      }
   };

   ImplementConsoleClass(TransferConnection);

   /// A datablock naming a file that its client-side preload must find.
   class FileDataBlock : public SimDataBlock
   {
      DeclareConsoleClass(FileDataBlock, SimDataBlock);

   public:
      static void declareFields() { Parent::declareFields(); }
      // The path is the whole payload. Neither packData() nor unpackData() calls its parent, so
      // the two must change together to keep reader and writer in step.
      void packData(BitStream *stream) override { stream->writeText(file.c_str()); }
      void unpackData(BitStream *stream) override
      {
         char text[256];
         stream->readText(text);
         file = text;
      }
      bool preload(bool server, char *error, U32 size) override
      {
         // A server passes at once. On a client the answer depends on what the resource manager
         // finds at that moment, so a retry after a download can succeed where the first try
         // failed.
         if (server || ResourceManager->find(file.c_str()))
            return true;
         snprintf(error, size, "FileDataBlock: missing %s", file.c_str());
         return false;
      }
      std::string file;
   };

   ImplementDataBlockClass(FileDataBlock);

   class DataBlockTransferTest : public SimTest
   {
   protected:
      void SetUp() override
      {
         SimTest::SetUp();
         NetConnection::initVariables();
         GameConnection::consoleInit();
         ResourceManager::createGlobal();
         sound = new FakeOpenAL::Scope;
         // Each callback appends one item and a space: index 3 of 40 adds "3/40 ", the end of
         // sequence 1 adds "1 ". One string thus shows order, count and duplicates.
         Con::evaluateText("$received = \"\"; $done = \"\";"
                           "function onDataBlockObjectReceived(%i, %t) { $received = $received @ %i @ \"/\" @ %t @ \" \"; }"
                           "function TransferConnection::onDataBlocksDone(%c, %s) { $done = $done @ %s @ \" \"; }");
      }
      void TearDown() override
      {
         // The connection pointer is cleared and the fake audio deleted while the sim still
         // stands; the resource manager goes last.
         NetConnection::setServerConnection(nullptr);
         delete sound;
         SimTest::TearDown();
         ResourceManager::destroyGlobal();
      }

      FakeOpenAL::Scope *sound = nullptr;

      TransferConnection *connectLocal(TransferConnection **server)
      {
         // Returns the client end and hands the server end back through the pointer. The cast is
         // unchecked, so it relies on a local connection making its peer of the client's own
         // class.
         TransferConnection *client = new TransferConnection;
         EXPECT_TRUE(client->registerObject());
         Sim::getRootGroup()->addObject(client);
         EXPECT_EQ(client->connectLocal(), nullptr);
         *server = static_cast<TransferConnection *>(client->getRemoteConnection());
         return client;
      }

      template <class T>
      static T *dataBlock()
      {
         T *db = new T;
         db->assignId();
         EXPECT_TRUE(db->registerObject());
         return db;
      }

      static void frames(int count, U32 ms = 4)
      {
         for (int i = 0; i < count; i++)
         {
            Platform::advanceTime(ms);
            Sim::advanceTime(ms);
            NetConnection::processServerSide();
            NetConnection::processClientSide();
         }
      }

      static std::string variable(const char *name) { return Con::getVariableString(name); }

      /// The client connection: a game connection to a server, no peer.
      GameConnection *clientOnly()
      {
         GameConnection *client = new GameConnection;
         client->registerObject();
         Sim::getRootGroup()->addObject(client);
         client->setIsConnectionToServer();
         return client;
      }

      /// The event for db as a server connection packs it.
      static U32 packEvent(SimDataBlock *db, U8 *buffer, U32 size)
      {
         // Index 2 of 9 in sequence 0, which the client callback reports as "2/9 ". The contents
         // are written during pack(), so changing or deleting db afterwards leaves the buffer as
         // it was. The position returned is the size the caller passes on for reading.
         GameConnection server;
         BitStream stream(buffer, S32(size));
         SimDataBlockEvent event(db, 2, 9, 0);
         event.pack(&server, &stream);
         return stream.getPosition();
      }

      static void unpackAndProcess(GameConnection *client, U8 *buffer, U32 size, SimDataBlockEvent &event)
      {
         // The packet error outlives a single event, so callers clear it first: a message left
         // from an earlier step would make process() be skipped for a good event.
         BitStream stream(buffer, S32(size));
         event.unpack(client, &stream);
         if (!NetConnection::getPacketError()[0])
            event.process(client);
      }
   };
}

TEST_F(DataBlockTransferTest, FortyDataBlocksTravelSixteenAtATimeAndTheServerHearsTheyLoaded)
{
   for (int i = 0; i < 40; i++)
      dataBlock<AudioDescription>()->mDescription.maxDistance = F32(i);
   TransferConnection *server = nullptr;
   connectLocal(&server);
   server->transmitDataBlocks(1);
   // The first 16 are queued at once; the other 24 follow only as earlier ones get through.
   EXPECT_EQ(server->outstandingDataBlockEvents(), 16u);
   // Sampled after each frame to show that the 16 are never exceeded while the rest follow. The
   // loop ends after 400 frames at the latest, so a stalled transfer fails the checks instead of
   // hanging.
   U32 most = 0;
   for (int i = 0; i < 400 && variable("$done").empty(); i++)
   {
      frames(1);
      most = std::max(most, server->outstandingDataBlockEvents());
   }
   EXPECT_EQ(most, 16u);
   EXPECT_EQ(variable("$done"), "1 ");
   // Builds "0/40 1/40 ... 39/40 ", so a lost, repeated or reordered datablock fails the
   // comparison.
   std::string expected;
   for (int i = 0; i < 40; i++)
      expected += std::to_string(i) + "/40 ";
   EXPECT_EQ(variable("$received"), expected);

   // Nothing changed since: the next transfer ends at once, without events.
   Con::setVariableString("$received", "");
   server->transmitDataBlocks(2);
   EXPECT_EQ(server->outstandingDataBlockEvents(), 0u);
   frames(60);
   EXPECT_EQ(variable("$done"), "1 2 ");
   EXPECT_EQ(variable("$received"), "");
}

TEST_F(DataBlockTransferTest, ANewSequenceSupersedesTheTransferStillRunning)
{
   for (int i = 0; i < 40; i++)
      dataBlock<AudioDescription>();
   TransferConnection *server = nullptr;
   connectLocal(&server);
   server->transmitDataBlocks(1);
   server->transmitDataBlocks(2);
   // Starting the second transfer does not withdraw the events already queued for the first: 16 +
   // 16.
   EXPECT_EQ(server->outstandingDataBlockEvents(), 32u);
   for (int i = 0; i < 600 && variable("$done").empty(); i++)
      frames(1);
   frames(60);
   // The first sequence's 16 arrive and chain nothing; only the second ends.
   EXPECT_EQ(variable("$done"), "2 ");
   const std::string received = variable("$received");
   // Each receipt adds one space: 16 from the superseded sequence and 40 from the complete one
   // make 56.
   EXPECT_EQ(std::count(received.begin(), received.end(), ' '), 56);
   EXPECT_EQ(server->outstandingDataBlockEvents(), 0u);
}

TEST_F(DataBlockTransferTest, AReceivedDataBlockRegistersOrUpdatesInPlaceOrClobbersAnotherClass)
{
   GameConnection *client = clientOnly();
   AudioDescription *description = dataBlock<AudioDescription>();
   description->mDescription.is3D = true;
   description->mDescription.maxDistance = 7;
   const SimObjectId id = description->getId();
   U8 buffer[256];
   // The buffer holds distance 7. The live object is set to 5 next, so only a read into that same
   // object can bring 7 back.
   const U32 size = packEvent(description, buffer, sizeof(buffer));

   // The same class: read into the existing object, not registered again.
   description->mDescription.maxDistance = 5;
   {
      SimDataBlockEvent event;
      NetConnection::clearPacketError();
      unpackAndProcess(client, buffer, size, event);
      EXPECT_EQ(Sim::findObjectById(id), description);
      EXPECT_EQ(description->mDescription.maxDistance, 7);
      EXPECT_EQ(variable("$received"), "2/9 ");
   }

   // Another class at the id: a warning, the old one goes, the new one
   // is registered in the connection's group.
   description->deleteObject();
   // The id is free again, so a profile can hold it just long enough to be packed under it. It
   // then makes way for a description, and the event meets an object of another class at its id.
   AudioProfile *profile = new AudioProfile;
   ASSERT_TRUE(profile->registerObjectWithId(id));
   U8 profileBuffer[256];
   const U32 profileSize = packEvent(profile, profileBuffer, sizeof(profileBuffer));
   profile->deleteObject();
   AudioDescription *other = new AudioDescription;
   ASSERT_TRUE(other->registerObjectWithId(id));
   {
      PrintCapture capture;
      SimDataBlockEvent event;
      unpackAndProcess(client, profileBuffer, profileSize, event);
      EXPECT_TRUE(capture.has("A 'AudioDescription' datablock with id: " + std::to_string(id) +
                              " already existed. Clobbering it with new 'AudioProfile' datablock from server."));
   }
   AudioProfile *received = dynamic_cast<AudioProfile *>(Sim::findObjectById(id));
   ASSERT_NE(received, nullptr);
   EXPECT_EQ(received->getGroup(), client);
   EXPECT_EQ(client->getPreloadQueueSize(), 0u);
}

TEST_F(DataBlockTransferTest, AClassIdThatMakesNoDataBlockIsAnInvalidPacket)
{
   GameConnection *client = clientOnly();
   U8 buffer[64] = {};
   BitStream out(buffer, sizeof(buffer));
   // Written field by field, since an event packed from a real datablock would carry a registered
   // class index.
   out.writeBit(true);
   out.writeUInt(4, 10);
   // Every bit of the class index set: past any registered datablock class.
   out.writeUInt(0xFFFF, 16);
   SimDataBlockEvent event;
   NetConnection::clearPacketError();
   unpackAndProcess(client, buffer, sizeof(buffer), event);
   EXPECT_STREQ(NetConnection::getPacketError(), "Invalid packet in SimDataBlockEvent::unpack()");
   EXPECT_EQ(Sim::findObjectById(7), nullptr);
}

TEST_F(DataBlockTransferTest, APreloadThatMissesAFileFetchesItAndResumesOrFailsWhenNothingCame)
{
   TempDirectory directory;
   for (bool arrives : {true, false})
   {
      SCOPED_TRACE(arrives ? "the file arrives" : "the server has no such file");
      GameConnection *client = clientOnly();
      FileDataBlock *db = dataBlock<FileDataBlock>();
      db->file = arrives ? "pack/arrives.png" : "pack/missing.png";
      const SimObjectId id = db->getId();
      U8 buffer[256];
      const U32 size = packEvent(db, buffer, sizeof(buffer));
      // With the original gone, the client has to create the datablock from the event instead of
      // updating one in place.
      db->deleteObject();

      // Received and queued; the preload misses its file and asks for it.
      SimDataBlockEvent event;
      NetConnection::clearPacketError();
      unpackAndProcess(client, buffer, size, event);
      EXPECT_STREQ(NetConnection::getPacketError(), "");
      ASSERT_EQ(client->getMissingFiles().size(), 1u);
      EXPECT_STREQ(client->getMissingFiles()[0], arrives ? "pack/arrives.png" : "pack/missing.png");
      EXPECT_TRUE(client->isDownloadRequestOpen());
      EXPECT_EQ(client->getPreloadQueueSize(), 1u);

      if (arrives)
      {
         const U8 data[5] = {'b', 'y', 't', 'e', 's'};
         // The announced size equals the chunk, so one chunk completes the file. The preload is
         // then repeated within chunkReceived() and empties the queue.
         EXPECT_TRUE(client->handleDownloadMessage(NetConnection::DownloadFileSize, 5));
         client->chunkReceived(data, 5);
         EXPECT_STREQ(NetConnection::getPacketError(), "");
         EXPECT_EQ(client->getPreloadQueueSize(), 0u);
         EXPECT_EQ(TempDirectory::readFile("pack/arrives.png"), "bytes");
      }
      else
      {
         // An empty chunk brings no file. On the move to the next file the preload misses again,
         // its text becomes the packet error, and the datablock stays queued.
         client->chunkReceived(nullptr, 0);
         EXPECT_TRUE(client->handleDownloadMessage(NetConnection::DownloadNextFile, 0));
         EXPECT_STREQ(NetConnection::getPacketError(), "FileDataBlock: missing pack/missing.png");
         EXPECT_EQ(client->getPreloadQueueSize(), 1u);
      }
      EXPECT_NE(Sim::findObjectById(id), nullptr);
      // The received datablock sits in the connection's group, so deleting the client takes it
      // along.
      client->deleteObject();
      EXPECT_EQ(Sim::findObjectById(id), nullptr);
   }
}

TEST_F(DataBlockTransferTest, ADataBlockClobberedWhileQueuedLeavesTheQueue)
{
   TempDirectory directory;
   GameConnection *client = clientOnly();
   // A datablock waiting for its file holds the queue.
   FileDataBlock *waiting = new FileDataBlock;
   waiting->file = "pack/later.png";
   waiting->assignId();
   ASSERT_TRUE(waiting->registerObject());
   client->queueDataBlockForPreload(waiting);
   ASSERT_EQ(client->getPreloadQueueSize(), 1u);

   AudioProfile *profile = dataBlock<AudioProfile>();
   const SimObjectId id = profile->getId();
   U8 buffer[256];
   const U32 size = packEvent(profile, buffer, sizeof(buffer));
   profile->deleteObject();
   AudioDescription *queued = new AudioDescription;
   ASSERT_TRUE(queued->registerObjectWithId(id));
   client->queueDataBlockForPreload(queued);
   ASSERT_EQ(client->getPreloadQueueSize(), 2u);

   // The queue holds 2 now and must hold 2 afterwards: one out, one in. A count of 3 would mean
   // the clobbered datablock's entry had stayed behind.
   SimDataBlockEvent event;
   NetConnection::clearPacketError();
   unpackAndProcess(client, buffer, size, event);
   // The clobbered one left; the new one waits behind the first.
   EXPECT_EQ(client->getPreloadQueueSize(), 2u);
   EXPECT_NE(dynamic_cast<AudioProfile *>(Sim::findObjectById(id)), nullptr);
   waiting->deleteObject();
}

TEST_F(DataBlockTransferTest, SoundsReachTheClientWithTheirPlaceAndNotBeyondTheirDistance)
{
   FakeOpenAL::ToneFile tone("transfer");
   AudioDescription *cones = dataBlock<AudioDescription>();
   cones->mDescription.is3D = true;
   cones->mDescription.maxDistance = 10;
   AudioDescription *flat = dataBlock<AudioDescription>();
   flat->mDescription.is3D = true;
   flat->mDescription.coneInsideAngle = flat->mDescription.coneOutsideAngle = 0;
   flat->mDescription.maxDistance = 10;
   // Both profiles play the same file and differ only in their descriptions: flat has both cone
   // angles at 0, while cones keeps its defaults and so counts as directional at the end.
   AudioProfile *directional = dataBlock<AudioProfile>();
   directional->mDescriptionObject = cones;
   directional->mFilename = StringTable->insert(tone.path.c_str(), true);
   AudioProfile *plain = dataBlock<AudioProfile>();
   plain->mDescriptionObject = flat;
   plain->mFilename = directional->mFilename;
   TransferConnection *server = nullptr;
   connectLocal(&server);
   ShapeBaseData *moverData = dataBlock<ShapeBaseData>();
   // Hearing distance is measured from the control object. The mover is given no transform, so the
   // distances below count from the origin.
   DemoMover *mover = new DemoMover;
   mover->setDataBlock(moverData);
   ASSERT_TRUE(mover->registerObject());
   Sim::getRootGroup()->addObject(mover);
   server->setControlObject(mover);

   // At exactly maxDistance: not sent; just inside: sent with its place.
   MatrixF at;
   at.setPosition(Point3F(10, 0, 0));
   server->play3D(plain, &at);
   MatrixF turned;
   AngAxisF(Point3F(0, 0, 1), 1.0f).toMatrix(turned);
   turned.setPosition(Point3F(3, 4, 0.5f));
   server->play3D(plain, &turned);
   frames(40);
   FakeOpenAL::State &played = sound->state();
   ASSERT_EQ(played.playedSources.size(), 1u);
   const std::vector<ALfloat> &position = played.sources[played.playedSources[0]].vectors[AL_POSITION];
   ASSERT_EQ(position.size(), 3u);
   EXPECT_NEAR(position[0], 3, 0.5f);
   EXPECT_NEAR(position[1], 4, 0.5f);

   // A 2D sound, and a profile id that names no profile plays nothing.
   server->play2D(plain);
   server->play2D(nullptr);
   frames(40);
   // The reference played also shows sources started since it was taken. Two in all, so the null
   // profile added none.
   ASSERT_EQ(played.playedSources.size(), 2u);
   EXPECT_EQ(played.sources[played.playedSources[1]].ints[AL_SOURCE_RELATIVE], AL_TRUE);

   // Cone angles 0: no rotation travels; a directional sound keeps its
   // rotation (to 8 bits a component).
   for (AudioProfile *profile : {plain, directional})
   {
      U8 buffer[64] = {};
      BitStream out(buffer, sizeof(buffer));
      // Packed and unpacked without the link so that the transform itself can be read. Column 0 of
      // turned has x = cos(1), about 0.54; with no rotation it is exactly 1.
      Sim3DAudioEvent(profile, &turned).pack(server, &out);
      BitStream in(buffer, sizeof(buffer));
      Sim3DAudioEvent received;
      received.unpack(server, &in);
      if (profile == plain)
         EXPECT_EQ(received.getTransform().getColumn(0).x, 1.0f);
      else
         EXPECT_NEAR(received.getTransform().getColumn(0).x, std::cos(1.0f), 0.03f);
   }
}

TEST_F(DataBlockTransferTest, TheMissionCrcTravelsOnlyFromTheServer)
{
   TransferConnection *server = nullptr;
   TransferConnection *client = connectLocal(&server);
   // The 77 must be overwritten on the client and never reach the server. The server end still
   // reports -1 at the end, so setting the CRC there sends the value without storing it.
   client->setMissionCRC(77);
   server->setMissionCRC(-123456);
   frames(40);
   EXPECT_EQ(client->getMissionCRC(), -123456);
   EXPECT_EQ(server->getMissionCRC(), -1);
}
