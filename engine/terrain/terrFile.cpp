/*
 * Loads and saves a wrapping 256 x 256 terrain and derives the grid over it. create makes an
 * object and has read fill it; read ends with buildGridLevels, which turns heights, Empty bits and
 * alpha maps into chunk records, a tree of blocks and material flags. The source arrays are open
 * to editing code, which must then run the rebuild that covers its change. write sends source data
 * only, so the grid is built afresh on each load, and save routes write through a replacement
 * file.
 */
#include "terrain/terrFile.h"

#include "console/console.h"
#include "core/fileReplacement.h"
#include "core/fileStream.h"
#include "core/resourceLoaders.h"
#include "core/stream.h"
#include "math/mathPlane.h"
#include "platform/platformString.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

static ResourceLoaderRegistration gTerrainLoader(".ter", TerrainFile::create);

namespace
{
   // Scripts arrive in pieces of this size, so a length that runs past the
   // end of the file costs no more memory than the bytes that are there.
   const U32 ScriptPiece = 65536;

   // Measures how far v lies from the midpoint of a and b, in raw units. The sum needs S32, since
   // two U16 heights can exceed 65535. The midpoint rounds down: for 10 and 13 it is 11, so v = 15
   // gives 4.
   U16 rawError(U16 a, U16 b, U16 v)
   {
      const S32 mid = (S32(a) + S32(b)) >> 1;
      const S32 error = mid - S32(v);
      return U16(error < 0 ? -error : error);
   }

   U16 maxU16(U16 a, U16 b) { return a > b ? a : b; }

   // The vertical error of a raw height against a plane of the grid's
   // (column offset, row offset, raw height) space.
   U32 planeError(const Plane3F &plane, F32 l, F32 m, U16 h)
   {
      // Solves the plane equation for the height at (l, m). plane.z must not be zero; the planes
      // built in buildLevel pass through three points that are not in line seen from above, so
      // they are not vertical.
      const F32 onPlane = -(plane.x * l + plane.y * m + plane.d) / plane.z;
      const F32 error = std::fabs(onPlane - F32(h));
      // The negated test also sends NaN to the cap. The cap keeps the result within the U16 that
      // heightDeviance stores.
      if (!(error < 65535.0f))
         return 65535;
      return U32(error);
   }

   // Reads a U32-counted text; null for length 0. False (nothing kept) when
   // the stream ends first.
   bool readScript(Stream &stream, char **text)
   {
      *text = nullptr;
      U32 length = 0;
      if (!stream.read(&length) || stream.getStatus() != Stream::Ok)
         return false;
      if (length == 0)
         return true;
      char *buffer = nullptr;
      U32 have = 0;
      while (have < length)
      {
         // A length of 70000 is read as one piece of 65536 and one of 4464.
         const U32 piece = length - have < ScriptPiece ? length - have : ScriptPiece;
         // The extra byte is for the terminator, which the stream does not hold. When realloc
         // fails the old buffer is still allocated, so the result goes into a second pointer and
         // the old one can be freed.
         char *grown = static_cast<char *>(std::realloc(buffer, size_t(have) + piece + 1));
         if (!grown)
         {
            std::free(buffer);
            return false;
         }
         buffer = grown;
         if (!stream.readBytes(piece, buffer + have) || stream.getStatus() != Stream::Ok)
         {
            std::free(buffer);
            return false;
         }
         have += piece;
      }
      buffer[length] = 0;
      *text = buffer;
      return true;
   }

   // Null and empty text both write length 0 and come back as null, which the getters turn into an
   // empty string.
   void writeScript(Stream &stream, const char *text)
   {
      const U32 length = text ? U32(std::strlen(text)) : 0;
      stream.write(length);
      if (length)
         stream.writeBytes(length, text);
   }

   bool allZero(const U8 *map)
   {
      for (U32 i = 0; i < TerrainFile::SquareCount; i++)
         if (map[i])
            return false;
      return true;
   }
}

TerrainFile::TerrainFile() : mTextureScript(nullptr), mHeightfieldScript(nullptr)
{
   std::memset(heightMap, 0, sizeof(heightMap));
   std::memset(baseMaterialMap, 0, sizeof(baseMaterialMap));
   std::memset(gridSquares, 0, sizeof(gridSquares));
   std::memset(gridChunks, 0, sizeof(gridChunks));
   std::memset(flagMap, 0, sizeof(flagMap));
   std::memset(materialMap, 0, sizeof(materialMap));
   // Level 8 first, down to level 0 last.
   U32 offset = 0;
   // Level 8 takes 1 record, level 7 takes 4, and so on, so level 0 starts at 21845 and ends at
   // 87381, which is GridRecordCount. The pointers lead into this same object, so a bytewise copy
   // would point at the original's grid.
   for (S32 level = GridLevels - 1; level >= 0; level--)
   {
      gridMap[level] = gridSquares + offset;
      const U32 side = BlockSize >> level;
      offset += side * side;
   }
   for (U32 i = 0; i < MaterialSlots; i++)
   {
      materialFileName[i] = nullptr;
      materialAlphaMap[i] = nullptr;
   }
}

// The maps come from new[] and the scripts from malloc, so each needs its own way of freeing. The
// names are interned strings that this object does not own.
TerrainFile::~TerrainFile()
{
   for (U32 i = 0; i < MaterialSlots; i++)
      delete[] materialAlphaMap[i];
   std::free(mTextureScript);
   std::free(mHeightfieldScript);
}

// The copy belongs to the caller, who releases it with free. Null comes back for null text and
// also when the allocation fails.
char *TerrainFile::copyText(const char *text)
{
   if (!text)
      return nullptr;
   const size_t length = std::strlen(text);
   char *copy = static_cast<char *>(std::malloc(length + 1));
   if (copy)
      std::memcpy(copy, text, length + 1);
   return copy;
}

// The old script is freed before the new text is copied, so text must not be the pointer that
// getTextureScript returned.
void TerrainFile::setTextureScript(const char *text)
{
   std::free(mTextureScript);
   mTextureScript = copyText(text);
}

void TerrainFile::setHeightfieldScript(const char *text)
{
   std::free(mHeightfieldScript);
   mHeightfieldScript = copyText(text);
}

U8 *TerrainFile::getMaterialAlphaMap(U32 slot)
{
   if (slot >= MaterialSlots)
      return nullptr;
   // A slot's 64 KB are taken only when it is first used. Code that reads materialAlphaMap
   // directly must therefore test for null, which counts as no alpha anywhere.
   if (!materialAlphaMap[slot])
   {
      materialAlphaMap[slot] = new U8[SquareCount];
      std::memset(materialAlphaMap[slot], 0, SquareCount);
   }
   return materialAlphaMap[slot];
}

//-----------------------------------------------------------------------------
// Reading and writing.

ResourceInstance *TerrainFile::create(Stream &stream)
{
   TerrainFile *file = new TerrainFile;
   if (!file->read(stream))
   {
      delete file;
      return nullptr;
   }
   return file;
}

// Sections are read in file order. A false return can leave the arrays partly filled, so the
// object should then be thrown away, as create does.
bool TerrainFile::read(Stream &stream)
{
   U8 version = 0;
   if (!stream.read(&version) || stream.getStatus() != Stream::Ok)
   {
      Con::printError("TerrainFile: the file is empty.");
      return false;
   }
   if (version > FileVersion)
   {
      Con::printError("TerrainFile: version %u is newer than this engine reads (%u).", version, FileVersion);
      return false;
   }
   if (version < FileVersion)
   {
      const char *stars = " ****************************************************";
      for (U32 i = 0; i < 3; i++)
         Con::printError("%s", stars);
      Con::printError(" PLEASE RESAVE THE TERRAIN FILE FOR THIS MISSION!  THANKS!");
      for (U32 i = 0; i < 3; i++)
         Con::printError("%s", stars);
   }

   // Single reads are not tested; the status check after the square bytes covers both blocks.
   for (U32 i = 0; i < SquareCount; i++)
      stream.read(&heightMap[i]);
   U8 squareBytes[SquareCount];
   stream.readBytes(SquareCount, squareBytes);
   if (stream.getStatus() != Stream::Ok)
   {
      Con::printError("TerrainFile: the file ends inside its heights or squares.");
      return false;
   }
   std::memset(materialMap, 0, sizeof(materialMap));
   for (U32 i = 0; i < SquareCount; i++)
   {
      // A byte of 0x85 gives base material 5 with Modified set. Bits 3 to 6 are dropped, so Empty
      // (0x08) is not taken from the file.
      baseMaterialMap[i] = squareBytes[i] & 7;
      materialMap[i].flags = squareBytes[i] & TerrainMaterial::Modified;
   }

   U32 used = 0;
   for (U32 i = 0; i < MaterialSlots; i++)
   {
      // Room for the longest text a one-byte length can announce, 255 characters, and the
      // terminator.
      char name[256];
      stream.readText(name);
      if (stream.getStatus() != Stream::Ok)
      {
         Con::printError("TerrainFile: the file ends inside its material names.");
         return false;
      }
      // Empty names are skipped and the rest close up: names stored in slots 0 and 3 land in 0 and
      // 1. The alpha maps follow in the same order, so name and map still match.
      if (name[0])
         materialFileName[used++] = StringTable->insert(name, true);
   }
   for (U32 i = used; i < MaterialSlots; i++)
      materialFileName[i] = nullptr;

   if (version == 1)
   {
      // Without stored maps, each vertex gets full alpha in the base material of its square. The
      // value was masked to 0 to 7, so the slot is in range and the map is not null.
      for (U32 i = 0; i < SquareCount; i++)
         getMaterialAlphaMap(baseMaterialMap[i])[i] = 255;
   }
   else
   {
      for (U32 slot = 0; slot < used; slot++)
      {
         // A map is made only once its bytes are there.
         U8 *map = new U8[SquareCount];
         if (!stream.readBytes(SquareCount, map) || stream.getStatus() != Stream::Ok)
         {
            delete[] map;
            Con::printError("TerrainFile: the file ends inside the alpha map of %s.", materialFileName[slot]);
            return false;
         }
         // The map already in the slot is released only after its replacement was read in full.
         delete[] materialAlphaMap[slot];
         materialAlphaMap[slot] = map;
      }
   }

   if (version == 3)
   {
      char *texture = nullptr, *heightfield = nullptr;
      // Only texture needs freeing on failure: readScript nulls its output first and keeps nothing
      // when it fails. The members are replaced after both texts are in.
      if (!readScript(stream, &texture) || !readScript(stream, &heightfield))
      {
         std::free(texture);
         Con::printError("TerrainFile: the file ends inside its scripts.");
         return false;
      }
      std::free(mTextureScript);
      std::free(mHeightfieldScript);
      mTextureScript = texture;
      mHeightfieldScript = heightfield;
   }
   // This must come last, as it reads the heights, square flags and alpha maps filled above.
   buildGridLevels();
   return true;
}

bool TerrainFile::write(Stream &stream) const
{
   stream.write(U8(FileVersion));
   for (U32 i = 0; i < SquareCount; i++)
      stream.write(heightMap[i]);
   U8 squareBytes[SquareCount];
   // Only the base material and Modified are packed, so Empty bits set by a terrain block stay out
   // of the file.
   for (U32 i = 0; i < SquareCount; i++)
      squareBytes[i] = U8((baseMaterialMap[i] & 7) | (materialMap[i].flags & TerrainMaterial::Modified));
   stream.writeBytes(SquareCount, squareBytes);

   // A material without alpha anywhere is left out of the file.
   bool kept[MaterialSlots];
   for (U32 i = 0; i < MaterialSlots; i++)
   {
      const char *name = materialFileName[i];
      kept[i] = name && name[0] && materialAlphaMap[i] && !allZero(materialAlphaMap[i]);
      // An unused slot still writes an empty name, because read expects eight. Since read closes
      // the gaps, materials kept in slots 0 and 2 come back in 0 and 1.
      stream.writeText(kept[i] ? name : "", MaxNameLength);
   }
   // These maps carry no slot number; their order alone ties them to the names above.
   for (U32 i = 0; i < MaterialSlots; i++)
      if (kept[i])
         stream.writeBytes(SquareCount, materialAlphaMap[i]);
   writeScript(stream, mTextureScript);
   writeScript(stream, mHeightfieldScript);
   return stream.getStatus() == Stream::Ok;
}

bool TerrainFile::save(const char *fileName)
{
   if (!fileName || !ResourceManager)
      return false;
   // The old file stays as it was unless the whole new one was written.
   FileReplacement replacement;
   if (!replacement.open(fileName))
   {
      Con::printError("TerrainFile::save - cannot write %s.", fileName);
      return false;
   }
   // The && keeps commit from running after a failed write.
   return write(replacement.stream()) && replacement.commit();
}

//-----------------------------------------------------------------------------
// The grid.

void TerrainFile::buildGridChunk(S32 cx, S32 cy)
{
   GridChunk &chunk = chunkAt(cx, cy);
   const S32 x0 = (cx & (ChunksPerSide - 1)) * ChunkSquares;
   const S32 y0 = (cy & (ChunksPerSide - 1)) * ChunkSquares;
   // getHeight wraps, so for the last chunk vertex 4 is vertex 0 of the opposite side, and the
   // seam is measured like any other edge.
   auto h = [&](S32 dx, S32 dy) { return getHeight(x0 + dx, y0 + dy); };

   // Halfway along the lines of the 2-square lattice.
   U16 error = 0;
   for (S32 line = 0; line <= 4; line += 2)
   {
      error = maxU16(error, rawError(h(0, line), h(2, line), h(1, line)));
      error = maxU16(error, rawError(h(2, line), h(4, line), h(3, line)));
      error = maxU16(error, rawError(h(line, 0), h(line, 2), h(line, 1)));
      error = maxU16(error, rawError(h(line, 2), h(line, 4), h(line, 3)));
   }
   // error is not reset between the three stages, so each entry is at least as large as the one
   // before it.
   chunk.heightDeviance[0] = error;

   // The quarters' centres against both diagonals.
   for (S32 qy = 0; qy <= 2; qy += 2)
      for (S32 qx = 0; qx <= 2; qx += 2)
      {
         // A quarter can be cut along either diagonal. Taking the larger error makes the value
         // hold for both.
         const U16 centre = h(qx + 1, qy + 1);
         error = maxU16(error, rawError(h(qx, qy), h(qx + 2, qy + 2), centre));
         error = maxU16(error, rawError(h(qx + 2, qy), h(qx, qy + 2), centre));
      }
   chunk.heightDeviance[1] = error;

   // The outer edges' midpoints against their ends.
   error = maxU16(error, rawError(h(0, 0), h(4, 0), h(2, 0)));
   error = maxU16(error, rawError(h(0, 4), h(4, 4), h(2, 4)));
   error = maxU16(error, rawError(h(0, 0), h(0, 4), h(0, 2)));
   error = maxU16(error, rawError(h(4, 0), h(4, 4), h(4, 2)));
   chunk.heightDeviance[2] = error;

   // One bit for each square: row 2, column 1 is bit 9, or 0x200.
   U16 empty = 0;
   for (S32 row = 0; row < ChunkSquares; row++)
      for (S32 column = 0; column < ChunkSquares; column++)
         if (materialMap[indexOf(x0 + column, y0 + row)].flags & TerrainMaterial::Empty)
            empty |= U16(1 << (row * 4 + column));
   chunk.emptyFlags = empty;
}

// Computes height bounds, empty flags, diagonal and error for the blocks of one level by visiting
// all their vertices. The next higher level must be finished first, since its Split bit is read
// here and its heightDeviance may be raised.
void TerrainFile::buildLevel(U32 level)
{
   const S32 n = 1 << level;
   const S32 side = BlockSize >> level;
   const F32 fn = F32(n);
   for (S32 i = 0; i < side; i++)
      for (S32 j = 0; j < side; j++)
      {
         const S32 x0 = j * n, y0 = i * n;
         const F32 h00 = getHeight(x0, y0), h10 = getHeight(x0 + n, y0);
         const F32 h01 = getHeight(x0, y0 + n), h11 = getHeight(x0 + n, y0 + n);
         Plane3F p1, p2, p3, p4;
         // p1 and p2 are the triangles either side of the diagonal (0, 0)-(n, n); p3 and p4 are
         // those either side of (n, 0)-(0, n). The column and row offsets below decide which plane
         // of each pair a vertex is measured against.
         p1.setFromPoints(Point3F(0, 0, h00), Point3F(0, fn, h01), Point3F(fn, fn, h11));
         p2.setFromPoints(Point3F(0, 0, h00), Point3F(fn, fn, h11), Point3F(fn, 0, h10));
         p3.setFromPoints(Point3F(0, 0, h00), Point3F(0, fn, h01), Point3F(fn, 0, h10));
         p4.setFromPoints(Point3F(0, fn, h01), Point3F(fn, fn, h11), Point3F(fn, 0, h10));

         U16 minHeight = 0xFFFF, maxHeight = 0;
         bool allEmpty = true, someEmpty = false;
         U32 err1 = 0, err2 = 0;
         // The loops include n, since a block shares its far edge with its neighbour and needs
         // those heights for its bounds and error.
         for (S32 m = 0; m <= n; m++)
            for (S32 l = 0; l <= n; l++)
            {
               const U16 h = getHeight(x0 + l, y0 + m);
               if (h < minHeight)
                  minHeight = h;
               if (h > maxHeight)
                  maxHeight = h;
               // Vertices on the far edges belong to squares of the next block, so they do not
               // count towards the empty flags.
               if (l < n && m < n)
               {
                  const bool empty = (materialMap[indexOf(x0 + l, y0 + m)].flags & TerrainMaterial::Empty) != 0;
                  allEmpty = allEmpty && empty;
                  someEmpty = someEmpty || empty;
               }
               if (level == 0)
                  continue;   // the corners lie on every plane
               const F32 fl = F32(l), fm = F32(m);
               U32 e1 = 0, e2 = 0;
               if (l < m)
                  e1 = planeError(p1, fl, fm, h);
               else if (l > m)
                  e1 = planeError(p2, fl, fm, h);
               else
               {
                  // A vertex on the diagonal belongs to both triangles, so the larger of the two
                  // errors counts.
                  const U32 a = planeError(p1, fl, fm, h), b = planeError(p2, fl, fm, h);
                  e1 = a > b ? a : b;
               }
               if (l + m < n)
                  e2 = planeError(p3, fl, fm, h);
               else if (l + m > n)
                  e2 = planeError(p4, fl, fm, h);
               else
               {
                  const U32 a = planeError(p3, fl, fm, h), b = planeError(p4, fl, fm, h);
                  e2 = a > b ? a : b;
               }
               if (e1 > err1)
                  err1 = e1;
               if (e2 > err2)
                  err2 = e2;
            }

         GridSquare &square = gridMap[level][i * side + j];
         square.minHeight = minHeight;
         square.maxHeight = maxHeight;
         square.flags = U16((allEmpty ? GridSquare::AllEmpty : 0) | (someEmpty ? GridSquare::SomeEmpty : 0));

         GridSquare *parent = level + 1 < GridLevels ? &gridMap[level + 1][(i >> 1) * (side >> 1) + (j >> 1)] : nullptr;
         // True where i + j is even. Level 0 uses it directly. Levels 1 to 3 use it when it equals
         // the parent's Split bit: block (1, 1) under a split parent is split whatever its errors.
         // Block (1, 2) there differs from its parent, so the smaller error decides, and a tie
         // means no split. Higher levels go by error alone.
         const bool checker = ((i ^ j) & 1) == 0;
         bool split;
         if (level == 0)
            split = checker;
         else if (level <= 3)
            split = checker == ((parent->flags & GridSquare::Split) != 0) ? checker : err1 < err2;
         else
            split = err1 < err2;
         if (split)
            square.flags |= GridSquare::Split;
         square.heightDeviance = U16(split ? err1 : err2);
         // The error of the chosen diagonal also lifts the direct parent. This works only with the
         // parent's level built earlier, because building it assigns heightDeviance and would
         // overwrite the raised value.
         if (parent && parent->heightDeviance < square.heightDeviance)
            parent->heightDeviance = square.heightDeviance;
      }
}

void TerrainFile::buildGridLevels()
{
   for (S32 cy = 0; cy < ChunksPerSide; cy++)
      for (S32 cx = 0; cx < ChunksPerSide; cx++)
         buildGridChunk(cx, cy);
   // Runs from the largest block down, because buildLevel needs the parent's results.
   for (S32 level = GridLevels - 1; level >= 0; level--)
      buildLevel(U32(level));

   // Materials present on each square, then on each level-1 block.
   GridSquare *level0 = gridMap[0];
   // Material bits are added after the levels are built, since buildLevel assigns flags outright
   // and would erase them.
   for (S32 y = 0; y < BlockSize; y++)
      for (S32 x = 0; x < BlockSize; x++)
         for (U32 m = 0; m < MaterialSlots; m++)
         {
            const U8 *alpha = materialAlphaMap[m];
            if (!alpha)
               continue;
            // The four vertices are the square's corners. indexOf wraps, so column 255 uses column
            // 0 as its right edge.
            const U32 sum = U32(alpha[indexOf(x, y)]) + alpha[indexOf(x + 1, y)] + alpha[indexOf(x, y + 1)] +
                            alpha[indexOf(x + 1, y + 1)];
            if (sum > 0)
               level0[indexOf(x, y)].flags |= U16(1 << (GridSquare::MaterialShift + m));
         }
   GridSquare *level1 = gridMap[1];
   for (S32 y = 0; y < FlagMapSide; y++)
      for (S32 x = 0; x < FlagMapSide; x++)
      {
         U16 flags = 0;
         for (S32 dy = 0; dy < 2; dy++)
            for (S32 dx = 0; dx < 2; dx++)
               flags |= level0[indexOf(x * 2 + dx, y * 2 + dy)].flags;
         // The mask lets only the material bits rise; the block keeps the Split and empty flags
         // that buildLevel gave it.
         level1[y * FlagMapSide + x].flags |= U16(flags & 0xFFF8);
         flagMap[y * FlagMapSide + x] = level1[y * FlagMapSide + x].flags;
      }
}

// A cheaper pass for when only Empty bits changed. It leaves heights, errors, Split and SomeEmpty
// alone, and unlike buildGridChunk it does not measure the chunk's deviances again.
void TerrainFile::rebuildEmptyFlags()
{
   for (S32 cy = 0; cy < ChunksPerSide; cy++)
      for (S32 cx = 0; cx < ChunksPerSide; cx++)
      {
         GridChunk &chunk = chunkAt(cx, cy);
         U16 empty = 0;
         for (S32 row = 0; row < ChunkSquares; row++)
            for (S32 column = 0; column < ChunkSquares; column++)
               if (materialMap[indexOf(cx * 4 + column, cy * 4 + row)].flags & TerrainMaterial::Empty)
                  empty |= U16(1 << (row * 4 + column));
         chunk.emptyFlags = empty;
      }
   // Level 0 from the squares, each higher level from its four children.
   for (U32 i = 0; i < SquareCount; i++)
   {
      // At level 0 a block is a single square, so its AllEmpty bit is simply that square's Empty
      // bit.
      GridSquare &square = gridMap[0][i];
      if (materialMap[i].flags & TerrainMaterial::Empty)
         square.flags |= GridSquare::AllEmpty;
      else
         square.flags &= U16(~GridSquare::AllEmpty);
   }
   // Goes upwards, the reverse of buildGridLevels, because each level reads the finished bits of
   // the one below.
   for (U32 level = 1; level < GridLevels; level++)
   {
      const S32 side = BlockSize >> level;
      const S32 childSide = side * 2;
      for (S32 i = 0; i < side; i++)
         for (S32 j = 0; j < side; j++)
         {
            const GridSquare *child = gridMap[level - 1];
            // ANDing the four children means that one child with ground in it clears the bit for
            // the parent, and so for the blocks above it.
            const bool all = (child[(i * 2) * childSide + j * 2].flags & child[(i * 2) * childSide + j * 2 + 1].flags &
                              child[(i * 2 + 1) * childSide + j * 2].flags &
                              child[(i * 2 + 1) * childSide + j * 2 + 1].flags & GridSquare::AllEmpty) != 0;
            GridSquare &square = gridMap[level][i * side + j];
            if (all)
               square.flags |= GridSquare::AllEmpty;
            else
               square.flags &= U16(~GridSquare::AllEmpty);
         }
   }
}
