// Arbitrary bytes read as a client reads precipitation from its server; the
// first byte picks the reader (% 2): a precipitation's update (0) or a
// precipitation datablock (1). An update is refused with its class's or
// GameBase's message or leaves finite motion fields and at most the limit of
// drops; a datablock that reads cleanly has finite sizes and packs again.
#include "core/bitStream.h"
#include "fuzzCheck.h"
#include "fuzzConsole.h"
#include "fuzzGhost.h"
#include "game/fx/precipitation.h"
#include "game/fx/precipitationData.h"
#include "game/gameConnection.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
   bool refused()
   {
      const char *error = NetConnection::getPacketError();
      return strcmp(error, "Invalid packet Precipitation::unpackUpdate()") == 0 ||
             strcmp(error, "Invalid packet GameBase::unpackUpdate()") == 0;
   }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   static GameConnection *connection = [] {
      FuzzConsole::start(FuzzConsole::WithSimulation);
      SimDataBlock *block = new PrecipitationData;
      block->assignId();
      block->registerObject();
      GameConnection *made = new GameConnection;
      made->registerObject();
      return made;
   }();
   if (size < 1 || size > 1024)
      return 0;
   std::vector<U8> buffer(data + 1, data + size);
   BitStream stream(buffer.empty() ? nullptr : buffer.data(), S32(buffer.size()));
   NetConnection::clearPacketError();
   if (data[0] % 2 == 0)
   {
      FuzzGhost<Precipitation> ghost;
      ghost.unpackUpdate(connection, &stream);
      if (NetConnection::getPacketError()[0])
         check(refused());
      else if (stream.isValid())
      {
         for (F32 value : {ghost.minSpeed, ghost.maxSpeed, ghost.boxWidth, ghost.boxHeight, ghost.minMass,
                           ghost.maxMass, ghost.maxTurbulence, ghost.turbulenceSpeed, ghost.getPercentage()})
            check(std::isfinite(value));
         check(ghost.getDropCount() <= U32(Precipitation::MaxDrops));
         check(ghost.getStormEnd() >= 0.0f && ghost.getStormEnd() <= 1.0f);
      }
      return 0;
   }
   PrecipitationData block;
   block.unpackData(&stream);
   check(stream.getBitPosition() <= S32(buffer.size() * 8));
   if (!stream.isValid())
      return 0;
   check(std::isfinite(block.dropSize) && std::isfinite(block.splashSize));
   check(block.splashDuration() >= 1);
   check(block.dropTexture && strlen(block.dropTexture) <= 255);
   U8 out[1024];
   BitStream again(out, sizeof(out));
   block.packData(&again);
   check(again.isValid());
   return 0;
}
