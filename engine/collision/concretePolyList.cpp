/*
 * Stores polygons whole in list space, without clipping or dropping any. Points, planes and corner
 * indices go into shared arrays, and each polygon names its run of indices by start and length. A
 * run is measured only at endPoly, so a polygon's corners must all be added between its beginPoly
 * and endPoly.
 */
#include "collision/concretePolyList.h"

namespace
{
   const Plane3F NoPlane(0, 0, 1, 0);
}

ConcretePolyList::ConcretePolyList() : indices(100)
{
}

bool ConcretePolyList::isEmpty() const
{
   return polygons.empty();
}

U32 ConcretePolyList::addPoint(const Point3F &p)
{
   points.pushBack(mapPoint(p));
   return points.size() - 1;
}

U32 ConcretePolyList::addPlane(const Plane3F &plane)
{
   planes.pushBack(mapPlane(plane));
   return planes.size() - 1;
}

void ConcretePolyList::beginPoly(U32 material, U32 surfaceKey)
{
   Poly poly;
   poly.object = currentObject;
   poly.material = material;
   poly.vertexStart = indices.size();
   poly.vertexCount = 0;
   poly.surfaceKey = surfaceKey;
   polygons.pushBack(poly);
}

void ConcretePolyList::setPolyPlaneByIndex(U32 index)
{
   // A bad index leaves the polygon's plane unchanged.
   if (!polygons.empty() && index < planes.size())
      polygons.last().plane = planes[index];
}

void ConcretePolyList::setPolyPlane(const Plane3F &plane)
{
   if (!polygons.empty())
      polygons.last().plane = mapPlane(plane);
}

void ConcretePolyList::setPolyPlaneFromPoints(U32 a, U32 b, U32 c)
{
   U32 count = points.size();
   if (polygons.empty() || a >= count || b >= count || c >= count)
      return;
   polygons.last().plane.setFromPoints(points[a], points[b], points[c]);
}

void ConcretePolyList::addPolyVertex(U32 index)
{
   // An unknown point is skipped silently, so the polygon ends up with fewer corners.
   if (index < points.size())
      indices.pushBack(index);
}

void ConcretePolyList::endPoly()
{
   if (!polygons.empty())
      polygons.last().vertexCount = indices.size() - polygons.last().vertexStart;
}

const Plane3F &ConcretePolyList::getPlaneByIndex(U32 index)
{
   return index < planes.size() ? planes[index] : NoPlane;
}

void ConcretePolyList::clear()
{
   // Indices handed out earlier are void after this, while the transform and current object
   // remain.
   polygons.clear();
   points.clear();
   indices.clear();
   planes.clear();
}
