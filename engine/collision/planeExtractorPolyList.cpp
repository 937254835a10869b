/*
 * Collects one plane per polygon into the array that planeList points at. beginPoly appends a
 * placeholder entry, the setPolyPlane calls overwrite that last entry, and endPoly removes it
 * again when an earlier entry is close enough. Points and planes go through mapPoint and mapPlane
 * as they are added, and neither array is cleared here, so the returned indices keep their meaning
 * from one polygon to the next.
 */
#include "collision/planeExtractorPolyList.h"

#include <cmath>

namespace
{
   const Plane3F NoPlane(0, 0, 1, 0);
   const F32 RepeatDistance = 100.0f;
   // A dot product of unit normals above this means an angle below about 20 degrees.
   const F32 RepeatCosine = 0.9396900f;
}

PlaneExtractorPolyList::PlaneExtractorPolyList() : planeList(nullptr), mPolyOpen(false)
{
}

bool PlaneExtractorPolyList::isEmpty() const
{
   return !planeList || planeList->empty();
}

U32 PlaneExtractorPolyList::addPoint(const Point3F &p)
{
   points.pushBack(mapPoint(p));
   return points.size() - 1;
}

U32 PlaneExtractorPolyList::addPlane(const Plane3F &plane)
{
   planes.pushBack(mapPlane(plane));
   return planes.size() - 1;
}

void PlaneExtractorPolyList::beginPoly(U32, U32)
{
   mPolyOpen = planeList != nullptr;
   if (mPolyOpen)
      planeList->pushBack(NoPlane);
}

void PlaneExtractorPolyList::setPolyPlaneByIndex(U32 index)
{
   if (mPolyOpen && index < planes.size())
      planeList->last() = planes[index];
}

void PlaneExtractorPolyList::setPolyPlane(const Plane3F &plane)
{
   if (mPolyOpen)
      planeList->last() = mapPlane(plane);
}

void PlaneExtractorPolyList::setPolyPlaneFromPoints(U32 a, U32 b, U32 c)
{
   U32 count = points.size();
   // The stored points were mapped by addPoint, so the resulting plane is not mapped again.
   if (mPolyOpen && a < count && b < count && c < count)
      planeList->last().setFromPoints(points[a], points[b], points[c]);
}

void PlaneExtractorPolyList::addPolyVertex(U32)
{
}

void PlaneExtractorPolyList::endPoly()
{
   if (!mPolyOpen)
      return;
   mPolyOpen = false;
   Vector<Plane3F> &list = *planeList;
   const Plane3F &newest = list.last();
   // Stopping before the last entry keeps the new plane from matching itself; a sole entry is kept
   // uncompared.
   for (U32 i = 0; i + 1 < list.size(); i++)
   {
      const Plane3F &earlier = list[i];
      if (std::fabs(earlier.d - newest.d) < RepeatDistance &&
          mathDot(earlier.getNormal(), newest.getNormal()) > RepeatCosine)
      {
         list.popBack();
         return;
      }
   }
}

const Plane3F &PlaneExtractorPolyList::getPlaneByIndex(U32 index)
{
   return index < planes.size() ? planes[index] : NoPlane;
}
