// InteriorConvex: one convex hull of an interior's detail level 0 as a piece
// for convex collision. Main hulls have their index; vehicle hulls (the
// separate set only vehicles collide with) the bitwise complement of
// theirs, so vehicle hull indices are negative.
//
// Feature and polygon strings come from the file; they are walked inside
// their lists: a string that runs past its list or names a point past its
// hull's ends that hull's part with a console error.
#pragma once
#include "collision/convex.h"
#include "math/mathBox.h"

class Interior;

class InteriorConvex : public Convex
{
public:
   InteriorConvex();

   Box3F getBoxInTransform(const MatrixF &matrix, const Point3F &scale) override;
   Point3F getSupportPoint(const VectorF &direction) override;
   void getFeatures(const MatrixF &matrix, const VectorF &direction, ConvexFeatureSet *set) override;
   void getPolyList(AbstractPolyList *list) override;

   bool isVehicleHull() const { return hullIndex < 0; }

   Interior *interior;
   S32 hullIndex;
   Box3F box;

private:
   // The hull's position of the point farthest along direction (the first
   // of equals), -1 for a hull without points.
   S32 supportPosition(const VectorF &direction) const;
};

class SceneObject;

// Adds to the querying convex's working list, once each, the hulls of the
// level (placed by owner: its transform and scale) whose bounds meet the
// world box; vehicles take the vehicle hulls when the level has them. The
// new pieces join the owner's ring.
void collectInteriorConvexes(SceneObject *owner, Interior *interior, Convex *ring, const Box3F &box,
                             Convex *querying);
