// TSMesh: the geometry of one object at one object detail of a shape, and
// the geometric questions that collision and tools ask of it.
//
// A mesh holds one or more frames of vertices (vertsPerFrame each, one after
// the other) with a normal per vertex, texture coordinates (set 1, one frame
// per material frame) and drawing primitives over a shared index array.
// Meshes are built by assembleMesh inside their shape's one memory block and
// may share the vertex, normal and texture-coordinate arrays of an earlier
// mesh slot (their parent); the shape destroys them but never frees them.
// Assembly checks the mesh against the file: a parent is an earlier slot,
// every primitive lies inside the indices, every index and merge index
// inside one frame, the frames inside the vertices and enough texture
// coordinates for every material frame; a mesh that fails sets the shape
// buffer's failure flag. Skinned (TSSkinMesh), decal (TSDecalMesh) and
// sorted (TSSortedMesh) meshes extend it and read their own data after it.
//
// Standard mesh data in the shape buffer (after its type word; 32 / 16 / 8
// = stream):
//   guard; 32 frame count, material-frame count, parent (S32); bounds (6
//   F32), centre (3 F32), radius (S32, rounded toward zero)
//   32 vertex count n, and with no parent 3n F32
//   32 texture-coordinate count m, and with no parent 2m F32
//   with no parent: 32 3n F32 normals; v22+ 8: n encoded normals (skipped)
//   32 primitive count p; 16 p (start, element count); 32 p material words
//   32 index count; 16 the indices
//   32 merge-index count; 16 the merge indices
//   32 vertices per frame; 32 flags (OR'ed into meshType); guard
#pragma once
#include "core/tVector.h"
#include "math/mathBox.h"
#include "math/mathMatrix.h"
#include "math/mathPoint.h"
#include "platform/types.h"

class AbstractPolyList;
class ConvexFeatureSet;
class TSMaterialList;
struct RayHit;

struct TSDrawPrimitive
{
   enum
   {
      Triangles = 0,
      Strip = 1u << 30,
      Fan = 2u << 30,
      TypeMask = 3u << 30,
      NoMaterial = 1u << 28,
      MaterialMask = (1u << 28) - 1,
   };
   U16 start;
   U16 elementCount;
   U32 matIndex;
};
static_assert(sizeof(TSDrawPrimitive) == 8, "a primitive is 8 bytes");

class TSMesh
{
public:
   enum
   {
      StandardMeshType = 0,
      SkinMeshType = 1,
      DecalMeshType = 2,
      SortedMeshType = 3,
      TypeMask = (1u << 28) - 1,
      Billboard = 1u << 31,
      BillboardZAxis = 1u << 29,
      UseEncodedNormals = 1u << 28,
   };

   struct TexCoordSet
   {
      S32 set;
      const Point2F *coords;
      U32 count;
   };

   TSMesh();
   virtual ~TSMesh();

   // The factory of the shape reader: builds the mesh of the type (standard,
   // skin, decal or sorted) from the shape buffer into the block (or into a
   // dummy of its kind while counting or when dropped). Null for any other
   // type; nothing is then read.
   static TSMesh *assembleMesh(U32 type, bool dropped);

   // The mesh against the shape it was read into: every primitive's
   // material inside the material list (or none), and what the other kinds
   // index (skin node indices). False refuses the file.
   virtual bool fitsShape(S32 nodeCount, S64 materialCount) const;

   // Rasterises the frame into a dimension x dimension 1-bit mask: x from
   // row 0 of the projection, y from row 2, clamped into the mask. Nothing
   // for a mesh without vertices or primitives, or whose first primitive's
   // material is translucent.
   virtual void renderShadow(S32 frame, const MatrixF &projection, S32 dimension, U32 *bits,
                             TSMaterialList *materials);
   virtual bool buildPolyList(S32 frame, AbstractPolyList *polyList, U32 &surfaceKey);
   virtual void addToFeatureSet(S32 frame, const MatrixF &transform, const Point3F &scale,
                                ConvexFeatureSet *features);
   // Replaces best and point with the frame's vertex of the largest dot
   // product with the direction when it is strictly above best.
   virtual void getSupportVertex(S32 frame, const Point3F &direction, F32 &best, Point3F &point);
   virtual bool castRay(S32 frame, const Point3F &start, const Point3F &end, RayHit *hit);

   // Drawing (tsMeshRender.cpp), through the shared ShapeRenderState between
   // beginMaterials and endMaterials. A frame or material frame outside the
   // mesh draws nothing.
   virtual void render(S32 frame, S32 materialFrame, TSMaterialList *materials);
   virtual void renderEnvironmentPass(S32 frame, S32 materialFrame, TSMaterialList *materials);
   virtual void renderDetailPass(S32 frame, S32 materialFrame, TSMaterialList *materials);
   virtual void renderSecondMapPass(S32 frame, S32 materialFrame, TSMaterialList *materials);
   virtual void renderFog(S32 frame, TSMaterialList *materials);
   // Positions only, the primitives of opaque, non-additive materials.
   virtual void renderOpaque(S32 frame, TSMaterialList *materials);
   // The vertex-buffer path (GL vertex-buffer extension, format 0x8703).
   virtual void fillVertexBuffer(S32 buffer, S32 frame, S32 materialFrame, TSMaterialList *materials);
   virtual void fillVertexBufferMerged(S32 buffer, S32 count, S32 frame, S32 materialFrame, TSMaterialList *materials);
   virtual void renderFromVertexBuffer(S32 frame, S32 unused, TSMaterialList *materials);

   static void beginMaterials();
   static void endMaterials();
   // Makes the material of the index word current (see ShapeRenderState).
   static void setMaterial(U32 materialIndex, TSMaterialList *materials);
   static void setFade(F32 fade);
   static void clearFade();
   static void beginEnvironmentPass();
   static void endEnvironmentPass();
   static void beginDetailPass();
   static void endDetailPass();
   static void beginSecondMapPass();
   static void endSecondMapPass();

   // Scratch storage of the detail-merge morph, sized by the instance to its
   // shape's vertex-slot total (TSShapeInstance::setStatics).
   static void growMergeScratch(S32 vertexCount);
   static void freeMergeScratch();
   virtual bool buildConvexPlanes();
   // Frame -1: every frame's vertices.
   virtual void computeBounds(const MatrixF &transform, Box3F &box, S32 frame, Point3F *center, F32 *radius);
   virtual S32 getPolyCount();
   virtual void assemble(bool dropped);
   // Writes the mesh through the write side of the shape buffer, in the
   // layout it was read from (version 22 and later: with encoded normals).
   virtual void disassemble();

   bool getTexCoordSet(S32 set, const Point2F **coords, U32 *count) const;
   bool addTexCoordSet(S32 set, const Point2F *coords, U32 count);

   // The closest entry of the encoded-normal table (largest dot product,
   // the first on ties).
   static U8 encodeNormal(const Point3F &normal);
   static const Point3F &decodeNormal(U8 code);
   static void computeVertexBounds(const Point3F *points, S32 count, const MatrixF &transform, Box3F &box,
                                   Point3F *center, F32 *radius);

   // Per-slot records of the meshes read so far (sized and cleared by the
   // shape reader) through which later meshes share their parent's arrays.
   struct SlotData
   {
      const Point3F *verts;
      const Point2F *texCoords;
      const Point3F *norms;
      S32 vertCount;
      S32 texCoordCount;
      bool copied;
      // Skin meshes also share their bones, weight pairs and node indices.
      const MatrixF *initialTransforms;
      S32 boneCount;
      const S32 *vertexIndices;
      const S32 *boneIndices;
      const F32 *weights;
      S32 weightCount;
      const S32 *nodeIndices;
      S32 nodeIndexCount;
   };
   static Vector<SlotData> smSlots;
   static S32 smCurrentSlot;
   // "$pref::TS::UseTriangles", read once per shape.
   static bool smUseTriangles;

   U32 meshType;
   Box3F bounds;
   Point3F center;
   F32 radius;
   S32 parentMesh;
   S32 frameCount;
   S32 materialFrameCount;
   S32 vertsPerFrame;
   const Point3F *verts;
   S32 vertCount;
   const Point3F *norms;
   S32 normCount;
   TSDrawPrimitive *primitives;
   S32 primitiveCount;
   const U8 *encodedNorms;
   S32 encodedNormCount;
   U16 *indices;
   S32 indexCount;
   const U16 *mergeIndices;
   S32 mergeIndexCount;
   Vector<TexCoordSet> texCoordSets;
   Vector<Point3F> planeNormals;
   Vector<F32> planeConstants;
   Vector<U32> planeMaterials;
   S32 planesPerFrame;
   S32 vertexBufferBase;

protected:
   // The standard part of the mesh data. Without checkFrames the frames are
   // not compared with the vertices (a skin draws its skinned vertices and
   // checks its frames against those itself).
   void assembleStandard(bool dropped, bool checkFrames);
   // Whether the frames fit a vertex count (and the material frames the
   // texture coordinates).
   bool framesFit(S64 vertexCount) const;
   // Data of count elements of wordsPerElement 32-bit values: the mesh's own
   // from the stream (copied into the block unless dropped), or its
   // parent's: shared when the parent was kept, else copied into the block.
   static const void *ownOrParentData(S64 count, S32 wordsPerElement, bool dropped, bool own,
                                      const void *parentData, bool parentCopied);

   // Drawing helpers shared by the mesh kinds (tsMeshRender.cpp).
   // Points the vertex, normal and texture-coordinate arrays (base unit and
   // the units of detail mode 5/6 and second-map mode 14) at the arrays.
   static void bindArrays(const Point3F *positions, const Point3F *normals, const Point2F *coords,
                          const Point2F *secondCoords);
   // Draws primitives first .. end - 1, making each one's material current
   // when it differs; with writeDepth, depth writes go back on after each
   // material change.
   void drawPrimitives(S32 first, S32 end, TSMaterialList *materials, bool writeDepth) const;
   static void drawPrimitive(const TSDrawPrimitive &primitive, const U16 *indices);
   static void lockArrays(S32 count);
   static void unlockArrays();

   struct Triangle
   {
      U32 a, b, c;
      U32 material;
   };
   // Every drawn triangle of the primitives: strips decomposed with their
   // winding kept and degenerate ones dropped, lists three by three.
   void collectTriangles(Vector<Triangle> &out) const;
   const Point3F *frameVerts(S32 frame) const;
   // The arrays a frame draws from: positions, normals (decoded when the
   // mesh uses encoded normals) and set-1 coordinates of the material frame,
   // with the detail-merge morph applied when the instance asks for it.
   // False when the frame or material frame lies outside the mesh.
   bool prepareFrameArrays(S32 frame, S32 materialFrame, const Point3F **positions, const Point3F **normals,
                           const Point2F **coords);
   // Second-set coordinates of the material frame (set 1 without a set 2).
   const Point2F *secondSetCoords(S32 materialFrame) const;

public:
   // Turns the modelview to face the viewer when the mesh is a billboard
   // (about its z axis with BillboardZAxis), scaled by the object scale.
   void applyBillboard() const;

private:
   TSMesh(const TSMesh &) = delete;
   TSMesh &operator=(const TSMesh &) = delete;
};
