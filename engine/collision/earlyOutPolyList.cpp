#include "collision/earlyOutPolyList.h"

namespace
{
   const Plane3F NoPlane(0, 0, 1, 0);
}

EarlyOutPolyList::EarlyOutPolyList() : indices(100), earlyOut(false), normal(0, 0, 0)
{
}

bool EarlyOutPolyList::isEmpty() const
{
   return !earlyOut;
}

U32 EarlyOutPolyList::addPoint(const Point3F &p)
{
   if (earlyOut)
      return 0;
   ClippedPolyList::Vertex vertex;
   vertex.point = mapPoint(p);
   vertex.mask = clipPlaneMask(clipPlanes, vertex.point);
   vertices.pushBack(vertex);
   if (vertex.mask == 0)
      earlyOut = true;
   return vertices.size() - 1;
}

U32 EarlyOutPolyList::addPlane(const Plane3F &plane)
{
   polyPlanes.pushBack(mapPlane(plane));
   return polyPlanes.size() - 1;
}

void EarlyOutPolyList::beginPoly(U32 material, U32 surfaceKey)
{
   if (earlyOut)
      return;
   ConcretePolyList::Poly poly;
   poly.object = currentObject;
   poly.material = material;
   poly.vertexStart = indices.size();
   poly.vertexCount = 0;
   poly.surfaceKey = surfaceKey;
   polygons.pushBack(poly);
}

void EarlyOutPolyList::setPolyPlaneByIndex(U32 index)
{
   if (!earlyOut && !polygons.empty() && index < polyPlanes.size())
      polygons.last().plane = polyPlanes[index];
}

void EarlyOutPolyList::setPolyPlane(const Plane3F &plane)
{
   if (!earlyOut && !polygons.empty())
      polygons.last().plane = mapPlane(plane);
}

void EarlyOutPolyList::setPolyPlaneFromPoints(U32 a, U32 b, U32 c)
{
   U32 count = vertices.size();
   if (earlyOut || polygons.empty() || a >= count || b >= count || c >= count)
      return;
   polygons.last().plane.setFromPoints(vertices[a].point, vertices[b].point, vertices[c].point);
}

void EarlyOutPolyList::addPolyVertex(U32 index)
{
   if (!earlyOut && index < vertices.size())
      indices.pushBack(index);
}

void EarlyOutPolyList::endPoly()
{
   if (earlyOut || polygons.empty())
      return;
   ConcretePolyList::Poly &poly = polygons.last();
   ClipOutcome outcome =
      clipOpenPolygon(poly.plane, normal, vertices, indices, poly.vertexStart, clipPlanes, poly.vertexCount);
   if (outcome == ClipOutcome::Dropped)
      polygons.popBack();
   else if (outcome == ClipOutcome::Kept)
      earlyOut = true;
}

const Plane3F &EarlyOutPolyList::getPlaneByIndex(U32 index)
{
   return index < polyPlanes.size() ? polyPlanes[index] : NoPlane;
}

void EarlyOutPolyList::clear()
{
   polygons.clear();
   vertices.clear();
   indices.clear();
   polyPlanes.clear();
   earlyOut = false;
}
