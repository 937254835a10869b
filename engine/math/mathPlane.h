// Plane n . p + d = 0 with a unit normal; a point is in front of (outside)
// the plane when n . p + d is positive.
#pragma once
#include "math/mathPoint.h"

class Plane3F
{
public:
   F32 x = 0.0f;
   F32 y = 0.0f;
   F32 z = 0.0f;
   F32 d = 0.0f;

   Plane3F() = default;
   Plane3F(F32 inX, F32 inY, F32 inZ, F32 inD) : x(inX), y(inY), z(inZ), d(inD) {}

   Point3F getNormal() const { return Point3F(x, y, z); }
   void set(const Point3F &normal, F32 inD) { x = normal.x; y = normal.y; z = normal.z; d = inD; }

   // Normal normalised through the routine table (a zero normal becomes
   // (0, 0, 1)); d = -(p . normal).
   void setFromPointNormal(const Point3F &p, const Point3F &n);
   // Normal of (p - q) x (r - q), through q.
   void setFromPoints(const Point3F &p, const Point3F &q, const Point3F &r);

   F32 distanceTo(const Point3F &p) const { return x * p.x + y * p.y + z * p.z + d; }

   // The parameter t in [0, 1] at which the segment start..end crosses the
   // plane; 0 for a segment parallel to it.
   F32 intersectSegment(const Point3F &start, const Point3F &end) const
   {
      F32 ds = distanceTo(start);
      F32 de = distanceTo(end);
      F32 span = ds - de;
      if (span == 0.0f)
         return 0.0f;
      F32 t = ds / span;
      return t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
   }

   // An oriented box (centre and three half-axis vectors): 1 wholly in
   // front, -1 wholly behind, 0 straddling.
   S32 whichSideOfBox(const Point3F &centre, const Point3F &axisX, const Point3F &axisY, const Point3F &axisZ) const
   {
      const Point3F n = getNormal();
      const F32 reach = std::fabs(mathDot(n, axisX)) + std::fabs(mathDot(n, axisY)) + std::fabs(mathDot(n, axisZ));
      const F32 distance = distanceTo(centre);
      if (distance >= reach)
         return 1;
      if (distance <= -reach)
         return -1;
      return 0;
   }

   // 1 in front, -1 behind, 0 within 0.005 of the plane.
   S32 sideOfPoint(const Point3F &p) const
   {
      F32 distance = distanceTo(p);
      if (distance >= 0.005f)
         return 1;
      if (distance <= -0.005f)
         return -1;
      return 0;
   }
};
