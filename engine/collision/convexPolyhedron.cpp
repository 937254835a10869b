#include "collision/convexPolyhedron.h"
#include "math/mathRoutineTable.h"

void ConvexPolyhedron::setFromBox(const MatrixF &m, const Box3F &box)
{
   Point3F extent = box.max.minus(box.min);
   Point3F x = m.getColumn(0).times(extent.x);
   Point3F y = m.getColumn(1).times(extent.y);
   Point3F z = m.getColumn(2).times(extent.z);

   points.resize(8);
   m.transformPointTo(box.min, points[0]);
   points[1] = points[0].plus(y);
   points[2] = points[0].plus(x).plus(y);
   points[3] = points[0].plus(x);
   for (U32 i = 0; i < 4; i++)
      points[i + 4] = points[i].plus(z);

   struct Face
   {
      Point3F normal;
      U32 through;
   };
   const Face faces[6] = {
      {x.times(-1.0f), 0}, {y, 2}, {x, 2}, {y.times(-1.0f), 0}, {z.times(-1.0f), 0}, {z, 4},
   };
   planes.resize(6);
   for (U32 i = 0; i < 6; i++)
   {
      Point3F normal = faces[i].normal;
      mathNormalize3F(normal);
      planes[i].set(normal, -mathDot(normal, points[faces[i].through]));
   }

   static const PolyhedronEdge boxEdges[12] = {
      {{0, 4}, {0, 1}}, {{5, 0}, {4, 5}}, {{3, 0}, {0, 4}}, {{1, 4}, {1, 2}}, {{5, 1}, {5, 6}}, {{0, 1}, {1, 5}},
      {{2, 4}, {2, 3}}, {{5, 2}, {6, 7}}, {{1, 2}, {2, 6}}, {{3, 4}, {3, 0}}, {{5, 3}, {7, 4}}, {{2, 3}, {3, 7}},
   };
   edges.resize(12);
   for (U32 i = 0; i < 12; i++)
      edges[i] = boxEdges[i];
}
