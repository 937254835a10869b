// Items at work on the server: 500 items dropped in a 25 x 20 grid onto a
// scenery floor (a TSStatic), printed as text:
//  1. microseconds per server tick while they fall and bounce, and once
//     they all rest;
//  2. the bytes of item updates a client is sent per second while they
//     rest, beside its anchor: only the 65-tick wake-ups (each item's one
//     position update every 65 ticks).
#include "console/console.h"
#include "console/simManager.h"
#include "core/bitStream.h"
#include "core/resManager.h"
#include "core/stringTable.h"
#include "game/gameConnection.h"
#include "game/item.h"
#include "game/tsStatic.h"
#include "game/sceneryShapes.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
   const int Columns = 25;
   const int Rows = 20;
   const int FallTicks = 120;
   const int RestTicks = 65 * 8;

   double microsecondsSince(std::chrono::steady_clock::time_point start)
   {
      return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
   }

   /// The updates the items want sent this tick, packed for the client;
   /// their bits.
   S64 sendUpdates(const std::vector<Item *> &items, GameConnection *connection)
   {
      S64 bits = 0;
      U8 buffer[1500];
      for (Item *item : items)
      {
         const U32 mask = item->getDirtyMask();
         if (!mask)
            continue;
         BitStream stream(buffer, sizeof(buffer));
         item->packUpdate(connection, mask, &stream);
         bits += stream.getBitPosition();
         item->clearDirtyMask();
      }
      return bits;
   }
}

int main()
{
   char folder[] = "/tmp/crelix-bench-items-XXXXXX";
   if (!mkdtemp(folder) || chdir(folder) != 0)
      return 1;
   std::system("mkdir -p game/shapes");
   sceneryShapes::put("floor", {{"detail8", {-100, -100, -1, 100, 100, 0}, 8},
                                {"Collision-1", {-100, -100, -1, 100, 100, 0}},
                                {"LOS-10", {-100, -100, -1, 100, 100, 0}}});
   sceneryShapes::put("block", {{"detail8", {-0.25f, -0.25f, 0, 0.25f, 0.25f, 0.5f}, 8}});

   StringTable::createGlobal();
   Con::init();
   Sim::init();
   ResourceManager::createGlobal();
   const char *paths[] = {"game"};
   ResourceManager->setModPaths(1, paths);
   Con::evaluateText("datablock ItemData(Falling) { shapeFile = \"game/shapes/block.dts\"; elasticity = 0.2; "
                     "friction = 0.5; };",
                     false, nullptr);
   TSStatic *floor = new TSStatic;
   floor->setDataField(StringTable->insert("shapeName"), nullptr, "game/shapes/floor.dts");
   if (!floor->registerObject())
      return 1;
   GameConnection *connection = new GameConnection;
   connection->registerObject();

   std::vector<Item *> items;
   for (int i = 0; i < Columns * Rows; i++)
   {
      Item *item = new Item;
      item->setDataBlock(GameBase::findDataBlock("Falling"));
      if (!item->registerObject())
         return 1;
      MatrixF place;
      place.setPosition(Point3F(F32(i % Columns) * 2 - 25, F32(i / Columns) * 2 - 20, 2 + F32(i % 7) * 0.5f));
      item->setTransform(place);
      items.push_back(item);
   }

   auto start = std::chrono::steady_clock::now();
   for (int tick = 0; tick < FallTicks; tick++)
   {
      for (Item *item : items)
         item->processTick(nullptr);
      sendUpdates(items, connection);
   }
   const double fallUs = microsecondsSince(start) / FallTicks;
   int resting = 0;
   for (Item *item : items)
      resting += item->isAtRest();

   S64 bits = 0;
   start = std::chrono::steady_clock::now();
   for (int tick = 0; tick < RestTicks; tick++)
   {
      for (Item *item : items)
         item->processTick(nullptr);
      bits += sendUpdates(items, connection);
   }
   const double restUs = microsecondsSince(start) / RestTicks;
   const double seconds = RestTicks * 0.032;
   const double bytesPerSecond = double(bits) / 8 / seconds;

   // The anchor: one position update of a resting item per 65 ticks each.
   U8 buffer[1500];
   BitStream one(buffer, sizeof(buffer));
   items[0]->packUpdate(connection, Item::PositionMask, &one);
   const double anchor = double(one.getBitPosition()) / 8 * items.size() / (65 * 0.032);
   std::printf("items: %zu falling on a scenery floor: %.1f us per server tick while they fall, %.1f us at rest "
               "(%d of them resting after %d ticks)\n",
               items.size(), fallUs, restUs, resting, FallTicks);
   std::printf("items at rest: %.0f bytes of updates per client per second; anchor, only the 65-tick wake-ups: "
               "%.0f bytes per second\n",
               bytesPerSecond, anchor);

   for (Item *item : items)
      item->deleteObject();
   floor->deleteObject();
   connection->deleteObject();
   Sim::shutdown();
   Con::shutdown();
   ResourceManager::destroyGlobal();
   std::system((std::string("rm -rf ") + folder).c_str());
   return 0;
}
