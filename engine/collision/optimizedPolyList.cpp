/*
 * Collects polygons as runs of indices into shared tables of points and planes. addPoint and
 * weldPlane search their table from the front and return an existing index where one matches, so
 * callers must use the returned index rather than count their calls. beginPoly opens a run,
 * addPolyVertex extends it and endPoly fixes its length.
 */
#include "collision/optimizedPolyList.h"

#include <cmath>

namespace
{
   const Plane3F NoPlane(0, 0, 1, 0);
   const F32 WeldDistance = 0.01f;

   bool near(F32 a, F32 b)
   {
      return std::fabs(a - b) < WeldDistance;
   }
}

OptimizedPolyList::OptimizedPolyList() : indices(100)
{
}

bool OptimizedPolyList::isEmpty() const
{
   return polygons.empty();
}

U32 OptimizedPolyList::addPoint(const Point3F &p)
{
   Point3F mapped = mapPoint(p);
   // The comparison is with the stored point, which does not move when others join it: x values of
   // 0, 0.008 and 0.016 give two entries, the second value joining the first and the third
   // standing alone.
   for (U32 i = 0; i < points.size(); i++)
   {
      const Point3F &stored = points[i];
      if (near(stored.x, mapped.x) && near(stored.y, mapped.y) && near(stored.z, mapped.z))
         return i;
   }
   points.pushBack(mapped);
   return points.size() - 1;
}

U32 OptimizedPolyList::weldPlane(const Plane3F &plane)
{
   for (U32 i = 0; i < planes.size(); i++)
   {
      const Plane3F &stored = planes[i];
      if (near(stored.x, plane.x) && near(stored.y, plane.y) && near(stored.z, plane.z) && near(stored.d, plane.d))
         return i;
   }
   planes.pushBack(plane);
   return planes.size() - 1;
}

U32 OptimizedPolyList::addPlane(const Plane3F &plane)
{
   return weldPlane(mapPlane(plane));
}

void OptimizedPolyList::beginPoly(U32 material, U32 surfaceKey)
{
   Poly poly;
   poly.planeIndex = 0;
   poly.object = currentObject;
   poly.material = material;
   poly.vertexStart = indices.size();
   poly.vertexCount = 0;
   poly.surfaceKey = surfaceKey;
   poly.firstTexGen = texGenRecords.size();
   polygons.pushBack(poly);
}

void OptimizedPolyList::setPolyPlaneByIndex(U32 index)
{
   if (!polygons.empty() && index < planes.size())
      polygons.last().planeIndex = index;
}

void OptimizedPolyList::setPolyPlane(const Plane3F &plane)
{
   if (!polygons.empty())
      polygons.last().planeIndex = addPlane(plane);
}

void OptimizedPolyList::setPolyPlaneFromPoints(U32 a, U32 b, U32 c)
{
   U32 count = points.size();
   if (polygons.empty() || a >= count || b >= count || c >= count)
      return;
   Plane3F plane;
   plane.setFromPoints(points[a], points[b], points[c]);
   // The points are already mapped, so the plane goes straight to weldPlane; addPlane would map it
   // a second time.
   polygons.last().planeIndex = weldPlane(plane);
}

void OptimizedPolyList::addPolyVertex(U32 index)
{
   if (index < points.size())
      indices.pushBack(index);
}

void OptimizedPolyList::endPoly()
{
   // Counts the indices added since beginPoly. Corners that welded together are repeated indices,
   // and each repeat counts.
   if (!polygons.empty())
      polygons.last().vertexCount = indices.size() - polygons.last().vertexStart;
}

const Plane3F &OptimizedPolyList::getPlaneByIndex(U32 index)
{
   return index < planes.size() ? planes[index] : NoPlane;
}

void OptimizedPolyList::clear()
{
   texGenRecords.clear();
   polygons.clear();
   points.clear();
   indices.clear();
   planes.clear();
   edges.clear();
}
