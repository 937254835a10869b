// The polygon sink: whatever has collision or shadow geometry describes it
// to a poly list as points, planes and polygons that refer to them by index.
//
// One polygon is: beginPoly, one addPolyVertex per corner in winding order
// (clockwise seen from outside), one of the three plane setters, endPoly.
// Points and planes come before or between polygons and are shared by index.
// Every incoming point is scaled component-wise by `scale` and carried by
// `matrix` (baseMatrix x the last setTransform); planes go through the
// matching ScaledPlaneTransform. Each subclass decides what it keeps.
#pragma once
#include "math/mathBox.h"
#include "math/mathMatrix.h"
#include "math/mathPlane.h"
#include "math/scaledPlaneTransform.h"
#include "platform/types.h"

class CollisionObject;

class AbstractPolyList
{
public:
   CollisionObject *currentObject;
   MatrixF baseMatrix;
   MatrixF objectMatrix;
   MatrixF matrix;
   Point3F scale;
   ScaledPlaneTransform planeTransform;
   bool hasFacingNormal;
   Point3F facingNormal;

   AbstractPolyList();
   virtual ~AbstractPolyList();

   virtual bool isEmpty() const = 0;
   virtual U32 addPoint(const Point3F &p) = 0;
   virtual U32 addPlane(const Plane3F &plane) = 0;
   virtual void beginPoly(U32 material, U32 surfaceKey) = 0;
   virtual void setPolyPlaneByIndex(U32 index) = 0;
   virtual void setPolyPlane(const Plane3F &plane) = 0;
   virtual void setPolyPlaneFromPoints(U32 a, U32 b, U32 c) = 0;
   virtual void addPolyVertex(U32 index) = 0;
   virtual void endPoly() = 0;
   // A volume the list works in (none here).
   virtual bool getVolumeMapping(MatrixF &mapping, Box3F &box);
   // Whether a plane faces against the facing normal (always, without one).
   virtual bool acceptsPlaneIndex(U32 index);
   virtual bool acceptsPlane(const Plane3F &plane);
   virtual const Plane3F &getPlaneByIndex(U32 index) = 0;

   void setTransform(const MatrixF *transform, const Point3F &inScale);
   void setFacingNormal(const Point3F &normal);
   // The eight corners and six faces (surface keys 0 to 5) of box.
   void addBox(const Box3F &box);

protected:
   // p scaled and carried into list space.
   Point3F mapPoint(const Point3F &p) const;
   Plane3F mapPlane(const Plane3F &plane) const;
   bool facesAway(const Plane3F &listPlane) const;
};
