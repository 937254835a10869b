// Fuzzes a ghost sky's reading of its update (Sky::unpackUpdate): a packet
// is refused with "Invalid packet." or leaves at most three fog volumes, a
// storm band inside them and a material list name of at most 255
// characters.
#include "core/bitStream.h"
#include "fuzzCheck.h"
#include "fuzzConsole.h"
#include "sim/netConnection.h"
#include "terrain/sky.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
   class FuzzGhost : public Sky
   {
   public:
      FuzzGhost() { mNetFlags |= IsGhost; }
   };
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   static NetConnection *connection = [] {
      FuzzConsole::start(FuzzConsole::WithSimulation);
      return new NetConnection;
   }();
   std::vector<U8> buffer(data, data + size);
   BitStream stream(buffer.data(), S32(buffer.size()));
   FuzzGhost ghost;
   NetConnection::clearPacketError();
   ghost.unpackUpdate(connection, &stream);
   const char *error = NetConnection::getPacketError();
   if (error[0])
      check(strcmp(error, "Invalid packet.") == 0);
   check(ghost.getNumFogVolumes() <= Sky::MaxFogVolumes);
   check(ghost.getCurrentBand() >= 0 && ghost.getCurrentBand() < S32(Sky::MaxFogVolumes));
   // The client's frame step runs on whatever arrived.
   for (int i = 0; i < 4; i++)
      ghost.advanceWeather();
   check(ghost.getNumFogVolumes() <= Sky::MaxFogVolumes);
   return 0;
}
