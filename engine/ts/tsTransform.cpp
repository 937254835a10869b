/*
 * Packs rotations into 16-bit components and back, blends two poses by a fraction t, and
 * multiplies scales into node matrices. The blends build on each other: an arbitrary scale is
 * blended as one rotation and one point. No state is shared; results go out through the pointer
 * argument, and the apply functions change their matrix in place.
 */
#include "ts/tsTransform.h"

#include "math/mathRoutineTable.h"

QuaternionF &Quat16::getQuatF(QuaternionF *out) const
{
   out->x = F32(x) / 32767.0f;
   out->y = F32(y) / 32767.0f;
   out->z = F32(z) / 32767.0f;
   out->w = F32(w) / 32767.0f;
   return *out;
}

// A component of a rotation that came out a little over unit length (a
// blend's approximate normalising) stops at the largest stored value; NaN
// stores 0.
static S16 quatComponent(F32 value)
{
   const F32 scaled = value * 32767.0f;
   // Negating the test also catches NaN, which fails every comparison; only NaN then differs from
   // itself. A component of 1.0001 scales to about 32770, which S16 cannot hold, so it stores
   // 32767.
   if (!(scaled > -32767.0f))
      return scaled == scaled ? S16(-32767) : S16(0);
   return scaled < 32767.0f ? S16(scaled) : S16(32767);
}

void Quat16::set(const QuaternionF &q)
{
   x = quatComponent(q.x);
   y = quatComponent(q.y);
   z = quatComponent(q.z);
   w = quatComponent(q.w);
}

void quatInterpolate(const QuaternionF &a, const QuaternionF &b, F32 t, QuaternionF *out)
{
   // A quaternion and its negative are the same rotation. Negating a when the dot product is below
   // 0 picks the shorter arc, so t = 0 may return -a.
   const F32 sign = a.dot(b) < 0.0f ? -1.0f : 1.0f;
   const F32 ax = sign * a.x, ay = sign * a.y, az = sign * a.z, aw = sign * a.w;
   const F32 mx = ax + (b.x - ax) * t;
   const F32 my = ay + (b.y - ay) * t;
   const F32 mz = az + (b.z - az) * t;
   const F32 mw = aw + (b.w - aw) * t;

   // 1 / sqrt(d) by a polynomial fitted over the lengths that a blend of two
   // unit quaternions reaches.
   const F32 d = mx * mx + my * my + mz * mz + mw * mw;
   // With unit inputs and t in [0, 1], d stays between 0.5 and 1. At 1 the result is about
   // 1.00004; at 0.5 it is about 1.391 instead of 1.414.
   const F32 k = d < 0.857f ? d * (d * 0.699368f - 1.819985f) + 2.126369f
                            : d * (d * 0.454012f - 1.403517f) + 1.949542f;
   out->set(mx * k, my * k, mz * k, mw * k);
}

void interpolatePoint(const Point3F &a, const Point3F &b, F32 t, Point3F *out)
{
   out->set(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t);
}

void interpolateArbitraryScale(const TSArbitraryScale &a, const TSArbitraryScale &b, F32 t, TSArbitraryScale *out)
{
   quatInterpolate(a.rotation, b.rotation, t, &out->rotation);
   interpolatePoint(a.factors, b.factors, t, &out->factors);
}

void applyUniformScale(F32 scale, MatrixF *m)
{
   mathMatrixScale(*m, Point3F(scale, scale, scale));
}

void applyAlignedScale(const Point3F *factors, MatrixF *m)
{
   mathMatrixScale(*m, *factors);
}

void applyArbitraryScale(const TSArbitraryScale *scale, MatrixF *m)
{
   MatrixF rotation;
   scale->rotation.toMatrix(rotation);
   // The inverse is taken on a copy because the unchanged rotation is still needed for the scaled
   // product.
   MatrixF inverse = rotation;
   mathMatrixInverse(inverse);
   MatrixF scaled = rotation;
   mathMatrixScale(scaled, scale->factors);
   MatrixF axes;
   mathMatrixMultiply(scaled, inverse, axes);
   MatrixF result;
   mathMatrixMultiply(*m, axes, result);
   *m = result;
}
