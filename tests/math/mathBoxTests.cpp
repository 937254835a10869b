/*
 * Checks an axis-aligned box against other boxes, line segments and turned boxes, with cases
 * placed just on either side of contact. Contact itself counts as a hit throughout.
 */
#include "math/mathBox.h"
#include "mathTestHelpers.h"

TEST(Box3F, TouchingBoxesOverlap)
{
   Box3F a(0, 0, 0, 1, 1, 1);
   EXPECT_TRUE(a.overlaps(Box3F(1, 0, 0, 2, 1, 1)));
   EXPECT_FALSE(a.overlaps(Box3F(1.001f, 0, 0, 2, 1, 1)));
   EXPECT_TRUE(a.overlaps(Box3F(0.2f, 0.2f, 0.2f, 0.3f, 0.3f, 0.3f)));
}

TEST(Box3F, SegmentTests)
{
   struct Case
   {
      const char *name;
      Point3F start, end;
      bool hit;
      F32 fraction;
      Point3F normal;
   };
   // The fraction is the share of the segment covered before it enters: from y = -1 to 3 the face
   // at y = 0 is met after 1 of 4 units, so 0.25. The segment that misses the corner leaves the y
   // range at 0.25 but enters the x range only at 0.67, so the two never overlap.
   const Case cases[] = {
      {"through -x face", Point3F(-2, 0.5f, 0.5f), Point3F(2, 0.5f, 0.5f), true, 0.5f, Point3F(-1, 0, 0)},
      {"through +x face", Point3F(3, 0.5f, 0.5f), Point3F(-1, 0.5f, 0.5f), true, 0.5f, Point3F(1, 0, 0)},
      {"down through top", Point3F(0.5f, 0.5f, 2), Point3F(0.5f, 0.5f, 0), true, 0.5f, Point3F(0, 0, 1)},
      {"diagonal through y face", Point3F(0.5f, -1, 0.5f), Point3F(0.5f, 3, 1.5f), true, 0.25f, Point3F(0, -1, 0)},
      {"passes beside", Point3F(-2, 2, 0.5f), Point3F(2, 2, 0.5f), false, 0, Point3F()},
      {"stops short", Point3F(-2, 0.5f, 0.5f), Point3F(-0.5f, 0.5f, 0.5f), false, 0, Point3F()},
      {"misses the corner", Point3F(-1, 0.5f, 0.5f), Point3F(0.5f, 2.5f, 0.5f), false, 0, Point3F()},
      {"starts inside", Point3F(0.5f, 0.5f, 0.5f), Point3F(4, 0.5f, 0.5f), true, 0.0f, Point3F()},
      {"ends on the face", Point3F(-1, 0.5f, 0.5f), Point3F(0, 0.5f, 0.5f), true, 1.0f, Point3F(-1, 0, 0)},
   };
   Box3F box(0, 0, 0, 1, 1, 1);
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.name);
      F32 fraction = -1.0f;
      Point3F normal;
      bool hit = box.intersectSegment(c.start, c.end, fraction, normal);
      EXPECT_EQ(hit, c.hit);
      // The plain yes-or-no query has to agree with the one that also reports where.
      EXPECT_EQ(box.intersectsSegment(c.start, c.end), c.hit);
      // Fraction and normal are compared only on a hit; a miss promises nothing about them.
      if (hit)
      {
         EXPECT_NEAR(fraction, c.fraction, 1e-6f);
         expectPointNear(normal, c.normal, 0.0f);
      }
   }
}

TEST(Box3F, OrientedBoxTests)
{
   struct Case
   {
      const char *name;
      Point3F halfExtents;
      Point3F axis;
      F32 angle;
      Point3F position;
      bool overlaps;
   };
   // A cube turned by 45 degrees reaches 1.414 along x, so contact ends at 1 + 1.414 = 2.414,
   // between the cases at 2.3 and 2.5. For the bar at 1.1 the centres lie 1.556 apart on its own
   // axis, more than 1.414 + 0.1; at 1.0 they lie 1.414 apart and the boxes meet.
   const Case cases[] = {
      {"inside", Point3F(0.1f, 0.1f, 0.1f), Point3F(0, 0, 1), 0.0f, Point3F(0, 0, 0), true},
      {"far away", Point3F(1, 1, 1), Point3F(0, 0, 1), 0.0f, Point3F(5, 0, 0), false},
      {"touching face", Point3F(1, 1, 1), Point3F(0, 0, 1), 0.0f, Point3F(2, 0, 0), true},
      {"turned corner reaches", Point3F(1, 1, 1), Point3F(0, 0, 1), 0.785398f, Point3F(2.3f, 0, 0), true},
      {"turned corner short", Point3F(1, 1, 1), Point3F(0, 0, 1), 0.785398f, Point3F(2.5f, 0, 0), false},
      // A thin bar turned about x lies off the box's edge: the world axes do
      // not separate them, the bar's own axis does.
      {"bar beside an edge", Point3F(3, 0.1f, 0.1f), Point3F(1, 0, 0), 0.785398f, Point3F(0, 1.1f, 1.1f), false},
      {"bar across an edge", Point3F(3, 0.1f, 0.1f), Point3F(1, 0, 0), 0.785398f, Point3F(0, 1.0f, 1.0f), true},
   };
   Box3F box(-1, -1, -1, 1, 1, 1);
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.name);
      MatrixF m = rotationMatrix(c.axis, c.angle, c.position);
      EXPECT_EQ(box.overlapsOrientedBox(c.halfExtents, m), c.overlaps);
   }
}
