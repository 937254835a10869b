// Fuzzes a ghost map interior's reading of its update
// (InteriorMap::unpackUpdate): a packet is refused with "Invalid packet." or
// leaves a finite transform and scale and a file name of at most 255
// characters.
#include "core/bitStream.h"
#include "fuzzCheck.h"
#include "fuzzConsole.h"
#include "interior/interiorMap.h"
#include "math/mathFinite.h"
#include "sim/netConnection.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
   class FuzzGhost : public InteriorMap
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
   check(isFinitePlace(ghost.getTransform(), ghost.getScale()));
   check(!ghost.getFile() || std::strlen(ghost.getFile()) <= 255);
   return 0;
}
