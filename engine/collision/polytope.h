// A box as a boundary representation (vertices, edges with their two faces,
// face planes) that the planes of an object's collision BSP carve: each
// leaf the box reaches receives the piece of the box inside it, as a list
// of edges.
//
// Edges form singly linked lists through `next`; carving only appends
// (edges, faces and vertices grow until the next buildBox). A tree deeper
// than MaxDepth, or with more than MaxNodes nodes to visit (a tree whose
// links loop back), is refused: carve answers false and leaves the
// polytope as it was.
#pragma once
#include "collision/collisionObject.h"
#include "core/tVector.h"
#include "math/mathBox.h"
#include "math/mathMatrix.h"
#include "math/mathPlane.h"

struct PolytopeEdge
{
   U32 vertex[2];
   U32 face[2];
   S32 next;
};

struct PolytopeFace
{
   Plane3F plane;
   U32 boxFace;
   U32 pendingVertex;
};

struct PolytopeVertex
{
   Point3F point;
   U32 side;
};

struct PolytopeVolume
{
   S32 edgeList;
   U32 value;
   CollisionObject *object;
};

class Polytope
{
public:
   enum
   {
      MaxDepth = 64,
      MaxNodes = 4096,
   };

   U32 splitCount;
   Vector<PolytopeEdge> edges;
   Vector<PolytopeFace> faces;
   Vector<PolytopeVertex> vertices;
   Vector<PolytopeVolume> volumes;

   Polytope();

   void buildBox(const MatrixF &m, const Box3F &box);
   // Splits volume 0's edges by the tree and appends a volume per leaf
   // reached; false (and nothing changed) for a tree past the limits.
   bool carve(CollisionObject *object, const CollisionBspNode *root);
   // Debug drawing through the GL binding: every volume's edges as lines,
   // the first (the whole box) grey and the carved pieces white.
   void render() const;

private:
   void appendEdge(U32 a, U32 b, U32 faceA, U32 faceB, S32 &list);
};
