// A poly list that keeps everything it is given, in list space.
//
// isEmpty answers whether any polygon arrived. Indices given to it are
// checked: a vertex or plane index out of range is ignored.
#pragma once
#include "collision/abstractPolyList.h"
#include "core/tVector.h"

class ConcretePolyList : public AbstractPolyList
{
public:
   struct Poly
   {
      Plane3F plane;
      CollisionObject *object;
      U32 material;
      U32 vertexStart;
      U32 vertexCount;
      U32 surfaceKey;
   };

   Vector<Poly> polygons;
   Vector<Point3F> points;
   Vector<U32> indices;
   Vector<Plane3F> planes;

   ConcretePolyList();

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
