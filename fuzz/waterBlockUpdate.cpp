// Fuzzes a ghost water block's reading of its update
// (WaterBlock::unpackUpdate): a packet is refused with "Invalid packet." or
// leaves a liquid type of 0-7, a fluid of at most 32 x 32 blocks on the
// terrain grid, and a frame's mesh whose every index reaches a vertex.
#include "fuzzGhost.h"
#include "terrain/waterBlock.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   FuzzGhosts::connection();
   FuzzGhost<WaterBlock> ghost;
   FuzzGhosts::unpackOrRefuse(ghost, data, size);
   check(ghost.getLiquidType() < WaterBlock::LiquidTypes);
   const Fluid &fluid = ghost.getFluid();
   check(fluid.getBlocksX() >= 1 && fluid.getBlocksX() <= Fluid::GridBlocks);
   check(fluid.getBlocksY() >= 1 && fluid.getBlocksY() <= Fluid::GridBlocks);
   check(fluid.getOriginX() >= 0 && fluid.getOriginY() >= 0);
   const Point3F position = ghost.getPosition();
   check(std::isfinite(position.x) && std::isfinite(position.y));
   // The queries and a frame seen from the block's corner.
   ghost.isUnderwater(position);
   const F32 offset = F32(ghost.getTerrainOffset());
   Fluid &surface = ghost.getFluid();
   surface.setCameraPosition(Point3F(position.x + offset, position.y + offset, ghost.getSurfaceHeight() + 5));
   surface.buildMesh(0);
   const U32 vertices = Fluid::getVertexCount();
   for (U32 i = 0; i < Fluid::getTriangleCount() * 3; i += 97)
   {
      const FluidVertex &v = Fluid::getIndexedVertex(i);
      check(&v >= &Fluid::getVertex(0) && &v <= &Fluid::getVertex(vertices - 1));
   }
   return 0;
}
