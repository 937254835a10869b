/*
 * Checks how connections pace, settle and time out their packets, mostly on local pairs and at the
 * end over real UDP. The fixture moves a virtual clock and calls both send passes by hand, so
 * timing follows a test's own steps and not the wall clock. The test connections write a running
 * number as packet body and record what arrives and what is reported delivered or lost, which lets
 * a test compare the two ends. Rates come from console variables, so tests that change them also
 * put them back. The UDP test runs each datagram through a relay that may drop, double or swap it
 * before the engine reads it.
 */
#include "sim/netConnection.h"
#include "console/simTestFixture.h"
#include "core/bitStream.h"
#include "math/mathRandom.h"
#include "platform/platformNet.h"
#include "platform/platformTime.h"
#include "testing/loopback.h"
#include "testing/netTestSupport.h"
#include "testing/printCapture.h"

#include "platform/gameInterface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace
{
   /// A connection that script could create remotely, counting what its
   /// packets carried: each body holds the packet's number.
   class TestConnection : public NetConnection
   {
      DeclareConsoleClass(TestConnection, NetConnection);

   public:
      bool canRemoteCreate() override { return true; }
      // Counts before writing, so the first packet carries 1 and `written` is always the number of
      // the latest packet.
      void writePacketBody(BitStream &stream, PacketNote *) override { stream.writeUInt(++written, 16); }
      void readPacketBody(BitStream &stream) override
      {
         bodies.push_back(stream.readUInt(16));
         // Deletes the connection from inside its own receive call, while the code that called
         // this is still working with it.
         if (deleteOnReceive)
            deleteObject();
      }
      void onPacketDelivered(PacketNote *) override { delivered++; }
      void onPacketLost(PacketNote *) override { lost++; }
      void onConnectionTimedOut() override { timedOut = true; }

      U32 written = 0;
      std::vector<U32> bodies;
      int delivered = 0;
      int lost = 0;
      bool deleteOnReceive = false;
      // Static because the connection that timed out is already deleted when the test looks. SetUp
      // clears it, or one test's timeout would show in the next.
      static inline bool timedOut = false;
   };

   class NetConnectionTest : public SimTest
   {
   protected:
      void SetUp() override
      {
         SimTest::SetUp();
         NetConnection::initVariables();
         // A fixed seed makes draws from the shared generator independent of the tests that ran
         // before.
         sharedRandom.reseed(1234);
         TestConnection::timedOut = false;
      }

      /// A local pair: the client object and its server half.
      TestConnection *makePair()
      {
         TestConnection *client = new TestConnection;
         EXPECT_TRUE(client->registerObject());
         Sim::getRootGroup()->addObject(client);
         // connectLocal returns null on success and an error text otherwise. The expectation does
         // not stop the test, hence the null check on the remote half below.
         EXPECT_EQ(client->connectLocal(), nullptr);
         if (client->getRemoteConnection())
            Sim::getRootGroup()->addObject(client->getRemoteConnection());
         return client;
      }

      TestConnection *server(TestConnection *client)
      {
         // The cast is unchecked and holds only for pairs from makePair. It gives null once the
         // server half is gone.
         return static_cast<TestConnection *>(client->getRemoteConnection());
      }

      /// Moves the clock on and runs both send passes, as frames would.
      void run(U32 milliseconds, U32 step = 1)
      {
         // Time passes in whole steps, so a duration that is no multiple of `step` is rounded up.
         for (U32 t = 0; t < milliseconds; t += step)
         {
            // Both clocks move by the same amount before anything is sent, and the server side
            // sends first.
            Platform::advanceTime(step);
            Sim::advanceTime(step);
            NetConnection::processServerSide();
            NetConnection::processClientSide();
         }
      }
   };
}

ImplementConsoleClass(TestConnection);

TEST_F(NetConnectionTest, LocalPairSendsAtTheDefaultRates)
{
   // Made long after the clock started, as in a game that has run a while.
   Platform::advanceTime(5000);
   TestConnection *client = makePair();
   TestConnection *host = server(client);
   // The period is 1024 divided by the packet rate: 1024 / 10 gives 102 ms here, and a rate of 8
   // gives 128 ms in a later test.
   EXPECT_EQ(host->getCurrentRate().updateDelay, 102u);
   EXPECT_EQ(host->getCurrentRate().packetSize, 200u);
   EXPECT_STREQ(host->getName(), "LocalClientConnection");
   EXPECT_EQ(NetConnection::getLocalClientConnection(), host);
   run(1020);
   // The client sends every 32 ms, the server every 102 ms.
   EXPECT_NEAR(double(client->written), 1020.0 / 32, 1.5);
   // Ten periods of 102 ms fit into the run. The tolerance of 1.5 allows for a packet more or less
   // at either end.
   EXPECT_NEAR(double(host->written), 1020.0 / 102, 1.5);
   // A local pair hands packets over directly, so each one written must have arrived already, in
   // both directions.
   EXPECT_EQ(host->bodies.size(), client->written);
   EXPECT_EQ(client->bodies.size(), host->written);
   EXPECT_EQ(client->lost, 0);
   EXPECT_STREQ(method(client, "getAddress").c_str(), "local");
   EXPECT_STREQ(method(host, "getAddress").c_str(), "local");
}

TEST_F(NetConnectionTest, LateSendsBuildCreditThatNeverPassesOneSecond)
{
   TestConnection *host = server(makePair());
   // Very late: the lateness becomes credit, capped at one second.
   Platform::advanceTime(5000);
   NetConnection::processServerSide();
   U32 written = host->written;
   EXPECT_GE(written, 1u);
   // The send was about 5000 ms late, but only 1000 ms of that may be kept as credit.
   EXPECT_EQ(host->getSendDelayCredit(), 1000u);
   // A credit above the period makes the next packet due at once (never
   // "due in 49 days").
   Platform::advanceTime(1);
   // With a credit of 1000 and a period of 102, an unsigned 102 - 1000 would wrap to about 4.29
   // billion ms, which is the 49 days meant above. The packet has to go out on this pass instead.
   NetConnection::processServerSide();
   EXPECT_EQ(host->written, written + 1);
   EXPECT_LE(host->getSendDelayCredit(), 1000u);
}

TEST_F(NetConnectionTest, OfferedMaximumRateIsMetAndToldBack)
{
   Con::setVariableInt("pref::Net::PacketRateToClient", 8);   // 128 ms
   Con::setVariableInt("pref::Net::PacketSize", 300);
   // The pair takes its maximum rate from the variables as it is made: the client keeps 128 ms
   // although they are put back right after.
   TestConnection *client = makePair();
   Con::setVariableInt("pref::Net::PacketRateToClient", 10);
   Con::setVariableInt("pref::Net::PacketSize", 200);
   TestConnection *host = server(client);
   // Reads the variables again for the host alone, so the two ends now hold different limits: 128
   // ms and 300 bytes against 102 ms and 200 bytes.
   host->checkMaxRate();
   EXPECT_EQ(client->getMaxRate().updateDelay, 128u);
   EXPECT_EQ(host->getMaxRate().packetSize, 200u);
   run(600);
   // The more modest value wins for each part separately: the longer period comes from the client,
   // the smaller size from the host.
   EXPECT_EQ(host->getCurrentRate().updateDelay, 128u);
   EXPECT_EQ(host->getCurrentRate().packetSize, 200u);
   // The server's next packets told the client what it chose.
   EXPECT_EQ(client->getCurrentRate().updateDelay, 128u);
   EXPECT_EQ(client->getCurrentRate().packetSize, 200u);
}

TEST_F(NetConnectionTest, SlowestRateTravelsAsItsLargestPeriod)
{
   Con::setVariableInt("pref::Net::PacketRateToClient", 1);
   TestConnection *client = makePair();
   // 1024 / 1 would be 1024, one more than the ten bits that a period gets in the packet can hold,
   // so it stops at 1023.
   EXPECT_EQ(client->getMaxRate().updateDelay, 1023u);
   // At about one packet a second the new rate needs a few seconds to get across; steps of 4 ms
   // keep the loop short.
   run(3000, 4);
   EXPECT_EQ(server(client)->getCurrentRate().updateDelay, 1023u);
   Con::setVariableInt("pref::Net::PacketRateToClient", 10);
}

TEST_F(NetConnectionTest, SimulatedLossDropsAboutHalfAndReportsThemLost)
{
   TestConnection *client = makePair();
   method(client, "setSimulatedNetParams", {"0.5", "0"});
   run(6400);
   // Fewer than `written`, because the newest packets are not acknowledged yet. 6400 ms at 32 ms
   // make about 200 packets, of which more than 150 must be settled.
   int settled = client->delivered + client->lost;
   ASSERT_GT(settled, 150);
   EXPECT_NEAR(double(client->lost) / settled, 0.5, 0.12);
   // Only what was not dropped arrived.
   EXPECT_LT(server(client)->bodies.size(), size_t(client->written) * 7 / 10);
   EXPECT_GT(server(client)->bodies.size(), size_t(client->written) * 3 / 10);
   // The loss rate follows what happened.
   S32 loss = atoi(method(client, "getPacketLoss").c_str());
   EXPECT_GT(loss, 20);
   EXPECT_LT(loss, 80);
}

TEST_F(NetConnectionTest, SimulatedLatencyHoldsPacketsBack)
{
   TestConnection *client = makePair();
   run(1100);   // any start-up credit is spent
   client->setSimulatedNetParams(0, 100);
   U32 written = client->written;
   size_t arrived = server(client)->bodies.size();
   // Steps one millisecond at a time until the client has just sent, which fixes the send time for
   // the two checks that follow.
   while (client->written == written)
      run(1);
   // The packet is now 99 ms old and must still be held. Packets sent meanwhile are younger, so at
   // 101 ms exactly one more has arrived.
   run(99);
   EXPECT_EQ(server(client)->bodies.size(), arrived);
   run(2);
   EXPECT_EQ(server(client)->bodies.size(), arrived + 1);
}

TEST_F(NetConnectionTest, RoundTripIsARunningAverage)
{
   TestConnection *client = makePair();
   TestConnection *host = server(client);
   // The first delivered packet, 200 ms after it went, from 0: 100.
   Platform::advanceTime(200);
   client->trySendPacket(true);
   Platform::advanceTime(200);
   // The client learns of the delivery only from the host's next packet, which carries the
   // acknowledgement. Sending it 200 ms later makes the measured round trip 200 ms.
   host->trySendPacket(true);
   EXPECT_FLOAT_EQ(client->getRoundTripTime(), 100.0f);
   client->trySendPacket(true);
   Platform::advanceTime(200);
   host->trySendPacket(true);
   // Each sample is averaged with the value so far: (0 + 200) / 2 = 100, then (100 + 200) / 2 =
   // 150.
   EXPECT_FLOAT_EQ(client->getRoundTripTime(), 150.0f);
   EXPECT_EQ(atoi(method(client, "getPing").c_str()), 150);
}

TEST_F(NetConnectionTest, SilentPeerIsPingedThenDeletedAfterTheFifteenthPing)
{
   ASSERT_TRUE(Net::init());
   TestConnection *connection = new TestConnection;
   ASSERT_TRUE(connection->registerObject());
   Sim::getRootGroup()->addObject(connection);
   NetAddress nowhere;
   Net::stringToAddress("127.0.0.1:9", &nowhere);
   connection->setNetAddress(nowhere);
   connection->setEstablished();
   connection->linkConnection();
   // The id outlives the object, so the lookups below are valid even after the connection is
   // deleted.
   SimObjectId id = connection->getId();

   U32 now = Platform::getVirtualMilliseconds();
   // The wait must be exceeded, not just reached: at exactly 4500 ms no ping goes out. The time is
   // passed in, so the clock itself need not move.
   NetConnection::checkTimeouts(now + 4500);
   EXPECT_EQ(connection->getPingSendCount(), 0u);
   for (U32 ping = 1; ping <= 15; ping++)
   {
      // Each ping starts a new wait of 4500 ms, so 4501 ms later brings exactly one more.
      now += 4501;
      NetConnection::checkTimeouts(now);
      ASSERT_EQ(connection->getPingSendCount(), ping);
   }
   // The fifteenth ping gets its full wait too. Only 16 * 4501 = 72016 ms after the start is the
   // connection deleted.
   NetConnection::checkTimeouts(now + 4500);
   EXPECT_NE(Sim::findObjectById(id), nullptr);
   NetConnection::checkTimeouts(now + 4501);
   EXPECT_EQ(Sim::findObjectById(id), nullptr);
   EXPECT_TRUE(TestConnection::timedOut);
   Net::shutdown();
}

TEST_F(NetConnectionTest, ConnectLocalOnAPlainConnectionFailsAndDeletesIt)
{
   // Unlike the test classes here, a plain NetConnection does not override canRemoteCreate.
   NetConnection *plain = new NetConnection;
   ASSERT_TRUE(plain->registerObject());
   SimObjectId id = plain->getId();
   // Called as script would call it: failure shows as a non-empty result, and the connection is
   // deleted as well, so `plain` must not be used after this.
   EXPECT_STRNE(method(plain, "connectLocal").c_str(), "");
   EXPECT_EQ(Sim::findObjectById(id), nullptr);
}

TEST_F(NetConnectionTest, PathsSentFlagFollowsTransmitAndClear)
{
   NetConnection *connection = new NetConnection;
   ASSERT_TRUE(connection->registerObject());
   Sim::getRootGroup()->addObject(connection);
   method(connection, "transmitPaths");
   EXPECT_TRUE(connection->getMissionPathsSent());
   method(connection, "clearPaths");
   EXPECT_FALSE(connection->getMissionPathsSent());
}

TEST_F(NetConnectionTest, ConnectWithABadAddressSaysSo)
{
   // Has to exist before the connect call, since it can only catch what is printed during its
   // lifetime.
   PrintCapture printed;
   NetConnection *connection = new NetConnection;
   ASSERT_TRUE(connection->registerObject());
   Sim::getRootGroup()->addObject(connection);
   method(connection, "connect", {"ipx:nonsense"});
   EXPECT_TRUE(printed.hasError("NetConnection::connect: invalid address - ipx:nonsense"));
}

TEST_F(NetConnectionTest, ClassCheckMismatchIsRefused)
{
   // Never registered with the simulation, so it is freed with a plain delete at the end and not
   // through deleteObject.
   NetConnection *a = new NetConnection;
   U8 buffer[16];
   BitStream stream(buffer, sizeof(buffer));
   stream.write(U32(0));
   stream.write(U32(0x12345678));
   // Writing and reading share one position, so the stream is rewound before the request is read
   // from it.
   stream.setPosition(0);
   const char *error = nullptr;
   EXPECT_FALSE(a->readConnectRequest(stream, &error));
   EXPECT_STREQ(error, "CHR_INVALID");
   delete a;
}

TEST_F(NetConnectionTest, ReceivedRatesAreClampedToTheirLimits)
{
   TestConnection *client = makePair();
   TestConnection *host = server(client);
   // A peer that claims period 0 and size 0 (read as "1500" by some).
   U8 buffer[64];
   BitStream stream(buffer, sizeof(buffer));
   // A genuine header from the client's own state, so that the host takes the datagram for the
   // client's next packet and reads on to the forged rates.
   client->writePacketHeader(stream, ConnectionProtocol::DataPacket);
   // Two blocks follow, each a flag bit and then a period and a size of ten bits. Both claim
   // period 0; the sizes are 0 and 1023, the two ends of what ten bits can say.
   stream.writeBit(true);
   stream.writeUInt(0, 10);
   stream.writeUInt(0, 10);
   stream.writeBit(true);
   stream.writeUInt(0, 10);
   stream.writeUInt(1023, 10);
   // The packet body, in the 16-bit form that TestConnection reads.
   stream.writeUInt(7, 16);
   BitStream received(buffer, S32(stream.getPosition()));
   host->receiveDatagram(received);
   EXPECT_GE(host->getCurrentRate().updateDelay, 32u);
   EXPECT_GE(host->getCurrentRate().packetSize, 100u);
   EXPECT_LE(host->getCurrentRate().packetSize, 450u);
   // The body comes through only if the reader used up exactly the bits written for the rates; one
   // bit off would give another number.
   EXPECT_EQ(host->bodies.back(), 7u);
}

TEST_F(NetConnectionTest, DeletedDuringItsOwnReceiveGoesAfterwards)
{
   TestConnection *client = makePair();
   TestConnection *host = server(client);
   SimObjectId hostId = host->getId();
   host->deleteOnReceive = true;
   // Two client periods of 32 ms, enough for a packet to reach the host and trigger its deletion.
   run(64);
   EXPECT_EQ(Sim::findObjectById(hostId), nullptr);
   // The client's link to its other half must be cleared, or the sends below would go through a
   // dangling pointer.
   EXPECT_EQ(client->getRemoteConnection(), nullptr);
   // The client goes on alone without touching its lost half.
   run(200);
}

//------------------------------------------------------------------------------
// Two connections over real UDP on 127.0.0.1, through a relay that drops,
// duplicates and reorders.

namespace
{
   /// Numbers its packets and checks that every one is settled once, in order.
   class CountingConnection : public NetConnection
   {
      DeclareConsoleClass(CountingConnection, NetConnection);

   public:
      // Ties the packet's number to its note, so that the outcome can be matched to the packet
      // long after it was written. The casts below rely on newPacketNote making every note.
      struct Note : PacketNote
      {
         U32 number = 0;
      };
      PacketNote *newPacketNote() override { return new Note; }
      void writePacketBody(BitStream &stream, PacketNote *note) override
      {
         static_cast<Note *>(note)->number = ++written;
         stream.writeUInt(written, 16);
      }
      void readPacketBody(BitStream &stream) override { bodies.push_back(stream.readUInt(16)); }
      // Deliveries and losses go into one list, which keeps the order in which they were reported.
      void onPacketDelivered(PacketNote *note) override { settled.push_back({static_cast<Note *>(note)->number, true}); }
      void onPacketLost(PacketNote *note) override { settled.push_back({static_cast<Note *>(note)->number, false}); }

      U32 written = 0;
      std::vector<U32> bodies;
      std::vector<std::pair<U32, bool>> settled;
   };

   /// Moves what arrived at one relay socket out of the other, towards the
   /// engine's port, dropping, doubling and swapping some.
   void relay(int from, int to, U16 enginePort, MRandomLCG &random, std::vector<std::string> &held)
   {
      char buffer[1500];
      for (ssize_t n; (n = recv(from, buffer, sizeof(buffer), 0)) > 0;)
      {
         // One roll decides both fates: below 0.15 the datagram is dropped, from there to 0.25 it
         // is doubled, so about 15% vanish and 10% arrive twice.
         F32 roll = random.nextFloat();
         if (roll < 0.15f)
            continue;   // dropped
         held.emplace_back(buffer, size_t(n));
         if (roll < 0.25f)
            held.emplace_back(buffer, size_t(n));   // doubled
      }
      // Swaps only the two oldest, which may also be the two copies of a doubled datagram, in
      // which case nothing changes.
      if (held.size() >= 2 && random.nextFloat() < 0.3f)
         std::swap(held[0], held[1]);   // reordered
      sockaddr_in engine = loopbackAddress(enginePort);
      // One may wait a round, so that it overtakes nothing or is overtaken.
      size_t keep = held.size() > 1 && random.nextFloat() < 0.3f ? 1 : 0;
      // Sends all but the last `keep` entries. With A, B and C held and keep at 1, A and B go out
      // now and C is first in the next round. A lone datagram is never kept, so none gets stuck.
      for (size_t i = 0; i + keep < held.size(); i++)
         sendto(to, held[i].data(), held[i].size(), 0, reinterpret_cast<sockaddr *>(&engine), sizeof(engine));
      held.erase(held.begin(), held.end() - S32(keep));
   }

   void checkSettledOnceInOrder(const CountingConnection &sender, const CountingConnection &receiver)
   {
      for (size_t i = 0; i < sender.settled.size(); i++)
      {
         // Entry 0 must be packet 1, entry 1 packet 2 and so on. This one comparison rules out
         // gaps, repeats and wrong order; packets still under way at the end are simply not in the
         // list.
         EXPECT_EQ(sender.settled[i].first, U32(i + 1));
         bool arrived = std::find(receiver.bodies.begin(), receiver.bodies.end(), sender.settled[i].first) !=
                        receiver.bodies.end();
         // Delivered means it arrived; a packet reported lost may still have
         // arrived when only its acknowledgement was lost.
         if (sender.settled[i].second)
         {
            EXPECT_TRUE(arrived) << sender.settled[i].first;
         }
      }
      // Strictly rising numbers mean that the receiver ignored second copies and anything older
      // than what it had already read.
      for (size_t i = 1; i < receiver.bodies.size(); i++)
         EXPECT_LT(receiver.bodies[i - 1], receiver.bodies[i]);
   }
}

ImplementConsoleClass(CountingConnection);

TEST_F(NetConnectionTest, OverUdpThroughABadRelayEveryPacketIsSettledOnceInOrder)
{
   ASSERT_TRUE(Net::init());
   U16 enginePort = 0, toServerPort = 0, toClientPort = 0;
   int probe = relaySocket(&enginePort);
   close(probe);
   ASSERT_TRUE(Net::openPort(enginePort));
   int toServer = relaySocket(&toServerPort);   // the client sends here
   int toClient = relaySocket(&toClientPort);   // the server sends here
   AddressRoutingGame game;

   // Joined as the handshake leaves them: the same connect sequence, both
   // established, each addressed at its relay socket.
   CountingConnection *client = new CountingConnection;
   CountingConnection *host = new CountingConnection;
   joinOverLoopback(client, host, 0x2F, toServerPort, toClientPort);
   ASSERT_TRUE(client->isProperlyAdded() && host->isProperlyAdded());

   // What arrives at the server's relay socket leaves from the client's, so
   // the engine sees it come from the address the server connection has.
   MRandomLCG random(99);
   // One queue for each direction, since a datagram kept for the next round must still leave on
   // its own side.
   std::vector<std::string> heldForServer, heldForClient;
   // At the default rates this gives about 125 client packets and 39 server packets; the minimums
   // below ask for roughly half to be settled.
   for (int ms = 0; ms < 4000; ms++)
   {
      Platform::advanceTime(1);
      Sim::advanceTime(1);
      NetConnection::processServerSide();
      NetConnection::processClientSide();
      // The relays run between the send passes and Net::process, so what they forward can be read
      // in the same millisecond.
      relay(toServer, toClient, enginePort, random, heldForServer);
      relay(toClient, toServer, enginePort, random, heldForClient);
      Net::process();
      game.processEvents();
   }

   EXPECT_GT(client->settled.size(), 60u);
   EXPECT_GT(host->settled.size(), 20u);
   checkSettledOnceInOrder(*client, *host);
   checkSettledOnceInOrder(*host, *client);
   size_t lost = 0;
   // Adds 1 for each packet reported lost, as the second member is true for delivered ones.
   for (const auto &entry : client->settled)
      lost += !entry.second;
   // Some packets must be lost and some delivered, or the order check would have covered only one
   // kind of outcome.
   EXPECT_GT(lost, 0u);
   EXPECT_LT(lost, client->settled.size());

   close(toServer);
   close(toClient);
   Net::shutdown();
}

TEST_F(NetConnectionTest, BitsSentGivesThePacketSizeOfDataPacketsAndSixteenForPings)
{
   TestConnection *client = makePair();
   Con::setVariableString("Stats::netBitsSent", "0");
   // Longer than the client's 32 ms period, so that at least one data packet has gone out.
   run(40);
   ASSERT_GT(client->written, 0u);
   EXPECT_EQ(Con::getVariableInt("Stats::netBitsSent"), S32(client->getCurrentRate().packetSize));
   EXPECT_EQ(client->getCurrentRate().packetSize, 200u);

   // A ping of a connection that hears nothing.
   ASSERT_TRUE(Net::init());
   TestConnection *silent = new TestConnection;
   ASSERT_TRUE(silent->registerObject());
   Sim::getRootGroup()->addObject(silent);
   NetAddress nowhere;
   Net::stringToAddress("127.0.0.1:9", &nowhere);
   silent->setNetAddress(nowhere);
   silent->setEstablished();
   silent->linkConnection();
   NetConnection::checkTimeouts(Platform::getVirtualMilliseconds() + 4501);
   ASSERT_EQ(silent->getPingSendCount(), 1u);
   // Exactly 16, not 216: the variable holds the value for the latest packet and is no running
   // total.
   EXPECT_EQ(Con::getVariableInt("Stats::netBitsSent"), 16);
   // Removed while the network is still up, before the shutdown that follows.
   silent->deleteObject();
   Net::shutdown();
}
