/*
 * Collects polygons and cuts each one to the clip planes when endPoly closes it. addPoint stores a
 * mask of the planes a point lies outside, and the clipper decides from these masks whether to
 * keep, drop or cut a ring. Polygons refer to runs in the shared indices array, so the open
 * polygon's run must be the last one, which lets a dropped polygon be removed by shortening the
 * array.
 */
#include "collision/clippedPolyList.h"
#include "platform/platformGL.h"

namespace
{
   const Plane3F NoPlane(0, 0, 1, 0);
   const U32 MaxClipPlanes = 32;

   U32 testedPlanes(const Vector<Plane3F> &clipPlanes)
   {
      return clipPlanes.size() < MaxClipPlanes ? clipPlanes.size() : MaxClipPlanes;
   }
}

// One flag serves all lists. beginPoly copies it, so a change affects only polygons begun
// afterwards.
bool ClippedPolyList::newPolysOcclude = true;

U32 clipPlaneMask(const Vector<Plane3F> &clipPlanes, const Point3F &p)
{
   U32 mask = 0;
   U32 count = testedPlanes(clipPlanes);
   for (U32 k = 0; k < count; k++)
      if (clipPlanes[k].distanceTo(p) > 0.0f)
         mask |= 1u << k;
   return mask;
}

bool clipPolygonRing(Vector<ClippedPolyList::Vertex> &vertices, Vector<U32> &indices, U32 vertexStart,
                     const Vector<Plane3F> &clipPlanes, U32 &vertexCount)
{
   U32 orMask = 0;
   U32 andMask = ~0u;
   for (U32 i = vertexStart; i < indices.size(); i++)
   {
      U32 mask = vertices[indices[i]].mask;
      orMask |= mask;
      andMask &= mask;
   }
   // A bit left in andMask means all corners lie outside that one plane, so no part can be inside.
   // An empty ring would also end here with all bits set, which is why clipOpenPolygon checks for
   // it first.
   if (andMask != 0)
   {
      indices.resize(vertexStart);
      return false;
   }
   if (orMask == 0)
   {
      vertexCount = indices.size() - vertexStart;
      return true;
   }

   U32 start = vertexStart;
   U32 planeCount = testedPlanes(clipPlanes);
   // Each pass reads the ring at start and appends the cut ring behind it, which becomes the input
   // of the next pass. Planes that no original corner lies outside are skipped.
   for (U32 k = 0; k < planeCount; k++)
   {
      U32 bit = 1u << k;
      if (!(orMask & bit) || (andMask & bit))
         continue;
      const Plane3F &plane = clipPlanes[k];
      U32 end = indices.size();
      U32 newStart = end;
      // Starting from the last corner includes the edge that closes the ring.
      U32 prev = indices[end - 1];
      for (U32 i = start; i < end; i++)
      {
         U32 cur = indices[i];
         U32 prevMask = vertices[prev].mask;
         U32 curMask = vertices[cur].mask;
         if ((prevMask ^ curMask) & bit)
         {
            Point3F from = vertices[prev].point;
            Point3F step = vertices[cur].point.minus(from);
            F32 along = mathDot(plane.getNormal(), step);
            // The crossing lies where the distance reaches 0. For plane (1, 0, 0, -5) and an edge
            // from x = 3 to x = 7, the distance is -2 and along is 4, so t is 0.5 and the new
            // point has x = 5.
            F32 t = along != 0.0f ? -plane.distanceTo(from) / along : 0.0f;
            ClippedPolyList::Vertex made;
            made.point = from.plus(step.times(t));
            made.mask = 0;
            for (U32 j = k + 1; j < planeCount; j++)
            {
               if (clipPlanes[j].distanceTo(made.point) > 0.0f)
               {
                  // The first failed plane is enough: the pass for that plane drops this vertex,
                  // so its later bits would not be read.
                  made.mask = 1u << j;
                  break;
               }
            }
            vertices.pushBack(made);
            indices.pushBack(vertices.size() - 1);
         }
         if (!(curMask & bit))
            indices.pushBack(cur);
         prev = cur;
      }
      // Fewer than three corners enclose no area. The indices are cut back, but vertices made on
      // the way stay in the vertex array until it is cleared.
      if (indices.size() - newStart < 3)
      {
         indices.resize(vertexStart);
         return false;
      }
      start = newStart;
   }

   // The final ring moves down over the original and intermediate rings. Copying upwards is sound
   // because the destination never lies past the source.
   U32 length = indices.size() - start;
   for (U32 i = 0; i < length; i++)
      indices[vertexStart + i] = indices[start + i];
   indices.resize(vertexStart + length);
   vertexCount = length;
   return true;
}

ClippedPolyList::ClippedPolyList() : indices(100), normal(0, 0, 0)
{
}

bool ClippedPolyList::isEmpty() const
{
   return polygons.empty();
}

U32 ClippedPolyList::addPoint(const Point3F &p)
{
   Vertex vertex;
   vertex.point = mapPoint(p);
   // The mask is fixed here, so clip planes must be in place before points are added; later
   // changes do not reach existing vertices.
   vertex.mask = clipPlaneMask(clipPlanes, vertex.point);
   vertices.pushBack(vertex);
   return vertices.size() - 1;
}

U32 ClippedPolyList::addPlane(const Plane3F &plane)
{
   polyPlanes.pushBack(mapPlane(plane));
   return polyPlanes.size() - 1;
}

void ClippedPolyList::beginPoly(U32 material, U32 surfaceKey)
{
   Poly poly;
   poly.object = currentObject;
   poly.material = material;
   poly.vertexStart = indices.size();
   poly.vertexCount = 0;
   poly.surfaceKey = surfaceKey;
   poly.occludes = newPolysOcclude ? 1 : 0;
   polygons.pushBack(poly);
}

void ClippedPolyList::setPolyPlaneByIndex(U32 index)
{
   if (!polygons.empty() && index < polyPlanes.size())
      polygons.last().plane = polyPlanes[index];
}

void ClippedPolyList::setPolyPlane(const Plane3F &plane)
{
   if (!polygons.empty())
      polygons.last().plane = mapPlane(plane);
}

void ClippedPolyList::setPolyPlaneFromPoints(U32 a, U32 b, U32 c)
{
   U32 count = vertices.size();
   if (polygons.empty() || a >= count || b >= count || c >= count)
      return;
   // The vertices are already in list space, so this plane needs no mapPlane.
   polygons.last().plane.setFromPoints(vertices[a].point, vertices[b].point, vertices[c].point);
}

void ClippedPolyList::addPolyVertex(U32 index)
{
   if (index < vertices.size())
      indices.pushBack(index);
}

ClipOutcome clipOpenPolygon(const Plane3F &plane, const Point3F &normal, Vector<ClippedPolyList::Vertex> &vertices,
                            Vector<U32> &indices, U32 vertexStart, const Vector<Plane3F> &clipPlanes,
                            U32 &vertexCount)
{
   // A zero normal gives a product of 0 and so drops nothing.
   if (mathDot(plane.getNormal(), normal) > 0.0f)
   {
      indices.resize(vertexStart);
      return ClipOutcome::Dropped;
   }
   // A polygon without corners puts nothing inside the region.
   if (indices.size() == vertexStart)
      return ClipOutcome::NoCorners;
   U32 count = 0;
   if (!clipPolygonRing(vertices, indices, vertexStart, clipPlanes, count))
      return ClipOutcome::Dropped;
   vertexCount = count;
   return ClipOutcome::Kept;
}

void ClippedPolyList::endPoly()
{
   if (polygons.empty())
      return;
   Poly &poly = polygons.last();
   // The facing test reads poly.plane, so the plane must be set before endPoly. A polygon without
   // corners stays in the list with a vertexCount of 0.
   if (clipOpenPolygon(poly.plane, normal, vertices, indices, poly.vertexStart, clipPlanes, poly.vertexCount) ==
       ClipOutcome::Dropped)
      polygons.popBack();
}

const Plane3F &ClippedPolyList::getPlaneByIndex(U32 index)
{
   return index < polyPlanes.size() ? polyPlanes[index] : NoPlane;
}

void ClippedPolyList::clear()
{
   polygons.clear();
   vertices.clear();
   indices.clear();
   polyPlanes.clear();
}

void ClippedPolyList::setClipBox(const Box3F &box)
{
   clipPlanes.clear();
   // Normals point out of the box. With min.x = 2, a point at x = 1 gives -1 + 2 = 1 and is
   // outside, while x = 5 gives -3 and is inside.
   clipPlanes.pushBack(Plane3F(-1, 0, 0, box.min.x));
   clipPlanes.pushBack(Plane3F(0, 1, 0, -box.max.y));
   clipPlanes.pushBack(Plane3F(1, 0, 0, -box.max.x));
   clipPlanes.pushBack(Plane3F(0, -1, 0, box.min.y));
   clipPlanes.pushBack(Plane3F(0, 0, -1, box.min.z));
   clipPlanes.pushBack(Plane3F(0, 0, 1, -box.max.z));
}

void ClippedPolyList::render()
{
   if (vertices.empty())
      return;
   // The stride of a whole Vertex steps over the mask between points.
   glVertexPointer(3, GL_FLOAT, sizeof(Vertex), &vertices[0].point);
   glEnableClientState(GL_VERTEX_ARRAY);
   glColor4f(1, 0, 0, 0.25f);
   glEnable(GL_BLEND);
   glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
   glDisable(GL_CULL_FACE);
   for (const Poly &poly : polygons)
      if (poly.vertexCount)
         glDrawElements(GL_POLYGON, GLsizei(poly.vertexCount), GL_UNSIGNED_INT, &indices[poly.vertexStart]);
   glColor3f(0.6f, 0.6f, 0.6f);
   glDisable(GL_BLEND);
   for (const Poly &poly : polygons)
      if (poly.vertexCount)
         glDrawElements(GL_LINE_LOOP, GLsizei(poly.vertexCount), GL_UNSIGNED_INT, &indices[poly.vertexStart]);
   glDisableClientState(GL_VERTEX_ARRAY);
}
