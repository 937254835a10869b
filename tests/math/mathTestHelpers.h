// Comparison helpers shared by the math tests.
#pragma once
#include "math/mathMatrix.h"
#include "math/mathQuaternion.h"
#include <gtest/gtest.h>

inline void expectPointNear(const Point3F &actual, const Point3F &expected, F32 tolerance = 1e-5f)
{
   EXPECT_NEAR(actual.x, expected.x, tolerance);
   EXPECT_NEAR(actual.y, expected.y, tolerance);
   EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Compares the raw elements by index and prints the index of a mismatch. A tolerance of 0 demands
// equal values.
inline void expectMatrixNear(const MatrixF &actual, const MatrixF &expected, F32 tolerance = 1e-5f)
{
   for (S32 i = 0; i < 16; i++)
      EXPECT_NEAR(actual.m[i], expected.m[i], tolerance) << "element " << i;
}

// Compares component by component, so q and -q count as different although they describe the same
// rotation.
inline void expectQuaternionNear(const QuaternionF &actual, const QuaternionF &expected, F32 tolerance = 1e-5f)
{
   EXPECT_NEAR(actual.x, expected.x, tolerance);
   EXPECT_NEAR(actual.y, expected.y, tolerance);
   EXPECT_NEAR(actual.z, expected.z, tolerance);
   EXPECT_NEAR(actual.w, expected.w, tolerance);
}

// A rotation of angle radians about an axis, with a translation.
inline MatrixF rotationMatrix(const Point3F &axis, F32 angle, const Point3F &position = Point3F())
{
   MatrixF m;
   AngAxisF(axis, angle).toMatrix(m);
   // Set after toMatrix, so the translation stands whatever toMatrix writes into the matrix.
   m.setPosition(position);
   return m;
}

// Takes the values in the storage order of m.m. The reference to an array of 16 stops a named
// array of another length from compiling.
inline MatrixF matrixFromElements(const F32 (&elements)[16])
{
   MatrixF m;
   for (S32 i = 0; i < 16; i++)
      m.m[i] = elements[i];
   return m;
}
