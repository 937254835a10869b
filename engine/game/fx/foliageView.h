// FoliageView: the foliage replicator's own view frustum for one frame, cut
// at the foliage's farthest visible distance, and the walk of the quad-tree
// that lists the items of the leaves it sees.
//
// Invariants a caller must know:
// - setup runs once a frame before gather; the render list is emptied by
//   setup and holds the items of every visible leaf (an item in several
//   leaves appears more than once; the drawing marks it by frame).
// - The five planes face into the frustum: a box is culled only when it lies
//   wholly behind one of them.
#pragma once
#include "game/fx/foliageCell.h"
#include "math/mathBox.h"
#include "math/mathColor.h"
#include "math/mathPlane.h"

#include <vector>

class SceneState;

class FoliageView
{
public:
   /// The camera and the far corners of the state's view at farDistance.
   void setup(const SceneState &state, F32 farDistance);
   /// Whether the world box, taken into the replicator's object space and
   /// out again, may be seen.
   bool boxVisible(const Box3F &box, const MatrixF &renderTransform) const;
   /// Appends the items of every visible leaf below node; with debug draws
   /// each box met, green when seen and blue when culled.
   void gather(const FoliageCell &node, const MatrixF &renderTransform, bool debug);
   /// The box's six faces as line loops, its height scaled by debugBoxHeight.
   void drawCellBox(const Box3F &box, const ColorF &colour) const;

   void setDebugBoxHeight(F32 height) { mDebugBoxHeight = height; }
   const std::vector<FoliageBillboard *> &renderList() const { return mRenderList; }
   std::vector<FoliageBillboard *> &renderList() { return mRenderList; }
   const Point3F &getCameraPosition() const { return mCamera; }
   const Box3F &getBounds() const { return mBounds; }

private:
   bool boxVisible(const Box3F &box, const MatrixF &renderTransform, const MatrixF &worldToObject) const;
   void gatherNode(const FoliageCell &node, const MatrixF &renderTransform, const MatrixF &worldToObject,
                   bool debug);

   Point3F mCamera;
   Point3F mCorners[4];
   Box3F mBounds;
   Plane3F mPlanes[5];
   F32 mDebugBoxHeight = 1.0f;
   std::vector<FoliageBillboard *> mRenderList;
};
