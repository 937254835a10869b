// The server with 64 computer-controlled clients: 64 AI connections, each
// driving a mover of its own with its one move (strafing and turning), ticked
// by the server's process list. Prints the server's time per tick beside its
// anchor, the same 64 movers ticked by hand with the same move and no
// connections, so that the difference is what the connections cost.
#include "console/console.h"
#include "console/simManager.h"
#include "core/stringTable.h"
#include "game/aiConnection.h"
#include "game/gameProcess.h"
#include "game/main/demoMover.h"
#include "game/moveManager.h"
#include "platform/platformTime.h"

#include <chrono>
#include <cstdio>
#include <vector>

namespace
{
   const int Bots = 64;
   const int Ticks = 2000;
   const U32 TickMs = 32;

   using Clock = std::chrono::steady_clock;

   std::vector<DemoMover *> makeMovers(ShapeBaseData *data)
   {
      std::vector<DemoMover *> movers;
      for (int i = 0; i < Bots; i++)
      {
         DemoMover *mover = new DemoMover;
         mover->setDataBlock(data);
         mover->registerObject();
         Sim::getRootGroup()->addObject(mover);
         mover->setState(Point3F(F32(i % 8) * 8, F32(i / 8) * 8, 0), 0);
         movers.push_back(mover);
      }
      return movers;
   }

   Move botMove()
   {
      Move move = NullMove;
      move.x = 0.5f;
      move.y = 1;
      move.yaw = 0.01f;
      return move;
   }

   double microsecondsPerTick(Clock::time_point start)
   {
      return std::chrono::duration<double, std::micro>(Clock::now() - start).count() / Ticks;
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
   ShapeBaseData *data = new ShapeBaseData;
   data->assignId();
   data->registerObject();

   // The anchor: the movers alone, each ticked with the move.
   std::vector<DemoMover *> movers = makeMovers(data);
   const Move move = botMove();
   Clock::time_point start = Clock::now();
   for (int tick = 0; tick < Ticks; tick++)
      for (DemoMover *mover : movers)
         mover->processTick(&move);
   const double anchor = microsecondsPerTick(start);
   for (DemoMover *mover : movers)
      mover->deleteObject();

   // The bots: the process list asks each connection for its move.
   movers = makeMovers(data);
   for (DemoMover *mover : movers)
   {
      AIConnection *bot = new AIConnection;
      const char *argv[] = {"aiConnect", "bot"};
      AIConnection::connect(bot, 2, argv);
      bot->setMoveField("x", move.x);
      bot->setMoveField("y", move.y);
      bot->setMoveField("yaw", move.yaw);
      bot->setControlObject(mover);
   }
   start = Clock::now();
   for (int tick = 0; tick < Ticks; tick++)
   {
      Platform::advanceTime(TickMs);
      Sim::advanceTime(TickMs);
      serverProcessList.advanceServerTime(TickMs);
   }
   const double bots = microsecondsPerTick(start);

   printf("%d AI connections driving movers: %.1f us per server tick (%.2f us a bot)\n", Bots, bots, bots / Bots);
   printf("anchor, the same movers ticked by hand with the move: %.1f us per tick (%.2f us a mover)\n", anchor,
          anchor / Bots);

   Sim::shutdown();
   Con::shutdown();
   StringTable::destroyGlobal();
   return 0;
}
