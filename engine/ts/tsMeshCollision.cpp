// The geometric questions of a standard mesh: its triangles for poly lists
// and feature sets, the support vertex in a direction, the convex plane set
// that ray casts test against, and its shadow mask.
#include "ts/tsMesh.h"

#include "collision/abstractPolyList.h"
#include "collision/collision.h"
#include "collision/convexFeatureSet.h"
#include "core/bitMaskRasterizer.h"
#include "core/scratchArena.h"
#include "math/mathPlane.h"
#include "math/mathRoutineTable.h"
#include "ts/tsMaterialList.h"

#include <cmath>

// Projects the frame's vertices onto a square mask of dimension by dimension cells and lets
// BitMaskRasterizer fill bits. Only the first primitive's material word is looked at: if it is
// translucent the whole mesh casts no shadow, and its type bits choose the rasterizer for the
// whole list.
void TSMesh::renderShadow(S32 frame, const MatrixF &projection, S32 dimension, U32 *bits, TSMaterialList *materials)
{
   if (vertsPerFrame <= 0 || primitiveCount <= 0 || dimension <= 0)
      return;
   const U32 firstMaterial = primitives[0].matIndex;
   if (materials && !(firstMaterial & TSDrawPrimitive::NoMaterial) &&
       (firstMaterial & TSDrawPrimitive::MaterialMask) < materials->size() &&
       (materials->getFlags(firstMaterial & TSDrawPrimitive::MaterialMask) & TSMaterialList::Translucent))
      return;

   // Static so that the allocation survives from call to call. The array is shared by all meshes,
   // so two calls must not overlap.
   static Vector<Point2I> points;
   points.resize(U32(vertsPerFrame));
   const Point3F *source = frameVerts(frame);
   // Clamped as a float first: a value beyond S32 (or NaN) has no integer.
   auto project = [dimension](F32 value) {
      // Written as a negated comparison because NaN fails every comparison, so NaN lands here with
      // the negatives and gives cell 0. With dimension 64, 12.7 gives 12 and 64.2 gives 63.
      if (!(value >= 0.0f))
         return 0;
      if (value >= F32(dimension))
         return dimension - 1;
      return S32(value);
   };
   for (S32 i = 0; i < vertsPerFrame; i++)
   {
      // Matrix rows 0 and 2 supply the mask's x and y. Row 1 is not used, so the mesh is flattened
      // along the projection's y axis. Points outside the mask are pulled to its border, not
      // dropped.
      const Point3F &v = source[i];
      points[U32(i)].x = project(projection(0, 0) * v.x + projection(0, 1) * v.y + projection(0, 2) * v.z +
                                 projection(0, 3));
      points[U32(i)].y = project(projection(2, 0) * v.x + projection(2, 1) * v.y + projection(2, 2) * v.z +
                                 projection(2, 3));
   }
   if (firstMaterial & TSDrawPrimitive::Strip)
      BitMaskRasterizer::renderStrips(primitives, U32(primitiveCount), sizeof(TSDrawPrimitive), indices,
                                      points.address(), points.size(), U32(dimension), bits);
   else
      BitMaskRasterizer::renderTriangles(primitives, U32(primitiveCount), sizeof(TSDrawPrimitive), indices,
                                         points.address(), points.size(), U32(dimension), bits);
}

// Adds the frame's vertices first and then one polygon per triangle from collectTriangles.
// surfaceKey is the caller's running counter: it rises by one per triangle, so meshes added in
// turn get distinct keys. The result is true even for a mesh with no triangles.
bool TSMesh::buildPolyList(S32 frame, AbstractPolyList *polyList, U32 &surfaceKey)
{
   const Point3F *points = frameVerts(frame);
   U32 first = 0;
   for (S32 i = 0; i < vertsPerFrame; i++)
   {
      // Only the first returned index is kept. The polygons below address vertices as first plus
      // the triangle's corner, which relies on the list numbering these points consecutively.
      const U32 index = polyList->addPoint(points[i]);
      if (i == 0)
         first = index;
   }
   Vector<Triangle> triangles;
   collectTriangles(triangles);
   for (const Triangle &t : triangles)
   {
      polyList->beginPoly(t.material, surfaceKey++);
      polyList->addPolyVertex(first + t.a);
      polyList->addPolyVertex(first + t.b);
      polyList->addPolyVertex(first + t.c);
      polyList->setPolyPlaneFromPoints(first + t.a, first + t.b, first + t.c);
      polyList->endPoly();
   }
   return true;
}

// Appends the transformed vertices, one face per triangle and the distinct edges to a set that may
// already hold other geometry. Vertex numbers are offset by base, the set's size on entry, so
// faces and edges refer to this mesh's own vertices.
void TSMesh::addToFeatureSet(S32 frame, const MatrixF &transform, const Point3F &scale, ConvexFeatureSet *features)
{
   (void)scale;
   const Point3F *points = frameVerts(frame);
   const U32 base = features->vertices.size();
   for (S32 i = 0; i < vertsPerFrame; i++)
   {
      Point3F p;
      transform.transformPointTo(points[i], p);
      features->vertices.pushBack(p);
   }
   Vector<Triangle> triangles;
   collectTriangles(triangles);
   for (const Triangle &t : triangles)
   {
      FeatureFace face;
      Plane3F plane;
      // The plane is built from the transformed vertices already in the set, so the face normal is
      // in the target space and needs no separate transform.
      plane.setFromPoints(features->vertices[base + t.a], features->vertices[base + t.b],
                          features->vertices[base + t.c]);
      face.normal = plane.getNormal();
      face.vertex[0] = base + t.a;
      face.vertex[1] = base + t.b;
      face.vertex[2] = base + t.c;
      features->faces.pushBack(face);

      const U32 corners[3] = {face.vertex[0], face.vertex[1], face.vertex[2]};
      for (U32 e = 0; e < 3; e++)
      {
         const U32 a = corners[e], b = corners[(e + 1) % 3];
         FeatureEdge edge;
         // The lower index goes first, so neighbouring triangles that run along an edge in
         // opposite directions produce the same pair. Corners 7, 4, 9 give the edges 4-7, 4-9 and
         // 7-9. The search below scans all edges in the set, so the cost grows with the square of
         // the edge count.
         edge.vertex[0] = a < b ? a : b;
         edge.vertex[1] = a < b ? b : a;
         bool known = false;
         for (const FeatureEdge &other : features->edges)
            known |= other.vertex[0] == edge.vertex[0] && other.vertex[1] == edge.vertex[1];
         if (!known)
            features->edges.pushBack(edge);
      }
   }
}

// best is both input and output: a vertex counts only if its dot product is strictly above the
// value passed in, and point stays untouched otherwise. A caller can therefore carry best and
// point through several meshes. On a tie the lower vertex index wins.
void TSMesh::getSupportVertex(S32 frame, const Point3F &direction, F32 &best, Point3F &point)
{
   const Point3F *points = frameVerts(frame);
   const U32 count = U32(vertsPerFrame);
   const U32 bytes = count * U32(sizeof(F32));
   Vector<F32> heapDots;
   F32 *dots;
   // The arena level is noted before the take and put back at the end, so the dot products occupy
   // scratch memory only during this call. If the arena is not set up or too full, heapDots holds
   // them instead.
   const U32 level = ScratchArena::getFillLevel();
   const bool scratch = ScratchArena::isInitialized() && bytes <= ScratchArena::getFreeBytes();
   if (scratch)
      dots = static_cast<F32 *>(ScratchArena::take(bytes));
   else
   {
      heapDots.resize(count);
      dots = heapDots.address();
   }
   if (count)
      mathDotBatch(direction, points, count, S32(sizeof(Point3F)), dots);
   S32 chosen = -1;
   for (U32 i = 0; i < count; i++)
      if (dots[i] > best)
      {
         best = dots[i];
         chosen = S32(i);
      }
   if (chosen >= 0)
      point = points[chosen];
   if (scratch)
      ScratchArena::setFillLevel(level);
}

// Builds one block of planesPerFrame planes per frame, stored back to back, so frame f starts at
// planesPerFrame * f. Planes that already exist are kept and the call returns at once. castRay
// relies on the equal block size to find a frame's planes.
bool TSMesh::buildConvexPlanes()
{
   if (!planeNormals.empty())
      return true;
   planesPerFrame = 0;
   planeConstants.clear();
   planeMaterials.clear();
   Vector<Triangle> triangles;
   collectTriangles(triangles);

   for (S32 frame = 0; frame < frameCount; frame++)
   {
      const Point3F *points = frameVerts(frame);
      const U32 blockStart = U32(planesPerFrame) * U32(frame);
      for (const Triangle &t : triangles)
      {
         const Point3F corners[3] = {points[t.a], points[t.b], points[t.c]};
         Point3F normal;
         bool found = false;
         for (U32 turn = 0; turn < 3 && !found; turn++)
         {
            const Point3F &p = corners[turn], &q = corners[(turn + 1) % 3], &r = corners[(turn + 2) % 3];
            normal = mathCross(q.minus(p), r.minus(p));
            // Each corner is tried in turn as the origin of the cross product. A triangle whose
            // squared cross product stays below 0.001 from all three is too thin for a dependable
            // normal and adds no plane.
            found = normal.lengthSquared() >= 0.001f;
         }
         if (!found)
            continue;
         mathNormalize3F(normal);
         // The plane holds points whose dot product with the normal equals constant, so castRay
         // gets a signed distance by subtracting it: positive in front, negative behind.
         const F32 constant = mathDot(normal, corners[0]);
         bool duplicate = false;
         // The search starts at this frame's own block, so a plane is dropped only when the same
         // frame already has a nearly equal one. Triangles lying in one flat face thus share a
         // plane.
         for (U32 i = blockStart; i < planeNormals.size() && !duplicate; i++)
            duplicate = mathDot(planeNormals[i], normal) > 0.99f &&
                        std::fabs(planeConstants[i] - constant) < 0.01f;
         if (duplicate)
            continue;
         planeNormals.pushBack(normal);
         planeConstants.pushBack(constant);
         if (frame == 0)
            planeMaterials.pushBack(t.material);
      }
      if (frame == 0)
      {
         planesPerFrame = S32(planeNormals.size());
         // No first-frame hull means no earlier block that later frames
         // could grow to match: the mesh has no planes.
         if (planesPerFrame == 0)
            return false;
         continue;
      }
      // Every frame's block holds planesPerFrame planes.
      const U32 wanted = U32(planesPerFrame) * U32(frame + 1);
      // This frame found fewer planes than the block size, so the last plane is repeated to fill
      // the block. A repeated plane does not change the outcome of a ray test.
      while (planeNormals.size() < wanted && !planeNormals.empty())
      {
         const Point3F normal = planeNormals.last();
         const F32 constant = planeConstants.last();
         planeNormals.pushBack(normal);
         planeConstants.pushBack(constant);
      }
      // This frame found more planes than the block size, so all blocks grow by one until they
      // fit. With two planes per frame and three found in frame 1, size 5 exceeds 4; block 0 gets
      // a copy, the size becomes 6 and planesPerFrame becomes 3.
      while (planeNormals.size() > U32(planesPerFrame) * U32(frame + 1))
      {
         // Grow every earlier block by a copy of its last plane.
         for (S32 block = 0; block < frame; block++)
         {
            // Blocks are widened from the front, so by the time this one is reached the earlier
            // ones already have the new width. With two planes growing to three, block 0 inserts
            // at 2 and block 1 at 5, each copying the plane just before.
            const U32 end = U32(planesPerFrame + 1) * U32(block + 1) - 1;
            const Point3F normal = planeNormals[end - 1];
            const F32 constant = planeConstants[end - 1];
            planeNormals.insertPtr(end, normal);
            planeConstants.insertPtr(end, constant);
         }
         const U32 material = planeMaterials.empty() ? 0 : planeMaterials.last();
         planeMaterials.pushBack(material);
         planesPerFrame++;
      }
   }
   return true;
}

// Clips the segment against the frame's planes, keeping the latest entry and the earliest exit. It
// reports a hit only if a plane was crossed from front to back, so a segment that starts inside
// the hull is a miss. hit may be null when only the answer matters.
bool TSMesh::castRay(S32 frame, const Point3F &start, const Point3F &end, RayHit *hit)
{
   if (planeNormals.empty())
      buildConvexPlanes();
   // Entry and exit as fractions, numerator over denominator.
   F32 entryNumerator = -0.01f, entryDenominator = 1.0f;
   F32 exitNumerator = 1.01f, exitDenominator = 1.0f;
   S32 entryPlane = -1;
   const U32 first = U32(planesPerFrame) * U32(frame);
   for (U32 i = first; i < first + U32(planesPerFrame) && i < planeNormals.size(); i++)
   {
      const F32 s = mathDot(planeNormals[i], start) - planeConstants[i];
      const F32 e = mathDot(planeNormals[i], end) - planeConstants[i];
      // Both ends on the same side: in front of one plane means outside the convex hull, while
      // behind it the plane puts no limit on the segment.
      if (s * e > 0.0f)
      {
         if (s > 0.0f)
            return false;
         continue;
      }
      // The crossing lies at numerator / denominator along the segment: distances 3 and -1 give 3
      // / 4, or 0.75. Fractions are compared by cross multiplication, which keeps their order
      // because denominators are not negative, and the one division waits until a hit is certain.
      const F32 numerator = std::fabs(s);
      const F32 denominator = std::fabs(s - e);
      if (s > 0.0f)
      {
         // Entering: a later entry than the exit misses.
         if (numerator * exitDenominator > exitNumerator * denominator)
            return false;
         if (numerator * entryDenominator > entryNumerator * denominator)
         {
            entryNumerator = numerator;
            entryDenominator = denominator;
            entryPlane = S32(i);
         }
      }
      else
      {
         if (numerator * entryDenominator < entryNumerator * denominator)
            return false;
         if (numerator * exitDenominator < exitNumerator * denominator)
         {
            exitNumerator = numerator;
            exitDenominator = denominator;
         }
      }
   }
   if (entryPlane < 0)
      return false;
   if (hit)
   {
      hit->t = entryNumerator / entryDenominator;
      hit->normal = planeNormals[U32(entryPlane)];
      hit->material = 0;
   }
   return true;
}
