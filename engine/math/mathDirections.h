// Direction and box helpers: yaw and pitch of a vector and back, a basis
// along a direction, random directions in a cone and box bounds under a
// transform.
//
// Yaw is 0 along +y and grows toward +x (0 to 2 pi); pitch is positive up.
#pragma once
#include "math/mathMatrix.h"
#include "math/mathBox.h"

void mathYawPitchOfVector(const VectorF &v, F32 &yaw, F32 &pitch);
void mathVectorOfYawPitch(VectorF &v, F32 yaw, F32 pitch);

// Identity with columns 0, 1 and 2 set to X = d x up, d and X x d (d is not
// normalised; no translation).
void mathBasisAlongDirection(MatrixF &out, const VectorF &d);

// Angles in degrees: theta tilts away from the axis, phi turns about it. The
// axis should have unit length. Draws from coneDirectionRandom.
void mathRandomConeDirection(VectorF &out, const VectorF &axis, F32 thetaMin, F32 thetaMax, F32 phiMin, F32 phiMax);

// Bounds of the eight transformed corners.
void mathTransformBoxBounds(const Box3F &box, const MatrixF &m, Box3F &out);
