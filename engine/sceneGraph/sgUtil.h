// Geometry of views: clipping a convex polygon (a winding) to a plane,
// building the planes of a view frustum, and narrowing a frustum and
// viewport to what a set of portal windings lets through.
//
// Invariants a caller must know:
// - A winding holds at most MaxWindingPoints points. A winding handed in
//   with more is refused with a console error and clipped to nothing; a
//   clip adds at most one point, so a result never exceeds the limit.
// - Portal windings hold at most MaxPortalPoints points; a larger count is
//   refused the same way.
// - Frustum bounds are in camera space (y forward, z up), left, right,
//   bottom and top measured at the near plane.
// - computeFrustumFromWindings and projectWindingBounds share statics (the
//   planes and the combined matrix of the last computation): main thread
//   only, not re-entrant. They read the GL matrices through the binding.
#pragma once
#include "core/tVector.h"
#include "math/mathMatrix.h"
#include "math/mathPlane.h"
#include "math/mathRect.h"
#include "platform/types.h"

namespace SGUtil
{
   enum
   {
      MaxWindingPoints = 128,
      MaxPortalPoints = 32,
   };

   struct Winding
   {
      Point3F points[MaxPortalPoints];
      U32 numPoints;
   };

   // Keeps the part of the winding on the front side of the plane (points
   // within 0.005 of it count as on it); a winding with no point in front
   // becomes empty.
   void clipToPlane(Point3F *points, U32 &numPoints, const Plane3F &plane);
   // The same clip without a size limit: the list holds the result.
   void clipToPlane(Vector<Point3F> &points, const Plane3F &plane);

   // Planes of the frustum (bounds as left, right, bottom, top, near, far)
   // seen from camera through camToWorld, all facing inward.
   void buildFrustumPlanes(const F64 *frustum, const MatrixF &camToWorld, const Point3F &camPos,
                           Plane3F &farPlane, Plane3F &leftPlane, Plane3F &rightPlane, Plane3F &topPlane,
                           Plane3F &bottomPlane);

   // planes[0..4] = left, top, right, bottom and far through the apex and the
   // four far corners, negated when the apex lies behind the far plane.
   void buildPlanesFromCorners(Plane3F *planes, const Point3F &apex, const Point3F &leftTop,
                               const Point3F &leftBottom, const Point3F &rightTop, const Point3F &rightBottom);

   // The frustum (left, right, bottom, top) and viewport through which the
   // windings are seen from the camera of modelview inside oldFrustum. False,
   // with the outputs untouched, when no winding is visible (or none given,
   // or the old viewport or frustum is empty).
   bool computeFrustumFromWindings(const F64 *oldFrustum, F64 nearPlane, F64 farPlane, const RectI &oldViewport,
                                   const Winding *windings, U32 numWindings, const MatrixF &modelview,
                                   F64 *newFrustum, RectI &newViewport, bool flip);

   // Clips the winding to the statics' five planes and grows bounds (min x,
   // max x, min y, max y) by its projection, clamped into [-1, 1]; false when
   // nothing of it is left.
   bool projectWindingBounds(const Winding &winding, F64 *bounds);

   // Snaps the sub-frustum newFrustum (in/out) outward to whole pixels of
   // oldViewport and gives the viewport it covers.
   void snapFrustumToViewport(const F64 *oldFrustum, const RectI &oldViewport, F64 *newFrustum, RectI &newViewport);
}
