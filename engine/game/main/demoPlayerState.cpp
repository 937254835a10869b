// The demonstration's look at a walking player's simulated state and at its
// client's corrections: what a server and the client that predicts the
// player print to compare exactly.
#include "console/console.h"
#include "console/simManager.h"
#include "game/gameConnection.h"
#include "game/player.h"

#include <cstdio>
#include <cstring>

ConsoleFunction(playerStateBits, const char *, 2, 2,
                "(Player p) The position, velocity and head (pitch, yaw) as the hexadecimal bits of each float; "
                "\"\" for no player.")
{
   Player *player = nullptr;
   if (!Sim::findObject(argv[1], player))
      return "";
   const Point3F position = player->getPosition(), velocity = player->getVelocity();
   const Point3F &head = player->getHead();
   const F32 values[] = {position.x, position.y, position.z, velocity.x, velocity.y, velocity.z, head.x, head.z};
   const U32 count = sizeof(values) / sizeof(values[0]);
   char *buffer = Con::allocReturnBuffer(count * 9 + 1);
   char *at = buffer;
   for (U32 i = 0; i < count; i++)
   {
      U32 bits;
      std::memcpy(&bits, &values[i], sizeof(bits));
      at += snprintf(at, 10, i + 1 < count ? "%08x " : "%08x", bits);
   }
   return buffer;
}

ConsoleFunction(controlStateCount, S32, 2, 2,
                "(GameConnection c) How many full control states the client has had from its server: the first, "
                "then one for each correction.")
{
   GameConnection *connection = nullptr;
   if (!Sim::findObject(argv[1], connection))
      return 0;
   return S32(connection->getControlStateCount());
}
