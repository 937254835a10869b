// Fuzzes a ghost static shape's reading of its update
// (StaticShape::unpackUpdate) and a static shape datablock's reading of its
// network form (StaticShapeData::unpackData, when the first byte is odd):
// any packet is read or refused with an update's message, a place that is
// read is finite, and no more than seven light-group ghosts are taken.
#include "fuzzGhost.h"
#include "game/staticShape.h"
#include "math/mathFinite.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   FuzzGhosts::connection();
   if (size > 0 && (data[0] & 1))
   {
      std::vector<U8> buffer(data + 1, data + size);
      BitStream stream(buffer.data(), S32(buffer.size()));
      StaticShapeData block;
      block.unpackData(&stream);
      return 0;
   }
   FuzzGhost<StaticShape> ghost;
   const char *error = FuzzGhosts::unpack(ghost, size ? data + 1 : data, size ? size - 1 : 0);
   check(!error[0] || std::strncmp(error, "Invalid packet", 14) == 0);
   check(isFinitePlace(ghost.getTransform(), ghost.getScale()));
   check(ghost.getLightGroupGhosts().size() <= 7);
   return 0;
}
