// Arbitrary bytes read as a client reads a fireball atmosphere's update
// (FireballAtmosphere::unpackUpdate after GameBase's part) against its
// datablock: a packet is either refused with an update's message or leaves
// nine finite settings; a drop that follows never starts off the drop height.
#include "core/bitStream.h"
#include "fuzzCheck.h"
#include "fuzzConsole.h"
#include "fuzzGhost.h"
#include "game/fireballAtmosphere.h"
#include "game/gameConnection.h"

#include <cmath>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   static GameConnection *connection = [] {
      FuzzConsole::start(FuzzConsole::WithSimulation);
      SimDataBlock *block = new FireballAtmosphereData;
      block->assignId();
      block->registerObject();
      GameConnection *made = new GameConnection;
      made->registerObject();
      return made;
   }();
   if (size > 512)
      return 0;
   std::vector<U8> buffer(data, data + size);
   BitStream stream(buffer.empty() ? nullptr : buffer.data(), S32(buffer.size()));
   NetConnection::clearPacketError();
   FuzzGhost<FireballAtmosphere> ghost;
   ghost.unpackUpdate(connection, &stream);
   const char *error = NetConnection::getPacketError();
   if (error[0])
   {
      check(strcmp(error, "Invalid packet FireballAtmosphere::unpackUpdate()") == 0 ||
            strcmp(error, "Invalid packet GameBase::unpackUpdate()") == 0);
      return 0;
   }
   if (!stream.isValid())
      return 0;
   for (F32 value : {ghost.dropRadius, ghost.dropsPerMinute, ghost.minDropAngle, ghost.maxDropAngle,
                     ghost.startVelocity, ghost.dropHeight, ghost.dropDir.x, ghost.dropDir.y, ghost.dropDir.z})
      check(std::isfinite(value));
   Point3F start;
   VectorF direction = ghost.dropDir;
   direction.normalizeIfNonZero();
   if (ghost.startOfPath(Point3F(0, 0, 0), direction.times(ghost.startVelocity), &start))
      check(start.z == ghost.dropHeight);
   return 0;
}
