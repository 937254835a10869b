/*
 * Turns a transformed box into points, planes and edges that refer to each other by index, and
 * draws such a polyhedron or its sweep for debugging. setFromBox replaces all three arrays
 * together, because the edge table is valid only for its own numbering of points and faces. The
 * drawing methods check each edge's indices before following them.
 */
#include "collision/convexPolyhedron.h"
#include "math/mathRoutineTable.h"
#include "platform/platformGL.h"

void ConvexPolyhedron::setFromBox(const MatrixF &m, const Box3F &box)
{
   Point3F extent = box.max.minus(box.min);
   // The columns scaled by the extents are the box's edge vectors. They also serve as face
   // normals, which holds only while the axes of m are perpendicular.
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
      // The plane satisfies normal * p + d = 0 at a corner of the face. Under an identity matrix
      // with box.max.x = 2, face 2 gets normal (1,0,0) and d = -2.
      planes[i].set(normal, -mathDot(normal, points[faces[i].through]));
   }

   // Each group of three holds, for side face i, its edge on face 4, its edge on face 5 and the
   // edge it shares with the previous side. Side i runs from point i to point (i + 1) % 4.
   static const PolyhedronEdge boxEdges[12] = {
      {{0, 4}, {0, 1}}, {{5, 0}, {4, 5}}, {{3, 0}, {0, 4}}, {{1, 4}, {1, 2}}, {{5, 1}, {5, 6}}, {{0, 1}, {1, 5}},
      {{2, 4}, {2, 3}}, {{5, 2}, {6, 7}}, {{1, 2}, {2, 6}}, {{3, 4}, {3, 0}}, {{5, 3}, {7, 4}}, {{2, 3}, {3, 7}},
   };
   edges.resize(12);
   for (U32 i = 0; i < 12; i++)
      edges[i] = boxEdges[i];
}

bool ConvexPolyhedron::edgeIsValid(const PolyhedronEdge &edge) const
{
   return edge.vertex[0] < points.size() && edge.vertex[1] < points.size() && edge.face[0] < planes.size() &&
          edge.face[1] < planes.size();
}

void ConvexPolyhedron::render() const
{
   if (points.empty())
      return;
   glVertexPointer(3, GL_FLOAT, sizeof(Point3F), points.address());
   glEnableClientState(GL_VERTEX_ARRAY);
   glColor3f(1, 0, 1);
   for (const PolyhedronEdge &edge : edges)
      if (edgeIsValid(edge))
         glDrawElements(GL_LINES, 2, GL_UNSIGNED_INT, edge.vertex);
   glDisableClientState(GL_VERTEX_ARRAY);

   // Each face's normal from the centre of the edges that border it.
   const F32 NormalLength = 0.2f;
   glColor3f(1, 1, 1);
   glBegin(GL_LINES);
   for (U32 f = 0; f < planes.size(); f++)
   {
      Point3F centre(0, 0, 0);
      U32 ends = 0;
      for (const PolyhedronEdge &edge : edges)
         if (edgeIsValid(edge) && (edge.face[0] == f || edge.face[1] == f))
         {
            centre.addInPlace(points[edge.vertex[0]]);
            centre.addInPlace(points[edge.vertex[1]]);
            ends += 2;
         }
      if (!ends)
         continue;
      // In a closed face each corner ends two edges, so this average equals the mean of the
      // corners: a box face sums 8 ends over 4 corners.
      centre.scaleInPlace(1.0f / F32(ends));
      const Point3F tip = centre.plus(planes[f].getNormal().times(NormalLength));
      glVertex3f(centre.x, centre.y, centre.z);
      glVertex3f(tip.x, tip.y, tip.z);
   }
   glEnd();
}

void ConvexPolyhedron::renderSweep(const VectorF &displacement, F32 t) const
{
   for (const PolyhedronEdge &edge : edges)
   {
      if (!edgeIsValid(edge))
         continue;
      // An edge is skipped when both its faces look sideways or away from the motion. A box moving
      // along its x axis keeps just the four edges of face 2.
      if (mathDot(planes[edge.face[0]].getNormal(), displacement) <= 0 &&
          mathDot(planes[edge.face[1]].getNormal(), displacement) <= 0)
         continue;
      const Point3F &a = points[edge.vertex[0]];
      const Point3F &b = points[edge.vertex[1]];
      const Point3F aMoved = a.plus(displacement);
      const Point3F bMoved = b.plus(displacement);
      glColor3f(0.5f, 0.5f, 0.5f);
      glBegin(GL_LINE_LOOP);
      glVertex3f(a.x, a.y, a.z);
      glVertex3f(b.x, b.y, b.z);
      glVertex3f(bMoved.x, bMoved.y, bMoved.z);
      glVertex3f(aMoved.x, aMoved.y, aMoved.z);
      glEnd();
      if (t <= 1)
      {
         const Point3F aAt = a.plus(displacement.times(t));
         const Point3F bAt = b.plus(displacement.times(t));
         glColor3f(0.5f, 0.5f, 0);
         glBegin(GL_LINES);
         glVertex3f(aAt.x, aAt.y, aAt.z);
         glVertex3f(bAt.x, bAt.y, bAt.z);
         glEnd();
      }
   }
}
