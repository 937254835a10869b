/*
 * Checks the conversions between directions and yaw and pitch, the basis built along a direction,
 * random directions in a cone, and the bounds of a turned box.
 */
#include "math/mathDirections.h"
#include "math/mathRandom.h"
#include "mathTestHelpers.h"

TEST(MathDirections, YawAndPitchOfAxes)
{
   struct Case { Point3F v; F32 yaw; F32 pitch; };
   // Yaw starts at +y and grows towards +x up to a full turn, so -x gives 4.71 and not -1.57. For
   // (1, 1, 1) the pitch is atan(1 / 1) = 0.785; the horizontal length would give 0.615.
   const Case cases[] = {
      {Point3F(1, 0, 0), 1.5707964f, 0.0f},
      {Point3F(0, -1, 0), 3.1415927f, 0.0f},
      {Point3F(0, 0, -1), 0.0f, -1.5707964f},
      {Point3F(-1, 0, 0), 4.712389f, 0.0f},
      // The horizontal reference is the larger component, not the length.
      {Point3F(1, 1, 1), 0.7853982f, 0.7853982f},
   };
   for (const Case &c : cases)
   {
      F32 yaw, pitch;
      mathYawPitchOfVector(c.v, yaw, pitch);
      EXPECT_NEAR(yaw, c.yaw, 1e-6f);
      EXPECT_NEAR(pitch, c.pitch, 1e-6f);
   }
}

TEST(MathDirections, VectorOfYawPitch)
{
   VectorF v;
   mathVectorOfYawPitch(v, 0.5f, 0.3f);
   expectPointNear(v, Point3F(std::sin(0.5f) * std::cos(0.3f), std::cos(0.5f) * std::cos(0.3f), std::sin(0.3f)));
}

TEST(MathDirections, BasisAlongDirection)
{
   MatrixF m;
   mathBasisAlongDirection(m, Point3F(0, 0, 1));
   expectPointNear(m.getColumn(0), Point3F(0, -1, 0), 0.0f);
   expectPointNear(m.getColumn(1), Point3F(0, 0, 1), 0.0f);
   expectPointNear(m.getColumn(2), Point3F(-1, 0, 0), 0.0f);

   // The direction becomes the second column, so +y leaves the identity.
   mathBasisAlongDirection(m, Point3F(0, 1, 0));
   expectMatrixNear(m, MatrixF(), 0.0f);
}

TEST(MathDirections, RandomConeDirectionsStayInTheCone)
{
   Point3F axis(0, 0, 1);
   for (S32 i = 0; i < 100; i++)
   {
      VectorF v;
      mathRandomConeDirection(v, axis, 10.0f, 20.0f, 0.0f, 360.0f);
      // Rounding can push the dot product of two unit vectors just past 1, where acos gives no
      // number.
      F32 angle = std::acos(mathClampF(mathDot(v, axis), -1.0f, 1.0f)) * 57.29578f;
      EXPECT_GE(angle, 10.0f - 1e-3f);
      EXPECT_LE(angle, 20.0f + 1e-3f);
      EXPECT_NEAR(v.length(), 1.0f, 1e-5f);
   }
}

TEST(MathDirections, TransformBoxBoundsCoverTheCorners)
{
   MatrixF m = rotationMatrix(Point3F(0, 0, 1), 0.7853982f, Point3F(0, 0, 5));
   Box3F out;
   mathTransformBoxBounds(Box3F(-1, -1, -1, 1, 1, 1), m, out);
   // Turned by 45 degrees, the corners reach sqrt(2) in x and y, while z is only moved to 5 - 1
   // and 5 + 1.
   F32 r = std::sqrt(2.0f);
   expectPointNear(out.min, Point3F(-r, -r, 4), 1e-5f);
   expectPointNear(out.max, Point3F(r, r, 6), 1e-5f);
}
