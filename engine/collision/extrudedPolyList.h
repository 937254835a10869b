// The earliest contacts of a convex polyhedron swept along a displacement.
//
// extrude sweeps every face that moves forward into a prism bounded by the
// face (behind it counts as outside) and side planes through its edges;
// each polygon emitted into the list is clipped to those prisms, and the
// face that reaches it first gives a time of impact as a fraction of the
// move. The attached contact list keeps the contacts at the earliest time
// (hits within 1e-4 of it join them), its t and the highest z touched
// there. A query: setFromBox, extrude, setVelocity, setContactList, emit
// polygons, clampContactTime. At most 32 prism planes take part (a box
// needs 24); without a contact list attached polygons are ignored.
#pragma once
#include "collision/abstractPolyList.h"
#include "collision/clippedPolyList.h"
#include "collision/collision.h"
#include "collision/convexPolyhedron.h"

class ExtrudedPolyList : public AbstractPolyList
{
public:
   struct ExtrudedFace
   {
      bool active;
      Plane3F plane;
      F32 faceDot;
      U32 planeMask;
      F32 polyDot;
      F32 time;
      Point3F point;
      F32 height;
   };

   Vector<ClippedPolyList::Vertex> vertices;
   Vector<U32> polyIndices;
   Vector<ExtrudedFace> extrudedFaces;
   Vector<Plane3F> planes;
   VectorF velocity;
   VectorF normalizedVelocity;
   Plane3F polyPlane;
   CollisionObject *polyObject;
   U32 polyMaterial;
   CollisionContactList *contactList;
   Vector<Plane3F> polyPlanes;

   ExtrudedPolyList();

   void extrude(const ConvexPolyhedron &polyhedron, const VectorF &displacement);
   void setVelocity(const VectorF &inVelocity);
   void setContactList(CollisionContactList *list);
   void clampContactTime();
   // Debug drawing through the GL binding: a yellow line from each contact
   // of the attached list along its normal, one unit long.
   void render() const;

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
   bool testFace(ExtrudedFace &face);
   void addSweepPlane(const Plane3F &plane);
};
