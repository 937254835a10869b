// TSSkinMesh: a mesh whose vertices follow bones. Before each use its
// vertices and normals are made from its rest vertices, weighted by bone
// matrices taken from the node transforms of the instance being drawn
// (ShapeRenderState::nodeTransforms).
//
// Invariants a caller must know:
// - After assembly verts / norms are the rest vertices; updateSkin points
//   them at this mesh's own result arrays, valid until its next update (one
//   shape's meshes are shared by every instance, so the result is the last
//   drawn instance's pose).
// - Every vertex index of a weight pair lies inside the rest vertices,
//   every bone index inside the bones, every bone has a node index inside
//   the shape's nodes, and the frames fit the rest vertices (checked at load).
//
// Skin data in the shape buffer, after the standard mesh data (with a
// parent, only the counts: the arrays are the parent's):
//   32 rest vertex count n; 3n F32 vertices, 3n F32 normals; v22+ 8: n
//      encoded normals (skipped)
//   32 bone count b; 16b F32 (one row-major matrix per bone: mesh space
//      into the bone's space at rest)
//   32 weight-pair count w; w S32 vertex indices, w S32 bone indices, w F32
//      weights
//   32 node-index count k; k S32 node indices (the node moving each bone)
//   guard
#pragma once
#include "ts/tsMesh.h"

class TSSkinMesh : public TSMesh
{
public:
   TSSkinMesh();

   // Recomputes verts and norms from the current node transforms: every
   // vertex that a pair names is the weighted sum of its bones' images of
   // its rest place (pairs of one vertex need not be consecutive); a vertex
   // no pair names stays at rest; normals longer than 0.1 are normalised.
   // Without node transforms every vertex is at rest; a bone whose node has
   // no transform takes its rest matrix.
   void updateSkin();

   void render(S32 frame, S32 materialFrame, TSMaterialList *materials) override;
   void renderShadow(S32 frame, const MatrixF &projection, S32 dimension, U32 *bits,
                     TSMaterialList *materials) override;
   bool buildPolyList(S32 frame, AbstractPolyList *polyList, U32 &surfaceKey) override;
   bool castRay(S32 frame, const Point3F &start, const Point3F &end, RayHit *hit) override;
   bool buildConvexPlanes() override;
   // Bounds of every rest vertex under the transform (the frame is ignored).
   void computeBounds(const MatrixF &transform, Box3F &box, S32 frame, Point3F *center, F32 *radius) override;
   void assemble(bool dropped) override;
   void disassemble() override;
   bool fitsShape(S32 nodeCount, S64 materialCount) const override;

   // 1 / sqrt(x) by the bit-pattern estimate and one Newton step.
   static F32 approximateInverseSqrt(F32 x);

   const F32 *weights;
   const S32 *boneIndices;
   const S32 *vertexIndices;
   S32 weightCount;
   const S32 *nodeIndices;
   S32 nodeIndexCount;
   const MatrixF *initialTransforms;
   S32 boneCount;
   const Point3F *initialVerts;
   const Point3F *initialNorms;
   S32 initialVertCount;

private:
   // The standard part's own vertex arrays as the file held them (written
   // back by disassemble).
   const Point3F *mFileVerts;
   const Point3F *mFileNorms;
   S32 mFileVertCount;
   Vector<Point3F> mSkinnedVerts;
   Vector<Point3F> mSkinnedNorms;
};
