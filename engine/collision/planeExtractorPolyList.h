// A poly list that keeps only the planes of the polygons it is given, into
// a caller's array, without repeats.
//
// A plane repeats an earlier one when the two lie within 100 units (by d)
// and their normals within about 20 degrees. The caller sets planeList
// before use; without it polygons are ignored. isEmpty answers whether the
// array holds any plane.
#pragma once
#include "collision/abstractPolyList.h"
#include "core/tVector.h"

class PlaneExtractorPolyList : public AbstractPolyList
{
public:
   Vector<Point3F> points;
   Vector<Plane3F> planes;
   Vector<Plane3F> *planeList;

   PlaneExtractorPolyList();

   bool isEmpty() const override;
   U32 addPoint(const Point3F &p) override;
   U32 addPlane(const Plane3F &plane) override;
   void beginPoly(U32 material, U32 surfaceKey) override;
   void setPolyPlaneByIndex(U32 index) override;
   void setPolyPlane(const Plane3F &plane) override;
   void setPolyPlaneFromPoints(U32 a, U32 b, U32 c) override;
   void addPolyVertex(U32 index) override;
   void endPoly() override;
   const Plane3F &getPlaneByIndex(U32 index) override;

private:
   // True while a polygon opened by beginPoly owns the array's last entry.
   bool mPolyOpen;
};
