/*
 * Deforms a mesh by weighted bones, then hands it to TSMesh as an ordinary mesh. assemble takes
 * the rest pose and pair lists from the shape stream and checks their indices, so updateSkin can
 * index vertices and bones without tests. render, renderShadow and buildPolyList run updateSkin
 * first, which poses the rest data with gShapeRenderState.nodeTransforms and points verts and
 * norms at the result. disassemble puts the file's arrays back while it writes. The bone scratch
 * array is shared by skin meshes, so updates must not overlap.
 */
#include "ts/tsSkinMesh.h"

#include "ts/tsShape.h"
#include "ts/tsShapeAlloc.h"
#include "ts/tsShapeRenderState.h"

#include <cstring>

namespace
{
   // The bone matrices of the update in progress.
   Vector<MatrixF> sBones;

   // Whether count values of wordsPerElement words of a mesh's own data are
   // left in the stream, or (shared) within its parent's count.
   bool countFits(S32 count, S32 wordsPerElement, bool own, S32 parentCount)
   {
      if (count < 0)
         return false;
      // The product is taken in 64 bits: 0x10000000 elements of 16 words would wrap to 0 in 32
      // bits and seem to fit. Shared data is bounded by the parent's count instead.
      return own ? gShapeAlloc.fits32(S64(count) * wordsPerElement) : count <= parentCount;
   }
}

TSSkinMesh::TSSkinMesh()
   : weights(nullptr),
     boneIndices(nullptr),
     vertexIndices(nullptr),
     weightCount(0),
     nodeIndices(nullptr),
     nodeIndexCount(0),
     initialTransforms(nullptr),
     boneCount(0),
     initialVerts(nullptr),
     initialNorms(nullptr),
     initialVertCount(0),
     mFileVerts(nullptr),
     mFileNorms(nullptr),
     mFileVertCount(0)
{
   meshType = SkinMeshType;
}

F32 TSSkinMesh::approximateInverseSqrt(F32 x)
{
   U32 bits;
   std::memcpy(&bits, &x, sizeof(bits));
   // Halving and negating the exponent gives a first guess, which the return line refines with one
   // Newton step. For x = 1 the guess is about 0.966 and the result about 0.998. x must be
   // positive.
   bits = 0x5F375A84u - (bits >> 1);
   F32 y;
   std::memcpy(&y, &bits, sizeof(y));
   return y * (1.5f - 0.5f * x * y * y);
}

void TSSkinMesh::updateSkin()
{
   const S32 n = initialVertCount;
   mSkinnedVerts.resize(U32(n));
   mSkinnedNorms.resize(U32(n));
   Point3F *outVerts = mSkinnedVerts.address();
   Point3F *outNorms = mSkinnedNorms.address();
   // This copy is the final position of vertices that no pair names, and of the whole mesh when
   // there are no node transforms or no pairs.
   for (S32 i = 0; i < n; i++)
   {
      outVerts[i] = initialVerts[i];
      outNorms[i] = initialNorms[i];
   }

   const ShapeRenderState &rs = gShapeRenderState;
   if (rs.nodeTransforms && weightCount > 0)
   {
      sBones.resize(U32(boneCount));
      for (S32 i = 0; i < boneCount; i++)
      {
         MatrixF &bone = sBones[U32(i)];
         const S32 node = nodeIndices[i];
         // A node outside this draw's transforms gives an identity bone, which leaves its vertices
         // at rest instead of reading past the array.
         if (node >= 0 && node < rs.nodeTransformCount)
         {
            bone = rs.nodeTransforms[node];
            bone.postMultiply(initialTransforms[i]);
         }
         else
            bone.identity();
      }
      // Every named vertex is cleared before any pair adds to it, so the
      // sums hold whatever the order of the pairs.
      for (S32 j = 0; j < weightCount; j++)
      {
         outVerts[vertexIndices[j]].set(0, 0, 0);
         outNorms[vertexIndices[j]].set(0, 0, 0);
      }
      // Consecutive pairs of one vertex sum locally and add once.
      const MatrixF *bones = sBones.address();
      for (S32 j = 0; j < weightCount;)
      {
         const S32 v = vertexIndices[j];
         const Point3F &rest = initialVerts[v];
         const Point3F &restNormal = initialNorms[v];
         F32 px = 0, py = 0, pz = 0, nx = 0, ny = 0, nz = 0;
         // Weights are used as they are, not divided by their sum: transformed x values 2 and 6
         // with weights 0.75 and 0.25 give 1.5 + 1.5 = 3. If a vertex's pairs are split, as in 5,
         // 5, 9, 5, the later run adds its share to the first.
         for (; j < weightCount && vertexIndices[j] == v; j++)
         {
            const F32 *m = bones[boneIndices[j]].m;
            const F32 w = weights[j];
            px += w * (m[0] * rest.x + m[1] * rest.y + m[2] * rest.z + m[3]);
            py += w * (m[4] * rest.x + m[5] * rest.y + m[6] * rest.z + m[7]);
            pz += w * (m[8] * rest.x + m[9] * rest.y + m[10] * rest.z + m[11]);
            nx += w * (m[0] * restNormal.x + m[1] * restNormal.y + m[2] * restNormal.z);
            ny += w * (m[4] * restNormal.x + m[5] * restNormal.y + m[6] * restNormal.z);
            nz += w * (m[8] * restNormal.x + m[9] * restNormal.y + m[10] * restNormal.z);
         }
         outVerts[v].addInPlace(Point3F(px, py, pz));
         outNorms[v].addInPlace(Point3F(nx, ny, nz));
      }
   }
   for (S32 i = 0; i < n; i++)
   {
      // Blending can shorten normals, so they are brought back to a length of about 1. Those of
      // length 0.1 or less stay as they are, which keeps zero away from the inverse root.
      const F32 squared = outNorms[i].lengthSquared();
      if (squared > 0.01f)
         outNorms[i].scaleInPlace(approximateInverseSqrt(squared));
   }
   // Resizing can move the arrays, so these pointers are set anew on each update; the mSkinned
   // vectors own the memory.
   verts = outVerts;
   norms = outNorms;
   vertCount = normCount = n;
}

void TSSkinMesh::render(S32 frame, S32 materialFrame, TSMaterialList *materials)
{
   updateSkin();
   TSMesh::render(frame, materialFrame, materials);
}

void TSSkinMesh::renderShadow(S32 frame, const MatrixF &projection, S32 dimension, U32 *bits,
                              TSMaterialList *materials)
{
   updateSkin();
   TSMesh::renderShadow(frame, projection, dimension, bits, materials);
}

bool TSSkinMesh::buildPolyList(S32 frame, AbstractPolyList *polyList, U32 &surfaceKey)
{
   updateSkin();
   return TSMesh::buildPolyList(frame, polyList, surfaceKey);
}

bool TSSkinMesh::castRay(S32, const Point3F &, const Point3F &, RayHit *) { return false; }

bool TSSkinMesh::buildConvexPlanes() { return false; }

void TSSkinMesh::computeBounds(const MatrixF &transform, Box3F &box, S32, Point3F *centerOut, F32 *radiusOut)
{
   // Bounds come from the rest vertices, so the current pose does not change them and no update is
   // needed first.
   computeVertexBounds(initialVerts, initialVertCount, transform, box, centerOut, radiusOut);
}

void TSSkinMesh::assemble(bool dropped)
{
   assembleStandard(dropped, false);
   TSShapeAlloc &alloc = gShapeAlloc;
   if (alloc.failed())
      return;
   // Kept because verts and norms are repointed at the rest pose below, while disassemble has to
   // write these.
   mFileVerts = verts;
   mFileNorms = norms;
   mFileVertCount = vertCount;

   const bool own = parentMesh < 0;
   static const SlotData none = SlotData();
   const SlotData &parent = own ? none : smSlots[U32(parentMesh)];
   auto shared = [&](S64 count, S32 words, const void *parentData) {
      return ownOrParentData(count, words, dropped, own, parentData, parent.copied);
   };

   initialVertCount = alloc.readS32();
   // Six words a vertex cover position and normal together, before either array is taken.
   if (!countFits(initialVertCount, 6, own, parent.vertCount))
   {
      alloc.fail();
      return;
   }
   initialVerts = static_cast<const Point3F *>(shared(initialVertCount, 3, parent.verts));
   initialNorms = static_cast<const Point3F *>(shared(initialVertCount, 3, parent.norms));
   // From version 22 on, one byte per vertex follows the normals. The full normals are already
   // taken, so the bytes are passed over.
   if (own && TSShape::shapeReadVersion >= 22)
      alloc.skip8(initialVertCount);

   boneCount = alloc.readS32();
   if (!countFits(boneCount, 16, own, parent.boneCount))
   {
      alloc.fail();
      return;
   }
   static_assert(sizeof(MatrixF) == 16 * 4, "a bone matrix is 16 words in the file");
   initialTransforms = static_cast<const MatrixF *>(shared(boneCount, 16, parent.initialTransforms));

   weightCount = alloc.readS32();
   // A pair is three words, held as three parallel arrays: vertex index, bone index and weight.
   if (!countFits(weightCount, 3, own, parent.weightCount))
   {
      alloc.fail();
      return;
   }
   vertexIndices = static_cast<const S32 *>(shared(weightCount, 1, parent.vertexIndices));
   boneIndices = static_cast<const S32 *>(shared(weightCount, 1, parent.boneIndices));
   weights = static_cast<const F32 *>(shared(weightCount, 1, parent.weights));

   nodeIndexCount = alloc.readS32();
   if (!countFits(nodeIndexCount, 1, own, parent.nodeIndexCount))
   {
      alloc.fail();
      return;
   }
   nodeIndices = static_cast<const S32 *>(shared(nodeIndexCount, 1, parent.nodeIndices));
   if (!alloc.checkGuards() || alloc.failed())
   {
      alloc.fail();
      return;
   }

   // Pairs inside the rest vertices and the bones, a node for every bone,
   // frames inside the skinned vertices.
   bool sound = framesFit(initialVertCount) && nodeIndexCount >= boneCount;
   // updateSkin uses these indices unchecked, so one bad pair fails the load. The node numbers are
   // tested in fitsShape, which is given the node count.
   for (S32 j = 0; sound && j < weightCount; j++)
      sound = vertexIndices[j] >= 0 && vertexIndices[j] < initialVertCount && boneIndices[j] >= 0 &&
              boneIndices[j] < boneCount;
   if (!sound)
   {
      alloc.fail();
      return;
   }

   // The rest pose until the first update; later meshes that share this
   // one's vertices share its rest vertices.
   verts = initialVerts;
   norms = initialNorms;
   vertCount = normCount = initialVertCount;
   if (smCurrentSlot >= 0 && U32(smCurrentSlot) < smSlots.size())
   {
      SlotData &slot = smSlots[U32(smCurrentSlot)];
      // Later meshes that name this one as parent have their counts checked against these and can
      // take their arrays from here.
      slot.initialTransforms = initialTransforms;
      slot.boneCount = boneCount;
      slot.vertexIndices = vertexIndices;
      slot.boneIndices = boneIndices;
      slot.weights = weights;
      slot.weightCount = weightCount;
      slot.nodeIndices = nodeIndices;
      slot.nodeIndexCount = nodeIndexCount;
   }
}

bool TSSkinMesh::fitsShape(S32 nodeCount, S64 materialCount) const
{
   // Covers the whole list, including entries past boneCount that updateSkin does not read.
   for (S32 i = 0; i < nodeIndexCount; i++)
      if (nodeIndices[i] < 0 || nodeIndices[i] >= nodeCount)
         return false;
   return TSMesh::fitsShape(nodeCount, materialCount);
}

void TSSkinMesh::disassemble()
{
   // The standard part as the file held it, then the skin part.
   const Point3F *skinnedVerts = verts, *skinnedNorms = norms;
   const S32 skinnedCount = vertCount;
   verts = mFileVerts;
   norms = mFileNorms;
   vertCount = normCount = mFileVertCount;
   // The flags word holds the flags alone; the kind is the type word.
   const U32 type = meshType;
   meshType &= ~U32(SkinMeshType);
   TSMesh::disassemble();
   meshType = type;
   verts = skinnedVerts;
   norms = skinnedNorms;
   vertCount = normCount = skinnedCount;

   TSShapeAlloc &alloc = gShapeAlloc;
   const bool own = parentMesh < 0;
   alloc.write32(U32(initialVertCount));
   // The order follows assemble. A mesh with a parent writes its counts alone, since the arrays
   // belong to the parent.
   if (own)
   {
      alloc.copyFrom32(initialVerts, U32(initialVertCount) * 3);
      alloc.copyFrom32(initialNorms, U32(initialVertCount) * 3);
      // These are the bytes assemble skips from version 22 on; they are written whatever version
      // was read.
      for (S32 i = 0; i < initialVertCount; i++)
         alloc.write8(encodeNormal(initialNorms[i]));
   }
   alloc.write32(U32(boneCount));
   if (own)
      alloc.copyFrom32(initialTransforms, U32(boneCount) * 16);
   alloc.write32(U32(weightCount));
   if (own)
   {
      alloc.copyFrom32(vertexIndices, U32(weightCount));
      alloc.copyFrom32(boneIndices, U32(weightCount));
      alloc.copyFrom32(weights, U32(weightCount));
   }
   alloc.write32(U32(nodeIndexCount));
   if (own)
      alloc.copyFrom32(nodeIndices, U32(nodeIndexCount));
   alloc.writeGuards();
}
