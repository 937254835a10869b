// Fuzzes what a client reads of a player: a ghost's update
// (Player::unpackUpdate, after ShapeBase's and GameBase's) bound to
// registered player datablocks on the demonstration's player shape when the first byte is even, else the control
// state (Player::readPacketData); then the copy is added (starting what
// actions the update carried) and ticks on its moves. Checks that a packet
// is refused with an update's message or leaves a finite place, velocity
// and look, and that jumping runs and predicted ticks keep them finite.
#include "fuzzCheck.h"
#include "fuzzConsole.h"
#include "fuzzGameShape.h"
#include "fuzzGhost.h"

#include "core/bitStream.h"
#include "core/stringTable.h"
#include "game/gameConnection.h"
#include "game/moveManager.h"
#include "game/player.h"
#include "game/playerData.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace
{
   class FuzzPlayer : public Player
   {
   public:
      FuzzPlayer() { mNetFlags |= IsGhost; }
   };

   bool finite(const Point3F &p)
   {
      return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
   }

   void checkState(const Player &player)
   {
      check(finite(player.getPosition()) && finite(player.getVelocity()) && finite(player.getHead()));
      check(std::isfinite(player.getRotation().z));
   }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   static GameConnection *connection = [] {
      FuzzGameShape::start("player");
      FuzzDirectory::InDirectory inside;
      for (int i = 0; i < 3; i++)
      {
         PlayerData *db = new PlayerData;
         db->boundingBox = Point3F(1 + F32(i), 1, 2);
         db->shapeName = StringTable->insert("shapes/player.dts");
         db->assignId();
         db->registerObject();
         char error[256] = "";
         db->preload(true, error, sizeof(error));
      }
      GameConnection *made = new GameConnection;
      made->registerObject();
      return made;
   }();
   if (size < 1)
      return 0;
   const bool controlState = data[0] & 1;
   data++, size--;
   U8 buffer[512] = {};
   const size_t length = size < sizeof(buffer) ? size : sizeof(buffer);
   memcpy(buffer, data, length);
   BitStream stream(buffer, S32(length));
   FuzzPlayer *ghost = new FuzzPlayer;
   connection->setPacketError("%s", "");
   if (controlState)
      ghost->readPacketData(connection, &stream);
   else
      ghost->unpackUpdate(connection, &stream);
   const char *error = NetConnection::getPacketError();
   if (error[0])
      check(FuzzGhosts::isShapeBaseRefusal(error) || strcmp(error, "Invalid packet Player::unpackUpdate()") == 0 ||
            (controlState && strcmp(error, "Invalid packet.") == 0));
   else
   {
      checkState(*ghost);
      if (ghost->getPlayerData())
      {
         Move move = NullMove;
         move.y = 1;
         move.pitch = 0.7f;
         move.trigger[2] = true;
         for (int tick = 0; tick < 4; tick++)
         {
            ghost->updateMove(&move);
            ghost->updatePos();
            checkState(*ghost);
         }
         if (ghost->registerObject())
         {
            for (int tick = 0; tick < 4; tick++)
            {
               ghost->processTick(nullptr);
               ghost->interpolateTick(0.5f);
               ghost->advanceTime(0.016f);
               checkState(*ghost);
            }
            ghost->deleteObject();
            return 0;
         }
      }
   }
   delete ghost;
   return 0;
}
