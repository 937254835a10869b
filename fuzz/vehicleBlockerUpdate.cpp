// Fuzzes a ghost vehicle blocker's reading of its update
// (VehicleBlocker::unpackUpdate): any packet is read or refused as an
// invalid packet, and what is read leaves a finite place and a box within
// a million units of the blocker's origin.
#include "fuzzGhost.h"
#include "game/vehicles/vehicleBlocker.h"
#include "math/mathFinite.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   FuzzGhosts::connection();
   FuzzGhost<VehicleBlocker> ghost;
   const char *error = FuzzGhosts::unpack(ghost, data, size);
   check(!error[0] || std::strcmp(error, "Invalid packet VehicleBlocker::unpackUpdate()") == 0);
   check(isFinitePlace(ghost.getTransform(), ghost.getScale()));
   const Point3F &d = ghost.getDimensions();
   check(isFinite(d) && std::fabs(d.x) <= 1e6f && std::fabs(d.y) <= 1e6f && std::fabs(d.z) <= 1e6f);
   return 0;
}
