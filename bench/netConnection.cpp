// Data packets per second through connections: a local pair (each packet
// handed straight to the other half) and a pair over UDP on 127.0.0.1 (each
// packet out of the engine's socket to a plain socket that sends it back),
// beside plain sendto/recvfrom of packets of the same size.
#include "console/console.h"
#include "console/simManager.h"
#include "console/simSet.h"
#include "core/bitStream.h"
#include "core/stringTable.h"
#include "platform/gameInterface.h"
#include "platform/platformNet.h"
#include "platform/platformTime.h"
#include "sim/netConnection.h"
#include "testing/loopback.h"

#include <arpa/inet.h>
#include <chrono>
#include <initializer_list>
#include <cstdio>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
   // The base count for the three measurements: the local pair sends all 200,000, while the UDP
   // pair and the plain sockets send 50,000 each.
   const int Packets = 200000;

   // A connection with a fixed body of 40 32-bit values, 160 bytes, written in place of the base
   // class's body. The reader must take exactly as many bits as the writer put in.
   class BenchConnection : public NetConnection
   {
      DeclareConsoleClass(BenchConnection, NetConnection);

   public:
      bool canRemoteCreate() override { return true; }
      void writePacketBody(BitStream &stream, PacketNote *) override
      {
         for (int i = 0; i < 40; i++)
            stream.writeUInt(U32(i), 32);
      }
      void readPacketBody(BitStream &stream) override
      {
         for (int i = 0; i < 40; i++)
            stream.readUInt(32);
         // Counts bodies read in full; udpPairRate waits on this to learn that a round has
         // arrived.
         received++;
      }
      long received = 0;
   };

   // Hands each received datagram to one chosen connection, whatever address it came from. With no
   // target the packet is dropped.
   class RoutingGame : public GameInterface
   {
   public:
      RoutingGame() { setRunning(true); }
      void processPacketReceiveEvent(const PacketReceiveEvent *event) override
      {
         if (target)
         {
            BitStream stream(const_cast<U8 *>(event->data), S32(event->dataSize()));
            target->receiveDatagram(stream);
         }
      }
      // Not owned. The receiver it names is deleted every round, so it must be set to the new one
      // before events are processed again.
      NetConnection *target = nullptr;
   };

   double seconds(std::chrono::steady_clock::time_point start)
   {
      return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
   }

   int boundSocket(U16 *port)
   {
      int s = boundLoopbackSocket(SOCK_DGRAM, port);
      return s;
   }

   // Returns packets per second, or 0 if the local connection fails; connectLocal reports failure
   // with a nonzero result.
   double localPairRate()
   {
      BenchConnection *client = new BenchConnection;
      client->registerObject();
      Sim::getRootGroup()->addObject(client);
      if (client->connectLocal())
         return 0;
      NetConnection *host = client->getRemoteConnection();
      Sim::getRootGroup()->addObject(host);
      auto start = std::chrono::steady_clock::now();
      // Each pass sends one packet from each side, so 100,000 passes make 200,000 packets and
      // neither side sends a long run without hearing from the other.
      for (int i = 0; i < Packets / 2; i++)
      {
         client->trySendPacket(true);
         host->trySendPacket(true);
      }
      return Packets / seconds(start);
   }

   // A packet goes from the sender through the engine's socket to the peer socket, which returns
   // it to the engine's port. Net::process and processEvents then bring it to the receiver through
   // RoutingGame.
   double udpPairRate()
   {
      RoutingGame game;
      U16 enginePort = 0, peerPort = 0;
      // Binding a socket finds a free port number; it is closed again so that the engine can open
      // that same port.
      int probe = boundSocket(&enginePort);
      close(probe);
      if (!Net::openPort(enginePort))
         return 0;
      int peer = boundSocket(&peerPort);

      BenchConnection *sender = new BenchConnection;
      BenchConnection *receiver = new BenchConnection;
      for (BenchConnection *c : {sender, receiver})
      {
         c->registerObject();
         Sim::getRootGroup()->addObject(c);
         // Marks the connection established without a handshake, as these two are never connected
         // to each other.
         c->setEstablished();
      }
      NetAddress address;
      char text[64];
      snprintf(text, sizeof(text), "127.0.0.1:%d", peerPort);
      Net::stringToAddress(text, &address);
      // Only the sender needs an address; the receiver is handed its packets directly by the game
      // object.
      sender->setNetAddress(address);
      game.target = receiver;
      sockaddr_in engine;
      memset(&engine, 0, sizeof(engine));
      engine.sin_family = AF_INET;
      engine.sin_port = htons(enginePort);
      engine.sin_addr.s_addr = htonl(INADDR_LOOPBACK);

      // 2,000 rounds of 25 packets, 50,000 in all.
      const int Rounds = Packets / 100;
      auto start = std::chrono::steady_clock::now();
      char buffer[1500];
      for (int round = 0; round < Rounds; round++)
      {
         // A fresh pair of counters each round keeps the window open: the
         // receiver never answers, so settle nothing and start over.
         for (int i = 0; i < 25; i++)
         {
            sender->trySendPacket(true);
            // Expects one datagram for each forced send. Its length n is used to send back the
            // same bytes.
            ssize_t n = recv(peer, buffer, sizeof(buffer), 0);
            sendto(peer, buffer, size_t(n), 0, reinterpret_cast<sockaddr *>(&engine), sizeof(engine));
         }
         // The count is a running total: round 0 waits for 25, round 1 for 50. Waiting for the
         // full round leaves no packet of it to reach the next receiver.
         while (receiver->received < long(round + 1) * 25)
         {
            Net::process();
            game.processEvents();
         }
         // The clock is still running here, so the rate includes replacing both connections after
         // every 25 packets.
         sender->deleteObject();
         receiver->deleteObject();
         sender = new BenchConnection;
         receiver = new BenchConnection;
         for (BenchConnection *c : {sender, receiver})
         {
            c->registerObject();
            Sim::getRootGroup()->addObject(c);
            c->setEstablished();
         }
         sender->setNetAddress(address);
         // A new receiver starts at zero, so it is given the total so far. After round 0 it holds
         // 25, and the next wait ends at 50.
         receiver->received = long(round + 1) * 25;
         game.target = receiver;
      }
      double rate = Rounds * 25 / seconds(start);
      close(peer);
      Net::closePort();
      return rate;
   }

   // The baseline without the engine: a 200-byte datagram is sent and read back before the next
   // one goes out, so at most one is in flight.
   double plainRate()
   {
      U16 portA = 0, portB = 0;
      int a = boundSocket(&portA);
      int b = boundSocket(&portB);
      sockaddr_in toB;
      memset(&toB, 0, sizeof(toB));
      toB.sin_family = AF_INET;
      toB.sin_port = htons(portB);
      toB.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      char payload[200];
      memset(payload, 0x5A, sizeof(payload));
      char buffer[1500];
      auto start = std::chrono::steady_clock::now();
      for (int i = 0; i < Packets / 4; i++)
      {
         sendto(a, payload, sizeof(payload), 0, reinterpret_cast<sockaddr *>(&toB), sizeof(toB));
         recv(b, buffer, sizeof(buffer), 0);
      }
      double rate = (Packets / 4) / seconds(start);
      close(a);
      close(b);
      return rate;
   }
}

ImplementConsoleClass(BenchConnection);

// The string table and console come up before Sim and Net, and shutdown runs in the reverse order.
// localPairRate leaves its two connections in the root group, so they still exist when the later
// measurements run.
int main()
{
   StringTable::createGlobal();
   Con::init();
   Sim::init();
   Net::init();
   NetConnection::initVariables();
   double local = localPairRate();
   double udp = udpPairRate();
   double plain = plainRate();
   printf("Data packets per second (about 180 bytes each)\n");
   printf("  local pair:                  %.0f\n", local);
   printf("  two connections over UDP:    %.0f (engine socket -> plain socket -> engine socket)\n", udp);
   printf("  plain sendto/recvfrom:       %.0f\n", plain);
   Net::shutdown();
   Sim::shutdown();
   Con::shutdown();
   StringTable::destroyGlobal();
   return 0;
}
