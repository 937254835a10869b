/*
 * Tests one spot of ground at a time and brings the numbers a replicator is given into range. A
 * caller turns its fields into rules, limits its counts and radii, then tries point after point
 * until one is accepted. Nothing is kept between calls. The ring drawing stands apart and only
 * issues GL calls.
 */
#include "game/fx/fxPlacement.h"

#include "platform/platformGL.h"
#include "sim/container.h"
#include "sim/sceneObject.h"

#include <cmath>

namespace
{
   const F32 RayTop = 2000.0f;
   const F32 RayBottom = -2000.0f;
   const F32 DegreesToRadians = 3.1415927f / 180.0f;

   // A hit that has several of these kinds is refused when one of them is switched off; a hit with
   // none of them passes.
   bool kindAllowed(U32 type, const fxPlacementRules &rules)
   {
      if ((type & fxPlacementTerrainType) && !rules.onTerrain)
         return false;
      if ((type & fxPlacementInteriorType) && !rules.onInteriors)
         return false;
      if ((type & fxPlacementStaticTSType) && !rules.onStatics)
         return false;
      if ((type & fxPlacementWaterType) && !rules.onWater)
         return false;
      return true;
   }
}

bool fxFindPlacement(Container &container, F32 x, F32 y, const fxPlacementRules &rules, RayHit *hit)
{
   const Point3F start(x, y, RayTop);
   const Point3F end(x, y, RayBottom);
   if (!container.castRay(start, end, fxPlacementRayMask, hit) || !hit->object)
      return false;
   const U32 type = static_cast<SceneObject *>(hit->object)->getTypeMask();
   if (!kindAllowed(type, rules))
      return false;
   if ((type & fxPlacementWaterType) && !rules.waterSurface)
   {
      RayHit below;
      if (!container.castRay(start, end, fxPlacementRayMask & ~U32(fxPlacementWaterType), &below))
         return false;
      *hit = below;
   }
   // The z of a unit normal is the cosine of the slope, and sin(90 - slope) is that same cosine:
   // an allowedSlope of 60 asks for a z of at least 0.5, and 0 asks for level ground.
   const F32 steepest = std::sin(F32(90 - rules.allowedSlope) * DegreesToRadians);
   return hit->normal.z >= steepest;
}

U32 fxReplicaCount(S32 count, U32 most, bool *clamped)
{
   // Tested while still signed: -1 cast to U32 would be 4294967295 and come back as the most.
   if (count < 1)
      return 0;
   if (U32(count) > most)
   {
      *clamped = true;
      return most;
   }
   return U32(count);
}

U32 fxReplicaTries(S32 tries)
{
   return tries < 1 ? 1 : U32(tries);
}

S32 fxReplicaRadius(S32 radius, bool *clamped)
{
   if (radius < 0 || radius > fxMostPlacementRadius)
   {
      *clamped = true;
      return radius < 0 ? 0 : S32(fxMostPlacementRadius);
   }
   return radius;
}

void fxDrawPlacementRing(F32 radiusX, F32 radiusY, F32 height, const ColorF &colour, U32 startAngle)
{
   const F32 half = height * 0.5f;
   glBegin(GL_TRIANGLE_STRIP);
   for (U32 step = 0; step < 360; step++)
   {
      const F32 angle = -F32(startAngle + step) * DegreesToRadians;
      const F32 x = radiusX * std::cos(angle);
      const F32 y = radiusY * std::sin(angle);
      glColor4f(colour.red, colour.green, colour.blue, F32(step) / 360.0f);
      glVertex3f(x, y, -half);
      glVertex3f(x, y, half);
   }
   glEnd();
}
