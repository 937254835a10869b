// A poly list that welds what it is given: points within 0.01 on every axis
// and planes whose normal components and d each differ by less than 0.01
// share one entry (the first stored match wins). Polygons are index runs;
// edge and texture-generation records are kept for the brush builder.
#pragma once
#include "collision/abstractPolyList.h"
#include "core/tVector.h"

class OptimizedPolyList : public AbstractPolyList
{
public:
   struct TexGen
   {
      U32 texture;
      F32 s[4];
      F32 t[4];
   };

   struct Poly
   {
      U32 planeIndex;
      CollisionObject *object;
      U32 material;
      U32 vertexStart;
      U32 vertexCount;
      U32 surfaceKey;
      U32 firstTexGen;
   };

   // Edge types: 0 not yet classified, 1 concave, 2 convex.
   struct Edge
   {
      U32 type;
      U32 vertex0;
      U32 vertex1;
      S32 face0;
      S32 face1;
   };

   Vector<TexGen> texGenRecords;
   Vector<Poly> polygons;
   Vector<Point3F> points;
   Vector<U32> indices;
   Vector<Plane3F> planes;
   Vector<Edge> edges;

   OptimizedPolyList();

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

private:
   // Index of the first stored plane that welds with plane (in list
   // space), storing it when none does.
   U32 weldPlane(const Plane3F &plane);
};
