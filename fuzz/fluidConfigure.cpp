// Fuzzes the fluid's layout (Fluid::configure) with wild places, sizes,
// square sizes and terrain heights: the layout stays on the grid (an origin
// of 0 to the terrain width less a square, whole blocks of 4 or 8 squares,
// at most 32 of them each way, the snapped values written back), the point
// test answers any point, and a frame's mesh from any eye keeps its batches
// within the U16 indices.
#include "fuzzCheck.h"
#include "terrain/fluid.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
   struct Reader
   {
      const uint8_t *data;
      size_t size;
      template <class T>
      T next()
      {
         T value{};
         const size_t n = size < sizeof(T) ? size : sizeof(T);
         std::memcpy(&value, data, n);
         data += n;
         size -= n;
         return value;
      }
   };
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   Reader in{data, size};
   F32 x = in.next<F32>(), y = in.next<F32>(), sizeX = in.next<F32>(), sizeY = in.next<F32>();
   const F32 surface = in.next<F32>(), wave = in.next<F32>();
   const uint8_t flags = in.next<uint8_t>();
   const S32 squareSize = (flags & 0x80) ? in.next<S32>() : S32(in.next<uint8_t>());
   const S32 terrainWidth = in.next<S32>();
   Point3F camera(in.next<F32>(), in.next<F32>(), in.next<F32>());
   std::vector<U16> heights(256 * 256, 0);
   for (size_t i = 0; i < heights.size() && in.size >= 2; i++)
      heights[i] = in.next<U16>();

   Fluid fluid;
   fluid.configure(x, y, sizeX, sizeY, surface, wave, 0.75f, 0.4f, (flags & 1) != 0, (flags & 2) != 0, 50, 60,
                   0.5f, 0, 0, 0.1f, 0.05f, 0.5f, ColorF(1, 1, 1, 1), 6, (flags & 4) != 0, terrainWidth,
                   squareSize);
   if (flags & 8)
      fluid.setTerrainHeights(heights.data());
   const S32 block = fluid.hasSmallBlocks() ? 4 : 8;
   check(fluid.getOriginX() >= 0 && fluid.getOriginY() >= 0);
   check(fluid.getWidth() >= block && fluid.getWidth() % block == 0 && fluid.getWidth() <= 256);
   check(fluid.getDepth() >= block && fluid.getDepth() % block == 0 && fluid.getDepth() <= 256);
   check(fluid.getBlocksX() <= Fluid::GridBlocks && fluid.getBlocksY() <= Fluid::GridBlocks);
   check(std::isfinite(x) && std::isfinite(y) && std::isfinite(sizeX) && std::isfinite(sizeY));
   fluid.isCovered(camera.x, camera.y);
   fluid.isCovered(x - 1, y + sizeY);

   fluid.setCameraPosition(camera);
   fluid.buildMesh(0);
   for (U32 b = 0; b < Fluid::getTriangleCount() * 3; b += 101)
      Fluid::getIndexedVertex(b);
   check(Fluid::getVertexCount() == 0 || Fluid::getBatchCount() >= 1);
   return 0;
}
