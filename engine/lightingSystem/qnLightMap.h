// qnLightMap: a grid of lexels (light-map texels as four float channels)
// placed in the world, which scene lighting fills one light at a time.
//
// Lexel (x, y) lies at start + x x columnStep + y x rowStep (doubles, world
// space). Before its values go anywhere a grid is filtered: every lexel not
// on the border becomes the 3 x 3 weighted sum of the unfiltered grid
// (0.1 for itself and its diagonals, 0.125 for its edge neighbours); the
// border keeps its values. At a profile quality of 1 or 2 only every
// second or fourth lexel is lit, and the others copy it before filtering.
#pragma once
#include "math/mathColor.h"
#include "math/mathPoint.h"
#include "platform/types.h"

#include <vector>

struct qnLightRecord;

class qnLightMap
{
public:
   qnLightMap(U32 width, U32 height);
   virtual ~qnLightMap() = default;

   /// Adds one light's contribution to the grid.
   virtual void light(qnLightRecord *light) = 0;

   U32 getWidth() const { return mWidth; }
   U32 getHeight() const { return mHeight; }
   ColorF &lexel(U32 x, U32 y) { return mLexels[y * mWidth + x]; }
   const ColorF &lexel(U32 x, U32 y) const { return mLexels[y * mWidth + x]; }
   std::vector<ColorF> &getLexels() { return mLexels; }

   void setPlacement(const Point3D &start, const Point3D &columnStep, const Point3D &rowStep);
   Point3D lexelPosition(F64 x, F64 y) const;

   /// The filter of the grid, in place.
   void filter();
   /// The step mask of "$pref::LightManager::qnLightingProfileQuality": 1 at
   /// quality 1, 3 at 2, else 0 (every lexel).
   static U32 profileMask();

protected:
   U32 mWidth;
   U32 mHeight;
   std::vector<ColorF> mLexels;
   Point3D mStart;
   Point3D mColumnStep;
   Point3D mRowStep;
};
