// The demonstration's look at a vehicle's or rigid shape's simulated state:
// the bits of its rigid body, which a server and a client can print and
// compare exactly.
#include "console/console.h"
#include "console/simManager.h"
#include "game/rigidShape.h"
#include "game/vehicles/vehicle.h"

#include <cstdio>
#include <cstring>

// Takes the object's id or name in argv[1] and returns fourteen space-separated fields: thirteen
// floats as eight hex digits each, then the rest flag.
ConsoleFunction(vehicleStateBits, const char *, 2, 2,
                "(Vehicle or RigidShape v) The rigid body's position, orientation, linear and angular momentum "
                "as the hexadecimal bits of each float, then 1 at rest or 0; \"\" for neither.")
{
   const RigidBody *body = nullptr;
   Vehicle *vehicle = nullptr;
   RigidShape *shape = nullptr;
   // The lookups are typed, so an object of any other class falls through both and gives the empty
   // string.
   if (Sim::findObject(argv[1], vehicle))
      body = &vehicle->rigid;
   else if (Sim::findObject(argv[1], shape))
      body = &shape->rigid;
   else
      return "";
   const RigidBody &rigid = *body;
   const F32 values[] = {rigid.position.x,        rigid.position.y,        rigid.position.z,
                         rigid.orientation.x,     rigid.orientation.y,     rigid.orientation.z,
                         rigid.orientation.w,     rigid.linearMomentum.x,  rigid.linearMomentum.y,
                         rigid.linearMomentum.z,  rigid.angularMomentum.x, rigid.angularMomentum.y,
                         rigid.angularMomentum.z};
   const U32 count = sizeof(values) / sizeof(values[0]);
   // Thirteen floats at nine characters (eight digits and a space) take 117; the flag and
   // terminator need two more, within the 120 allocated.
   char *buffer = Con::allocReturnBuffer(count * 9 + 3);
   char *at = buffer;
   for (F32 value : values)
   {
      U32 bits;
      // Copying the bytes avoids any numeric conversion: 1.0 prints as 3f800000, and 0 and -0 stay
      // distinguishable.
      std::memcpy(&bits, &value, sizeof(bits));
      // Each call returns 9, so the next write starts on the terminator of the last.
      at += snprintf(at, 10, "%08x ", bits);
   }
   snprintf(at, 2, "%d", rigid.atRest ? 1 : 0);
   return buffer;
}
