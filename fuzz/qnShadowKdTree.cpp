// Fuzzes the static-mesh kd-tree of the shadow tests: the bytes become
// triangles (corners from a small set of values, so that points, lines and
// repeated triangles are common) and segments. The tree stays within its
// depth limit and finds exactly the hits of a loop over every triangle.
#include "fuzzCheck.h"
#include "lightingSystem/qnShadowObjects.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace
{
   F32 valueOf(uint8_t byte)
   {
      static const F32 values[16] = {0.0f, 1.0f, -1.0f, 0.5f, 1e-30f, -1e-30f, 1e-7f, -1e-7f,
                                     3.0f, -7.5f, 0.75f, 100.0f, 2.0f, 0.25f, -0.125f, 64.0f};
      return values[byte & 15] * (byte >> 4 == 0 ? 1.0f : F32(byte >> 4));
   }

   Point3F pointAt(const uint8_t *data)
   {
      return Point3F(valueOf(data[0]), valueOf(data[1]), valueOf(data[2]));
   }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   if (size < 1)
      return 0;
   const size_t triangleCount = data[0] % 64;
   data++;
   size--;
   std::vector<qnObjectInfo::Triangle> triangles;
   for (size_t i = 0; i < triangleCount && size >= 9; i++, data += 9, size -= 9)
   {
      qnObjectInfo::Triangle triangle;
      for (U32 c = 0; c < 3; c++)
         triangle.corners[c] = pointAt(data + 3 * c);
      triangle.plane.setFromPoints(triangle.corners[0], triangle.corners[1], triangle.corners[2]);
      triangles.push_back(triangle);
   }
   MatrixF identity;
   qnObjectInfo info(triangles, Box3F(-1, -1, -1, 1, 1, 1), identity);
   check(info.getDepth() <= qnObjectInfo::MaxDepth);
   for (; size >= 6; data += 6, size -= 6)
   {
      const Point3F start = pointAt(data), end = pointAt(data + 3);
      check(info.castRay(start, end) == info.castRayAll(start, end));
   }
   return 0;
}
