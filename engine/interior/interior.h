// Interior: the brush-built geometry of one detail level of an interior.
// So far it holds what the ambient sampling reads: surfaces (a run of
// winding entries and a plane, maybe flipped), winding entries (point
// indices), points and planes. Indices come from files and are checked by
// every reader: getSurfacePlane and the winding accessors refuse ones
// outside their arrays.
#pragma once
#include "core/tVector.h"
#include "math/mathPlane.h"
#include "platform/types.h"

class Interior
{
public:
   struct Surface
   {
      U32 windingStart;
      U32 windingCount;
      U32 planeIndex;
      bool planeFlipped;
   };

   Vector<Surface> mSurfaces;
   Vector<U32> mWindings;
   Vector<Point3F> mPoints;
   Vector<Plane3F> mPlanes;

   // The surface's plane with its flip applied; false for a bad index.
   bool getSurfacePlane(U32 surface, Plane3F &plane) const;
   // The point a winding entry names; false for a bad entry or point.
   bool getWindingPoint(U32 winding, Point3F &point) const;
};
