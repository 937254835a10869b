// A terrain block: the ground of a mission. So far it holds what the scene
// code reads of it: its height range (two heights in units of 1/32 of a
// world unit, from which the fog texture's rows are laid out), its square
// size and its light map, from which objects standing on it take their
// ambient colour, and a flat ground at height 0 of terrain space across
// BlockSize squares for ray casts until heights are loaded.
//
// The light map's channels run 0 to 31 (five bits of light); it wraps
// across the block by its own size.
#pragma once
#include "sim/sceneObject.h"

class GBitmap;

class TerrainBlock : public SceneObject
{
public:
   enum
   {
      TerrainObjectType = 0x4,
      BlockSize = 256,
   };

   TerrainBlock();
   ~TerrainBlock() override;

   void setHeightRange(U16 low, U16 high) { mLowHeight = low; mHighHeight = high; }
   U16 getLowHeight() const { return mLowHeight; }
   U16 getHighHeight() const { return mHighHeight; }

   // World units per square (at least 1 for a usable block); the object
   // box follows it.
   void setSquareSize(S32 size);
   S32 getSquareSize() const { return mSquareSize; }
   // Takes the bitmap (null for none).
   void setLightMap(GBitmap *lightMap);
   const GBitmap *getLightMap() const { return mLightMap; }

   // The ground height at terrain-space x and y; false over an empty
   // square. The ground is flat at 0 until heights are loaded.
   bool getHeight(const Point2F &point, F32 *height) const;
   bool castRay(const Point3F &start, const Point3F &end, RayHit *hit) override;
   bool sampleAmbientLight(const RayHit &hit, ColorF &colour) override;

private:
   U16 mLowHeight;
   U16 mHighHeight;
   S32 mSquareSize;
   GBitmap *mLightMap;
};
