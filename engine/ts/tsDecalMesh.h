// TSDecalMesh: primitives laid over another mesh (its target), drawn with
// the target's vertices and normals and texture coordinates made by two
// planes per decal frame: s = S.w + S.x x + S.y y + S.z z, t likewise.
//
// It sits in the shape's mesh table like any mesh, but its only operation
// is render (frame = the target's mesh frame, material frame = the decal
// frame); every other one does nothing. Its primitives and indices use the
// standard fields, with the file's primitive words kept as they are (the
// decal's material is materialIndex).
//
// Invariants a caller must know:
// - Checked at load: every primitive inside the indices, the frames' start
//   primitives ascending inside the primitives, the material inside the
//   list (or none).
// - targetMesh is set by the shape instance (the target object's mesh of
//   the same object detail); without one, texture planes or indices, or
//   when an index lies past the target's frame, nothing is drawn.
//
// Decal data in the shape buffer, the whole record after its type word:
//   before v20: guard, 15 words skipped
//   32 primitive count p; per primitive 16: start, element count, 32:
//      material word
//   32 index count q; 16: q indices
//   before v20: 3 words skipped, guard
//   32 frame count f; f S32 start primitives
//   v19+: 4f F32 S planes (x, y, z, w), then 4f F32 T planes
//   32 material index; guard
#pragma once
#include "ts/tsMesh.h"

class TSDecalMesh : public TSMesh
{
public:
   TSDecalMesh();

   // The primitives of the decal frame over the target's frame.
   void render(S32 frame, S32 decalFrame, TSMaterialList *materials) override;

   void renderShadow(S32, const MatrixF &, S32, U32 *, TSMaterialList *) override {}
   bool buildPolyList(S32, AbstractPolyList *, U32 &) override { return false; }
   void addToFeatureSet(S32, const MatrixF &, const Point3F &, ConvexFeatureSet *) override {}
   void getSupportVertex(S32, const Point3F &, F32 &, Point3F &) override {}
   bool castRay(S32, const Point3F &, const Point3F &, RayHit *) override { return false; }
   void renderEnvironmentPass(S32, S32, TSMaterialList *) override {}
   void renderDetailPass(S32, S32, TSMaterialList *) override {}
   void renderSecondMapPass(S32, S32, TSMaterialList *) override {}
   void renderFog(S32, TSMaterialList *) override {}
   void renderOpaque(S32, TSMaterialList *) override {}
   void fillVertexBuffer(S32, S32, S32, TSMaterialList *) override {}
   void fillVertexBufferMerged(S32, S32, S32, S32, TSMaterialList *) override {}
   void renderFromVertexBuffer(S32, S32, TSMaterialList *) override {}
   bool buildConvexPlanes() override { return false; }
   void computeBounds(const MatrixF &transform, Box3F &box, S32 frame, Point3F *center, F32 *radius) override;
   S32 getPolyCount() override { return 0; }
   void assemble(bool dropped) override;
   void disassemble() override;
   bool fitsShape(S32 nodeCount, S64 materialCount) const override;

   TSMesh *targetMesh;
   const S32 *startPrimitive;
   S32 startPrimitiveCount;
   const Point4F *texGenS;
   S32 texGenSCount;
   const Point4F *texGenT;
   S32 texGenTCount;
   S32 materialIndex;
};
