// qnTerrainLightMap: a lexel grid over a terrain block, lit by static point
// and spot lights, then filtered and added into the terrain proxy's float
// buffer of the same width.
//
// Lexel (x, y) stands at the terrain-space point start + half a block +
// x x columnStep + y x rowStep (x and y only), on the terrain's height and
// with its normal there; the world point is that point less half a block.
// Only lexels within the light's reach are visited.
#pragma once
#include "lightingSystem/qnLightMap.h"

class TerrainBlock;

class qnTerrainLightMap : public qnLightMap
{
public:
   qnTerrainLightMap(U32 width, U32 height, TerrainBlock *terrain);

   void light(qnLightRecord *light) override;
   /// Filters the grid, then adds each lexel's four channels into
   /// buffer[y x width + x].
   void addIntoBuffer(ColorF *buffer);

private:
   /// The lexel range [first, last) on one axis for a reach of
   /// lightAt +- range (step the axis's component of the lexel step).
   static void lexelRange(F64 lightAt, F64 range, F64 start, F64 step, U32 count, U32 &first, U32 &last);

   TerrainBlock *mTerrain;
};
