/*
 * Cuts a box into pieces along the planes of a BSP tree. buildBox comes first and makes volume 0,
 * the list of the whole box's edges. Each carve starts again from volume 0 and appends its pieces,
 * so several objects can carve the same box in turn. Lists are indices into the shared edges
 * array, ended by -1, and the running splitCount keeps marks of earlier splits from passing for
 * current ones.
 */
#include "collision/polytope.h"
#include "collision/convexPolyhedron.h"
#include "console/console.h"
#include "platform/platformGL.h"

Polytope::Polytope() : splitCount(0), edges(100), faces(200), vertices(100), volumes(20)
{
}

void Polytope::buildBox(const MatrixF &m, const Box3F &box)
{
   // The corners and planes of the swept box, as the polyhedron has them.
   ConvexPolyhedron shape;
   shape.setFromBox(m, box);

   vertices.clear();
   for (const Point3F &p : shape.points)
      vertices.pushBack(PolytopeVertex{p, 0});
   faces.clear();
   for (const Plane3F &plane : shape.planes)
      faces.pushBack(PolytopeFace{plane, 1, 0});

   edges.clear();
   // Corners 0-3 form one ring and 4-7 the other, between side faces 0-3 and ring faces 4 and 5;
   // setFromBox has to deliver them in this order. For i = 0 the edges are 0-1 (faces 0, 4), 4-5
   // (faces 0, 5) and 0-4 (faces 0, 3).
   for (U32 i = 0; i < 4; i++)
   {
      U32 next = (i + 1) % 4, prev = (i + 3) % 4;
      edges.pushBack(PolytopeEdge{{i, next}, {i, 4}, 0});
      edges.pushBack(PolytopeEdge{{i + 4, next + 4}, {i, 5}, 0});
      edges.pushBack(PolytopeEdge{{i, i + 4}, {i, prev}, 0});
   }
   for (U32 i = 0; i < edges.size(); i++)
      edges[i].next = i + 1 < edges.size() ? S32(i + 1) : -1;

   volumes.clear();
   volumes.pushBack(PolytopeVolume{0, 0xFFFFFFFF, nullptr});
   splitCount = 0;
}

// Puts the new edge at the head of list. list must not refer into edges, because pushBack may move
// that storage.
void Polytope::appendEdge(U32 a, U32 b, U32 faceA, U32 faceB, S32 &list)
{
   edges.pushBack(PolytopeEdge{{a, b}, {faceA, faceB}, list});
   list = S32(edges.size() - 1);
}

bool Polytope::carve(CollisionObject *object, const CollisionBspNode *root)
{
   if (volumes.empty() || !root)
      return false;
   // A refused tree leaves everything as it was, side codes and pending
   // crossings included.
   const U32 edgeCount = edges.size(), volumeCount = volumes.size(), splits = splitCount;
   // Edges and volumes are only appended to, so their old sizes are enough to undo a carve; faces
   // and vertices are also changed in place and need full copies.
   const Vector<PolytopeFace> facesBefore = faces;
   const Vector<PolytopeVertex> verticesBefore = vertices;

   struct Pending
   {
      S32 list;
      const CollisionBspNode *node;
      U32 depth;
   };
   Vector<Pending> stack(50);
   stack.pushBack(Pending{volumes[0].edgeList, root, 0});
   U32 visited = 0;
   while (!stack.empty())
   {
      Pending pending = stack.last();
      stack.popBack();
      if (++visited > MaxNodes || pending.depth > MaxDepth)
      {
         Con::printWarning("Polytope::carve - the collision tree is deeper or larger than a polytope can carve");
         edges.resize(edgeCount);
         faces = facesBefore;
         vertices = verticesBefore;
         volumes.resize(volumeCount);
         splitCount = splits;
         return false;
      }
      const CollisionBspNode *node = pending.node;
      if (!node->front && !node->back)
      {
         volumes.pushBack(PolytopeVolume{pending.list, node->value, object});
         continue;
      }

      const Plane3F &plane = node->plane;
      // The front piece is capped by the negated plane and the back piece by the plane itself, so
      // both cap normals point out of their piece.
      const U32 frontCap = faces.size();
      faces.pushBack(PolytopeFace{Plane3F(-plane.x, -plane.y, -plane.z, -plane.d), 0, 0});
      const U32 backCap = faces.size();
      faces.pushBack(PolytopeFace{plane, 0, 0});
      const U32 firstNewVertex = vertices.size();
      splitCount++;
      // Split 1 marks vertices 2 (front) or 3 (back), split 2 marks 4 or 5. A side below code is
      // therefore stale, and a corner shared by several edges is measured once per split.
      const U32 code = 2 * splitCount;
      S32 frontList = -1, backList = -1;

      for (S32 e = pending.list; e >= 0; e = edges[U32(e)].next)
      {
         // Copied, because appendEdge grows the array this edge lives in.
         const PolytopeEdge edge = edges[U32(e)];
         for (U32 end = 0; end < 2; end++)
         {
            PolytopeVertex &v = vertices[edge.vertex[end]];
            if (v.side < code)
               v.side = plane.distanceTo(v.point) >= 0.0f ? code : code + 1;
         }
         U32 sideA = vertices[edge.vertex[0]].side, sideB = vertices[edge.vertex[1]].side;
         if (sideA == sideB)
         {
            appendEdge(edge.vertex[0], edge.vertex[1], edge.face[0], edge.face[1],
                       sideA == code ? frontList : backList);
            continue;
         }
         Point3F a = vertices[edge.vertex[0]].point, b = vertices[edge.vertex[1]].point;
         Point3F step = b.minus(a);
         F32 along = mathDot(plane.getNormal(), step);
         // With a 3 units in front and b 1 unit behind, along is -4 and t is 0.75, three quarters
         // of the way to b.
         F32 t = along != 0.0f ? -plane.distanceTo(a) / along : 0.0f;
         const U32 crossing = vertices.size();
         vertices.pushBack(PolytopeVertex{a.plus(step.times(t)), 0});
         U32 frontVertex = sideA == code ? edge.vertex[0] : edge.vertex[1];
         U32 backVertex = sideA == code ? edge.vertex[1] : edge.vertex[0];
         appendEdge(backVertex, crossing, edge.face[0], edge.face[1], backList);
         appendEdge(frontVertex, crossing, edge.face[0], edge.face[1], frontList);
         for (U32 f = 0; f < 2; f++)
         {
            U32 faceIndex = edge.face[f];
            if (faceIndex >= faces.size())
               continue;
            // Vertices only grow, so a value below firstNewVertex predates this split. A face's
            // first crossing waits here and the second is joined to it, closing the face in both
            // pieces. A box cut across four parallel edges gives each piece 12 edges: 4 untouched,
            // 4 halves and 4 closing ones.
            if (faces[faceIndex].pendingVertex < firstNewVertex)
               faces[faceIndex].pendingVertex = crossing;
            else
            {
               U32 pendingVertex = faces[faceIndex].pendingVertex;
               appendEdge(pendingVertex, crossing, faceIndex, backCap, backList);
               appendEdge(pendingVertex, crossing, faceIndex, frontCap, frontList);
            }
         }
      }
      // A side without a child gets no volume, so its edges stay in the array unlisted.
      if (node->front && frontList >= 0)
         stack.pushBack(Pending{frontList, node->front, pending.depth + 1});
      if (node->back && backList >= 0)
         stack.pushBack(Pending{backList, node->back, pending.depth + 1});
   }
   return true;
}

void Polytope::render() const
{
   if (vertices.empty())
      return;
   glVertexPointer(3, GL_FLOAT, sizeof(PolytopeVertex), &vertices[0].point);
   glEnableClientState(GL_VERTEX_ARRAY);
   glColor3f(0.5f, 0.5f, 0.5f);
   for (const PolytopeVolume &volume : volumes)
   {
      // A list is walked at most once through every edge, so a link that
      // loops back cannot hold the drawing.
      S32 e = volume.edgeList;
      for (U32 steps = 0; e >= 0 && U32(e) < edges.size() && steps < edges.size(); steps++)
      {
         const PolytopeEdge &edge = edges[U32(e)];
         if (edge.vertex[0] < vertices.size() && edge.vertex[1] < vertices.size())
            glDrawElements(GL_LINES, 2, GL_UNSIGNED_INT, edge.vertex);
         e = edge.next;
      }
      // Set after each volume, so only volume 0 is drawn in the grey chosen before the loop.
      glColor3f(1, 1, 1);
   }
   glDisableClientState(GL_VERTEX_ARRAY);
}
