// Fuzzes a ghost's reading of its game object update (GameBase::unpackUpdate,
// and the demonstration game's CirclingObject on top of it when the first
// byte is odd) against a few registered datablocks (two game datablocks and
// one of another class). Checks that a packet either is refused with an
// update's message or leaves a finite scale and place and, when one was
// sent, a game datablock.
#include "console/simDatablock.h"
#include "fuzzCheck.h"
#include "core/bitStream.h"
#include "fuzzConsole.h"
#include "game/gameBase.h"
#include "game/gameConnection.h"
#include "game/main/circlingObject.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{
   template <class Base>
   class FuzzGhost : public Base
   {
   public:
      FuzzGhost() { this->mNetFlags |= NetObject::IsGhost; }
   };
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   static GameConnection *connection = [] {
      FuzzConsole::start(FuzzConsole::WithSimulation);
      for (int i = 0; i < 3; i++)
      {
         SimDataBlock *db = i < 2 ? new GameBaseData : new SimDataBlock;
         db->assignId();
         db->registerObject();
      }
      GameConnection *made = new GameConnection;
      made->registerObject();
      return made;
   }();
   if (size < 1)
      return 0;
   bool circling = data[0] & 1;
   data++, size--;
   U8 buffer[64] = {};
   size_t length = size < sizeof(buffer) ? size : sizeof(buffer);
   memcpy(buffer, data, length);
   BitStream stream(buffer, S32(length));
   GameBase *ghost = circling ? static_cast<GameBase *>(new FuzzGhost<CirclingObject>)
                              : static_cast<GameBase *>(new FuzzGhost<GameBase>);
   connection->setPacketError("%s", "");
   ghost->unpackUpdate(connection, &stream);
   const char *error = NetConnection::getPacketError();
   if (error[0])
      check(strcmp(error, "Invalid packet GameBase::unpackUpdate()") == 0 ||
            (circling && strcmp(error, "Invalid packet CirclingObject::unpackUpdate()") == 0));
   else
   {
      const Point3F &scale = ghost->getScale();
      check(std::isfinite(scale.x) && std::isfinite(scale.y) && std::isfinite(scale.z));
      if (ghost->getDataBlock())
         check(dynamic_cast<GameBaseData *>(ghost->getDataBlock()) != nullptr);
      if (circling)
      {
         CirclingObject *circler = static_cast<CirclingObject *>(ghost);
         for (F32 ticks : {0.0f, 0.5f, F32(circler->getTickCount())})
         {
            Point3F p = circler->positionAt(ticks);
            check(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
         }
      }
   }
   delete ghost;
   return 0;
}
