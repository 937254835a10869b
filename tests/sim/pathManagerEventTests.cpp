// Paths on their way from the server's path manager to a client's: the
// event's wire bytes, how the client files what it receives, a full
// transmission and single updates over a local connection pair and over
// UDP on 127.0.0.1, and the packets a receiver refuses.
#include "sim/pathManagerEvent.h"
#include "console/simManager.h"
#include "console/simSet.h"
#include "console/simTestFixture.h"
#include "core/bitStream.h"
#include "math/mathRandom.h"
#include "platform/platformTime.h"
#include "sim/netConnection.h"
#include "testing/netTestSupport.h"
#include "testing/printCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <unistd.h>
#include <vector>

namespace
{
   // Adds no fields or behaviour of its own beyond allowing remote creation. The fixture casts the
   // far end of a local connection to this type, so both ends must be of this class.
   class PathConnection : public NetConnection
   {
      DeclareConsoleClass(PathConnection, NetConnection);

   public:
      static void declareFields() {}
      bool canRemoteCreate() override { return true; }
   };

   // A path of knots with the given times; knot i at (i + seed, 2i, -i),
   // rotation (0.5, 0.5, 0.5, 0.5), smoothing i % 2.
   PathEntry makeEntry(const std::vector<U32> &times, F32 seed = 0)
   {
      PathEntry entry;
      for (size_t i = 0; i < times.size(); i++)
      {
         entry.positions.pushBack(Point3F(F32(i) + seed, F32(2 * i), -F32(i)));
         QuaternionF rotation;
         rotation.x = rotation.y = rotation.z = rotation.w = 0.5f;
         entry.rotations.pushBack(rotation);
         entry.msToNext.pushBack(times[i]);
         entry.smoothingTypes.pushBack(U32(i % 2));
         // A plain 32-bit sum that wraps, so callers keep the times small. For {1000, 500, 0} it
         // gives 1500.
         entry.totalTime += times[i];
      }
      return entry;
   }

   // Sends the entry through updatePath, which takes signed times and gets no total. The manager
   // therefore has to work out the total itself, and comparing it with the entry's is a real
   // check. The index must already be allocated.
   void fill(PathManager &manager, U32 index, const PathEntry &entry)
   {
      Vector<S32> times;
      for (U32 t : entry.msToNext)
         times.pushBack(S32(t));
      manager.updatePath(index, entry.positions, entry.rotations, times, entry.smoothingTypes);
   }

   // Compares floats exactly, since the wire carries their bits unchanged. The size checks come
   // before the indexing they guard; a failed ASSERT leaves only this helper, and the calling test
   // goes on.
   void expectSameTables(const PathManager &a, const PathManager &b)
   {
      ASSERT_EQ(a.getPathCount(), b.getPathCount());
      for (U32 i = 0; i < a.getPathCount(); i++)
      {
         const PathEntry &x = *a.getPath(i), &y = *b.getPath(i);
         EXPECT_EQ(x.totalTime, y.totalTime) << i;
         ASSERT_EQ(x.positions.size(), y.positions.size()) << i;
         ASSERT_EQ(x.rotations.size(), y.rotations.size()) << i;
         for (U32 k = 0; k < x.positions.size(); k++)
         {
            EXPECT_EQ(x.positions[k].x, y.positions[k].x) << i << " " << k;
            EXPECT_EQ(x.positions[k].z, y.positions[k].z) << i << " " << k;
            EXPECT_EQ(x.rotations[k].w, y.rotations[k].w) << i << " " << k;
            EXPECT_EQ(x.msToNext[k], y.msToNext[k]) << i << " " << k;
            EXPECT_EQ(x.smoothingTypes[k], y.smoothingTypes[k]) << i << " " << k;
         }
      }
   }

   // Lowest byte first on any host: 1500 is 0x5DC and becomes DC 05 00 00.
   void appendLE(std::vector<U8> &bytes, U32 value)
   {
      for (int i = 0; i < 4; i++)
         bytes.push_back(U8(value >> (8 * i)));
   }
   void appendLE(std::vector<U8> &bytes, F32 value)
   {
      U32 bits;
      // Copies the bits instead of converting the value, so -0.0f keeps its sign bit and becomes
      // 00 00 00 80.
      std::memcpy(&bits, &value, 4);
      appendLE(bytes, bits);
   }
}

ImplementConsoleClass(PathConnection);

class PathEventTest : public SimTest
{
protected:
   void SetUp() override
   {
      SimTest::SetUp();
      NetConnection::initVariables();
      gServerPathManager = new PathManager(true);
      gClientPathManager = new PathManager(false);
      client = new PathConnection;
      ASSERT_TRUE(client->registerObject());
      Sim::getRootGroup()->addObject(client);
      // A null answer means success. Only then is there a remote end for the next line to fetch.
      ASSERT_EQ(client->connectLocal(), nullptr);
      host = static_cast<PathConnection *>(client->getRemoteConnection());
      Sim::gClientGroup->addObject(host);
      NetConnection::getPacketError();
   }

   void TearDown() override
   {
      // The sim is torn down first, while both managers still exist. The globals are set to null
      // afterwards so that no later test meets a deleted manager.
      SimTest::TearDown();
      delete gServerPathManager;
      delete gClientPathManager;
      gServerPathManager = gClientPathManager = nullptr;
   }

   /// One packet's events from one side to the other; answers the
   /// receiver's packet error.
   std::string carry(NetConnection *from, NetConnection *to)
   {
      // The note remembers which events this packet carried, so that eventsDelivered can
      // acknowledge exactly those.
      NetConnection::PacketNote note;
      std::vector<U8> buffer(8192);
      BitStream out(buffer.data(), S32(buffer.size()));
      from->writeEvents(out, &note);
      EXPECT_TRUE(out.isValid());
      // The reader gets only the bytes written, not the whole 8192, so reading past the packet's
      // end is noticed.
      BitStream in(buffer.data(), S32(out.getPosition()));
      // Clears the last error, so the text returned belongs to this packet alone.
      to->setPacketError("%s", "");
      to->readEvents(in);
      // The sender is told of delivery even when the receiver refused the packet.
      from->eventsDelivered(&note);
      return NetConnection::getPacketError();
   }

   PathConnection *client = nullptr;
   PathConnection *host = nullptr;
};

TEST(PathManagerEvent, WireBytesFollowTheLayout)
{
   PathManagerEvent event(2, true, makeEntry({1500}, 4.0f));
   std::vector<U8> buffer(64, 0);
   BitStream out(buffer.data(), S32(buffer.size()));
   event.pack(nullptr, &out);
   ASSERT_TRUE(out.isValid());
   // Index, clear flag, total and knot count take 97 bits. One knot is nine 32-bit words: three
   // for position, four for rotation, then time and smoothing. That makes 97 + 288 = 385 bits, or
   // 49 bytes.
   EXPECT_EQ(out.getBitPosition(), 32 + 1 + 32 + 32 + S32(PathManagerEvent::KnotBits));

   // Index, then one flag bit, then every byte after it one bit further on.
   std::vector<U8> expected;
   appendLE(expected, 2u);
   std::vector<U8> after;
   appendLE(after, 1500u);   // total
   appendLE(after, 1u);      // knots
   // Knot 0 has z = -F32(0), which is negative zero. Expecting 0.0f here would miss its sign bit.
   for (F32 f : {4.0f, 0.0f, -0.0f, 0.5f, 0.5f, 0.5f, 0.5f})
      appendLE(after, f);
   appendLE(after, 1500u);
   appendLE(after, 0u);
   U8 carryBit = 1;   // the clear flag
   for (U8 byte : after)
   {
      // Each byte moves up one bit, takes in the carried bit at the bottom and passes on its top
      // bit. The total's DC becomes B9 with the flag below it and carries 1, so the following 05
      // becomes 0B.
      expected.push_back(U8(byte << 1 | carryBit));
      carryBit = byte >> 7;
   }
   // The last carried bit needs a byte of its own, the 49th.
   expected.push_back(carryBit);
   for (size_t i = 0; i < expected.size(); i++)
      EXPECT_EQ(buffer[i], expected[i]) << "byte " << i;

   PathManagerEvent back;
   BitStream in(buffer.data(), S32(expected.size()));
   back.unpack(nullptr, &in);
   EXPECT_EQ(back.getIndex(), 2u);
   EXPECT_TRUE(back.getClear());
   ASSERT_EQ(back.getEntry().positions.size(), 1u);
   EXPECT_EQ(back.getEntry().positions[0].x, 4.0f);
   EXPECT_EQ(back.getEntry().rotations[0].w, 0.5f);
   EXPECT_EQ(back.getEntry().totalTime, 1500u);
}

TEST_F(PathEventTest, TheClientClearsAppendsReplacesAndDropsWhatLiesPastTheNextFree)
{
   // Every case starts with two paths of 100 and 200 ms and receives one of 3 + 4 = 7 ms. An index
   // may be at most the current count: 2 appends, 3 is dropped with an error. Clearing comes
   // before that check, so index 1 with the clear flag finds an empty table, is dropped and leaves
   // no paths.
   struct Case
   {
      const char *name;
      U32 index;
      bool clear;
      U32 countAfter;
      U32 replacedTotal;   // total of entry index afterwards (0: none)
      bool error;
   } cases[] = {
      {"append at the count", 2, false, 3, 7, false},
      {"replace below it", 1, false, 2, 7, false},
      {"clear, then index 0", 0, true, 1, 7, false},
      {"past the next free", 3, false, 2, 0, true},
      {"clear, then past the next free", 1, true, 0, 0, true},
   };
   for (const Case &c : cases)
   {
      gClientPathManager->clearPaths();
      gClientPathManager->setPath(0, makeEntry({100}));
      gClientPathManager->setPath(1, makeEntry({200}));
      PrintCapture capture;
      PathManagerEvent event(c.index, c.clear, makeEntry({3, 4}));
      event.process(client);
      EXPECT_EQ(gClientPathManager->getPathCount(), c.countAfter) << c.name;
      if (c.replacedTotal)
      {
         EXPECT_EQ(gClientPathManager->pathDuration(c.index), c.replacedTotal) << c.name;
      }
      // Looks at entry 0 only where it should have survived: it was not the target, nothing was
      // cleared and more than one path remains.
      if (c.index != 0 && !c.clear && c.countAfter > 1)
      {
         EXPECT_EQ(gClientPathManager->pathDuration(0), 100u) << c.name << ": others untouched";
      }
      EXPECT_EQ(capture.errorCount(), c.error ? 1u : 0u) << c.name;
   }
}

TEST_F(PathEventTest, TransmittingRebuildsTheClientsTableInOrder)
{
   // The middle path has no knots. It must still be sent, or the third would lie past the client's
   // next free index.
   fill(*gServerPathManager, gServerPathManager->allocatePath(), makeEntry({1000, 500, 0}));
   fill(*gServerPathManager, gServerPathManager->allocatePath(), makeEntry({}));
   fill(*gServerPathManager, gServerPathManager->allocatePath(), makeEntry({10, 20}, 9.0f));
   // Five stale paths against three sent: without the clear, two would be left over and the counts
   // would differ.
   for (U32 i = 0; i < 5; i++)   // stale paths of an earlier mission
      gClientPathManager->setPath(i, makeEntry({1}));

   // Only index 0 clears: had another cleared, the table would hold one
   // path or none; had the indices been out of order, paths would drop.
   method(host, "transmitPaths");
   EXPECT_TRUE(host->getMissionPathsSent());
   EXPECT_EQ(carry(host, client), "");
   expectSameTables(*gServerPathManager, *gClientPathManager);
   EXPECT_EQ(gClientPathManager->pathDuration(0), 1500u);
   // 1500 lies between 1024 and 2047 and needs 11 bits. A total of 0 still takes one bit.
   EXPECT_EQ(gClientPathManager->pathTimeBitCount(0), 11u);
   EXPECT_EQ(gClientPathManager->pathTimeBitCount(1), 1u);
}

TEST_F(PathEventTest, WithNoPathsNothingIsSentAndTheClientKeepsItsPaths)
{
   gClientPathManager->setPath(0, makeEntry({5}));
   method(host, "transmitPaths");
   EXPECT_EQ(carry(host, client), "");
   EXPECT_EQ(gClientPathManager->getPathCount(), 1u);
   // The clear flag travels with path 0. Without any path no event is queued, so nothing tells the
   // client to empty its table.
   EXPECT_EQ(host->getNextSendEventSequence(), 0);
}

TEST_F(PathEventTest, UpdatesReplaceOnePathAndStopAfterClearPaths)
{
   fill(*gServerPathManager, gServerPathManager->allocatePath(), makeEntry({100}));
   fill(*gServerPathManager, gServerPathManager->allocatePath(), makeEntry({200}));
   // Before the paths were sent, updates stay on the server.
   fill(*gServerPathManager, 0, makeEntry({150}));
   EXPECT_EQ(host->getNextSendEventSequence(), 0);

   method(host, "transmitPaths");
   carry(host, client);
   fill(*gServerPathManager, 1, makeEntry({300, 400}, 2.0f));
   EXPECT_EQ(carry(host, client), "");
   expectSameTables(*gServerPathManager, *gClientPathManager);
   // The 150 was set before transmission and arrived with it; the later update of path 1 left it
   // alone.
   EXPECT_EQ(gClientPathManager->pathDuration(0), 150u);
   EXPECT_EQ(gClientPathManager->pathDuration(1), 700u);

   method(host, "clearPaths");
   EXPECT_FALSE(host->getMissionPathsSent());
   // Read after clearPaths, so the comparison below sees only what the update itself would queue.
   const S32 sent = host->getNextSendEventSequence();
   fill(*gServerPathManager, 1, makeEntry({1}));
   EXPECT_EQ(host->getNextSendEventSequence(), sent);
   carry(host, client);
   EXPECT_EQ(gClientPathManager->pathDuration(1), 700u);   // the client keeps its paths
}

TEST_F(PathEventTest, ReceiversRefusePathsAgainstTheDirectionAndKnotCountsPastThePacket)
{
   // A client does not send paths: the server refuses the packet.
   client->queueEvent(new PathManagerEvent(0, true, makeEntry({1})));
   // The comparison is exact: this refusal is spelled "Invalid Packet.", the one for knot counts
   // below "Invalid packet.".
   EXPECT_EQ(carry(client, host), "Invalid Packet.");

   // A knot count that needs more bits than the packet has left.
   struct Case
   {
      const char *name;
      U32 knots;
      U32 knotsPresent;
      bool refused;
   } cases[] = {
      {"count of 2^32 - 1", 0xFFFFFFFF, 1, true},
      {"one more than present", 3, 2, true},
      {"exactly present", 2, 2, false},
   };
   for (const Case &c : cases)
   {
      std::vector<U8> buffer(4096, 0);
      BitStream out(buffer.data(), S32(buffer.size()));
      // Writes the event by hand: index, clear flag, total and knot count, then nine zero words
      // per knot, so the count can differ from the knots that follow.
      out.write(0u);
      out.writeBit(false);
      out.write(0u);
      out.write(c.knots);
      for (U32 k = 0; k < c.knotsPresent * 9; k++)
         out.write(0u);
      PathManagerEvent event;
      // Rounds up to whole bytes. Two knots make 97 + 576 = 673 bits, or 85 bytes. After the
      // header 583 bits are left: enough for two knots of 288, not for three.
      BitStream in(buffer.data(), S32((out.getBitPosition() + 7) >> 3));
      client->setPacketError("%s", "");
      event.unpack(client, &in);
      EXPECT_EQ(std::string(NetConnection::getPacketError()), c.refused ? "Invalid packet." : "") << c.name;
      if (!c.refused)
      {
         EXPECT_EQ(event.getEntry().positions.size(), c.knots) << c.name;
      }
   }
}

TEST_F(PathEventTest, OverUdpLoopbackTheClientsTableEqualsTheServers)
{
   ASSERT_TRUE(Net::init());
   U16 enginePort = 0, toServerPort = 0, toClientPort = 0;
   // Opened only to learn a free port number, then closed so that the engine can open that port
   // itself.
   int probe = relaySocket(&enginePort);
   close(probe);
   ASSERT_TRUE(Net::openPort(enginePort));
   // Both ends live in one process behind one engine port. Each sends to its own relay socket, so
   // the sender's address of a forwarded packet can tell the two apart.
   int toServer = relaySocket(&toServerPort);
   int toClient = relaySocket(&toClientPort);
   AddressRoutingGame game;

   PathConnection *remoteClient = new PathConnection;
   PathConnection *server = new PathConnection;
   joinOverLoopback(remoteClient, server, 0x52, toServerPort, toClientPort);
   Sim::gClientGroup->addObject(server);
   ASSERT_TRUE(remoteClient->isProperlyAdded() && server->isProperlyAdded());

   // The fixed seed gives the same knot times on each run. The relay draws its losses from the
   // same generator.
   MRandomLCG random(49);
   for (U32 p = 0; p < 12; p++)
   {
      std::vector<U32> times;
      // Path p has 1 + 3p knots, from 1 to 34. The 210 knots take 7560 bytes, more than one
      // 1500-byte datagram, so the transmission must span several packets.
      for (U32 k = 0; k < 1 + p * 3; k++)
         times.push_back(random.nextInt() % 2000);
      fill(*gServerPathManager, gServerPathManager->allocatePath(), makeEntry(times, F32(p)));
   }
   method(server, "transmitPaths");
   fill(*gServerPathManager, 3, makeEntry({7, 8, 9}, 30.0f));   // an update after the transmission

   // Forwards what waits on one socket to the engine through the other, losing about one packet in
   // five. Events must therefore be sent again and still be applied in order.
   auto relay = [&](int from, int to) {
      sockaddr_in engine = loopbackAddress(enginePort);
      char buffer[1500];
      // Ends when recv has nothing to give, so the sockets must not block.
      for (ssize_t n; (n = recv(from, buffer, sizeof(buffer), 0)) > 0;)
         if (random.nextFloat() >= 0.2f)
            sendto(to, buffer, size_t(n), 0, reinterpret_cast<sockaddr *>(&engine), sizeof(engine));
   };
   // Done when the last acknowledged sequence is directly below the next one to send, which means
   // no event is outstanding. The limit of 30000 passes ends the loop if that never happens.
   for (int ms = 0; ms < 30000 && server->getLastAckedEventSequence() + 1 < server->getNextSendEventSequence();
        ms++)
   {
      // Both clocks move one millisecond per pass, so resend delays pass in simulated time without
      // real waiting.
      Platform::advanceTime(1);
      Sim::advanceTime(1);
      NetConnection::processServerSide();
      NetConnection::processClientSide();
      relay(toServer, toClient);
      relay(toClient, toServer);
      Net::process();
      game.processEvents();
   }
   expectSameTables(*gServerPathManager, *gClientPathManager);
   // 7 + 8 + 9 from the late update. The path's first version, applied after it, would have
   // replaced this total.
   EXPECT_EQ(gClientPathManager->pathDuration(3), 24u);

   close(toServer);
   close(toClient);
   Net::shutdown();
}
