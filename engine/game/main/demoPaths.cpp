// The demonstration game's paths: a point moving along one of the client's
// paths (knot to knot in each knot's msToNext, straight lines, round again
// after the last) and a path's knots as text.
#include "console/console.h"
#include "console/consoleRegistration.h"
#include "console/simManager.h"
#include "console/simSet.h"
#include "platform/platformString.h"
#include "sim/pathManager.h"
#include "sim/pathMarker.h"

#include <cstdlib>
#include <cstring>
#include <string>

ConsoleFunction(getDemoPathPoint, const char *, 3, 3,
                "(int path, int ms) Where a point that left the first knot ms ago is on the client's path; "
                "empty when the client has no such path.")
{
   const PathEntry *entry = gClientPathManager ? gClientPathManager->getPath(U32(std::atoi(argv[1]))) : nullptr;
   if (!entry || entry->positions.empty())
      return "";
   const U32 knots = entry->positions.size();
   Point3F point = entry->positions[0];
   // The modulo below needs a total above 0; a path without one answers with its first knot.
   if (entry->totalTime > 0)
   {
      // Whole rounds drop out: with a total of 3000 ms, 7500 becomes 1500.
      U32 time = U32(std::strtoul(argv[2], nullptr, 10)) % entry->totalTime;
      for (U32 i = 0; i < knots; i++)
      {
         // A knot without a time counts as a leg of 0 ms. No unsigned time is below 0, so such a
         // leg is passed over and the division below never sees a zero.
         const U32 leg = i < entry->msToNext.size() ? entry->msToNext[i] : 0;
         if (time < leg)
         {
            const Point3F &from = entry->positions[i];
            // The modulo leads the last knot back to the first. With two knots and legs of 1000
            // and 2000 ms, a time of 1500 leaves 500 after the first leg: a quarter of the way
            // from knot 1 to knot 0.
            const Point3F &to = entry->positions[(i + 1) % knots];
            point = from.plus(to.minus(from).times(F32(time) / F32(leg)));
            break;
         }
         time -= leg;
      }
   }
   char *buffer = Con::allocReturnBuffer(96);
   strFormat(buffer, 96, "%g %g %g", point.x, point.y, point.z);
   return buffer;
}

ConsoleFunction(getDemoPathKnots, const char *, 2, 2,
                "(int path) The knots of the client's path as \"x y z ms, x y z ms, ...\" (ms to the next knot); "
                "empty when the client has no such path or it has no knots.")
{
   const PathEntry *entry = gClientPathManager ? gClientPathManager->getPath(U32(std::atoi(argv[1]))) : nullptr;
   if (!entry)
      return "";
   std::string text;
   for (U32 i = 0; i < entry->positions.size(); i++)
   {
      char knot[96];
      const Point3F &p = entry->positions[i];
      strFormat(knot, sizeof(knot), "%s%g %g %g %u", i ? ", " : "", p.x, p.y, p.z,
                i < entry->msToNext.size() ? entry->msToNext[i] : 0u);
      text += knot;
   }
   // Sized from the finished text plus its terminator, since the number of knots sets no fixed
   // limit; the copy is needed because the string dies on return.
   char *buffer = Con::allocReturnBuffer(U32(text.size() + 1));
   memcpy(buffer, text.c_str(), text.size() + 1);
   return buffer;
}
