// The portable routines of the math routine table, and the table itself,
// statically filled with them.
#include "math/mathRoutineTable.h"
#include "math/mathMatrix.h"
#include "math/mathPlane.h"

namespace
{

// Supplies a plain C++ routine for each slot of the math table and defines the table itself.
// Callers reach these routines through mathRoutines, which starts as a copy of portableRoutines;
// mathInstall_C copies it again, and mathInstallAsm restores two slots. Matrices are stored row by
// row and multiply column vectors, with the position in elements 3, 7 and 11. Several routines
// build on others here, so they stay portable whatever the table holds.
S32 mulDivS_C(S32 a, S32 b, S32 c)
{
   if (c == 0)
      return 0;
   // The 64-bit product cannot overflow: 100000 * 100000 / 50000 gives 200000 although the product
   // needs more than 32 bits. The quotient truncates toward zero, and the cast expects it to fit
   // 32 bits.
   return S32((S64(a) * S64(b)) / S64(c));
}

U32 mulDivU_C(U32 a, U32 b, U32 c)
{
   if (c == 0)
      return 0;
   return U32((U64(a) * U64(b)) / U64(c));
}

// Gives p1 at t = 0 and p2 at t = 1; p0 and p3 only shape the slopes, (p2 - p0) / 2 at p1. At t =
// 0.5 the weights are -1/16, 9/16, 9/16, -1/16.
F32 catmullRom_C(F32 t, F32 p0, F32 p1, F32 p2, F32 p3)
{
   F32 t2 = t * t;
   F32 t3 = t2 * t;
   return 0.5f * (2.0f * p1 + (p2 - p0) * t + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * t2 +
                  (3.0f * p1 - 3.0f * p2 + p3 - p0) * t3);
}

// The unit-length routines are the scaled ones with a length of 1: the
// factor 1 / |p| is the same quotient either way.
void normalize2FTo_C(Point2F &p, F32 length)
{
   // The length of p must not be 0, as it is the divisor. (3, 4) scaled to 10 has factor 2 and
   // becomes (6, 8).
   F32 factor = length / std::sqrt(p.x * p.x + p.y * p.y);
   p.x *= factor;
   p.y *= factor;
}

void normalize2F_C(Point2F &p)
{
   normalize2FTo_C(p, 1.0f);
}

void normalize2DTo_C(Point2D &p, F64 length)
{
   F64 factor = length / std::sqrt(p.x * p.x + p.y * p.y);
   p.x *= factor;
   p.y *= factor;
}

void normalize2D_C(Point2D &p)
{
   normalize2DTo_C(p, 1.0);
}

void normalize3DTo_C(Point3D &p, F64 length)
{
   F64 factor = length / std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
   p.x *= factor;
   p.y *= factor;
   p.z *= factor;
}

void normalize3F_C(Point3F &p)
{
   F32 squared = p.x * p.x + p.y * p.y + p.z * p.z;
   // Also taken when the components are so small that their squares underflow to 0. Planes rely on
   // it: three points in a line give a zero cross product.
   if (squared == 0.0f)
   {
      p.set(0.0f, 0.0f, 1.0f);
      return;
   }
   F32 factor = 1.0f / std::sqrt(squared);
   p.x *= factor;
   p.y *= factor;
   p.z *= factor;
}

void normalize3FTo_C(Point3F &p, F32 length)
{
   F32 factor = length / std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
   p.x *= factor;
   p.y *= factor;
   p.z *= factor;
}

void lerp3F_C(const Point3F &a, const Point3F &b, F32 t, Point3F &out)
{
   // t is not clamped, so values outside 0 to 1 extrapolate along the line.
   F32 s = 1.0f - t;
   out.set(a.x * s + b.x * t, a.y * s + b.y * t, a.z * s + b.z * t);
}

void normalize3D_C(Point3D &p)
{
   normalize3DTo_C(p, 1.0);
}

void lerp3D_C(const Point3D &a, const Point3D &b, F64 t, Point3D &out)
{
   F64 s = 1.0 - t;
   out = Point3D(a.x * s + b.x * t, a.y * s + b.y * t, a.z * s + b.z * t);
}

// Steps in bytes, so points can sit inside larger records: with a stride of 32, element 2 is 64
// bytes on. The 64-bit offset keeps index times stride from wrapping.
const Point3F &pointAt(const Point3F *base, S64 offsetBytes)
{
   return *reinterpret_cast<const Point3F *>(reinterpret_cast<const U8 *>(base) + offsetBytes);
}

void dotBatch_C(const Point3F &normal, const Point3F *first, U32 count, S32 strideBytes, F32 *out)
{
   for (U32 i = 0; i < count; i++)
      out[i] = mathDot(normal, pointAt(first, S64(i) * strideBytes));
}

void dotBatchIndexed_C(const Point3F &normal, const Point3F *base, U32 count, S32 strideBytes,
                       const S32 *index, F32 *out)
{
   for (U32 i = 0; i < count; i++)
      out[i] = mathDot(normal, pointAt(base, S64(index[i]) * strideBytes));
}

// Expects a unit quaternion; other lengths do not give a pure rotation. A quarter turn about z,
// with z = w = 0.7071, gives m[1] = 1 and m[4] = -1.
void quatToMatrix_C(F32 x, F32 y, F32 z, F32 w, MatrixF &out)
{
   F32 *m = out.m;
   m[0] = 1.0f - 2.0f * (y * y + z * z);
   m[1] = 2.0f * (x * y + w * z);
   m[2] = 2.0f * (x * z - w * y);
   m[3] = 0.0f;
   m[4] = 2.0f * (x * y - w * z);
   m[5] = 1.0f - 2.0f * (x * x + z * z);
   m[6] = 2.0f * (y * z + w * x);
   m[7] = 0.0f;
   m[8] = 2.0f * (x * z + w * y);
   m[9] = 2.0f * (y * z - w * x);
   m[10] = 1.0f - 2.0f * (x * x + y * y);
   m[11] = 0.0f;
   m[12] = 0.0f;
   m[13] = 0.0f;
   m[14] = 0.0f;
   m[15] = 1.0f;
}

void setRows(MatrixF &out, F32 m0, F32 m1, F32 m2, F32 m4, F32 m5, F32 m6, F32 m8, F32 m9, F32 m10)
{
   // Resets the position and the bottom row, which the nine arguments leave out.
   out.identity();
   out.m[0] = m0;
   out.m[1] = m1;
   out.m[2] = m2;
   out.m[4] = m4;
   out.m[5] = m5;
   out.m[6] = m6;
   out.m[8] = m8;
   out.m[9] = m9;
   out.m[10] = m10;
}

void eulerToMatrix_C(const Point3F &e, MatrixF &out)
{
   // The single-axis cases are the general formula with the other angles 0;
   // they only save the trigonometry.
   if (e.x == 0.0f && e.y == 0.0f && e.z == 0.0f)
   {
      out.identity();
      return;
   }
   if (e.y == 0.0f && e.z == 0.0f)
   {
      F32 sx = std::sin(e.x), cx = std::cos(e.x);
      setRows(out, 1.0f, 0.0f, 0.0f, 0.0f, cx, sx, 0.0f, -sx, cx);
      return;
   }
   if (e.x == 0.0f && e.z == 0.0f)
   {
      F32 sy = std::sin(e.y), cy = std::cos(e.y);
      setRows(out, cy, 0.0f, -sy, 0.0f, 1.0f, 0.0f, sy, 0.0f, cy);
      return;
   }
   if (e.x == 0.0f && e.y == 0.0f)
   {
      F32 sz = std::sin(e.z), cz = std::cos(e.z);
      setRows(out, cz, sz, 0.0f, -sz, cz, 0.0f, 0.0f, 0.0f, 1.0f);
      return;
   }
   // The matrix product Y X Z of the single-axis matrices above: a column vector is turned about z
   // first, then x, then y.
   F32 sx = std::sin(e.x), cx = std::cos(e.x);
   F32 sy = std::sin(e.y), cy = std::cos(e.y);
   F32 sz = std::sin(e.z), cz = std::cos(e.z);
   setRows(out,
           cy * cz - sx * sy * sz, sx * sy * cz + cy * sz, -cx * sy,
           -cx * sz, cx * cz, sx,
           sy * cz + sx * cy * sz, sy * sz - sx * cy * cz, cx * cy);
}

void eulerPointToMatrix_C(const Point3F &e, const Point3F &position, MatrixF &out)
{
   // The rotation must come first, because it resets the position.
   eulerToMatrix_C(e, out);
   out.setPosition(position);
}

void matrixIdentity_C(MatrixF &out)
{
   out.identity();
}

F32 matrixDeterminant_C(const MatrixF &matrix)
{
   const F32 *m = matrix.m;
   return (m[9] * m[2] - m[10] * m[1]) * m[4] + (m[10] * m[5] - m[9] * m[6]) * m[0] +
          (m[1] * m[6] - m[2] * m[5]) * m[8];
}

void matrixInverse_C(MatrixF &matrix)
{
   F32 det = matrixDeterminant_C(matrix);
   if (det == 0.0f)
      return;
   F32 a = 1.0f / det;
   // The cofactors read elements that the lines before them have overwritten, so they work from a
   // copy.
   const MatrixF in = matrix;
   const F32 *s = in.m;
   F32 *m = matrix.m;
   m[0] = (s[10] * s[5] - s[9] * s[6]) * a;
   m[1] = (s[9] * s[2] - s[10] * s[1]) * a;
   m[2] = (s[6] * s[1] - s[5] * s[2]) * a;
   m[4] = (s[6] * s[8] - s[10] * s[4]) * a;
   m[5] = (s[10] * s[0] - s[2] * s[8]) * a;
   m[6] = (s[2] * s[4] - s[6] * s[0]) * a;
   m[8] = (s[9] * s[4] - s[5] * s[8]) * a;
   m[9] = (s[1] * s[8] - s[9] * s[0]) * a;
   m[10] = (s[5] * s[0] - s[1] * s[4]) * a;
   Point3F t(s[3], s[7], s[11]);
   // Uses the 3x3 inverse just written. A scale of 2 with position (4, 0, 0) gets m[0] = 0.5 and
   // m[3] = -2.
   m[3] = -(m[0] * t.x + m[1] * t.y + m[2] * t.z);
   m[7] = -(m[4] * t.x + m[5] * t.y + m[6] * t.z);
   m[11] = -(m[8] * t.x + m[9] * t.y + m[10] * t.z);
}

// Transposes the 3x3 part, which is its inverse only when its axes are perpendicular and of unit
// length. With any scale in the matrix, use matrixInverse_C.
void matrixAffineInverse_C(MatrixF &matrix)
{
   const MatrixF in = matrix;
   const F32 *s = in.m;
   F32 *m = matrix.m;
   m[1] = s[4];
   m[2] = s[8];
   m[4] = s[1];
   m[6] = s[9];
   m[8] = s[2];
   m[9] = s[6];
   Point3F t(s[3], s[7], s[11]);
   m[3] = -(m[0] * t.x + m[1] * t.y + m[2] * t.z);
   m[7] = -(m[4] * t.x + m[5] * t.y + m[6] * t.z);
   m[11] = -(m[8] * t.x + m[9] * t.y + m[10] * t.z);
}

void swapElements(F32 *m, S32 i, S32 j)
{
   F32 t = m[i];
   m[i] = m[j];
   m[j] = t;
}

void matrixTranspose_C(MatrixF &matrix)
{
   F32 *m = matrix.m;
   swapElements(m, 1, 4);
   swapElements(m, 2, 8);
   swapElements(m, 3, 12);
   swapElements(m, 6, 9);
   swapElements(m, 7, 13);
   swapElements(m, 11, 14);
}

void matrixScale_C(MatrixF &matrix, const Point3F &s)
{
   // Scales the first three columns, so the scale acts before the matrix and the position stays as
   // it is.
   F32 *m = matrix.m;
   for (S32 row = 0; row < 4; row++)
   {
      m[4 * row + 0] *= s.x;
      m[4 * row + 1] *= s.y;
      m[4 * row + 2] *= s.z;
   }
}

void matrixNormalize_C(MatrixF &matrix)
{
   Point3F x = matrix.getColumn(0);
   Point3F y = matrix.getColumn(1);
   // Column 0 keeps its direction, y is squared up against it, and the old column 2 is ignored, so
   // the result is right-handed even for a mirrored input.
   Point3F z = mathCross(x, y);
   y = mathCross(z, x);
   normalize3F_C(x);
   normalize3F_C(y);
   normalize3F_C(z);
   matrix.setColumn(0, x);
   matrix.setColumn(1, y);
   matrix.setColumn(2, z);
}

void matrixMulPoint4_C(const MatrixF &matrix, const Point4F &in, Point4F &out)
{
   const F32 *m = matrix.m;
   // A local result lets in and out be the same object.
   Point4F result;
   result.x = m[0] * in.x + m[1] * in.y + m[2] * in.z + m[3] * in.w;
   result.y = m[4] * in.x + m[5] * in.y + m[6] * in.z + m[7] * in.w;
   result.z = m[8] * in.x + m[9] * in.y + m[10] * in.z + m[11] * in.w;
   result.w = m[12] * in.x + m[13] * in.y + m[14] * in.z + m[15] * in.w;
   out = result;
}

void transformPlane_C(const MatrixF &matrix, const Point3F &scale, const Plane3F &in, Plane3F &out)
{
   // Normals scale by the inverse, which keeps them perpendicular to the stretched plane. No scale
   // component may be 0.
   Point3F normal(in.x / scale.x, in.y / scale.y, in.z / scale.z);
   matrix.transformVector(normal);
   normalize3F_C(normal);

   // With a unit normal, -d times the normal lies on the plane. Normal (1, 0, 0), d = -2 and an x
   // scale of 3 move the point from x = 2 to 6, so under an identity matrix d becomes -6.
   Point3F point = in.getNormal().times(-in.d);
   point.set(point.x * scale.x, point.y * scale.y, point.z * scale.z);
   matrix.transformPoint(point);

   out.set(normal, -mathDot(normal, point));
}

void matrixTransformBox_C(const MatrixF &matrix, Point3F &min, Point3F &max)
{
   const F32 *m = matrix.m;
   const F32 inMin[3] = {min.x, min.y, min.z};
   const F32 inMax[3] = {max.x, max.y, max.z};
   // Both bounds start at the position; each matrix element then adds its smaller product to the
   // minimum and its larger to the maximum. This bounds all eight corners without visiting them:
   // element -1 over 1..3 adds -3 and -1.
   F32 outMin[3] = {m[3], m[7], m[11]};
   F32 outMax[3] = {m[3], m[7], m[11]};
   for (S32 i = 0; i < 3; i++)
   {
      for (S32 j = 0; j < 3; j++)
      {
         F32 a = m[4 * i + j] * inMin[j];
         F32 b = m[4 * i + j] * inMax[j];
         if (a < b)
         {
            outMin[i] += a;
            outMax[i] += b;
         }
         else
         {
            outMin[i] += b;
            outMax[i] += a;
         }
      }
   }
   min.set(outMin[0], outMin[1], outMin[2]);
   max.set(outMax[0], outMax[1], outMax[2]);
}

// Filled by position, so the order must match the struct's fields. Swapping entries with the same
// signature, such as the two inverses, would still compile.
constexpr MathRoutineTable portableRoutines = {
   mulDivS_C,
   mulDivU_C,
   catmullRom_C,
   normalize2F_C,
   normalize2FTo_C,
   normalize2D_C,
   normalize2DTo_C,
   normalize3DTo_C,
   normalize3F_C,
   normalize3FTo_C,
   lerp3F_C,
   normalize3D_C,
   lerp3D_C,
   dotBatch_C,
   dotBatchIndexed_C,
   quatToMatrix_C,
   eulerToMatrix_C,
   eulerPointToMatrix_C,
   matrixIdentity_C,
   matrixInverse_C,
   matrixAffineInverse_C,
   matrixTranspose_C,
   matrixScale_C,
   matrixNormalize_C,
   matrixDeterminant_C,
   mathMatrixMultiply_C,
   matrixMulPoint4_C,
   transformPlane_C,
   matrixTransformBox_C,
};

} // namespace

void mathMatrixMultiply_C(const MatrixF &a, const MatrixF &b, MatrixF &out)
{
   // Elements of out are written while a and b are still being read, which is why out must be a
   // separate matrix.
   const F32 *x = a.m;
   const F32 *y = b.m;
   F32 *o = out.m;
   for (S32 row = 0; row < 4; row++)
   {
      const F32 *r = x + 4 * row;
      for (S32 column = 0; column < 4; column++)
         o[4 * row + column] = r[0] * y[column] + r[1] * y[4 + column] + r[2] * y[8 + column] + r[3] * y[12 + column];
   }
}

// Copied from a constexpr table, so it is filled before any dynamic initialiser runs.
MathRoutineTable mathRoutines = portableRoutines;

void mathInstall_C()
{
   // Replaces every slot, dropping processor-specific routines, so it must run before the
   // installers that set single slots.
   mathRoutines = portableRoutines;
}

void mathTransformPlaneEntry(const MatrixF &m, const Point3F &scale, const Plane3F &in, Plane3F &out)
{
   mathRoutines.mathTransformPlane(m, scale, in, out);
}

void mathInstallAsm()
{
   // On this target the portable mulDiv already is one widening multiply and
   // one divide; it is also the routine that stays safe for a zero divisor.
   mathRoutines.mathMulDivS = portableRoutines.mathMulDivS;
   mathRoutines.mathMulDivU = portableRoutines.mathMulDivU;
}
