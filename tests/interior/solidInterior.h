// Test and benchmark helper: an interior level made of solid axis-aligned
// boxes, built straight into an Interior's lists the way a compiled file
// holds them: per box 8 vertices, 6 outward planes and surfaces (4-position
// strips), a solid leaf, a hull with one feature string for every point
// (the whole box) and a poly string; over all boxes a BSP of axis splits
// with a chain of the box's planes at each single box, the hull grid and the
// bounding box. Empty leaves are the outside (zone 0).
#pragma once
#include "interior/interior.h"

#include <algorithm>
#include <vector>

namespace solidInterior
{
   // The 4 corners (bits: x, y, z of the box) of each face, going round
   // clockwise seen from outside; faces in the order -x, +x, -y, +y, -z, +z.
   inline const U32 (&faceLoop(U32 face))[4]
   {
      static const U32 loops[6][4] = {{0, 2, 6, 4}, {1, 5, 7, 3}, {0, 4, 5, 1},
                                      {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 6, 7, 5}};
      return loops[face];
   }

   inline Plane3F facePlane(const Box3F &box, U32 face)
   {
      const F32 sign = (face & 1) ? 1.0f : -1.0f;
      const U32 axis = face / 2;
      const F32 at = axis == 0 ? ((face & 1) ? box.max.x : box.min.x)
                               : (axis == 1 ? ((face & 1) ? box.max.y : box.min.y)
                                            : ((face & 1) ? box.max.z : box.min.z));
      Point3F n(axis == 0 ? sign : 0.0f, axis == 1 ? sign : 0.0f, axis == 2 ? sign : 0.0f);
      return Plane3F(n.x, n.y, n.z, -sign * at);
   }

   class Builder
   {
   public:
      explicit Builder(Interior &target) : mInterior(target) {}

      // One solid box with every surface of the given texture index.
      void addBox(const Box3F &box, U16 texture = 0)
      {
         Interior &in = mInterior;
         const U32 firstVertex = in.vertices.size();
         for (U32 i = 0; i < 8; i++)
            in.vertices.pushBack({Point3F((i & 1) ? box.max.x : box.min.x, (i & 2) ? box.max.y : box.min.y,
                                          (i & 4) ? box.max.z : box.min.z),
                                  0.0f});
         const U32 firstPlane = in.planes.size();
         const U32 firstSurface = in.surfaces.size();
         for (U32 f = 0; f < 6; f++)
         {
            in.planes.pushBack(facePlane(box, f));
            Interior::Surface surface = {};
            surface.windingStart = in.windings.size();
            surface.windingCount = 4;
            surface.planeRef = U16(firstPlane + f);
            surface.textureIndex = texture;
            surface.outlineMask = 0xFFFFFFFFu;
            // The strip L0, L1, L3, L2 has the outline L0, L1, L2, L3.
            const U32(&loop)[4] = faceLoop(f);
            for (U32 k : {0u, 1u, 3u, 2u})
               in.windings.pushBack(firstVertex + loop[k]);
            in.surfaces.pushBack(surface);
         }

         Interior::SolidLeaf leaf = {in.solidLeafSurfaceRefs.size(), 6};
         for (U32 f = 0; f < 6; f++)
            in.solidLeafSurfaceRefs.pushBack(firstSurface + f);
         in.solidLeaves.pushBack(leaf);

         Interior::ConvexHull hull = {};
         hull.minX = box.min.x;
         hull.maxX = box.max.x;
         hull.minY = box.min.y;
         hull.maxY = box.max.y;
         hull.minZ = box.min.z;
         hull.maxZ = box.max.z;
         hull.pointStart = in.hullPoints.size();
         hull.pointCount = 8;
         hull.surfaceStart = in.hullSurfaceRefs.size();
         hull.surfaceCount = 6;
         hull.planeStart = in.hullPlaneRefs.size();
         hull.polyPlaneStart = in.polyPlaneRefs.size();
         hull.polyPointStart = in.polyPointRefs.size();
         hull.polyStringStart = in.polyStrings.size();
         const U32 featureOffset = in.hullFeatureStrings.size();
         for (U32 i = 0; i < 8; i++)
         {
            in.hullPoints.pushBack(firstVertex + i);
            in.hullFeatureOffsets.pushBack(featureOffset);
            in.polyPointRefs.pushBack(firstVertex + i);
         }
         for (U32 f = 0; f < 6; f++)
         {
            in.hullSurfaceRefs.pushBack(firstSurface + f);
            in.hullPlaneRefs.pushBack(U16(firstPlane + f));
            in.polyPlaneRefs.pushBack(U16(firstPlane + f));
         }
         // Feature string: all points, the 12 edges, the 6 faces.
         Vector<U8> &features = in.hullFeatureStrings;
         features.pushBack(8);
         for (U8 i = 0; i < 8; i++)
            features.pushBack(i);
         features.pushBack(12);
         for (U8 i = 0; i < 8; i++)
            for (U8 bit = 1; bit < 8; bit <<= 1)
               if (!(i & bit))
               {
                  features.pushBack(i);
                  features.pushBack(U8(i | bit));
               }
         features.pushBack(6);
         for (U8 f = 0; f < 6; f++)
         {
            features.pushBack(4);
            features.pushBack(f);
            for (U32 k = 0; k < 4; k++)
               features.pushBack(U8(faceLoop(f)[k]));
         }
         // Poly string: plane i has mask bit i.
         Vector<U8> &poly = in.polyStrings;
         poly.pushBack(6);
         for (U8 f = 0; f < 6; f++)
            poly.pushBack(U8(1 << f));
         poly.pushBack(0);
         poly.pushBack(8);
         for (U32 i = 0; i < 8; i++)
         {
            U8 mask = 0;
            for (U32 f = 0; f < 6; f++)
               for (U32 k = 0; k < 4; k++)
                  if (faceLoop(f)[k] == i)
                     mask |= U8(1 << f);
            poly.pushBack(mask);
         }
         poly.pushBack(6);
         for (U8 f = 0; f < 6; f++)
         {
            poly.pushBack(4);
            poly.pushBack(U8(1 << f));
            poly.pushBack(f);
            for (U32 k = 0; k < 4; k++)
            {
               poly.pushBack(0);
               poly.pushBack(U8(faceLoop(f)[k]));
            }
         }
         in.convexHulls.pushBack(hull);
         mBoxes.push_back(box);
      }

      // The BSP, the grid and the bounds over every box added.
      void finish()
      {
         Interior &in = mInterior;
         Box3F bounds = mBoxes.empty() ? Box3F(0, 0, 0, 0, 0, 0) : mBoxes[0];
         for (const Box3F &box : mBoxes)
         {
            bounds.min.componentMin(box.min);
            bounds.max.componentMax(box.max);
         }
         in.boundingBox = bounds;
         in.bspNodes.clear();
         std::vector<U32> all;
         for (U32 i = 0; i < mBoxes.size(); i++)
            all.push_back(i);
         // Node 0 must be the root: reserve it, then fill it in.
         in.bspNodes.pushBack({0, 0, 0, 0});
         const U16 root = build(all);
         if (root & Interior::LeafBit)
         {
            in.planes.pushBack(Plane3F(0, 0, 1, 0));
            in.bspNodes[0] = {U16(in.planes.size() - 1), root, root, 0};
         }
         else
            in.bspNodes[0] = in.bspNodes[root];

         // Grid over the bounds, 16 x 16 in x and y.
         const F32 cellX = (bounds.max.x - bounds.min.x) / 16.0f, cellY = (bounds.max.y - bounds.min.y) / 16.0f;
         in.hullGridRefs.clear();
         for (U32 x = 0; x < 16; x++)
            for (U32 y = 0; y < 16; y++)
            {
               Interior::GridCell &cell = in.hullGrid[x * 16 + y];
               cell.start = in.hullGridRefs.size();
               const F32 x0 = bounds.min.x + cellX * F32(x), y0 = bounds.min.y + cellY * F32(y);
               for (U32 h = 0; h < mBoxes.size(); h++)
               {
                  const Box3F &box = mBoxes[h];
                  if (box.max.x >= x0 && box.min.x <= x0 + cellX && box.max.y >= y0 && box.min.y <= y0 + cellY)
                     in.hullGridRefs.pushBack(U16(h));
               }
               cell.count = in.hullGridRefs.size() - cell.start;
            }
      }

   private:
      // The six planes of one box in a chain; in front of any is rest.
      U16 chain(U32 box, U16 rest)
      {
         const U32 firstPlane = box * 6;
         U16 inside = U16(Interior::LeafBit | Interior::SolidLeafBit | box);
         for (U32 f = 6; f-- > 0;)
         {
            mInterior.bspNodes.pushBack({U16(firstPlane + f), rest, inside, 0});
            inside = U16(mInterior.bspNodes.size() - 1);
         }
         return inside;
      }

      U16 build(std::vector<U32> boxes)
      {
         const U16 outside = U16(Interior::LeafBit | 0);
         if (boxes.empty())
            return outside;
         if (boxes.size() == 1)
            return chain(boxes[0], outside);
         for (U32 axis = 0; axis < 3; axis++)
         {
            auto lo = [&](U32 b) { return axis == 0 ? mBoxes[b].min.x : (axis == 1 ? mBoxes[b].min.y : mBoxes[b].min.z); };
            auto hi = [&](U32 b) { return axis == 0 ? mBoxes[b].max.x : (axis == 1 ? mBoxes[b].max.y : mBoxes[b].max.z); };
            std::vector<U32> sorted = boxes;
            std::sort(sorted.begin(), sorted.end(), [&](U32 a, U32 b) { return lo(a) < lo(b); });
            const F32 at = lo(sorted[sorted.size() / 2]);
            std::vector<U32> front, back;
            for (U32 b : boxes)
            {
               if (hi(b) > at)
                  front.push_back(b);
               if (lo(b) < at)
                  back.push_back(b);
            }
            if (front.size() == boxes.size() || back.size() == boxes.size())
               continue;
            // The split is the low face of the middle box, so a ray stopped
            // there finds that face: in front of it the low side.
            const U32 planeIndex = sorted[sorted.size() / 2] * 6 + axis * 2;
            const U16 frontRef = build(back), backRef = build(front);
            mInterior.bspNodes.pushBack({U16(planeIndex), frontRef, backRef, 0});
            return U16(mInterior.bspNodes.size() - 1);
         }
         // No split separates them: one box's chain, the rest in front.
         const U16 rest = build(std::vector<U32>(boxes.begin() + 1, boxes.end()));
         return chain(boxes[0], rest);
      }

      Interior &mInterior;
      std::vector<Box3F> mBoxes;
   };
}
