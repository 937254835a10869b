// The terrain block's editing operations: per-vertex writes of heights and
// alphas, material slots, and the cheap region updates of the grid that
// follow them; and the test terrain of makeTestTerrain.
#include "console/consoleRegistration.h"
#include "platform/file.h"
#include "platform/platformString.h"
#include "terrain/terrData.h"
#include "terrain/terrRender.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

namespace
{
   // Heights are stored in steps of 1/32, rounded down: 10.02 gives 320.64 and is stored as 320.
   // Values from 2047.97 up land on the 65535 cap.
   U16 rawOf(F32 height)
   {
      const F32 raw = height * 32.0f;
      // The test is written as a negation so that NaN fails it and becomes 0; casting NaN or an
      // out-of-range float straight to U16 would be undefined.
      return !(raw > 0.0f) ? U16(0) : (raw >= 65535.0f ? U16(65535) : U16(raw));
   }

   // The name cut at its last '.', interned without regard to case.
   InternedString materialName(const char *name)
   {
      // The name must not be null. "grass.png" becomes "grass", and a name without a dot is kept
      // whole.
      std::string text = name;
      const size_t dot = text.rfind('.');
      if (dot != std::string::npos)
         text.resize(dot);
      return StringTable->insert(text.c_str());
   }
}

// Writes the height of one vertex, with coordinates wrapped, and leaves the grid as it was. After
// a batch of writes, call updateGridRegion over the touched vertices, or the chunk records and
// height bounds still describe the old ground.
void TerrainBlock::setHeight(const Point2I &vertex, F32 height)
{
   if (hasFile())
      mFile->heightMap[TerrainFile::indexOf(vertex.x, vertex.y)] = rawOf(height);
}

void TerrainBlock::buildGridChunk(S32 cx, S32 cy)
{
   if (hasFile())
      mFile->buildGridChunk(cx, cy);
}

// Takes an inclusive rectangle of changed vertices and refreshes the chunk records and the blocks'
// height bounds. The blocks' heightDeviance and flags stay as they were; only buildGridLevels
// recomputes the deviance and the Split choice.
void TerrainBlock::updateGridRegion(S32 minX, S32 minY, S32 maxX, S32 maxY)
{
   if (!hasFile() || maxX < minX || maxY < minY)
      return;
   // A rectangle wider than the terrain covers it once.
   maxX = maxX - minX > BlockSize ? minX + BlockSize : maxX;
   maxY = maxY - minY > BlockSize ? minY + BlockSize : maxY;
   // A chunk reads vertices 0 to 4, so a vertex on a chunk border belongs to two chunks. For minX
   // = maxX = 8 the loop runs from 7 >> 2 = 1 to (12 >> 2) - 1 = 2. Index -1 is fine, as chunkAt
   // wraps it to the last chunk.
   for (S32 cy = (minY - 1) >> 2; cy <= ((maxY + 4) >> 2) - 1; cy++)
      for (S32 cx = (minX - 1) >> 2; cx <= ((maxX + 4) >> 2) - 1; cx++)
         mFile->buildGridChunk(cx, cy);

   // Vertex x is a corner of squares x - 1 and x, hence the start one before the rectangle.
   for (S32 y = minY - 1; y <= maxY; y++)
      for (S32 x = minX - 1; x <= maxX; x++)
      {
         GridSquare *square = mFile->findSquare(0, x, y);
         const U16 h[4] = {mFile->getHeight(x, y), mFile->getHeight(x + 1, y), mFile->getHeight(x, y + 1),
                           mFile->getHeight(x + 1, y + 1)};
         // The bounds start again from a corner instead of from their old values, so they can
         // shrink as well as grow.
         square->minHeight = square->maxHeight = h[0];
         for (U16 v : h)
         {
            square->minHeight = v < square->minHeight ? v : square->minHeight;
            square->maxHeight = v > square->maxHeight ? v : square->maxHeight;
         }
      }
   // Levels must go upwards here: each block is made from four blocks one level down, which have
   // to be current already.
   for (U32 level = 1; level < TerrainFile::GridLevels; level++)
   {
      const S32 n = 1 << level, half = n >> 1;
      // The shift rounds down, also for negative values, so the block holding square minY - 1 is
      // included. With minY = 8 at level 3 the range starts at 7 >> 3 = 0. After wrapping, a block
      // may be visited twice, which gives the same result again.
      for (S32 by = (minY - 1) >> level; by <= maxY >> level; by++)
         for (S32 bx = (minX - 1) >> level; bx <= maxX >> level; bx++)
         {
            const S32 x = bx * n, y = by * n;
            GridSquare *block = mFile->findSquare(level, x, y);
            const GridSquare *children[4] = {mFile->findSquare(level - 1, x, y), mFile->findSquare(level - 1, x + half, y),
                                             mFile->findSquare(level - 1, x, y + half),
                                             mFile->findSquare(level - 1, x + half, y + half)};
            block->minHeight = children[0]->minHeight;
            block->maxHeight = children[0]->maxHeight;
            for (const GridSquare *child : children)
            {
               block->minHeight = child->minHeight < block->minHeight ? child->minHeight : block->minHeight;
               block->maxHeight = child->maxHeight > block->maxHeight ? child->maxHeight : block->maxHeight;
            }
         }
   }
}

// Derives the material bits of the squares around an inclusive vertex rectangle from the alpha
// maps, then those of level 1 and flagMap. It also edits the alpha maps themselves where a square
// has more than four materials.
void TerrainBlock::updateMaterials(S32 minX, S32 minY, S32 maxX, S32 maxY)
{
   if (!hasFile() || maxX < minX || maxY < minY)
      return;
   maxX = maxX - minX > BlockSize ? minX + BlockSize : maxX;
   maxY = maxY - minY > BlockSize ? minY + BlockSize : maxY;
   U8 **alpha = mFile->materialAlphaMap;
   for (S32 y = minY - 1; y <= maxY; y++)
      for (S32 x = minX - 1; x <= maxX; x++)
      {
         GridSquare *square = mFile->findSquare(0, x, y);
         const U32 corners[4] = {TerrainFile::indexOf(x, y), TerrainFile::indexOf(x + 1, y),
                                 TerrainFile::indexOf(x, y + 1), TerrainFile::indexOf(x + 1, y + 1)};
         // Clears the material bits but keeps the three low flags, so a material whose alpha fell
         // to zero at all four corners drops out.
         square->flags &= U16(GridSquare::Split | GridSquare::AllEmpty | GridSquare::SomeEmpty);
         U32 present = 0;
         for (U32 m = 0; m < TerrainFile::MaterialSlots; m++)
            if (alpha[m] && (alpha[m][corners[0]] | alpha[m][corners[1]] | alpha[m][corners[2]] | alpha[m][corners[3]]))
            {
               // Slot 2, for example, sets bit 3 + 2, which is 0x20.
               square->flags |= U16(1 << (GridSquare::MaterialShift + m));
               present++;
            }
         // At most four materials a square: the faintest goes.
         while (present > 4)
         {
            S32 faintest = -1;
            U32 faintestSum = 0;
            for (U32 m = 0; m < TerrainFile::MaterialSlots; m++)
            {
               if (!alpha[m])
                  continue;
               const U32 sum = U32(alpha[m][corners[0]]) + alpha[m][corners[1]] + alpha[m][corners[2]] +
                               alpha[m][corners[3]];
               // The strict comparison means that on equal sums the lower slot is the one removed.
               if (sum > 0 && (faintest < 0 || sum < faintestSum))
               {
                  faintest = S32(m);
                  faintestSum = sum;
               }
            }
            if (faintest < 0)
               break;
            // These corners are shared with neighbouring squares, so the material loses its alpha
            // there too. The change is to the stored map, and a later save writes it.
            for (U32 corner : corners)
               alpha[faintest][corner] = 0;
            square->flags &= U16(~(1 << (GridSquare::MaterialShift + faintest)));
            present--;
         }
      }
   // Level 1 from its four squares, so that bits that went also go there.
   for (S32 by = (minY - 3) >> 1; by <= (maxY + 2) >> 1; by++)
      for (S32 bx = (minX - 3) >> 1; bx <= (maxX + 2) >> 1; bx++)
      {
         // The range is one block wider on each side than the changed squares need. For minY =
         // maxY = 8, squares 7 and 8 lie in blocks 3 and 4, and the loop covers 2 to 5.
         const S32 x = bx * 2, y = by * 2;
         GridSquare *block = mFile->findSquare(1, x, y);
         const U16 flags = mFile->findSquare(0, x, y)->flags | mFile->findSquare(0, x + 1, y)->flags |
                           mFile->findSquare(0, x, y + 1)->flags | mFile->findSquare(0, x + 1, y + 1)->flags;
         // Only material bits come up from the squares; Split, AllEmpty and SomeEmpty are the
         // block's own and must survive.
         block->flags = U16((block->flags & 0x7) | (flags & 0xFFF8));
         mFile->flagMap[((y & BlockMask) >> 1) * TerrainFile::FlagMapSide + ((x & BlockMask) >> 1)] = block->flags;
      }
   TerrainRender::flushTextureCacheRect(RectI(minX, minY, maxX - minX, maxY - minY));
}

// Writes one vertex in each slot that has a map; the value for a slot without one is dropped, so
// the slot must be set up first, as addMaterial does. The squares' material bits follow only when
// updateMaterials runs.
void TerrainBlock::setMaterialAlphas(S32 x, S32 y, const U8 alphas[TerrainFile::MaterialSlots])
{
   if (!hasFile())
      return;
   const U32 index = TerrainFile::indexOf(x, y);
   for (U32 i = 0; i < TerrainFile::MaterialSlots; i++)
      if (mFile->materialAlphaMap[i])
         mFile->materialAlphaMap[i][index] = alphas[i];
}

S32 TerrainBlock::addMaterial(const char *name)
{
   if (!hasFile() || !name || !name[0])
      return -1;
   // All slots are searched for the name before a free one is taken. Otherwise a name held in slot
   // 5 would be added again in a free slot 2.
   for (U32 i = 0; i < TerrainFile::MaterialSlots; i++)
   {
      const char *slot = mFile->materialFileName[i];
      if (slot && slot[0] && strCompareNoCase(slot, name) == 0)
         return S32(i);
   }
   for (U32 i = 0; i < TerrainFile::MaterialSlots; i++)
   {
      const char *slot = mFile->materialFileName[i];
      if (slot && slot[0])
         continue;
      mFile->materialFileName[i] = StringTable->insert(name);
      // A free slot may still own the map of its former material. The pointer must be null before
      // getMaterialAlphaMap, which allocates only then and would otherwise return the deleted
      // memory.
      delete[] mFile->materialAlphaMap[i];
      mFile->materialAlphaMap[i] = nullptr;
      mFile->getMaterialAlphaMap(i);
      reloadMaterials();
      return S32(i);
   }
   return -1;
}

// Replaces the names only: alpha maps stay in their slots, and slots from count upwards lose their
// name. Names past the eighth are ignored.
void TerrainBlock::setBaseMaterials(S32 count, const char **names)
{
   if (!hasFile())
      return;
   for (S32 i = 0; i < S32(TerrainFile::MaterialSlots); i++)
      mFile->materialFileName[i] = i < count && names[i] ? StringTable->insert(names[i]) : nullptr;
}

bool TerrainBlock::makeTestTerrain(const char *fileName, S32 materialCount, const char **materials)
{
   // The object holds over a megabyte of arrays, so it goes on the heap, and the pointer frees it
   // on both return paths.
   std::unique_ptr<TerrainFile> file(new TerrainFile);
   if (materialCount >= 2)
   {
      for (S32 i = 0; i < materialCount && i < S32(TerrainFile::MaterialSlots); i++)
         file->materialFileName[i] = materialName(materials[i]);
   }
   else
      file->materialFileName[0] = StringTable->insert("Default");
   // The first material covers the ground, so that the save keeps it.
   std::memset(file->getMaterialAlphaMap(0), 255, TerrainFile::SquareCount);
   for (S32 y = 0; y < BlockSize; y++)
      for (S32 x = 0; x < BlockSize; x++)
      {
         // Masking with 127 repeats the shape every 128 vertices, which gives four hills centred
         // on 64 and 192 along each axis.
         const F32 dx = F32(64 - (x & 127)), dy = F32(64 - (y & 127));
         F32 r = std::sqrt(dx * dx + dy * dy) / 64.0f;
         // Without this limit the square below would rise again beyond radius 64, and the corners
         // between the hills would not be flat.
         r = r < 1.0f ? r : 1.0f;
         // The centre gets 20000 raw, or 625 units; halfway out, r = 0.5 gives 5000 raw, or 156.25
         // units.
         file->heightMap[TerrainFile::indexOf(x, y)] = U16((1.0f - r) * (1.0f - r) * 20000.0f);
      }
   if (!fileName || std::strlen(fileName) + 4 > File::MaxPathLength)
      return false;
   // No grid build is needed first, because writing uses only heights, square bytes, names, alpha
   // maps and scripts.
   return file->save(saveNameFor(fileName));
}

// The limits 2 and 10 count argv[0], so at most eight material names arrive, one for each slot.
ConsoleFunction(makeTestTerrain, void, 2, 10,
                "(string fileName, ...) - makes a test terrain file - arguments after the fileName are the names of "
                "the initial terrain materials.")
{
   TerrainBlock::makeTestTerrain(argv[1], argc - 2, argv + 2);
}
