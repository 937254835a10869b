// Axis-aligned box, valid when min <= max on every axis.
//
// Touching boxes overlap. The segment tests run t from 0 at the start to 1 at
// the end of the segment.
#pragma once
#include "math/mathPoint.h"

class MatrixF;

class Box3F
{
public:
   Point3F min;
   Point3F max;

   Box3F() = default;
   Box3F(const Point3F &inMin, const Point3F &inMax) : min(inMin), max(inMax) {}
   Box3F(F32 minX, F32 minY, F32 minZ, F32 maxX, F32 maxY, F32 maxZ)
      : min(minX, minY, minZ), max(maxX, maxY, maxZ)
   {
   }

   void copyFrom(const Box3F &other) { min = other.min; max = other.max; }
   Point3F getCenter() const { return min.plus(max).times(0.5f); }

   bool overlaps(const Box3F &other) const
   {
      return min.x <= other.max.x && max.x >= other.min.x &&
             min.y <= other.max.y && max.y >= other.min.y &&
             min.z <= other.max.z && max.z >= other.min.z;
   }

   // A point on a minimum face is inside, one on a maximum face outside.
   bool containsPoint(const Point3F &p) const
   {
      return p.x >= min.x && p.x < max.x && p.y >= min.y && p.y < max.y && p.z >= min.z && p.z < max.z;
   }

   // Whether other lies wholly inside (faces may touch).
   bool containsBox(const Box3F &other) const
   {
      return min.x <= other.min.x && max.x >= other.max.x && min.y <= other.min.y && max.y >= other.max.y &&
             min.z <= other.min.z && max.z >= other.max.z;
   }

   // Slab test: on a hit, fraction is where the segment enters the box and
   // normal the face it enters through. A segment that starts inside reports
   // fraction 0 and the normal (0, 0, 0).
   bool intersectSegment(const Point3F &start, const Point3F &end, F32 &fraction, Point3F &normal) const;
   bool intersectsSegment(const Point3F &start, const Point3F &end) const;

   // Separating-axis test against the box of the given half extents whose
   // centre and axes are the translation and columns 0 to 2 of transform.
   bool overlapsOrientedBox(const Point3F &halfExtents, const MatrixF &transform) const;
};
