// Plane construction from a point and normal or from three points.
#include "math/mathPlane.h"
#include "math/mathRoutineTable.h"

void Plane3F::setFromPointNormal(const Point3F &p, const Point3F &n)
{
   Point3F normal = n;
   mathNormalize3F(normal);
   set(normal, -mathDot(p, normal));
}

void Plane3F::setFromPoints(const Point3F &p, const Point3F &q, const Point3F &r)
{
   Point3F normal = mathCross(p.minus(q), r.minus(q));
   mathNormalize3F(normal);
   set(normal, -mathDot(normal, q));
}
