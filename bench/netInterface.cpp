// The connect handshake's cost: challenge answers per second (one MD5 block
// and one datagram each), and 128 client processes joining one server on
// 127.0.0.1 over UDP: the time until all are in and the server's time per
// tick (send pass, datagrams, time-outs) with 128 connections live.
#include "console/console.h"
#include "console/simManager.h"
#include "console/simSet.h"
#include "core/bitStream.h"
#include "core/stringTable.h"
#include "platform/gameInterface.h"
#include "platform/platformNet.h"
#include "platform/platformTime.h"
#include "sim/netConnection.h"
#include "sim/netInterface.h"
#include "testing/loopback.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{
   const int Clients = 128;

   class JoinConnection : public NetConnection
   {
      DeclareConsoleClass(JoinConnection, NetConnection);

   public:
      bool canRemoteCreate() override { return true; }
      // Adding itself to the root group here also covers the connections that the server makes
      // while answering a handshake, which no code in main ever sees.
      bool onAdd() override
      {
         if (!NetConnection::onAdd())
            return false;
         Sim::getRootGroup()->addObject(this);
         return true;
      }
      // Counts either end's connections. After the fork each process has its own copy, so the
      // parent's value is the number of clients that joined the server.
      void onConnectionEstablished(bool) override { established++; }
      // Replaces the base body with a fixed 16 bits, so live connections cost the bare packet
      // traffic. readPacketBody must consume the same 16 bits.
      void writePacketBody(BitStream &stream, PacketNote *) override { stream.writeUInt(7, 16); }
      void readPacketBody(BitStream &stream) override { stream.readUInt(16); }
      static inline int established = 0;
   };

   class RoutingGame : public GameInterface
   {
   public:
      RoutingGame() { setRunning(true); }
      void processPacketReceiveEvent(const PacketReceiveEvent *event) override { GNet->routeDatagram(event); }
   };

   double seconds(std::chrono::steady_clock::time_point start)
   {
      return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
   }

   // One step of either process. The clocks move first, then connections send, then arrived
   // datagrams are collected and handed to RoutingGame. Time-outs come last, so a packet that has
   // just arrived counts before its connection is judged silent.
   void tick(RoutingGame &game, U32 step)
   {
      Platform::advanceTime(step);
      Sim::advanceTime(step);
      NetConnection::processServerSide();
      NetConnection::processClientSide();
      Net::process();
      game.processEvents();
      GNet->serviceTimeouts();
   }

   double challengeRate()
   {
      // Answers go to a socket of our own that nobody reads (it drops them
      // once full), so the figure holds the send.
      U16 sink = 0;
      int sinkSocket = boundLoopbackSocket(SOCK_DGRAM, &sink);
      PacketReceiveEvent event;
      // The forged event claims to come from the sink socket, so the answers are sent there.
      Net::stringToAddress(("127.0.0.1:" + std::to_string(sink)).c_str(), &event.sourceAddress);
      BitStream out(event.data, PacketReceiveEvent::MaxData);
      out.write(U8(NetInterface::ConnectChallengeRequest));
      out.write(U32(1));
      event.size = U16(PacketReceiveEvent::HeaderBytes + out.getPosition());
      const int count = 200000;
      auto start = std::chrono::steady_clock::now();
      for (int i = 0; i < count; i++)
      {
         // Changes the byte after the type byte, the first of the number written above, so that
         // successive requests differ. It wraps after 256 values.
         event.data[1] = U8(i);
         GNet->routeDatagram(&event);
      }
      double rate = count / seconds(start);
      close(sinkSocket);
      return rate;
   }
}

ImplementConsoleClass(JoinConnection);

int main()
{
   StringTable::createGlobal();
   Con::init();
   Sim::init();
   Net::init();
   NetConnection::initVariables();
   U16 serverPort = 0;
   // Binding a socket finds a free port number; closing it at once lets Net::openPort take that
   // number.
   close(boundLoopbackSocket(SOCK_DGRAM, &serverPort));
   Net::openPort(serverPort);
   // Measured before any client exists, but after the port is open, since the answers are sent
   // through it.
   double challenges = challengeRate();

   // The clients: each its own process and port, joining, then talking
   // until told to stop.
   std::vector<pid_t> children;
   NetAddress server;
   Net::stringToAddress(("127.0.0.1:" + std::to_string(serverPort)).c_str(), &server);
   auto start = std::chrono::steady_clock::now();
   for (int i = 0; i < Clients; i++)
   {
      pid_t child = fork();
      if (child == 0)
      {
         // The child inherits the server's open socket. Closing its copy and starting again gives
         // it a port of its own, while the parent's socket stays open.
         Net::shutdown();
         Net::init();
         U16 port = 0;
         close(boundLoopbackSocket(SOCK_DGRAM, &port));
         Net::openPort(port);
         RoutingGame game;
         JoinConnection *client = new JoinConnection;
         client->registerObject();
         client->connect(server);
         // 60,000 steps with a sleep of at least 1 ms last a minute or more, matching the parent's
         // limit for joining. The sleep also leaves the processor to the server and the other
         // clients.
         for (int t = 0; t < 60000; t++)
         {
            tick(game, 1);
            usleep(1000);
         }
         // Leaves without running the exit handlers or flushing the output buffers copied from the
         // parent.
         _exit(0);
      }
      children.push_back(child);
   }
   RoutingGame game;
   // Gives up after 60 s, in which case the joined count printed is below 128. The time includes
   // forking the clients, as the clock started before the first fork.
   while (JoinConnection::established < Clients && seconds(start) < 60)
      tick(game, 1);
   double joinTime = seconds(start);
   int joined = JoinConnection::established;

   const int ticks = 2000;
   // No sleep here, so the average is pure work: 2,000 ticks in 0.1 s would be 50 us each.
   auto tickStart = std::chrono::steady_clock::now();
   for (int i = 0; i < ticks; i++)
      tick(game, 1);
   double perTick = seconds(tickStart) / ticks;

   // All children are signalled before the first wait, so none keeps sending while another is
   // being reaped.
   for (pid_t child : children)
      kill(child, SIGKILL);
   for (pid_t child : children)
      waitpid(child, nullptr, 0);

   printf("Connect handshake\n");
   printf("  challenge answers per second:        %.0f\n", challenges);
   printf("  %d client processes joined of %d in %.3f s\n", joined, Clients, joinTime);
   printf("  server time per tick with them live: %.1f us\n", perTick * 1e6);
   Net::shutdown();
   Sim::shutdown();
   Con::shutdown();
   StringTable::destroyGlobal();
   return 0;
}
