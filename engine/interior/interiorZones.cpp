// The two walks over an interior's zone graph: the render walk narrows a
// screen rectangle portal by portal and ends with a frustum and viewport per
// visible zone; the scoping walk narrows a set of planes through the camera
// and only marks the zones it reaches.
#include "interior/interior.h"
#include "interior/zoneTraversal.h"

#include "core/scratchArena.h"
#include "dgl/dgl.h"
#include "platform/profiler.h"
#include "sceneGraph/sceneState.h"
#include "sceneGraph/sgUtil.h"

#include <cmath>
#include <cstring>
#include <vector>

// One context serves all walks, so they must run one at a time. setView fills in the view,
// traverseZones leaves its results in zones, and both walks borrow the winding buffer. Results
// last until the next setView or render walk overwrites them.
ZoneTraversalContext gZoneTraversal;

namespace
{
   // Measured in the interior's own space, where the camera position is also held. Nearer to the
   // plane than this, a portal is seen edge-on and its outline says nothing useful about what lies
   // beyond, so both walks pass their bounds through unchanged.
   const F32 PortalSideEpsilon = 0.005f;

   // Working memory of one recursion step from the scratch arena, or from
   // the heap when the arena is full; the arena level goes back at the end.
   class ScratchList
   {
   public:
      // The fill level is noted before anything is taken, so that restoring it releases this block
      // too.
      explicit ScratchList(U32 bytes) : mLevel(ScratchArena::isInitialized() ? ScratchArena::getFillLevel() : 0)
      {
         mAddress = ScratchArena::isInitialized() ? ScratchArena::take(bytes) : nullptr;
         if (!mAddress)
         {
            // Counted in F64 so the block is aligned for the doubles and planes kept in it. The
            // extra element covers the remainder and a request of zero: 20 bytes give 20 / 8 + 1 =
            // 3 elements, or 24 bytes.
            mHeap.resize(bytes / sizeof(F64) + 1);
            mAddress = mHeap.data();
         }
      }
      ~ScratchList()
      {
         // Resetting the level also releases whatever was taken after this list, so lists must end
         // in the reverse order of their making. As locals of nested calls and loop bodies they
         // do.
         if (ScratchArena::isInitialized())
            ScratchArena::setFillLevel(mLevel);
      }
      void *get() const { return mAddress; }

   private:
      U32 mLevel;
      void *mAddress;
      std::vector<F64> mHeap;
      // A copy would restore the level a second time and could point into the other list's heap
      // block.
      ScratchList(const ScratchList &) = delete;
      ScratchList &operator=(const ScratchList &) = delete;
   };

   // Which side of the portal's plane the camera is on: 1, -1 or 0 within
   // the epsilon.
   S32 cameraSide(const Interior &interior, const Interior::Portal &portal, const Point3F &camera)
   {
      const F32 distance = interior.resolvePlane(portal.planeRef).distanceTo(camera);
      return distance >= PortalSideEpsilon ? 1 : (distance <= -PortalSideEpsilon ? -1 : 0);
   }

   // The path holds the zones between the start and the current one, which is pushed just before
   // the walk steps onward. It stops cycles only: a zone reached by two separate routes is entered
   // once for each.
   bool onPath(const Vector<S32> &path, S32 zone)
   {
      for (S32 entry : path)
         if (entry == zone)
            return true;
      return false;
   }

   // The vertices of one winding run into the context's winding buffer;
   // false for a run outside the lists.
   bool copyRun(const Interior &interior, U32 run, Vector<Point3F> &winding)
   {
      winding.clear();
      if (run >= interior.windingRuns.size())
         return false;
      const Interior::WindingRun &r = interior.windingRuns[run];
      // Subtracting from the size, after start has been checked, avoids the U32 overflow that
      // start + count could have with damaged values.
      if (r.start > interior.windings.size() || r.count > interior.windings.size() - r.start)
         return false;
      for (U32 i = 0; i < r.count; i++)
      {
         Point3F p;
         // A failure here leaves the points copied so far in the buffer, so callers must not use
         // the winding after false.
         if (!interior.getWindingPoint(r.start + i, p))
            return false;
         winding.pushBack(p);
      }
      return true;
   }

   // The projected rectangle of one portal polygon, clipped to the view;
   // false (and zeros) when nothing of it is in view.
   bool projectRun(const Interior &interior, U32 run, F64 *projected)
   {
      ZoneTraversalContext &c = gZoneTraversal;
      projected[0] = projected[1] = projected[2] = projected[3] = 0.0;
      if (!copyRun(interior, run, c.winding))
         return false;
      // Clipping has to come before the divide below: in perspective w is the distance ahead of
      // the camera, so a point at or behind the eye would give a meaningless quotient. The loop
      // ends early once nothing is left.
      for (U32 p = 0; p < 5 && !c.winding.empty(); p++)
         SGUtil::clipToPlane(c.winding, c.clipPlanes[p]);
      if (c.winding.empty())
         return false;
      F64 minX = 1e10, minY = 1e10, maxX = -1e10, maxY = -1e10;
      const F64 *m = c.objectToClip;
      for (const Point3F &p : c.winding)
      {
         // Only the x, y and w rows are worked out, as the rectangle needs no depth.
         const F64 x = m[0] * p.x + m[1] * p.y + m[2] * p.z + m[3];
         const F64 y = m[4] * p.x + m[5] * p.y + m[6] * p.z + m[7];
         const F64 w = m[12] * p.x + m[13] * p.y + m[14] * p.z + m[15];
         minX = std::fmin(minX, x / w);
         maxX = std::fmax(maxX, x / w);
         minY = std::fmin(minY, y / w);
         maxY = std::fmax(maxY, y / w);
      }
      // The clipped points may still land slightly outside -1 to 1 through rounding, so the bounds
      // are clamped. The order is minX, minY, maxX, maxY, which ndcToFrustumRect expects.
      projected[0] = minX < -1.0 ? -1.0 : minX;
      projected[1] = minY < -1.0 ? -1.0 : minY;
      projected[2] = maxX > 1.0 ? 1.0 : maxX;
      projected[3] = maxY > 1.0 ? 1.0 : maxY;
      return true;
   }

   bool validZone(const Interior &interior, S32 zone)
   {
      return zone >= 0 && U32(zone) < interior.zones.size();
   }

   // The render walk: zone gets the rectangles; each portal facing the
   // camera passes on what of them its polygons let through.
   void visitZone(const Interior &interior, S32 zone, const F64 *rects, U32 rectCount)
   {
      PROFILE_SCOPE(InteriorTraverseZone);
      ZoneTraversalContext &c = gZoneTraversal;
      // A zone entered by several routes gathers the bounds of all of them. Its portals are then
      // tested against this visit's rectangles alone, not the united one, which may cover gaps
      // nothing is seen through.
      ZoneTraversal::uniteRects(c.zoneRects[zone], rects, rectCount);
      const Interior::Zone &z = interior.zones[zone];
      for (U32 i = 0; i < z.portalCount; i++)
      {
         const U32 refIndex = U32(z.portalStart) + i;
         if (refIndex >= interior.zonePortalRefs.size() || interior.zonePortalRefs[refIndex] >= interior.portals.size())
            continue;
         const Interior::Portal &portal = interior.portals[interior.zonePortalRefs[refIndex]];
         const S32 side = cameraSide(interior, portal, c.cameraPosition);
         // A portal can be looked through only from the side its zone lies on: from the front zone
         // the camera must be in front (1), from the back zone behind (-1).
         const bool fromFront = portal.frontZone == zone;
         const S32 expected = fromFront ? 1 : -1;
         const S32 other = fromFront ? portal.backZone : portal.frontZone;
         // This test precedes the edge-on case below, which would otherwise recurse without end
         // between two zones whose shared portal the camera stands in.
         if (other == zone || !validZone(interior, other) || onPath(c.path, other))
            continue;

         if (side == 0)
         {
            c.path.pushBack(zone);
            visitZone(interior, other, rects, rectCount);
            c.path.popBack();
            continue;
         }
         if (side != expected)
            continue;

         // The most that can pass is every rectangle through every polygon: 2 polygons and 3
         // rectangles need room for 6 results, or 24 F64.
         const U32 room = U32(portal.shapeCount) * rectCount;
         if (room == 0)
            continue;
         // The list stays alive during the recursion because the next zone reads its rectangles
         // straight from it; deeper steps take their memory above it.
         ScratchList list(room * 4 * sizeof(F64));
         F64 *passed = static_cast<F64 *>(list.get());
         U32 passedCount = 0;
         for (U32 s = 0; s < portal.shapeCount; s++)
         {
            // A run projects the same way on every path that reaches it.
            const U32 run = portal.shapeStart + s;
            if (run >= c.runProjected.size())
               continue;
            // The pointer stays good through the loop since runRects is sized before the walk
            // starts and not resized during it.
            F64 *rect = &c.runRects[4 * run];
            if (c.runProjected[run] == 0)
            {
               F64 projected[4];
               // 0 means not yet projected in this walk, 1 in view and 2 out of view. Keeping the
               // 2 also saves clipping a hidden polygon again on another route.
               c.runProjected[run] = projectRun(interior, run, projected) ? 1 : 2;
               ZoneTraversal::ndcToFrustumRect(projected, rect);
            }
            if (c.runProjected[run] != 1)
               continue;
            for (U32 r = 0; r < rectCount; r++)
            {
               // intersectRect overwrites its first argument, so the cached rectangle is copied
               // first. The count moves on only after a hit, which lets the next try reuse the
               // slot of a miss.
               F64 *out = passed + 4 * passedCount;
               for (U32 k = 0; k < 4; k++)
                  out[k] = rect[k];
               if (ZoneTraversal::intersectRect(out, rects + 4 * r))
                  passedCount++;
            }
         }
         if (passedCount == 0)
            continue;
         c.path.pushBack(zone);
         visitZone(interior, other, passed, passedCount);
         c.path.popBack();
      }
   }

   // The scoping walk: zone is seen; planes (count of them) bound the
   // space seen through the portals on the way.
   void scopeZone(const Interior &interior, S32 zone, const Point3F &camera, const Plane3F *planes, U32 planeCount,
                  Vector<S32> &path, bool *seen)
   {
      // Entries are only set here, never cleared, so the caller's array must start out false.
      seen[zone] = true;
      const Interior::Zone &z = interior.zones[zone];
      Vector<Point3F> &winding = gZoneTraversal.winding;
      for (U32 i = 0; i < z.portalCount; i++)
      {
         const U32 refIndex = U32(z.portalStart) + i;
         if (refIndex >= interior.zonePortalRefs.size() || interior.zonePortalRefs[refIndex] >= interior.portals.size())
            continue;
         const Interior::Portal &portal = interior.portals[interior.zonePortalRefs[refIndex]];
         const S32 side = cameraSide(interior, portal, camera);
         const bool fromFront = portal.frontZone == zone;
         const S32 expected = fromFront ? 1 : -1;
         const S32 other = fromFront ? portal.backZone : portal.frontZone;
         if (other == zone || !validZone(interior, other) || onPath(path, other))
            continue;

         if (side == 0)
         {
            // The extra plane keeps the request above zero bytes when the camera stands in a
            // portal of the start zone, where there are no planes yet.
            ScratchList copy(planeCount * sizeof(Plane3F) + sizeof(Plane3F));
            Plane3F *same = static_cast<Plane3F *>(copy.get());
            for (U32 p = 0; p < planeCount; p++)
               same[p] = planes[p];
            path.pushBack(zone);
            scopeZone(interior, other, camera, same, planeCount, path, seen);
            path.popBack();
            continue;
         }
         if (side != expected)
            continue;

         // Pushed once for all polygons of the portal. The continues below leave only the polygon
         // loop, so the pop after it always matches.
         path.pushBack(zone);
         for (U32 s = 0; s < portal.shapeCount; s++)
         {
            if (!copyRun(interior, portal.shapeStart + s, winding))
               continue;
            // From the start zone planeCount is 0 and the polygon stays whole: the scoping walk
            // looks in all directions, not just through a view frustum.
            for (U32 p = 0; p < planeCount && !winding.empty(); p++)
               SGUtil::clipToPlane(winding, planes[p]);
            // Clipping can add or remove corners, so the number of planes passed on follows the
            // clipped outline, not the stored winding.
            const U32 edges = winding.size();
            if (edges == 0)
               continue;
            ScratchList list(edges * sizeof(Plane3F));
            Plane3F *narrowed = static_cast<Plane3F *>(list.get());
            for (U32 e = 0; e < edges; e++)
            {
               // Each plane holds the camera and one edge, and together they form a pyramid
               // through the opening. The modulo joins the last corner to the first: with 4 edges,
               // edge 3 uses corners 0 and 3.
               narrowed[e].setFromPoints(camera, winding[(e + 1) % edges], winding[e]);
               // Seen from behind, the outline runs the other way round and the planes would face
               // outward, so they are negated to keep the same side inside.
               if (expected == -1)
                  narrowed[e] = Plane3F(-narrowed[e].x, -narrowed[e].y, -narrowed[e].z, -narrowed[e].d);
            }
            // The recursion reuses the winding buffer.
            scopeZone(interior, other, camera, narrowed, edges, path, seen);
         }
         path.popBack();
      }
   }

   // An F64 row-major product out = a x b.
   void multiply(const F64 *a, const F64 *b, F64 *out)
   {
      // out must be a different array from a and b, as it is written while they are still being
      // read.
      for (U32 row = 0; row < 4; row++)
         for (U32 column = 0; column < 4; column++)
         {
            F64 sum = 0.0;
            for (U32 k = 0; k < 4; k++)
               sum += a[4 * row + k] * b[4 * k + column];
            out[4 * row + column] = sum;
         }
   }
}

//-----------------------------------------------------------------------------
// Rectangles.

bool ZoneTraversal::intersectRect(F64 *a, const F64 *b)
{
   // Rectangles are x, y, width, height. {0, 0, 4, 4} with {3, 1, 4, 2} gives {3, 1, 1, 2}. If the
   // second started at x = 4 the width would be 0 and the answer false: touching edges do not
   // count. The first argument is overwritten either way.
   const F64 x = std::fmax(a[0], b[0]);
   const F64 y = std::fmax(a[1], b[1]);
   const F64 right = std::fmin(a[0] + a[2], b[0] + b[2]);
   const F64 top = std::fmin(a[1] + a[3], b[1] + b[3]);
   a[0] = x;
   a[1] = y;
   a[2] = right - x;
   a[3] = top - y;
   return a[2] > 0.0 && a[3] > 0.0;
}

// Grows rect to the bounding box of itself and the new rectangles, gaps included: {0, 0, 1, 1} and
// {3, 0, 1, 2} become {0, 0, 4, 2}. What rect held before counts only if it was valid, and a count
// of 0 leaves it untouched.
void ZoneTraversal::uniteRects(ZoneRect &rect, const F64 *rects, U32 count)
{
   if (count == 0)
      return;
   F64 minX = rects[0], minY = rects[1], maxX = rects[0] + rects[2], maxY = rects[1] + rects[3];
   for (U32 i = 1; i < count; i++)
   {
      const F64 *r = rects + 4 * i;
      minX = std::fmin(minX, r[0]);
      minY = std::fmin(minY, r[1]);
      maxX = std::fmax(maxX, r[0] + r[2]);
      maxY = std::fmax(maxY, r[1] + r[3]);
   }
   if (rect.valid)
   {
      minX = std::fmin(minX, rect.x);
      minY = std::fmin(minY, rect.y);
      maxX = std::fmax(maxX, rect.x + rect.width);
      maxY = std::fmax(maxY, rect.y + rect.height);
   }
   rect.x = minX;
   rect.y = minY;
   rect.width = maxX - minX;
   rect.height = maxY - minY;
   rect.valid = true;
}

void ZoneTraversal::ndcToFrustumRect(const F64 *projected, F64 *rect)
{
   // Needs the frustum stored by setView. Corners in -1 to 1 become a position and size in frustum
   // units: with left -2 and right 2, the span -0.5 to 1 gives x = -1 and width 3. The sizes
   // subtract rect[0] and rect[1], so those are set first.
   const F64 *f = gZoneTraversal.frustum;
   const F64 width = f[1] - f[0], height = f[3] - f[2];
   rect[0] = f[0] + width * (projected[0] + 1.0) * 0.5;
   rect[1] = f[2] + height * (projected[1] + 1.0) * 0.5;
   rect[2] = f[0] + width * (projected[2] + 1.0) * 0.5 - rect[0];
   rect[3] = f[2] + height * (projected[3] + 1.0) * 0.5 - rect[1];
}

void ZoneTraversal::computeZoneViewport(ZoneVisibility &zone)
{
   const ZoneTraversalContext &c = gZoneTraversal;
   const F64 vx = c.viewport[0], vy = c.viewport[1], vw = c.viewport[2], vh = c.viewport[3];
   const F64 fl = c.frustum[0], fr = c.frustum[1], fb = c.frustum[2], ft = c.frustum[3];

   // The zone's edges in fractional pixels, then rounded outward so that no partly covered column
   // is lost. With a viewport 100 wide from 0 and a frustum from -1 to 1, edges -0.49 and 0.5 fall
   // at 25.5 and 75, giving columns 25 to 75.
   const F64 px0 = vx + vw * (zone.left - fl) / (fr - fl);
   const F64 px1 = vx + vw - vw * (fr - zone.right) / (fr - fl);
   const F64 x0 = std::fmax(std::floor(px0), vx);
   F64 x1 = std::fmin(std::ceil(px1), vx + vw);
   // A very thin zone still gets a viewport one pixel wide, not an empty one.
   if (x1 - x0 <= 1.0)
      x1 = x0 + 1.0;
   const F64 kx = (zone.right - zone.left) / vw;
   zone.left -= kx * (px0 - x0);
   zone.right += kx * (x1 - px1);
   zone.viewportX = S32(x0);
   zone.viewportWidth = S32(x1 - x0);

   // Rows count down from the top of the view, so the zone's top edge gives the first row: with
   // height 100 and a frustum from -1 to 1, top 0.5 gives row 25 and bottom -0.5 row 75.
   const F64 py0 = vy + vh * (ft - zone.top) / (ft - fb);
   const F64 py1 = vy + vh - vh * (zone.bottom - fb) / (ft - fb);
   const F64 y0 = std::fmax(std::floor(py0), vy);
   F64 y1 = std::fmin(std::ceil(py1), vy + vh);
   if (y1 - y0 <= 1.0)
      y1 = y0 + 1.0;
   const F64 ky = (zone.top - zone.bottom) / vh;
   zone.bottom -= ky * (y1 - py1);
   zone.top += ky * (py0 - y0);
   zone.viewportY = S32(y0);
   zone.viewportHeight = S32(y1 - y0);
}

void ZoneTraversal::setView(const F64 *frustum, const S32 *viewport, bool orthographic, const MatrixF &modelview,
                            const MatrixF &objectToWorld, const Point3F &scale)
{
   ZoneTraversalContext &c = gZoneTraversal;
   for (U32 i = 0; i < 6; i++)
      c.frustum[i] = frustum[i];
   for (U32 i = 0; i < 4; i++)
      c.viewport[i] = viewport[i];

   // The projection as GL builds it for the view (frustum or orthographic),
   // times the axis change from y forward to GL's -z.
   const F64 l = frustum[0], r = frustum[1], b = frustum[2], t = frustum[3], n = frustum[4], f = frustum[5];
   F64 projection[16] = {};
   if (orthographic)
   {
      projection[0] = 2.0 / (r - l);
      projection[3] = -(r + l) / (r - l);
      projection[5] = 2.0 / (t - b);
      projection[7] = -(t + b) / (t - b);
      projection[10] = -2.0 / (f - n);
      projection[11] = -(f + n) / (f - n);
      projection[15] = 1.0;
   }
   else
   {
      projection[0] = 2.0 * n / (r - l);
      projection[2] = (r + l) / (r - l);
      projection[5] = 2.0 * n / (t - b);
      projection[6] = (t + b) / (t - b);
      projection[10] = -(f + n) / (f - n);
      projection[11] = -2.0 * f * n / (f - n);
      projection[14] = -1.0;
   }
   // Camera space has y forward and z up: this takes x, y, z to x, z, -y. In perspective w
   // therefore comes out as the camera-space y.
   const F64 axisChange[16] = {1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1};
   F64 glProjection[16];
   multiply(projection, axisChange, glProjection);

   // Built so that a point in the interior's space is scaled first, then placed in the world, then
   // moved into camera space. Swapping the products would scale along the wrong axes.
   MatrixF placed = modelview;
   placed.postMultiply(objectToWorld);
   // Only the diagonal is set; the rest relies on a new MatrixF being the identity.
   MatrixF scaling;
   scaling(0, 0) = scale.x;
   scaling(1, 1) = scale.y;
   scaling(2, 2) = scale.z;
   placed.postMultiply(scaling);
   F64 m[16];
   for (U32 i = 0; i < 16; i++)
      m[i] = placed.m[i];
   multiply(glProjection, m, c.objectToClip);

   c.cameraTransform = placed;
   // With the scale in it the matrix is no longer a plain rotation and move, so it needs the full
   // inverse. The result takes camera space to the interior's space, and its position is the
   // camera's.
   c.cameraTransform.fullInverse();
   c.cameraPosition = c.cameraTransform.getPosition();
}

//-----------------------------------------------------------------------------
// The walks.

void Interior::traverseZones(S32 startZone, bool flipped)
{
   PROFILE_SCOPE(InteriorZoneTraversal);
   ZoneTraversalContext &c = gZoneTraversal;
   const U32 count = zones.size();
   c.zones.resize(count);
   c.zoneRects.resize(count);
   if (startZone == -1 || !validZone(*this, startZone))
   {
      // No start zone (or none of this interior): all of it is in view.
      for (ZoneVisibility &zone : c.zones)
      {
         zone.visible = true;
         zone.left = c.frustum[0];
         zone.right = c.frustum[1];
         zone.bottom = c.frustum[2];
         zone.top = c.frustum[3];
         zone.viewportX = c.viewport[0];
         zone.viewportY = c.viewport[1];
         zone.viewportWidth = c.viewport[2];
         zone.viewportHeight = c.viewport[3];
      }
      return;
   }

   // Results of the previous walk, perhaps of another interior, are still in the context and would
   // make unreached zones look visible.
   for (U32 i = 0; i < count; i++)
   {
      c.zones[i].visible = false;
      c.zoneRects[i].valid = false;
   }
   // Built in the interior's space from the inverse set by setView, so portal windings can be
   // clipped without transforming them first.
   SGUtil::buildFrustumPlanes(c.frustum, c.cameraTransform, c.cameraPosition, c.clipPlanes[0], c.clipPlanes[1],
                              c.clipPlanes[2], c.clipPlanes[3], c.clipPlanes[4]);
   // Planes 1 to 4 change direction for a flipped view while plane 0 keeps its own; projectRun
   // clips against all five.
   if (flipped)
      for (U32 p = 1; p < 5; p++)
         c.clipPlanes[p] = Plane3F(-c.clipPlanes[p].x, -c.clipPlanes[p].y, -c.clipPlanes[p].z, -c.clipPlanes[p].d);

   c.path.clear();
   c.runProjected.resize(windingRuns.size());
   // The cached rectangles belong to the last view and interior. Clearing the marks is enough,
   // since runRects is read only for a run projected in this walk.
   if (!c.runProjected.empty())
      std::memset(c.runProjected.address(), 0, c.runProjected.size());
   c.runRects.resize(4 * windingRuns.size());
   // The walk starts with the whole view, so the start zone itself always ends up visible.
   const F64 whole[4] = {-1, -1, 1, 1};
   F64 start[4];
   ZoneTraversal::ndcToFrustumRect(whole, start);
   visitZone(*this, startZone, start, 1);

   for (U32 i = 0; i < count; i++)
   {
      const ZoneRect &rect = c.zoneRects[i];
      if (!rect.valid)
         continue;
      ZoneVisibility &zone = c.zones[i];
      zone.visible = true;
      zone.left = rect.x;
      zone.right = rect.x + rect.width;
      zone.bottom = rect.y;
      zone.top = rect.y + rect.height;
      // Runs after all routes are united and adjusts the four bounds along with the pixel
      // viewport, so the two must be used together.
      ZoneTraversal::computeZoneViewport(zone);
   }
}

bool Interior::scopeVisibleZones(S32 startZone, const Point3F &cameraPoint, bool *zonesSeen)
{
   const U32 count = zones.size();
   if (count == 0)
      return false;
   if (startZone == -1 || !validZone(*this, startZone))
   {
      // Without a usable start zone nothing can be ruled out, so every zone counts as seen, the
      // outside included.
      for (U32 i = 0; i < count; i++)
         zonesSeen[i] = true;
      return true;
   }
   Vector<S32> path;
   // Starts with no planes; the first portal crossed supplies the first ones, unless the camera
   // stands in it.
   scopeZone(*this, startZone, cameraPoint, nullptr, 0, path, zonesSeen);
   // Zone 0 is the outside, so the answer tells whether the outside can be seen from the start
   // zone.
   return zonesSeen[0];
}

namespace
{
   // The frustum and viewport the set-up starts from: a zone record of the
   // state, or its base view.
   void viewOf(SceneState *state, U32 baseZone, bool fromBase, F64 *frustum, S32 *viewport)
   {
      // A zone number beyond the state's records falls back to the base view instead of indexing
      // past them.
      const ZoneState &zone =
         fromBase || baseZone >= state->getNumZones() ? state->getBaseZoneState() : state->getZoneState(baseZone);
      for (U32 i = 0; i < 4; i++)
         frustum[i] = zone.frustum[i];
      frustum[4] = state->getNearPlane();
      frustum[5] = state->getFarPlane();
      viewport[0] = zone.viewport.point.x;
      viewport[1] = zone.viewport.point.y;
      viewport[2] = zone.viewport.extent.x;
      viewport[3] = zone.viewport.extent.y;
   }
}

bool Interior::prepareZoneViews(SceneState *state, U32 baseZone, S32 startZone, U32 zoneRangeStart,
                                const MatrixF &objectToWorld, const Point3F &scale, bool outsideIsRoot,
                                bool useStateView, bool flipped)
{
   if (zones.empty())
      return false;
   F64 frustum[6];
   S32 viewport[4];
   // An interior whose outside is the root starts from the base view, because no zone record
   // bounds it yet.
   viewOf(state, baseZone, useStateView || outsideIsRoot, frustum, viewport);
   ZoneTraversal::setView(frustum, viewport, dgl::IsOrtho(), state->getModelview(), objectToWorld, scale);
   traverseZones(startZone, flipped);

   const ZoneTraversalContext &c = gZoneTraversal;
   for (U32 z = 1; z < zones.size(); z++)
   {
      // Zone 0 has no record in this range, so numbering starts at zone 1: with zoneRangeStart 5,
      // zone 1 writes record 5 and zone 3 record 7.
      const U32 sceneZone = zoneRangeStart + z - 1;
      if (sceneZone >= state->getNumZones())
         break;
      ZoneState &record = state->getZoneState(sceneZone);
      const ZoneVisibility &zone = c.zones[z];
      record.render = zone.visible;
      // A hidden zone's record keeps its old frustum and viewport, so they mean something only
      // while render is true.
      if (!zone.visible)
         continue;
      record.frustum[0] = zone.left;
      record.frustum[1] = zone.right;
      record.frustum[2] = zone.bottom;
      record.frustum[3] = zone.top;
      record.viewport = RectI(zone.viewportX, zone.viewportY, zone.viewportWidth, zone.viewportHeight);
   }
   const ZoneVisibility &outside = c.zones[0];
   // Narrows the base view to the part of the outside seen through the portals. It comes last
   // because viewOf may have read that same base view as the starting point.
   if (outsideIsRoot && outside.visible)
   {
      const F64 bounds[4] = {outside.left, outside.right, outside.bottom, outside.top};
      state->setBaseView(bounds, RectI(outside.viewportX, outside.viewportY, outside.viewportWidth,
                                       outside.viewportHeight));
   }
   return outside.visible;
}

void Interior::prepTempRender(SceneState *state, U32 baseZone, S32 startZone, const MatrixF &objectToWorld,
                              const Point3F &scale, bool flipped)
{
   if (zones.empty())
      return;
   F64 frustum[6];
   S32 viewport[4];
   // The same set-up and walk as prepareZoneViews, but the results stay in gZoneTraversal and the
   // state's zone records are not written. They must be used before another walk replaces them.
   viewOf(state, baseZone, false, frustum, viewport);
   ZoneTraversal::setView(frustum, viewport, dgl::IsOrtho(), state->getModelview(), objectToWorld, scale);
   traverseZones(startZone, flipped);
}
