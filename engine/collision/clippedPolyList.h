// A poly list that keeps the part of its polygons inside a convex region.
//
// The region is clipPlanes: a point is outside plane k when n . p + d > 0,
// and its vertex mask has bit k set (at most 32 planes take part; planes
// past the 32nd are not tested). Polygons outside one plane are dropped,
// polygons that cross planes are cut, and with a non-zero `normal` polygons
// whose plane faces along it are dropped first. clear() empties the
// geometry and keeps the region, so one list serves object after object.
#pragma once
#include "collision/abstractPolyList.h"
#include "core/tVector.h"

class ClippedPolyList : public AbstractPolyList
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
      U32 occludes;
   };

   struct Vertex
   {
      Point3F point;
      U32 mask;
   };

   Vector<Poly> polygons;
   Vector<Vertex> vertices;
   Vector<U32> indices;
   Vector<Plane3F> polyPlanes;
   Vector<Plane3F> clipPlanes;
   Point3F normal;

   // Copied into each new polygon's occludes; the shadow code sets it
   // while an object emits its polygons.
   static bool newPolysOcclude;

   ClippedPolyList();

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
   // Replaces the clip planes with the six faces of box, in the order -x,
   // +y, +x, -y, -z, +z.
   void setClipBox(const Box3F &box);
   // Debug drawing through the GL binding: each polygon filled in
   // translucent red, then outlined in grey. Leaves culling off.
   void render();
};

// The mask of p against the clip planes.
U32 clipPlaneMask(const Vector<Plane3F> &clipPlanes, const Point3F &p);

// Clips the polygon whose corners are indices[vertexStart..] to the region,
// appending the vertices made on plane crossings. On success the final ring
// lies at vertexStart, indices ends with it and vertexCount is its length;
// false when the polygon lies outside (indices is cut back to vertexStart).
bool clipPolygonRing(Vector<ClippedPolyList::Vertex> &vertices, Vector<U32> &indices, U32 vertexStart,
                     const Vector<Plane3F> &clipPlanes, U32 &vertexCount);

// What endPoly made of the open polygon.
enum class ClipOutcome
{
   Dropped,   // facing along the normal or outside; indices cut back to vertexStart
   NoCorners, // nothing to clip; left as it is
   Kept,      // clipped, vertexCount holds its ring length
};

// The endPoly step shared by the clipping lists: drops the open polygon at
// indices[vertexStart..] when plane faces along a non-zero normal, else
// clips its ring to the region. The caller pops a dropped polygon.
ClipOutcome clipOpenPolygon(const Plane3F &plane, const Point3F &normal, Vector<ClippedPolyList::Vertex> &vertices,
                            Vector<U32> &indices, U32 vertexStart, const Vector<Plane3F> &clipPlanes,
                            U32 &vertexCount);
