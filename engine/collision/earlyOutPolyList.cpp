/*
 * Each emit call passes to ClippedPolyList only while the earlyOut flag is down, and two places
 * raise it: addPoint, for a point inside every clip plane, and endPoly, for a polygon that
 * survives clipping. Once up, it stays up until clear.
 */
#include "collision/earlyOutPolyList.h"

EarlyOutPolyList::EarlyOutPolyList() : earlyOut(false)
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
   U32 index = ClippedPolyList::addPoint(p);
   if (vertices[index].mask == 0)
      earlyOut = true;
   return index;
}

void EarlyOutPolyList::beginPoly(U32 material, U32 surfaceKey)
{
   if (!earlyOut)
      ClippedPolyList::beginPoly(material, surfaceKey);
}

void EarlyOutPolyList::setPolyPlaneByIndex(U32 index)
{
   if (!earlyOut)
      ClippedPolyList::setPolyPlaneByIndex(index);
}

void EarlyOutPolyList::setPolyPlane(const Plane3F &plane)
{
   if (!earlyOut)
      ClippedPolyList::setPolyPlane(plane);
}

void EarlyOutPolyList::setPolyPlaneFromPoints(U32 a, U32 b, U32 c)
{
   if (!earlyOut)
      ClippedPolyList::setPolyPlaneFromPoints(a, b, c);
}

void EarlyOutPolyList::addPolyVertex(U32 index)
{
   if (!earlyOut)
      ClippedPolyList::addPolyVertex(index);
}

void EarlyOutPolyList::endPoly()
{
   if (earlyOut || polygons.empty())
      return;
   Poly &poly = polygons.last();
   ClipOutcome outcome =
      clipOpenPolygon(poly.plane, normal, vertices, indices, poly.vertexStart, clipPlanes, poly.vertexCount);
   // Only Kept settles the answer; a dropped polygon is removed, and another outcome leaves the
   // flag down, so that later polygons are still tested.
   if (outcome == ClipOutcome::Dropped)
      polygons.popBack();
   else if (outcome == ClipOutcome::Kept)
      earlyOut = true;
}

void EarlyOutPolyList::clear()
{
   ClippedPolyList::clear();
   earlyOut = false;
}
