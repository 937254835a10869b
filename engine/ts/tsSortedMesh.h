// TSSortedMesh: translucent geometry drawn back to front. Its primitives
// are grouped into clusters, each with a plane and a front and a back
// successor; drawing starts at the frame's root cluster and after each
// cluster goes to the front successor when the eye is in front of the
// plane (k < normal . eye), else to the back one, until a negative index.
//
// Invariants a caller must know:
// - Checked at load: every cluster's primitives lie inside the mesh's and
//   its successors are clusters or -1; every root cluster too; each frame's
//   vertices (firstVerts, numVerts) lie inside the mesh's, and every index
//   a frame can reach inside its numVerts; texture-coordinate starts lie
//   inside the coordinates.
// - A walk visits each cluster at most once, so a cycle ends.
// - Its strips stay strips ("$pref::TS::UseTriangles" is ignored).
//
// Sorted data in the shape buffer, after the standard mesh data:
//   32 cluster count n; 8n words: start primitive, end primitive (S32),
//      normal (3 F32), k (F32), front cluster, back cluster (S32)
//   32 count and S32 root clusters (one per frame); the same for firstVerts,
//      numVerts (per frame) and firstTVerts (per material frame)
//   32 always-write-depth (non-zero: on); guard
#pragma once
#include "ts/tsMesh.h"

class TSSortedMesh : public TSMesh
{
public:
   struct Cluster
   {
      S32 startPrimitive;
      S32 endPrimitive;
      Point3F normal;
      F32 k;
      S32 frontCluster;
      S32 backCluster;
   };

   TSSortedMesh();

   // The clusters drawn for the frame from the eye (mesh space), in order.
   void clusterOrder(S32 frame, const Point3F &eye, Vector<S32> &order) const;
   // The cluster after c: back, unless front differs from it and the eye is
   // in front of c's plane (when front and back are equal the plane is not
   // tested).
   S32 nextCluster(const Cluster &c, const Point3F &eye) const;

   void render(S32 frame, S32 materialFrame, TSMaterialList *materials) override;
   bool buildPolyList(S32 frame, AbstractPolyList *polyList, U32 &surfaceKey) override;
   bool castRay(S32 frame, const Point3F &start, const Point3F &end, RayHit *hit) override;
   bool buildConvexPlanes() override;
   // From cluster 0 along the front successors.
   S32 getPolyCount() override;
   void assemble(bool dropped) override;
   void disassemble() override;

   const Cluster *clusters;
   S32 clusterCount;
   const S32 *startCluster;
   S32 startClusterCount;
   const S32 *firstVerts;
   S32 firstVertCount;
   const S32 *numVerts;
   S32 numVertCount;
   const S32 *firstTVerts;
   S32 firstTVertCount;
   bool alwaysWriteDepth;

private:
   bool clustersFit() const;
};
