// Quaternion and axis-angle algebra and their conversions to and from matrices.
#include "math/mathQuaternion.h"
#include "math/mathMatrix.h"
#include "math/mathRoutineTable.h"

// Builds, combines and interpolates quaternions and converts them to and from axis-angle pairs and
// matrices. One sign convention runs through it: setFromMatrix undoes the routine table's
// conversion, and rotatePoint turns a point as the matrix from toMatrix does. AngAxisF reaches
// matrices by way of a quaternion. The formulas expect unit length, which normalize restores.
void QuaternionF::setFromEuler(const Point3F &angles)
{
   // The half angles are negated.
   F32 sx = std::sin(-angles.x * 0.5f), cx = std::cos(-angles.x * 0.5f);
   F32 sy = std::sin(-angles.y * 0.5f), cy = std::cos(-angles.y * 0.5f);
   F32 sz = std::sin(-angles.z * 0.5f), cz = std::cos(-angles.z * 0.5f);
   // The product of the three single-axis quaternions, y times x times z in setProduct's order,
   // written out.
   w = sx * sy * sz + cx * cy * cz;
   x = sx * cy * cz + cx * sy * sz;
   y = cx * sy * cz - sx * cy * sz;
   z = cx * cy * sz - sx * sy * cz;
}

void QuaternionF::setFromAngAxis(const AngAxisF &angAxis)
{
   F32 s = std::sin(angAxis.angle * 0.5f);
   x = angAxis.axis.x * s;
   y = angAxis.axis.y * s;
   z = angAxis.axis.z * s;
   w = std::cos(angAxis.angle * 0.5f);
}

void QuaternionF::setFromMatrix(const MatrixF &matrix)
{
   const F32 *m = matrix.m;
   F32 trace = m[0] + m[5] + m[10];
   // For a unit quaternion the trace is 4w^2 - 1, so here w is above 0.5 and s = 2w is a
   // well-sized divisor.
   if (trace > 0.0f)
   {
      F32 s = std::sqrt(trace + 1.0f);
      w = s * 0.5f;
      s = 0.5f / s;
      x = (m[6] - m[9]) * s;
      y = (m[8] - m[2]) * s;
      z = (m[1] - m[4]) * s;
      return;
   }

   // With w small, the largest diagonal element picks the component to divide by. A half turn
   // about z has the diagonal (-1, -1, 1): i = 2, s = 2 and z = 1.
   S32 i = m[0] < m[5] ? 1 : 0;
   if (m[10] > m[5 * i])
      i = 2;
   S32 j = (i + 1) % 3;
   S32 k = (j + 1) % 3;
   F32 q[3];
   F32 s = std::sqrt(m[5 * i] - (m[5 * k] + m[5 * j]) + 1.0f);
   q[i] = s * 0.5f;
   s = 0.5f / s;
   q[j] = (m[4 * j + i] + m[4 * i + j]) * s;
   q[k] = (m[4 * k + i] + m[4 * i + k]) * s;
   w = (m[4 * j + k] - m[4 * k + j]) * s;
   x = q[0];
   y = q[1];
   z = q[2];
}

void QuaternionF::toMatrix(MatrixF &out) const
{
   if (x * x + y * y + z * z < 1e-19f)
   {
      out.identity();
      return;
   }
   mathQuatToMatrix(x, y, z, w, out);
}

void QuaternionF::normalize()
{
   F32 length = std::sqrt(dot(*this));
   if (length == 0.0f)
   {
      set(0.0f, 0.0f, 0.0f, 1.0f);
      return;
   }
   F32 factor = 1.0f / length;
   set(x * factor, y * factor, z * factor, w * factor);
}

void QuaternionF::invert()
{
   F32 n = dot(*this);
   if (n == 1.0f)
   {
      x = -x;
      y = -y;
      z = -z;
      return;
   }
   // The conjugate over the squared length: (0, 0, 0, 2) has n = 4 and gives w = 0.5. A zero
   // quaternion stays zero.
   F32 f = n == 0.0f ? 1.0f : 1.0f / n;
   set(-x * f, -y * f, -z * f, w * f);
}

void QuaternionF::setProduct(const QuaternionF &a, const QuaternionF &b)
{
   // Locals hold the result, so this may also be a or b. Under rotatePoint, the product turns by a
   // first, then by b.
   F32 rw = a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z;
   F32 rx = a.x * b.w + b.x * a.w + a.y * b.z - a.z * b.y;
   F32 ry = a.y * b.w + b.y * a.w + a.z * b.x - a.x * b.z;
   F32 rz = a.z * b.w + b.z * a.w + a.x * b.y - a.y * b.x;
   set(rx, ry, rz, rw);
}

void QuaternionF::slerp(const QuaternionF &q0, const QuaternionF &q1, F32 t)
{
   F32 c = q0.dot(q1);
   F32 sign = c < 0.0f ? -1.0f : 1.0f;
   c = std::fabs(c);
   F32 s0, s1;
   // Nearly equal inputs take linear weights: sinOmega would be close to 0, and a c rounded above
   // 1 has no arc cosine.
   if (1.0f - c > 1e-5f)
   {
      F32 omega = std::acos(c);
      F32 sinOmega = std::sin(omega);
      s0 = std::sin((1.0f - t) * omega) / sinOmega;
      s1 = sign * std::sin(t * omega) / sinOmega;
   }
   else
   {
      s0 = 1.0f - t;
      s1 = sign * t;
   }
   set(s0 * q0.x + s1 * q1.x, s0 * q0.y + s1 * q1.y, s0 * q0.z + s1 * q1.z, s0 * q0.w + s1 * q1.w);
}

void QuaternionF::extrapolateEnd(const QuaternionF &q0, const QuaternionF &qt, F32 t)
{
   F32 c = q0.dot(qt);
   F32 sign = c < 0.0f ? -1.0f : 1.0f;
   c = std::fabs(c);
   F32 h, g;
   if (1.0f - c > 1e-5f)
   {
      // Solves slerp's formula for its end; t must not be 0. With qt 30 degrees from q0 and t =
      // 0.5, whole is 60 degrees.
      F32 whole = std::acos(c) / t;
      F32 sinPart = std::sin(t * whole);
      h = sign * std::sin(whole) / sinPart;
      g = std::sin((1.0f - t) * whole) / sinPart;
   }
   else
   {
      h = sign / t;
      g = (1.0f - t) / t;
   }
   set(h * qt.x - g * q0.x, h * qt.y - g * q0.y, h * qt.z - g * q0.z, h * qt.w - g * q0.w);
}

void QuaternionF::rotatePoint(const Point3F &p, Point3F &out) const
{
   QuaternionF inverse = *this;
   inverse.invert();
   QuaternionF point(p.x, p.y, p.z, 0.0f);
   QuaternionF left, result;
   // Inverse, point, quaternion, in that order: a quarter turn about z takes (1, 0, 0) to (0, -1,
   // 0).
   left.setProduct(inverse, point);
   result.setProduct(left, *this);
   out.set(result.x, result.y, result.z);
}

void AngAxisF::setFromQuaternion(const QuaternionF &q)
{
   // A w a rounding step outside [-1, 1] is the identity, not a non-number.
   F32 w = mathClampF(q.w, -1.0f, 1.0f);
   angle = 2.0f * std::acos(w);
   F32 s = std::sqrt(1.0f - w * w);
   if (s == 0.0f)
      axis.set(1.0f, 0.0f, 0.0f);
   else
      axis.set(q.x / s, q.y / s, q.z / s);
}

void AngAxisF::setFromMatrix(const MatrixF &matrix)
{
   QuaternionF q;
   q.setFromMatrix(matrix);
   setFromQuaternion(q);
}

void AngAxisF::toMatrix(MatrixF &out) const
{
   QuaternionF q;
   q.setFromAngAxis(*this);
   q.toMatrix(out);
}
