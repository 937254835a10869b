#include "terrain/terrData.h"

TerrainBlock::TerrainBlock() : mLowHeight(0), mHighHeight(0)
{
   mTypeMask = TerrainObjectType;
}
