// Plane transform of a scaled object through a stored normal matrix.
#include "math/scaledPlaneTransform.h"
#include "math/mathRoutineTable.h"

// The default state is what set(identity, (1, 1, 1)) stores: every matrix the
// identity.
ScaledPlaneTransform::ScaledPlaneTransform() : scale(1.0f, 1.0f, 1.0f)
{
}

void ScaledPlaneTransform::set(const MatrixF &inTransform, const Point3F &inScale)
{
   transform = inTransform;
   scale = inScale;
   MatrixF scaleMatrix;
   scaleMatrix.m[0] = inScale.x;
   scaleMatrix.m[5] = inScale.y;
   scaleMatrix.m[10] = inScale.z;
   mathMatrixMultiply(inTransform, scaleMatrix, normalTransform);
   mathMatrixTranspose(normalTransform);
   mathMatrixInverse(normalTransform);
}

void ScaledPlaneTransform::transformPlane(const Plane3F &in, Plane3F &out) const
{
   Point3F point = in.getNormal().times(-in.d);
   point.set(point.x * scale.x, point.y * scale.y, point.z * scale.z);
   transform.transformPoint(point);

   Point3F normal;
   normalTransform.transformVectorTo(in.getNormal(), normal);
   mathNormalize3F(normal);

   out.set(normal, -mathDot(normal, point));
}
