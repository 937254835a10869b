/*
 * Tells whether a segment is blocked by a static mesh, as a plain yes or no without the place of
 * the hit. qnShadowObjects::castRay brings the segment into the mesh's own space and hands it to a
 * qnObjectInfo, which is built on first use and cached by mesh address. That object holds the
 * mesh's triangles in a tree of halved boxes; its castRay clips the segment to the root and walks
 * only the nodes the segment passes. A cached entry does not follow later changes to its mesh, so
 * clear() must come before such a change counts.
 */
#include "lightingSystem/qnShadowObjects.h"

#include "constructor/constructorSimpleMesh.h"
#include "lightingSystem/qnLightingStats.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace
{
   // An absolute limit on a value that grows with the segment's length and the triangle's size, so
   // it rejects very small triangles as well as segments nearly parallel to the plane.
   const F32 DeterminantTolerance = 0.00001f;

   // Returns a reference so that makeNode and insert can write a single component.
   F32 &component(Point3F &p, U32 axis)
   {
      return axis == 0 ? p.x : (axis == 1 ? p.y : p.z);
   }

   F32 component(const Point3F &p, U32 axis)
   {
      return axis == 0 ? p.x : (axis == 1 ? p.y : p.z);
   }

   Box3F triangleBox(const qnObjectInfo::Triangle &triangle)
   {
      Box3F box(triangle.corners[0], triangle.corners[0]);
      for (U32 i = 1; i < 3; i++)
      {
         box.min.componentMin(triangle.corners[i]);
         box.max.componentMax(triangle.corners[i]);
      }
      return box;
   }

   /// Clips start..end to the box; false when it does not cross it.
   bool clipToBox(const Box3F &box, Point3F &start, Point3F &end)
   {
      // Fractions of the segment, narrowed axis by axis. For x from -10 to 10 and a box from -5 to
      // 5 they become 0.25 and 0.75, so the segment is cut to -5..5.
      F32 enter = 0.0f, leave = 1.0f;
      const Point3F direction = end.minus(start);
      for (U32 axis = 0; axis < 3; axis++)
      {
         const F32 s = component(start, axis);
         const F32 d = component(direction, axis);
         const F32 low = component(box.min, axis);
         const F32 high = component(box.max, axis);
         // A segment that does not move along this axis would divide by zero; it is either between
         // the two sides all the way or misses the box.
         if (d == 0.0f)
         {
            if (s < low || s > high)
               return false;
            continue;
         }
         F32 t0 = (low - s) / d;
         F32 t1 = (high - s) / d;
         // A segment running toward lower values meets the high side first.
         if (t0 > t1)
            std::swap(t0, t1);
         enter = std::max(enter, t0);
         leave = std::min(leave, t1);
         if (enter > leave)
            return false;
      }
      // Kept because both new ends are measured from the old start, which the next line
      // overwrites.
      const Point3F from = start;
      start = from.plus(direction.times(enter));
      end = from.plus(direction.times(leave));
      return true;
   }

   // Owns its objects through plain pointers; clear() is what frees them.
   std::map<const ConstructorSimpleMesh *, qnObjectInfo *> gInfos;
}

// The Möller-Trumbore test: u and v are the weights of corners b and c at the hit, and t is its
// fraction of the segment. Either sign of the determinant is accepted, so both faces count here;
// testTriangle does the selection by facing.
bool qnSegmentHitsTriangle(const Point3F &start, const Point3F &end, const Point3F &a, const Point3F &b,
                           const Point3F &c)
{
   const Point3F direction = end.minus(start);
   const Point3F edge1 = b.minus(a);
   const Point3F edge2 = c.minus(a);
   const Point3F p = mathCross(direction, edge2);
   const F32 determinant = mathDot(edge1, p);
   if (determinant > -DeterminantTolerance && determinant < DeterminantTolerance)
      return false;
   const F32 inverse = 1.0f / determinant;
   const Point3F s = start.minus(a);
   const F32 u = mathDot(s, p) * inverse;
   if (u < 0.0f || u > 1.0f)
      return false;
   const Point3F q = mathCross(s, edge1);
   const F32 v = mathDot(direction, q) * inverse;
   if (v < 0.0f || u + v > 1.0f)
      return false;
   const F32 t = mathDot(edge2, q) * inverse;
   // Written as a negated range check so that a t that is not a number is rejected too. Both ends
   // of the segment count as hits.
   if (!(t >= 0.0f && t <= 1.0f))
      return false;
   // A sliver of a triangle and a long segment leave u and v rounded: the
   // point found must lie in the triangle's box (a little grown).
   Box3F box(a, a);
   box.min.componentMin(b);
   box.max.componentMax(b);
   box.min.componentMin(c);
   box.max.componentMax(c);
   // The fixed part gives thickness to a triangle that lies flat along an axis, whose box would
   // otherwise have no depth and lose hits to rounding.
   const Point3F grow = box.max.minus(box.min).times(1e-4f).plus(Point3F(1e-6f, 1e-6f, 1e-6f));
   box.min.subtractInPlace(grow);
   box.max.addInPlace(grow);
   const Point3F hit = start.plus(direction.times(t));
   return box.containsBox(Box3F(hit, hit));
}

//-----------------------------------------------------------------------------
// One mesh

qnObjectInfo::qnObjectInfo(const ConstructorSimpleMesh &mesh)
{
   // Undoes the mesh's transform only; its scale is divided out in qnShadowObjects::castRay.
   mInverseTransform = mesh.transform;
   mInverseTransform.fullInverse();
   const U32 vertexCount = mesh.vertices.size();
   for (const MeshPrimitive &primitive : mesh.primitives)
   {
      // Translucent primitives cast no shadow, and two indices or fewer make no triangle. The sum
      // is formed in 64 bits so that it cannot wrap and pass the check.
      if (primitive.translucent || primitive.indexCount <= 2 ||
          U64(primitive.firstIndex) + primitive.indexCount > mesh.indices.size())
         continue;
      const U16 *strip = &mesh.indices[primitive.firstIndex];
      // A single index outside the vertices or normals drops the whole strip, and this must be
      // known before the lookups below use the indices.
      bool inRange = true;
      for (U32 i = 0; i < primitive.indexCount; i++)
         inRange = inRange && strip[i] < vertexCount && strip[i] < mesh.normals.size();
      if (!inRange)
         continue;

      // A strip whose first triangle faces away from its normals is flipped.
      Plane3F first;
      first.setFromPoints(mesh.vertices[strip[0]], mesh.vertices[strip[1]], mesh.vertices[strip[2]]);
      // Only the sign of the dot product is used, so the sum serves without dividing by three.
      Point3F meanNormal = mesh.normals[strip[0]].plus(mesh.normals[strip[1]]).plus(mesh.normals[strip[2]]);
      const bool flipped = mathDot(first.getNormal(), meanNormal) < 0.0f;
      for (U32 k = 2; k < primitive.indexCount; k++)
      {
         U32 i0 = strip[k - 2], i1 = strip[k - 1];
         // Odd triangles of a strip are swapped to keep one winding: k = 2 gives (0, 1, 2) and k =
         // 3 gives (2, 1, 3). In a flipped strip the even ones are swapped instead. The winding
         // sets the plane normal, by which testTriangle decides whether a triangle counts.
         if (((k & 1) != 0) != flipped)
            std::swap(i0, i1);
         Triangle triangle;
         triangle.corners[0] = mesh.vertices[i0];
         triangle.corners[1] = mesh.vertices[i1];
         triangle.corners[2] = mesh.vertices[strip[k]];
         triangle.plane.setFromPoints(triangle.corners[0], triangle.corners[1], triangle.corners[2]);
         mTriangles.push_back(triangle);
      }
   }
   build(mesh.bounds);
}

// Takes finished triangles; their planes must already be set, since testTriangle reads them and
// build() does not compute them.
qnObjectInfo::qnObjectInfo(const std::vector<Triangle> &triangles, const Box3F &bounds,
                           const MatrixF &meshTransform)
   : mInverseTransform(meshTransform), mTriangles(triangles)
{
   mInverseTransform.fullInverse();
   build(bounds);
}

void qnObjectInfo::build(const Box3F &bounds)
{
   // The root covers the mesh's bounds, grown over any corner outside them.
   Box3F box = bounds;
   for (const Triangle &triangle : mTriangles)
   {
      const Box3F own = triangleBox(triangle);
      box.min.componentMin(own.min);
      box.max.componentMax(own.max);
   }
   mRoot = makeNode(box, 0);
   // Runs parallel to mTriangles, index for index, and must be complete before insert() reads it.
   mBoxes.reserve(mTriangles.size());
   for (const Triangle &triangle : mTriangles)
      mBoxes.push_back(triangleBox(triangle));
   for (U32 i = 0; i < mTriangles.size(); i++)
      insert(i);
}

// Makes a node without children and chooses where it would be split: across the middle of its
// longest side, with the earlier axis winning a tie. A node that may not be split has NoAxis, and
// both insert() and walk() stop there.
std::unique_ptr<qnObjectInfo::Node> qnObjectInfo::makeNode(const Box3F &box, U32 depth)
{
   std::unique_ptr<Node> node(new Node);
   node->box = box;
   const Point3F extent = box.max.minus(box.min);
   U32 axis = 0;
   if (extent.y > component(extent, axis))
      axis = 1;
   if (extent.z > component(extent, axis))
      axis = 2;
   const F32 middle = (component(box.min, axis) + component(box.max, axis)) * 0.5f;
   // No split at the deepest level, nor where halving the box no longer
   // changes it (or its sides are not finite).
   const bool shrinks = middle > component(box.min, axis) && middle < component(box.max, axis);
   node->axis = depth >= MaxDepth || !shrinks ? U32(NoAxis) : axis;
   Point3F normal(0, 0, 0);
   if (node->axis != NoAxis)
      component(normal, axis) = 1.0f;
   // Stores the middle negated, as the plane equation needs it; insert() and walk() read it back
   // as -d. A box from 0 to 8 has its middle at 4 and d = -4.
   node->plane.set(normal, -middle);
   return node;
}

// Sinks a triangle to the deepest node that holds it on one side. With the middle at 4, a triangle
// spanning 4..6 goes to the positive child and 1..3 to the negative one, while 1..4 stays in the
// node. Inner nodes can therefore hold triangles as well.
void qnObjectInfo::insert(U32 triangle)
{
   const Box3F &own = mBoxes[triangle];
   Node *node = mRoot.get();
   for (U32 depth = 0;; depth++)
   {
      if (node->axis == NoAxis)
         break;
      const F32 middle = -node->plane.d;
      const bool positive = component(own.min, node->axis) >= middle;
      const bool negative = component(own.max, node->axis) < middle;
      if (!positive && !negative)
         break;
      std::unique_ptr<Node> &child = positive ? node->positive : node->negative;
      // Children are made only when a triangle needs them, so walk() must expect either to be
      // null.
      if (!child)
      {
         Box3F box = node->box;
         // The child takes the parent's box with one side moved to the middle.
         component(positive ? box.min : box.max, node->axis) = middle;
         child = makeNode(box, depth + 1);
      }
      node = child.get();
   }
   node->triangles.push_back(triangle);
}

bool qnObjectInfo::walk(const Point3F &clippedStart, const Point3F &clippedEnd, const Point3F &start,
                        const Point3F &end) const
{
   // Depth-first, the part nearer the segment's start first, so that a hit
   // near the lexel ends the walk early. Each level pushes at most one
   // entry, so the stack never holds more than MaxDepth + 2.
   struct Entry
   {
      const Node *node;
      Point3F from, to;
   };
   Entry stack[MaxDepth + 2];
   U32 count = 0;
   stack[count++] = {mRoot.get(), clippedStart, clippedEnd};
   while (count > 0)
   {
      const Entry entry = stack[--count];
      const Node *node = entry.node;
      Point3F from = entry.from, to = entry.to;
      // Follows one side downward and leaves the other on the stack; a null child ends the
      // descent.
      while (node)
      {
         if (!node->triangles.empty())
         {
            // A triangle of this node can only meet the part of the segment
            // inside the node: its box must reach that part's box.
            Box3F part(from, from);
            part.min.componentMin(to);
            part.max.componentMax(to);
            const Point3F grow = node->box.max.minus(node->box.min).times(1e-4f).plus(Point3F(1e-6f, 1e-6f, 1e-6f));
            part.min.subtractInPlace(grow);
            part.max.addInPlace(grow);
            for (U32 index : node->triangles)
               if (testTriangle(index, start, end, &part))
                  return true;
         }
         if (node->axis == NoAxis)
            break;
         // Within a sliver of the plane a point counts on both sides, so
         // that rounding never routes a segment away from a triangle it
         // meets.
         const F32 middle = -node->plane.d;
         // A node 8 wide has a margin of 0.0008.
         const F32 margin =
            (component(node->box.max, node->axis) - component(node->box.min, node->axis)) * 1e-4f;
         const F32 a = component(from, node->axis) - middle;
         const F32 b = component(to, node->axis) - middle;
         const bool startPositive = a >= 0.0f;
         const Node *near = startPositive ? node->positive.get() : node->negative.get();
         const Node *far = startPositive ? node->negative.get() : node->positive.get();
         // Both ends are clearly on one side, so the other child can be left out.
         if (a >= margin && b >= margin)
            node = node->positive.get();
         else if (a < -margin && b < -margin)
            node = node->negative.get();
         else if (std::fabs(a - b) <= margin)
         {
            if (far)
               stack[count++] = {far, from, to};
            node = near;
         }
         else
         {
            // Each side takes its part of the segment, a little past the
            // plane. The early part belongs to the side the segment leaves,
            // which its direction tells: a start within the sliver may lie
            // on the side it is heading for.
            const bool leavesPositive = b < a;
            const Node *leaving = leavesPositive ? node->positive.get() : node->negative.get();
            const Node *entering = leavesPositive ? node->negative.get() : node->positive.get();
            // With a = 3, b = -1 and a margin of 0.0008 the crossing is 0.75 and the overlap
            // 0.0002: the leaving side gets the piece up to 0.7502, the entering side the piece
            // from 0.7498. The clamps below keep both within the piece when the crossing falls
            // outside it.
            const F32 crossing = a / (a - b);
            const F32 overlap = margin / std::fabs(a - b);
            const Point3F direction = to.minus(from);
            const Point3F early = from.plus(direction.times(std::min(1.0f, crossing + overlap)));
            const Point3F late = from.plus(direction.times(std::max(0.0f, crossing - overlap)));
            if (entering)
               stack[count++] = {entering, late, to};
            node = leaving;
            to = early;
         }
      }
   }
   return false;
}

bool qnObjectInfo::testTriangle(U32 index, const Point3F &start, const Point3F &end, const Box3F *part) const
{
   const Triangle &triangle = mTriangles[index];
   // Only triangles whose front faces the start count, so swapping the ends of a segment can
   // change the answer. A segment of no length hits nothing.
   if (mathDot(end.minus(start), triangle.plane.getNormal()) >= 0.0f)
      return false;
   gLightingStats.staticMeshSurfaceOccluderCount++;
   // castRayAll passes no part, which skips this quick rejection.
   if (part && !mBoxes[index].overlaps(*part))
      return false;
   return qnSegmentHitsTriangle(start, end, triangle.corners[0], triangle.corners[1], triangle.corners[2]);
}

bool qnObjectInfo::castRay(const Point3F &start, const Point3F &end) const
{
   Point3F from = start, to = end;
   if (!mRoot)
      return false;
   // The root's box a little grown, for the same reason as the margins of
   // the walk.
   Box3F box = mRoot->box;
   const Point3F grow = box.max.minus(box.min).times(1e-4f).plus(Point3F(1e-6f, 1e-6f, 1e-6f));
   box.min.subtractInPlace(grow);
   box.max.addInPlace(grow);
   if (!clipToBox(box, from, to))
      return false;
   // The triangles are tested against the whole segment: clipping only
   // chooses the nodes.
   return walk(from, to, start, end);
}

// Tries the triangles one by one without the tree, so its result does not depend on how the nodes
// were built or walked.
bool qnObjectInfo::castRayAll(const Point3F &start, const Point3F &end) const
{
   for (U32 i = 0; i < mTriangles.size(); i++)
      if (testTriangle(i, start, end))
         return true;
   return false;
}

// The root counts as depth 0, so a tree of one node and a missing root both give 0.
U32 qnObjectInfo::getDepth() const
{
   U32 deepest = 0;
   std::vector<std::pair<const Node *, U32>> stack;
   if (mRoot)
      stack.push_back({mRoot.get(), 0});
   while (!stack.empty())
   {
      const auto [node, depth] = stack.back();
      stack.pop_back();
      deepest = std::max(deepest, depth);
      if (node->positive)
         stack.push_back({node->positive.get(), depth + 1});
      if (node->negative)
         stack.push_back({node->negative.get(), depth + 1});
   }
   return deepest;
}

//-----------------------------------------------------------------------------
// The cache

void qnShadowObjects::clear()
{
   for (auto &entry : gInfos)
      delete entry.second;
   gInfos.clear();
}

qnObjectInfo *qnShadowObjects::getObjectInfo(const ConstructorSimpleMesh *mesh)
{
   // The lookup inserts a null entry for a new mesh, and the reference lets the new object be
   // written straight into the cache.
   qnObjectInfo *&info = gInfos[mesh];
   if (!info)
      info = new qnObjectInfo(*mesh);
   return info;
}

bool qnShadowObjects::castRay(const ConstructorSimpleMesh *mesh, const Point3F &start, const Point3F &end)
{
   // Checked first, so the divisions below are sound and no tree is built for a flat mesh.
   if (!mesh || mesh->scale.x == 0.0f || mesh->scale.y == 0.0f || mesh->scale.z == 0.0f)
      return false;
   const qnObjectInfo *info = getObjectInfo(mesh);
   Point3F from, to;
   // The points arrive in the space the mesh is placed in. Transform first, then scale: with a
   // shift of 10 and a scale of 2 along x, 14 becomes 4 and then 2.
   info->getInverseTransform().transformPointTo(start, from);
   info->getInverseTransform().transformPointTo(end, to);
   const Point3F &scale = mesh->scale;
   from.set(from.x / scale.x, from.y / scale.y, from.z / scale.z);
   to.set(to.x / scale.x, to.y / scale.y, to.z / scale.z);
   return info->castRay(from, to);
}

U32 qnShadowObjects::getInfoCount()
{
   return U32(gInfos.size());
}
