// The server of walking players under load: 64 clients in a second
// process, each walking a player of its own on gentle hills (a move a tick,
// forward and turning, predicted on its copy as a client does), over UDP on
// 127.0.0.1, every player scoped to every client. Each client talks through
// a relay socket of its own in the clients' process. Both processes run in
// real time for a few seconds at the default send rates and at the highest.
// Prints the server's time per tick, the bytes of a running player's move
// update, the bytes each client received per second and the largest packet
// beside the negotiated packet size (the anchor: every packet within it at
// the default rate). Each process collides with a terrain of its own; the
// player shape is the demonstration's, written by the test shape writer.
#include "console/console.h"
#include "console/simManager.h"
#include "core/resManager.h"
#include "core/stringTable.h"
#include "game/gameConnection.h"
#include "game/gameProcess.h"
#include "game/player.h"
#include "game/playerData.h"
#include "game/moveManager.h"
#include "platform/platformNet.h"
#include "platform/platformTime.h"
#include "testing/loopback.h"
#include "testing/netTestSupport.h"
#include "sceneGraph/sceneGraph.h"
#include "sceneGraph/sceneRoot.h"
#include "terrain/terrData.h"
#include "terrain/terrFile.h"
#include "ts/writer/shapeText.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
   const int Clients = 64;
   const double WarmUpSeconds = 3;
   const double MeasuredSeconds = 8;
   const U32 TickMs = 32;

   using Clock = std::chrono::steady_clock;

   double secondsSince(Clock::time_point start)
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

   /// Gentle hills round the players.
   TerrainFile *hills()
   {
      TerrainFile *file = new TerrainFile;
      for (S32 y = 0; y < 256; y++)
         for (S32 x = 0; x < 256; x++)
         {
            const F64 h = 10 + 4 * std::sin(x * 0.2) * std::cos(y * 0.15);
            file->heightMap[TerrainFile::indexOf(x, y)] = U16(h * 32);
         }
      file->buildGridLevels();
      return file;
   }

   /// The terrain each process collides with on its own: never ghosted, and
   /// in the clients' process moved to the client container, where the
   /// players' copies look for ground.
   class LocalTerrain : public TerrainBlock
   {
   public:
      LocalTerrain() { mNetFlags &= ~U32(Ghostable | ScopeAlways); }
   };

   TerrainBlock *groundFor(bool clientSide)
   {
      TerrainBlock *terrain = new LocalTerrain;
      terrain->setTerrainFileName("shapes/hills.ter");
      if (!terrain->registerObject())
      {
         delete terrain;
         return nullptr;
      }
      if (clientSide)
      {
         gServerContainer.removeObject(terrain);
         gClientContainer.addObject(terrain);
      }
      return terrain;
   }

   /// The demonstration's player shape as <directory>/shapes/player.dts.
   bool writePlayerShape(const std::string &directory)
   {
      std::ifstream in(CRELIX_SOURCE_DIR "/game/shapes/player.txt");
      std::stringstream text;
      text << in.rdbuf();
      shapeWriter::Shape shape;
      shapeWriter::Breakage breakage;
      std::string error;
      if (!shapeWriter::parseShapeText(text.str(), &shape, &breakage, &error))
         return false;
      const std::vector<uint8_t> bytes = shapeWriter::write(shape);
      if (std::system(("mkdir -p '" + directory + "/shapes'").c_str()) != 0)
         return false;
      std::ofstream out(directory + "/shapes/player.dts", std::ios::binary);
      out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
      return bool(out);
   }

   struct ServerFigures
   {
      double busySeconds = 0;   // ticking and sending while measured
      double worstFrameMs = 0;
      long ticks = 0;
      long lateFrames = 0;     // frames whose work took longer than a tick
      long connected = 0;
      double updateBytes = 0;   // a running player's move update, on average
   };

   /// The server: a connection and a player for each client, ghosting on.
   void runServer(U16 serverPort, const std::vector<U16> &relayPorts, int reportPipe)
   {
      Net::init();
      Net::openPort(serverPort);
      AddressRoutingGame game;
      PlayerData *data = dynamic_cast<PlayerData *>(Sim::findObject("BenchPlayerData"));
      TerrainBlock *terrain = groundFor(false);
      std::vector<SimObjectRef<GameConnection>> hosts;
      std::vector<Player *> players;
      for (int i = 0; i < Clients; i++)
      {
         GameConnection *host = new GameConnection;
         joinOneEnd(host, false, U32(i + 1), relayPorts[size_t(i)]);
         // As the handshake leaves a game connection: ghosting from here.
         static_cast<NetConnection *>(host)->onConnectionEstablished(false);
         Player *player = new Player;
         player->setDataBlock(data);
         const F32 x = F32(i % 8) * 6, y = F32(i / 8) * 6;
         F32 ground = 0;
         if (terrain)
            terrain->getHeight(Point2F(x + 128 * 8, y + 128 * 8), &ground);
         MatrixF at;
         at.setPosition(Point3F(x, y, ground + 0.1f));
         player->setTransform(at);
         player->registerObject();
         Sim::getRootGroup()->addObject(player);
         players.push_back(player);
         host->activateGhosting();
         host->setControlObject(player);
         hosts.push_back(host);
      }

      ServerFigures figures;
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
            figures.busySeconds += workMs / 1000.0;
            figures.ticks += long(serverProcessList.getTotalTime() / TickMs - before);
            figures.worstFrameMs = std::max(figures.worstFrameMs, workMs);
            figures.lateFrames += workMs > TickMs;
         }
         std::this_thread::sleep_for(std::chrono::microseconds(500));
      }
      for (auto &host : hosts)
         figures.connected += bool(host);
      // A running player's update as another client gets it.
      long bits = 0;
      for (Player *player : players)
      {
         U8 buffer[256];
         BitStream out(buffer, sizeof(buffer));
         player->packUpdate(hosts.back() ? hosts.back().get() : nullptr, Player::MoveMask, &out);
         bits += out.getBitPosition();
      }
      figures.updateBytes = players.empty() ? 0 : double(bits) / 8 / double(players.size());
      const ssize_t written = write(reportPipe, &figures, sizeof(figures));
      _exit(written == ssize_t(sizeof(figures)) ? 0 : 1);
   }

   struct ClientFigures
   {
      double bytesPerClientPerSecond = 0;
      long largestPacket = 0;
      long packets = 0;
      long oversized = 0;   // packets longer than the packet size
      long controlled = 0;
   };

   /// The clients: each pushes a move a tick and runs it on its copy of its
   /// player; relays carry their packets to the server and back.
   ClientFigures runClients(U16 serverPort, U16 clientPort, const std::vector<int> &relays,
                            const std::vector<U16> &relayPorts, int packetSize)
   {
      Net::init();
      Net::openPort(clientPort);
      AddressRoutingGame game;
      std::vector<SimObjectRef<GameConnection>> clients;
      for (int i = 0; i < Clients; i++)
      {
         GameConnection *client = new GameConnection;
         joinOneEnd(client, true, U32(i + 1), relayPorts[size_t(i)]);
         static_cast<NetConnection *>(client)->onConnectionEstablished(true);
         clients.push_back(client);
      }
      const sockaddr_in toServer = loopbackAddress(serverPort), toClients = loopbackAddress(clientPort);

      TerrainBlock *ground = groundFor(true);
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
      figures.bytesPerClientPerSecond = double(bytes) / Clients / MeasuredSeconds;
      if (ground)
         ground->deleteObject();
      return figures;
   }

   void runSetting(const char *name, int rate, int size)
   {
      Con::setVariableString("pref::Net::PacketRateToClient", std::to_string(rate).c_str());
      Con::setVariableString("pref::Net::PacketRateToServer", "32");
      Con::setVariableString("pref::Net::PacketSize", std::to_string(size).c_str());
      Net::shutdown();
      const U16 serverPort = freeLoopbackPort(SOCK_DGRAM), clientPort = freeLoopbackPort(SOCK_DGRAM);
      std::vector<int> relays;
      std::vector<U16> relayPorts;
      for (int i = 0; i < Clients; i++)
      {
         U16 port = 0;
         relays.push_back(relaySocket(&port));
         relayPorts.push_back(port);
      }
      int report[2];
      if (pipe(report) != 0)
         return;
      // Forked before the network starts its lookup thread.
      pid_t child = fork();
      if (child == 0)
      {
         close(report[0]);
         for (int relay : relays)
            close(relay);
         runServer(serverPort, relayPorts, report[1]);
      }
      close(report[1]);
      const ClientFigures clients = runClients(serverPort, clientPort, relays, relayPorts, size);
      ServerFigures server;
      const ssize_t got = read(report[0], &server, sizeof(server));
      close(report[0]);
      waitpid(child, nullptr, 0);
      for (int relay : relays)
         close(relay);
      Net::shutdown();
      if (got != ssize_t(sizeof(server)))
      {
         printf("  %s: the server process sent no figures\n", name);
         return;
      }
      printf("  %s:\n", name);
      printf("    server: %.3f ms a tick over %ld ticks (%ld of %d connections up); worst frame %.2f ms, %ld frames"
             " longer than a tick\n",
             server.ticks ? server.busySeconds * 1000.0 / double(server.ticks) : 0.0, server.ticks, server.connected,
             Clients, server.worstFrameMs, server.lateFrames);
      printf("    a running player's move update to another client: %.1f bytes\n", server.updateBytes);
      printf("    clients (%ld with their player): %.0f bytes each a second, %ld packets, the largest %ld bytes"
             " (packet size %d; %ld longer, by their last ghost record)\n",
             clients.controlled, clients.bytesPerClientPerSecond, clients.packets, clients.largestPacket, size,
             clients.oversized);
   }
}

int main()
{
   char directory[] = "/tmp/crelix-playerGhosts-XXXXXX";
   if (!mkdtemp(directory) || !writePlayerShape(directory) || chdir(directory) != 0)
      return 1;
   StringTable::createGlobal();
   Con::init();
   Sim::init();
   ResourceManager::createGlobal();
   const char *paths[] = {"shapes"};
   ResourceManager->setModPaths(1, paths);
   ResourceManager->addInstance("shapes/hills.ter", hills(), true);
   NetConnection::initVariables();
   GameConnection::consoleInit();
   MoveManager::init();

   // Both processes hold the players' datablock under the same id.
   PlayerData *data = new PlayerData;
   data->assignName("BenchPlayerData");
   data->shapeName = StringTable->insert("shapes/player.dts");
   data->assignId();
   char error[256] = "";
   if (!data->registerObject() || !data->preload(true, error, sizeof(error)))
   {
      fprintf(stderr, "the player datablock did not load: %s\n", error);
      return 1;
   }

   printf("Game server with %d players walked from a second process on 127.0.0.1 (anchor: every packet within"
          " the packet size at the default rate)\n",
          Clients);
   runSetting("default rates (10 packets a second to each client, 200 bytes)", 10, 200);
   runSetting("highest rates (32 packets a second to each client, 450 bytes)", 32, 450);

   Sim::shutdown();
   ResourceManager::destroyGlobal();
   Con::shutdown();
   StringTable::destroyGlobal();
   std::system((std::string("rm -rf '") + directory + "'").c_str());
   return 0;
}
