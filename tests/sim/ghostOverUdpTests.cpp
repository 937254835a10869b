// Ghosting between connections over real UDP on 127.0.0.1, through relay
// sockets that drop a fifth of the datagrams and hold some back behind a
// later one.
#include "ghostTestSupport.h"
#include "math/mathRandom.h"
#include "platform/platformNet.h"
#include "platform/platformTime.h"
#include "testing/netTestSupport.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
   /// One direction of a relay: what arrives at `from` leaves `to` towards
   /// the engine's port; a fifth is dropped and some are held back until
   /// the next one went, so they arrive out of order.
   struct LossyRelay
   {
      int from = -1;
      int to = -1;
      U16 enginePort = 0;
      char held[1500];
      // Doubles as the flag for the slot: 0 means nothing is held, so `held` may be overwritten.
      ssize_t heldSize = 0;
      int heldFor = 0;
      int reordered = 0;

      void send(const char *bytes, ssize_t size)
      {
         sockaddr_in engine = loopbackAddress(enginePort);
         sendto(to, bytes, size_t(size), 0, reinterpret_cast<sockaddr *>(&engine), sizeof(engine));
      }
      void pump(MRandomLCG &random)
      {
         char buffer[1500];
         // Drains everything waiting, so `from` must not block: recv has to return at once when
         // the queue is empty, or the simulated clock would stall here.
         for (ssize_t n; (n = recv(from, buffer, sizeof(buffer), 0)) > 0;)
         {
            if (random.nextFloat() < 0.2f)
               continue;
            // Holds at most one datagram. While the slot is taken the second random number is not
            // even drawn, and the new arrival goes straight on.
            if (!heldSize && random.nextFloat() < 0.25f)
            {
               memcpy(held, buffer, size_t(n));
               heldSize = n;
               heldFor = 0;
               continue;
            }
            send(buffer, n);
            // The held datagram leaves right behind the newer one: if 5 is held and 6 arrives, the
            // engine gets 6, then 5.
            if (heldSize)
            {
               send(held, heldSize);
               heldSize = 0;
               reordered++;
            }
         }
         // Without a successor the datagram would stay here for good, so the 201st pump call
         // counted since it was held releases it. Nothing overtook it, so this does not count as
         // reordered.
         if (heldSize && ++heldFor > 200)
         {
            send(held, heldSize);
            heldSize = 0;
         }
      }
   };

   struct UdpClient
   {
      GhostConnection *client = nullptr;
      GhostConnection *host = nullptr;
      LossyRelay toServer;
      LossyRelay toClient;
   };
}

TEST_F(GhostTest, OverLossyReorderingUdpEveryClientEndsWithTheServersState)
{
   ASSERT_TRUE(Net::init());
   U16 enginePort = 0;
   // The probe only finds a free port number. It is closed before openPort so that the engine can
   // bind that port itself.
   int probe = relaySocket(&enginePort);
   close(probe);
   ASSERT_TRUE(Net::openPort(enginePort));
   AddressRoutingGame game;
   Con::setVariableInt("$pref::Net::PacketRateToClient", 32);
   Con::setVariableInt("$pref::Net::PacketSize", 450);

   UdpClient clients[2];
   U32 sequence = 0x40;
   for (UdpClient &c : clients)
   {
      U16 toServerPort = 0, toClientPort = 0;
      int toServer = relaySocket(&toServerPort);
      int toClient = relaySocket(&toClientPort);
      // The sockets are wired crosswise: what the client sends to one leaves through the other, so
      // the engine sees it come from the address its receiving connection is joined to.
      c.toServer.from = c.toClient.to = toServer;
      c.toServer.to = c.toClient.from = toClient;
      c.toServer.enginePort = c.toClient.enginePort = enginePort;
      c.client = new GhostConnection;
      c.host = new GhostConnection;
      joinOverLoopback(c.client, c.host, sequence++, toServerPort, toClientPort);
      c.client->setGhostTo(true);
      c.host->setGhostFrom(true);
      c.host->checkMaxRate();
      // Both hosts share the fixture's scope object, so each client is due the same 200 objects
      // that serverObject lists as visible.
      c.host->setScopeObject(scope);
      c.host->activateGhosting();
   }

   std::vector<GhostTestObject *> objects;
   for (int i = 0; i < 200; i++)
      objects.push_back(serverObject());

   // One generator with a fixed seed feeds the relays and the object changes, so the sequence of
   // draws repeats from run to run.
   MRandomLCG random(34);
   auto step = [&] {
      // Clocks move first, then both sides send, then the relays forward, and only then does the
      // engine read. A datagram that is not held can therefore cross within one step.
      Platform::advanceTime(1);
      Sim::advanceTime(1);
      NetConnection::processServerSide();
      NetConnection::processClientSide();
      for (UdpClient &c : clients)
      {
         c.toServer.pump(random);
         c.toClient.pump(random);
      }
      Net::process();
      game.processEvents();
   };
   // Ten seconds of a tenth of the objects changing every 32 ms tick.
   for (int ms = 0; ms < 10000; ms++)
   {
      // The same object may be picked twice in a tick. Values are masked to 16 bits because
      // packUpdate sends no more than that, and a larger one could never compare equal.
      if (ms % 32 == 0)
         for (int k = 0; k < 20; k++)
            objects[random.nextInt() % 200]->set(random.nextInt() % 4, random.nextInt() & 0xFFFF);
      step();
   }
   // A quiet time without changes, in which updates lost earlier can be sent again before the
   // states are compared.
   for (int ms = 0; ms < 10000; ms++)
      step();

   for (UdpClient &c : clients)
   {
      EXPECT_TRUE(c.client->errors.empty());
      EXPECT_TRUE(c.host->isGhosting());
      EXPECT_EQ(c.client->getGhostsActive(), 200);
      int equal = 0;
      for (GhostTestObject *object : objects)
      {
         // The host is passed explicitly, since ghostOf would otherwise ask the client for its
         // local other half.
         GhostTestObject *ghost = ghostOf(object, c.client, c.host);
         if (ghost && memcmp(ghost->values, object->values, sizeof(object->values)) == 0)
            equal++;
      }
      EXPECT_EQ(equal, 200);
      // Shows that the relays did their damage; on a perfect link the checks above would prove
      // little.
      EXPECT_GT(c.client->getPacketLoss(), 0.0f);
      EXPECT_GT(c.toClient.reordered, 10);
   }
   // Each socket is the `from` of one relay and the `to` of the other, so closing both `from` ends
   // closes each socket exactly once.
   for (UdpClient &c : clients)
   {
      close(c.toServer.from);
      close(c.toClient.from);
   }
   Net::shutdown();
   Con::setVariableInt("$pref::Net::PacketRateToClient", 10);
   Con::setVariableInt("$pref::Net::PacketSize", 200);
}
