// The features of a convex volume that face another, and the contacts
// between two such sets.
//
// A feature set is a small triangle set in world space: points, edges
// between them and triangles over them with outward normals (corners
// clockwise seen from outside). Two sets give contacts for vertices near the
// other's faces and for edges near the other's edges, each within a
// tolerance. Contacts name the other object and their normals point from the
// other object towards the querying one; no routine adds to a full list.
#pragma once
#include "core/tVector.h"
#include "math/mathPoint.h"
#include "platform/types.h"

class CollisionObject;
struct CollisionContactList;

struct FeatureEdge
{
   U32 vertex[2];
};

struct FeatureFace
{
   VectorF normal;
   U32 vertex[3];
};

class ConvexFeatureSet
{
public:
   Vector<Point3F> vertices;
   Vector<FeatureEdge> edges;
   Vector<FeatureFace> faces;
   U32 material;
   CollisionObject *object;

   ConvexFeatureSet();

   // Contacts of this (the querying convex's) set with other's; always true.
   bool contactsWith(const ConvexFeatureSet &other, CollisionContactList *list, F32 tolerance) const;
   // Contacts of point p with this set's faces; flip reverses the normals.
   void addVertexContacts(const Point3F &p, CollisionContactList *list, bool flip, F32 tolerance) const;
   // Contacts of the other set's edge p0-p1 with this set's edges.
   void addEdgeContacts(const ConvexFeatureSet &other, const Point3F &p0, const Point3F &p1,
                        CollisionContactList *list, F32 tolerance) const;
   // True when p is behind or on every face (always, without faces).
   bool containsPoint(const Point3F &p) const;
};

// Closest points of segments p0-p1 and q0-q1 when they lie inside both
// segments: the squared distance between them, else 1e10 with the outputs
// untouched (also for segments that are nearly parallel).
F32 mathEdgeClosestPoints(const Point3F &p0, const Point3F &p1, const Point3F &q0, const Point3F &q1,
                          Point3F &onP, Point3F &onQ);
