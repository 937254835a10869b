/*
 * Loads, saves and draws decal records that borrow their geometry from another mesh. assemble
 * takes the record out of gShapeAlloc and fails the allocator when a count or range does not hold,
 * and disassemble writes the fields back in the same order; both follow TSShape::shapeReadVersion.
 * render relies on those load checks for its primitive ranges but tests the target's arrays on
 * every call, since targetMesh is assigned separately. Texture coordinates are not stored: each
 * draw works them out into the scratch arena, or into a shared vector when the arena is short.
 */
#include "ts/tsDecalMesh.h"

#include "core/scratchArena.h"
#include "platform/platformGL.h"
#include "ts/tsShape.h"
#include "ts/tsShapeAlloc.h"
#include "ts/tsShapeRenderState.h"

namespace
{
   // Coordinates when the scratch arena has no room for them.
   Vector<Point2F> sHeapCoords;

   F32 planeValue(const Point4F &plane, const Point3F &p) { return plane.w + plane.x * p.x + plane.y * p.y + plane.z * p.z; }
}

static_assert(sizeof(Point4F) == 4 * 4, "a texture plane is four words in the file");

TSDecalMesh::TSDecalMesh()
   : targetMesh(nullptr),
     startPrimitive(nullptr),
     startPrimitiveCount(0),
     texGenS(nullptr),
     texGenSCount(0),
     texGenT(nullptr),
     texGenTCount(0),
     materialIndex(0)
{
   meshType = DecalMeshType;
}

void TSDecalMesh::render(S32 frame, S32 decalFrame, TSMaterialList *materials)
{
   const TSMesh *target = targetMesh;
   // A record from before version 19 has no planes and a dropped one has no indices or primitives,
   // so both end here.
   if (!target || !texGenS || !texGenT || !indices || indexCount <= 0 || !primitives)
      return;
   if (decalFrame < 0 || decalFrame >= startPrimitiveCount || decalFrame >= texGenSCount ||
       decalFrame >= texGenTCount)
      return;
   const S32 perFrame = target->vertsPerFrame;
   // The frame must lie whole inside both arrays: with 100 vertices a frame, frame 2 needs at
   // least 300 vertices and 300 normals.
   if (frame < 0 || perFrame < 1 || !target->verts || !target->norms ||
       S64(frame + 1) * perFrame > target->vertCount || S64(frame + 1) * perFrame > target->normCount)
      return;
   // The indices are unsigned, so only the upper end needs a test. It must pass before the loop
   // below writes through them, as coords holds just perFrame entries.
   for (S32 i = 0; i < indexCount; i++)
      if (indices[i] >= perFrame)
         return;

   const bool billboard = (target->meshType & Billboard) != 0;
   if (billboard)
   {
      glPushMatrix();
      target->applyBillboard();
   }
   const U32 bytes = U32(perFrame) * U32(sizeof(Point2F));
   // Noted before the take, so that setting the level back at the end returns this call's bytes to
   // the arena.
   const U32 level = ScratchArena::getFillLevel();
   const bool scratch = ScratchArena::isInitialized() && bytes <= ScratchArena::getFreeBytes();
   Point2F *coords;
   if (scratch)
      coords = static_cast<Point2F *>(ScratchArena::take(bytes));
   else
   {
      sHeapCoords.resize(U32(perFrame));
      coords = sHeapCoords.address();
   }
   const Point3F *positions = target->verts + S64(frame) * perFrame;
   const Point3F *normals = target->norms + S64(frame) * perFrame;
   const Point4F &s = texGenS[decalFrame];
   const Point4F &t = texGenT[decalFrame];
   // Vertices the decal does not index get zero: the arrays are locked over the whole frame, and
   // the memory may hold leftovers.
   for (S32 i = 0; i < perFrame; i++)
      coords[i] = Point2F(0, 0);
   for (S32 i = 0; i < indexCount; i++)
   {
      const Point3F &p = positions[indices[i]];
      // With an S plane of x = 0.5, w = 0.25 and the rest zero, a vertex at x = 2 gets s = 0.25 +
      // 0.5 * 2 = 1.25.
      coords[indices[i]] = Point2F(planeValue(s, p), planeValue(t, p));
   }

   bindArrays(positions, normals, coords, coords);
   if (U32(materialIndex) != gShapeRenderState.currentMaterialIndex)
      setMaterial(U32(materialIndex), materials);
   const S32 first = startPrimitive[decalFrame];
   // A frame's primitives run up to the next frame's start, the last frame's to the end of the
   // list. With starts 0 and 3 and five primitives, frame 0 draws 0 to 2 and frame 1 draws 3 and
   // 4.
   const S32 end = decalFrame + 1 < startPrimitiveCount ? startPrimitive[decalFrame + 1] : primitiveCount;
   lockArrays(perFrame);
   for (S32 p = first; p < end; p++)
      drawPrimitive(primitives[p], indices);
   // Unlocked before the arena level is set back, because the bound coordinates lie in that
   // memory.
   unlockArrays();

   if (scratch)
      ScratchArena::setFillLevel(level);
   if (billboard)
      glPopMatrix();
}

void TSDecalMesh::computeBounds(const MatrixF &transform, Box3F &box, S32, Point3F *centerOut, F32 *radiusOut)
{
   computeVertexBounds(nullptr, 0, transform, box, centerOut, radiusOut);
}

void TSDecalMesh::assemble(bool dropped)
{
   TSShapeAlloc &alloc = gShapeAlloc;
   const S32 version = TSShape::shapeReadVersion;
   if (version < 20)
   {
      if (!alloc.checkGuards())
      {
         alloc.fail();
         return;
      }
      alloc.skip32(15);
   }

   primitiveCount = alloc.readS32();
   // Both runs are checked before either is skipped, so the two pointers below cover
   // primitiveCount whole entries.
   if (primitiveCount < 0 || !alloc.fits16(S64(primitiveCount) * 2) || !alloc.fits32(primitiveCount))
   {
      alloc.fail();
      return;
   }
   const U16 *pairs = reinterpret_cast<const U16 *>(alloc.skip16(S64(primitiveCount) * 2));
   const U32 *words = reinterpret_cast<const U32 *>(alloc.skip32(primitiveCount));
   // One primitive takes two 32-bit words. The block is reserved here, ahead of the indices, but
   // filled only at the end, once the ranges have been checked.
   primitives = static_cast<TSDrawPrimitive *>(alloc.reserveBlock32(S64(primitiveCount) * 2));

   indexCount = alloc.readS32();
   if (indexCount < 0 || !alloc.fits16(indexCount))
   {
      alloc.fail();
      return;
   }
   if (dropped)
   {
      // The indices are still stepped over, so that the reads after them start at the right place
      // in the record.
      alloc.skip16(indexCount);
      indices = nullptr;
   }
   else
      indices = static_cast<U16 *>(alloc.copyToBlock16(indexCount));
   alloc.alignBlock32();
   if (version < 20)
   {
      alloc.skip32(3);
      if (!alloc.checkGuards())
      {
         alloc.fail();
         return;
      }
   }

   startPrimitiveCount = alloc.readS32();
   if (startPrimitiveCount < 0 || !alloc.fits32(startPrimitiveCount))
   {
      alloc.fail();
      return;
   }
   startPrimitive = static_cast<const S32 *>(ownOrParentData(startPrimitiveCount, 1, dropped, true, nullptr, false));
   texGenSCount = texGenTCount = 0;
   texGenS = texGenT = nullptr;
   if (version >= 19)
   {
      // Eight words a frame, four for the S plane and four for the T plane: two frames need 16.
      if (!alloc.fits32(S64(startPrimitiveCount) * 8))
      {
         alloc.fail();
         return;
      }
      texGenSCount = texGenTCount = startPrimitiveCount;
      texGenS = static_cast<const Point4F *>(ownOrParentData(startPrimitiveCount, 4, dropped, true, nullptr, false));
      texGenT = static_cast<const Point4F *>(ownOrParentData(startPrimitiveCount, 4, dropped, true, nullptr, false));
   }
   materialIndex = alloc.readS32();
   if (alloc.failed() || !alloc.checkGuards())
   {
      alloc.fail();
      return;
   }

   // Primitives inside the indices, frames' first primitives in order
   // inside the primitives.
   bool sound = true;
   // A run may end exactly at the last index: with nine indices, start 6 and three elements pass,
   // start 7 and three do not.
   for (S32 i = 0; sound && i < primitiveCount; i++)
      sound = S64(pairs[2 * i]) + pairs[2 * i + 1] <= indexCount;
   // Equal neighbouring starts leave the earlier frame empty, and a last start equal to
   // primitiveCount leaves the last frame empty.
   for (S32 f = 0; sound && f < startPrimitiveCount; f++)
      sound = startPrimitive[f] >= 0 && startPrimitive[f] <= primitiveCount &&
              (f == 0 || startPrimitive[f] >= startPrimitive[f - 1]);
   if (!sound)
   {
      alloc.fail();
      return;
   }
   if (primitives && !dropped)
      for (S32 i = 0; i < primitiveCount; i++)
      {
         primitives[i].start = pairs[2 * i];
         primitives[i].elementCount = pairs[2 * i + 1];
         primitives[i].matIndex = words[i];
      }
   else
   {
      primitives = nullptr;
      indices = nullptr;
   }
}

bool TSDecalMesh::fitsShape(S32, S64 materialCount) const
{
   // The primitives' words are not materials: the decal draws in its own.
   return (U32(materialIndex) & TSDrawPrimitive::NoMaterial) || (materialIndex >= 0 && materialIndex < materialCount);
}

// Keeps the field order of assemble, so a change to one needs the same change in the other. The
// zeros stand in for the 15 and 3 words that assemble skips before version 20.
void TSDecalMesh::disassemble()
{
   TSShapeAlloc &alloc = gShapeAlloc;
   const S32 version = TSShape::shapeReadVersion;
   if (version < 20)
   {
      alloc.writeGuards();
      for (S32 i = 0; i < 15; i++)
         alloc.write32(0);
   }
   alloc.write32(U32(primitiveCount));
   for (S32 i = 0; i < primitiveCount; i++)
   {
      alloc.write16(primitives[i].start);
      alloc.write16(primitives[i].elementCount);
      alloc.write32(primitives[i].matIndex);
   }
   alloc.write32(U32(indexCount));
   alloc.copyFrom16(indices, U32(indexCount));
   if (version < 20)
   {
      for (S32 i = 0; i < 3; i++)
         alloc.write32(0);
      alloc.writeGuards();
   }
   alloc.write32(U32(startPrimitiveCount));
   alloc.copyFrom32(startPrimitive, U32(startPrimitiveCount));
   if (version >= 19)
   {
      alloc.copyFrom32(texGenS, U32(texGenSCount) * 4);
      alloc.copyFrom32(texGenT, U32(texGenTCount) * 4);
   }
   alloc.write32(U32(materialIndex));
   alloc.writeGuards();
}
