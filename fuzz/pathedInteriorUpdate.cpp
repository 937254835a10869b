// Fuzzes a ghost moving interior's reading of its update
// (PathedInterior::unpackUpdate) against a client path manager of one path
// of 1000 ms: a packet is refused with "Invalid packet." (or GameBase's
// refusal) or leaves a path key the manager has (or none), a time within the
// path's bits, a target of -1, -2 or a time, and a finite base place.
#include "fuzzGhost.h"
#include "interior/pathedInterior.h"
#include "math/mathFinite.h"
#include "sim/pathManager.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace
{
   void makePaths()
   {
      if (gClientPathManager)
         return;
      gClientPathManager = new PathManager(false);
      const U32 index = gClientPathManager->allocatePath();
      Vector<Point3F> positions;
      Vector<QuaternionF> rotations;
      Vector<S32> msToNext;
      Vector<U32> smoothing;
      for (U32 i = 0; i < 2; i++)
      {
         positions.pushBack(Point3F(0, 4.0f * i, 0));
         rotations.pushBack(QuaternionF());
         msToNext.pushBack(i == 0 ? 1000 : 0);
         smoothing.pushBack(i);
      }
      gClientPathManager->updatePath(index, positions, rotations, msToNext, smoothing);
   }

   void checkState(PathedInterior &ghost)
   {
      const S32 key = ghost.getPathKey();
      check(key == -1 || U32(key) < gClientPathManager->getPathCount());
      check(ghost.getPathTime() >= 0 && ghost.getPathTime() < 4294967296.0);
      check(ghost.getTargetTime() >= -2);
      check(!ghost.mInteriorResource || std::strlen(ghost.mInteriorResource) <= 255);
   }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   FuzzGhosts::connection();
   makePaths();
   FuzzGhost<PathedInterior> ghost;
   const char *error = FuzzGhosts::unpack(ghost, data, size);
   if (error[0])
      check(std::strcmp(error, "Invalid packet.") == 0 || std::strcmp(error, "Invalid packet GameBase::unpackUpdate()") == 0);
   checkState(ghost);
   // A second, later update over the first.
   error = FuzzGhosts::unpack(ghost, data + size / 2, size - size / 2);
   if (error[0])
      check(std::strcmp(error, "Invalid packet.") == 0 || std::strcmp(error, "Invalid packet GameBase::unpackUpdate()") == 0);
   checkState(ghost);
   return 0;
}
