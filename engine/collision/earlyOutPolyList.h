// A poly list that only answers whether anything of its polygons lies
// inside a convex region, and stops doing work once it knows.
//
// The region, the facing filter and the clipping are those of
// ClippedPolyList, whose storage it uses. isEmpty answers true until a
// point inside every clip plane or a surviving polygon (with at least one
// corner) arrives; after that points are not stored (addPoint answers 0)
// and polygons are ignored.
#pragma once
#include "collision/clippedPolyList.h"

class EarlyOutPolyList : public ClippedPolyList
{
public:
   bool earlyOut;

   EarlyOutPolyList();

   bool isEmpty() const override;
   U32 addPoint(const Point3F &p) override;
   void beginPoly(U32 material, U32 surfaceKey) override;
   void setPolyPlaneByIndex(U32 index) override;
   void setPolyPlane(const Plane3F &plane) override;
   void setPolyPlaneFromPoints(U32 a, U32 b, U32 c) override;
   void addPolyVertex(U32 index) override;
   void endPoly() override;

   void clear();
};
