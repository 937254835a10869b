// Random polygons through the shadow volume tree, as the lighting code would
// hand them over: each one gets a volume, is pushed from the root, and its
// lit area outside an earlier volume is measured.
//
// Input, per polygon: a header byte (bits 0-5: point count 0..63, so counts
// above the 32-point limit occur; bit 6: give it a surface record; bit 7:
// snap its numbers to whole units, so equal points, shared edges and
// degenerate shapes are common), then 12 bytes per point (x, y, z as
// little-endian F32, nan and inf included) for the first min(count, 32)
// points, then 16 bytes of plane (x, y, z, d). At most 64 polygons.
#include "fuzzConsole.h"
#include "lightingSystem/qnLightRecord.h"
#include "sceneGraph/shadowBspTree.h"

#include <cmath>
#include <cstring>

namespace
{

const size_t MaxPolys = 64;

F32 readF32(const uint8_t *data)
{
   U32 bits = U32(data[0]) | U32(data[1]) << 8 | U32(data[2]) << 16 | U32(data[3]) << 24;
   F32 value;
   std::memcpy(&value, &bits, sizeof(value));
   return value;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   FuzzConsole::start(FuzzConsole::ConsoleOnly);

   ShadowBspTree tree;
   qnLightRecord light;
   light.type = qnLightRecord::Directional;
   light.direction = Point3F(0.3f, -0.2f, -1.0f);

   size_t offset = 0;
   for (size_t n = 0; n < MaxPolys && offset < size; n++)
   {
      const uint8_t header = data[offset++];
      const U32 count = header & 63;
      const U32 stored = count < (U32)ShadowBspTree::MaxPoints ? count : (U32)ShadowBspTree::MaxPoints;
      const bool snap = header & 128;
      if (size - offset < stored * 12 + 16)
         break;
      auto value = [&](size_t at) {
         F32 v = readF32(data + at);
         return snap && std::isfinite(v) ? std::floor(std::fmod(v, 64.0f)) : v;
      };

      ShadowBspTree::ShadowPoly *poly = tree.allocPoly();
      for (U32 i = 0; i < stored; i++)
         poly->points[i].set(value(offset + i * 12), value(offset + i * 12 + 4), value(offset + i * 12 + 8));
      offset += stored * 12;
      poly->plane = Plane3F(value(offset), value(offset + 4), value(offset + 8), value(offset + 12));
      offset += 16;
      poly->numPoints = count;
      if (header & 64)
         poly->surface = tree.allocSurface();

      tree.addShadowVolume(poly, light);
      if (tree.getVolumeCount() > 0)
      {
         ShadowBspTree::ShadowPoly *copy = tree.copyPoly(poly);
         copy->numPoints = count; // copyPoly keeps at most 32: ask for more again
         (void)tree.getLitArea(tree.volumeAt((U32)n % tree.getVolumeCount()), copy);
      }
      (void)tree.getPolyArea(poly);
      tree.pushPoly(tree.rootSlot(), poly);
   }
   return 0;
}
