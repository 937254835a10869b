/*
 * Clips convex windings to planes and, on top of that, narrows a view frustum and viewport to what
 * portal windings cover. computeFrustumFromWindings first fills sCombined and sPlanes;
 * projectWindingBounds then copies each winding into sScratch, clips it by those planes and grows
 * the shared bounds by its projection. The bounds are mapped back to frustum edges and snapped
 * outward to whole pixels. Because the planes and matrix are statics, projectWindingBounds works
 * with those of the latest computation. Both clipToPlane overloads measure the distances
 * themselves and leave the actual cutting to clipWalk.
 */
#include "sceneGraph/sgUtil.h"
#include "console/console.h"
#include "math/mathBits.h"
#include "platform/platformAssert.h"
#include "platform/platformGL.h"

#include <cmath>

namespace
{
   const char *const TooManyPoints = "MaxWindingPoints exceeded in scenegraph.  Fatal error.";

   enum Side
   {
      Back = -1,
      On = 0,
      Front = 1,
   };

   // The limits themselves belong to the outer sides: 0.005 is Front and -0.005 is Back, while
   // 0.004 is On. On points are kept by the clip but produce no crossing.
   Side classify(F32 distance)
   {
      if (distance >= 0.005f)
         return Front;
      if (distance <= -0.005f)
         return Back;
      return On;
   }

   // Solves distance(start) + t * (normal . edge) = 0 for t. With start at distance 3 and end at
   // -1, the divisor is -4 and t is 0.75. The two ends must lie at different distances, or the
   // divisor is 0.
   Point3F crossing(const Plane3F &plane, const Point3F &start, const Point3F &end)
   {
      Point3F edge = end.minus(start);
      F32 t = -plane.distanceTo(start) / mathDot(plane.getNormal(), edge);
      return start.plus(edge.times(t));
   }

   // The statics of the portal-frustum computation.
   F64 sCombined[16];   // projection x modelview, row-major
   // Index 0 must stay the far plane, since the flip in computeFrustumFromWindings turns indices 1
   // to 4 and leaves it alone.
   Plane3F sPlanes[5];  // far, left, right, top, bottom
   // Larger than a portal needs at the start, because each of the five clips can add a point: a
   // convex winding of 32 can grow to 37.
   Point3F sScratch[SGUtil::MaxWindingPoints];

   // The planes of a frustum from the camera, its four corners at the near
   // plane (scaled far out) and the far point, all in world space.
   void planesFromFrustum(const F64 *frustum, const MatrixF &camToWorld, const Point3F &camPos,
                          Plane3F &farPlane, Plane3F &leftPlane, Plane3F &rightPlane, Plane3F &topPlane,
                          Plane3F &bottomPlane)
   {
      const F32 l = F32(frustum[0]), r = F32(frustum[1]), b = F32(frustum[2]), t = F32(frustum[3]);
      const F32 n = F32(frustum[4]), f = F32(frustum[5]);
      // Scaling a near corner keeps it on its view ray, so the side planes stay the same while
      // their defining points move well apart. It has to happen in camera space, before the
      // transform adds the camera's position.
      Point3F leftTop = Point3F(l, n, t).times(1000.0f);
      Point3F rightTop = Point3F(r, n, t).times(1000.0f);
      Point3F leftBottom = Point3F(l, n, b).times(1000.0f);
      Point3F rightBottom = Point3F(r, n, b).times(1000.0f);
      Point3F farPoint(0, f, 0);
      camToWorld.transformPoint(leftTop);
      camToWorld.transformPoint(rightTop);
      camToWorld.transformPoint(leftBottom);
      camToWorld.transformPoint(rightBottom);
      camToWorld.transformPoint(farPoint);

      // The normal points from the far point back to the camera, which puts the visible space on
      // the front side.
      Point3F toCamera = camPos.minus(farPoint);
      toCamera.normalizeIfNonZero();
      farPlane.setFromPointNormal(farPoint, toCamera);
      // The order of the points decides which way each normal faces; swapping two of them would
      // make the clip keep the outside.
      leftPlane.setFromPoints(camPos, leftTop, leftBottom);
      rightPlane.setFromPoints(camPos, rightBottom, rightTop);
      topPlane.setFromPoints(camPos, rightTop, leftTop);
      bottomPlane.setFromPoints(camPos, leftBottom, rightBottom);
   }

   // All four terms change sign, so the plane stays in place and its sides swap: a distance of 2
   // becomes -2.
   void negate(Plane3F &plane)
   {
      plane.x = -plane.x;
      plane.y = -plane.y;
      plane.z = -plane.z;
      plane.d = -plane.d;
   }

   F64 clampUnit(F64 value)
   {
      return value < -1.0 ? -1.0 : (value > 1.0 ? 1.0 : value);
   }
}

namespace
{
   // The clip walk over work (the winding, whose skipped points it replaces
   // by crossings) with each point's distance beside it, from the first
   // point in front; out has room for 2 x count + 2 points. False for a
   // malformed winding; emitted receives the number written.
   bool clipWalk(Point3F *work, F32 *distance, U32 count, U32 first, const Plane3F &plane, Point3F *out,
                 U32 &emitted)
   {
      // Example: A and B in front, C and D behind, starting at A. A is written, then B with the
      // crossing of BC; C is skipped, D becomes the crossing of DA and is written last, giving
      // four points. Were D in front too, the result would be A, B, two crossings and D, one more
      // than came in.
      emitted = 0;
      U32 i = first;
      for (;;)
      {
         U32 next = (i + 1) % count;
         // Back at the start, so the current point closes the winding. A single point ends here at
         // once, as it is its own successor.
         if (next == first)
         {
            out[emitted++] = work[i];
            break;
         }
         Side from = classify(distance[i]);
         if (classify(distance[next]) != Back)
         {
            out[emitted++] = work[i];
            i = next;
            continue;
         }
         // The walk begins in front and steps only onto points that are not Back or onto
         // crossings, and this check guards that rule.
         if (from == Back)
         {
            AssertISV(false, "SGUtil::clipToPlane: error in polygon clipper");
            return false;
         }
         out[emitted++] = work[i];
         // An On point already lies on the plane and serves as the crossing itself; computing
         // another would double it.
         if (from == Front)
            out[emitted++] = crossing(plane, work[i], work[next]);
         // Skip the back points; the last one becomes the crossing of its edge
         // back to the front (the first front point at the latest).
         U32 last = next;
         while (classify(distance[(last + 1) % count]) == Back)
            last = (last + 1) % count;
         // When a single point is skipped, last equals next, so this overwrites the end point used
         // for the crossing above. That crossing must therefore be computed first.
         work[last] = crossing(plane, work[last], work[(last + 1) % count]);
         distance[last] = 0.0f;
         i = last;
      }
      return true;
   }
}

// Clips in place: numPoints is both input and output, and the array needs room for the result,
// which can be one point longer than a convex input.
void SGUtil::clipToPlane(Point3F *points, U32 &numPoints, const Plane3F &plane)
{
   const U32 count = numPoints;
   if (count > MaxWindingPoints)
   {
      Con::printError("%s", TooManyPoints);
      numPoints = 0;
      return;
   }

   // The walk replaces skipped points by crossings, so it works on a copy
   // with the distances beside it.
   Point3F work[MaxWindingPoints];
   F32 distance[MaxWindingPoints];
   // count serves as "none found", since it is no valid index.
   U32 first = count;
   for (U32 i = 0; i < count; i++)
   {
      work[i] = points[i];
      distance[i] = plane.distanceTo(points[i]);
      if (first == count && classify(distance[i]) == Front)
         first = i;
   }
   // Reached by an empty winding, by one wholly behind, and by one with nothing beyond the
   // tolerance band, such as a winding lying in the plane.
   if (first == count)
   {
      numPoints = 0;
      return;
   }

   // A convex winding gains at most one point; the room for two per point
   // only keeps a malformed (concave) one inside the buffer.
   Point3F out[2 * MaxWindingPoints + 2];
   U32 emitted = 0;
   if (!clipWalk(work, distance, count, first, plane, out, emitted))
   {
      numPoints = 0;
      return;
   }
   // A full winding of 128 points that gains one is emptied here, not cut short.
   if (emitted > MaxWindingPoints)
   {
      Con::printError("%s", TooManyPoints);
      numPoints = 0;
      return;
   }
   for (U32 k = 0; k < emitted; k++)
      points[k] = out[k];
   numPoints = emitted;
}

void SGUtil::clipToPlane(Vector<Point3F> &points, const Plane3F &plane)
{
   // Main thread only: the working lists keep their room between calls.
   static Vector<F32> distance;
   static Vector<Point3F> out;
   const U32 count = points.size();
   distance.resize(count);
   U32 first = count;
   for (U32 i = 0; i < count; i++)
   {
      distance[i] = plane.distanceTo(points[i]);
      if (first == count && classify(distance[i]) == Front)
         first = i;
   }
   if (first == count)
   {
      points.clear();
      return;
   }
   // Both lists get their size before their raw addresses are taken, because clipWalk writes
   // through the pointers without checking. It also overwrites skipped entries of points, which
   // does no harm as the list is refilled or cleared afterwards.
   out.resize(2 * count + 2);
   U32 emitted = 0;
   if (!clipWalk(points.address(), distance.address(), count, first, plane, out.address(), emitted))
   {
      points.clear();
      return;
   }
   points.resize(emitted);
   for (U32 k = 0; k < emitted; k++)
      points[k] = out[k];
}

// Writes to the caller's planes and leaves sPlanes alone, so the state of the last portal
// computation survives.
void SGUtil::buildFrustumPlanes(const F64 *frustum, const MatrixF &camToWorld, const Point3F &camPos,
                                Plane3F &farPlane, Plane3F &leftPlane, Plane3F &rightPlane, Plane3F &topPlane,
                                Plane3F &bottomPlane)
{
   planesFromFrustum(frustum, camToWorld, camPos, farPlane, leftPlane, rightPlane, topPlane, bottomPlane);
}

void SGUtil::buildPlanesFromCorners(Plane3F *planes, const Point3F &apex, const Point3F &leftTop,
                                    const Point3F &leftBottom, const Point3F &rightTop, const Point3F &rightBottom)
{
   planes[0].setFromPoints(apex, leftTop, leftBottom);
   planes[1].setFromPoints(apex, rightTop, leftTop);
   planes[2].setFromPoints(apex, rightBottom, rightTop);
   planes[3].setFromPoints(apex, leftBottom, rightBottom);
   planes[4].setFromPoints(leftTop, rightTop, rightBottom);
   // Mirrored corners reverse all five normals together, and the apex's side of the far plane
   // reveals it. The whole set is turned at once to keep it consistent.
   if (planes[4].distanceTo(apex) < 0.0f)
      for (U32 i = 0; i < 5; i++)
         negate(planes[i]);
}

bool SGUtil::projectWindingBounds(const Winding &winding, F64 *bounds)
{
   if (winding.numPoints > MaxPortalPoints)
   {
      Con::printError("%s", TooManyPoints);
      return false;
   }
   U32 count = winding.numPoints;
   // The clip works in place and the winding is const, hence the copy.
   for (U32 i = 0; i < count; i++)
      sScratch[i] = winding.points[i];
   for (U32 p = 0; p < 5 && count != 0; p++)
      clipToPlane(sScratch, count, sPlanes[p]);
   if (count == 0)
      return false;

   for (U32 i = 0; i < count; i++)
   {
      const F64 in[4] = {sScratch[i].x, sScratch[i].y, sScratch[i].z, 1.0};
      F64 out[4];
      for (U32 row = 0; row < 4; row++)
         out[row] = sCombined[4 * row] * in[0] + sCombined[4 * row + 1] * in[1] + sCombined[4 * row + 2] * in[2] +
                    sCombined[4 * row + 3] * in[3];
      // Points clipped to the far plane and the side planes lie in front of
      // the camera; a w of 0 would only come from a degenerate projection.
      if (out[3] == 0.0)
         continue;
      F64 x = out[0] / out[3];
      F64 y = out[1] / out[3];
      if (x < bounds[0]) bounds[0] = x;
      if (x > bounds[1]) bounds[1] = x;
      if (y < bounds[2]) bounds[2] = y;
      if (y > bounds[3]) bounds[3] = y;
   }
   // If every point was skipped, untouched bounds of 1e10 and -1e10 become 1 and -1, an inverted
   // range that computeFrustumFromWindings rejects.
   for (U32 i = 0; i < 4; i++)
      bounds[i] = clampUnit(bounds[i]);
   return true;
}

bool SGUtil::computeFrustumFromWindings(const F64 *oldFrustum, F64 nearPlane, F64 farPlane, const RectI &oldViewport,
                                        const Winding *windings, U32 numWindings, const MatrixF &modelview,
                                        F64 *newFrustum, RectI &newViewport, bool flip)
{
   // The negated comparisons also turn away NaN bounds. Past this point the divisions by frustum
   // and viewport size are sound.
   if (numWindings == 0 || oldViewport.extent.x <= 0 || oldViewport.extent.y <= 0 ||
       !(oldFrustum[1] > oldFrustum[0]) || !(oldFrustum[3] > oldFrustum[2]))
      return false;

   // The old frustum as GL loads it (with the engine's axis change: world y
   // forward is GL -z), read back in column-major order.
   static const GLfloat axisChange[16] = {1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1};
   GLint matrixMode = GL_MODELVIEW;
   glGetIntegerv(GL_MATRIX_MODE, &matrixMode);
   glMatrixMode(GL_PROJECTION);
   glPushMatrix();
   glLoadIdentity();
   glFrustum(oldFrustum[0], oldFrustum[1], oldFrustum[2], oldFrustum[3], nearPlane, farPlane);
   // Multiplied in after glFrustum, so it acts on points first: (0, 5, 0), five units ahead,
   // becomes z = -5 and gets w = 5.
   glMultMatrixf(axisChange);
   GLdouble projection[16];
   glGetDoublev(GL_PROJECTION_MATRIX, projection);
   // The pop must come before the mode is restored, since it acts on the stack of the current
   // mode.
   glPopMatrix();
   glMatrixMode(GLenum(matrixMode));

   for (U32 row = 0; row < 4; row++)
      for (U32 column = 0; column < 4; column++)
      {
         F64 sum = 0.0;
         for (U32 k = 0; k < 4; k++)
            sum += projection[4 * k + row] * F64(modelview(S32(k), S32(column)));
         sCombined[4 * row + column] = sum;
      }

   MatrixF camToWorld = modelview;
   camToWorld.fullInverse();
   Point3F camPos = camToWorld.getPosition();
   const F64 frustum[6] = {oldFrustum[0], oldFrustum[1], oldFrustum[2], oldFrustum[3], nearPlane, farPlane};
   planesFromFrustum(frustum, camToWorld, camPos, sPlanes[0], sPlanes[1], sPlanes[2], sPlanes[3], sPlanes[4]);
   // The far plane needs no turn: its normal comes from the direction to the camera, not from the
   // order of points.
   if (flip)
      for (U32 i = 1; i < 5; i++)
         negate(sPlanes[i]);

   // Inverted on purpose, so the first projected point sets both minimum and maximum; the windings
   // then widen one common rectangle.
   F64 bounds[4] = {1e10, -1e10, 1e10, -1e10};
   bool visible = false;
   for (U32 i = 0; i < numWindings; i++)
      if (projectWindingBounds(windings[i], bounds))
         visible = true;
   if (!visible || bounds[0] > bounds[1] || bounds[2] > bounds[3])
      return false;

   // Maps [-1, 1] onto the old frustum: with edges -2 and 2, bounds of -0.5 and 0.5 give -1 and 1.
   // The result stays in sub while oldFrustum is still read, so one array may serve as both.
   F64 sub[4];
   sub[0] = oldFrustum[0] + (oldFrustum[1] - oldFrustum[0]) * (bounds[0] + 1.0) / 2.0;
   sub[1] = oldFrustum[0] + (oldFrustum[1] - oldFrustum[0]) * (bounds[1] + 1.0) / 2.0;
   sub[2] = oldFrustum[2] + (oldFrustum[3] - oldFrustum[2]) * (bounds[2] + 1.0) / 2.0;
   sub[3] = oldFrustum[2] + (oldFrustum[3] - oldFrustum[2]) * (bounds[3] + 1.0) / 2.0;
   snapFrustumToViewport(oldFrustum, oldViewport, sub, newViewport);
   for (U32 i = 0; i < 4; i++)
      newFrustum[i] = sub[i];
   return true;
}

void SGUtil::snapFrustumToViewport(const F64 *oldFrustum, const RectI &oldViewport, F64 *newFrustum,
                                   RectI &newViewport)
{
   const F64 width = oldViewport.extent.x;
   const F64 height = oldViewport.extent.y;
   const F64 oldWidth = oldFrustum[1] - oldFrustum[0];
   const F64 oldHeight = oldFrustum[3] - oldFrustum[2];

   // Example: a viewport of 100 pixels at 0 over -1 to 1 has pixels 0.02 wide. A left edge of
   // -0.333 falls at 33.35, is floored to 33, and moves by 0.35 pixels to -0.34.
   const F64 pixelWidth = oldWidth / width;
   F64 xl = oldViewport.point.x + width * (newFrustum[0] - oldFrustum[0]) / oldWidth;
   // Measured from the right side, so an unchanged right bound lands exactly on the old edge and
   // ceil adds no pixel.
   F64 xr = oldViewport.point.x + width - width * (oldFrustum[1] - newFrustum[1]) / oldWidth;
   F64 roundedLeft = std::floor(xl);
   F64 roundedRight = std::ceil(xr);
   newFrustum[0] -= (xl - roundedLeft) * pixelWidth;
   newFrustum[1] += (roundedRight - xr) * pixelWidth;

   const F64 pixelHeight = oldHeight / height;
   // Viewport y runs downward while the frustum's runs upward, so the top row comes from the top
   // bound: 0.5 in -1 to 1 over 100 pixels is row 25.
   F64 yt = oldViewport.point.y + height * (oldFrustum[3] - newFrustum[3]) / oldHeight;
   F64 yb = oldViewport.point.y + height - height * (newFrustum[2] - oldFrustum[2]) / oldHeight;
   F64 roundedTop = std::floor(yt);
   F64 roundedBottom = std::ceil(yb);
   newFrustum[3] += (yt - roundedTop) * pixelHeight;
   newFrustum[2] -= (roundedBottom - yb) * pixelHeight;

   // The values are already whole, so truncation only changes their type.
   newViewport.set(truncateToS32(roundedLeft), truncateToS32(roundedTop), truncateToS32(roundedRight - roundedLeft),
                   truncateToS32(roundedBottom - roundedTop));
}
