// Random plane sets into the brush builder, as a map file's brush would
// give them: the build, then the brush's polygons, a ray and a unit scale.
//
// Input: first byte, bit 0: normalise each plane's normal (otherwise the
// four floats are taken as they are, nan and inf included); bit 1: snap
// the numbers to whole units (so that coincident and parallel planes are
// common). Then 16 bytes per plane (x, y, z, d as little-endian F32), at
// most 48 planes.
#include "fuzzConsole.h"
#include "collision/collision.h"
#include "collision/concretePolyList.h"
#include "collision/convexBrush.h"
#include "math/mathRoutineTable.h"

#include <cmath>
#include <cstring>

namespace
{

const size_t MaxPlanes = 48;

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
   if (size < 1)
      return 0;
   const bool normalise = data[0] & 1;
   const bool snap = data[0] & 2;
   size_t planeCount = (size - 1) / 16;
   if (planeCount > MaxPlanes)
      planeCount = MaxPlanes;

   ConvexBrush brush;
   for (size_t i = 0; i < planeCount; i++)
   {
      const uint8_t *p = data + 1 + i * 16;
      F32 v[4] = {readF32(p), readF32(p + 4), readF32(p + 8), readF32(p + 12)};
      if (snap)
         for (F32 &f : v)
            f = std::isfinite(f) ? std::fmod(std::round(f), 64.0f) : f;
      Plane3F plane(v[0], v[1], v[2], v[3]);
      if (normalise)
      {
         Point3F n = plane.getNormal();
         mathNormalize3F(n);
         plane.set(n, plane.d);
      }
      const F32 s[4] = {1, 0, 0, v[3]};
      const F32 t[4] = {0, 1, 0, v[2]};
      if (i & 1)
         brush.addFace(plane, s, t, 1, 1, "fuzz", U32(i));
      else
         brush.addFace(plane);
   }

   brush.buildFromPlanes();
   ConcretePolyList list;
   brush.getPolyList(&list);
   RayHit hit;
   brush.castRay(Point3F(-100, -90, -80), Point3F(100, 90, 80), &hit);
   brush.castRay(brush.bounds.min, brush.bounds.max, &hit);
   brush.debugRenderFace(U32(brush.faces.polygons.size()), false);
   brush.setUnitScale(32);
   return 0;
}
