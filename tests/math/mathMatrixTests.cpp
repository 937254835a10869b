/*
 * Checks MatrixF, sixteen floats stored row by row with the translation in the last column, by
 * building small matrices and comparing the results element by element. A general inverse is
 * multiplied with its matrix in both orders and must give the identity each time. Where the
 * arithmetic comes out exact the tolerance is 0; elsewhere rounding is allowed for.
 */
#include "math/mathMatrix.h"
#include "math/mathRoutineTable.h"
#include "mathTestHelpers.h"

TEST(MatrixF, NewMatrixIsTheIdentity)
{
   MatrixF m;
   for (S32 i = 0; i < 16; i++)
      EXPECT_EQ(m.m[i], (i % 5 == 0) ? 1.0f : 0.0f);
}

TEST(MatrixF, FullInverseOfADiagonal)
{
   MatrixF m;
   m.m[0] = m.m[5] = m.m[10] = 2.0f;
   ASSERT_TRUE(m.fullInverse());
   MatrixF expected;
   expected.m[0] = expected.m[5] = expected.m[10] = 0.5f;
   expectMatrixNear(m, expected, 0.0f);
}

// The determinants here are 1e-6 and 0. Refusal shows only in the return value and the matrix
// keeps its old elements, so a caller that ignores false goes on with the uninverted matrix.
TEST(MatrixF, FullInverseRefusesANearlySingularMatrix)
{
   MatrixF m;
   m.m[0] = 1e-6f;
   MatrixF before = m;
   EXPECT_FALSE(m.fullInverse());
   expectMatrixNear(m, before, 0.0f);

   MatrixF zero;
   zero.multiplyElements(0.0f);
   EXPECT_FALSE(zero.fullInverse());
}

TEST(MatrixF, FullInverseOfAProjectiveMatrix)
{
   // The last row is not 0 0 0 1, so an inverse meant for affine matrices would not do. The
   // determinant is 3.5, far from singular.
   const F32 elements[16] = {2, 0, 1, 3, 0, 1, 0, -2, 1, 0, 3, 1, 0.5f, 0.25f, 0, 1};
   MatrixF m = matrixFromElements(elements);
   MatrixF inverse = m;
   ASSERT_TRUE(inverse.fullInverse());
   MatrixF product;
   mathMatrixMultiply(m, inverse, product);
   expectMatrixNear(product, MatrixF(), 1e-5f);
   mathMatrixMultiply(inverse, m, product);
   expectMatrixNear(product, MatrixF(), 1e-5f);
}

TEST(MatrixF, PostMultiplyMayTakeItselfAsTheOtherFactor)
{
   MatrixF m;
   m.setPosition(Point3F(1, 2, 3));
   // Factor and destination are one object, so storing elements before all of them are read would
   // spoil the product.
   m.postMultiply(m);
   expectPointNear(m.getPosition(), Point3F(2, 4, 6), 0.0f);
}

TEST(MatrixF, TransformsPointsWithAndVectorsWithoutTranslation)
{
   MatrixF m = rotationMatrix(Point3F(0, 0, 1), 1.5707964f, Point3F(1, 1, 1));
   Point3F p(1, 0, 0), v(1, 0, 0), out;
   m.transformPointTo(p, out);
   expectPointNear(out, Point3F(1, 0, 1));
   m.transformVector(v);
   expectPointNear(v, Point3F(0, -1, 0));
}

TEST(MatrixF, WriteTransposedAndScaleElements)
{
   F32 elements[16];
   for (S32 i = 0; i < 16; i++)
      elements[i] = F32(i + 1);
   MatrixF m = matrixFromElements(elements);
   MatrixF t;
   m.writeTransposed(t);
   EXPECT_EQ(t.m[1], 5.0f);
   EXPECT_EQ(t.m[4], 2.0f);
   EXPECT_EQ(t.m[12], 4.0f);
   m.multiplyElements(2.0f);
   EXPECT_EQ(m.m[15], 32.0f);
}

TEST(MatrixF, EulerAnglesOfARotationGiveItsEulerMatrixBack)
{
   // Each x stays within a quarter turn either way: x and pi - x have the same sine, so a larger x
   // could come back as another triple.
   const Point3F cases[] = {
      Point3F(0, 0, 0),          Point3F(0.3f, 0, 0),     Point3F(0, -1.2f, 0),         Point3F(0, 0, 2.5f),
      Point3F(0.4f, -0.7f, 1.9f), Point3F(-1.1f, 2.8f, -3.0f), Point3F(1.5f, 0.2f, -0.6f),
   };
   for (const Point3F &angles : cases)
   {
      MatrixF rotation;
      mathEulerToMatrix(angles, rotation);
      const Point3F back = rotation.toEulerAngles();
      EXPECT_NEAR(back.x, angles.x, 1e-4f) << angles.x << " " << angles.y << " " << angles.z;
      EXPECT_NEAR(back.y, angles.y, 1e-4f) << angles.x << " " << angles.y << " " << angles.z;
      EXPECT_NEAR(back.z, angles.z, 1e-4f) << angles.x << " " << angles.y << " " << angles.z;
   }
   // Pitched straight up (and a sine past 1 from rounding): the turn is all
   // about the vertical, and no NaN.
   MatrixF up;
   // asin of a value above 1 is NaN, so the element has to be limited first.
   up.m[6] = 1.0000001f;
   const Point3F angles = up.toEulerAngles();
   EXPECT_NEAR(angles.x, F32(M_PI / 2), 1e-6f);
   EXPECT_TRUE(std::isfinite(angles.y) && std::isfinite(angles.z));
}
