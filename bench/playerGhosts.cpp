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
#include "benchGameProcesses.h"
#include "benchPlayerWorld.h"
#include "console/console.h"
#include "console/simManager.h"
#include "core/resManager.h"
#include "core/stringTable.h"
#include "game/gameConnection.h"
#include "game/player.h"
#include "game/playerData.h"
#include "game/moveManager.h"
#include "testing/netTestSupport.h"
#include "sceneGraph/sceneGraph.h"
#include "sceneGraph/sceneRoot.h"
#include "terrain/terrData.h"
#include "terrain/terrFile.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
   using namespace benchPlayers;
   using namespace benchGame;

   const int Clients = 64;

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

   struct PlayerServerFigures : ServerFigures
   {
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

      PlayerServerFigures figures;
      runServerFrames(game, &figures);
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

   /// The terrain of the clients' process, where the players' copies look
   /// for ground.
   TerrainBlock *clientGround = nullptr;

   void makeClientGround()
   {
      clientGround = groundFor(true);
   }

   void removeClientGround()
   {
      if (clientGround)
         clientGround->deleteObject();
      clientGround = nullptr;
   }

   void runSetting(const char *name, int rate, int size)
   {
      const Harness harness = {Clients, runServer, makeClientGround, removeClientGround};
      PlayerServerFigures server;
      ClientFigures clients;
      if (!benchGame::runSetting(harness, rate, size, &server, sizeof(server), &clients))
      {
         printf("  %s: the server process sent no figures\n", name);
         return;
      }
      printf("  %s:\n", name);
      printServer(server, Clients);
      printf("    a running player's move update to another client: %.1f bytes\n", server.updateBytes);
      printClients(clients, size, "player");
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
