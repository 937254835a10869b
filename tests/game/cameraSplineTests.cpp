// The camera spline: its ring of knots, the time map that measures it in
// metres, and the blend of rotations and speeds over position-only knots.
#include "game/cameraSpline.h"

#include "console/simTestFixture.h"
#include "math/mathMatrix.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
   using Knot = CameraSpline::Knot;

   QuaternionF turnAboutZ(F32 angle)
   {
      QuaternionF q;
      q.setFromAngAxis(AngAxisF(Point3F(0, 0, 1), angle));
      return q;
   }

   Knot *knotAt(F32 x, F32 y, F32 speed = 1, S32 type = Knot::Normal, S32 path = Knot::Linear,
                QuaternionF rotation = QuaternionF())
   {
      return new Knot(Point3F(x, y, 0), rotation, speed, type, path);
   }

   class CameraSplineTest : public SimTest
   {
   };
}

TEST_F(CameraSplineTest, TheRingWrapsItsIndicesAndKeepsItsFrontWhenKnotsLeave)
{
   CameraSpline spline;
   EXPECT_EQ(spline.getKnot(0), nullptr);
   Knot *a = knotAt(0, 0), *b = knotAt(1, 0), *c = knotAt(2, 0);
   spline.push_back(b);
   spline.push_back(c);
   spline.push_front(a);
   ASSERT_EQ(spline.size(), 3u);
   EXPECT_EQ(spline.front(), a);
   EXPECT_EQ(spline.getBack(), c);
   EXPECT_EQ(spline.getKnot(1), b);
   EXPECT_EQ(spline.getKnot(3), a) << "indices wrap round the ring";
   EXPECT_EQ(spline.getKnot(-1), c);
   EXPECT_EQ(c->next, a);
   EXPECT_EQ(a->prev, c);

   delete spline.remove(a);
   EXPECT_EQ(spline.front(), b) << "the front moves on";
   EXPECT_EQ(c->next, b);
   delete spline.remove(c);
   EXPECT_EQ(b->next, b);
   EXPECT_EQ(b->prev, b);
   spline.removeAll();
   EXPECT_EQ(spline.size(), 0u);
   EXPECT_EQ(spline.front(), nullptr);
}

TEST_F(CameraSplineTest, AStraightPathIsMeasuredInMetresAndAdvancedAtTheKnotsSpeed)
{
   CameraSpline spline;
   spline.push_back(knotAt(0, 0, 10));
   spline.push_back(knotAt(0, 10, 10));
   spline.push_back(knotAt(0, 30, 10));
   EXPECT_NEAR(spline.getDistance(1), 10, 1e-4f);
   EXPECT_NEAR(spline.getDistance(1.5f), 20, 1e-4f);
   EXPECT_NEAR(spline.getDistance(2), 30, 1e-4f);
   EXPECT_NEAR(spline.getTime(5), 0.5f, 1e-5f);
   EXPECT_NEAR(spline.getTime(25), 1.75f, 1e-5f);
   // 32 ms at 10 metres a second over a 10-metre segment.
   EXPECT_NEAR(spline.advanceTime(0, 32), 0.032f, 1e-5f);
   EXPECT_NEAR(spline.advanceTime(1, 32), 1.016f, 1e-5f) << "the second segment is twice as long";
   EXPECT_NEAR(spline.advanceTime(0.5f, -32), 0.468f, 1e-5f);
   EXPECT_NEAR(spline.advanceDist(0, 15), 1.25f, 1e-5f);

   // A changed ring is measured again.
   spline.push_back(knotAt(0, 70, 10));
   EXPECT_NEAR(spline.getDistance(3), 70, 1e-3f);
}

TEST_F(CameraSplineTest, ASplinePassesThroughItsKnotsAndHoldsItsEnd)
{
   CameraSpline spline;
   spline.push_back(knotAt(0, 0, 1, Knot::Normal, Knot::Spline));
   spline.push_back(knotAt(10, 0, 1, Knot::Normal, Knot::Spline));
   spline.push_back(knotAt(10, 10, 1, Knot::Normal, Knot::Spline));
   spline.push_back(knotAt(0, 10, 1, Knot::Normal, Knot::Spline));
   Knot at;
   for (S32 i = 0; i < 4; i++)
   {
      spline.value(F32(i), &at, true);
      const Point3F expect = spline.getKnot(i)->position;
      EXPECT_NEAR(at.position.x, expect.x, 1e-4f) << i;
      EXPECT_NEAR(at.position.y, expect.y, 1e-4f) << i;
   }
   // The middle segment bows outward, away from the chord at x = 10.
   spline.value(1.5f, &at, true);
   EXPECT_GT(at.position.x, 10.1f);
   EXPECT_NEAR(at.position.y, 5, 1e-4f);
   // Past the back knot the place stays on it.
   spline.value(7.5f, &at, true);
   EXPECT_NEAR(at.position.x, 0, 1e-4f);
   EXPECT_NEAR(at.position.y, 10, 1e-4f);
   // Its length is more than the three chords' 30 metres, less than 40.
   EXPECT_GT(spline.getDistance(3), 30.0f);
   EXPECT_LT(spline.getDistance(3), 40.0f);
}

TEST_F(CameraSplineTest, APositionOnlyKnotBlendsItsNeighboursRotationAndSpeedByDistance)
{
   CameraSpline spline;
   const F32 quarter = F32(M_PI / 2);
   spline.push_back(knotAt(0, 0, 3, Knot::Normal, Knot::Linear, turnAboutZ(0)));
   // Its own rotation and speed are ignored.
   spline.push_back(knotAt(0, 10, 100, Knot::PositionOnly, Knot::Linear, turnAboutZ(2.5f)));
   spline.push_back(knotAt(0, 30, 6, Knot::Normal, Knot::Linear, turnAboutZ(quarter)));
   Knot at;
   spline.value(1, &at);
   // A third of the way from the first knot by distance: 30 degrees turned.
   MatrixF turned;
   at.rotation.toMatrix(turned);
   const Point3F forward = turned.getColumn(1);
   EXPECT_NEAR(forward.y, std::cos(quarter / 3), 1e-4f);
   EXPECT_NEAR(std::fabs(forward.x), std::sin(quarter / 3), 1e-4f);
   EXPECT_NEAR(at.speed, 4, 1e-4f);
   EXPECT_NEAR(at.position.y, 10, 1e-5f);

   spline.value(0, &at);
   EXPECT_NEAR(at.speed, 3, 1e-5f);
   spline.value(2, &at);
   EXPECT_NEAR(at.speed, 6, 1e-5f);
}

TEST_F(CameraSplineTest, FewerThanTwoKnotsMeasureNothing)
{
   CameraSpline spline;
   EXPECT_EQ(spline.getDistance(0.5f), 0.0f);
   spline.push_back(knotAt(4, 5, 10));
   EXPECT_EQ(spline.getDistance(0.5f), 0.0f);
   EXPECT_EQ(spline.advanceTime(0, 32), 0.0f);
   Knot at;
   spline.value(0.5f, &at);
   EXPECT_TRUE(at.position.equals(Point3F(4, 5, 0)));
   EXPECT_EQ(at.speed, 10.0f);
}
