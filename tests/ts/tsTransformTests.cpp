#include "ts/tsTransform.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
   F32 length(const QuaternionF &q)
   {
      return std::sqrt(q.dot(q));
   }
}

TEST(Quat16, StoresComponentsTimes32767Truncated)
{
   Quat16 q;
   q.set(QuaternionF(0, 0, 0, 1));
   EXPECT_EQ(q.x, 0);
   EXPECT_EQ(q.w, 32767);
   q.set(QuaternionF(0.5f, -0.5f, 0.0f, 0.70710678f));
   EXPECT_EQ(q.x, 16383);
   EXPECT_EQ(q.y, -16383);
   EXPECT_EQ(q.w, 23169);
   // A blended rotation a little over unit length stops at the largest
   // stored value (a transition stores such poses); NaN stores 0.
   q.set(QuaternionF(1.00004f, -1.00004f, NAN, 0.0f));
   EXPECT_EQ(q.x, 32767);
   EXPECT_EQ(q.y, -32767);
   EXPECT_EQ(q.z, 0);

   QuaternionF back;
   Quat16 half{16383, 0, 0, 32767};
   half.getQuatF(&back);
   EXPECT_FLOAT_EQ(back.x, 16383.0f / 32767.0f);
   EXPECT_FLOAT_EQ(back.w, 1.0f);
}

TEST(QuatInterpolate, TakesTheShorterArc)
{
   const QuaternionF q(0.0f, 0.0f, 0.38268343f, 0.92387953f);
   const QuaternionF minusQ(-q.x, -q.y, -q.z, -q.w);
   QuaternionF out;
   // q and -q are one rotation: the blend flips the start onto the end's
   // side, so every point between them is that rotation again (as -q).
   quatInterpolate(q, minusQ, 0.5f, &out);
   EXPECT_NEAR(std::fabs(out.dot(q)), 1.0f, 2e-3f);
   EXPECT_NEAR(out.z, minusQ.z, 1e-3f);
   EXPECT_NEAR(out.w, minusQ.w, 1e-3f);

   // At t = 0 the start comes back (negated when the ends disagree), close
   // to unit length but not exactly.
   quatInterpolate(minusQ, QuaternionF(0, 0, 0, 1), 0.0f, &out);
   EXPECT_NEAR(out.z, q.z, 1e-3f);
   EXPECT_NEAR(out.w, q.w, 1e-3f);
   EXPECT_NEAR(length(out), 1.0f, 2e-3f);
}

TEST(QuatInterpolate, MidpointOfAQuarterTurnIsAnEighthTurn)
{
   const QuaternionF a(0, 0, 0, 1);
   const QuaternionF b(0, 0, 0.70710678f, 0.70710678f);
   QuaternionF out;
   quatInterpolate(a, b, 0.5f, &out);
   EXPECT_NEAR(out.z, 0.38268343f, 2e-3f);
   EXPECT_NEAR(out.w, 0.92387953f, 2e-3f);
}

TEST(InterpolatePoint, BlendsEachComponent)
{
   Point3F out;
   interpolatePoint(Point3F(0, 2, -4), Point3F(10, 4, 4), 0.25f, &out);
   EXPECT_FLOAT_EQ(out.x, 2.5f);
   EXPECT_FLOAT_EQ(out.y, 2.5f);
   EXPECT_FLOAT_EQ(out.z, -2.0f);
}

TEST(ApplyScale, ArbitraryScaleStretchesAlongTheRotatedAxes)
{
   // Factors (2, 1, 1) along the axes of a quarter turn about z stretch the
   // world y axis.
   TSArbitraryScale scale;
   scale.rotation = QuaternionF(0, 0, 0.70710678f, 0.70710678f);
   scale.factors = Point3F(2, 1, 1);
   MatrixF m;
   applyArbitraryScale(&scale, &m);
   Point3F x(1, 0, 0), y(0, 1, 0);
   m.transformVector(x);
   m.transformVector(y);
   EXPECT_NEAR(x.x, 1.0f, 1e-5f);
   EXPECT_NEAR(y.y, 2.0f, 1e-5f);
   EXPECT_NEAR(y.x, 0.0f, 1e-5f);

   MatrixF uniform;
   applyUniformScale(3.0f, &uniform);
   EXPECT_FLOAT_EQ(uniform(1, 1), 3.0f);
   MatrixF aligned;
   const Point3F factors(1, 2, 3);
   applyAlignedScale(&factors, &aligned);
   EXPECT_FLOAT_EQ(aligned(2, 2), 3.0f);
   EXPECT_FLOAT_EQ(aligned(0, 0), 1.0f);
}
