/*
 * Sweeps a convex polyhedron along a displacement and records where emitted polygons are touched
 * first. extrude turns the forward-moving faces into clip planes, addPoint marks each incoming
 * point against them, and endPoly runs testFace for the active faces and updates the attached
 * contact list. The planes must therefore exist before points arrive, and setVelocity must
 * describe the same move, because endPoly rejects polygons by its direction. Points gather until
 * the next extrude, while the corner indices restart with each beginPoly.
 */
#include "collision/extrudedPolyList.h"
#include "math/mathRoutineTable.h"
#include "platform/platformGL.h"

#include <cmath>

namespace
{
   const Plane3F NoPlane(0, 0, 1, 0);
   const U32 MaxSweepPlanes = 32;
   const F32 ActiveFaceDot = 1e-4f;
   const F32 SameTime = 1e-4f;

   Plane3F negated(const Plane3F &p)
   {
      return Plane3F(-p.x, -p.y, -p.z, -p.d);
   }
}

ExtrudedPolyList::ExtrudedPolyList()
   : vertices(64), polyIndices(128), planes(64), velocity(0, 0, 0), normalizedVelocity(0, 0, 0),
     polyObject(nullptr), polyMaterial(0), contactList(nullptr), polyPlanes(64)
{
}

void ExtrudedPolyList::addSweepPlane(const Plane3F &plane)
{
   // Plane numbers double as bit positions in the 32-bit masks, so planes past the limit are left
   // out.
   if (planes.size() < MaxSweepPlanes)
      planes.pushBack(plane);
}

void ExtrudedPolyList::extrude(const ConvexPolyhedron &polyhedron, const VectorF &displacement)
{
   vertices.clear();
   polyIndices.clear();
   planes.clear();
   polyPlanes.clear();
   extrudedFaces.resize(polyhedron.planes.size());

   for (U32 i = 0; i < polyhedron.planes.size(); i++)
   {
      ExtrudedFace &face = extrudedFaces[i];
      face = ExtrudedFace{};
      const Plane3F &plane = polyhedron.planes[i];
      face.faceDot = mathDot(plane.getNormal(), displacement);
      // faceDot is later the divisor that turns a distance into a time, so faces that hardly
      // advance are excluded.
      face.active = face.faceDot > ActiveFaceDot;
      if (!face.active)
         continue;
      face.plane = plane;
      // Only the reversed plane enters the mask, so a corner on or behind the face is outside. A
      // box moving diagonally has 3 active faces (6 planes) and 9 edges touching them (18 planes),
      // 24 in all.
      face.planeMask = planes.size() < MaxSweepPlanes ? 1u << planes.size() : 0;
      addSweepPlane(negated(plane));
      addSweepPlane(plane);
   }

   U32 faceCount = extrudedFaces.size();
   U32 pointCount = polyhedron.points.size();
   for (const PolyhedronEdge &edge : polyhedron.edges)
   {
      U32 f = edge.face[0], g = edge.face[1];
      if (f >= faceCount || g >= faceCount || edge.vertex[0] >= pointCount || edge.vertex[1] >= pointCount)
         continue;
      if (!extrudedFaces[f].active && !extrudedFaces[g].active)
         continue;
      if (planes.size() + 2 > MaxSweepPlanes)
         break;
      const Point3F &p = polyhedron.points[edge.vertex[0]];
      const Point3F &q = polyhedron.points[edge.vertex[1]];
      // The side plane contains the edge and the direction of motion. The two faces sharing the
      // edge need opposite sides of it, so one gets the plane and the other its reverse.
      Plane3F side;
      side.setFromPoints(p.plus(displacement), p, q);
      U32 k = planes.size();
      planes.pushBack(side);
      planes.pushBack(negated(side));
      extrudedFaces[f].planeMask |= 1u << k;
      extrudedFaces[g].planeMask |= 1u << (k + 1);
   }
}

void ExtrudedPolyList::setVelocity(const VectorF &inVelocity)
{
   velocity = inVelocity;
   const F32 still = 0.0001f;
   // Squares are compared, so a component counts as still up to a size of 0.01. With a zero
   // direction the dot product in endPoly is 0 and no polygon is rejected for its facing.
   if (velocity.x * velocity.x <= still && velocity.y * velocity.y <= still && velocity.z * velocity.z <= still)
   {
      normalizedVelocity.set(0, 0, 0);
      hasFacingNormal = false;
      return;
   }
   normalizedVelocity = velocity;
   mathNormalize3F(normalizedVelocity);
   setFacingNormal(normalizedVelocity);
}

void ExtrudedPolyList::setContactList(CollisionContactList *list)
{
   contactList = list;
   if (list)
   {
      list->count = 0;
      // Starting past the end of the move makes the first accepted hit, whose time is below 1,
      // take the replacing branch in endPoly, which also sets maxHeight.
      list->t = 2.0f;
   }
}

void ExtrudedPolyList::clampContactTime()
{
   if (!contactList || contactList->count == 0)
      return;
   contactList->t = mathClampF(contactList->t, 0.0f, 1.0f);
}

bool ExtrudedPolyList::isEmpty() const
{
   return !contactList || contactList->count == 0;
}

U32 ExtrudedPolyList::addPoint(const Point3F &p)
{
   ClippedPolyList::Vertex vertex;
   vertex.point = mapPoint(p);
   vertex.mask = 0;
   // A point exactly on a plane gets the bit and counts as outside.
   for (U32 k = 0; k < planes.size(); k++)
      if (planes[k].distanceTo(vertex.point) >= 0.0f)
         vertex.mask |= 1u << k;
   vertices.pushBack(vertex);
   return vertices.size() - 1;
}

U32 ExtrudedPolyList::addPlane(const Plane3F &plane)
{
   polyPlanes.pushBack(mapPlane(plane));
   return polyPlanes.size() - 1;
}

void ExtrudedPolyList::beginPoly(U32 material, U32)
{
   polyObject = currentObject;
   polyMaterial = material;
   polyIndices.clear();
}

void ExtrudedPolyList::setPolyPlaneByIndex(U32 index)
{
   polyPlane = index < polyPlanes.size() ? polyPlanes[index] : NoPlane;
}

void ExtrudedPolyList::setPolyPlane(const Plane3F &plane)
{
   polyPlane = mapPlane(plane);
}

void ExtrudedPolyList::setPolyPlaneFromPoints(U32 a, U32 b, U32 c)
{
   U32 count = vertices.size();
   if (a >= count || b >= count || c >= count)
      return;
   // The stored points are already mapped, so the plane built from them must not go through
   // mapPlane.
   polyPlane.setFromPoints(vertices[a].point, vertices[b].point, vertices[c].point);
}

void ExtrudedPolyList::addPolyVertex(U32 index)
{
   if (index < vertices.size())
      polyIndices.pushBack(index);
}

bool ExtrudedPolyList::testFace(ExtrudedFace &face)
{
   const U32 vertexCount = vertices.size();
   const U32 indexCount = polyIndices.size();
   // Clipping appends its new corners behind the polygon's own; cutting both vectors back lets the
   // next face start from the same input.
   auto restore = [&] {
      vertices.resize(vertexCount);
      polyIndices.resize(indexCount);
   };

   U32 orMask = 0, andMask = ~0u;
   for (U32 i = 0; i < indexCount; i++)
   {
      U32 mask = vertices[polyIndices[i]].mask & face.planeMask;
      orMask |= mask;
      andMask &= mask;
   }
   if (andMask != 0)
      return false;

   U32 start = 0;
   if (orMask != 0)
   {
      // Each pass reads the ring from start to end and appends the clipped ring after it. Planes
      // with no original corner outside are skipped, since cutting makes no corner beyond them.
      for (U32 k = 0; k < planes.size(); k++)
      {
         U32 bit = 1u << k;
         if (!(orMask & bit) || (andMask & bit) || !(face.planeMask & bit))
            continue;
         const Plane3F &plane = planes[k];
         U32 end = polyIndices.size();
         U32 newStart = end;
         U32 prev = polyIndices[end - 1];
         for (U32 i = start; i < end; i++)
         {
            U32 cur = polyIndices[i];
            if ((vertices[prev].mask ^ vertices[cur].mask) & bit)
            {
               Point3F from = vertices[prev].point;
               Point3F step = vertices[cur].point.minus(from);
               F32 along = mathDot(plane.getNormal(), step);
               // Signed distances of -1 and 3 give along = 4 and t = 0.25.
               F32 t = along != 0.0f ? -plane.distanceTo(from) / along : 0.0f;
               ClippedPolyList::Vertex made;
               made.point = from.plus(step.times(t));
               made.mask = 0;
               for (U32 j = k + 1; j < planes.size(); j++)
                  if (planes[j].distanceTo(made.point) > 0.0f)
                     made.mask |= 1u << j;
               vertices.pushBack(made);
               polyIndices.pushBack(vertices.size() - 1);
            }
            if (!(vertices[cur].mask & bit))
               polyIndices.pushBack(cur);
            prev = cur;
         }
         if (polyIndices.size() - newStart < 3)
         {
            restore();
            return false;
         }
         start = newStart;
      }
   }

   F32 minD = 1e30f;
   F32 height = -1e30f;
   Point3F hitPoint;
   const U32 ringEnd = polyIndices.size();
   for (U32 i = start; i < ringEnd; i++)
   {
      const Point3F &corner = vertices[polyIndices[i]].point;
      F32 d = face.plane.distanceTo(corner);
      // A corner marginally behind the face counts as distance 0, so the time cannot become
      // negative. On equal distances the later corner wins.
      if (d <= minD)
      {
         minD = d > 0.0f ? d : 0.0f;
         hitPoint = corner;
      }
      if (corner.z > height && d < face.faceDot)
         height = corner.z;
   }
   F32 min1 = minD;

   // The second scan shifts the polygon along its normal by a skin of at most 0.01, so that
   // contact comes slightly early. It continues from the first scan's minD and can only lower it.
   F32 skin = std::fmin(0.2f * face.faceDot, 0.01f);
   Point3F offset = polyPlane.getNormal().times(skin);
   for (U32 i = start; i < ringEnd; i++)
   {
      const Point3F &corner = vertices[polyIndices[i]].point;
      F32 d = face.plane.distanceTo(corner.plus(offset));
      if (d <= minD)
      {
         minD = d > 0.0f ? d : 0.0f;
         hitPoint = corner;
      }
   }
   restore();

   // The mask holds no far plane, so polygons beyond the end of the sweep are refused here.
   if (!(face.faceDot > min1))
      return false;
   F32 tFirst = min1 / face.faceDot;
   F32 tSkin = minD / face.faceDot;
   // Limits the skin's effect on short moves: with faceDot 0.04 and a head-on polygon 0.02 away,
   // the skin is 0.008, the times are 0.5 and 0.3, and the result is 0.4.
   if (tFirst - tSkin > 0.1f)
      tSkin = tFirst - 0.1f;
   face.time = tSkin;
   face.height = height;
   face.point = hitPoint;
   return true;
}

void ExtrudedPolyList::endPoly()
{
   if (!contactList || contactList->isFull() || polyIndices.empty())
      return;
   if (mathDot(polyPlane.getNormal(), normalizedVelocity) > 0.0f)
      return;

   S32 best = -1;
   // Faces opposed to the polygon are tried first, the others only if none of those hits. Among
   // hits the largest polyDot wins, not the earliest time.
   for (S32 pass = 0; pass < 2 && best < 0; pass++)
   {
      for (U32 i = 0; i < extrudedFaces.size(); i++)
      {
         ExtrudedFace &face = extrudedFaces[i];
         if (!face.active)
            continue;
         face.polyDot = -mathDot(face.plane.getNormal(), polyPlane.getNormal());
         bool facing = face.polyDot > 0.0f;
         if (facing != (pass == 0))
            continue;
         if (!testFace(face))
            continue;
         if (best < 0 || face.polyDot > extrudedFaces[U32(best)].polyDot)
            best = S32(i);
      }
   }
   if (best < 0)
      return;

   ExtrudedFace &face = extrudedFaces[U32(best)];
   F32 &t = contactList->t;
   // With t at 0.5, a hit at 0.5002 is ignored, one at 0.50005 joins, and one at 0.4998 empties
   // the list and becomes the new t. Joining leaves t unchanged.
   if (face.time > t + SameTime || face.time >= 1.0f)
      return;
   if (face.time < t - SameTime)
   {
      t = face.time;
      contactList->count = 0;
      contactList->maxHeight = face.height;
   }
   else if (face.height > contactList->maxHeight)
      contactList->maxHeight = face.height;

   CollisionContact *contact = contactList->append();
   contact->object = polyObject;
   contact->point = face.point;
   contact->normal = polyPlane.getNormal();
   contact->material = polyMaterial;
   // extrudedFaces runs parallel to the planes of the polyhedron given to extrude, so this index
   // identifies the plane there too.
   contact->face = U32(best);
   contact->faceDot = face.polyDot;
}

const Plane3F &ExtrudedPolyList::getPlaneByIndex(U32 index)
{
   return index < polyPlanes.size() ? polyPlanes[index] : NoPlane;
}

void ExtrudedPolyList::render() const
{
   if (!contactList)
      return;
   glColor3f(1, 1, 0);
   glBegin(GL_LINES);
   for (U32 i = 0; i < contactList->count && i < U32(CollisionContactList::MaxContacts); i++)
   {
      const CollisionContact &contact = contactList->contacts[i];
      const Point3F tip = contact.point.plus(contact.normal);
      glVertex3f(contact.point.x, contact.point.y, contact.point.z);
      glVertex3f(tip.x, tip.y, tip.z);
   }
   glEnd();
}
