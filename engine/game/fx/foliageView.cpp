/*
 * Finds the foliage items that one view can see. setup turns the scene state's camera and frustum
 * into a world-space pyramid, kept as five planes and an enclosing box. gather then walks the
 * quad-tree, tests each node it reaches against both and appends the items of the leaves that
 * pass. The pyramid stays as it is until the next setup, so the tests answer for the view last set
 * up.
 */
#include "game/fx/foliageView.h"

#include "platform/platformGL.h"
#include "sceneGraph/sceneState.h"
#include "sceneGraph/sgUtil.h"

#include <algorithm>

void FoliageView::setup(const SceneState &state, F32 farDistance)
{
   mRenderList.clear();
   mCamera = state.getCameraPosition();
   const F64 *frustum = state.getBaseZoneState().frustum;
   // The frustum's edges are measured at the near plane, so similar triangles carry them out to
   // farDistance: near 0.1 and far 100 give a scale of 1000, and a left edge of -0.1 becomes -100.
   const F32 scale = F32(farDistance / state.getNearPlane());
   const F32 left = F32(frustum[0]) * scale, right = F32(frustum[1]) * scale;
   const F32 bottom = F32(frustum[2]) * scale, top = F32(frustum[3]) * scale;
   mCorners[0].set(left, farDistance, top);
   mCorners[1].set(left, farDistance, bottom);
   mCorners[2].set(right, farDistance, top);
   mCorners[3].set(right, farDistance, bottom);
   MatrixF cameraToWorld = state.getModelview();
   cameraToWorld.fullInverse();
   // Starting from the camera puts the pyramid's tip inside the bounds; the loop adds the four far
   // corners.
   mBounds = Box3F(mCamera, mCamera);
   for (Point3F &corner : mCorners)
   {
      cameraToWorld.transformPoint(corner);
      mBounds.min.set(std::min(mBounds.min.x, corner.x), std::min(mBounds.min.y, corner.y),
                      std::min(mBounds.min.z, corner.z));
      mBounds.max.set(std::max(mBounds.max.x, corner.x), std::max(mBounds.max.y, corner.y),
                      std::max(mBounds.max.z, corner.z));
   }
   // Must follow the loop: the planes are tested in world space, so the corners have to be there
   // already, as mCamera is.
   SGUtil::buildPlanesFromCorners(mPlanes, mCamera, mCorners[0], mCorners[1], mCorners[2], mCorners[3]);
}

bool FoliageView::boxVisible(const Box3F &box, const MatrixF &renderTransform) const
{
   MatrixF worldToObject = renderTransform;
   worldToObject.fullInverse();
   return boxVisible(box, renderTransform, worldToObject);
}

bool FoliageView::boxVisible(const Box3F &box, const MatrixF &renderTransform, const MatrixF &worldToObject) const
{
   // A cheap rejection that spares the eight corner transforms below.
   if (!box.overlaps(mBounds))
      return false;
   // The box's corners in object space bound an object-aligned box there,
   // which the planes test in world space.
   Box3F inObject;
   // The bits of i choose the corner: 1 for x, 2 for y, 4 for z, so i = 5 is max x, min y, max z.
   for (U32 i = 0; i < 8; i++)
   {
      Point3F corner((i & 1) ? box.max.x : box.min.x, (i & 2) ? box.max.y : box.min.y,
                     (i & 4) ? box.max.z : box.min.z);
      worldToObject.transformPoint(corner);
      if (i == 0)
         inObject = Box3F(corner, corner);
      inObject.min.set(std::min(inObject.min.x, corner.x), std::min(inObject.min.y, corner.y),
                       std::min(inObject.min.z, corner.z));
      inObject.max.set(std::max(inObject.max.x, corner.x), std::max(inObject.max.y, corner.y),
                       std::max(inObject.max.z, corner.z));
   }
   Point3F centre = inObject.getCenter();
   renderTransform.transformPoint(centre);
   const Point3F axisX = renderTransform.getColumn(0).times((inObject.max.x - inObject.min.x) * 0.5f);
   const Point3F axisY = renderTransform.getColumn(1).times((inObject.max.y - inObject.min.y) * 0.5f);
   const Point3F axisZ = renderTransform.getColumn(2).times((inObject.max.z - inObject.min.z) * 0.5f);
   // A box can lie outside the frustum yet not wholly behind a single plane; it then passes, which
   // costs some drawing but loses no item.
   for (const Plane3F &plane : mPlanes)
      if (plane.whichSideOfBox(centre, axisX, axisY, axisZ) == -1)
         return false;
   return true;
}

// Inverts the transform once for the whole walk. It only appends, so gathers after the same setup
// add up in one list.
void FoliageView::gather(const FoliageCell &node, const MatrixF &renderTransform, bool debug)
{
   MatrixF worldToObject = renderTransform;
   worldToObject.fullInverse();
   gatherNode(node, renderTransform, worldToObject, debug);
}

void FoliageView::gatherNode(const FoliageCell &node, const MatrixF &renderTransform, const MatrixF &worldToObject,
                             bool debug)
{
   // A culled node ends the walk for its whole subtree, so its box must enclose everything below
   // it.
   if (!boxVisible(node.box, renderTransform, worldToObject))
   {
      if (debug)
         drawCellBox(node.box, ColorF(0, 0.1f, 1, 0.2f));
      return;
   }
   if (debug)
      drawCellBox(node.box, ColorF(0, 0.8f, 0.1f, 0.2f));
   if (node.level == 0)
   {
      mRenderList.insert(mRenderList.end(), node.items.begin(), node.items.end());
      return;
   }
   for (const FoliageCell *child : node.children)
      if (child)
         gatherNode(*child, renderTransform, worldToObject, debug);
}

void FoliageView::drawCellBox(const Box3F &box, const ColorF &colour) const
{
   const F32 x0 = box.min.x, y0 = box.min.y, z0 = box.min.z;
   // Only the top moves with the debug height: z from 10 to 30 at height 0.5 draws the top at 20.
   const F32 x1 = box.max.x, y1 = box.max.y, z1 = box.min.z + mDebugBoxHeight * (box.max.z - box.min.z);
   const Point3F faces[6][4] = {
      {{x0, y0, z0}, {x1, y0, z0}, {x1, y1, z0}, {x0, y1, z0}},   // bottom
      {{x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}},   // top
      {{x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}},   // front
      {{x0, y1, z0}, {x1, y1, z0}, {x1, y1, z1}, {x0, y1, z1}},   // back
      {{x0, y0, z0}, {x0, y1, z0}, {x0, y1, z1}, {x0, y0, z1}},   // left
      {{x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, {x1, y0, z1}},   // right
   };
   glColor4f(colour.red, colour.green, colour.blue, colour.alpha);
   for (const auto &face : faces)
   {
      glBegin(GL_LINE_LOOP);
      for (const Point3F &corner : face)
         glVertex3f(corner.x, corner.y, corner.z);
      glEnd();
   }
}
