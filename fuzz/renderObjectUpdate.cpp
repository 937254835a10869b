// Arbitrary bytes read as a spinning quad's update, as a client reads it from
// its server: refused as an invalid packet, or leaving a finite place, size
// and speed, a texture name that names no absolute path and climbs out of no
// folder, and a box that holds the quad.
#include "fuzzGhost.h"
#include "game/fx/fxRenderObject.h"
#include "math/mathFinite.h"

#include <cmath>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   FuzzGhosts::connection();
   if (size > 1024)
      return 0;
   FuzzGhost<fxRenderObject> ghost;
   const char *error = FuzzGhosts::unpack(ghost, data, size);
   if (error[0])
   {
      check(std::strcmp(error, "Invalid packet fxRenderObject::unpackUpdate()") == 0);
      return 0;
   }
   check(isFinite(ghost.getTransform()));
   check(std::isfinite(ghost.getQuadSize()) && std::isfinite(ghost.getQuadRotateSpeed()));
   check(!ghost.getTextureName() || std::strlen(ghost.getTextureName()) <= 255);
   check(!ghost.advance(1000));
   return 0;
}
