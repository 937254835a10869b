/*
 * Builds a convex solid from its bounding planes and then answers polygon, ray and drawing
 * requests on it. Faces are added first; buildFromPlanes then intersects the planes into corners,
 * orders each face's corners into a winding, derives the edges and checks them for convexity.
 * Points, planes, indices, polygons and edges all live in the shared faces list, while
 * faceTextures runs parallel to its polygons. The first failure is recorded as a status with a
 * text, and any status other than Unbuilt blocks another build. Plane normals point out of the
 * solid, so inside means a negative distance.
 */
#include "collision/convexBrush.h"
#include "math/mathFinite.h"
#include "collision/collision.h"
#include "console/console.h"
#include "math/mathRoutineTable.h"
#include "math/scaledPlaneTransform.h"
#include "platform/platformGL.h"
#include "platform/platformString.h"

#include <cmath>
#include <vector>

namespace
{
   // Shared tolerance for three tests: whether a corner lies within all planes, whether a point is
   // clearly to one side while winding, and whether an edge is clearly convex.
   const F32 OnPlane = 0.005f;
   const GLenum TextureUnit0 = 0x84C0;
   const GLenum TextureUnit1 = 0x84C1;
   const GLenum Texture2D = 0x0DE1;

   // These defaults project along y: a point (2, 5, 3) gets the coordinates 2 + 1 = 3 and 3 + 1 =
   // 4.
   const F32 DefaultPlaneS[4] = {1, 0, 0, 1};
   const F32 DefaultPlaneT[4] = {0, 0, 1, 1};

   F32 texCoord(const F32 plane[4], const Point3F &p)
   {
      return plane[0] * p.x + plane[1] * p.y + plane[2] * p.z + plane[3];
   }
}

ConvexBrush::ConvexBrush()
   : owner(nullptr), bounds(0, 0, 0, 0, 0, 0), scale(1, 1, 1), unitScale(1.0f), id(-1), brushNumber(0), type(0),
     status(Unbuilt), statusText(nullptr)
{
   rotation.setFromEuler(Point3F(0, 0, 0));
}

void ConvexBrush::setStatus(S32 newStatus, const char *text)
{
   status = newStatus;
   statusText = StringTable ? StringTable->insert(text, true) : nullptr;
}

bool ConvexBrush::addFace(const Plane3F &plane)
{
   OptimizedPolyList::Poly poly;
   poly.planeIndex = faces.addPlane(plane);
   poly.object = nullptr;
   poly.material = 0;
   // The vertex run stays empty until buildFromPlanes fills it in.
   poly.vertexStart = 0;
   poly.vertexCount = 0;
   poly.surfaceKey = 0;
   // The face's records are expected to start at the current end of the array, so they have to be
   // appended before those of a later face.
   poly.firstTexGen = faces.texGenRecords.size();
   faces.polygons.pushBack(poly);

   // One record is pushed for each polygon, because debugRenderFace uses the same index for both
   // arrays.
   FaceTexture texture;
   texture.texture = StringTable ? StringTable->insert("") : "";
   for (S32 i = 0; i < 4; i++)
   {
      texture.planeS[i] = DefaultPlaneS[i];
      texture.planeT[i] = DefaultPlaneT[i];
   }
   texture.scaleS = texture.scaleT = 1.0f;
   texture.rotation = 0.0f;
   texture.scaleX = texture.scaleY = 1.0f;
   faceTextures.pushBack(texture);
   return true;
}

bool ConvexBrush::addFace(const Plane3F &plane, const F32 planeS[4], const F32 planeT[4], F32 scaleS, F32 scaleT,
                          const char *texture)
{
   addFace(plane);
   // The basic overload has just pushed this record, so the last one belongs to the new face; the
   // material overload relies on the same order for polygons.
   FaceTexture &record = faceTextures.last();
   for (S32 i = 0; i < 4; i++)
   {
      record.planeS[i] = planeS[i];
      record.planeT[i] = planeT[i];
   }
   record.scaleS = scaleS;
   record.scaleT = scaleT;
   record.texture = StringTable ? StringTable->insert(texture ? texture : "") : "";
   return true;
}

bool ConvexBrush::addFace(const Plane3F &plane, const F32 planeS[4], const F32 planeT[4], F32 scaleS, F32 scaleT,
                          const char *texture, U32 material)
{
   addFace(plane, planeS, planeT, scaleS, scaleT, texture);
   faces.polygons.last().material = material;
   return true;
}

bool ConvexBrush::addFace(const Plane3F &plane, const F32 planeS[4], const F32 planeT[4], F32 scaleS, F32 scaleT,
                          U32 material)
{
   return addFace(plane, planeS, planeT, scaleS, scaleT, "", material);
}

bool ConvexBrush::pointOfThreePlanes(const Plane3F &a, const Plane3F &b, const Plane3F &c, Point3F &point)
{
   Point3F na = a.getNormal(), nb = b.getNormal(), nc = c.getNormal();
   Point3F bc = mathCross(nb, nc), ca = mathCross(nc, na), ab = mathCross(na, nb);
   // The determinant is the volume spanned by the three normals and falls to zero as planes become
   // parallel. The negated comparison below also rejects NaN.
   F32 det = mathDot(na, bc);
   // Not finite, or (nearly) parallel planes: no single common point.
   if (!(std::fabs(det) >= 1e-7f) || !std::isfinite(det))
      return false;
   // Cramer's rule for n.p + d = 0. For x = 1, y = 2 and z = 3 the d values are -1, -2 and -3 and
   // det is 1, so the sum (-1, -2, -3) times -1 gives (1, 2, 3).
   Point3F p = bc.times(a.d).plus(ca.times(b.d)).plus(ab.times(c.d)).times(-1.0f / det);
   if (!isFinite(p))
      return false;
   point = p;
   return true;
}

bool ConvexBrush::buildFromPlanes()
{
   // A build appends points and indices to faces, so it runs once only; a failed brush is not
   // retried either.
   if (status != Unbuilt)
      return false;
   const U32 planeCount = faces.planes.size();
   if (planeCount <= 3)
   {
      char text[512];
      strFormat(text, sizeof(text),
                "This brush only has %d planes which is insufficent to create a convex volume. Possibly a badly "
                "formatted .map?",
                S32(planeCount));
      setStatus(TooFewPlanes, text);
      return false;
   }

   const U32 faceCount = faces.polygons.size();
   std::vector<Vector<U32>> corners(faceCount);
   // Corners are filed under a plane's index used as a face index, so face i must be the one lying
   // on plane i. Where more than three planes meet, several triples yield the same corner, and
   // contains keeps a repeated index out.
   auto addCorner = [&](U32 face, U32 point) {
      if (face < faceCount && !corners[face].contains(point))
         corners[face].pushBack(point);
   };
   for (U32 i = 0; i < planeCount; i++)
      for (U32 j = i + 1; j < planeCount; j++)
         for (U32 k = j + 1; k < planeCount; k++)
         {
            Point3F p;
            if (!pointOfThreePlanes(faces.planes[i], faces.planes[j], faces.planes[k], p))
               continue;
            bool inside = true;
            // Three planes can also meet outside the solid, so a point counts only if no plane has
            // it 0.005 or more in front. The three planes that produced it pass thanks to that
            // tolerance.
            for (U32 m = 0; m < planeCount && inside; m++)
               inside = !(faces.planes[m].distanceTo(p) >= OnPlane);
            if (!inside)
               continue;
            U32 index = faces.addPoint(p);
            addCorner(i, index);
            addCorner(j, index);
            addCorner(k, index);
         }

   bool badFace = false;
   for (U32 f = 0; f < faceCount; f++)
   {
      OptimizedPolyList::Poly &poly = faces.polygons[f];
      // The run is reserved with the corners in the order they were found; the winding pass below
      // overwrites it in place, which is why the winding must have exactly vertexCount entries.
      poly.vertexStart = faces.indices.size();
      poly.vertexCount = corners[f].size();
      for (U32 index : corners[f])
         faces.indices.pushBack(index);
      badFace = badFace || poly.vertexCount < 3;
   }
   if (badFace)
   {
      setStatus(BadFaces, "There are bad faces on this brush. This is most likely caused by a flat or "
                          "non-volumetric brush.");
      return false;
   }

   for (U32 f = 0; f < faceCount; f++)
   {
      OptimizedPolyList::Poly &poly = faces.polygons[f];
      Vector<U32> winding;
      if (!createWinding(corners[f], faces.planes[poly.planeIndex], winding) || winding.size() != poly.vertexCount)
      {
            setStatus(BadWinding, "Unable to generate windings for some of the faces. This is often caused by having "
                               "brushes that are too thin.");
         return false;
      }
      for (U32 i = 0; i < winding.size(); i++)
         faces.indices[poly.vertexStart + i] = winding[i];
   }

   buildEdges();
   if (!validateEdges())
      return false;
   computeBounds();
   if (status != Unbuilt)
      return false;
   status = Good;
   return true;
}

// Orders the corners of one face around their average, clockwise when seen from the side the
// normal points to. Each step takes the nearest corner by angle on the forward side of the current
// one. It returns false for fewer than three corners, an index out of range, or when two or more
// corners are left with no next one.
bool ConvexBrush::createWinding(const Vector<U32> &corners, const Plane3F &plane, Vector<U32> &winding)
{
   winding.clear();
   if (corners.size() < 3)
      return false;
   for (U32 index : corners)
      if (index >= faces.points.size())
         return false;

   Vector<U32> remaining = corners;
   Point3F centre(0, 0, 0);
   for (U32 index : remaining)
      centre.addInPlace(faces.points[index]);
   centre = centre.times(1.0f / F32(remaining.size()));
   Point3F up = centre.plus(plane.getNormal());

   winding.pushBack(remaining.last());
   remaining.popBack();
   while (!remaining.empty())
   {
      const Point3F &a = faces.points[winding.last()];
      Point3F dir = a.minus(centre);
      mathNormalize3F(dir);
      // This is the normal of a plane through the centre, the current corner and the face normal.
      // For a square with corners at +-1, normal +z and current corner (1, 1), it points along (1,
      // -1): (1, -1) lies 1.41 in front and qualifies, (-1, 1) lies behind, and the opposite
      // corner is on the plane and is skipped.
      Point3F sideNormal = mathCross(a.minus(centre), up.minus(centre));
      mathNormalize3F(sideNormal);
      Plane3F side;
      side.set(sideNormal, -mathDot(sideNormal, centre));

      S32 best = -1;
      F32 bestDot = 0.0f;
      for (U32 i = 0; i < remaining.size(); i++)
      {
         const Point3F &p = faces.points[remaining[i]];
         if (!(side.distanceTo(p) >= OnPlane))
            continue;
         Point3F toward = p.minus(centre);
         mathNormalize3F(toward);
         F32 dot = mathDot(toward, dir);
         // The largest dot product is the smallest turn. The first candidate is taken whatever its
         // value, since a turn of more than 90 degrees gives a negative dot.
         if (best < 0 || dot > bestDot)
         {
            best = S32(i);
            bestDot = dot;
         }
      }
      if (best < 0)
         break;
      winding.pushBack(remaining[U32(best)]);
      remaining.erase(U32(best));
   }
   if (remaining.empty())
      return true;
   // A single leftover corner has only one place to go, between the last and the first, so it is
   // accepted without the side test.
   if (remaining.size() == 1)
   {
      winding.pushBack(remaining[0]);
      return true;
   }

   Con::printError("ConvexBrush::createWinding(): was unable to find the next winding point");
   for (U32 index : winding)
   {
      const Point3F &p = faces.points[index];
      Con::printNormal("   point %d (%g, %g, %g)", S32(index), p.x, p.y, p.z);
   }
   for (U32 index : remaining)
   {
      const Point3F &p = faces.points[index];
      Con::printNormal("   point %d (%g, %g, %g)", S32(index), p.x, p.y, p.z);
   }
   return false;
}

void ConvexBrush::addEdge(U32 a, U32 b, S32 face)
{
   // Neighbouring faces may walk a shared edge in opposite directions, so the ends are sorted to
   // make both find the same record.
   U32 lo = a < b ? a : b, hi = a < b ? b : a;
   OptimizedPolyList::Edge *found = nullptr;
   for (OptimizedPolyList::Edge &edge : faces.edges)
      if (edge.vertex0 == lo && edge.vertex1 == hi)
      {
         found = &edge;
         break;
      }
   if (!found)
   {
      OptimizedPolyList::Edge edge = {0, lo, hi, -1, -1};
      faces.edges.pushBack(edge);
      found = &faces.edges.last();
   }
   // The first two faces to name the edge are kept; a further one leaves the record unchanged.
   if (found->face0 == -1)
      found->face0 = face;
   else if (found->face1 == -1)
      found->face1 = face;
}

void ConvexBrush::buildEdges()
{
   for (U32 f = 0; f < faces.polygons.size(); f++)
   {
      const OptimizedPolyList::Poly &poly = faces.polygons[f];
      if (poly.vertexCount < 2)
         continue;
      const U32 *run = &faces.indices[poly.vertexStart];
      for (U32 k = 0; k + 1 < poly.vertexCount; k++)
         addEdge(run[k], run[k + 1], S32(f));
      // Closes the loop: four corners give 0-1, 1-2 and 2-3 above, and 0-3 here.
      addEdge(run[0], run[poly.vertexCount - 1], S32(f));
   }
}

bool ConvexBrush::validateEdges()
{
   // In a closed solid each edge borders two faces, so an edge with one face means a gap. This
   // pass runs first because the next one uses face1 as an index.
   for (const OptimizedPolyList::Edge &edge : faces.edges)
      if (edge.face1 == -1)
      {
         setStatus(Concave, "There are missing faces on this brush. This is caused by having concave edges in "
                            "the brush.");
         return false;
      }
   for (OptimizedPolyList::Edge &edge : faces.edges)
   {
      const OptimizedPolyList::Poly &first = faces.polygons[U32(edge.face0)];
      const OptimizedPolyList::Poly &second = faces.polygons[U32(edge.face1)];
      // Any corner of the first face that is off the edge shows which way the face bends. On a
      // unit cube it lies 1 behind the second face's plane, so the edge is convex; at -0.005 or
      // above the edge counts as flat or concave.
      S32 other = -1;
      for (U32 k = 0; k < first.vertexCount && other < 0; k++)
      {
         U32 index = faces.indices[first.vertexStart + k];
         if (index != edge.vertex0 && index != edge.vertex1)
            other = S32(index);
      }
      if (other < 0)
         continue;
      F32 d = faces.planes[second.planeIndex].distanceTo(faces.points[U32(other)]);
      if (d > -OnPlane)
      {
         edge.type = 1;
         // The loop goes on after a bad edge so that the remaining edges still get their type.
         setStatus(Concave, "Found some concave edges on this brush.");
      }
      else
         edge.type = 2;
   }
   return status != Concave;
}

bool ConvexBrush::setUnitScale(F32 u)
{
   unitScale = u;
   F32 inverse = 1.0f / u;
   for (Point3F &p : faces.points)
      p = p.times(inverse);
   // Dividing the points by u moves each plane along its unchanged normal, so only d is scaled.
   // The stored geometry itself changes, so calling twice with 2 shrinks the brush to a quarter.
   for (Plane3F &plane : faces.planes)
      plane.d *= inverse;
   computeBounds();
   return true;
}

bool ConvexBrush::setScale(F32 s)
{
   if (s == 0.0f)
      return false;
   for (Point3F &p : faces.points)
      p = p.times(1.0f / s);
   // Points and planes must shrink together: with s = 4, a corner at x = 8 moves to 2 and the d of
   // its plane goes from -8 to -2.
   for (Plane3F &plane : faces.planes)
      plane.d /= s;
   return computeBounds();
}

bool ConvexBrush::computeBounds()
{
   // A brush without points keeps its previous bounds, and this still counts as success.
   if (faces.points.empty())
      return true;
   bounds.min.set(1e10f, 1e10f, 1e10f);
   bounds.max.set(-1e10f, -1e10f, -1e10f);
   for (const Point3F &p : faces.points)
   {
      bounds.min.componentMin(p);
      bounds.max.componentMax(p);
   }
   return true;
}

bool ConvexBrush::getPolyList(AbstractPolyList *list)
{
   if (faces.points.empty() || faces.polygons.empty() || !list)
   {
      Con::printError("ConvexBrush::getPolyList(): no verts or faces");
      return false;
   }
   ScaledPlaneTransform planeTransform;
   planeTransform.set(transform, Point3F(1, 1, 1));
   for (U32 f = 0; f < faces.polygons.size(); f++)
   {
      const OptimizedPolyList::Poly &poly = faces.polygons[f];
      if (poly.vertexCount < 3)
      {
         Con::printError("ConvexBrush::getPolyList(): ran into a face with less than 3 verts");
         continue;
      }
      // The face number goes out as the surface key, and skipped faces still use up their number,
      // so a key can be taken back to faces.polygons.
      list->beginPoly(0, f);
      for (U32 k = 0; k < poly.vertexCount; k++)
      {
         Point3F p;
         transform.transformPointTo(faces.points[faces.indices[poly.vertexStart + k]], p);
         // The receiving list chooses its own point indices, so the returned index is passed on
         // and not the brush's own.
         list->addPolyVertex(list->addPoint(p));
      }
      Plane3F mapped;
      planeTransform.transformPlane(faces.planes[poly.planeIndex], mapped);
      list->setPolyPlaneByIndex(list->addPlane(mapped));
      list->endPoly();
   }
   return true;
}

bool ConvexBrush::castRay(const Point3F &start, const Point3F &end, RayHit *hit)
{
   MatrixF inverse = transform;
   mathMatrixInverse(inverse);
   Point3F s, e;
   inverse.transformPointTo(start, s);
   inverse.transformPointTo(end, e);
   if (scale.x == 0.0f || scale.y == 0.0f || scale.z == 0.0f)
      return false;
   // The inverse transform is applied before the division by scale, undoing a scale that was
   // applied first. A zero component cannot be undone and counts as a miss.
   s.set(s.x / scale.x, s.y / scale.y, s.z / scale.z);
   e.set(e.x / scale.x, e.y / scale.y, e.z / scale.z);

   // The ray is clipped to the interval between its last entry and its first exit. With faces at x
   // = 0 and x = 1, a ray from x = 3 to x = -1 enters at 0.5 and leaves at 0.75, so it hits at
   // 0.5. The limits lie just outside 0 to 1, so an entry at exactly 0 still registers.
   F32 entering = -0.01f;
   F32 leaving = 1.01f;
   S32 hitPlane = -1;
   for (U32 i = 0; i < faces.planes.size(); i++)
   {
      const Plane3F &plane = faces.planes[i];
      F32 ds = plane.distanceTo(s);
      F32 de = plane.distanceTo(e);
      // Both ends are on the same side or both on the plane. In front means the ray misses the
      // whole solid; otherwise this plane does not limit it.
      if (ds * de > 0.0f || (ds == 0.0f && de == 0.0f))
      {
         if (ds > 0.0f)
            return false;
         continue;
      }
      // The distances cannot be equal here, so the divisor is not zero. With ds = 3 and de = -1
      // the crossing is 3 / 4 = 0.75.
      F32 crossing = std::fabs(ds) / std::fabs(ds - de);
      // A start exactly on the plane counts as entering when the segment
      // goes in, leaving when it goes out.
      bool enters = ds > 0.0f || (ds == 0.0f && de < 0.0f);
      if (enters)
      {
         if (crossing > leaving)
            return false;
         if (crossing > entering)
         {
            entering = crossing;
            hitPlane = S32(i);
         }
      }
      else
      {
         if (crossing < entering)
            return false;
         if (crossing < leaving)
            leaving = crossing;
      }
   }
   // No plane was entered, as when the ray starts inside the brush; that is reported as a miss.
   if (hitPlane < 0)
      return false;
   if (hit)
   {
      hit->t = entering;
      hit->normal = faces.planes[U32(hitPlane)].getNormal();
      // The material comes from the first polygon on the plane that was hit; if there is none, the
      // caller's value is left as it was.
      for (const OptimizedPolyList::Poly &poly : faces.polygons)
         if (poly.planeIndex == U32(hitPlane))
         {
            hit->material = poly.material;
            break;
         }
   }
   return true;
}

bool ConvexBrush::debugRenderFace(U32 face, bool secondStage)
{
   if (face >= faces.polygons.size())
   {
      Con::printError("ConvexBrush::debugRenderFace(): face is outside range");
      return false;
   }
   const OptimizedPolyList::Poly &poly = faces.polygons[face];
   if (poly.vertexCount < 3)
      return false;
   const FaceTexture &texture = faceTextures[face];
   const Point3F normal = faces.planes[poly.planeIndex].getNormal();
   if (secondStage)
      glActiveTextureARB(TextureUnit1);
   // Draws the face as a fan around corner 0, so five corners give three triangles. Each triangle
   // has its own glBegin and glEnd because a texture cannot be bound between them.
   for (U32 i = 1; i + 1 < poly.vertexCount; i++)
   {
      const OptimizedPolyList::TexGen *record = nullptr;
      // Second stage records are stored one per triangle, starting at firstTexGen. A triangle
      // without a record is still drawn, but sets no coordinates for the second unit.
      if (secondStage && poly.firstTexGen + i - 1 < faces.texGenRecords.size())
      {
         record = &faces.texGenRecords[poly.firstTexGen + i - 1];
         glBindTexture(Texture2D, record->texture);
      }
      glBegin(GL_TRIANGLES);
      glNormal3f(normal.x, normal.y, normal.z);
      const U32 corners[3] = {0, i, i + 1};
      for (U32 c : corners)
      {
         const Point3F &p = faces.points[faces.indices[poly.vertexStart + c]];
         glMultiTexCoord2fARB(TextureUnit0, texCoord(texture.planeS, p), texCoord(texture.planeT, p));
         if (record)
         {
            Point3F q;
            // The second stage planes are evaluated at the point moved by texGenTransform, while
            // the first stage uses the brush's own coordinates.
            texGenTransform.transformPointTo(p, q);
            glMultiTexCoord2fARB(TextureUnit1, texCoord(record->s, q), texCoord(record->t, q));
         }
         glVertex3f(p.x, p.y, p.z);
      }
      glEnd();
   }
   // Later texture calls act on the active unit, so unit 0 is selected again before returning.
   if (secondStage)
      glActiveTextureARB(TextureUnit0);
   return true;
}
