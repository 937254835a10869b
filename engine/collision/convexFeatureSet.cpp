/*
 * Finds contacts between two triangle sets by testing vertices against faces and edges against
 * edges. contactsWith makes three passes into one shared list: own vertices on the other's faces,
 * the other's vertices on own faces, then edge pairs. The helpers stamp each contact with the
 * object and material of the set they run on, so the middle pass, run on the querying set, has its
 * entries relabelled afterwards. Distances are signed, negative meaning penetration.
 */
#include "collision/convexFeatureSet.h"
#include "collision/collision.h"

#include <cmath>

ConvexFeatureSet::ConvexFeatureSet() : vertices(64), edges(128), faces(64), material(0), object(nullptr)
{
}

bool ConvexFeatureSet::containsPoint(const Point3F &p) const
{
   for (const FeatureFace &face : faces)
      if (mathDot(face.normal, p.minus(vertices[face.vertex[0]])) > 0.0f)
         return false;
   return true;
}

namespace
{
   // Inside an edge of a face: strictly on the inner side, or on the edge
   // line itself. A point on an edge shared by two triangles of one face
   // is then inside both; the caller keeps one contact for it.
   bool insideEdge(const Point3F &p, const Point3F &start, const Point3F &end, const VectorF &normal)
   {
      // With clockwise corners the cross product points out of the triangle. For normal (0,0,1)
      // and an edge from (0,0,0) to (0,1,0) it is (-1,0,0), so a point at x = 2 gives -2 and is
      // inside.
      return mathDot(p.minus(start), mathCross(normal, end.minus(start))) <= 0.0f;
   }

   bool sameContact(const CollisionContact &contact, const Point3F &point, const VectorF &normal)
   {
      return contact.point.equals(point) && contact.normal.equals(normal);
   }
}

void ConvexFeatureSet::addVertexContacts(const Point3F &p, CollisionContactList *list, bool flip,
                                         F32 tolerance) const
{
   if (!list)
      return;
   const U32 firstAdded = list->count;
   for (const FeatureFace &face : faces)
   {
      if (list->isFull())
         return;
      const Point3F &v0 = vertices[face.vertex[0]];
      const Point3F &v1 = vertices[face.vertex[1]];
      const Point3F &v2 = vertices[face.vertex[2]];
      F32 g = mathDot(face.normal, p.minus(v0));
      // The negated range also skips a NaN distance.
      if (!(g <= tolerance && g >= -tolerance))
         continue;
      if (!insideEdge(p, v0, v1, face.normal) || !insideEdge(p, v1, v2, face.normal) ||
          !insideEdge(p, v2, v0, face.normal))
         continue;
      VectorF normal = flip ? face.normal.times(-1.0f) : face.normal;
      bool repeat = false;
      // Looks only at contacts added by this call. A point on two faces with different normals
      // keeps a contact for each.
      for (U32 i = firstAdded; i < list->count && !repeat; i++)
         repeat = sameContact(list->contacts[i], p, normal);
      if (repeat)
         continue;
      CollisionContact *contact = list->append();
      contact->object = object;
      contact->material = material;
      contact->point = p;
      contact->normal = normal;
      contact->distance = g;
   }
}

void ConvexFeatureSet::addEdgeContacts(const ConvexFeatureSet &other, const Point3F &p0, const Point3F &p1,
                                       CollisionContactList *list, F32 tolerance) const
{
   if (!list)
      return;
   for (const FeatureEdge &edge : edges)
   {
      if (list->isFull())
         return;
      Point3F onP, onE;
      F32 d2 = mathEdgeClosestPoints(p0, p1, vertices[edge.vertex[0]], vertices[edge.vertex[1]], onP, onE);
      // The 1e10 returned when there is no closest pair fails here for tolerances below 1e5, so
      // the unset onP and onE are not read.
      if (!(d2 <= tolerance * tolerance))
         continue;
      // Only a set with faces has an inside: a lone edge or vertex set
      // (which contains every point by the rule above) cannot be entered.
      F32 d = std::sqrt(d2);
      if ((!faces.empty() && containsPoint(onP)) || (!other.faces.empty() && other.containsPoint(onE)))
         d = -d;
      VectorF normal(0, 0, 0);
      // Dividing by a negative d turns the direction round, so the normal still points out of the
      // other set under penetration. Edges that touch give no direction, and the normal stays
      // zero.
      if (std::fabs(d) >= 1e-8f)
         normal = onP.minus(onE).times(1.0f / d);
      CollisionContact *contact = list->append();
      contact->object = object;
      contact->material = material;
      contact->point = onP;
      contact->normal = normal;
      contact->distance = d;
   }
}

bool ConvexFeatureSet::contactsWith(const ConvexFeatureSet &other, CollisionContactList *list, F32 tolerance) const
{
   if (!list)
      return true;
   for (const Point3F &vertex : vertices)
      other.addVertexContacts(vertex, list, false, tolerance);

   U32 before = list->count;
   for (const Point3F &vertex : other.vertices)
      addVertexContacts(vertex, list, true, tolerance);
   for (U32 i = before; i < list->count; i++)
   {
      list->contacts[i].material = other.material;
      list->contacts[i].object = other.object;
   }

   // Called on other with an own edge as p0-p1, so the contact point lies on the querying set.
   for (const FeatureEdge &edge : edges)
      other.addEdgeContacts(*this, vertices[edge.vertex[0]], vertices[edge.vertex[1]], list, tolerance);
   return true;
}

F32 mathEdgeClosestPoints(const Point3F &p0, const Point3F &p1, const Point3F &q0, const Point3F &q1,
                          Point3F &onP, Point3F &onQ)
{
   const F32 NoClosestPoints = 1e10f;
   Point3F d1 = p1.minus(p0);
   Point3F d2 = q1.minus(q0);
   Point3F r = p0.minus(q0);
   // Coefficients of the squared distance a*s*s + 2*b*s*t + c*t*t + 2*e*s + 2*f*t + g; setting
   // both derivatives to zero gives s = sN / det and t = tN / det.
   F32 a = mathDot(d1, d1);
   F32 c = mathDot(d2, d2);
   F32 b = -mathDot(d1, d2);
   F32 e = mathDot(d1, r);
   F32 f = -mathDot(d2, r);
   F32 g = mathDot(r, r);

   F32 det = std::fabs(a * c - b * b);
   if (!(det >= 1e-5f))
      return NoClosestPoints;
   F32 sN = b * f - c * e;
   if (!(sN >= 0.0f && sN <= det))
      return NoClosestPoints;
   F32 tN = b * e - a * f;
   if (!(tN >= 0.0f && tN <= det))
      return NoClosestPoints;

   // Edges (-1,0,0)-(1,0,0) and (0,-1,1)-(0,1,1) give det = 16 and sN = tN = 8, so s = t = 0.5 and
   // the result is -1 - 1 + 3 = 1.
   F32 s = sN / det;
   F32 t = tN / det;
   onP = p0.plus(d1.times(s));
   onQ = q0.plus(d2.times(t));
   return std::fabs(s * (a * s + b * t + 2.0f * e) + t * (b * s + c * t + 2.0f * f) + g);
}
