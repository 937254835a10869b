// Carries planes of a scaled object into its parent space.
//
// The normal transform is the inverse of the transpose of
// (transform x diag(scale, 1)); only its upper-left 3x3 is used. A default
// instance is the identity transform with scale (1, 1, 1).
#pragma once
#include "math/mathMatrix.h"
#include "math/mathPlane.h"

class ScaledPlaneTransform
{
public:
   MatrixF transform;
   Point3F scale;
   MatrixF normalTransform;

   ScaledPlaneTransform();

   void set(const MatrixF &inTransform, const Point3F &inScale);
   void transformPlane(const Plane3F &in, Plane3F &out) const;
};
