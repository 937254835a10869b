// The shadow-object cache of scene lighting: the static meshes inside
// interiors as occluders of light-map shadow rays.
//
// The first time a mesh is asked about, its opaque strips become triangles
// in mesh space and go into a kd-tree of axis-aligned splits; a segment is
// then tested only against the triangles of the nodes it passes, and only
// against triangles facing it. The cache is cleared when a computed run
// starts and when it ends, so it never outlives the meshes it describes.
//
// Invariants a caller must know:
// - A kd-tree is at most MaxDepth levels deep: a triangle that no split
//   separates (a degenerate one, collapsed to a point or a line) is stored
//   where the boxes stop shrinking, or at the deepest level.
// - Main thread only.
#pragma once
#include "math/mathBox.h"
#include "math/mathMatrix.h"
#include "math/mathPlane.h"
#include "math/mathPoint.h"
#include "platform/types.h"

#include <memory>
#include <vector>

class ConstructorSimpleMesh;

/// The segment start..end meets the triangle (either winding, barycentric
/// limits inclusive, segment parameter within 0..1, determinant tolerance
/// 0.00001).
bool qnSegmentHitsTriangle(const Point3F &start, const Point3F &end, const Point3F &a, const Point3F &b,
                           const Point3F &c);

class qnObjectInfo
{
public:
   enum
   {
      MaxDepth = 24,
      NoAxis = 3,
   };

   struct Triangle
   {
      Point3F corners[3];
      Plane3F plane;
   };

   struct Node
   {
      Plane3F plane;
      std::vector<U32> triangles;
      U32 axis;
      Box3F box;
      std::unique_ptr<Node> positive;
      std::unique_ptr<Node> negative;
   };

   /// From a mesh's opaque strips.
   explicit qnObjectInfo(const ConstructorSimpleMesh &mesh);
   /// From triangles given in mesh space (inside bounds, or bounds grow).
   qnObjectInfo(const std::vector<Triangle> &triangles, const Box3F &bounds, const MatrixF &meshTransform);

   /// Segment in mesh space; counts one occluder test per facing triangle.
   bool castRay(const Point3F &start, const Point3F &end) const;
   /// The same against every facing triangle (what the tree saves).
   bool castRayAll(const Point3F &start, const Point3F &end) const;

   const MatrixF &getInverseTransform() const { return mInverseTransform; }
   const std::vector<Triangle> &getTriangles() const { return mTriangles; }
   const Node *getRoot() const { return mRoot.get(); }
   /// The deepest level of the tree (the root is 0).
   U32 getDepth() const;

private:
   void build(const Box3F &bounds);
   void insert(U32 triangle);
   static std::unique_ptr<Node> makeNode(const Box3F &box, U32 depth);
   /// Tests the triangles of every node the clipped segment passes against
   /// the whole segment; true at the first hit.
   bool walk(const Point3F &clippedStart, const Point3F &clippedEnd, const Point3F &start, const Point3F &end) const;
   /// The facing and segment tests; with part, first whether the
   /// triangle's box reaches it.
   bool testTriangle(U32 triangle, const Point3F &start, const Point3F &end, const Box3F *part = nullptr) const;

   MatrixF mInverseTransform;
   std::vector<Triangle> mTriangles;
   /// Each triangle's bounding box.
   std::vector<Box3F> mBoxes;
   std::unique_ptr<Node> mRoot;
};

class qnShadowObjects
{
public:
   static void clear();
   /// The mesh's info, built on first use.
   static qnObjectInfo *getObjectInfo(const ConstructorSimpleMesh *mesh);
   /// Segment in the interior's space against the mesh: true on a hit.
   static bool castRay(const ConstructorSimpleMesh *mesh, const Point3F &start, const Point3F &end);
   static U32 getInfoCount();
};
