// The server process list with 10,000 game objects in 1,000 process-after
// chains of 10: microseconds per tick (every object ticked once) and per
// re-ordering of the list; then moves packed and read back per second.
#include "console/console.h"
#include "console/simManager.h"
#include "core/bitStream.h"
#include "core/stringTable.h"
#include "game/gameBase.h"
#include "game/gameProcess.h"
#include "game/moveManager.h"

#include <chrono>
#include <cstdio>
#include <vector>

namespace
{
   const int Objects = 10000;
   const int ChainLength = 10;
   long ticks = 0;

   class BenchObject : public GameBase
   {
   public:
      void processTick(const Move *move) override
      {
         GameBase::processTick(move);
         ticks++;
      }
   };

   double secondsSince(std::chrono::steady_clock::time_point start)
   {
      return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
   }
}

int main()
{
   StringTable::createGlobal();
   Con::init();
   Sim::init();

   GameBaseData *db = new GameBaseData;
   db->assignId();
   db->registerObject();
   std::vector<BenchObject *> objects;
   for (int i = 0; i < Objects; i++)
   {
      BenchObject *object = new BenchObject;
      object->setDataBlock(db);
      object->registerObject();
      Sim::getRootGroup()->addObject(object);
      objects.push_back(object);
   }
   // Each object but the first of a chain ticks after the one made before
   // it, so the list starts out in the wrong order for every chain.
   for (int i = 0; i < Objects; i++)
      if (i % ChainLength != 0)
         objects[size_t(i - 1)]->setProcessAfter(objects[size_t(i)]);

   const int Reorders = 200;
   auto start = std::chrono::steady_clock::now();
   for (int i = 0; i < Reorders; i++)
   {
      serverProcessList.markDirty();
      serverProcessList.advanceServerTime(0);
   }
   double reorderUs = secondsSince(start) * 1e6 / Reorders;

   const int Ticks = 1000;
   start = std::chrono::steady_clock::now();
   for (int i = 0; i < Ticks; i++)
      serverProcessList.advanceServerTime(ProcessList::TickMs);
   double tickUs = secondsSince(start) * 1e6 / Ticks;
   if (ticks != long(Ticks) * Objects)
      printf("unexpected tick count %ld\n", ticks);
   printf("%d objects in %d chains: %.1f us per tick, %.1f us per re-ordering\n", Objects, Objects / ChainLength,
          tickUs, reorderUs);

   // Moves with input on every axis and angle, packed and read back.
   Move move = NullMove;
   move.x = 0.5f, move.y = -0.25f, move.z = 1.0f;
   move.yaw = 0.01f, move.pitch = -0.02f, move.roll = 0.0f;
   move.trigger[0] = true;
   move.quantize();
   U8 buffer[1500];
   const int Rounds = 200000;
   const int PerPacket = 30;
   U32 checksum = 0;
   start = std::chrono::steady_clock::now();
   for (int round = 0; round < Rounds; round++)
   {
      BitStream out(buffer, sizeof(buffer));
      for (int i = 0; i < PerPacket; i++)
         move.pack(out);
      BitStream in(buffer, sizeof(buffer));
      Move read;
      for (int i = 0; i < PerPacket; i++)
      {
         read.unpack(in);
         checksum += read.pyaw;
      }
   }
   double seconds = secondsSince(start);
   printf("moves packed and read back: %.1f million per second (checksum %u)\n",
          double(Rounds) * PerPacket / seconds / 1e6, checksum);

   Sim::shutdown();
   Con::shutdown();
   StringTable::destroyGlobal();
   return 0;
}
