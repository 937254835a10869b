// Collision queries of one detail level: ray casts down the BSP, polygon
// lists of the hulls near a box, the hull grid, the zones and the surfaces
// a box reaches, and surface outlines.
#include "interior/interior.h"

#include "collision/abstractPolyList.h"
#include "collision/collision.h"
#include "console/simManager.h"
#include "dgl/materialList.h"
#include "dgl/materialPropertyMap.h"
#include "interior/planeSet.h"
#include "math/mathMatrix.h"
#include "math/mathRoutineTable.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

// Shared by every interior. While it is set, solidLeaf lets rays through some leaves, so whoever
// sets it has to clear it again before ordinary ray casts.
bool Interior::lightingRays = false;

namespace
{
   // Stands for "no plane crossed yet" in a ray cast. It shares the value range of plane
   // references, so no real reference may have all 16 bits set.
   const U16 NoPlane = 0xFFFF;
   // Surface flag of a hidden surface that takes part in ray casts.
   const U8 HiddenRayFlag = 0x20;

   Box3F hullBox(const Interior::ConvexHull &hull)
   {
      return Box3F(hull.minX, hull.minY, hull.minZ, hull.maxX, hull.maxY, hull.maxZ);
   }

   // The cells [first, last) along one axis of the grid that a query span
   // covers; a flat building (cell size 0) searches every cell.
   void gridSpan(F32 queryMin, F32 queryMax, F32 boxMin, F32 boxMax, S32 &first, S32 &last)
   {
      // A box from 0 to 160 has cells of 10. A query from 25 to 47 gives floor(2.5) = 2 and
      // ceil(4.7) = 5, so cells 2, 3 and 4 are searched.
      const F32 cell = (boxMax - boxMin) / 16.0f;
      if (!(cell > 0.0f))
      {
         first = 0;
         last = 16;
         return;
      }
      const F32 lo = std::max(queryMin, boxMin), hi = std::min(queryMax, boxMax);
      const F32 a = std::floor((lo - boxMin) / cell), b = std::ceil((hi - boxMin) / cell);
      // Both ends are clamped before the conversion to an integer, so they stay within 0 and 16. A
      // query entirely beyond the box ends with first at 16 or last at 0, which is an empty range.
      first = a < 0.0f ? 0 : (a > 16.0f ? 16 : S32(a));
      last = b < 0.0f ? 0 : (b > 16.0f ? 16 : S32(b));
   }
}

//-----------------------------------------------------------------------------
// Outlines.

void Interior::surfaceOutline(const Surface &surface, Vector<U32> &outline) const
{
   // The winding is stored in strip order, which zigzags between two sides. Visiting position 0,
   // then the odd positions upwards, then the even ones downwards walks round the edge: six
   // entries are taken as 0, 1, 3, 5, 4, 2.
   outline.clear();
   const U32 count = surface.windingCount;
   // Written as a subtraction so that a large start plus count cannot wrap. A run that does not
   // fit yields an empty outline.
   if (surface.windingStart > windings.size() || count > windings.size() - surface.windingStart)
      return;
   outline.reserve(count);
   U32 k = 0;
   auto visit = [&](U32 position) {
      // The mask bit belongs to the k-th visit, not to the winding position: in a winding of six,
      // bit 3 governs position 5. The mask has only 32 bits, and shifting by 32 or more is
      // undefined, so later points are kept unconditionally.
      if (k >= 32 || (surface.outlineMask & (1u << k)))
         outline.pushBack(windings[surface.windingStart + position]);
      k++;
   };
   if (count == 0)
      return;
   visit(0);
   for (U32 position = 1; position < count; position += 2)
      visit(position);
   const U32 lastEven = (count - 1) & ~1u;
   for (U32 position = lastEven; position >= 2; position -= 2)
      visit(position);
}

//-----------------------------------------------------------------------------
// Ray casts.

namespace
{
   // State shared by the recursion of one cast. outline is a buffer that surfaceHolds refills for
   // each surface, so its storage can be reused.
   struct RayCast
   {
      Interior &interior;
      RayHit *info;
      Vector<U32> outline;

      RayCast(Interior &owner, RayHit *hit) : interior(owner), info(hit) {}

      bool step(U16 ref, U16 lastPlane, const Point3F &a, const Point3F &b);
      bool solidLeaf(U16 ref, U16 lastPlane, const Point3F &a, const Point3F &b);
      bool surfaceHolds(U32 surfaceIndex, const Point3F &point);
   };

   // Follows the segment from a to b and stops at the first solid leaf that counts as a hit.
   // lastPlane is the reference of the plane on which a lies, or NoPlane while a is still the
   // start of the ray; solidLeaf takes the normal and the face from it.
   bool RayCast::step(U16 ref, U16 lastPlane, const Point3F &a, const Point3F &b)
   {
      const Vector<Interior::BspNode> &nodes = interior.bspNodes;
      while (!(ref & Interior::LeafBit))
      {
         if (ref >= nodes.size())
            return false;
         const Interior::BspNode &node = nodes[ref];
         const Plane3F &plane = interior.planes[node.planeRef & Interior::PlaneIndexMask];
         // Plane3F::sideOfPoint's classes (tolerance 0.005) from distances
         // worked out once.
         const F32 da = plane.distanceTo(a), db = plane.distanceTo(b);
         const S32 sa = da >= 0.005f ? 1 : (da <= -0.005f ? -1 : 0);
         const S32 sb = db >= 0.005f ? 1 : (db <= -0.005f ? -1 : 0);
         if (sa == 0 && sb == 0)
         {
            // Along the plane: the back subtree, then the front one; leaves
            // reached straight from here are not tested.
            if (!(node.back & Interior::LeafBit) && step(node.back, lastPlane, a, b))
               return true;
            return !(node.front & Interior::LeafBit) && step(node.front, lastPlane, a, b);
         }
         // An end within the tolerance goes along with the other end, so a segment that merely
         // touches the plane is not split.
         if (sa <= 0 && sb <= 0)
         {
            ref = node.back;
            continue;
         }
         if (sa >= 0 && sb >= 0)
         {
            ref = node.front;
            continue;
         }
         // Plane3F::intersectSegment's parameter; the signs differ, so the
         // span is not 0.
         F32 t = da / (da - db);
         t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
         const Point3F m = a.plus(b.minus(a).times(t));
         const U16 nearSide = sa > 0 ? node.front : node.back;
         const U16 farSide = sa > 0 ? node.back : node.front;
         // The near half must be searched first, so that the hit found is the one closest to the
         // start. It keeps lastPlane because its starting point has not changed, while the far
         // half starts on this node's plane.
         if (step(nearSide, lastPlane, a, m))
            return true;
         return step(farSide, node.planeRef, m, b);
      }
      if (!(ref & Interior::SolidLeafBit))
         return false;
      return solidLeaf(ref, lastPlane, a, b);
   }

   // Fills in the hit for a ray that enters solid space at a. info is overwritten even when the
   // leaf is then passed over, so its contents mean something only when the whole cast reports a
   // hit.
   bool RayCast::solidLeaf(U16 ref, U16 lastPlane, const Point3F &a, const Point3F &b)
   {
      info->point = a;
      // The ray started inside solid space, so no plane was crossed. The normal points back along
      // the ray, or straight up if the segment has no length to give a direction.
      if (lastPlane == NoPlane)
      {
         if (a.x == b.x && a.y == b.y && a.z == b.z)
            info->normal.set(0, 0, 1);
         else
         {
            info->normal = a.minus(b);
            mathNormalize3F(info->normal);
         }
      }
      else
      {
         const Plane3F &plane = interior.planes[lastPlane & Interior::PlaneIndexMask];
         const bool flipped = (lastPlane & Interior::PlaneFlipBit) != 0;
         Point3F normal = plane.getNormal();
         if (flipped)
            normal = normal.times(-1.0f);
         const F32 distance = plane.distanceTo(b);
         // Turns the normal towards the side the ray came from. For a plane with normal (0, 0, 1)
         // crossed upwards, b has a positive distance and the result is (0, 0, -1).
         if ((!flipped && distance > 0.0f) || (flipped && distance < 0.0f))
            normal = normal.times(-1.0f);
         info->normal = normal;
      }
      // Stays in place if no listed surface holds the point. The material is then left unwritten,
      // so callers should look at face before using it.
      info->face = U32(-1);

      const U32 leafIndex = ref & Interior::LeafIndexMask;
      // The space is solid even if its surface list cannot be looked up, so this still counts as a
      // hit, only without a face.
      if (leafIndex >= interior.solidLeaves.size())
         return true;
      const Interior::SolidLeaf &leaf = interior.solidLeaves[leafIndex];
      const Vector<U32> &refs = interior.solidLeafSurfaceRefs;
      U32 hiddenCounted = 0;
      U32 count = 0;
      bool found = false;
      for (U32 i = 0; i < leaf.surfaceCount && leaf.surfaceStart + i < refs.size(); i++)
      {
         count++;
         const U32 surfaceRef = refs[leaf.surfaceStart + i];
         if (surfaceRef & Interior::HiddenSurfaceBit)
         {
            const U32 hidden = surfaceRef & ~Interior::HiddenSurfaceBit;
            // Only flagged hidden surfaces are counted. One unflagged or ordinary surface in the
            // leaf makes the two counts differ, and the leaf then stops lighting rays too.
            if (hidden < interior.hiddenSurfaces.size() && (interior.hiddenSurfaces[hidden].flags & HiddenRayFlag))
               hiddenCounted++;
            continue;
         }
         if (found || lastPlane == NoPlane || surfaceRef >= interior.surfaces.size())
            continue;
         const Interior::Surface &surface = interior.surfaces[surfaceRef];
         // Flip bits are left out of the comparison, since the node and the surface may refer to
         // the same plane facing opposite ways.
         if ((surface.planeRef & Interior::PlaneIndexMask) != (lastPlane & Interior::PlaneIndexMask))
            continue;
         if (!surfaceHolds(surfaceRef, a))
            continue;
         found = true;
         info->face = surfaceRef;
         MaterialPropertyMap *propertyMap = nullptr;
         Sim::findObject("MaterialPropertyMap", propertyMap);
         const char *name =
            interior.materialList ? interior.materialList->getMaterialName(surface.textureIndex) : nullptr;
         const S32 index = propertyMap && name ? propertyMap->indexOf(name) : -1;
         // A missing property map, material name or entry all end up as material 0.
         info->material = index < 0 ? 0 : U32(index);
      }
      // Lighting rays pass leaves made only of counted hidden surfaces.
      return !(Interior::lightingRays && count > 0 && hiddenCounted == count);
   }

   // Tests a point already on the surface's plane against each edge in turn. This works only for a
   // convex outline that runs clockwise when seen from the side its normal points to. A point
   // exactly on an edge gives 0 and counts as inside.
   bool RayCast::surfaceHolds(U32 surfaceIndex, const Point3F &point)
   {
      const Interior::Surface &surface = interior.surfaces[surfaceIndex];
      const Point3F n = interior.resolvePlane(surface.planeRef).getNormal();
      interior.surfaceOutline(surface, outline);
      if (outline.size() < 3)
         return false;
      for (U32 j = 0; j < outline.size(); j++)
      {
         Point3F v0, v1;
         if (outline[j] >= interior.vertices.size() || outline[(j + 1) % outline.size()] >= interior.vertices.size())
            return false;
         v0 = interior.vertices[outline[j]].point;
         v1 = interior.vertices[outline[(j + 1) % outline.size()]].point;
         if (mathDot(mathCross(point.minus(v0), v1.minus(v0)), n) < 0.0f)
            return false;
      }
      return true;
   }
}

bool Interior::castRay(const Point3F &start, const Point3F &end, RayHit *info)
{
   if (bspNodes.empty())
      return false;
   RayCast cast(*this, info);
   if (!cast.step(0, NoPlane, start, end))
      return false;
   const Point3F d = end.minus(start);
   const F32 length = std::sqrt(mathDot(d, d));
   // t is the fraction of the way from start to end: for a ray of length 10 hit 4 units along, the
   // dot product is 40, and 40 / 10 / 10 = 0.4. Very short rays report 0, which avoids dividing by
   // almost nothing.
   info->t = length < 1e-6f ? 0.0f : (mathDot(info->point.minus(start), d) / length) / length;
   return true;
}

//-----------------------------------------------------------------------------
// Hulls and polygons.

void Interior::advanceQueryStamp()
{
   // When the counter wraps to 0, old stamps could equal new ones and hide hulls from a query. All
   // hulls are therefore reset to 0, and counting resumes at 1, a value none of them holds.
   if (++queryStamp == 0)
   {
      for (ConvexHull &hull : convexHulls)
         hull.queryStamp = 0;
      queryStamp = 1;
   }
}

// A hull may be listed in several grid cells, and its stamp makes sure it is reported once. The
// stamps live in the hulls, so two queries on the same interior must not overlap in time.
bool Interior::getIntersectingHulls(const Box3F &box, Vector<U16> &hulls)
{
   hulls.clear();
   advanceQueryStamp();
   S32 x0, x1, y0, y1;
   gridSpan(box.min.x, box.max.x, boundingBox.min.x, boundingBox.max.x, x0, x1);
   gridSpan(box.min.y, box.max.y, boundingBox.min.y, boundingBox.max.y, y0, y1);
   for (S32 x = x0; x < x1; x++)
      for (S32 y = y0; y < y1; y++)
      {
         // Cells are stored column by column along x, so x 2 and y 5 is cell 37.
         const GridCell &cell = hullGrid[x * 16 + y];
         for (U32 i = 0; i < cell.count && cell.start + i < hullGridRefs.size(); i++)
         {
            const U16 index = hullGridRefs[cell.start + i];
            if (index >= convexHulls.size())
               continue;
            ConvexHull &hull = convexHulls[index];
            if (hull.queryStamp == queryStamp)
               continue;
            // The stamp is set before the box test, so a hull that fails it is not tested again in
            // the next cell. That test is still needed because the grid divides only x and y, and
            // coarsely.
            hull.queryStamp = queryStamp;
            if (hullBox(hull).overlaps(box))
               hulls.pushBack(index);
         }
      }
   return !hulls.empty();
}

// Vehicle hulls have no grid, so each one is tested. No stamps are touched, which lets this query
// be const.
bool Interior::getIntersectingVehicleHulls(const Box3F &box, Vector<U16> &hulls) const
{
   hulls.clear();
   for (U32 i = 0; i < vehicleConvexHulls.size(); i++)
      if (hullBox(vehicleConvexHulls[i]).overlaps(box))
         hulls.pushBack(U16(i));
   return !hulls.empty();
}

bool Interior::buildPolyList(AbstractPolyList *list, const Box3F &box, const MatrixF &worldToObject,
                             const Point3F &scale)
{
   MatrixF matrix = worldToObject;
   Box3F volume = box;
   MatrixF mapping;
   Box3F mappedBox;
   // A list can supply its own volume and transform, which then replace both the box and the
   // matrix of the caller.
   if (list->getVolumeMapping(mapping, mappedBox))
   {
      matrix = mapping;
      volume = mappedBox;
   }
   // A scale of 0 on any axis would make the divisions below meaningless.
   if (scale.x == 0.0f || scale.y == 0.0f || scale.z == 0.0f)
      return false;

   // The query box in interior space, from the full size of the box.
   Point3F centre;
   matrix.transformPointTo(volume.getCenter(), centre);
   centre.set(centre.x / scale.x, centre.y / scale.y, centre.z / scale.z);
   const Point3F size = volume.max.minus(volume.min);
   const F32 divisors[3] = {scale.x, scale.y, scale.z};
   F32 extent[3];
   // The absolute matrix entries give the reach of the rotated box along each axis. As the full
   // size is used, the query is twice as wide as needed: a cube of side 2 without rotation
   // searches from -2 to 2 around its centre. The oriented test below narrows the result.
   for (U32 i = 0; i < 3; i++)
      extent[i] = (std::fabs(matrix.m[i * 4 + 0]) * size.x + std::fabs(matrix.m[i * 4 + 1]) * size.y +
                   std::fabs(matrix.m[i * 4 + 2]) * size.z) /
                  divisors[i];
   const Box3F query(centre.x - extent[0], centre.y - extent[1], centre.z - extent[2], centre.x + extent[0],
                     centre.y + extent[1], centre.z + extent[2]);

   Vector<U16> hulls;
   if (!getIntersectingHulls(query, hulls))
      return false;

   const Point3F half(size.x * 0.5f / scale.x, size.y * 0.5f / scale.y, size.z * 0.5f / scale.z);
   // Only the rotation is kept from the matrix; the position becomes the centre already divided by
   // the scale, in the same space as half and the hull boxes.
   MatrixF oriented = matrix;
   oriented.setPosition(centre);
   Vector<U32> outline;
   for (U16 index : hulls)
   {
      const ConvexHull &hull = convexHulls[index];
      if (!hullBox(hull).overlapsOrientedBox(half, oriented))
         continue;
      for (U32 i = 0; i < hull.surfaceCount && hull.surfaceStart + i < hullSurfaceRefs.size(); i++)
      {
         const U32 surfaceRef = hullSurfaceRefs[hull.surfaceStart + i];
         U16 planeRef;
         if (surfaceRef & HiddenSurfaceBit)
         {
            const U32 hidden = surfaceRef & ~HiddenSurfaceBit;
            if (hidden >= hiddenSurfaces.size())
               continue;
            const HiddenSurface &surface = hiddenSurfaces[hidden];
            planeRef = surface.planeRef;
            // The winding of a hidden surface is passed on in its stored order, while an ordinary
            // surface has to be unwound from strip order by surfaceOutline.
            outline.clear();
            for (U32 w = 0; w < surface.windingCount && surface.windingStart + w < windings.size(); w++)
               outline.pushBack(windings[surface.windingStart + w]);
         }
         else
         {
            if (surfaceRef >= surfaces.size())
               continue;
            planeRef = surfaces[surfaceRef].planeRef;
            surfaceOutline(surfaces[surfaceRef], outline);
         }
         // planeRef goes to the list with its flip bit, and the plane set below is resolved from
         // the same reference, so the two must stay in step.
         list->beginPoly(0, planeRef);
         for (U32 vertex : outline)
            if (vertex < vertices.size())
               list->addPolyVertex(list->addPoint(vertices[vertex].point));
         list->setPolyPlane(resolvePlane(planeRef));
         list->endPoly();
      }
   }
   return !list->isEmpty();
}

//-----------------------------------------------------------------------------
// Zones of a box.

bool Interior::getZonesOfBox(const Box3F &box, const MatrixF &matrix, Vector<U16> &zones) const
{
   zones.clear();
   // With no tree there is nothing to sort the box into, so it counts as outside and the zone list
   // stays empty.
   if (bspNodes.empty())
      return true;
   Point3F centre;
   matrix.transformPointTo(box.getCenter(), centre);
   const Point3F half = box.max.minus(box.min).times(0.5f);
   // The box is carried as a centre and three half axes, so it keeps its orientation through the
   // transform and need not be enlarged to an aligned box.
   Point3F axes[3] = {Point3F(half.x, 0, 0), Point3F(0, half.y, 0), Point3F(0, 0, half.z)};
   for (Point3F &axis : axes)
      matrix.transformVector(axis);

   Vector<U16> pending;
   pending.pushBack(0);
   // A loaded tree has no cycle; the bound keeps records built elsewhere
   // from looping.
   U32 visits = 0;
   const U32 maxVisits = bspNodes.size() * 64 + 64;
   while (!pending.empty() && visits++ < maxVisits)
   {
      U16 ref = pending.last();
      pending.popBack();
      while (!(ref & LeafBit))
      {
         if (ref >= bspNodes.size())
            break;
         const BspNode &node = bspNodes[ref];
         S32 side = planes[node.planeRef & PlaneIndexMask].whichSideOfBox(centre, axes[0], axes[1], axes[2]);
         // A flipped reference means that front and back are exchanged, so the side is negated. A
         // result of 0, where the box straddles the plane, is unaffected.
         if (node.planeRef & PlaneFlipBit)
            side = -side;
         if (side > 0)
            ref = node.front;
         else if (side < 0)
            ref = node.back;
         else
         {
            // The box reaches both sides: the back child waits on the stack while the front is
            // followed down. The same zone can thus be reached several times, hence the search
            // before it is added.
            pending.pushBack(node.back);
            ref = node.front;
         }
      }
      if (!(ref & LeafBit) || (ref & SolidLeafBit))
         continue;
      const U16 zone = ref & 0x3FFF;
      if (zone != NoZone && std::find(zones.begin(), zones.end(), zone) == zones.end())
         zones.pushBack(zone);
   }
   if (zones.empty())
      return true;
   bool outside = false;
   // Zone 0 stands for the outside and is reported through the return value, not the list. The
   // last entry fills the gap and i stays put so that this entry is tested too: {0, 4, 7} becomes
   // {7, 4}.
   for (U32 i = 0; i < zones.size();)
   {
      if (zones[i] == 0)
      {
         zones[i] = zones.last();
         zones.popBack();
         outside = true;
      }
      else
         i++;
   }
   return outside;
}

//-----------------------------------------------------------------------------
// Surfaces a box reaches: the box as a polytope of edges, split down the
// BSP; at a solid leaf the surfaces lying on one of the planes that split
// the box on the way down.

namespace
{
   // The ends are indices into the one point list that all pieces of the box share, so points may
   // be added during the walk but not removed or reordered.
   struct PolyEdge
   {
      U32 v0, v1;
   };

   // A part of the box waiting to be sent down from node. popCount tells how many planes to take
   // off planeStack once this part has reached its leaf.
   struct PieceEntry
   {
      std::vector<PolyEdge> edges;
      U32 popCount;
      U16 node;
   };

   // Connects the points where a plane cut the piece (all on the plane)
   // into their convex outline, as closing edges.
   void closeSection(const Vector<Point3F> &points, const Vector<U32> &cut, const Point3F &normal,
                     std::vector<PolyEdge> &front, std::vector<PolyEdge> &back)
   {
      if (cut.size() < 2)
         return;
      Point3F centre(0, 0, 0);
      for (U32 v : cut)
         centre = centre.plus(points[v]);
      centre = centre.times(1.0f / F32(cut.size()));
      Point3F u = points[cut[0]].minus(centre);
      // The first cut point can coincide with the centre and give no direction. Any axis not
      // nearly parallel to the normal then yields a usable one.
      if (mathDot(u, u) == 0.0f)
         u = std::fabs(normal.x) < 0.9f ? mathCross(normal, Point3F(1, 0, 0)) : mathCross(normal, Point3F(0, 1, 0));
      const Point3F w = mathCross(normal, u);
      Vector<std::pair<F32, U32>> order;
      for (U32 v : cut)
      {
         const Point3F r = points[v].minus(centre);
         // The angle around the centre puts the cut points in order along the convex outline,
         // whatever order the edges were cut in.
         order.pushBack({std::atan2(mathDot(r, w), mathDot(r, u)), v});
      }
      std::sort(order.begin(), order.end());
      const U32 count = order.size();
      for (U32 i = 0; i < count; i++)
      {
         const PolyEdge edge = {order[i].second, order[(i + 1) % count].second};
         // Two points are joined by a single edge; the second round would only add the same edge
         // reversed.
         if (edge.v0 == edge.v1 || (count == 2 && i == 1))
            continue;
         // Both halves receive the closing edge. Without it a half would be open at the cut, and a
         // later plane passing through that face could miss it.
         front.push_back(edge);
         back.push_back(edge);
      }
   }
}

bool Interior::getSurfacesInBox(const Box3F &box, Vector<U32> &surfaceIndices) const
{
   surfaceIndices.clear();
   if (bspNodes.empty())
      return false;
   // Kept between calls and cleared at the start of each, so the function must not be entered
   // again while it is running.
   static PlaneSet found;
   found.clear();

   Vector<Point3F> points;
   for (U32 i = 0; i < 8; i++)
      points.pushBack(Point3F((i & 1) ? box.max.x : box.min.x, (i & 2) ? box.max.y : box.min.y,
                              (i & 4) ? box.max.z : box.min.z));
   Vector<S8> sides;

   std::vector<PieceEntry> stack(1);
   PieceEntry &first = stack.back();
   // Joins each corner to those that differ from it in one bit, going upwards only, which gives
   // each of the 12 edges once. Corner 2, for example, is joined to 3 and 6.
   for (U32 i = 0; i < 8; i++)
      for (U32 bit = 1; bit < 8; bit <<= 1)
         if (!(i & bit))
            first.edges.push_back({i, i | bit});
   first.popCount = 0;
   first.node = 0;

   Vector<U16> planeStack;
   U32 visits = 0;
   const U32 maxVisits = bspNodes.size() * 64 + 64;
   while (!stack.empty() && visits++ < maxVisits)
   {
      PieceEntry entry = std::move(stack.back());
      stack.pop_back();
      U16 ref = entry.node;
      while (!(ref & LeafBit) && ref < bspNodes.size())
      {
         const BspNode &node = bspNodes[ref];
         const Plane3F &plane = planes[node.planeRef & PlaneIndexMask];
         sides.resize(points.size());
         // A point exactly on the plane counts as front. A box that only touches the plane from
         // the front is therefore not split, and the plane is not recorded.
         for (U32 v = 0; v < points.size(); v++)
            sides[v] = plane.distanceTo(points[v]) >= 0.0f ? 1 : -1;
         std::vector<PolyEdge> front, back;
         Vector<U32> cut;
         for (const PolyEdge &edge : entry.edges)
         {
            if (sides[edge.v0] == sides[edge.v1])
            {
               (sides[edge.v0] > 0 ? front : back).push_back(edge);
               continue;
            }
            const Point3F &a = points[edge.v0], &b = points[edge.v1];
            // m is computed before the new point is stored, since pushBack may move the list and
            // leave a and b dangling.
            const Point3F m = a.plus(b.minus(a).times(plane.intersectSegment(a, b)));
            const U32 mid = points.size();
            points.pushBack(m);
            // Keeps sides as long as points. The remaining edges of this piece use only older
            // points, so the 0 is not read as a side.
            sides.pushBack(0);
            cut.pushBack(mid);
            const U32 frontEnd = sides[edge.v0] > 0 ? edge.v0 : edge.v1;
            const U32 backEnd = sides[edge.v0] > 0 ? edge.v1 : edge.v0;
            front.push_back({frontEnd, mid});
            back.push_back({backEnd, mid});
         }
         closeSection(points, cut, plane.getNormal(), front, back);
         if (!front.empty() && !back.empty())
         {
            planeStack.pushBack(node.planeRef);
            PieceEntry frontEntry;
            frontEntry.edges = std::move(front);
            // The back half is followed first with nothing to remove, and the front half takes
            // over the debt plus this plane. After a split on P and then Q, finishing the front of
            // Q removes Q, and finishing the front of P removes P.
            frontEntry.popCount = entry.popCount + 1;
            frontEntry.node = node.front;
            stack.push_back(std::move(frontEntry));
            entry.edges = std::move(back);
            entry.popCount = 0;
            ref = node.back;
         }
         else
         {
            // The whole piece lies on one side, so it goes down intact and the plane is not
            // recorded as one that cuts the box.
            const bool toBack = front.empty();
            entry.edges = std::move(toBack ? back : front);
            ref = toBack ? node.back : node.front;
         }
      }
      if ((ref & LeafBit) && (ref & SolidLeafBit) && (ref & LeafIndexMask) < solidLeaves.size())
      {
         const SolidLeaf &leaf = solidLeaves[ref & LeafIndexMask];
         for (U32 i = 0; i < leaf.surfaceCount && leaf.surfaceStart + i < solidLeafSurfaceRefs.size(); i++)
         {
            const U32 surfaceRef = solidLeafSurfaceRefs[leaf.surfaceStart + i];
            U16 planeRef;
            if (surfaceRef & HiddenSurfaceBit)
            {
               const U32 hidden = surfaceRef & ~HiddenSurfaceBit;
               if (hidden >= hiddenSurfaces.size())
                  continue;
               planeRef = hiddenSurfaces[hidden].planeRef;
            }
            else if (surfaceRef < surfaces.size())
               planeRef = surfaces[surfaceRef].planeRef;
            else
               continue;
            // A leaf can list surfaces on planes the box never crossed. Only those on a plane that
            // split the box on the way here are taken, with flip bits ignored.
            for (U16 onStack : planeStack)
               if ((onStack & PlaneIndexMask) == (planeRef & PlaneIndexMask))
               {
                  found.insert(surfaceRef);
                  break;
               }
         }
      }
      // This must run for each finished piece, whatever leaf it reached; otherwise planes of one
      // branch would match surfaces in the next.
      const U32 pops = std::min<U32>(entry.popCount, planeStack.size());
      planeStack.resize(planeStack.size() - pops);
   }
   // Hidden surfaces are gathered along with the others and dropped here, so the answer is false
   // if the box reaches nothing else.
   for (U32 i = 0; i < found.size(); i++)
      if (!(found[i] & HiddenSurfaceBit))
         surfaceIndices.pushBack(found[i]);
   return !surfaceIndices.empty();
}
