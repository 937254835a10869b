// Fuzzes a ghost vehicle's reading of its update (Vehicle::unpackUpdate,
// after ShapeBase's) on the demonstration's body, with a registered vehicle
// datablock a packet may name. Checks that a packet is refused with an
// update's message or leaves a rigid state of numbers and no warp (a ghost
// not yet added is placed at once).
#include "fuzzGhost.h"
#include "game/main/demoBody.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace
{
   bool finite(const Point3F &p)
   {
      return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
   }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   static bool registered = [] {
      FuzzGhosts::connection();
      VehicleData *db = new VehicleData;
      db->integration = 2;
      db->assignId();
      return db->registerObject();
   }();
   check(registered);
   FuzzGhost<DemoBody> ghost;
   const char *error = FuzzGhosts::unpack(ghost, data, size);
   if (error[0])
   {
      check(FuzzGhosts::isShapeBaseRefusal(error) || std::strcmp(error, "Invalid packet Vehicle::unpackUpdate()") == 0);
      return 0;
   }
   const RigidBody &rigid = ghost.rigid;
   check(finite(rigid.position) && finite(rigid.linearMomentum) && finite(rigid.angularMomentum));
   check(std::isfinite(rigid.orientation.x) && std::isfinite(rigid.orientation.w));
   check(ghost.getDelta().warpTicks == 0);
   return 0;
}
