/*
 * Places a grid of lexels in the world, smooths it once its light has been added up, and turns the
 * quality setting into a step mask.
 */
#include "lightingSystem/qnLightMap.h"

#include "console/console.h"

qnLightMap::qnLightMap(U32 width, U32 height)
   : mWidth(width), mHeight(height), mLexels(size_t(width) * height, ColorF(0, 0, 0, 0))
{
}

void qnLightMap::setPlacement(const Point3D &start, const Point3D &columnStep, const Point3D &rowStep)
{
   mStart = start;
   mColumnStep = columnStep;
   mRowStep = rowStep;
}

Point3D qnLightMap::lexelPosition(F64 x, F64 y) const
{
   return Point3D(mStart.x + x * mColumnStep.x + y * mRowStep.x, mStart.y + x * mColumnStep.y + y * mRowStep.y,
                  mStart.z + x * mColumnStep.z + y * mRowStep.z);
}

void qnLightMap::filter()
{
   if (mWidth < 3 || mHeight < 3)
      return;
   // The sums read this copy, because reading the grid being written would mix already smoothed
   // neighbours into later lexels.
   const std::vector<ColorF> source = mLexels;
   for (U32 y = 1; y + 1 < mHeight; y++)
      for (U32 x = 1; x + 1 < mWidth; x++)
      {
         F32 sum[4] = {0, 0, 0, 0};
         for (S32 dy = -1; dy <= 1; dy++)
            for (S32 dx = -1; dx <= 1; dx++)
            {
               // Exactly one zero offset marks an edge neighbour. The weights add up to one, 5 x
               // 0.1 + 4 x 0.125, so an evenly lit grid keeps its brightness.
               const F32 weight = (dx == 0) != (dy == 0) ? 0.125f : 0.1f;
               const ColorF &c = source[(y + dy) * mWidth + (x + dx)];
               sum[0] += c.red * weight;
               sum[1] += c.green * weight;
               sum[2] += c.blue * weight;
               sum[3] += c.alpha * weight;
            }
         mLexels[y * mWidth + x] = ColorF(sum[0], sum[1], sum[2], sum[3]);
      }
}

U32 qnLightMap::profileMask()
{
   const S32 quality = Con::getVariableInt("$pref::LightManager::qnLightingProfileQuality");
   return quality == 1 ? 1 : (quality == 2 ? 3 : 0);
}
