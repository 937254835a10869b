// The state that the walks over an interior's zones and portals share
// (interiorZones.cpp): which zones a camera sees through the portals, with
// the screen rectangle and viewport of each, and the rectangle arithmetic
// the render walk uses.
//
// One context serves the whole program: every set-up overwrites it and its
// zone results stay valid until the next one. Main thread only; a walk runs
// to its end before the next begins.
//
// Portal polygons wind clockwise seen from the front of their portal's
// plane: the scoping walk's planes through the camera and each edge face
// into the opening only then.
//
// Rectangles are four F64: a screen rectangle (x, y, width, height) in
// frustum units at the near plane, a projected one (minX, minY, maxX, maxY)
// in normalised device coordinates.
#pragma once
#include "core/tVector.h"
#include "math/mathMatrix.h"
#include "math/mathPlane.h"
#include "platform/types.h"

struct ZoneVisibility
{
   bool visible;
   F64 left, right, bottom, top; // the zone's frustum bounds
   S32 viewportX, viewportY, viewportWidth, viewportHeight;
};

struct ZoneRect
{
   F64 x, y, width, height;
   bool valid;
};

struct ZoneTraversalContext
{
   F64 frustum[6];     // left, right, bottom, top, near, far
   S32 viewport[4];    // x, y, width, height in pixels
   MatrixF cameraTransform; // camera in interior space
   Point3F cameraPosition;
   F64 objectToClip[16]; // row-major: projection x modelview x object x scale
   Plane3F clipPlanes[5]; // far, left, right, top, bottom
   Vector<ZoneVisibility> zones;
   Vector<ZoneRect> zoneRects;
   Vector<S32> path;
   Vector<Point3F> winding; // the portal polygon being clipped, sized to it
   // Per winding run of the interior walked: 0 not projected yet this walk,
   // 1 projected (its screen rectangle in runRects), 2 out of view.
   Vector<U8> runProjected;
   Vector<F64> runRects; // four per run
};

extern ZoneTraversalContext gZoneTraversal;

namespace ZoneTraversal
{
   // The context's view from a frustum (six bounds), a viewport, the
   // camera's modelview (world to camera, y forward) and the object's
   // placement; the projection is the frustum's (orthographic when asked)
   // with the engine's axis change, as GL is loaded for the view.
   void setView(const F64 *frustum, const S32 *viewport, bool orthographic, const MatrixF &modelview,
                const MatrixF &objectToWorld, const Point3F &scale);

   // a := a within b; true when what is left has width and height.
   bool intersectRect(F64 *a, const F64 *b);
   // The bounding rectangle of count rectangles joins the zone's.
   void uniteRects(ZoneRect &rect, const F64 *rects, U32 count);
   // A projected rectangle as a screen rectangle of the context's frustum.
   void ndcToFrustumRect(const F64 *projected, F64 *rect);
   // The zone's viewport from its frustum bounds, snapped outward to whole
   // pixels (at least one), and its bounds widened to the snapped pixels.
   void computeZoneViewport(ZoneVisibility &zone);
}
