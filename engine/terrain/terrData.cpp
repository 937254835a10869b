#include "terrain/terrData.h"

#include "collision/collision.h"
#include "dgl/gBitmap.h"

#include <cmath>

TerrainBlock::TerrainBlock() : mLowHeight(0), mHighHeight(0), mSquareSize(8), mLightMap(nullptr)
{
   mTypeMask = TerrainObjectType;
   setSquareSize(mSquareSize);
}

TerrainBlock::~TerrainBlock()
{
   delete mLightMap;
}

void TerrainBlock::setSquareSize(S32 size)
{
   mSquareSize = size;
   F32 extent = (F32)BlockSize * (F32)(size > 0 ? size : 0);
   setObjBox(Box3F(Point3F(0.0f, 0.0f, -1.0f), Point3F(extent, extent, 1.0f)));
}

void TerrainBlock::setLightMap(GBitmap *lightMap)
{
   if (lightMap == mLightMap)
      return;
   delete mLightMap;
   mLightMap = lightMap;
}

bool TerrainBlock::getHeight(const Point2F &, F32 *height) const
{
   *height = 0.0f;
   return true;
}

bool TerrainBlock::castRay(const Point3F &start, const Point3F &end, RayHit *hit)
{
   // Flat ground at z = 0, hit from above only.
   if (!(start.z >= 0.0f) || !(end.z <= 0.0f) || start.z == end.z)
      return false;
   F32 t = start.z / (start.z - end.z);
   Point3F point = start.plus(end.minus(start).times(t));
   F32 extent = (F32)BlockSize * (F32)mSquareSize;
   if (!(point.x >= 0.0f && point.y >= 0.0f && point.x <= extent && point.y <= extent))
      return false;
   hit->object = this;
   hit->t = t;
   hit->point = point;
   hit->normal = Point3F(0.0f, 0.0f, 1.0f);
   hit->face = 0;
   return true;
}

// Light-map texel sampling: bilinear between the four texels at and after
// the hit, each texel half a square wide.
bool TerrainBlock::sampleAmbientLight(const RayHit &hit, ColorF &colour)
{
   if (mSquareSize < 1 || !mLightMap || mLightMap->getWidth() == 0 || mLightMap->getHeight() == 0)
      return false;
   const F32 texel = (F32)mSquareSize * 0.5f;
   const Point3F origin = getTransform().getPosition();
   const F32 dx = hit.point.x - origin.x;
   const F32 dy = hit.point.y - origin.y;
   const F32 gx = std::floor(dx / texel);
   const F32 gy = std::floor(dy / texel);
   // Texel numbers wrap by the map's size; far-off or non-finite hits give none.
   const F32 limit = 16777216.0f;
   if (!(std::fabs(gx) < limit && std::fabs(gy) < limit))
      return false;

   const U32 width = mLightMap->getWidth();
   const U32 height = mLightMap->getHeight();
   const F32 offsets[4][2] = {{0, 0}, {texel, 0}, {0, texel}, {texel, texel}};
   ColorF samples[4];
   for (U32 i = 0; i < 4; i++)
   {
      S64 u = (S64)std::floor((dx + offsets[i][0]) / texel) % (S64)width;
      S64 v = (S64)std::floor((dy + offsets[i][1]) / texel) % (S64)height;
      if (u < 0)
         u += width;
      if (v < 0)
         v += height;
      ColorI pixel;
      if (!mLightMap->getColorBGR((U32)u, (U32)v, pixel))
         return false;
      const F32 scale = 1.0f / 31.0f;
      samples[i] = ColorF(pixel.red * scale, pixel.green * scale, pixel.blue * scale, 1.0f);
   }
   const F32 fx = dx / texel - gx;
   const F32 fy = dy / texel - gy;
   ColorF top, bottom;
   top.interpolate(samples[0], samples[1], fx);
   bottom.interpolate(samples[2], samples[3], fx);
   colour.interpolate(top, bottom, fy);
   colour.alpha = 1.0f;
   return true;
}
