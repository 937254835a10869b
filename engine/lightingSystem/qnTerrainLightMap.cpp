/*
 * Sums the light that static light records cast on a grid of terrain lexels, then adds the result
 * to a float buffer. For one record, light() checks the zone limits, narrows the grid with
 * lexelRange(), and lets the record's lighting model compute each lexel, dropping those a shadow
 * ray finds blocked. Contributions pile up in the grid from call to call, so lights have to be
 * given before addIntoBuffer() filters the grid and adds it out.
 */
#include "lightingSystem/qnTerrainLightMap.h"

#include "collision/collision.h"
#include "console/console.h"
#include "lightingSystem/lightManager.h"
#include "lightingSystem/qnLightRecord.h"
#include "lightingSystem/qnLightingModel.h"
#include "lightingSystem/qnLightingStats.h"
#include "math/mathPoint.h"
#include "sim/container.h"
#include "terrain/terrData.h"

#include <cmath>

namespace
{
   const F32 LightThreshold = 0.0039215f;

   /// trunc(value), held inside [low, high] (and low for not-a-number).
   S64 truncateWithin(F64 value, S64 low, S64 high)
   {
      // The negated test also catches not-a-number, which fails every ordered comparison. Casting
      // such a value to an integer would be undefined.
      if (!(value > F64(low)))
         return low;
      if (value > F64(high))
         return high;
      return S64(value);
   }
}

qnTerrainLightMap::qnTerrainLightMap(U32 width, U32 height, TerrainBlock *terrain)
   : qnLightMap(width, height), mTerrain(terrain)
{
}

// Counts whole lexel steps from start. With lightAt 10, range 4, start 0, step 2 and count 100,
// first is 6 / 2 = 3 and last is 14 / 2 = 7, so lexels 3 to 6 are visited. A zero count or step
// gives an empty range.
void qnTerrainLightMap::lexelRange(F64 lightAt, F64 range, F64 start, F64 step, U32 count, U32 &first, U32 &last)
{
   first = last = 0;
   if (count == 0 || step == 0.0)
      return;
   const S64 lastIndex = S64(count) - 1;
   first = U32(truncateWithin((lightAt - range - start) / step, 0, lastIndex));
   last = U32(truncateWithin((lightAt + range - start) / step, 0, lastIndex));
}

void qnTerrainLightMap::light(qnLightRecord *light)
{
   qnLightingStats::Timer timer(gLightingStats.terrainLexelTime);
   // The terrain stands in the outside zone.
   const bool inside = light->isInZone(0);
   const bool diffuseApplied = !light->diffuseRestrictZone || inside;
   const bool ambientApplied = !light->ambientRestrictZone || inside;
   if ((!diffuseApplied && !ambientApplied) || !mTerrain)
      return;

   qnLightingModel *model = qnLightingModel::find(light->lightingModelName);
   // The model holds this light until resetLight() at the end; getMaxRange() and lightPoint()
   // depend on it being set first.
   model->setLight(light);
   model->prepareStaticLighting();
   const F64 range = model->getMaxRange(false, false);
   const F64 half = F64(mTerrain->getSquareSize()) * 128.0;
   U32 firstX, lastX, firstY, lastY;
   lexelRange(light->position.x, range, mStart.x, mColumnStep.x, mWidth, firstX, lastX);
   lexelRange(light->position.y, range, mStart.y, mRowStep.y, mHeight, firstY, lastY);
   const bool shadows =
      light->castsShadows && Con::getVariableBool("$pref::LightManager::qnLightingProfileAllowShadows", true);
   Container *container = mTerrain->getContainer();

   for (U32 y = firstY; y < lastY; y++)
      for (U32 x = firstX; x < lastX; x++)
      {
         gLightingStats.terrainLexelCount++;
         const Point2F terrainPoint(F32(mStart.x + half + x * mColumnStep.x + y * mRowStep.x),
                                    F32(mStart.y + half + x * mColumnStep.y + y * mRowStep.y));
         Point3F normal(0, 0, 1);
         F32 height = 0;
         mTerrain->getNormalAndHeight(terrainPoint, &normal, &height, true);
         const Point3F world(F32(terrainPoint.x - half), F32(terrainPoint.y - half), height);
         ColorF diffuse(0, 0, 0, 0), ambient(0, 0, 0, 0);
         Point3F lightVector(0, 0, 0);
         model->lightPoint(world, normal, diffuse, ambient, lightVector);
         // One colour channel above the threshold is enough, and alpha is not consulted. Testing
         // this first spares dim lexels the shadow ray.
         if (!diffuseApplied ||
             !(diffuse.red > LightThreshold || diffuse.green > LightThreshold || diffuse.blue > LightThreshold))
            continue;
         if (shadows && container)
         {
            RayHit hit;
            if (container->castRay(light->position, world.plus(lightVector.times(0.5f)),
                                   LightManager::StaticOccluderMask, &hit))
               continue;
         }
         ColorF &target = lexel(x, y);
         target.red += diffuse.red;
         target.green += diffuse.green;
         target.blue += diffuse.blue;
         target.alpha += diffuse.alpha;
      }
   model->resetLight();
}

void qnTerrainLightMap::addIntoBuffer(ColorF *buffer)
{
   // Filtering happens even when buffer is null. Otherwise buffer must hold mWidth x mHeight
   // cells.
   filter();
   if (!buffer)
      return;
   for (U32 y = 0; y < mHeight; y++)
      for (U32 x = 0; x < mWidth; x++)
      {
         const ColorF &c = lexel(x, y);
         ColorF &cell = buffer[y * mWidth + x];
         cell.red += c.red;
         cell.green += c.green;
         cell.blue += c.blue;
         cell.alpha += c.alpha;
      }
}
