// A terrain block: the ground of a mission. So far it holds what the scene
// graph reads of it: its height range, two heights in units of 1/32 of a
// world unit, from which the fog texture's rows are laid out.
#pragma once
#include "sim/sceneObject.h"

class TerrainBlock : public SceneObject
{
public:
   enum
   {
      TerrainObjectType = 0x4,
   };

   TerrainBlock();

   void setHeightRange(U16 low, U16 high) { mLowHeight = low; mHighHeight = high; }
   U16 getLowHeight() const { return mLowHeight; }
   U16 getHighHeight() const { return mHighHeight; }

private:
   U16 mLowHeight;
   U16 mHighHeight;
};
