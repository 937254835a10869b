// Rotations as quaternions and as axis-angle pairs.
//
// QuaternionF (x, y, z, w) with identity (0, 0, 0, 1) converts to a matrix by
// the routine table's quaternion conversion; AngAxisF turns by angle radians
// about its axis. Neither normalises its input unless an operation says so.
#pragma once
#include "math/mathPoint.h"

class MatrixF;
class AngAxisF;

class QuaternionF
{
public:
   F32 x = 0.0f;
   F32 y = 0.0f;
   F32 z = 0.0f;
   F32 w = 1.0f;

   QuaternionF() = default;
   QuaternionF(F32 inX, F32 inY, F32 inZ, F32 inW) : x(inX), y(inY), z(inZ), w(inW) {}
   void set(F32 inX, F32 inY, F32 inZ, F32 inW) { x = inX; y = inY; z = inZ; w = inW; }

   F32 dot(const QuaternionF &o) const { return x * o.x + y * o.y + z * o.z + w * o.w; }

   // Euler angles in radians; the resulting rotation is the inverse of the
   // routine table's Euler matrix of the same angles.
   void setFromEuler(const Point3F &angles);
   void setFromAngAxis(const AngAxisF &angAxis);
   void setFromMatrix(const MatrixF &matrix);
   void toMatrix(MatrixF &out) const;

   void normalize();
   void invert();
   // this = a b (Hamilton product).
   void setProduct(const QuaternionF &a, const QuaternionF &b);
   // Spherical interpolation along the shorter arc; the result is not normalised.
   void slerp(const QuaternionF &q0, const QuaternionF &q1, F32 t);
   // The end q1 for which slerp(q0, q1, t) gives qt.
   void extrapolateEnd(const QuaternionF &q0, const QuaternionF &qt, F32 t);
   void rotatePoint(const Point3F &p, Point3F &out) const;
};

class AngAxisF
{
public:
   Point3F axis;
   F32 angle = 0.0f;

   AngAxisF() = default;
   AngAxisF(const Point3F &inAxis, F32 inAngle) : axis(inAxis), angle(inAngle) {}
   void set(const Point3F &inAxis, F32 inAngle) { axis = inAxis; angle = inAngle; }

   void setFromQuaternion(const QuaternionF &q);
   void setFromMatrix(const MatrixF &matrix);
   // A zero axis gives the identity.
   void toMatrix(MatrixF &out) const;
};
