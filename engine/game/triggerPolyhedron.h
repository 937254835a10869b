// The volume of triggers and physical zones: a convex polyhedron that
// script gives as a parallelepiped (an origin and three edge vectors), its
// console type TypeTriggerPolyhedron, and its network form.
//
// Text form: "ox oy oz ux uy uz vx vy vz wx wy wz". Its points are
//   P0 = o, P1 = o+u, P2 = o+v, P3 = o+w, P4 = o+u+v, P5 = o+u+w,
//   P6 = o+v+w, P7 = o+u+v+w;
// its planes pass through P0 (normals w x u, u x v, v x w) and P7 (v x u,
// w x v, u x w), all pointing into the volume for a right-handed o, u, v, w;
// its twelve edges follow the table in triggerPolyhedron.cpp. Written back,
// point 0 is the origin and the edge vectors are read off the first three
// edges that touch point 0, so text read in comes out the same.
//
// Network form (raw little-endian, as written by writeTriggerPolyhedron):
//   U32 point count,  then per point  x, y, z          (3 x F32)
//   U32 plane count,  then per plane  x, y, z, d       (4 x F32)
//   U32 edge count,   then per edge   face0, face1, vertex0, vertex1 (4 x U32)
// readTriggerPolyhedron refuses (false, the polyhedron left empty) a count
// the stream cannot hold any more and an edge naming a face or point past
// the arrays.
#pragma once
#include "collision/convexPolyhedron.h"
#include "console/consoleTypes.h"

class BitStream;

DeclareConsoleType(TypeTriggerPolyhedron)

/// The parallelepiped of origin o and edge vectors u, v, w.
void buildTriggerParallelepiped(ConvexPolyhedron &polyhedron, const Point3F &o, const VectorF &u, const VectorF &v,
                                const VectorF &w);
/// Reads the twelve-number text form; false ("Bad polyhedron!" printed,
/// polyhedron untouched) when fewer than twelve numbers stand there.
bool parseTriggerPolyhedron(const char *text, ConvexPolyhedron &polyhedron);
/// The text form, "%7.7f" for each of the twelve numbers (zeros for an
/// empty polyhedron).
void formatTriggerPolyhedron(const ConvexPolyhedron &polyhedron, char *buffer, U32 size);
/// The bounds of the points; the cube -0.5..0.5 when there are none.
Box3F triggerPolyhedronBounds(const ConvexPolyhedron &polyhedron);

void writeTriggerPolyhedron(BitStream *stream, const ConvexPolyhedron &polyhedron);
bool readTriggerPolyhedron(BitStream *stream, ConvexPolyhedron &polyhedron);
