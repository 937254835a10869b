/*
 * Builds a shape's meshes from the shape buffer, writes them back, and computes bounds, encoded
 * normals and triangles from the loaded arrays. assembleMesh picks the kind, buildMesh places the
 * object, and its assemble then reads the data through the shared gShapeAlloc in stream order. The
 * same reading code serves the counting pass, which has no destination block, and the filling
 * pass, so both must reserve the same room in the same order. The static slot records and the
 * triangle preference have to be set before a mesh is assembled. Errors are reported through the
 * allocator's failure flag and can leave a mesh half filled.
 */
#include "ts/tsMesh.h"

#include "math/mathBits.h"
#include "platform/platformAssert.h"
#include "platform/platformMemory.h"
#include "ts/tsDecalMesh.h"
#include "ts/tsEncodedNormalTable.h"
#include "ts/tsShape.h"
#include "ts/tsShapeAlloc.h"
#include "ts/tsSkinMesh.h"
#include "ts/tsSortedMesh.h"

#include <cmath>
#include <new>

Vector<TSMesh::SlotData> TSMesh::smSlots;
// A parent index must lie below this value, so it has to advance with the meshes as they are read.
S32 TSMesh::smCurrentSlot = 0;
bool TSMesh::smUseTriangles = false;

namespace
{
   // Triangle t of a strip, every other one turned so that all keep the
   // strip's winding; false for a degenerate one (two equal corners).
   bool stripTriangle(const U16 *list, U32 t, U32 *a, U32 *b, U32 *c)
   {
      *a = (t & 1) ? list[t + 1] : list[t];
      *b = (t & 1) ? list[t] : list[t + 1];
      *c = list[t + 2];
      // The corners are compared as indices, not positions. For the strip 4 5 6 7, triangle 0 is 4
      // 5 6 and triangle 1 is 6 5 7; the swap of the first two keeps the facing.
      return *a != *b && *b != *c && *a != *c;
   }

   // The primitives and indices as the file holds them.
   struct SourcePrimitives
   {
      // Two values per primitive: primitive i has its start at 2 * i and its count at 2 * i + 1.
      const U16 *pairs; // start, element count
      const U32 *materials;
      S32 count;
      const U16 *indices;
   };

   // Turns the file's primitives into the drawn ones; with no output arrays
   // it only counts.
   class PrimitiveConverter
   {
   public:
      // Arrays passed here must have the sizes found by an earlier counting run over the same
      // source with the same triangles setting.
      PrimitiveConverter(TSDrawPrimitive *prims, U16 *indices) : mPrims(prims), mIndices(indices) {}

      // With triangles set, strips are broken up and neighbouring primitives of one material merge
      // into a single list. Otherwise each primitive is copied with its type kept. The source must
      // already be checked, since starts and counts are used here as they come.
      void run(const SourcePrimitives &source, bool triangles)
      {
         for (S32 i = 0; i < source.count; i++)
         {
            const U32 start = source.pairs[2 * i];
            const U32 count = source.pairs[2 * i + 1];
            const U32 word = source.materials[i];
            const U16 *list = source.indices + start;
            const bool strip = (word & TSDrawPrimitive::TypeMask) != TSDrawPrimitive::Triangles;
            if (triangles)
            {
               // One triangle list per run of primitives of one material.
               const U32 material = word & ~U32(TSDrawPrimitive::TypeMask);
               // The loops test t + 2 < count because count - 2 would wrap around for an unsigned
               // count of 0 or 1.
               if (!strip)
                  for (U32 t = 0; t + 2 < count; t += 3)
                     addTriangle(list[t], list[t + 1], list[t + 2], material);
               else
                  for (U32 t = 0, a, b, c; t + 2 < count; t++)
                     if (stripTriangle(list, t, &a, &b, &c))
                        addTriangle(U16(a), U16(b), U16(c), material);
               // The open primitive is left open here, so the next source primitive can extend it
               // if its material is the same.
               continue;
            }
            mOpen = false;
            // Indices beyond the last whole triangle are cut: a list of 8 is copied as 6. A list
            // of fewer than 3 still yields a primitive, with no elements.
            if (!strip)
               copy(list, count - count % 3, word);
            else if (count >= MinimumStripSize + 2)
               copy(list, count, word);
            // A shorter strip has no triangle once the minimum strip size
            // is 1, so nothing is collected for it.
         }
      }

      S64 primitiveCount() const { return mPrimCount; }
      S64 indexCount() const { return mIndexCount; }
      // Starts and counts are unsigned 16-bit in the drawn primitives.
      bool fits() const { return mFits && mIndexCount <= S64(U16_MAX) + 1; }

   private:
      enum
      {
         // With the 2 added in run, a strip needs at least 3 elements to be kept, so a kept
         // strip's element count less 2 is at least 1.
         MinimumStripSize = 1
      };

      // Starts a primitive at the current end of the indices. Its element count begins at 0 and is
      // brought up to date by grow, so open must come before grow.
      void open(U32 material)
      {
         if (mPrims)
         {
            TSDrawPrimitive &prim = mPrims[mPrimCount];
            prim.start = U16(mIndexCount);
            prim.elementCount = 0;
            prim.matIndex = material;
         }
         mOpenCount = 0;
         mOpenMaterial = material;
         mOpen = true;
         mPrimCount++;
      }

      // Must run before the elements are pushed: the start is worked out as mIndexCount -
      // mOpenCount, which holds only while both have advanced equally.
      void grow(S64 elements)
      {
         // Start and count must each be at most 65535. A merged list can thus hold 21845 triangles
         // (65535 elements); one more makes 65538 and clears mFits, which stays cleared for the
         // rest of the run.
         if (mIndexCount - mOpenCount > S64(U16_MAX) || mOpenCount + elements > S64(U16_MAX))
            mFits = false;
         mOpenCount += elements;
         if (mPrims && mFits)
            mPrims[mPrimCount - 1].elementCount = U16(mOpenCount);
      }

      void push(U16 index)
      {
         // After a misfit the counting goes on but nothing more is written, which keeps the output
         // inside its array.
         if (mIndices && mFits)
            mIndices[mIndexCount] = index;
         mIndexCount++;
      }

      void addTriangle(U16 a, U16 b, U16 c, U32 material)
      {
         if (!mOpen || material != mOpenMaterial)
            open(material);
         grow(3);
         push(a);
         push(b);
         push(c);
      }

      // Writes one closed primitive, keeping the whole material word with its type bits, so that a
      // following triangle cannot be appended to it.
      void copy(const U16 *list, U32 count, U32 word)
      {
         open(word);
         grow(count);
         for (U32 i = 0; i < count; i++)
            push(list[i]);
         mOpen = false;
      }

      TSDrawPrimitive *mPrims;
      U16 *mIndices;
      // The totals are 64-bit so that a source too large for the 16-bit fields is still counted
      // correctly and can then be refused by fits.
      S64 mPrimCount = 0;
      S64 mIndexCount = 0;
      // Elements in the open primitive so far, not the number of open primitives.
      S64 mOpenCount = 0;
      U32 mOpenMaterial = 0;
      bool mOpen = false;
      bool mFits = true;
   };

   // Data already stepped over in its stream, copied into the block unless
   // the mesh is dropped (or the block is still being counted).
   const void *keepInBlock(const void *source, S64 count, S64 width, bool dropped)
   {
      // The caller gets the pointer into the source data, and no room is reserved.
      if (dropped)
         return source;
      // The reservation is made while counting too, so that the block's size includes this data;
      // with no room returned, the source pointer is handed back.
      void *room = gShapeAlloc.reserveBlock8(count * width);
      if (room && count > 0)
         memCopy(room, source, dsize_t(count * width));
      return room ? room : source;
   }

   // Builds a mesh of the kind from the buffer: in the block, or (counting,
   // or dropped, when it takes no room) in the kind's dummy.
   template <class Kind>
   TSMesh *buildMesh(bool dropped)
   {
      TSShapeAlloc &alloc = gShapeAlloc;
      Kind *mesh;
      if (dropped || !alloc.getDestination())
      {
         // There is one dummy per kind, so the returned mesh lasts only until the next mesh of
         // that kind is built this way.
         static Kind dummy;
         alloc.setMultiplier(dropped ? 0 : 1);
         // The object's own size has to be reserved here as well, or the counted block would be
         // too small for the pass that constructs the mesh in it.
         alloc.reserveAligned(sizeof(Kind), alignof(Kind));
         // Rebuilding the dummy clears what the previous mesh left, such as flag bits, which
         // assembly only ORs into meshType.
         dummy.~Kind();
         mesh = new (&dummy) Kind;
      }
      else
         mesh = new (alloc.reserveAligned(sizeof(Kind), alignof(Kind))) Kind;
      alloc.setMultiplier(dropped ? 0 : 1);
      mesh->assemble(dropped);
      // Back to 1, so that a dropped mesh does not stop later reservations from being counted.
      alloc.setMultiplier(1);
      return mesh;
   }
}

const void *TSMesh::ownOrParentData(S64 count, S32 wordsPerElement, bool dropped, bool own, const void *parentData,
                                    bool parentCopied)
{
   TSShapeAlloc &alloc = gShapeAlloc;
   if (own)
   {
      if (dropped)
         return alloc.skip32(count * wordsPerElement);
      return alloc.copyToBlock32(count * wordsPerElement, true);
   }
   if (parentCopied)
      return parentData;
   // The words become bytes here: 10 vertices of 3 words are 10 elements of 12 bytes, 120 bytes in
   // all.
   return keepInBlock(parentData, count, S64(wordsPerElement) * 4, dropped);
}

// A new mesh has no parent and no data. meshType needs its starting value because the flags from
// the file are OR'ed into it.
TSMesh::TSMesh()
   : meshType(StandardMeshType),
     bounds(0, 0, 0, 0, 0, 0),
     center(0, 0, 0),
     radius(0.0f),
     parentMesh(-1),
     frameCount(0),
     materialFrameCount(0),
     vertsPerFrame(0),
     verts(nullptr),
     vertCount(0),
     norms(nullptr),
     normCount(0),
     primitives(nullptr),
     primitiveCount(0),
     encodedNorms(nullptr),
     encodedNormCount(0),
     indices(nullptr),
     indexCount(0),
     mergeIndices(nullptr),
     mergeIndexCount(0),
     planesPerFrame(0),
     vertexBufferBase(0)
{
}

TSMesh::~TSMesh() = default;

TSMesh *TSMesh::assembleMesh(U32 type, bool dropped)
{
   // The type must be the bare kind: a word that also carries a flag such as Billboard matches no
   // case and gives null.
   switch (type)
   {
   case StandardMeshType:
      return buildMesh<TSMesh>(dropped);
   case SkinMeshType:
      return buildMesh<TSSkinMesh>(dropped);
   case DecalMeshType:
      return buildMesh<TSDecalMesh>(dropped);
   case SortedMeshType:
      return buildMesh<TSSortedMesh>(dropped);
   default:
      return nullptr;
   }
}

void TSMesh::assemble(bool dropped) { assembleStandard(dropped, true); }

bool TSMesh::framesFit(S64 vertexCount) const
{
   const Point2F *coords = nullptr;
   U32 coordCount = 0;
   getTexCoordSet(1, &coords, &coordCount);
   // Without a set 1 the count stays 0, so material frames with vertices are refused. The products
   // are taken in 64 bits, as two large 32-bit counts from a file could overflow.
   return S64(frameCount) * vertsPerFrame <= vertexCount && S64(materialFrameCount) * vertsPerFrame <= S64(coordCount);
}

bool TSMesh::fitsShape(S32, S64 materialCount) const
{
   for (S32 p = 0; p < primitiveCount; p++)
   {
      const U32 word = primitives[p].matIndex;
      // The type bits are masked off before the comparison: a strip word 0x40000005 names material
      // 5 and needs a list of at least 6. The node count plays no part for a standard mesh.
      if (!(word & TSDrawPrimitive::NoMaterial) && S64(word & TSDrawPrimitive::MaterialMask) >= materialCount)
         return false;
   }
   return true;
}

// Reads must follow the stream's order exactly, since each one moves the position for the next.
// Every early return has set the failure flag, or found it set, and leaves the remaining members
// as they were.
void TSMesh::assembleStandard(bool dropped, bool checkFrames)
{
   TSShapeAlloc &alloc = gShapeAlloc;
   if (!alloc.checkGuards())
   {
      alloc.fail();
      return;
   }
   frameCount = alloc.readS32();
   materialFrameCount = alloc.readS32();
   parentMesh = alloc.readS32();
   bounds.min.x = alloc.readF32();
   bounds.min.y = alloc.readF32();
   bounds.min.z = alloc.readF32();
   bounds.max.x = alloc.readF32();
   bounds.max.y = alloc.readF32();
   bounds.max.z = alloc.readF32();
   center.x = alloc.readF32();
   center.y = alloc.readF32();
   center.z = alloc.readF32();
   // The file holds a whole number, so a radius of 7.9 written by disassemble comes back as 7.
   radius = F32(alloc.readS32());

   const bool own = parentMesh < 0;
   const SlotData *parent = nullptr;
   if (!own)
   {
      // Only an earlier slot can be a parent; a mesh naming itself or a later one is refused
      // before its record is used. The second test keeps the index inside the vector.
      if (parentMesh >= smCurrentSlot || U32(parentMesh) >= smSlots.size())
      {
         alloc.fail();
         return;
      }
      parent = &smSlots[U32(parentMesh)];
   }

   vertCount = alloc.readS32();
   // A child may use fewer vertices than its parent but not more, as it reads the parent's array.
   // For own data the stream must hold 3 words per vertex before any of it is taken.
   if (vertCount < 0 || (!own && vertCount > parent->vertCount) || (own && !alloc.fits32(S64(vertCount) * 3)))
   {
      alloc.fail();
      return;
   }
   verts = static_cast<const Point3F *>(
      ownOrParentData(vertCount, 3, dropped, own, own ? nullptr : parent->verts, own ? false : parent->copied));

   const S32 texCoordCount = alloc.readS32();
   if (texCoordCount < 0 || (!own && texCoordCount > parent->texCoordCount) ||
       (own && !alloc.fits32(S64(texCoordCount) * 2)))
   {
      alloc.fail();
      return;
   }
   const Point2F *texCoords = static_cast<const Point2F *>(ownOrParentData(
      texCoordCount, 2, dropped, own, own ? nullptr : parent->texCoords, own ? false : parent->copied));
   // Cleared first because addTexCoordSet refuses a set number that is already present.
   texCoordSets.clear();
   addTexCoordSet(1, texCoords, U32(texCoordCount));

   // Tested again because the stream has moved on past the vertices and texture coordinates since
   // the first test.
   if (own && !alloc.fits32(S64(vertCount) * 3))
   {
      alloc.fail();
      return;
   }
   norms = static_cast<const Point3F *>(
      ownOrParentData(vertCount, 3, dropped, own, own ? nullptr : parent->norms, own ? false : parent->copied));
   normCount = vertCount;
   // The codes are stepped over to keep the stream in step. The full normals are used instead, and
   // disassemble works out the codes anew when none are held.
   if (own && TSShape::shapeReadVersion >= 22)
      alloc.skip8(vertCount);
   encodedNorms = nullptr;
   encodedNormCount = 0;

   // From here to the failed() test only counts and pointers are gathered; nothing behind the
   // pointers is read until that test has passed.
   const S32 sourcePrimitives = alloc.readS32();
   const U16 *pairs = reinterpret_cast<const U16 *>(alloc.skip16(S64(sourcePrimitives) * 2));
   const U32 *words = reinterpret_cast<const U32 *>(alloc.skip32(sourcePrimitives));
   const S32 sourceIndexCount = alloc.readS32();
   const U16 *sourceIndices = reinterpret_cast<const U16 *>(alloc.skip16(sourceIndexCount));
   const S32 mergeCount = alloc.readS32();
   const U16 *mergeValues = reinterpret_cast<const U16 *>(alloc.skip16(mergeCount));
   vertsPerFrame = alloc.readS32();
   meshType |= alloc.readU32();
   if (alloc.failed())
      return;

   // The mesh against itself: frames inside the vertices, texture
   // coordinates for every material frame, primitives inside the indices,
   // indices and merge indices inside one frame.
   bool sound = frameCount >= 0 && materialFrameCount >= 0 && vertsPerFrame >= 0 && mergeCount <= vertsPerFrame &&
                (!checkFrames || framesFit(vertCount));
   // A primitive starting at 10 with 6 elements needs at least 16 indices. Each loop also tests
   // sound, so checking stops at the first fault and the later loops are passed over.
   for (S32 i = 0; sound && i < sourcePrimitives; i++)
      sound = S64(pairs[2 * i]) + pairs[2 * i + 1] <= sourceIndexCount;
   // Indices are relative to a frame, not to the whole vertex array, so the same primitives can
   // draw every frame.
   for (S32 i = 0; sound && i < sourceIndexCount; i++)
      sound = sourceIndices[i] < vertsPerFrame;
   for (S32 i = 0; sound && i < mergeCount; i++)
      sound = mergeValues[i] < vertsPerFrame;
   if (!sound)
   {
      alloc.fail();
      return;
   }

   // Primitives: counted, room reserved, then written into it.
   const SourcePrimitives source = {pairs, words, sourcePrimitives, sourceIndices};
   // A local copy, so that falling back to strips affects this mesh alone.
   bool triangles = smUseTriangles;
   PrimitiveConverter counter(nullptr, nullptr);
   counter.run(source, triangles);
   if (triangles && !counter.fits())
   {
      // Triangles would not fit the 16-bit starts and counts: keep the strips.
      triangles = false;
      // A fresh counter is needed, since the old one keeps its totals and its cleared mFits.
      counter = PrimitiveConverter(nullptr, nullptr);
      counter.run(source, triangles);
   }
   if (!counter.fits())
   {
      alloc.fail();
      return;
   }
   // The casts lose nothing: fits limits the indices to 65536, and the primitives number at most
   // one per source primitive or one per triangle.
   primitiveCount = S32(counter.primitiveCount());
   indexCount = S32(counter.indexCount());
   // A drawn primitive is 8 bytes, hence two 32-bit words each.
   primitives = static_cast<TSDrawPrimitive *>(alloc.reserveBlock32(primitiveCount * 2));
   indices = static_cast<U16 *>(alloc.reserveBlock16(indexCount));
   // An odd number of 16-bit indices would leave the block off a 32-bit boundary for whatever is
   // reserved next.
   alloc.alignBlock32();
   if (primitives && indices && !dropped)
   {
      PrimitiveConverter writer(primitives, indices);
      writer.run(source, triangles);
   }
   else if (!alloc.getDestination() || dropped)
   {
      // The counts stay set although the arrays are gone, so the primitives of such a mesh must
      // not be walked.
      primitives = nullptr;
      indices = nullptr;
   }

   mergeIndexCount = mergeCount;
   mergeIndices = static_cast<const U16 *>(keepInBlock(mergeValues, mergeCount, 2, dropped));
   alloc.alignBlock32();

   // The closing guard matches only if everything before it was read at its right length, which
   // catches a reader out of step with the data.
   if (!alloc.checkGuards())
      alloc.fail();
}

// The order must mirror assembleStandard. The drawn primitives are written, not those of the
// original file, so a mesh converted to triangles is saved as triangles.
void TSMesh::disassemble()
{
   TSShapeAlloc &alloc = gShapeAlloc;
   const bool own = parentMesh < 0;
   alloc.writeGuards();
   alloc.write32(U32(frameCount));
   alloc.write32(U32(materialFrameCount));
   alloc.write32(U32(parentMesh));
   // Six values in one copy rely on the box holding its minimum and then its maximum with nothing
   // between them.
   alloc.copyFrom32(&bounds, 6);
   alloc.copyFrom32(&center, 3);
   alloc.write32(U32(truncateToS32(radius)));
   alloc.write32(U32(vertCount));
   if (own)
      alloc.copyFrom32(verts, U32(vertCount) * 3);
   const Point2F *coords = nullptr;
   U32 coordCount = 0;
   getTexCoordSet(1, &coords, &coordCount);
   // The count is written for a child too, because the reader expects it either way; only the
   // arrays are left to the parent.
   alloc.write32(coordCount);
   if (own)
   {
      alloc.copyFrom32(coords, coordCount * 2);
      alloc.copyFrom32(norms, U32(vertCount) * 3);
      // Held codes are used only when there is one for each vertex; otherwise each is computed
      // from the full normal.
      const bool stored = (meshType & UseEncodedNormals) && encodedNorms && encodedNormCount == vertCount;
      for (S32 i = 0; i < vertCount; i++)
         alloc.write8(stored ? encodedNorms[i] : encodeNormal(norms[i]));
   }
   alloc.write32(U32(primitiveCount));
   for (S32 i = 0; i < primitiveCount; i++)
   {
      alloc.write16(primitives[i].start);
      alloc.write16(primitives[i].elementCount);
   }
   // A second loop, because the layout has all the start and count pairs first and then all the
   // material words.
   for (S32 i = 0; i < primitiveCount; i++)
      alloc.write32(primitives[i].matIndex);
   alloc.write32(U32(indexCount));
   alloc.copyFrom16(indices, U32(indexCount));
   alloc.write32(U32(mergeIndexCount));
   alloc.copyFrom16(mergeIndices, U32(mergeIndexCount));
   alloc.write32(U32(vertsPerFrame));
   alloc.write32(meshType);
   alloc.writeGuards();
}

// On a miss the outputs are left untouched, so callers set their own defaults beforehand.
bool TSMesh::getTexCoordSet(S32 set, const Point2F **coords, U32 *count) const
{
   for (const TexCoordSet &entry : texCoordSets)
      if (entry.set == set)
      {
         *coords = entry.coords;
         *count = entry.count;
         return true;
      }
   return false;
}

// The first entry for a set number stays, and a second is refused. Only the pointer is stored, so
// the coordinates must outlive the mesh's use of them.
bool TSMesh::addTexCoordSet(S32 set, const Point2F *coords, U32 count)
{
   const Point2F *existing = nullptr;
   U32 existingCount = 0;
   if (getTexCoordSet(set, &existing, &existingCount))
      return false;
   texCoordSets.pushBack(TexCoordSet{set, coords, count});
   return true;
}

U8 TSMesh::encodeNormal(const Point3F &normal)
{
   U8 best = 0;
   F32 bestDot = -F32_MAX;
   for (U32 i = 0; i < 256; i++)
   {
      const F32 dot = normal.x * EncodedNormalTable[i][0] + normal.y * EncodedNormalTable[i][1] +
                      normal.z * EncodedNormalTable[i][2];
      // The strict comparison keeps the first of equal entries. A zero normal gives 0 for every
      // row and so gets code 0.
      if (dot > bestDot)
      {
         bestDot = dot;
         best = U8(i);
      }
   }
   return best;
}

const Point3F &TSMesh::decodeNormal(U8 code)
{
   // The cast below treats a table row as a point, which needs the two to have the same size.
   static_assert(sizeof(Point3F) == sizeof(EncodedNormalTable[0]), "table rows are points");
   return *reinterpret_cast<const Point3F *>(EncodedNormalTable[code]);
}

void TSMesh::computeVertexBounds(const Point3F *points, S32 count, const MatrixF &transform, Box3F &box,
                                 Point3F *centerOut, F32 *radiusOut)
{
   // With no points the array is not touched, so it may be null, and all results are zero.
   if (count <= 0)
   {
      box = Box3F(0, 0, 0, 0, 0, 0);
      if (centerOut)
         centerOut->set(0, 0, 0);
      if (radiusOut)
         *radiusOut = 0.0f;
      return;
   }
   Point3F p;
   transform.transformPointTo(points[0], p);
   // Starting from the first point, not from zero, keeps the origin out of the box unless the
   // points reach it.
   box.min = p;
   box.max = p;
   for (S32 i = 1; i < count; i++)
   {
      transform.transformPointTo(points[i], p);
      box.min.set(p.x < box.min.x ? p.x : box.min.x, p.y < box.min.y ? p.y : box.min.y,
                  p.z < box.min.z ? p.z : box.min.z);
      box.max.set(p.x > box.max.x ? p.x : box.max.x, p.y > box.max.y ? p.y : box.max.y,
                  p.z > box.max.z ? p.z : box.max.z);
   }
   // The centre is the middle of the box, not the average of the points: x values 0, 1 and 4 give
   // 2.
   const Point3F middle((box.min.x + box.max.x) * 0.5f, (box.min.y + box.max.y) * 0.5f,
                        (box.min.z + box.max.z) * 0.5f);
   if (centerOut)
      *centerOut = middle;
   if (radiusOut)
   {
      // The radius needs a second pass, since the centre is known only after the first. Squared
      // distances are compared, so one square root at the end is enough.
      F32 largest = 0.0f;
      for (S32 i = 0; i < count; i++)
      {
         transform.transformPointTo(points[i], p);
         const F32 dx = p.x - middle.x, dy = p.y - middle.y, dz = p.z - middle.z;
         const F32 squared = dx * dx + dy * dy + dz * dz;
         largest = squared > largest ? squared : largest;
      }
      *radiusOut = std::sqrt(largest);
   }
}

void TSMesh::computeBounds(const MatrixF &transform, Box3F &box, S32 frame, Point3F *centerOut, F32 *radiusOut)
{
   // Any negative frame takes in all the vertices, not just -1.
   if (frame < 0)
      computeVertexBounds(verts, vertCount, transform, box, centerOut, radiusOut);
   else
      computeVertexBounds(frameVerts(frame), vertsPerFrame, transform, box, centerOut, radiusOut);
}

S32 TSMesh::getPolyCount()
{
   S32 count = 0;
   for (S32 i = 0; i < primitiveCount; i++)
   {
      const TSDrawPrimitive &prim = primitives[i];
      // A strip of 6 elements counts 4 and a list of 6 counts 2. Degenerate strip triangles are
      // included, so the total can exceed what collectTriangles returns.
      if (prim.matIndex & TSDrawPrimitive::TypeMask)
         count += S32(prim.elementCount) - 2;
      else
         count += S32(prim.elementCount) / 3;
   }
   return count;
}

const Point3F *TSMesh::frameVerts(S32 frame) const
{
   AssertFatal(frame >= 0 && S64(frame + 1) * vertsPerFrame <= vertCount, "TSMesh - frame out of range");
   // With 50 vertices per frame, frame 2 starts at vertex 100 and the mesh must hold at least 150.
   return verts + S64(frame) * vertsPerFrame;
}

// The corners come out relative to a frame, so they index the array returned by frameVerts for any
// valid frame. Earlier contents of the output are discarded.
void TSMesh::collectTriangles(Vector<Triangle> &out) const
{
   out.clear();
   for (S32 i = 0; i < primitiveCount; i++)
   {
      const TSDrawPrimitive &prim = primitives[i];
      const U16 *list = indices + prim.start;
      const U32 count = prim.elementCount;
      const U32 material = prim.matIndex & TSDrawPrimitive::MaterialMask;
      if ((prim.matIndex & TSDrawPrimitive::TypeMask) == TSDrawPrimitive::Triangles)
      {
         for (U32 t = 0; t + 2 < count; t += 3)
            out.pushBack(Triangle{list[t], list[t + 1], list[t + 2], material});
         continue;
      }
      // The turning follows t, counted from the strip's own start, so where the strip lies in the
      // shared index array does not affect its winding.
      for (U32 t = 0, a, b, c; t + 2 < count; t++)
         if (stripTriangle(list, t, &a, &b, &c))
            out.pushBack(Triangle{a, b, c, material});
   }
}
