// The server of the demonstration's driving under load: 128 clients in a
// second process, each driving a mover of its own (a move a tick, forward
// and turning, predicted on its copy as a client does), over UDP on
// 127.0.0.1. Every mover is scoped to every client, so each packet chooses
// among 128 changing ghosts. Each client talks through a relay socket of its
// own in the clients' process, so the server sees 128 addresses. Both
// processes run in real time for a few seconds at the default send rates and
// at the highest. Prints the server's time per tick (its process list and
// its packets), how many of its frames took longer than a tick, the bytes
// each client received per second, and the largest packet beside the
// negotiated packet size.
#include "benchGameProcesses.h"
#include "console/console.h"
#include "console/simManager.h"
#include "core/stringTable.h"
#include "game/gameConnection.h"
#include "game/main/demoMover.h"
#include "game/moveManager.h"
#include "testing/netTestSupport.h"

#include <cstdio>
#include <unistd.h>
#include <vector>

namespace
{
   using namespace benchGame;

   const int Clients = 128;

   /// The server: a connection and a mover for each client, ghosting on.
   void runServer(U16 serverPort, const std::vector<U16> &relayPorts, int reportPipe)
   {
      Net::init();
      Net::openPort(serverPort);
      AddressRoutingGame game;
      ShapeBaseData *data = dynamic_cast<ShapeBaseData *>(Sim::findObject("BenchMoverData"));
      std::vector<SimObjectRef<GameConnection>> hosts;
      for (int i = 0; i < Clients; i++)
      {
         GameConnection *host = new GameConnection;
         joinOneEnd(host, false, U32(i + 1), relayPorts[size_t(i)]);
         // As the handshake leaves a game connection: ghosting from here.
         static_cast<NetConnection *>(host)->onConnectionEstablished(false);
         DemoMover *mover = new DemoMover;
         mover->setDataBlock(data);
         mover->registerObject();
         Sim::getRootGroup()->addObject(mover);
         mover->setState(Point3F(F32(i % 16) * 4, F32(i / 16) * 4, 0), 0);
         host->activateGhosting();
         host->setControlObject(mover);
         hosts.push_back(host);
      }

      ServerFigures figures;
      runServerFrames(game, &figures);
      for (auto &host : hosts)
         figures.connected += bool(host);
      const ssize_t written = write(reportPipe, &figures, sizeof(figures));
      _exit(written == ssize_t(sizeof(figures)) ? 0 : 1);
   }

   void runSetting(const char *name, int rate, int size)
   {
      const Harness harness = {Clients, runServer, nullptr, nullptr};
      ServerFigures server;
      ClientFigures clients;
      if (!benchGame::runSetting(harness, rate, size, &server, sizeof(server), &clients))
      {
         printf("  %s: the server process sent no figures\n", name);
         return;
      }
      printf("  %s:\n", name);
      printServer(server, Clients);
      printClients(clients, size, "mover");
   }
}

int main()
{
   StringTable::createGlobal();
   Con::init();
   Sim::init();
   NetConnection::initVariables();
   GameConnection::consoleInit();
   MoveManager::init();

   // Both processes hold the movers' datablock under the same id.
   ShapeBaseData *data = new ShapeBaseData;
   data->assignName("BenchMoverData");
   data->assignId();
   data->registerObject();

   printf("Game server with %d clients on 127.0.0.1 from a second process, each driving a mover\n", Clients);
   runSetting("default rates (10 packets a second to each client, 200 bytes)", 10, 200);
   runSetting("highest rates (32 packets a second to each client, 450 bytes)", 32, 450);

   Sim::shutdown();
   Con::shutdown();
   StringTable::destroyGlobal();
   return 0;
}
