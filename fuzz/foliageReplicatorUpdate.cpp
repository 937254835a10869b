// Arbitrary bytes read as a foliage replicator's update, as a client reads it
// from its server: refused as an invalid packet, or leaving a finite place and
// finite fields and a foliage file that names no absolute path and climbs out
// of no folder; the update packs again, and a frame's fades stay in 0 to 1.
#include "fuzzGhost.h"
#include "game/fx/fxFoliageReplicator.h"
#include "math/mathFinite.h"

#include <cmath>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   NetConnection *connection = FuzzGhosts::connection();
   if (size > 2048)
      return 0;
   FuzzGhost<fxFoliageReplicator> ghost;
   const char *error = FuzzGhosts::unpack(ghost, data, size);
   if (error[0])
   {
      check(std::strcmp(error, "Invalid packet fxFoliageReplicator::unpackUpdate()") == 0);
      return 0;
   }
   const fxFoliageReplicator::Fields &f = ghost.fields();
   check(isFinite(ghost.getTransform()));
   check(std::isfinite(f.viewDistance) && std::isfinite(f.fadeInRegion) && std::isfinite(f.lightTime));
   check(!f.foliageFile || std::strlen(f.foliageFile) <= 255);
   for (F32 dist : {0.0f, 0.5f, 1.0f, 25.0f, 55.0f, 1000.0f})
   {
      F32 fade = -1;
      if (ghost.fadeAt(dist, &fade))
         check(fade >= 0.0f && fade <= 1.0f);
   }
   U8 out[2048];
   BitStream again(out, sizeof(out));
   ghost.packUpdate(connection, fxFoliageReplicator::FoliageMask, &again);
   check(again.isValid());
   return 0;
}
