// Out-of-line matrix operations: product in place, scaling, transpose copy,
// Euler angles and the full 4x4 inverse.
#include "math/mathMatrix.h"
#include "math/mathRoutineTable.h"

#include <cmath>

void MatrixF::postMultiply(const MatrixF &other)
{
   // The product never reads what it writes: it works from a copy of this.
   MatrixF left = *this;
   mathMatrixMultiply(left, other, *this);
}

void MatrixF::multiplyElements(F32 s)
{
   for (S32 i = 0; i < 16; i++)
      m[i] *= s;
}

void MatrixF::writeTransposed(MatrixF &out) const
{
   // out must be a different matrix. In place, m[1] would overwrite m[4] before m[4] was read, and
   // the lower half would be lost.
   for (S32 row = 0; row < 4; row++)
      for (S32 column = 0; column < 4; column++)
         out.m[4 * column + row] = m[4 * row + column];
}

Point3F MatrixF::toEulerAngles() const
{
   // Rounding can push a rotation's element slightly past 1, for which asin would return NaN.
   const F32 sine = m[6] > 1 ? 1.0f : (m[6] < -1 ? -1.0f : m[6]);
   const F32 x = std::asin(sine);
   if (std::cos(x) == 0.0f)
      return Point3F(x, 0, std::atan2(m[1], m[0]));
   // asin keeps x within a quarter turn of 0, so cos x is not negative here and, as a common
   // factor of both arguments, does not alter either angle.
   return Point3F(x, std::atan2(-m[2], m[10]), std::atan2(-m[4], m[5]));
}

bool MatrixF::fullInverse()
{
   const F32 *a = m;

   // The 2x2 minors of rows 0-1 and rows 2-3 give every cofactor.
   F32 s0 = a[0] * a[5] - a[4] * a[1];
   F32 s1 = a[0] * a[6] - a[4] * a[2];
   F32 s2 = a[0] * a[7] - a[4] * a[3];
   F32 s3 = a[1] * a[6] - a[5] * a[2];
   F32 s4 = a[1] * a[7] - a[5] * a[3];
   F32 s5 = a[2] * a[7] - a[6] * a[3];

   F32 c5 = a[10] * a[15] - a[14] * a[11];
   F32 c4 = a[9] * a[15] - a[13] * a[11];
   F32 c3 = a[9] * a[14] - a[13] * a[10];
   F32 c2 = a[8] * a[15] - a[12] * a[11];
   F32 c1 = a[8] * a[14] - a[12] * a[10];
   F32 c0 = a[8] * a[13] - a[12] * a[9];

   // Each minor of the upper two rows is paired with the one from the remaining columns of the
   // lower two.
   F32 det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
   // The limit is absolute, so small scales are refused too: a uniform scale of 0.02 has
   // determinant 0.000008.
   if (std::fabs(det) < 1e-5f)
      return false;

   // The cofactors are gathered in r because a points at m itself, and writing there early would
   // spoil the elements later lines read.
   F32 r[16];
   r[0] = a[5] * c5 - a[6] * c4 + a[7] * c3;
   r[1] = -a[1] * c5 + a[2] * c4 - a[3] * c3;
   r[2] = a[13] * s5 - a[14] * s4 + a[15] * s3;
   r[3] = -a[9] * s5 + a[10] * s4 - a[11] * s3;

   r[4] = -a[4] * c5 + a[6] * c2 - a[7] * c1;
   r[5] = a[0] * c5 - a[2] * c2 + a[3] * c1;
   r[6] = -a[12] * s5 + a[14] * s2 - a[15] * s1;
   r[7] = a[8] * s5 - a[10] * s2 + a[11] * s1;

   r[8] = a[4] * c4 - a[5] * c2 + a[7] * c0;
   r[9] = -a[0] * c4 + a[1] * c2 - a[3] * c0;
   r[10] = a[12] * s4 - a[13] * s2 + a[15] * s0;
   r[11] = -a[8] * s4 + a[9] * s2 - a[11] * s0;

   r[12] = -a[4] * c3 + a[5] * c1 - a[6] * c0;
   r[13] = a[0] * c3 - a[1] * c1 + a[2] * c0;
   r[14] = -a[12] * s3 + a[13] * s1 - a[14] * s0;
   r[15] = a[8] * s3 - a[9] * s1 + a[10] * s0;

   for (S32 i = 0; i < 16; i++)
      m[i] = r[i];
   multiplyElements(1.0f / det);
   return true;
}
