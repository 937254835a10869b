// Player movement per tick: 128 server players walking on a hilly terrain
// among each other (rows facing each other, so that they meet, push and
// slide), each tick the working-list refresh, updateMove and updatePos of
// every player, as a server runs them. Prints the milliseconds per tick of
// all 128 and the player ticks per second, beside the anchor: all 128
// within 4 ms of a 32 ms tick, as the game clients figure's server needs.
// The player shape is the demonstration's, written by the test shape writer
// into a temporary directory.
#include "benchPlayerWorld.h"
#include "console/console.h"
#include "console/simManager.h"
#include "core/resManager.h"
#include "core/stringTable.h"
#include "game/moveManager.h"
#include "game/player.h"
#include "game/playerData.h"
#include "sceneGraph/sceneGraph.h"
#include "sceneGraph/sceneRoot.h"
#include "terrain/terrData.h"
#include "terrain/terrFile.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
   using namespace benchPlayers;

   const int Players = 128;
   const int Ticks = 300;
   const double AnchorMs = 4;

   double secondsSince(std::chrono::steady_clock::time_point start)
   {
      return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
   }

}

int main()
{
   char directory[] = "/tmp/crelix-playerMoves-XXXXXX";
   if (!mkdtemp(directory) || !writePlayerShape(directory) || chdir(directory) != 0)
      return 1;
   StringTable::createGlobal();
   Con::init();
   Sim::init();
   ResourceManager::createGlobal();
   const char *paths[] = {"shapes"};
   ResourceManager->setModPaths(1, paths);
   gServerSceneGraph = new SceneGraph(false);
   gServerSceneRoot = new SceneRoot;
   gServerSceneGraph->insertObject(gServerSceneRoot);

   ResourceManager->addInstance("shapes/hills.ter", hills(), true);
   TerrainBlock *terrain = new TerrainBlock;
   terrain->setTerrainFileName("shapes/hills.ter");
   if (!terrain->registerObject())
   {
      std::fprintf(stderr, "the terrain did not register\n");
      return 1;
   }
   PlayerData *data = new PlayerData;
   data->shapeName = StringTable->insert("shapes/player.dts");
   data->assignId();
   char error[256] = "";
   if (!data->registerObject() || !data->preload(true, error, sizeof(error)))
   {
      std::fprintf(stderr, "the datablock did not load: %s\n", error);
      return 1;
   }

   // Eight rows of sixteen, 3 units apart; odd rows face the even ones.
   std::vector<Player *> players;
   for (int i = 0; i < Players; i++)
   {
      const int row = i / 16, column = i % 16;
      Player *player = new Player;
      player->setDataBlock(data);
      MatrixF at = Player::rotationAboutZ(row % 2 ? 3.14159265f : 0.0f);
      const F32 x = F32(column) * 3, y = F32(row / 2) * 12 + (row % 2 ? 6 : 0);
      F32 ground = 0;
      terrain->getHeight(Point2F(x + 128 * 8, y + 128 * 8), &ground);   // terrain space
      at.setPosition(Point3F(x, y, ground + 0.5f));
      player->setTransform(at);
      if (!player->registerObject())
         return 1;
      players.push_back(player);
   }
   Move move = NullMove;
   move.y = 1;
   auto tick = [&](int number) {
      move.yaw = (number & 63) < 32 ? 0.01f : -0.01f;
      for (Player *player : players)
         player->processTick(&move);
   };
   for (int i = 0; i < 30; i++)
      tick(i);   // settled on the ground and the working lists built
   std::vector<Point3F> from;
   for (Player *player : players)
      from.push_back(player->getPosition());
   const auto start = std::chrono::steady_clock::now();
   for (int i = 0; i < Ticks; i++)
      tick(i);
   const double seconds = secondsSince(start);
   double walked = 0;
   for (int i = 0; i < Players; i++)
      walked += players[size_t(i)]->getPosition().minus(from[size_t(i)]).length();
   const double msPerTick = seconds / Ticks * 1e3;
   std::printf("%-44s %12s %12s\n", "figure", "ms a tick", "x anchor");
   std::printf("%-44s %12.3f %12.2f\n", "128 players: updateMove + updatePos", msPerTick, msPerTick / AnchorMs);
   std::printf("%-44s %12.0f\n", "player ticks per second", Players * Ticks / seconds);
   std::printf("%-44s %12.2f\n", "mean speed over the ground (10 unhindered)", walked / Players / (Ticks * 0.032));
   std::printf("%-44s %12.3f\n", "anchor: the server's share of a 32 ms tick", AnchorMs);

   for (Player *player : players)
      player->deleteObject();
   terrain->deleteObject();
   data->deleteObject();
   Sim::shutdown();
   gServerSceneGraph->removeObject(gServerSceneRoot);
   delete gServerSceneRoot;
   delete gServerSceneGraph;
   ResourceManager::destroyGlobal();
   Con::shutdown();
   std::system((std::string("rm -rf '") + directory + "'").c_str());
   return 0;
}
