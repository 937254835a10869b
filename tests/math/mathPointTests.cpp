/*
 * Checks the point, plane and integer rectangle types and the free cross, dot and clamp functions
 * against values worked out by hand. Methods such as componentMin and intersect change the object
 * they are called on, so the tests call them on a copy of the operand. A plane holds a unit normal
 * in x, y, z and a d such that the dot product of normal and point, plus d, is the signed
 * distance.
 */
#include "math/mathPoint.h"
#include "math/mathPlane.h"
#include "math/mathRect.h"
#include "mathTestHelpers.h"

TEST(Point3F, NearlyZeroWhenNoComponentSquaredExceedsTheLimit)
{
   EXPECT_TRUE(Point3F(0.01f, 0.01f, 0.01f).isNearlyZero());
   EXPECT_FALSE(Point3F(0.011f, 0.0f, 0.0f).isNearlyZero());
   // The true length is about 0.0173, but no single component is over the limit (0.01 squared is
   // 0.0001), so the answer is exactly 0.
   EXPECT_EQ(Point3F(0.01f, 0.01f, 0.01f).lengthOrZero(), 0.0f);
   EXPECT_FLOAT_EQ(Point3F(3.0f, 0.0f, 4.0f).lengthOrZero(), 5.0f);
}

TEST(Point3F, NormalizeIfNonZeroLeavesTinyVectorsAlone)
{
   // 0.005 squared is 0.000025, under the limit, so the vector stays 0.005 long: callers can't
   // count on a unit result.
   Point3F tiny(0.005f, 0.0f, 0.0f);
   tiny.normalizeIfNonZero();
   expectPointNear(tiny, Point3F(0.005f, 0.0f, 0.0f), 0.0f);

   Point3F big(0.0f, 3.0f, 4.0f);
   big.normalizeIfNonZero();
   expectPointNear(big, Point3F(0.0f, 0.6f, 0.8f));
}

TEST(Point3F, ArithmeticAndComponentBounds)
{
   Point3F a(1.0f, 2.0f, 3.0f);
   Point3F b(4.0f, -5.0f, 6.0f);
   expectPointNear(a.plus(b), Point3F(5.0f, -3.0f, 9.0f), 0.0f);
   expectPointNear(a.minus(b), Point3F(-3.0f, 7.0f, -3.0f), 0.0f);
   expectPointNear(a.dividedBy(2.0f), Point3F(0.5f, 1.0f, 1.5f), 0.0f);
   Point3F lo = a;
   lo.componentMin(b);
   expectPointNear(lo, Point3F(1.0f, -5.0f, 3.0f), 0.0f);
   Point3F hi = a;
   hi.componentMax(b);
   expectPointNear(hi, Point3F(4.0f, 2.0f, 6.0f), 0.0f);
   EXPECT_TRUE(a.equals(Point3F(1.0f, 2.0f, 3.0f)));
}

TEST(Point3F, CrossProductFollowsTheRightHand)
{
   expectPointNear(mathCross(Point3F(1, 0, 0), Point3F(0, 1, 0)), Point3F(0, 0, 1), 0.0f);
   expectPointNear(mathCross(Point3F(0, 1, 0), Point3F(1, 0, 0)), Point3F(0, 0, -1), 0.0f);
   EXPECT_EQ(mathDot(Point3F(1, 2, 3), Point3F(4, 5, 6)), 32.0f);
}

TEST(MathClamp, KeepsValuesInsideTheRange)
{
   EXPECT_EQ(mathClampF(5.0f, 0.0f, 1.0f), 1.0f);
   EXPECT_EQ(mathClampF(-5.0f, 0.0f, 1.0f), 0.0f);
   EXPECT_EQ(mathClampF(0.25f, 0.0f, 1.0f), 0.25f);
}

TEST(Plane3F, FromPointNormalAndFromPoints)
{
   Plane3F plane;
   // The normal (0, 0, 5) is first scaled to (0, 0, 1), so d = -(1 * 2) = -2.
   plane.setFromPointNormal(Point3F(0, 0, 2), Point3F(0, 0, 5));
   EXPECT_FLOAT_EQ(plane.z, 1.0f);
   EXPECT_FLOAT_EQ(plane.d, -2.0f);
   EXPECT_EQ(plane.sideOfPoint(Point3F(0, 0, 3)), 1);
   EXPECT_EQ(plane.sideOfPoint(Point3F(5, 5, 1)), -1);
   // A point 0.004 off the plane still counts as on it, so 0 is not kept for exact hits.
   EXPECT_EQ(plane.sideOfPoint(Point3F(0, 0, 2.004f)), 0);

   Plane3F zeroNormal;
   // A zero normal can't be scaled to length 1; (0, 0, 1) takes its place.
   zeroNormal.setFromPointNormal(Point3F(1, 1, 1), Point3F(0, 0, 0));
   expectPointNear(zeroNormal.getNormal(), Point3F(0, 0, 1), 0.0f);

   // (p - q) x (r - q): swapping p and r turns the plane round.
   Plane3F fromPoints;
   fromPoints.setFromPoints(Point3F(2, 0, 1), Point3F(0, 0, 1), Point3F(0, 3, 1));
   expectPointNear(fromPoints.getNormal(), Point3F(0, 0, 1));
   EXPECT_FLOAT_EQ(fromPoints.distanceTo(Point3F(0, 0, 0)), -1.0f);
   fromPoints.setFromPoints(Point3F(0, 3, 1), Point3F(0, 0, 1), Point3F(2, 0, 1));
   expectPointNear(fromPoints.getNormal(), Point3F(0, 0, -1));
}

TEST(RectI, HoldsCornerAndExtent)
{
   RectI rect(1, 2, 3, 4);
   EXPECT_EQ(rect.point.x, 1);
   EXPECT_EQ(rect.extent.y, 4);
}

TEST(RectI, IntersectClipsInPlaceAndSaysWhetherAPixelIsLeft)
{
   struct Case
   {
      RectI a, b, result;
      bool shared;
   };
   // The corner becomes the larger of the two near corners, and the extent is the smaller far edge
   // minus that corner: for 0..10 and 20..25 it is 10 - 20 = -10. True needs both extents above 0,
   // so after false the rectangle may hold a zero or negative extent.
   const Case cases[] = {
      {RectI(0, 0, 10, 10), RectI(5, 5, 10, 10), RectI(5, 5, 5, 5), true},
      {RectI(5, 5, 10, 10), RectI(0, 0, 10, 10), RectI(5, 5, 5, 5), true},
      {RectI(0, 0, 10, 10), RectI(2, 3, 4, 5), RectI(2, 3, 4, 5), true},
      // Touching edges share nothing; the rectangle still changes.
      {RectI(0, 0, 10, 10), RectI(10, 0, 5, 5), RectI(10, 0, 0, 5), false},
      {RectI(0, 0, 10, 10), RectI(20, 20, 5, 5), RectI(20, 20, -10, -10), false},
      {RectI(0, 0, 10, 10), RectI(9, 9, 1, 1), RectI(9, 9, 1, 1), true},
   };
   for (const Case &c : cases)
   {
      RectI rect = c.a;
      EXPECT_EQ(rect.intersect(c.b), c.shared);
      EXPECT_EQ(rect.point.x, c.result.point.x);
      EXPECT_EQ(rect.point.y, c.result.point.y);
      EXPECT_EQ(rect.extent.x, c.result.extent.x);
      EXPECT_EQ(rect.extent.y, c.result.extent.y);
   }
}

TEST(RectI, PointInRectExcludesTheFarEdges)
{
   const RectI r(10, 20, 5, 3);
   EXPECT_TRUE(r.pointInRect(Point2I(10, 20)));
   EXPECT_TRUE(r.pointInRect(Point2I(14, 22)));
   // 10 + 5 = 15 is the first column outside and 14 the last inside, so a rectangle of zero width
   // contains no point.
   EXPECT_FALSE(r.pointInRect(Point2I(15, 22)));
   EXPECT_FALSE(r.pointInRect(Point2I(14, 23)));
   EXPECT_FALSE(r.pointInRect(Point2I(9, 21)));
   EXPECT_FALSE(RectI(0, 0, 0, 5).pointInRect(Point2I(0, 0)));
}
