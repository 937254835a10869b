// A convex polyhedron as points, outward planes and edges between faces:
// the swept volume of a mover (usually its box under its transform).
#pragma once
#include "core/tVector.h"
#include "math/mathBox.h"
#include "math/mathMatrix.h"
#include "math/mathPlane.h"

struct PolyhedronEdge
{
   // The two faces in the order that fixes the sweep's side planes, then
   // the two points.
   U32 face[2];
   U32 vertex[2];
};

class ConvexPolyhedron
{
public:
   Vector<Point3F> points;
   Vector<Plane3F> planes;
   Vector<PolyhedronEdge> edges;

   // The box carried by m: eight points, six planes, twelve edges.
   void setFromBox(const MatrixF &m, const Box3F &box);

   // Debug drawing through the GL binding. render: the edges in magenta
   // and a short white normal out of each face's centre. renderSweep: for
   // every edge of a face that moves along the displacement, the grey
   // outline it sweeps and, when t <= 1, the edge where it stands at t.
   // Edges naming points or planes past the arrays are skipped.
   void render() const;
   void renderSweep(const VectorF &displacement, F32 t) const;

private:
   bool edgeIsValid(const PolyhedronEdge &edge) const;
};
