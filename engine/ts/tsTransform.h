// Quat16, the compressed rotation that shape files store, and the helpers
// that blend rotations, points and scales and apply node scales to
// transforms.
//
// A Quat16 component is the float component times 32767, truncated toward
// zero; reading divides by 32767, so a stored rotation comes back close to
// unit length but not exactly. quatInterpolate is a normalised linear blend
// along the shorter arc, not a slerp: it uses neither trigonometry nor a
// square root.
#pragma once
#include "math/mathMatrix.h"
#include "math/mathPoint.h"
#include "math/mathQuaternion.h"
#include "platform/types.h"

struct Quat16
{
   S16 x, y, z, w;

   QuaternionF &getQuatF(QuaternionF *out) const;
   void set(const QuaternionF &q);
};
static_assert(sizeof(Quat16) == 8, "Quat16 is four 16-bit values, as in shape files");

// An arbitrary scale: factors along the axes of a rotation.
struct TSArbitraryScale
{
   QuaternionF rotation;
   Point3F factors;
};

void quatInterpolate(const QuaternionF &a, const QuaternionF &b, F32 t, QuaternionF *out);
void interpolatePoint(const Point3F &a, const Point3F &b, F32 t, Point3F *out);
void interpolateArbitraryScale(const TSArbitraryScale &a, const TSArbitraryScale &b, F32 t, TSArbitraryScale *out);

void applyUniformScale(F32 scale, MatrixF *m);
void applyAlignedScale(const Point3F *factors, MatrixF *m);
// m = m x (R x diag(factors) x inverse(R)), R the scale's rotation.
void applyArbitraryScale(const TSArbitraryScale *scale, MatrixF *m);
