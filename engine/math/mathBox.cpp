// Segment and oriented-box tests against an axis-aligned box.
#include "math/mathBox.h"
#include "math/mathMatrix.h"

namespace
{

F32 component(const Point3F &p, S32 axis)
{
   return axis == 0 ? p.x : (axis == 1 ? p.y : p.z);
}

// Relies on Point3F's default constructor zeroing the two components not set here.
Point3F axisVector(S32 axis, F32 sign)
{
   Point3F v;
   if (axis == 0)
      v.x = sign;
   else if (axis == 1)
      v.y = sign;
   else
      v.z = sign;
   return v;
}

} // namespace

// Clips the segment against the box's three slabs, keeping the latest entry and earliest exit as
// fractions of its length. For a box from 0 to 1 and a segment from (-1, 0.5, 0.5) to (3, 0.5,
// 0.5), x gives entry 0.25 and exit 0.5, so fraction is 0.25 and normal (-1, 0, 0). A start inside
// gives fraction 0 and no face normal. The outputs are written on a hit alone.
bool Box3F::intersectSegment(const Point3F &start, const Point3F &end, F32 &fraction, Point3F &normal) const
{
   F32 tEnter = 0.0f;
   F32 tExit = 1.0f;
   Point3F enteredNormal;
   for (S32 axis = 0; axis < 3; axis++)
   {
      F32 s = component(start, axis);
      F32 e = component(end, axis);
      F32 lo = component(min, axis);
      F32 hi = component(max, axis);
      F32 entry, exit;
      Point3F faceNormal;
      // Also takes e == s: past the rejection s lies within the slab, so neither division by e - s
      // is reached.
      if (e <= s)
      {
         if (hi < e || s < lo)
            return false;
         entry = hi < s ? (hi - s) / (e - s) : 0.0f;
         exit = lo <= e ? 1.0f : (lo - s) / (e - s);
         faceNormal = axisVector(axis, 1.0f);
      }
      else
      {
         if (hi < s || e < lo)
            return false;
         entry = s < lo ? (lo - s) / (e - s) : 0.0f;
         exit = e <= hi ? 1.0f : (hi - s) / (e - s);
         faceNormal = axisVector(axis, -1.0f);
      }
      if (entry > tEnter)
      {
         tEnter = entry;
         enteredNormal = faceNormal;
      }
      if (exit < tExit)
         tExit = exit;
      // The slab intervals no longer meet, so the segment passes the box by; equality still counts
      // as a hit.
      if (tExit < tEnter)
         return false;
   }
   fraction = tEnter;
   normal = enteredNormal;
   return true;
}

bool Box3F::intersectsSegment(const Point3F &start, const Point3F &end) const
{
   F32 fraction;
   Point3F normal;
   return intersectSegment(start, end, fraction, normal);
}

// Separating-axis test: the boxes are apart if their projections are disjoint on one of 15 axes,
// three from each box and nine edge cross products.
bool Box3F::overlapsOrientedBox(const Point3F &halfExtents, const MatrixF &transform) const
{
   const Point3F worldAxes[3] = {Point3F(1, 0, 0), Point3F(0, 1, 0), Point3F(0, 0, 1)};
   const Point3F boxAxes[3] = {transform.getColumn(0), transform.getColumn(1), transform.getColumn(2)};
   const F32 theirHalf[3] = {halfExtents.x, halfExtents.y, halfExtents.z};
   Point3F ourHalfVector = max.minus(min).times(0.5f);
   const F32 ourHalf[3] = {ourHalfVector.x, ourHalfVector.y, ourHalfVector.z};
   Point3F offset = transform.getPosition().minus(getCenter());

   auto separatedOn = [&](const Point3F &axis)
   {
      F32 ourRadius = 0.0f;
      F32 theirRadius = 0.0f;
      for (S32 i = 0; i < 3; i++)
      {
         ourRadius += ourHalf[i] * std::fabs(mathDot(worldAxes[i], axis));
         theirRadius += theirHalf[i] * std::fabs(mathDot(boxAxes[i], axis));
      }
      // Axes need no unit length, as both sides scale alike. Touching boxes count as overlapping.
      return std::fabs(mathDot(offset, axis)) > ourRadius + theirRadius;
   };

   for (S32 i = 0; i < 3; i++)
   {
      if (separatedOn(worldAxes[i]) || separatedOn(boxAxes[i]))
         return false;
   }
   for (S32 i = 0; i < 3; i++)
   {
      for (S32 j = 0; j < 3; j++)
      {
         // Parallel edges give a zero axis; 0 > 0 is false, so it cannot report a separation.
         if (separatedOn(mathCross(worldAxes[i], boxAxes[j])))
            return false;
      }
   }
   return true;
}
