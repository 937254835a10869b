#include "interior/interior.h"

bool Interior::getSurfacePlane(U32 surface, Plane3F &plane) const
{
   if (surface >= mSurfaces.size() || mSurfaces[surface].planeIndex >= mPlanes.size())
      return false;
   plane = mPlanes[mSurfaces[surface].planeIndex];
   if (mSurfaces[surface].planeFlipped)
      plane = Plane3F(-plane.x, -plane.y, -plane.z, -plane.d);
   return true;
}

bool Interior::getWindingPoint(U32 winding, Point3F &point) const
{
   if (winding >= mWindings.size() || mWindings[winding] >= mPoints.size())
      return false;
   point = mPoints[mWindings[winding]];
   return true;
}
