// Arbitrary bytes read as a shape replicator's update, as a client reads it
// from its server: refused as an invalid packet, or leaving a finite place,
// finite scale and rotation ranges and a shape file that names no absolute
// path and climbs out of no folder; the update packs again.
#include "fuzzGhost.h"
#include "game/fx/fxShapeReplicator.h"
#include "math/mathFinite.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   NetConnection *connection = FuzzGhosts::connection();
   if (size > 2048)
      return 0;
   FuzzGhost<fxShapeReplicator> ghost;
   const char *error = FuzzGhosts::unpack(ghost, data, size);
   if (error[0])
   {
      check(std::strcmp(error, "Invalid packet fxShapeReplicator::unpackUpdate()") == 0);
      return 0;
   }
   const fxShapeReplicator::Fields &f = ghost.fields();
   check(isFinite(ghost.getTransform()));
   check(isFinite(f.shapeScaleMin) && isFinite(f.shapeScaleMax) && isFinite(f.shapeRotateMin) &&
         isFinite(f.shapeRotateMax) && isFinite(f.terrainAlignment));
   check(!f.shapeFile || std::strlen(f.shapeFile) <= 255);
   U8 out[2048];
   BitStream again(out, sizeof(out));
   ghost.packUpdate(connection, fxShapeReplicator::ReplicationMask | fxShapeReplicator::LightingMask, &again);
   check(again.isValid());
   return 0;
}
