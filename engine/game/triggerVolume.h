// What triggers and physical zones share of their volume: the polyhedron,
// the test whether an object lies in it and the box convex they give to
// collision working lists.
//
// The owner calls setPolyhedron (which answers the new object box), then
// setBaseTransform whenever its transform or scale change. contains asks
// the object for its polygons inside the owner's world box and clips them
// by the polyhedron's planes; an object that gives no polygons of its own
// (no collision geometry) is taken as its object box under its transform.
#pragma once
#include "collision/boxConvex.h"
#include "collision/convexPolyhedron.h"
#include "collision/earlyOutPolyList.h"

class SceneObject;

class TriggerVolume
{
public:
   const ConvexPolyhedron &getPolyhedron() const { return mPolyhedron; }
   /// Copies the polyhedron; answers its bounds (triggerPolyhedronBounds).
   Box3F setPolyhedron(const ConvexPolyhedron &polyhedron);
   /// worldToObject and the owner's scale: the clipping runs in the
   /// owner's unscaled object space.
   void setBaseTransform(const MatrixF &worldToObject, const Point3F &scale);
   /// False for an empty polyhedron.
   bool contains(SceneObject *object, const Box3F &ownerWorldBox);
   /// Adds one box convex of the owner's object box to querying's working
   /// list when box (world space) meets it and none of the owner's is there.
   static void collectBoxConvex(SceneObject *owner, const Box3F &box, Convex *querying);

private:
   ConvexPolyhedron mPolyhedron;
   EarlyOutPolyList mClipList;
};
