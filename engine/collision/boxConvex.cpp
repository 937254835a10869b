/*
 * Answers support, contact feature and polygon queries for a box given by its centre and half
 * sizes. Corner numbers are bit patterns, and the face and neighbour tables depend on that
 * numbering, so they must change together. getFeatures works in object space and carries its
 * results through the matrix it is given, while getPolyList leaves scaling and transformation to
 * the list.
 */
#include "collision/boxConvex.h"
#include "collision/abstractPolyList.h"
#include "collision/collisionObject.h"
#include "collision/convexFeatureSet.h"
#include "math/mathPlane.h"
#include "math/mathRoutineTable.h"

#include <cmath>

const U32 boxFaceCorners[6][4] = {
   {0, 4, 5, 1},
   {0, 2, 6, 4},
   {3, 7, 6, 2},
   {3, 1, 5, 7},
   {0, 1, 3, 2},
   {4, 6, 7, 5},
};

namespace
{
   // Per face: the column of the transform its normal follows and the sign.
   const S32 FaceAxis[6] = {1, 0, 1, 0, 2, 2};
   const F32 FaceSign[6] = {-1, -1, 1, 1, -1, 1};

   // Per corner: the three neighbours a, b, c and the faces shared with
   // a and b, a and c, b and c.
   struct CornerNeighbours
   {
      U32 neighbour[3];
      U32 faceAB, faceAC, faceBC;
   };
   const CornerNeighbours CornerTable[8] = {
      {{1, 2, 4}, 4, 0, 1},
      {{0, 3, 5}, 4, 0, 3},
      {{0, 3, 6}, 4, 1, 2},
      {{1, 2, 7}, 4, 3, 2},
      {{0, 5, 6}, 0, 1, 5},
      {{1, 4, 7}, 0, 3, 5},
      {{2, 4, 7}, 1, 2, 5},
      {{3, 5, 6}, 3, 2, 5},
   };

   const F32 OnPlaneTolerance = 0.1f;
}

BoxConvex::BoxConvex()
{
}

Point3F BoxConvex::getCorner(U32 index) const
{
   return Point3F(center.x + ((index & 1) ? halfSize.x : -halfSize.x),
                  center.y + ((index & 2) ? halfSize.y : -halfSize.y),
                  center.z + ((index & 4) ? halfSize.z : -halfSize.z));
}

Point3F BoxConvex::getSupportPoint(const VectorF &d)
{
   // A zero component picks the positive side, the same tie rule getFeatures uses to choose its
   // corner.
   return Point3F(center.x + (d.x >= 0.0f ? halfSize.x : -halfSize.x),
                  center.y + (d.y >= 0.0f ? halfSize.y : -halfSize.y),
                  center.z + (d.z >= 0.0f ? halfSize.z : -halfSize.z));
}

void BoxConvex::getFeatures(const MatrixF &matrix, const VectorF &direction, ConvexFeatureSet *set)
{
   set->material = 0;
   set->object = object;

   // The furthest corner is found first, then its neighbours are tested against the plane through
   // it. For direction (0, 0, 1) the ties give corner 7, with neighbours 3, 5 and 6. On a box of
   // height 2, corner 3 lies 2 below the plane while 5 and 6 lie on it, so mask is 6 and faceBC
   // gives face 5, the +z face.
   U32 v = (direction.x >= 0.0f ? 1 : 0) + (direction.y >= 0.0f ? 2 : 0) + (direction.z >= 0.0f ? 4 : 0);
   VectorF normal = direction;
   // Unit length makes distanceTo a true distance, which OnPlaneTolerance is compared with.
   mathNormalize3F(normal);
   Plane3F plane;
   plane.setFromPointNormal(getCorner(v), normal);

   const CornerNeighbours &corner = CornerTable[v];
   U32 mask = 0;
   for (U32 i = 0; i < 3; i++)
      if (std::fabs(plane.distanceTo(getCorner(corner.neighbour[i]))) < OnPlaneTolerance)
         mask |= 1u << i;

   auto addPoint = [&](U32 cornerIndex) {
      Point3F p;
      matrix.transformPointTo(getCorner(cornerIndex), p);
      set->vertices.pushBack(p);
   };

   // The set may already hold vertices, so edges and faces are numbered from its present size.
   U32 first = set->vertices.size();
   switch (mask)
   {
   case 0:
      addPoint(v);
      return;
   case 1:
   case 2:
   case 4:
   {
      addPoint(v);
      addPoint(corner.neighbour[mask == 1 ? 0 : mask == 2 ? 1 : 2]);
      FeatureEdge edge = {{first, first + 1}};
      set->edges.pushBack(edge);
      return;
   }
   case 3:
   case 5:
   case 6:
   {
      U32 face = mask == 3 ? corner.faceAB : mask == 5 ? corner.faceAC : corner.faceBC;
      for (U32 i = 0; i < 4; i++)
         addPoint(boxFaceCorners[face][i]);
      for (U32 i = 0; i < 4; i++)
      {
         FeatureEdge edge = {{first + i, first + (i + 1) % 4}};
         set->edges.pushBack(edge);
      }
      VectorF faceNormal = matrix.getColumn(FaceAxis[face]).times(FaceSign[face]);
      // The quad is split into triangles 0-1-2 and 0-2-3, which keep its winding and share one
      // normal.
      FeatureFace triangle = {faceNormal, {first, first + 1, first + 2}};
      set->faces.pushBack(triangle);
      triangle.vertex[1] = first + 2;
      triangle.vertex[2] = first + 3;
      set->faces.pushBack(triangle);
      return;
   }
   default:
      // Every neighbour on the plane: the piece has no extent to offer.
      return;
   }
}

void BoxConvex::getPolyList(AbstractPolyList *list)
{
   // The virtual getObjectTransform lets OrthoBoxConvex reuse this method with its own transform.
   // It must be set before the corners are added, since they are passed unscaled in object space.
   list->setTransform(&getObjectTransform(), getObjectScale());
   list->currentObject = object;

   U32 base = list->addPoint(getCorner(0));
   for (U32 i = 1; i < 8; i++)
      list->addPoint(getCorner(i));

   for (U32 face = 0; face < 6; face++)
   {
      const U32 *corners = boxFaceCorners[face];
      list->beginPoly(0, face);
      for (U32 i = 0; i < 4; i++)
         list->addPolyVertex(base + corners[i]);
      list->setPolyPlaneFromPoints(base + corners[0], base + corners[1], base + corners[2]);
      list->endPoly();
   }
}

OrthoBoxConvex::OrthoBoxConvex()
{
   kind = BoxConvexKind;
}

const MatrixF &OrthoBoxConvex::getObjectTransform()
{
   // The qualified call avoids recursion into this override. Only the translation entries are
   // copied, and the returned reference is to a member that the next call rewrites.
   const MatrixF &owner = Convex::getObjectTransform();
   orthoTransform.m[3] = owner.m[3];
   orthoTransform.m[7] = owner.m[7];
   orthoTransform.m[11] = owner.m[11];
   return orthoTransform;
}
