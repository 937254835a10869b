/*
 * Checks the low-level math routines: normalizing, multiply-then-divide, interpolation, dot
 * product batches, building matrices from Euler angles or quaternions, inverses, products, and
 * moving boxes and planes. Many of them work in place, so tests copy the input where they need it
 * again. mathRoutines holds a function pointer for the matrix product, which the installers
 * replace; the portable and SSE products are also called directly, so comparing them doesn't
 * depend on what is installed.
 */
#include "math/mathRoutineTable.h"
#include "math/mathPlane.h"
#include "math/mathRandom.h"
#include "mathTestHelpers.h"

namespace
{

const F32 HalfPi = 1.5707964f;

// Fills the last row as well, so products of these matrices exercise all four rows and columns.
// The generator is passed by reference so that successive calls give different matrices.
MatrixF randomMatrix(MRandomLCG &random)
{
   MatrixF m;
   for (S32 i = 0; i < 16; i++)
      m.m[i] = random.nextFloatInRange(-4.0f, 4.0f);
   return m;
}

} // namespace

TEST(MathRoutineTable, NormalizeZeroVectorGivesUp)
{
   // There is no direction to keep, so the vector becomes (0, 0, 1) instead of NaN from a division
   // by 0.
   Point3F zero(0, 0, 0);
   mathNormalize3F(zero);
   expectPointNear(zero, Point3F(0, 0, 1), 0.0f);

   Point3F v(3, 0, 4);
   mathNormalize3F(v);
   expectPointNear(v, Point3F(0.6f, 0.0f, 0.8f));

   Point3F scaled(3, 0, 4);
   // The length is 5, so asking for length 10 scales by 10 / 5 = 2.
   mathNormalize3FTo(scaled, 10.0f);
   expectPointNear(scaled, Point3F(6.0f, 0.0f, 8.0f));

   Point2F flat(0, -2);
   mathNormalize2F(flat);
   EXPECT_FLOAT_EQ(flat.y, -1.0f);
   Point3D wide(0, 0, 2);
   mathNormalize3DTo(wide, 3.0);
   EXPECT_DOUBLE_EQ(wide.z, 3.0);
}

TEST(MathRoutineTable, TwoAndThreeComponentNormalizeKeepDirection)
{
   struct Case
   {
      F64 x, y, z;
      F64 length;
      F64 expectedX, expectedY, expectedZ;
   };
   // A length of 1 selects the plain routine, other lengths the one that takes a length. In the
   // last row the vector is 0.5 long and 0.25 is asked for, so x goes from -0.5 to -0.25.
   const Case cases[] = {
      {3, 4, 0, 1, 0.6, 0.8, 0},
      {0, -2, 0, 1, 0, -1, 0},
      {3, 4, 0, 10, 6, 8, 0},
      {-0.5, 0, 0, 0.25, -0.25, 0, 0},
   };
   for (const Case &c : cases)
   {
      Point2F f(F32(c.x), F32(c.y));
      Point2D d(c.x, c.y);
      if (c.length == 1)
      {
         mathNormalize2F(f);
         mathNormalize2D(d);
      }
      else
      {
         mathNormalize2FTo(f, F32(c.length));
         mathNormalize2DTo(d, c.length);
      }
      EXPECT_NEAR(f.x, c.expectedX, 1e-6) << c.x << " " << c.y;
      EXPECT_NEAR(f.y, c.expectedY, 1e-6) << c.x << " " << c.y;
      // The F64 versions are held to 1e-12, which they could not meet if a step went through F32.
      EXPECT_NEAR(d.x, c.expectedX, 1e-12) << c.x << " " << c.y;
      EXPECT_NEAR(d.y, c.expectedY, 1e-12) << c.x << " " << c.y;
   }

   // 2, 3, 6 has the whole length 7, so a length of 14 just doubles it.
   const Case spatial[] = {
      {2, 3, 6, 1, 2.0 / 7, 3.0 / 7, 6.0 / 7},
      {0, 0, -5, 1, 0, 0, -1},
      {2, 3, 6, 14, 4, 6, 12},
   };
   for (const Case &c : spatial)
   {
      Point3D d(c.x, c.y, c.z);
      if (c.length == 1)
         mathNormalize3D(d);
      else
         mathNormalize3DTo(d, c.length);
      EXPECT_NEAR(d.x, c.expectedX, 1e-12);
      EXPECT_NEAR(d.y, c.expectedY, 1e-12);
      EXPECT_NEAR(d.z, c.expectedZ, 1e-12);
   }
}

TEST(MathRoutineTable, MulDivKeepsTheWideProduct)
{
   // The product 10,000,000,000 doesn't fit in 32 bits; it has to be held in 64 until the division
   // brings it down to 10,000,000.
   EXPECT_EQ(mathMulDivS(100000, 100000, 1000), 10000000);
   EXPECT_EQ(mathMulDivS(-100000, 100000, 1000), -10000000);
   EXPECT_EQ(mathMulDivS(7, 3, -2), -10);  // truncated toward zero
   EXPECT_EQ(mathMulDivU(0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu), 0xFFFFFFFFu);
}

TEST(MathRoutineTable, MulDivByZeroGivesZero)
{
   // An integer division by zero would normally stop the program on x86; these routines give 0,
   // which callers can't tell from a true 0.
   EXPECT_EQ(mathMulDivS(5, 7, 0), 0);
   EXPECT_EQ(mathMulDivU(5, 7, 0), 0u);
}

TEST(MathRoutineTable, CatmullRomPassesThroughTheInnerPoints)
{
   // The first argument is the position between the second and third points; the outer two only
   // shape the curve. At 0 the result is 2, at 1 it is 5.
   EXPECT_FLOAT_EQ(mathCatmullRom(0.0f, 1.0f, 2.0f, 5.0f, 7.0f), 2.0f);
   EXPECT_FLOAT_EQ(mathCatmullRom(1.0f, 1.0f, 2.0f, 5.0f, 7.0f), 5.0f);
   // Evenly spaced points lie on a line.
   EXPECT_FLOAT_EQ(mathCatmullRom(0.5f, 0.0f, 1.0f, 2.0f, 3.0f), 1.5f);
}

TEST(MathRoutineTable, LerpAndDotBatches)
{
   Point3F out;
   mathLerp3F(Point3F(0, 0, 0), Point3F(2, 4, 6), 0.25f, out);
   expectPointNear(out, Point3F(0.5f, 1.0f, 1.5f));

   // Points with a stride: every other record of two points.
   Point3F points[6] = {Point3F(1, 0, 0), Point3F(9, 9, 9), Point3F(0, 2, 0),
                        Point3F(9, 9, 9), Point3F(0, 0, 3), Point3F(9, 9, 9)};
   F32 dots[3];
   // The stride is in bytes: two points' worth skips the (9, 9, 9) entries, each of which would
   // give 27.
   mathDotBatch(Point3F(1, 1, 1), points, 3, 2 * sizeof(Point3F), dots);
   EXPECT_EQ(dots[0], 1.0f);
   EXPECT_EQ(dots[1], 2.0f);
   EXPECT_EQ(dots[2], 3.0f);

   const S32 index[2] = {4, 0};
   // Results are packed in the order of the index list: dots[0] comes from points[4] and dots[1]
   // from points[0]. Only two results are written.
   mathDotBatchIndexed(Point3F(1, 1, 1), points, 2, sizeof(Point3F), index, dots);
   EXPECT_EQ(dots[0], 3.0f);
   EXPECT_EQ(dots[1], 1.0f);
}

TEST(MathRoutineTable, EulerSingleAxisCasesMatchTheGeneralFormula)
{
   struct Case { Point3F angles; };
   const Case cases[] = {{Point3F(0.3f, 0, 0)}, {Point3F(0, -0.7f, 0)}, {Point3F(0, 0, 1.1f)}};
   for (const Case &c : cases)
   {
      MatrixF single, general;
      mathEulerToMatrix(c.angles, single);
      // A tiny second angle forces the general formula.
      Point3F nudged = c.angles;
      // 1e-30 is not zero, so two angles are now set and no single-axis shortcut applies, yet it
      // is far too small to change the matrix. The angle nudged is one the case leaves at zero.
      if (nudged.y == 0.0f)
         nudged.y = 1e-30f;
      else
         nudged.x = 1e-30f;
      mathEulerToMatrix(nudged, general);
      expectMatrixNear(single, general);
   }

   MatrixF yaw;
   // The quarter turn takes (0, 1, 0) to (1, 0, 0), then the translation is added: (1 + 1, 0 + 2,
   // 0 + 3).
   mathEulerPointToMatrix(Point3F(0, 0, HalfPi), Point3F(1, 2, 3), yaw);
   Point3F p(0, 1, 0);
   yaw.transformPoint(p);
   expectPointNear(p, Point3F(2, 2, 3));
}

TEST(MathRoutineTable, QuaternionMatrixOfAQuarterTurnAboutZ)
{
   // A quaternion holds the sine and cosine of half the angle, and both are sqrt(0.5) at 45
   // degrees.
   F32 s = std::sqrt(0.5f);
   MatrixF m;
   mathQuatToMatrix(0, 0, s, s, m);
   Point3F x(1, 0, 0);
   m.transformVector(x);
   // Rows (0, 1, 0), (-1, 0, 0), (0, 0, 1): x maps to -y.
   expectPointNear(x, Point3F(0, -1, 0));
   EXPECT_EQ(m.m[15], 1.0f);
}

TEST(MathRoutineTable, AffineInversesUndoTheTransform)
{
   MatrixF m = rotationMatrix(Point3F(1, 2, 3).dividedBy(Point3F(1, 2, 3).length()), 0.8f, Point3F(5, -6, 7));
   // The scale makes the inverse differ from a transpose, so mathMatrixInverse must deal with it.
   // mathMatrixAffineInverse below is tried only on a rotation with a translation.
   mathMatrixScale(m, Point3F(2, 3, 0.5f));

   MatrixF inverse = m;
   mathMatrixInverse(inverse);
   MatrixF product;
   mathMatrixMultiply(m, inverse, product);
   expectMatrixNear(product, MatrixF(), 1e-5f);

   MatrixF rigid = rotationMatrix(Point3F(0, 0, 1), 0.5f, Point3F(1, 2, 3));
   MatrixF rigidInverse = rigid;
   mathMatrixAffineInverse(rigidInverse);
   mathMatrixMultiply(rigidInverse, rigid, product);
   expectMatrixNear(product, MatrixF(), 1e-6f);
}

TEST(MathRoutineTable, InverseOfASingularMatrixLeavesItUnchanged)
{
   MatrixF flat;
   // A zero in the diagonal makes the determinant 0. The translation of 4 is there to show that
   // the whole matrix is left alone, not just its rotation part.
   flat.m[10] = 0.0f;
   flat.m[3] = 4.0f;
   MatrixF copy = flat;
   mathMatrixInverse(copy);
   expectMatrixNear(copy, flat, 0.0f);
}

TEST(MathRoutineTable, TransposeScaleNormalizeAndDeterminant)
{
   F32 elements[16];
   for (S32 i = 0; i < 16; i++)
      elements[i] = F32(i);
   MatrixF m = matrixFromElements(elements);
   mathMatrixTranspose(m);
   for (S32 row = 0; row < 4; row++)
      for (S32 column = 0; column < 4; column++)
         EXPECT_EQ(m(row, column), F32(4 * column + row));

   MatrixF scaled;
   scaled.setPosition(Point3F(1, 1, 1));
   // The scale multiplies the columns, so it acts before the translation, which stays at 1. The
   // determinant is 2 * 3 * 4 = 24.
   mathMatrixScale(scaled, Point3F(2, 3, 4));
   EXPECT_EQ(scaled.m[0], 2.0f);
   EXPECT_EQ(scaled.m[5], 3.0f);
   EXPECT_EQ(scaled.m[10], 4.0f);
   EXPECT_EQ(scaled.m[3], 1.0f);
   EXPECT_FLOAT_EQ(mathMatrixDeterminant(scaled), 24.0f);

   MatrixF skewed = rotationMatrix(Point3F(0, 0, 1), 0.3f);
   // Column 1 now leans towards column 0 and is about three times too long. Normalizing keeps the
   // direction of column 0 and straightens column 1 against it, so column 0 must come out as it
   // was.
   skewed.setColumn(1, skewed.getColumn(1).plus(skewed.getColumn(0).times(0.2f)).times(3.0f));
   mathMatrixNormalize(skewed);
   EXPECT_NEAR(mathMatrixDeterminant(skewed), 1.0f, 1e-5f);
   EXPECT_NEAR(mathDot(skewed.getColumn(0), skewed.getColumn(1)), 0.0f, 1e-6f);
   expectPointNear(skewed.getColumn(0), Point3F(std::cos(0.3f), -std::sin(0.3f), 0.0f));
}

TEST(MathRoutineTable, ProductAppliesTheRightFactorFirst)
{
   MatrixF turn = rotationMatrix(Point3F(0, 0, 1), HalfPi);
   MatrixF move;
   move.setPosition(Point3F(10, 0, 0));
   MatrixF product;
   mathMatrixMultiply(move, turn, product);
   Point3F p(1, 0, 0);
   product.transformPoint(p);
   // Turned to (0, -1, 0) first, then moved.
   expectPointNear(p, Point3F(10, -1, 0));

   Point4F homogeneous;
   // With w = 0 the translation of 10 drops out and only the turn is left: (0, -1, 0).
   mathMatrixMulPoint4(product, Point4F(1, 0, 0, 0), homogeneous);
   EXPECT_NEAR(homogeneous.x, 0.0f, 1e-6f);
   EXPECT_NEAR(homogeneous.y, -1.0f, 1e-6f);
   EXPECT_EQ(homogeneous.w, 0.0f);
}

TEST(MathRoutineTable, SseProductEqualsThePortableProduct)
{
   MRandomLCG random(77);
   for (S32 i = 0; i < 50; i++)
   {
      MatrixF a = randomMatrix(random);
      MatrixF b = randomMatrix(random);
      MatrixF portable, sse;
      mathMatrixMultiply_C(a, b, portable);
      mathMatrixMultiplySSE(a, b, sse);
      // The two versions may add the four products in a different order, so rounding can differ.
      // Elements reach at most 4 * 4 * 4 = 64, where 1e-4 leaves ample room.
      expectMatrixNear(sse, portable, 1e-4f);
   }
}

TEST(MathRoutineTable, SseProductNeedsNoAlignment)
{
   // The buffer is aligned to 16 bytes, so offsets of 1 and 17 floats (4 and 68 bytes) are surely
   // misaligned. An SSE load that demands alignment would fault here.
   alignas(16) F32 storage[3 * 16 + 1];
   MatrixF *a = reinterpret_cast<MatrixF *>(storage + 1);
   MatrixF *b = reinterpret_cast<MatrixF *>(storage + 17);
   MatrixF out;
   for (S32 i = 0; i < 16; i++)
   {
      a->m[i] = F32(i);
      b->m[i] = F32(16 - i);
   }
   MatrixF expected;
   mathMatrixMultiply_C(*a, *b, expected);
   mathMatrixMultiplySSE(*a, *b, out);
   // The elements are small whole numbers, so every sum is exact in any order and no tolerance is
   // needed.
   expectMatrixNear(out, expected, 0.0f);
}

TEST(MathRoutineTable, InstallersSwapOnlyTheirSlots)
{
   mathInstall_C();
   EXPECT_EQ(mathRoutines.mathMatrixMultiply, &mathMatrixMultiply_C);
   mathInstallSSE();
   EXPECT_EQ(mathRoutines.mathMatrixMultiply, &mathMatrixMultiplySSE);
   mathInstall3DNow();
   EXPECT_EQ(mathRoutines.mathMatrixMultiply, &mathMatrixMultiplySSE);
   // Puts the portable product back, so that tests run later in the process don't inherit the SSE
   // one.
   mathInstall_C();
   EXPECT_EQ(mathRoutines.mathMatrixMultiply, &mathMatrixMultiply_C);
}

TEST(MathRoutineTable, TransformBoxOfAQuarterTurn)
{
   MatrixF m = rotationMatrix(Point3F(0, 0, 1), HalfPi, Point3F(10, 0, 0));
   Point3F min(-1, -1, -1), max(1, 1, 1);
   mathMatrixTransformBox(m, min, max);
   expectPointNear(min, Point3F(9, -1, -1));
   expectPointNear(max, Point3F(11, 1, 1));

   // x becomes y + 10 and y becomes -x. Moving just the two corners would give y = 0 for the
   // minimum and -2 for the maximum, so the bounds must be sorted again on each axis.
   Point3F thinMin(0, 0, 0), thinMax(2, 1, 1);
   mathMatrixTransformBox(m, thinMin, thinMax);
   expectPointNear(thinMin, Point3F(10, -2, 0));
   expectPointNear(thinMax, Point3F(11, 0, 1));
}

TEST(MathRoutineTable, TransformPlaneOfAScaledObject)
{
   // The plane z = 1 of an object scaled by 2 on z and moved up 3 is z = 5.
   MatrixF m;
   m.setPosition(Point3F(0, 0, 3));
   Plane3F in(0, 0, 1, -1), out;
   // The scale is passed apart from the matrix, which holds only rotation and translation: 1 * 2 +
   // 3 = 5, so d is -5.
   mathTransformPlaneEntry(m, Point3F(1, 1, 2), in, out);
   expectPointNear(out.getNormal(), Point3F(0, 0, 1));
   EXPECT_NEAR(out.d, -5.0f, 1e-5f);

   // A rotated plane: x = 2 turned a quarter about z is -y = 2.
   MatrixF turn = rotationMatrix(Point3F(0, 0, 1), HalfPi);
   // The point (2, 0, 0) on the plane goes to (0, -2, 0). With normal (0, -1, 0) their dot product
   // is 2, so d stays -2.
   mathTransformPlaneEntry(turn, Point3F(1, 1, 1), Plane3F(1, 0, 0, -2), out);
   expectPointNear(out.getNormal(), Point3F(0, -1, 0));
   EXPECT_NEAR(out.d, -2.0f, 1e-5f);
}
