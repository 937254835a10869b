// 4x4 float matrix, row-major: element (row i, column j) is m[4i + j].
//
// A matrix maps a point p to M times the column (x, y, z, 1); columns 0 to 2
// are the object's x, y and z axes in the parent space and elements 3, 7 and
// 11 its translation. A product a x b applies b first. A new matrix is the
// identity. Products and inverses go through the math routine table, so they
// follow whatever routines the installer chose.
#pragma once
#include "math/mathPoint.h"

class MatrixF
{
public:
   F32 m[16];

   MatrixF() { identity(); }

   void identity()
   {
      for (S32 i = 0; i < 16; i++)
         m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
   }

   F32 &operator()(S32 row, S32 column) { return m[4 * row + column]; }
   F32 operator()(S32 row, S32 column) const { return m[4 * row + column]; }

   Point3F getColumn(S32 column) const { return Point3F(m[column], m[column + 4], m[column + 8]); }
   void setColumn(S32 column, const Point3F &v)
   {
      m[column] = v.x;
      m[column + 4] = v.y;
      m[column + 8] = v.z;
   }
   Point3F getPosition() const { return getColumn(3); }
   void setPosition(const Point3F &p) { setColumn(3, p); }

   // Point with translation, in place or into out.
   void transformPoint(Point3F &p) const { Point3F in = p; transformPointTo(in, p); }
   void transformPointTo(const Point3F &p, Point3F &out) const
   {
      F32 x = m[0] * p.x + m[1] * p.y + m[2] * p.z + m[3];
      F32 y = m[4] * p.x + m[5] * p.y + m[6] * p.z + m[7];
      F32 z = m[8] * p.x + m[9] * p.y + m[10] * p.z + m[11];
      out.set(x, y, z);
   }

   // Direction: the rotation part only.
   void transformVector(Point3F &v) const { Point3F in = v; transformVectorTo(in, v); }
   void transformVectorTo(const Point3F &v, Point3F &out) const
   {
      F32 x = m[0] * v.x + m[1] * v.y + m[2] * v.z;
      F32 y = m[4] * v.x + m[5] * v.y + m[6] * v.z;
      F32 z = m[8] * v.x + m[9] * v.y + m[10] * v.z;
      out.set(x, y, z);
   }

   // this = this x other, through the routine table's product.
   void postMultiply(const MatrixF &other);

   void multiplyElements(F32 s);
   void writeTransposed(MatrixF &out) const;

   // The Euler angles (x, y, z), in radians, of the routine table's Euler
   // matrix that is this rotation: x = asin(m[6]) (held within [-1, 1]);
   // when cos x is exactly 0 in single precision, y is 0 and z takes the
   // whole turn.
   Point3F toEulerAngles() const;

   // Full 4x4 inverse. A matrix whose determinant is below 1e-5 in magnitude
   // is left unchanged and false is returned.
   bool fullInverse();
};

// Usage texts also call it a Matrix4F.
typedef MatrixF Matrix4F;
