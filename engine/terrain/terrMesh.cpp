// The terrain renderer's chunk mesh: shared edge points, chunk polygons at
// the four detail levels with holes, far-distance clipping and the
// triangles that dynamic lights add.
#include "terrain/terrMesh.h"

#include "console/console.h"
#include "terrain/terrData.h"

#include <cmath>
#include <cstring>

namespace
{
   // Turns the chunks of the walk into vertices and index records, one batch at a time. beginBatch
   // sets the target arrays, then emitChunkGeometry writes a chunk: shared edge points first, then
   // polygons for its detail level, then far clipping, then light triangles made from the result.
   // Edges and points carry the number of the batch they were last written to, so neighbours reuse
   // their vertices within a batch. The walk must be complete before the first chunk is emitted,
   // because the points on an edge depend on the chunks at both sides.
   TerrainVertex *gVertices = nullptr;
   U16 *gIndices = nullptr;
   U32 gVertexCount = 0;
   U32 gIndexCount = 0;
   U32 gBatch = 0;
   bool gBatchFull = false;
   LightTriangle *gLightTriangles = nullptr;

   const U32 IndexCapacity = TerrainRender::IndexListBytes / 2;
   // The most index-list words one chunk makes: four quarters of eight
   // triangles, each a record of type, count and 24 indices.
   const U32 MaxChunkWords = 4 * (2 + 24);

   TerrainRender::Frame &f() { return TerrainRender::frame(); }

   F32 heightAt(S32 gx, S32 gy)
   {
      return f().file ? F32(f().file->getHeight(gx, gy)) / 32.0f : 0.0f;
   }

   F32 distanceOf(const TerrainVertex &v)
   {
      const Point3F &c = f().camera;
      const F32 dx = v.x - c.x, dy = v.y - c.y, dz = v.z - c.z;
      return std::sqrt(dx * dx + dy * dy + dz * dz);
   }

   // A vertex slot of the batch; the last one again when the array is
   // full (the batch limits keep far below it).
   U16 appendVertex(const TerrainVertex &vertex)
   {
      if (gVertexCount >= TerrainRender::VertexCapacity)
      {
         gBatchFull = true;
         return U16(gVertexCount - 1);
      }
      gVertices[gVertexCount] = vertex;
      return U16(gVertexCount++);
   }

   bool roomForIndices(U32 words)
   {
      if (gIndexCount + words > IndexCapacity)
      {
         gBatchFull = true;
         return false;
      }
      return true;
   }

   // Writes type, count and indices as one record, or nothing when there are fewer than three
   // indices or no room. The list thus never holds a partial record, and code that steps by 2 +
   // count stays in line.
   void appendRecord(U16 type, const U16 *indices, U32 count)
   {
      if (count < 3 || !roomForIndices(count + 2))
         return;
      gIndices[gIndexCount++] = type;
      gIndices[gIndexCount++] = U16(count);
      std::memcpy(gIndices + gIndexCount, indices, count * sizeof(U16));
      gIndexCount += count;
   }

   // Interior points of an edge, from one of its ends to its midpoint.
   U32 pointsToMid(const TerrainEdge *edge, bool fromA, U16 *out)
   {
      const U32 n = U32(edge->pointCount);
      if (n == 0)
         return 0;
      const U32 mid = n == 3 ? 1 : 0;
      U32 count = 0;
      if (fromA)
         for (U32 i = 0; i <= mid; i++)
            out[count++] = U16(edge->firstVertex + i);
      else
         for (U32 i = n; i-- > mid;)
            out[count++] = U16(edge->firstVertex + i);
      return count;
   }

   // The same from the midpoint back to an end.
   U32 pointsFromMid(const TerrainEdge *edge, bool toA, U16 *out)
   {
      U16 reversed[3];
      const U32 count = pointsToMid(edge, toA, reversed);
      for (U32 i = 0; i < count; i++)
         out[i] = reversed[count - 1 - i];
      return count;
   }

   // Moves fog values, and height if asked, towards the middle of a and b. The height flag is off
   // when the caller has already blended z, which would otherwise be blended twice.
   void blendTowards(TerrainVertex &v, const TerrainVertex &a, const TerrainVertex &b, F32 amount, bool height)
   {
      if (height)
         v.z += amount * ((a.z + b.z) / 2.0f - v.z);
      v.fogDistance += amount * ((a.fogDistance + b.fogDistance) / 2.0f - v.fogDistance);
      v.fogHeight += amount * ((a.fogHeight + b.fogHeight) / 2.0f - v.fogHeight);
   }

   // Puts a vertex on the straight line between a and b. Fog is averaged too, not computed from
   // the position, so it agrees with what a coarser neighbour interpolates along its undivided
   // edge. The distance t is the real one.
   void averageOf(TerrainVertex &v, const TerrainVertex &a, const TerrainVertex &b)
   {
      std::memset(&v, 0, sizeof(v));
      v.x = (a.x + b.x) / 2.0f;
      v.y = (a.y + b.y) / 2.0f;
      v.z = (a.z + b.z) / 2.0f;
      v.fogDistance = (a.fogDistance + b.fogDistance) / 2.0f;
      v.fogHeight = (a.fogHeight + b.fogHeight) / 2.0f;
      v.t = distanceOf(v);
   }

   // The fallback stands in for a vector of length zero, which has no direction.
   Point3F normalised(const Point3F &p, const Point3F &fallback)
   {
      const F32 length = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
      return length > 0.0f ? p.times(1.0f / length) : fallback;
   }
}

// Fills in what follows from the position: the camera distance, which far clipping compares, and
// the two fog values. It must run again whenever the position changes.
void TerrainRender::finishVertex(TerrainVertex &vertex)
{
   const F32 d = distanceOf(vertex);
   vertex.t = d;
   vertex.fogDistance = (f().fogVisible - d) * f().fogDistanceScale;
   vertex.fogHeight = (vertex.z - f().fogHeightBase) * f().fogHeightScale;
}

//-----------------------------------------------------------------------------
// Batches

void TerrainRender::beginBatch(TerrainVertex *vertices, U16 *indices)
{
   gVertices = vertices;
   gIndices = indices;
   gVertexCount = gIndexCount = 0;
   gBatchFull = false;
   gBatch++;
}

U32 TerrainRender::getVertexCount()
{
   return gVertexCount;
}

U32 TerrainRender::getIndexCount()
{
   return gIndexCount;
}

const TerrainVertex *TerrainRender::getVertices()
{
   return gVertices;
}

const U16 *TerrainRender::getIndices()
{
   return gIndices;
}

U32 TerrainRender::getBatchNumber()
{
   return gBatch;
}

LightTriangle *TerrainRender::getLightTriangles()
{
   return gLightTriangles;
}

// Drops only the pointer; the triangles lie in frame memory and are not freed one by one.
void TerrainRender::clearLightTriangles()
{
   gLightTriangles = nullptr;
}

// Appends a shared point on its first use in a batch and returns the same index after that.
U16 TerrainRender::emitPoint(TerrainPoint *point)
{
   if (point->batchStamp != gBatch)
   {
      point->vertexIndex = appendVertex(*point);
      point->batchStamp = gBatch;
   }
   return U16(point->vertexIndex);
}

// Takes coordinates that include the repetition, unlike newGridPoint. The vertex belongs to one
// chunk and is not shared.
U16 TerrainRender::emitGridVertex(S32 gx, S32 gy)
{
   TerrainVertex vertex;
   std::memset(&vertex, 0, sizeof(vertex));
   vertex.x = F32(gx) * f().squareSize;
   vertex.y = F32(gy) * f().squareSize;
   vertex.z = heightAt(gx, gy);
   finishVertex(vertex);
   return appendVertex(vertex);
}

U16 TerrainRender::emitMorphVertex(U16 i0, U16 i1, S32 gx, S32 gy, F32 morph)
{
   TerrainVertex vertex;
   std::memset(&vertex, 0, sizeof(vertex));
   vertex.x = F32(gx) * f().squareSize;
   vertex.y = F32(gy) * f().squareSize;
   const F32 h = heightAt(gx, gy);
   // Morph 0 keeps the grid height and morph 1 gives the middle of the two given vertices, where
   // the coarser level has a straight line. A height of 10 between ends of 4 and 8 becomes 8 at
   // morph 0.5. Both vertices must already be in the batch.
   vertex.z = h + ((gVertices[i0].z + gVertices[i1].z) / 2.0f - h) * morph;
   finishVertex(vertex);
   return appendVertex(vertex);
}

U16 TerrainRender::interpolateAtDistance(U16 a, U16 b, F32 distance)
{
   const TerrainVertex &va = gVertices[a], &vb = gVertices[b];
   const F32 span = vb.t - va.t;
   // Treats camera distance as linear along the segment. With ends at 90 and 130, a cut at 100
   // lies a quarter of the way from a; equal distances give a itself.
   const F32 t = span != 0.0f ? (distance - va.t) / span : 0.0f;
   TerrainVertex vertex;
   std::memset(&vertex, 0, sizeof(vertex));
   vertex.x = va.x + (vb.x - va.x) * t;
   vertex.y = va.y + (vb.y - va.y) * t;
   vertex.z = va.z + (vb.z - va.z) * t;
   vertex.fogDistance = va.fogDistance + (vb.fogDistance - va.fogDistance) * t;
   vertex.fogHeight = va.fogHeight + (vb.fogHeight - va.fogHeight) * t;
   // Stores the requested distance, not a recomputed one, so the cut compares as exactly on the
   // limit.
   vertex.t = distance;
   return appendVertex(vertex);
}

//-----------------------------------------------------------------------------
// Edges

void TerrainRender::buildEdgePoints(TerrainEdge *edge, S32 gx, S32 gy, S32 dx, S32 dy)
{
   // Set before the early returns, so an edge without points is not worked out again.
   edge->pointsBuilt = true;
   edge->pointCount = 0;
   const TerrainChunk *c0 = edge->chunks[0], *c1 = edge->chunks[1];
   if (!c0)
   {
      c0 = c1;
      c1 = nullptr;
   }
   if (!c0)
      return;
   S32 fine = c0->detailLevel, coarse = c0->detailLevel;
   F32 coarseMorph = c0->morph;
   if (c1)
   {
      fine = c0->detailLevel < c1->detailLevel ? c0->detailLevel : c1->detailLevel;
      coarse = c0->detailLevel > c1->detailLevel ? c0->detailLevel : c1->detailLevel;
      // At equal levels the two morphs can differ, and the shared points need one value: the
      // larger is used. Otherwise the coarser chunk's morph counts.
      if (c0->detailLevel == c1->detailLevel)
         coarseMorph = c0->morph > c1->morph ? c0->morph : c1->morph;
      else
         coarseMorph = c0->detailLevel > c1->detailLevel ? c0->morph : c1->morph;
   }
   // Both sides at the coarsest level use only the corners.
   if (fine == 2)
      return;
   const TerrainVertex &a = *edge->a, &b = *edge->b;
   TerrainVertex mid;
   if (coarse == 2)
      averageOf(mid, a, b);
   else
   {
      std::memset(&mid, 0, sizeof(mid));
      mid.x = (a.x + b.x) / 2.0f;
      mid.y = (a.y + b.y) / 2.0f;
      mid.z = heightAt(gx + 2 * dx, gy + 2 * dy);
      // Only level 1 morphs its edge midpoints, since level 2 is the one that lacks them. Levels 0
      // and -1 keep the true height here.
      if (coarse == 1)
         mid.z += coarseMorph * ((a.z + b.z) / 2.0f - mid.z);
      finishVertex(mid);
      if (coarse == 1)
         blendTowards(mid, a, b, coarseMorph, false);
   }
   if (fine >= 0)
   {
      edge->pointCount = 1;
      edge->points[0] = mid;
      return;
   }
   TerrainVertex quarter[2];
   const TerrainVertex *ends[2][2] = {{&a, &mid}, {&mid, &b}};
   for (U32 i = 0; i < 2; i++)
   {
      const TerrainVertex &p = *ends[i][0], &q = *ends[i][1];
      TerrainVertex &v = quarter[i];
      // The neighbour has no quarter points, so they go on the lines between the ends and the
      // midpoint.
      if (coarse != -1)
      {
         averageOf(v, p, q);
         continue;
      }
      std::memset(&v, 0, sizeof(v));
      v.x = (p.x + q.x) / 2.0f;
      v.y = (p.y + q.y) / 2.0f;
      const S32 step = i == 0 ? 1 : 3;
      v.z = heightAt(gx + step * dx, gy + step * dy);
      finishVertex(v);
      // Blends height and fog towards the line that level 0 draws, then takes the distance again
      // because z has moved.
      if (coarseMorph != 0.0f)
      {
         blendTowards(v, p, q, coarseMorph, true);
         v.t = distanceOf(v);
      }
   }
   edge->pointCount = 3;
   edge->points[0] = quarter[0];
   edge->points[1] = mid;
   edge->points[2] = quarter[1];
}

// Writes the points as one run, so point i is found at firstVertex + i. The stamp keeps the second
// chunk of the edge from adding them again.
void TerrainRender::emitEdgeVertices(TerrainEdge *edge)
{
   if (edge->batchStamp == gBatch)
      return;
   edge->firstVertex = gVertexCount;
   for (S32 i = 0; i < edge->pointCount; i++)
      appendVertex(edge->points[i]);
   edge->batchStamp = gBatch;
}

//-----------------------------------------------------------------------------
// Chunks

namespace
{
   // One quarter of a chunk: its centre, its rim of 8 segments (rim[0] =
   // rim[8], the outer corner) and its squares' empty bits in rim order.
   struct Quarter
   {
      U16 centre;
      U16 rim[9];
      U16 bits[4];
   };

   // Draws a full quarter as one fan, a partly empty one as two triangles per remaining square,
   // and a wholly empty one not at all.
   void emitQuarter(const Quarter &quarter, U16 emptyMask)
   {
      U32 empty = 0;
      for (U16 bit : quarter.bits)
         empty += (emptyMask & bit) ? 1 : 0;
      if (empty == 4)
         return;
      if (empty == 0)
      {
         U16 fan[10];
         fan[0] = quarter.centre;
         std::memcpy(fan + 1, quarter.rim, sizeof(quarter.rim));
         appendRecord(PolygonFan, fan, 10);
         return;
      }
      U16 triangles[24];
      U32 count = 0;
      for (U32 i = 0; i < 4; i++)
      {
         if (emptyMask & quarter.bits[i])
            continue;
         // Square i has its outer point at rim[2i], with its neighbours on both sides. The
         // remainder wraps square 0 round to rim[7]; square 1 uses rim 1, 2 and 3.
         const U16 before = quarter.rim[(2 * i + 7) % 8], corner = quarter.rim[2 * i], after = quarter.rim[2 * i + 1];
         const U16 square[6] = {quarter.centre, before, corner, quarter.centre, corner, after};
         std::memcpy(triangles + count, square, sizeof(square));
         count += 6;
      }
      appendRecord(PolygonTriangles, triangles, count);
   }

   // Makes one light triangle for each light in the chunk's mask and each triangle written since
   // firstRecord. A fan of 10 indices gives 8 triangles. When frame memory runs out, those already
   // linked stay in the list.
   void addLightTriangles(const TerrainChunk *chunk, BlockTextureEntry *drawEntry, U32 firstRecord)
   {
      using namespace TerrainRender;
      for (U32 light = 0; light < MaxLights; light++)
      {
         if (!(chunk->lightMask & (1u << light)) || light >= getLightCount())
            continue;
         // Steps over whole records by their stored count.
         for (U32 record = firstRecord; record < gIndexCount; record += 2 + gIndices[record + 1])
         {
            const U16 type = gIndices[record], count = gIndices[record + 1];
            const U16 *list = gIndices + record + 2;
            const U32 triangles = type == PolygonFan ? (count >= 3 ? count - 2u : 0u) : count / 3u;
            for (U32 t = 0; t < triangles; t++)
            {
               U16 corners[3];
               if (type == PolygonFan)
               {
                  corners[0] = list[0];
                  corners[1] = list[t + 1];
                  corners[2] = list[t + 2];
               }
               else
                  std::memcpy(corners, list + 3 * t, sizeof(corners));
               LightTriangle *triangle = static_cast<LightTriangle *>(frameAlloc(sizeof(LightTriangle)));
               if (!triangle)
                  return;
               std::memset(triangle, 0, sizeof(*triangle));
               for (U32 v = 0; v < 3; v++)
               {
                  const TerrainVertex &vertex = gVertices[corners[v]];
                  triangle->position[v][0] = vertex.x;
                  triangle->position[v][1] = vertex.y;
                  triangle->position[v][2] = vertex.z;
               }
               triangle->chunkEntry = chunk->texture;
               triangle->drawEntry = drawEntry;
               triangle->next = gLightTriangles;
               gLightTriangles = triangle;
               setupLightTriangle(triangle, getLight(light));
            }
         }
      }
   }
}

// Writes one chunk to the current batch. The edges go first, since the polygons refer to their
// vertices by index.
void TerrainRender::emitChunkGeometry(TerrainChunk *chunk, BlockTextureEntry *drawEntry)
{
   const S32 x = chunk->absX, y = chunk->absY;
   struct EdgeStart
   {
      S32 gx, gy, dx, dy;
   };
   // Grid start and direction for each edge, matching its a and b: edges 0 and 2 run towards
   // larger x, edges 1 and 3 towards smaller y. A mismatch would sample heights from the wrong
   // squares.
   const EdgeStart starts[4] = {{x, y + 4, 1, 0}, {x + 4, y + 4, 0, -1}, {x, y, 1, 0}, {x, y + 4, 0, -1}};
   TerrainEdge *const *e = chunk->edges;
   for (U32 i = 0; i < 4; i++)
      if (e[i]->batchStamp != gBatch)
      {
         if (!e[i]->pointsBuilt)
            buildEdgePoints(e[i], starts[i].gx, starts[i].gy, starts[i].dx, starts[i].dy);
         emitEdgeVertices(e[i]);
      }
   const U16 tl = emitPoint(e[0]->a), tr = emitPoint(e[0]->b), br = emitPoint(e[2]->b), bl = emitPoint(e[2]->a);
   const U16 ctr = emitGridVertex(x + 2, y + 2);
   const U32 firstRecord = gIndexCount;

   if (chunk->detailLevel >= 1)
   {
      // One fan around the whole chunk: the centre, four corners plus the repeated first one, and
      // up to three points on each edge, 18 at most.
      U16 fan[2 + 4 + 12];
      U32 n = 0;
      fan[n++] = ctr;
      fan[n++] = tl;
      for (S32 i = 0; i < e[0]->pointCount; i++)
         fan[n++] = U16(e[0]->firstVertex + i);
      fan[n++] = tr;
      for (S32 i = 0; i < e[1]->pointCount; i++)
         fan[n++] = U16(e[1]->firstVertex + i);
      fan[n++] = br;
      // Edges 2 and 3 are read backwards, because the rim goes round the chunk while they run the
      // other way.
      for (S32 i = e[2]->pointCount; i-- > 0;)
         fan[n++] = U16(e[2]->firstVertex + i);
      fan[n++] = bl;
      for (S32 i = e[3]->pointCount; i-- > 0;)
         fan[n++] = U16(e[3]->firstVertex + i);
      fan[n++] = tl;
      appendRecord(PolygonFan, fan, n);
   }
   else if (chunk->detailLevel == 0)
   {
      // Level 1 has no quarter centres, so these sink onto the diagonal between corner and chunk
      // centre as the morph nears 1.
      const U16 centres[4] = {emitMorphVertex(tl, ctr, x + 1, y + 3, chunk->morph),
                              emitMorphVertex(tr, ctr, x + 3, y + 3, chunk->morph),
                              emitMorphVertex(br, ctr, x + 3, y + 1, chunk->morph),
                              emitMorphVertex(bl, ctr, x + 1, y + 1, chunk->morph)};
      const U16 corners[4] = {tl, tr, br, bl};
      // First edge from the corner, second edge back to it.
      const TerrainEdge *first[4] = {e[0], e[1], e[2], e[3]};
      // Whether the corner is end a of the edge. Corner tr, for example, is the start of edge 1
      // but the end of edge 0.
      const bool firstFromA[4] = {true, true, false, false};
      const TerrainEdge *second[4] = {e[3], e[0], e[1], e[2]};
      const bool secondToA[4] = {true, false, false, true};
      static const U16 bits[4][4] = {{0x1000, 0x2000, 0x0200, 0x0100},
                                     {0x8000, 0x0800, 0x0400, 0x4000},
                                     {0x0008, 0x0004, 0x0040, 0x0080},
                                     {0x0001, 0x0010, 0x0020, 0x0002}};
      for (U32 q = 0; q < 4; q++)
      {
         // Only a quarter with all four squares empty is left out at this level.
         if ((chunk->emptyMask & (bits[q][0] | bits[q][1] | bits[q][2] | bits[q][3])) ==
             (bits[q][0] | bits[q][1] | bits[q][2] | bits[q][3]))
            continue;
         U16 fan[12];
         U32 n = 0;
         fan[n++] = centres[q];
         fan[n++] = corners[q];
         n += pointsToMid(first[q], firstFromA[q], fan + n);
         fan[n++] = ctr;
         n += pointsFromMid(second[q], secondToA[q], fan + n);
         fan[n++] = corners[q];
         appendRecord(PolygonFan, fan, n);
      }
   }
   else
   {
      const U16 centres[4] = {emitGridVertex(x + 1, y + 3), emitGridVertex(x + 3, y + 3),
                              emitGridVertex(x + 3, y + 1), emitGridVertex(x + 1, y + 1)};
      // Indexing up to point 2 is valid here: this chunk is at level -1, so buildEdgePoints made
      // three points on each of its edges.
      auto edgePoint = [&](U32 edge, U32 i) { return U16(e[edge]->firstVertex + i); };
      // Level 0 has no vertex halfway between an edge midpoint and the centre, so these four morph
      // onto that line. The quarter centres above exist in level 0 and keep their true height.
      const U16 up = emitMorphVertex(edgePoint(0, 1), ctr, x + 2, y + 3, chunk->morph);
      const U16 right = emitMorphVertex(edgePoint(1, 1), ctr, x + 3, y + 2, chunk->morph);
      const U16 down = emitMorphVertex(edgePoint(2, 1), ctr, x + 2, y + 1, chunk->morph);
      const U16 left = emitMorphVertex(edgePoint(3, 1), ctr, x + 1, y + 2, chunk->morph);
      const Quarter quarters[4] = {
         {centres[0],
          {tl, edgePoint(0, 0), edgePoint(0, 1), up, ctr, left, edgePoint(3, 1), edgePoint(3, 0), tl},
          {0x1000, 0x2000, 0x0200, 0x0100}},
         {centres[1],
          {tr, edgePoint(1, 0), edgePoint(1, 1), right, ctr, up, edgePoint(0, 1), edgePoint(0, 2), tr},
          {0x8000, 0x0800, 0x0400, 0x4000}},
         {centres[2],
          {br, edgePoint(2, 2), edgePoint(2, 1), down, ctr, right, edgePoint(1, 1), edgePoint(1, 2), br},
          {0x0008, 0x0004, 0x0040, 0x0080}},
         {centres[3],
          {bl, edgePoint(3, 2), edgePoint(3, 1), left, ctr, down, edgePoint(2, 1), edgePoint(2, 0), bl},
          {0x0001, 0x0010, 0x0020, 0x0002}},
      };
      for (const Quarter &quarter : quarters)
         emitQuarter(quarter, chunk->emptyMask);
   }

   const U32 chunkWords = gIndexCount - firstRecord;
   if (chunk->clipFar && chunkWords <= MaxChunkWords)
   {
      // Clipping rewrites the last record of the list: the chunk's records
      // go back one at a time, each fan clipped as it lands.
      U16 records[MaxChunkWords];
      std::memcpy(records, gIndices + firstRecord, chunkWords * sizeof(U16));
      gIndexCount = firstRecord;
      for (U32 at = 0; at < chunkWords; at += 2 + records[at + 1])
      {
         const U32 record = gIndexCount;
         appendRecord(records[at], records + at + 2, records[at + 1]);
         // If the record did not fit, nothing was written at this position and there is nothing to
         // clip.
         if (records[at] == PolygonFan && gIndexCount != record)
            clipFarDistance(record);
      }
   }

   // Comes after the clipping, so lights cover the polygons as they are finally drawn.
   if (prefs().dynamicLights && chunk->lightMask)
      addLightTriangles(chunk, drawEntry, firstRecord);
}

// Cuts a fan at the far distance. With the centre beyond it, the parts within reach become
// separate triangles; with the centre within reach, the result is again a fan. Records of other
// types, or with more than 64 indices, are left alone.
void TerrainRender::clipFarDistance(U32 record)
{
   // The record is the last of the list: it is rewritten in place.
   const F32 far = f().farDistance;
   const U32 count = gIndices[record + 1];
   if (gIndices[record] != PolygonFan || count < 3 || count > 64)
      return;
   U16 fan[64];
   std::memcpy(fan, gIndices + record + 2, count * sizeof(U16));
   const U16 centre = fan[0];
   const U16 *rim = fan + 1;
   const U32 rimCount = count - 1;   // closed: rim[rimCount - 1] == rim[0]
   auto distance = [](U16 v) { return gVertices[v].t; };

   // A fan of 64 indices has 62 rim segments, at most 6 indices each: 372 of these 384 places.
   U16 out[3 * 64 * 2];
   U32 n = 0;
   if (far < distance(centre))
   {
      U16 spoke[64];
      // Cuts the line from a near rim point to the far centre. The 0 for other rim points is a
      // filler that the cases below do not use.
      for (U32 i = 0; i < rimCount; i++)
         spoke[i] = distance(rim[i]) < far ? interpolateAtDistance(rim[i], centre, far) : 0;
      for (U32 i = 0; i + 1 < rimCount; i++)
      {
         const U16 p = rim[i], q = rim[i + 1];
         const bool pIn = distance(p) < far, qIn = distance(q) < far;
         const U16 pc = spoke[i], qc = spoke[i + 1];
         if (pIn && qIn)
         {
            // Both ends are near: the piece between the rim and the two cuts is a four-sided
            // shape, drawn as two triangles.
            const U16 two[6] = {qc, pc, p, q, qc, p};
            std::memcpy(out + n, two, sizeof(two));
            n += 6;
         }
         else if (pIn)
         {
            const U16 one[3] = {p, interpolateAtDistance(p, q, far), pc};
            std::memcpy(out + n, one, sizeof(one));
            n += 3;
         }
         else if (qIn)
         {
            const U16 one[3] = {q, qc, interpolateAtDistance(p, q, far)};
            std::memcpy(out + n, one, sizeof(one));
            n += 3;
         }
      }
      // Goes back to the start of the record and writes over it. If the whole rim is too far, n is
      // 0, appendRecord writes nothing and the fan disappears.
      gIndexCount = record;
      appendRecord(PolygonTriangles, out, n);
      return;
   }

   bool allInside = true;
   for (U32 i = 0; i < rimCount; i++)
      allInside = allInside && !(distance(rim[i]) > far);
   // Nothing is cut, so the record stays as it is.
   if (allInside)
      return;
   out[n++] = centre;
   for (U32 i = 0; i + 1 < rimCount; i++)
   {
      const U16 p = rim[i], q = rim[i + 1];
      const bool pIn = !(distance(p) > far), qIn = !(distance(q) > far);
      if (qIn && pIn)
         out[n++] = q;
      else if (qIn)
      {
         out[n++] = interpolateAtDistance(q, p, far);
         out[n++] = q;
      }
      else if (pIn)
      {
         out[n++] = interpolateAtDistance(q, p, far);
         // The rim leaves the range between p and q: one cut on the rim, then one on the line to
         // the centre, from where the next segment goes on.
         out[n++] = interpolateAtDistance(q, centre, far);
      }
      else
         out[n++] = interpolateAtDistance(q, centre, far);
   }
   if (n > 1)
      out[n++] = out[1];
   gIndexCount = record;
   appendRecord(PolygonFan, out, n);
}

// Projects a light onto the triangle's plane and works out colour and texture coordinates. A
// triangle that the light misses or that has almost no area stays in the list with valid false.
void TerrainRender::setupLightTriangle(LightTriangle *triangle, const TerrainLight &light)
{
   triangle->valid = false;
   const Point3F q0(triangle->position[0][0], triangle->position[0][1], triangle->position[0][2]);
   const Point3F q1(triangle->position[1][0], triangle->position[1][1], triangle->position[1][2]);
   const Point3F q2(triangle->position[2][0], triangle->position[2][1], triangle->position[2][2]);
   Point3F normal = mathCross(q0.minus(q1), q2.minus(q1));
   if (mathDot(normal, normal) < 1e-7f)
      return;
   normal = normalised(normal, Point3F(0, 0, 1));
   const F32 d = -mathDot(normal, q1);
   // Signed distance from the light to the plane; its absolute value is the reach the light needs.
   const F32 s = mathDot(normal, light.position) + d;
   const F32 reach = std::fabs(s);
   // Also turns away a radius of zero, so the divisions below have a positive radius and a
   // positive r.
   if (light.radius <= reach)
      return;
   const Point3F centre = light.position.minus(normal.times(s));
   // Radius of the circle that the light's sphere cuts out of the plane. A light of radius 10 at
   // distance 6 gives a circle of 8 and a strength of (10 - 6) / 10 = 0.4 in color[3].
   const F32 r = std::sqrt(light.radius * light.radius - s * s);
   triangle->color[0] = light.red;
   triangle->color[1] = light.green;
   triangle->color[2] = light.blue;
   triangle->color[3] = (light.radius - reach) / light.radius;
   // Perpendicular to the normal by construction. A normal along y makes it zero, and the x axis
   // then serves as the first direction.
   const Point3F side(-normal.z, 0.0f, normal.x);
   const Point3F m1 = normalised(side, Point3F(1, 0, 0));
   const Point3F m2 = normalised(mathCross(normal, m1), Point3F(0, 1, 0));
   const F32 e1 = -mathDot(m1, centre), e2 = -mathDot(m2, centre);
   const Point3F *q[3] = {&q0, &q1, &q2};
   for (U32 v = 0; v < 3; v++)
   {
      // Maps the circle to the range 0 to 1: its centre lands on 0.5 and a point r away along the
      // axis on 1. Corners outside the circle fall outside that range.
      triangle->texCoord[v][0] = ((mathDot(m1, *q[v]) + e1) / r + 1.0f) / 2.0f;
      triangle->texCoord[v][1] = ((mathDot(m2, *q[v]) + e2) / r + 1.0f) / 2.0f;
   }
   triangle->valid = true;
}
