// A poly list that only answers whether anything of its polygons lies
// inside a convex region, and stops doing work once it knows.
//
// The region, the facing filter and the clipping are those of
// ClippedPolyList. isEmpty answers true until a point inside every clip
// plane or a surviving polygon (with at least one corner) arrives; after
// that points are not stored (addPoint answers 0) and polygons are ignored.
#pragma once
#include "collision/clippedPolyList.h"
#include "collision/concretePolyList.h"

class EarlyOutPolyList : public AbstractPolyList
{
public:
   Vector<ConcretePolyList::Poly> polygons;
   Vector<ClippedPolyList::Vertex> vertices;
   Vector<U32> indices;
   bool earlyOut;
   Vector<Plane3F> polyPlanes;
   Vector<Plane3F> clipPlanes;
   Point3F normal;

   EarlyOutPolyList();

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

   void clear();
};
