// Fuzzes a ghost terrain block's reading of its update
// (TerrainBlock::unpackUpdate). A packet is refused with "Invalid packet."
// or leaves at most 32768 empty-square runs.
#include "fuzzGhost.h"
#include "terrain/terrData.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   FuzzGhosts::connection();
   FuzzGhost<TerrainBlock> ghost;
   FuzzGhosts::unpackOrRefuse(ghost, data, size);
   check(ghost.getEmptyRuns().size() <= TerrainBlock::MaxReceivedRuns);
   F32 height = 0;
   ghost.getHeight(Point2F(F32(size), -F32(size)), &height);
   return 0;
}
