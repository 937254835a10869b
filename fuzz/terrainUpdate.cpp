// Fuzzes a ghost terrain block's reading of its update
// (TerrainBlock::unpackUpdate). A packet is refused with "Invalid packet."
// or leaves at most 32768 empty-square runs.
#include "core/bitStream.h"
#include "fuzzCheck.h"
#include "fuzzConsole.h"
#include "sim/netConnection.h"
#include "terrain/terrData.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
   class FuzzGhost : public TerrainBlock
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
   check(ghost.getEmptyRuns().size() <= TerrainBlock::MaxReceivedRuns);
   F32 height = 0;
   ghost.getHeight(Point2F(F32(size), -F32(size)), &height);
   return 0;
}
