/*
 * Checks QuaternionF and AngAxisF against each other and against MatrixF: rotations are built from
 * an axis and an angle in radians, then interpolated, multiplied, inverted or converted. Because q
 * and -q are the same rotation, the round trip through a matrix compares the matrices and not the
 * quaternions.
 */
#include "math/mathQuaternion.h"
#include "math/mathRoutineTable.h"
#include "mathTestHelpers.h"

namespace
{

QuaternionF fromAngAxis(const Point3F &axis, F32 angle)
{
   QuaternionF q;
   q.setFromAngAxis(AngAxisF(axis, angle));
   return q;
}

} // namespace

TEST(QuaternionF, SlerpBetweenOppositeSignsTakesTheShortArc)
{
   QuaternionF q = fromAngAxis(Point3F(0, 0, 1), 0.8f);
   // Same rotation, opposite sign: the dot product is -1. Without flipping one sign the arc would
   // be a half turn in four dimensions, whose sine, the divisor of the slerp weights, is 0.
   QuaternionF negated(-q.x, -q.y, -q.z, -q.w);
   QuaternionF result;
   result.slerp(q, negated, 0.5f);
   expectQuaternionNear(result, q);
}

TEST(QuaternionF, SlerpHalfwayIsHalfTheAngle)
{
   QuaternionF a = fromAngAxis(Point3F(0, 0, 1), 0.0f);
   QuaternionF b = fromAngAxis(Point3F(0, 0, 1), 1.2f);
   QuaternionF result;
   result.slerp(a, b, 0.5f);
   expectQuaternionNear(result, fromAngAxis(Point3F(0, 0, 1), 0.6f));
}

TEST(QuaternionF, SlerpOfNearlyEqualQuaternionsUsesLinearWeights)
{
   // The angle between the two is so small that dividing by its sine would lose precision. Plain
   // weights 0.75 and 0.25 give x = 0.25 * 0.001 = 0.00025 and w = 1.
   QuaternionF a(0, 0, 0, 1);
   QuaternionF b(0.001f, 0, 0, 1);
   QuaternionF result;
   result.slerp(a, b, 0.25f);
   expectQuaternionNear(result, QuaternionF(0.00025f, 0, 0, 1), 1e-7f);
}

TEST(QuaternionF, ExtrapolateEndRecoversTheEnd)
{
   QuaternionF q0 = fromAngAxis(Point3F(0, 1, 0), 0.2f);
   QuaternionF q1 = fromAngAxis(Point3F(0, 1, 0), 1.4f);
   QuaternionF qt, end;
   // The angle at 0.25 is 0.2 + 0.25 * 1.2 = 0.5; going back, 0.2 + 0.3 / 0.25 = 1.4. Dividing by
   // 0.25 makes rounding errors four times larger, hence the looser tolerance.
   qt.slerp(q0, q1, 0.25f);
   end.extrapolateEnd(q0, qt, 0.25f);
   expectQuaternionNear(end, q1, 1e-4f);
}

TEST(QuaternionF, FromMatrixOfAHalfTurnAboutX)
{
   // With diagonal 1, -1, -1 the w of the result is 0, so the other components can't be found by
   // dividing by w.
   MatrixF m;
   m.m[5] = -1.0f;
   m.m[10] = -1.0f;
   QuaternionF q;
   q.setFromMatrix(m);
   expectQuaternionNear(q, QuaternionF(1, 0, 0, 0));
}

TEST(QuaternionF, MatrixRoundTripsThroughEveryBranch)
{
   struct Case { Point3F axis; F32 angle; };
   // The trace is 1 + 2 cos(angle): about 2.76 for 0.5 and -0.98 for 3.0. Near a half turn the
   // axis picks which diagonal element is largest.
   const Case cases[] = {
      {Point3F(0, 0, 1), 0.5f},   // positive trace
      {Point3F(1, 0, 0), 3.0f},   // largest diagonal x
      {Point3F(0, 1, 0), 3.0f},   // largest diagonal y
      {Point3F(0, 0, 1), 3.0f},   // largest diagonal z
   };
   for (const Case &c : cases)
   {
      MatrixF m = rotationMatrix(c.axis, c.angle);
      QuaternionF q;
      q.setFromMatrix(m);
      MatrixF back;
      q.toMatrix(back);
      expectMatrixNear(back, m, 1e-5f);
   }
}

// The same angles give opposite rotations by the two routes, so code that mixes them has to
// transpose one. For a rotation the transpose is the inverse.
TEST(QuaternionF, EulerQuaternionIsTheInverseOfTheEulerMatrix)
{
   Point3F angles(0.3f, -0.5f, 1.1f);
   QuaternionF q;
   q.setFromEuler(angles);
   MatrixF fromQuaternion, fromEuler, transposed;
   q.toMatrix(fromQuaternion);
   mathEulerToMatrix(angles, fromEuler);
   fromEuler.writeTransposed(transposed);
   expectMatrixNear(fromQuaternion, transposed, 1e-5f);
}

TEST(QuaternionF, ProductComposesRotations)
{
   // Both turns share an axis, so the angles simply add and the order of the factors is not tested
   // here.
   QuaternionF a = fromAngAxis(Point3F(0, 0, 1), 0.4f);
   QuaternionF b = fromAngAxis(Point3F(0, 0, 1), 0.7f);
   QuaternionF product;
   product.setProduct(a, b);
   expectQuaternionNear(product, fromAngAxis(Point3F(0, 0, 1), 1.1f));
}

TEST(QuaternionF, RotatePointMatchesTheMatrix)
{
   QuaternionF q = fromAngAxis(Point3F(0.6f, 0.0f, 0.8f), 1.0f);
   MatrixF m;
   q.toMatrix(m);
   Point3F p(1, 2, 3), byQuaternion, byMatrix;
   q.rotatePoint(p, byQuaternion);
   m.transformVectorTo(p, byMatrix);
   expectPointNear(byQuaternion, byMatrix, 1e-5f);
}

TEST(QuaternionF, InvertNormalizeAndZeroCases)
{
   QuaternionF unit(0, 0, 0, 1);
   unit.invert();
   expectQuaternionNear(unit, QuaternionF(0, 0, 0, 1), 0.0f);

   // Inverting divides by the squared length: 2 / 4 = 0.5. Negating x, y and z alone would be
   // right for unit quaternions only.
   QuaternionF twice(0, 0, 0, 2);
   twice.invert();
   expectQuaternionNear(twice, QuaternionF(0, 0, 0, 0.5f), 0.0f);

   QuaternionF zero(0, 0, 0, 0);
   zero.invert();
   expectQuaternionNear(zero, QuaternionF(0, 0, 0, 0), 0.0f);
   zero.normalize();
   expectQuaternionNear(zero, QuaternionF(0, 0, 0, 1), 0.0f);

   QuaternionF long4(0, 3, 0, 4);
   long4.normalize();
   expectQuaternionNear(long4, QuaternionF(0, 0.6f, 0, 0.8f));
}

TEST(AngAxisF, IdentityHasAngleZeroAboutX)
{
   AngAxisF aa;
   aa.setFromQuaternion(QuaternionF(0, 0, 0, 1));
   EXPECT_EQ(aa.angle, 0.0f);
   expectPointNear(aa.axis, Point3F(1, 0, 0), 0.0f);

   // A w just past 1 from rounding is still the identity.
   aa.setFromQuaternion(QuaternionF(0, 0, 0, 1.0000001f));
   EXPECT_EQ(aa.angle, 0.0f);
}

TEST(AngAxisF, MatrixRoundTrip)
{
   AngAxisF in(Point3F(0, 0.6f, 0.8f), 2.0f);
   MatrixF m;
   in.toMatrix(m);
   AngAxisF out;
   out.setFromMatrix(m);
   EXPECT_NEAR(out.angle, 2.0f, 1e-5f);
   expectPointNear(out.axis, in.axis, 1e-5f);

   // m still holds the rotation from above, so the identity must really be written, not just left
   // in place.
   AngAxisF zeroAxis(Point3F(0, 0, 0), 1.0f);
   zeroAxis.toMatrix(m);
   expectMatrixNear(m, MatrixF(), 0.0f);
}
