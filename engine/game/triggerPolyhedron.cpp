/*
 * Builds a parallelepiped from one corner and three edge vectors, and carries polyhedra to and
 * from script text and network bits. Parsing ends in buildTriggerParallelepiped, and formatting
 * undoes it by reading the corner and the vectors back off the points and edges, so the order of
 * the edge table ties the two together. The network writer and reader must agree field for field.
 * The reader checks each count against the bits left before it sizes an array. The console type at
 * the end hands its work to the text functions.
 */
#include "game/triggerPolyhedron.h"

#include "core/bitStream.h"
#include "platform/platformString.h"

namespace
{
   // (face, face; point, point) of the parallelepiped's twelve edges.
   const U32 EdgeTable[12][4] = {
      {0, 1, 0, 1}, {0, 4, 1, 5}, {0, 3, 5, 3}, {0, 2, 3, 0}, {3, 2, 3, 6}, {2, 5, 6, 2},
      {2, 1, 2, 0}, {4, 1, 1, 4}, {1, 5, 4, 2}, {4, 5, 4, 7}, {3, 4, 5, 7}, {3, 5, 7, 6},
   };

   // Bits a stream still holds past its read position.
   U32 bitsLeft(const BitStream *stream)
   {
      // The difference is kept signed because the read position may already lie past the limit; 8
      // bits past it gives -8, which is answered as 0 and not as a huge unsigned number.
      S32 left = stream->getReadLimit() - stream->getBitPosition();
      return left > 0 ? U32(left) : 0;
   }

   // A count the stream can still hold at bitsEach bits per element.
   bool readCount(BitStream *stream, U32 bitsEach, U32 &count)
   {
      if (!stream->read(&count) || !stream->isValid())
         return false;
      // Dividing the bits left avoids an overflow that multiplying the count could cause:
      // 0x20000000 elements of 128 bits would wrap to 0 in 32 bits. With 960 bits left and 96 per
      // element, a count of 10 passes and 11 fails.
      return count <= bitsLeft(stream) / bitsEach;
   }
}

void buildTriggerParallelepiped(ConvexPolyhedron &polyhedron, const Point3F &o, const VectorF &u, const VectorF &v,
                                const VectorF &w)
{
   polyhedron.points.resize(8);
   polyhedron.planes.resize(6);
   polyhedron.edges.resize(12);
   Vector<Point3F> &p = polyhedron.points;
   p[0] = o;
   p[1] = o.plus(u);
   p[2] = o.plus(v);
   p[3] = o.plus(w);
   p[4] = p[1].plus(v);
   p[5] = p[1].plus(w);
   p[6] = p[2].plus(w);
   p[7] = p[4].plus(w);
   // The face numbers in EdgeTable index the planes in this order, so the two change together. For
   // a unit cube at the origin, w x u is (0, 1, 0), which makes plane 0 the side y = 0 facing +y,
   // and plane 3 the top z = 1 facing down.
   polyhedron.planes[0].setFromPointNormal(p[0], mathCross(w, u));
   polyhedron.planes[1].setFromPointNormal(p[0], mathCross(u, v));
   polyhedron.planes[2].setFromPointNormal(p[0], mathCross(v, w));
   polyhedron.planes[3].setFromPointNormal(p[7], mathCross(v, u));
   polyhedron.planes[4].setFromPointNormal(p[7], mathCross(w, v));
   polyhedron.planes[5].setFromPointNormal(p[7], mathCross(u, w));
   for (U32 i = 0; i < 12; i++)
   {
      polyhedron.edges[i].face[0] = EdgeTable[i][0];
      polyhedron.edges[i].face[1] = EdgeTable[i][1];
      polyhedron.edges[i].vertex[0] = EdgeTable[i][2];
      polyhedron.edges[i].vertex[1] = EdgeTable[i][3];
   }
}

bool parseTriggerPolyhedron(const char *text, ConvexPolyhedron &polyhedron)
{
   // The numbers are scanned into a local array first, so a short text cannot leave the polyhedron
   // half written. The console setter ignores the result and relies on this to keep the old value.
   F32 n[12];
   if (strScan(text, "%g %g %g %g %g %g %g %g %g %g %g %g", &n[0], &n[1], &n[2], &n[3], &n[4], &n[5], &n[6], &n[7],
               &n[8], &n[9], &n[10], &n[11]) != 12)
   {
      Con::printNormal("Bad polyhedron!");
      return false;
   }
   buildTriggerParallelepiped(polyhedron, Point3F(n[0], n[1], n[2]), VectorF(n[3], n[4], n[5]),
                              VectorF(n[6], n[7], n[8]), VectorF(n[9], n[10], n[11]));
   return true;
}

void formatTriggerPolyhedron(const ConvexPolyhedron &polyhedron, char *buffer, U32 size)
{
   Point3F origin(0, 0, 0);
   VectorF vectors[3] = {VectorF(0, 0, 0), VectorF(0, 0, 0), VectorF(0, 0, 0)};
   if (polyhedron.points.size() > 0)
   {
      origin = polyhedron.points[0];
      U32 found = 0;
      // Point 0 may stand at either end of an edge. In a polyhedron built above, edges 0 (0, 1), 3
      // (3, 0) and 6 (2, 0) match, so the slots are filled from P1, P3 and P2.
      for (U32 i = 0; i < polyhedron.edges.size() && found < 3; i++)
      {
         const PolyhedronEdge &edge = polyhedron.edges[i];
         U32 other;
         if (edge.vertex[0] == 0)
            other = edge.vertex[1];
         else if (edge.vertex[1] == 0)
            other = edge.vertex[0];
         else
            continue;
         // An edge whose far point is out of range still uses up its slot, which stays zero, so
         // the vectors after it do not move to the wrong place.
         if (other < polyhedron.points.size())
            vectors[found] = polyhedron.points[other].minus(origin);
         found++;
      }
   }
   // The edges meet point 0 as u, w, v.
   const VectorF &u = vectors[0], &v = vectors[2], &w = vectors[1];
   strFormat(buffer, size, "%7.7f %7.7f %7.7f %7.7f %7.7f %7.7f %7.7f %7.7f %7.7f %7.7f %7.7f %7.7f", origin.x, origin.y,
             origin.z, u.x, u.y, u.z, v.x, v.y, v.z, w.x, w.y, w.z);
}

Box3F triggerPolyhedronBounds(const ConvexPolyhedron &polyhedron)
{
   if (polyhedron.points.size() == 0)
      return Box3F(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f);
   // Starting from the first point keeps the origin out of the result: x values of 3 and 5 give
   // 3..5, not 0..5.
   Box3F box(polyhedron.points[0], polyhedron.points[0]);
   for (const Point3F &p : polyhedron.points)
   {
      box.min.set(p.x < box.min.x ? p.x : box.min.x, p.y < box.min.y ? p.y : box.min.y, p.z < box.min.z ? p.z : box.min.z);
      box.max.set(p.x > box.max.x ? p.x : box.max.x, p.y > box.max.y ? p.y : box.max.y, p.z > box.max.z ? p.z : box.max.z);
   }
   return box;
}

void writeTriggerPolyhedron(BitStream *stream, const ConvexPolyhedron &polyhedron)
{
   stream->write(U32(polyhedron.points.size()));
   for (const Point3F &p : polyhedron.points)
   {
      stream->write(p.x);
      stream->write(p.y);
      stream->write(p.z);
   }
   stream->write(U32(polyhedron.planes.size()));
   for (const Plane3F &plane : polyhedron.planes)
   {
      stream->write(plane.x);
      stream->write(plane.y);
      stream->write(plane.z);
      stream->write(plane.d);
   }
   stream->write(U32(polyhedron.edges.size()));
   for (const PolyhedronEdge &edge : polyhedron.edges)
   {
      stream->write(edge.face[0]);
      stream->write(edge.face[1]);
      stream->write(edge.vertex[0]);
      stream->write(edge.vertex[1]);
   }
}

bool readTriggerPolyhedron(BitStream *stream, ConvexPolyhedron &polyhedron)
{
   polyhedron.points.clear();
   polyhedron.planes.clear();
   polyhedron.edges.clear();
   U32 count;
   // A point takes 96 bits, three F32, and a plane or an edge 128. Because the check comes before
   // resize, a count cannot ask for more elements than the packet could fill.
   bool ok = readCount(stream, 96, count);
   if (ok)
   {
      polyhedron.points.resize(count);
      for (Point3F &p : polyhedron.points)
      {
         stream->read(&p.x);
         stream->read(&p.y);
         stream->read(&p.z);
      }
   }
   // After a failure the short circuit skips the later reads, and count is not used again.
   ok = ok && readCount(stream, 128, count);
   if (ok)
   {
      polyhedron.planes.resize(count);
      for (Plane3F &plane : polyhedron.planes)
      {
         stream->read(&plane.x);
         stream->read(&plane.y);
         stream->read(&plane.z);
         stream->read(&plane.d);
      }
   }
   ok = ok && readCount(stream, 128, count);
   if (ok)
   {
      polyhedron.edges.resize(count);
      for (PolyhedronEdge &edge : polyhedron.edges)
      {
         stream->read(&edge.face[0]);
         stream->read(&edge.face[1]);
         stream->read(&edge.vertex[0]);
         stream->read(&edge.vertex[1]);
         // Edges come last on the wire so that both array sizes are known here. With 8 points,
         // vertex 8 is refused; the loop reads on, but ok stays false.
         ok = ok && edge.face[0] < polyhedron.planes.size() && edge.face[1] < polyhedron.planes.size() &&
              edge.vertex[0] < polyhedron.points.size() && edge.vertex[1] < polyhedron.points.size();
      }
   }
   // The results of the single reads above are ignored, so the stream is asked once more before
   // the data is accepted.
   ok = ok && stream->isValid();
   if (!ok)
   {
      polyhedron.points.clear();
      polyhedron.planes.clear();
      polyhedron.edges.clear();
   }
   return ok;
}

//----------------------------------------------------------------------------

ConsoleType(TypeTriggerPolyhedron, sizeof(ConvexPolyhedron), "TriggerPolyhedron")

ConsoleGetType(TypeTriggerPolyhedron)
{
   char *text = Con::allocReturnBuffer(1024);
   formatTriggerPolyhedron(*static_cast<const ConvexPolyhedron *>(data), text, 1024);
   return text;
}

ConsoleSetType(TypeTriggerPolyhedron)
{
   // Script has to pass the twelve numbers as one string, not as twelve arguments.
   if (argc != 1)
   {
      Con::printNormal("(TypeTriggerPolyhedron) multiple args not supported for polyhedra");
      return;
   }
   parseTriggerPolyhedron(argv[0], *static_cast<ConvexPolyhedron *>(data));
}
