// The terrain renderer's level-of-detail walk: repetitions, the quadtree
// over the grid levels, and the chunks it ends in.
#include "terrain/terrMesh.h"

#include "core/scratchArena.h"
#include "dgl/dgl.h"
#include "math/mathMatrix.h"
#include "sceneGraph/sgUtil.h"
#include "terrain/terrData.h"

#include <cmath>
#include <cstring>

namespace
{
   // Turns the terrain into a list of chunks, 4 by 4 squares each, with a detail level, morph
   // amount, lights and texture. gFrame is the state shared by the whole walk: camera, pixel
   // scale, fog and the results of setupDistances and setupClipPlanes must be in it before
   // traverseRepetitions runs. That method builds the corners and outer edges of the repetitions
   // and gives them one by one to traverseBlock, which walks a quadtree down to emitChunk.
   // Neighbours share edge objects, which later tell a chunk the detail beside it. A full arena
   // ends the walk early, keeping the chunks already made.
   TerrainRender::Frame gFrame;
   // Head and tail of the chunks in the order they were made, linked through nextMade. The chunks
   // live in frame memory, so traverseRepetitions clears both pointers before it does anything
   // else.
   TerrainChunk *gFirstChunk = nullptr;
   TerrainChunk *gLastChunk = nullptr;

   // Levels are powers of two in squares: level 8 is a whole block of 256 squares a side, level 2
   // a chunk of 4. The walk splits levels 8 down to 3, six splits in a row.
   const S32 TopLevel = 8;
   const S32 ChunkLevel = 2;
   // Repetitions walked each way from the camera at most, whatever the far
   // distance says.
   const S32 MaxRepetitionReach = 16;

   // Distance from a value to a range, zero inside it: gap(5, 8, 12) and gap(15, 8, 12) both give
   // 3.
   F32 gap(F32 value, F32 low, F32 high)
   {
      return value < low ? low - value : (value > high ? value - high : 0.0f);
   }

   // File heights are fixed point in 1/32 units, so a stored 320 is a height of 10. Without a file
   // the ground is flat at 0.
   F32 heightAt(S32 gx, S32 gy)
   {
      return gFrame.file ? F32(gFrame.file->getHeight(gx, gy)) / 32.0f : 0.0f;
   }
}

TerrainRender::Frame &TerrainRender::frame()
{
   return gFrame;
}

void *TerrainRender::frameAlloc(U32 bytes)
{
   // The first failure sticks: later requests fail too, even small ones that would still fit.
   // Callers therefore see one clear end of memory, and traverseRepetitions can stop on the flag
   // alone.
   if (gFrame.arenaFull)
      return nullptr;
   void *memory = ScratchArena::take(bytes);
   if (!memory)
      gFrame.arenaFull = true;
   return memory;
}

void TerrainRender::setupDistances()
{
   const Prefs &p = prefs();
   const F32 k = gFrame.pixelScale;
   // The height error tolerated per unit of distance: a deviation e covers screenError pixels at
   // distance e / errorFactor. The tiny floor keeps chunkDetail from dividing by zero, and the
   // negated test also catches a pixel scale that is not a number.
   gFrame.errorFactor = p.screenError < 0.001f || !(k > 0.0f) ? 0.000001f : p.screenError / k;
   const F32 w = gFrame.squareSize;
   const F32 halfSquare = std::floor(w / 2.0f);
   // The distance at which one square shrinks to 64 pixels, less half a square. With squares of 8
   // and a pixel scale of 640 that is 80 - 4 = 76.
   gFrame.detailDistance = w * k / 64.0f - halfSquare;
   S32 zeroBump = gFrame.block ? gFrame.block->getZeroBumpScale() : 8;
   // Keeps the shift below within the 32 bits of 1u; a negative or larger count would be
   // undefined.
   zeroBump = zeroBump < 0 ? 0 : (zeroBump > 30 ? 30 : zeroBump);
   gFrame.bumpDistance = w * k / F32(1u << zeroBump) - halfSquare;
}

// Reads the frustum and modelview matrix current at the time of the call, so both must be set up
// first. The inverted matrix carries the frustum into terrain space, where the boxes are. Only the
// four side planes are kept, since traverseBlock handles the far limit by distance. Their order
// here fixes which mask bit of clipBox belongs to which plane.
void TerrainRender::setupClipPlanes(bool flip)
{
   F64 frustum[6];
   dgl::GetFrustum(&frustum[0], &frustum[1], &frustum[2], &frustum[3], &frustum[4], &frustum[5]);
   MatrixF cameraToTerrain;
   dgl::GetModelviewMatrix(cameraToTerrain);
   cameraToTerrain.fullInverse();
   const Point3F camera = cameraToTerrain.getPosition();
   Plane3F farPlane, left, right, top, bottom;
   SGUtil::buildFrustumPlanes(frustum, cameraToTerrain, camera, farPlane, left, right, top, bottom);
   gFrame.planes[0] = left;
   gFrame.planes[1] = right;
   gFrame.planes[2] = top;
   gFrame.planes[3] = bottom;
   // Negating normal and offset together keeps the plane where it is and swaps its inner side.
   if (flip)
      for (Plane3F &plane : gFrame.planes)
         plane = Plane3F(-plane.x, -plane.y, -plane.z, -plane.d);
}

// Tests a box against the planes still in planeMask. It returns -1 when the box is outside one of
// them, else the bits of the planes it still crosses. A cleared bit means that the box lies fully
// inside that plane, so nodes below it need not test it again.
S32 TerrainRender::clipBox(const Point3F &min, const Point3F &max, U32 planeMask, F32 radius)
{
   U32 result = 0;
   for (U32 i = 0; i < 4; i++)
   {
      const U32 bit = 1u << i;
      if (!(planeMask & bit))
         continue;
      const Plane3F &plane = gFrame.planes[i];
      // The corner furthest along the plane normal; if even this one is outside, so is the whole
      // box. The opposite corner below decides whether the box is fully inside. For normal (1, 0,
      // 0) through the origin, x from -2 to 6 keeps the bit, while 1 to 5 clears it.
      const Point3F far(plane.x >= 0.0f ? max.x : min.x, plane.y >= 0.0f ? max.y : min.y,
                        plane.z >= 0.0f ? max.z : min.z);
      const Point3F near(plane.x >= 0.0f ? min.x : max.x, plane.y >= 0.0f ? min.y : max.y,
                         plane.z >= 0.0f ? min.z : max.z);
      // The radius loosens only the rejection. With radius 8, a box reaching x = -7 before that
      // plane survives and keeps its bit, while one reaching -9 is dropped.
      if (plane.distanceTo(far) + radius <= 0.0f)
         return -1;
      if (plane.distanceTo(near) <= 0.0f)
         result |= bit;
   }
   return S32(result);
}

// Distance from the camera to the nearest point of the box, zero when the camera is inside.
F32 TerrainRender::boxDistance(const Point3F &min, const Point3F &max, F32 *vertical)
{
   const Point3F &c = gFrame.camera;
   const F32 gx = gap(c.x, min.x, max.x), gy = gap(c.y, min.y, max.y);
   const F32 gz = c.z < min.z ? min.z - c.z : (c.z > max.z ? max.z - c.z : 0.0f);
   if (vertical)
      *vertical = gz;
   return std::sqrt(gx * gx + gy * gy + gz * gz);
}

//-----------------------------------------------------------------------------
// Points and edges

TerrainPoint *TerrainRender::newPoint(F32 x, F32 y, F32 z)
{
   TerrainPoint *point = static_cast<TerrainPoint *>(frameAlloc(sizeof(TerrainPoint)));
   if (!point)
      return nullptr;
   // Zeroing also sets batchStamp to 0, which emitPoint reads as not yet emitted once beginBatch
   // has raised the batch number. finishVertex then needs the camera and fog values of gFrame.
   std::memset(point, 0, sizeof(*point));
   point->x = x;
   point->y = y;
   point->z = z;
   finishVertex(*point);
   return point;
}

// Takes grid coordinates inside the block and moves the result by the current repetition, so
// setRepetition must have run for the repetition being walked.
TerrainPoint *TerrainRender::newGridPoint(S32 gx, S32 gy)
{
   const Point2F offset = getRepetitionOffset();
   return newPoint(F32(gx) * gFrame.squareSize + offset.x, F32(gy) * gFrame.squareSize + offset.y, heightAt(gx, gy));
}

// Allocates the edges as one array: splitEdge keeps only a pointer to the first half and subdivide
// reaches the second as halves[1]. Zeroed memory means no halves, no chunks and no points built.
bool TerrainRender::allocEdges(U32 count, TerrainEdge **edges, bool chunkEdges)
{
   TerrainEdge *block = static_cast<TerrainEdge *>(frameAlloc(count * sizeof(TerrainEdge)));
   if (!block)
      return false;
   std::memset(block, 0, count * sizeof(TerrainEdge));
   for (U32 i = 0; i < count; i++)
   {
      block[i].chunkEdge = chunkEdges;
      edges[i] = &block[i];
   }
   return true;
}

// Halves an edge at the given grid point, once for both nodes that share it. The halves keep the
// direction of the parent, a to mid and mid to b. The edge is written last, so a failed allocation
// leaves it unsplit.
bool TerrainRender::splitEdge(TerrainEdge *edge, S32 gx, S32 gy, bool chunkEdges)
{
   if (edge->halves)
      return true;   // the neighbour split it
   TerrainPoint *mid = newGridPoint(gx, gy);
   TerrainEdge *halves[2];
   if (!mid || !allocEdges(2, halves, chunkEdges))
      return false;
   halves[0]->a = edge->a;
   halves[0]->b = mid;
   halves[1]->a = mid;
   halves[1]->b = edge->b;
   edge->mid = mid;
   edge->halves = halves[0];
   return true;
}

//-----------------------------------------------------------------------------
// The walk

void TerrainRender::chunkDetail(const U16 heightDeviance[3], F32 distance, S32 *detailLevel, F32 *morph)
{
   *detailLevel = -1;
   *morph = 0.0f;
   if (distance < 1.0f)
      return;
   const F32 k = gFrame.errorFactor;
   F32 u = 1000000.0f;
   for (S32 i = 2; i >= 0; i--)
   {
      const F32 e = F32(heightDeviance[i]) / 32.0f;
      F32 w = e / k;
      // Caps a finer level's threshold at the start of the coarser level's morph band, so the
      // bands cannot overlap.
      if (w > u)
         w = u;
      if (w <= distance)
      {
         *detailLevel = i;
         return;
      }
      u = 0.75f * w;
      if (u < distance)
      {
         *detailLevel = i - 1;
         *morph = (distance - u) / (0.25f * w);
         return;
      }
   }
}

TerrainChunk *TerrainRender::getFirstChunk()
{
   return gFirstChunk;
}

// Makes the chunk for a level 2 node and links it into its texture entry's list, the list of all
// chunks and its four edges. Without a current entry or memory no chunk is made and nothing is
// linked.
void TerrainRender::emitChunk(const TraversalFrame &node, F32 distance, U32 lightMask, bool clipFar, bool detail,
                              bool bump)
{
   BlockTextureEntry *entry = getCurrentEntry();
   if (!entry)
      return;
   TerrainChunk *chunk = static_cast<TerrainChunk *>(frameAlloc(sizeof(TerrainChunk)));
   if (!chunk)
      return;
   new (chunk) TerrainChunk;
   const Point2I repetition = getRepetitionSquares();
   for (U32 i = 0; i < 4; i++)
   {
      TerrainEdge *edge = node.edges[i];
      chunk->edges[i] = edge;
      // The first chunk on an edge takes slot 0 and its neighbour slot 1. buildEdgePoints compares
      // the two, so the walk has to be over before edge points are built.
      edge->chunks[edge->chunks[0] ? 1 : 0] = chunk;
   }
   chunk->x = node.x;
   chunk->y = node.y;
   chunk->absX = node.x + repetition.x;
   chunk->absY = node.y + repetition.y;
   const bool home = repetition.x == 0 && repetition.y == 0;
   // Holes count only in the home repetition; elsewhere the mask is 0. The shift by 2 turns
   // squares into chunk coordinates.
   chunk->emptyMask = home && gFrame.file ? gFrame.file->chunkAt(node.x >> 2, node.y >> 2).emptyFlags : 0;
   chunk->clipFar = clipFar;
   chunk->lightMask = lightMask;
   chunk->detail = detail;
   chunk->bump = bump;
   chunk->texture = entry;
   chunk->next = entry->chunks;
   entry->chunks = chunk;
   static const U16 flat[3] = {0, 0, 0};
   const U16 *errors = gFrame.file ? gFrame.file->chunkAt(node.x >> 2, node.y >> 2).heightDeviance : flat;
   chunkDetail(errors, distance, &chunk->detailLevel, &chunk->morph);
   // Levels run from -1 to 2, so the counters are shifted by one.
   gFrame.levelCounts[chunk->detailLevel + 1]++;
   if (gLastChunk)
      gLastChunk->nextMade = chunk;
   else
      gFirstChunk = chunk;
   gLastChunk = chunk;
   gFrame.chunkCount++;
}

namespace
{
   // The node gets its block texture here: always at the finest texture
   // levels, else once a block of it covers fewer than 128 pixels.
   bool wantsTexture(S32 level, F32 distance, F32 size)
   {
      S32 texDetail = TerrainRender::prefs().texDetail;
      if (texDetail < 0)
         texDetail = 0;   // below 0 a chunk could be reached untextured
      // With texDetail at least 0 this holds for level 2, so a chunk's node has asked for a
      // texture at the latest when it is reached.
      if (level <= texDetail + 2)
         return true;
      if (!(distance > 0.001f))
         return false;
      const S32 half = S32(size) / 2;
      // Estimated width of the node on screen. A size of 256 at distance 1000 with pixel scale 640
      // gives 145 pixels; three quarters of that is 108, below 128, so the node takes its texture
      // here.
      const S32 pixels = S32(size / (distance + F32(half)) * TerrainRender::frame().pixelScale);
      const S32 quarterLess = S32(F32(pixels) * 0.75f);
      return quarterLess < 128;
   }

   // Splits the node into its four children in place of the top frame; false
   // when the arena ran out.
   bool subdivide(TraversalFrame *stack, U32 &top)
   {
      using namespace TerrainRender;
      // A copy is needed, because the first child is written over this very stack entry.
      const TraversalFrame node = stack[top];
      const S32 size = 1 << node.level, half = size / 2;
      const bool chunkEdges = node.level == ChunkLevel + 1;
      TerrainEdge *const *e = node.edges;
      TerrainPoint *centre = newGridPoint(node.x + half, node.y + half);
      if (!centre || !splitEdge(e[0], node.x + half, node.y + size, chunkEdges) ||
          !splitEdge(e[1], node.x + size, node.y + half, chunkEdges) ||
          !splitEdge(e[2], node.x + half, node.y, chunkEdges) || !splitEdge(e[3], node.x, node.y + half, chunkEdges))
         return false;
      TerrainEdge *inner[4];
      if (!allocEdges(4, inner, chunkEdges))
         return false;
      // The inner edges follow the direction of the outer ones: horizontal edges run towards
      // larger x, vertical ones towards smaller y. buildEdgePoints and the fans depend on this.
      TerrainEdge *up = inner[0], *right = inner[1], *down = inner[2], *left = inner[3];
      up->a = e[0]->mid;
      up->b = centre;
      right->a = centre;
      right->b = e[1]->mid;
      down->a = centre;
      down->b = e[2]->mid;
      left->a = e[3]->mid;
      left->b = centre;

      // Children start with the parent's clip mask, light mask and textured flag, so tests already
      // settled are not repeated below.
      TraversalFrame child = node;
      child.level = node.level - 1;
      auto place = [&](U32 slot, S32 x, S32 y, TerrainEdge *py, TerrainEdge *px, TerrainEdge *ny, TerrainEdge *nx) {
         child.x = x;
         child.y = y;
         child.edges[0] = py;
         child.edges[1] = px;
         child.edges[2] = ny;
         child.edges[3] = nx;
         stack[slot] = child;
      };
      // Walked (x, y), (x + h, y), (x, y + h), (x + h, y + h): pushed the
      // other way round.
      place(top, node.x + half, node.y + half, &e[0]->halves[1], &e[1]->halves[0], right, up);
      place(top + 1, node.x, node.y + half, &e[0]->halves[0], up, left, &e[3]->halves[0]);
      place(top + 2, node.x + half, node.y, right, &e[1]->halves[1], &e[2]->halves[1], down);
      place(top + 3, node.x, node.y, left, down, &e[2]->halves[0], &e[3]->halves[1]);
      // One entry became four. Six splits on the way down to a chunk leave at most 1 + 6 * 3 = 19
      // entries on the stack.
      top += 3;
      return true;
   }
}

// Walks one repetition depth first. A node is dropped, emitted as a chunk or replaced by its
// children. The edges come in the order larger y, larger x, smaller y, smaller x.
void TerrainRender::traverseBlock(TerrainEdge *edges[4])
{
   TerrainFile *file = gFrame.file;
   if (!file)
      return;
   const Prefs &p = prefs();
   const F32 w = gFrame.squareSize;
   const Point2F offset = getRepetitionOffset();
   const Point2I repetition = getRepetitionSquares();
   const bool home = repetition.x == 0 && repetition.y == 0;

   TraversalFrame stack[MaxTraversalFrames];
   U32 top = 0;
   stack[0].clipMask = ClipPlaneBits | ClipFarBit;
   stack[0].lightMask = lightMaskFor(getLightCount());
   stack[0].x = stack[0].y = 0;
   stack[0].level = TopLevel;
   stack[0].textured = false;
   for (U32 i = 0; i < 4; i++)
      stack[0].edges[i] = edges[i];

   for (;;)
   {
      TraversalFrame &node = stack[top];
      const GridSquare *square = file->findSquare(U32(node.level), node.x, node.y);
      const F32 size = w * F32(1 << node.level);
      Point3F min(F32(node.x) * w + offset.x, F32(node.y) * w + offset.y, F32(square->minHeight) / 32.0f);
      Point3F max(min.x + size, min.y + size, F32(square->maxHeight) / 32.0f);
      // An empty node is skipped only at home, matching the hole mask in emitChunk.
      bool drop = (square->flags & GridSquare::AllEmpty) && home;
      const F32 distance = drop ? 0.0f : boxDistance(min, max, nullptr);
      U32 newMask = 0;
      // A mask of 0 means that an ancestor was wholly inside, so the subtree skips these tests.
      if (!drop && node.clipMask)
      {
         if (node.clipMask & ClipFarBit)
         {
            if (distance >= gFrame.farDistance)
               drop = true;
            else if (gFrame.farDistance < distance + (max.z - min.z) + 2.0f * size)
               newMask |= ClipFarBit;
         }
         if (!drop)
         {
            // Stretches the box up and down by the height error tolerated at this distance.
            const F32 grow = gFrame.errorFactor * distance;
            const S32 planes = clipBox(Point3F(min.x, min.y, min.z - grow), Point3F(max.x, max.y, max.z + grow),
                                       node.clipMask & ClipPlaneBits, w);
            if (planes < 0)
               drop = true;
            else
               newMask |= U32(planes);
         }
         node.clipMask = newMask;
      }
      if (!drop && !node.textured && node.level <= MaxTextureLevel && wantsTexture(node.level, distance, size))
      {
         // Must come before emitChunk, which files the chunk under the current entry. Descendants
         // inherit the textured flag, and the depth-first order finishes them before another node
         // asks for a texture.
         getBlockTexture(node.x, node.y, node.level);
         node.textured = true;
      }
      if (!drop && node.lightMask)
         node.lightMask = testBlockLights(square, node.level, node.x, node.y, node.lightMask);
      if (!drop && node.level == ChunkLevel)
      {
         const bool detail = p.enableDetails && distance < gFrame.detailDistance;
         const bool bump = p.enableEmbossBumps && distance < gFrame.bumpDistance;
         emitChunk(node, distance, node.lightMask, (node.clipMask & ClipFarBit) != 0, detail, bump);
         // An emitted chunk leaves the stack the same way as a dropped node.
         drop = true;
      }
      if (!drop)
      {
         if (!subdivide(stack, top))
            return;   // the arena is full: what was emitted is drawn
         continue;
      }
      if (top == 0)
         return;
      top--;
   }
}

// Starts with empty lists, so an early return leaves no chunks of an older frame behind.
void TerrainRender::traverseRepetitions()
{
   gFirstChunk = gLastChunk = nullptr;
   gFrame.chunkCount = 0;
   for (U32 &count : gFrame.levelCounts)
      count = 0;
   TerrainBlock *block = gFrame.block;
   if (!block || !gFrame.file)
      return;
   S32 c0 = 0, c1 = 0, r0 = 0, r1 = 0;
   const F32 span = 256.0f * gFrame.squareSize;
   if (block->isTiling() && span > 0.0f)
   {
      const Point3F &c = gFrame.camera;
      const F32 far = gFrame.farDistance;
      auto clampReach = [](F32 value, F32 centre) {
         // Clamps while still in floating point, because a huge far distance would not fit the
         // integer conversion.
         const F32 lo = centre - MaxRepetitionReach, hi = centre + MaxRepetitionReach;
         return S32(value < lo ? lo : (value > hi ? hi : value));
      };
      const F32 cx = std::floor(c.x / span), cy = std::floor(c.y / span);
      // With a span of 2048, camera x at 1000 and a far distance of 1500, columns -1 to 1 are
      // walked. Taking the ceiling less one leaves out a repetition that the range only touches at
      // its border.
      c0 = clampReach(std::floor((c.x - far) / span), cx);
      c1 = clampReach(std::ceil((c.x + far) / span) - 1.0f, cx);
      r0 = clampReach(std::floor((c.y - far) / span), cy);
      r1 = clampReach(std::ceil((c.y + far) / span) - 1.0f, cy);
      if (c1 < c0 || r1 < r0)
         return;
   }
   const S32 columns = c1 - c0 + 1, rows = r1 - r0 + 1;
   // Corners, then the horizontal edges of every line and the vertical
   // edges of every column line.
   const U32 cornerCount = U32((columns + 1) * (rows + 1));
   TerrainPoint **corners = static_cast<TerrainPoint **>(frameAlloc(cornerCount * sizeof(TerrainPoint *)));
   TerrainEdge **horizontal = static_cast<TerrainEdge **>(frameAlloc(U32(columns * (rows + 1)) * sizeof(TerrainEdge *)));
   TerrainEdge **vertical = static_cast<TerrainEdge **>(frameAlloc(U32((columns + 1) * rows) * sizeof(TerrainEdge *)));
   if (!corners || !horizontal || !vertical || !allocEdges(U32(columns * (rows + 1)), horizontal, false) ||
       !allocEdges(U32((columns + 1) * rows), vertical, false))
      return;
   // Repetition corners are copies of grid point (0, 0), so one height serves them.
   const F32 corner = heightAt(0, 0);
   for (S32 row = 0; row <= rows; row++)
      for (S32 column = 0; column <= columns; column++)
      {
         TerrainPoint *point = newPoint(F32(c0 + column) * span, F32(r0 + row) * span, corner);
         if (!point)
            return;
         corners[row * (columns + 1) + column] = point;
      }
   for (S32 row = 0; row <= rows; row++)
      for (S32 column = 0; column < columns; column++)
      {
         TerrainEdge *edge = horizontal[row * columns + column];
         edge->a = corners[row * (columns + 1) + column];
         edge->b = corners[row * (columns + 1) + column + 1];
      }
   for (S32 column = 0; column <= columns; column++)
      for (S32 row = 0; row < rows; row++)
      {
         TerrainEdge *edge = vertical[column * rows + row];
         // Vertical edges start at the larger y, the direction subdivide keeps for its inner
         // edges.
         edge->a = corners[(row + 1) * (columns + 1) + column];
         edge->b = corners[row * (columns + 1) + column];
      }
   for (S32 row = 0; row < rows && !gFrame.arenaFull; row++)
      for (S32 column = 0; column < columns && !gFrame.arenaFull; column++)
      {
         setRepetition(c0 + column, r0 + row);
         // Adjacent repetitions get the same edge object, so splits and chunk pairs carry across
         // the border as they do inside a block.
         TerrainEdge *edges[4] = {horizontal[(row + 1) * columns + column], vertical[(column + 1) * rows + row],
                                  horizontal[row * columns + column], vertical[column * rows + row]};
         traverseBlock(edges);
      }
   setRepetition(0, 0);
}
