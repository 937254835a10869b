// ShapeBaseConvex: one collision-detail hull of a shape-based object, the
// convex piece that physics and triggers meet it through (kind 4).
//
// A piece belongs to its owner's ring and lives while some working list
// holds it. Its geometry is the convex hull of the detail's meshes (the
// shape's DetailHull, made once per shape), in the space of the node that
// carries the detail, so the piece follows that node as the shape animates.
//
// Invariants a caller must know:
// - hullIndex names an entry of the owner's datablock's collision details;
//   a piece whose owner lost that detail (a new datablock) answers nothing.
// - The object transform is the explicit transform (or the owner's) times
//   the node's; the world box leaves the node out.
//
// The hull helpers below serve every convex built on a shape's detail hull
// (shape-based objects here, static scenery in game/tsStatic.h).
#pragma once
#include "collision/convex.h"
#include "math/mathBox.h"
#include "math/mathMatrix.h"
#include "ts/tsShape.h"

class ShapeBase;

/// The hull vertex farthest along direction (the first of equals); the hull
/// has at least one vertex. A convex hull of more than a few dozen vertices
/// is climbed from the start vertex (a near answer, such as the last one,
/// makes it quick), any other scanned.
S32 hullSupportVertex(const TSShape::DetailHull &hull, const VectorF &direction, S32 start = 0);
/// The neighbourhood of the hull's vertex nearest direction into set: its
/// vertices through matrix, its edges, its faces with normals rotated by it.
void addHullFeatures(const TSShape::DetailHull &hull, const MatrixF &matrix, const VectorF &direction,
                     ConvexFeatureSet *set);
/// The node of the first object of the detail's sub-shape that has a mesh
/// at that detail, -1 when none.
S32 hullNode(const TSShape &shape, S32 detail);

class ShapeBaseConvex : public Convex
{
public:
   ShapeBaseConvex();

   const MatrixF &getObjectTransform() override;
   /// box scaled component-wise, then bounded in matrix's space.
   Box3F getBoxInTransform(const MatrixF &matrix, const Point3F &scale) override;
   Box3F getWorldBox() override;
   /// The hull vertex farthest along direction (the first of equals).
   Point3F getSupportPoint(const VectorF &direction) override;
   /// The support vertex's neighbourhood: its vertices, edges and faces,
   /// through matrix.
   void getFeatures(const MatrixF &matrix, const VectorF &direction, ConvexFeatureSet *set) override;
   /// The detail's polygons under the owner's transform and scale.
   void getPolyList(AbstractPolyList *list) override;

   ShapeBase *shapeBase;
   S32 hullIndex;
   Box3F box;
   /// The instance node carrying the hull, -1 for none.
   S32 node;
   /// An explicit object transform, or null for the owner's.
   const MatrixF *transform;

private:
   /// The shape detail level of the hull, -1 when the owner has none.
   S32 detail() const;

   /// The last support vertex, where the next search starts.
   S32 supportHint;
};
