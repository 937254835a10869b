// Shared by the game server benchmarks: a server in a second process and
// many clients in this one on 127.0.0.1, each client behind a relay socket
// of its own that counts the bytes the server sends it.
#pragma once
#include "console/simManager.h"
#include "game/gameConnection.h"
#include "game/gameProcess.h"
#include "game/moveManager.h"
#include "platform/platformNet.h"
#include "platform/platformTime.h"
#include "testing/loopback.h"
#include "testing/netTestSupport.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace benchGame
{
   const double WarmUpSeconds = 3;
   const double MeasuredSeconds = 8;
   const U32 TickMs = 32;

   using Clock = std::chrono::steady_clock;

   inline double secondsSince(Clock::time_point start)
   {
      return std::chrono::duration<double>(Clock::now() - start).count();
   }

   /// Advances the platform and simulation clocks by the real time since
   /// the last call.
   struct RealTime
   {
      Clock::time_point last = Clock::now();
      U32 step()
      {
         const Clock::time_point now = Clock::now();
         const U32 ms = U32(std::chrono::duration_cast<std::chrono::milliseconds>(now - last).count());
         if (ms == 0)
            return 0;
         last += std::chrono::milliseconds(ms);
         Platform::advanceTime(ms);
         Sim::advanceTime(ms);
         return ms;
      }
   };

   struct ServerFigures
   {
      double busySeconds = 0;   // ticking and sending while measured
      double worstFrameMs = 0;
      long ticks = 0;
      long lateFrames = 0;     // frames whose work took longer than a tick
      long connected = 0;
   };

   /// The server's frames for the warm-up and the measured time: ticks and
   /// sends, timing the work of each frame once measuring has begun.
   inline void runServerFrames(AddressRoutingGame &game, ServerFigures *figures)
   {
      RealTime time;
      const Clock::time_point start = Clock::now();
      while (secondsSince(start) < WarmUpSeconds + MeasuredSeconds)
      {
         Net::process();
         game.processEvents();
         const U32 ms = time.step();
         const bool measured = secondsSince(start) >= WarmUpSeconds;
         const Clock::time_point work = Clock::now();
         const U32 before = serverProcessList.getTotalTime() / TickMs;
         serverProcessList.advanceServerTime(ms);
         NetConnection::processServerSide();
         const double workMs = secondsSince(work) * 1000.0;
         if (measured)
         {
            figures->busySeconds += workMs / 1000.0;
            figures->ticks += long(serverProcessList.getTotalTime() / TickMs - before);
            figures->worstFrameMs = std::max(figures->worstFrameMs, workMs);
            figures->lateFrames += workMs > TickMs;
         }
         std::this_thread::sleep_for(std::chrono::microseconds(500));
      }
   }

   struct ClientFigures
   {
      double bytesPerClientPerSecond = 0;
      long largestPacket = 0;
      long packets = 0;
      long oversized = 0;   // packets longer than the packet size
      long controlled = 0;
   };

   /// What a benchmark supplies: its client count, its server (run in the
   /// forked process: it joins a connection to each relay port, runs
   /// runServerFrames, writes its figures to the pipe and exits) and what
   /// the clients' process needs around the clients' run (either may be
   /// null).
   struct Harness
   {
      int clients;
      void (*runServer)(U16 serverPort, const std::vector<U16> &relayPorts, int reportPipe);
      void (*beforeClients)();
      void (*afterClients)();
   };

   /// The clients: each pushes a move a tick and runs it on its copy of its
   /// control object; relays carry their packets to the server and back.
   inline ClientFigures runClients(const Harness &harness, U16 serverPort, U16 clientPort,
                                   const std::vector<int> &relays, const std::vector<U16> &relayPorts,
                                   int packetSize)
   {
      Net::init();
      Net::openPort(clientPort);
      AddressRoutingGame game;
      std::vector<SimObjectRef<GameConnection>> clients;
      for (int i = 0; i < harness.clients; i++)
      {
         GameConnection *client = new GameConnection;
         joinOneEnd(client, true, U32(i + 1), relayPorts[size_t(i)]);
         static_cast<NetConnection *>(client)->onConnectionEstablished(true);
         clients.push_back(client);
      }
      const sockaddr_in toServer = loopbackAddress(serverPort), toClients = loopbackAddress(clientPort);

      if (harness.beforeClients)
         harness.beforeClients();
      ClientFigures figures;
      long bytes = 0, forwarded = 0;
      RealTime time;
      U32 elapsedMs = 0;
      const Clock::time_point start = Clock::now();
      while (secondsSince(start) < WarmUpSeconds + MeasuredSeconds)
      {
         const bool measured = secondsSince(start) >= WarmUpSeconds;
         // The relays: from the clients' port to the server and back.
         for (int relay : relays)
         {
            U8 buffer[2048];
            sockaddr_in from = {};
            socklen_t length = sizeof(from);
            ssize_t got;
            while ((got = recvfrom(relay, buffer, sizeof(buffer), 0, reinterpret_cast<sockaddr *>(&from), &length)) >
                   0)
            {
               const bool fromServer = ntohs(from.sin_port) == serverPort;
               const sockaddr_in &to = fromServer ? toClients : toServer;
               sendto(relay, buffer, size_t(got), 0, reinterpret_cast<const sockaddr *>(&to), sizeof(to));
               if (fromServer && measured)
               {
                  bytes += got;
                  figures.packets++;
                  figures.largestPacket = std::max(figures.largestPacket, long(got));
                  figures.oversized += got > packetSize;
               }
               length = sizeof(from);
               // All clients share one engine socket: it is read often
               // enough that its buffer never overflows.
               if (fromServer && ++forwarded % 16 == 0)
               {
                  Net::process();
                  game.processEvents();
               }
            }
         }
         Net::process();
         game.processEvents();
         const U32 ms = time.step();
         // A move a tick for every client: forward and turning, run at once
         // on its copy (prediction), then queued for the server.
         for (U32 tick = (elapsedMs + ms) / TickMs - elapsedMs / TickMs; tick > 0; tick--)
            for (auto &client : clients)
            {
               if (!client)
                  continue;
               Move move = NullMove;
               move.py = 32;
               move.pyaw = 200;
               move.unquantize();
               GameBase *copy = client->getControlObject();
               if (copy)
                  copy->processTick(&move);
               client->pushMove(move);
            }
         elapsedMs += ms;
         NetConnection::processClientSide();
         std::this_thread::sleep_for(std::chrono::microseconds(500));
      }
      for (auto &client : clients)
         figures.controlled += client && client->getControlObject();
      figures.bytesPerClientPerSecond = double(bytes) / harness.clients / MeasuredSeconds;
      if (harness.afterClients)
         harness.afterClients();
      return figures;
   }

   /// One run at the given packet rate to each client and packet size: the
   /// server forked, the clients here. False when the server sent no
   /// figures (serverFiguresSize bytes, a ServerFigures or one that starts
   /// with it).
   inline bool runSetting(const Harness &harness, int rate, int size, ServerFigures *server, size_t serverFiguresSize,
                          ClientFigures *clientFigures)
   {
      Con::setVariableString("pref::Net::PacketRateToClient", std::to_string(rate).c_str());
      Con::setVariableString("pref::Net::PacketRateToServer", "32");
      Con::setVariableString("pref::Net::PacketSize", std::to_string(size).c_str());
      Net::shutdown();
      const U16 serverPort = freeLoopbackPort(SOCK_DGRAM), clientPort = freeLoopbackPort(SOCK_DGRAM);
      std::vector<int> relays;
      std::vector<U16> relayPorts;
      for (int i = 0; i < harness.clients; i++)
      {
         U16 port = 0;
         relays.push_back(relaySocket(&port));
         relayPorts.push_back(port);
      }
      int report[2];
      if (pipe(report) != 0)
         return false;
      // Forked before the network starts its lookup thread.
      pid_t child = fork();
      if (child == 0)
      {
         close(report[0]);
         for (int relay : relays)
            close(relay);
         harness.runServer(serverPort, relayPorts, report[1]);
      }
      close(report[1]);
      *clientFigures = runClients(harness, serverPort, clientPort, relays, relayPorts, size);
      const ssize_t got = read(report[0], server, serverFiguresSize);
      close(report[0]);
      waitpid(child, nullptr, 0);
      for (int relay : relays)
         close(relay);
      Net::shutdown();
      return got == ssize_t(serverFiguresSize);
   }

   inline void printServer(const ServerFigures &server, int clients)
   {
      printf("    server: %.3f ms a tick over %ld ticks (%ld of %d connections up); worst frame %.2f ms, %ld frames"
             " longer than a tick\n",
             server.ticks ? server.busySeconds * 1000.0 / double(server.ticks) : 0.0, server.ticks, server.connected,
             clients, server.worstFrameMs, server.lateFrames);
   }

   /// The clients' line; each client controls one "object" (a mover, a player).
   inline void printClients(const ClientFigures &clients, int packetSize, const char *object)
   {
      printf("    clients (%ld with their %s): %.0f bytes each a second, %ld packets, the largest %ld bytes"
             " (packet size %d; %ld longer, by their last ghost record)\n",
             clients.controlled, object, clients.bytesPerClientPerSecond, clients.packets, clients.largestPacket,
             packetSize, clients.oversized);
   }
}
