// The terrain block's collision queries: convexes, the polygon feed, the
// ray cast and the collision BSP of the test display, all over the level-0
// grid records and the raw heights.
#include "terrain/terrCollision.h"

#include "collision/abstractPolyList.h"
#include "collision/collision.h"
#include "collision/convexFeatureSet.h"
#include "core/dataChunker.h"
#include "math/mathRoutineTable.h"
#include "terrain/terrData.h"

#include <cmath>
#include <initializer_list>

namespace
{
   // Accepted ray parameters end at 1, so this value puts a plane or border the ray does not meet
   // out of reach in the comparisons below.
   const F32 Never = 1e20f;
   // The widest box the convex and polygon queries walk, in squares a side.
   const S32 MaxRangeSquares = 2048;
   // Tiles a ray may cross before it is given up.
   const S32 MaxRayTiles = 65536;

   // Corners run 0 (x, y), 1 (x, y + 1), 2 (x + 1, y + 1), 3 (x + 1, y), as collectConvexes lays
   // them out. Split 0 cuts the square along 1-3, split 1 along 0-2. The key also picks the entry
   // in normals, so the two orders must agree.
   const U32 TriangleCorners[2][2][3] = {
      {{0, 1, 3}, {1, 2, 3}},   // split 0: key 0, key 1
      {{0, 1, 2}, {0, 2, 3}},   // split 1
   };

   // t along start..end at the plane (unbounded); Never when parallel.
   F32 intersectT(const Plane3F &plane, const Point3F &start, const Point3F &end)
   {
      const F32 den = mathDot(plane.getNormal(), end.minus(start));
      if (den == 0.0f)
         return Never;
      return -(plane.distanceTo(start)) / den;
   }

   Plane3F planeThrough(const Point3F &normal, const Point3F &point)
   {
      Plane3F plane;
      plane.set(normal, -mathDot(normal, point));
      return plane;
   }

   Point3F unitNormal(const Point3F &a, const Point3F &b)
   {
      Point3F n = mathCross(a, b);
      mathNormalize3F(n);
      return n;
   }
}

//-----------------------------------------------------------------------------
// TerrainConvex.

TerrainConvex::TerrainConvex() : partner(nullptr), half(1), split(0), squareId(0), material(0)
{
   kind = TerrainConvexKind;
}

// Leaves partner alone and copies half unchanged; the caller must set both to turn the copy into
// the other triangle.
void TerrainConvex::copySquare(const TerrainConvex &other)
{
   object = other.object;
   half = other.half;
   split = other.split;
   squareId = other.squareId;
   material = other.material;
   for (U32 i = 0; i < 4; i++)
      points[i] = other.points[i];
   normals[0] = other.normals[0];
   normals[1] = other.normals[1];
   box = other.box;
}

const U32 *TerrainConvex::triangleCorners(U32 splitFlag, U32 key)
{
   return TriangleCorners[splitFlag ? 1 : 0][key ? 1 : 0];
}

// Without a partner the convex stands for the whole square; with one it is a single triangle, half
// 1 being key 0 and half 0 key 1. The result is corner numbers, not points, so callers can map
// them to their own indices.
U32 TerrainConvex::getCorners(U32 corners[4]) const
{
   if (!partner)
   {
      for (U32 i = 0; i < 4; i++)
         corners[i] = i;
      return 4;
   }
   const U32 *triangle = triangleCorners(split, half ? 0 : 1);
   for (U32 i = 0; i < 3; i++)
      corners[i] = triangle[i];
   return 3;
}

U32 TerrainConvex::getTriangleKeys(U32 keys[2]) const
{
   if (!partner)
   {
      keys[0] = 0;
      keys[1] = 1;
      return 2;
   }
   keys[0] = half ? 0 : 1;
   return 1;
}

// collectConvexes has already brought the box into world space, so the arguments are not used.
Box3F TerrainConvex::getBoxInTransform(const MatrixF &, const Point3F &)
{
   return box;
}

Box3F TerrainConvex::getWorldBox()
{
   return box;
}

Point3F TerrainConvex::getSupportPoint(const VectorF &direction)
{
   U32 corners[4];
   const U32 count = getCorners(corners);
   U32 best = corners[0];
   F32 bestDot = mathDot(points[best], direction);
   for (U32 i = 1; i < count; i++)
   {
      const F32 dot = mathDot(points[corners[i]], direction);
      if (dot > bestDot)
      {
         bestDot = dot;
         best = corners[i];
      }
   }
   return points[best];
}

void TerrainConvex::getFeatures(const MatrixF &matrix, const VectorF &, ConvexFeatureSet *set)
{
   set->material = 0;
   set->object = object;
   U32 corners[4];
   const U32 count = getCorners(corners);
   // The set may already hold vertices, so the new indices start at its current size, not at 0.
   const U32 first = set->vertices.size();
   // Where each square corner went in the set (corners not used stay unset).
   U32 slot[4] = {0, 0, 0, 0};
   for (U32 i = 0; i < count; i++)
   {
      Point3F p;
      matrix.transformPointTo(points[corners[i]], p);
      slot[corners[i]] = first + i;
      set->vertices.pushBack(p);
   }

   // Each grid edge belongs to exactly one convex.
   static const U32 Edges[6][3][2] = {
      {{0, 1}, {1, 2}, {1, 3}},   // whole, split 0
      {{0, 1}, {1, 2}, {0, 2}},   // whole, split 1
      {{0, 1}, {0, 0}, {0, 0}},   // split 0, half 1
      {{1, 2}, {3, 1}, {0, 0}},   // split 0, half 0
      {{0, 1}, {1, 2}, {0, 0}},   // split 1, half 1
      {{0, 2}, {0, 0}, {0, 0}},   // split 1, half 0
   };
   static const U32 EdgeCounts[6] = {3, 3, 1, 2, 2, 1};
   // Rows 0 and 1 are whole squares, 2 to 5 the halves: split 1 with half 0 gives 2 + 2 + 0 + 1 =
   // 5. Edges 2-3 and 3-0 appear in no row, because the squares at x + 1 and y - 1 have them as
   // their own 0-1 and 1-2. The diagonal of a pair comes from half 0 alone.
   const U32 row = !partner ? (split ? 1 : 0) : 2 + (split ? 2 : 0) + (half ? 0 : 1);
   for (U32 i = 0; i < EdgeCounts[row]; i++)
   {
      FeatureEdge edge = {{slot[Edges[row][i][0]], slot[Edges[row][i][1]]}};
      set->edges.pushBack(edge);
   }

   U32 keys[2];
   const U32 keyCount = getTriangleKeys(keys);
   for (U32 k = 0; k < keyCount; k++)
   {
      const U32 *triangle = triangleCorners(split, keys[k]);
      FeatureFace face;
      face.normal = normals[keys[k]];
      for (U32 i = 0; i < 3; i++)
         face.vertex[i] = slot[triangle[i]];
      set->faces.pushBack(face);
   }
}

void TerrainConvex::getPolyList(AbstractPolyList *list)
{
   TerrainBlock *block = static_cast<TerrainBlock *>(object);
   list->setTransform(&block->getTransform(), block->getScale());
   list->currentObject = block;
   U32 corners[4];
   const U32 count = getCorners(corners);
   U32 index[4] = {0, 0, 0, 0};
   for (U32 i = 0; i < count; i++)
      index[corners[i]] = list->addPoint(points[corners[i]]);
   U32 keys[2];
   const U32 keyCount = getTriangleKeys(keys);
   for (U32 k = 0; k < keyCount; k++)
   {
      const U32 *triangle = triangleCorners(split, keys[k]);
      list->beginPoly(0, keys[k]);
      for (U32 i = 0; i < 3; i++)
         list->addPolyVertex(index[triangle[i]]);
      list->setPolyPlaneFromPoints(index[triangle[0]], index[triangle[1]], index[triangle[2]]);
      list->endPoly();
   }
}

//-----------------------------------------------------------------------------
// The common prologue: the squares under a box and the raw height window.

bool TerrainBlock::prologue(const Box3F &worldBox, bool transform, SquareRange *range) const
{
   // A false result means there is nothing to walk, and the range may then be unset or half
   // filled, so callers must stop at once.
   if (mSquareSize < 1)
      return false;
   // The coarsest grid level gives the highest point of the whole terrain; raw heights count 32 to
   // a world unit. The comparisons below are negated so that a NaN bound is refused too.
   const F32 highest = mFile->gridMap[TerrainFile::GridLevels - 1]->maxHeight / 32.0f;
   if (!(worldBox.max.z >= -0.5f) || !(worldBox.min.z <= highest))
      return false;
   Box3F box = worldBox;
   if (transform)
      mathMatrixTransformBox(getWorldTransform(), box.min, box.max);
   // The range is half open. With squares of 8, a box from x 10 to 25 gives floor(1.25) = 1 and
   // ceil(3.125) = 4, so squares 1, 2 and 3 are walked.
   const F32 s = F32(mSquareSize);
   const F32 x0 = std::floor(box.min.x / s), x1 = std::ceil(box.max.x / s);
   const F32 y0 = std::floor(box.min.y / s), y1 = std::ceil(box.max.y / s);
   const F32 limit = 1.0e9f;
   // Keeps the conversions to S32 below within range, as an overflowing one is undefined. NaN
   // fails the test as well.
   if (!(std::fabs(x0) < limit && std::fabs(x1) < limit && std::fabs(y0) < limit && std::fabs(y1) < limit))
      return false;
   range->x0 = S32(x0);
   range->x1 = S32(x1);
   range->y0 = S32(y0);
   range->y1 = S32(y1);
   // Without tiling the terrain ends at the block's edge. With it, negative and large square
   // numbers stay, and stand for repeats of the block.
   if (!mTile)
   {
      range->x0 = range->x0 < 0 ? 0 : range->x0;
      range->y0 = range->y0 < 0 ? 0 : range->y0;
      range->x1 = range->x1 > BlockSize ? S32(BlockSize) : range->x1;
      range->y1 = range->y1 > BlockSize ? S32(BlockSize) : range->y1;
   }
   // A box wider than any mover's is cut down rather than walked for ever.
   if (range->x1 - range->x0 > MaxRangeSquares)
      range->x1 = range->x0 + MaxRangeSquares;
   if (range->y1 - range->y0 > MaxRangeSquares)
      range->y1 = range->y0 + MaxRangeSquares;
   if (range->x1 <= range->x0 || range->y1 <= range->y0)
      return false;

   // The height window in raw steps, cut to the U16 range: a top of 10.51 becomes 336.32, then
   // 336. Dropping the fraction loses no square, since a whole-number minHeight above 336 is also
   // above 336.32; at the bottom it only widens the window.
   const F32 top = box.max.z * 32.0f;
   range->top = top >= 65535.0f ? U16(65535) : (top > 0.0f ? U16(top) : U16(0));
   const F32 bottom = box.min.z * 32.0f;
   range->bottom = !(bottom > 0.0f) ? U16(0) : (bottom >= 65535.0f ? U16(65535) : U16(bottom));
   return true;
}

// Empty squares are holes in the block's own copy only; the same square in a repeat still
// collides. Heights equal to the window's ends are kept, so a box just touching the surface gets
// the square.
bool TerrainBlock::skipSquare(const SquareRange &range, S32 x, S32 y) const
{
   const GridSquare *square = mFile->findSquare(0, x, y);
   const bool inBlock = x >= 0 && x < BlockSize && y >= 0 && y < BlockSize;
   if ((square->flags & GridSquare::AllEmpty) && inBlock)
      return true;
   return square->minHeight > range.top || square->maxHeight < range.bottom;
}

//-----------------------------------------------------------------------------
// Convexes.

void TerrainBlock::collectConvexes(const Box3F &box, Convex *querying)
{
   Convex *ring = getConvexList();
   // Runs before the box is tested, so convexes that no working list refers to any more are freed
   // even when the query finds nothing.
   ring->deleteUnreferenced();
   SquareRange range;
   if (!prologue(box, true, &range))
      return;
   const F32 s = F32(mSquareSize);
   for (S32 y = range.y0; y < range.y1; y++)
      for (S32 x = range.x0; x < range.x1; x++)
      {
         if (skipSquare(range, x, y))
            continue;
         // x sits in the high half and y in the low half. The mask stops a negative y from
         // spilling into x: x = 3, y = -1 gives 0x0003FFFF.
         const U32 id = (U32(x) << 16) + (U32(y) & 0xFFFF);
         bool known = false;
         // Looks only through the caller's own working list, so a square still held from an
         // earlier query is not added twice. Both halves of a pair are appended together, so
         // finding either is enough.
         for (ConvexWorkingLink *link = querying->workingList.workNext; link != &querying->workingList && !known;
              link = link->workNext)
         {
            Convex *other = link->convex;
            known = other->kind == TerrainConvexKind && other->object == this &&
                    static_cast<TerrainConvex *>(other)->squareId == id;
         }
         if (known)
            continue;

         const GridSquare *square = mFile->findSquare(0, x, y);
         TerrainConvex *convex = new TerrainConvex;
         convex->object = this;
         convex->squareId = id;
         convex->material = mFile->materialMap[TerrainFile::indexOf(x, y)].index;
         convex->split = (square->flags & GridSquare::Split) ? 1 : 0;
         const S32 cx[4] = {x, x, x + 1, x + 1}, cy[4] = {y, y + 1, y + 1, y};
         for (U32 i = 0; i < 4; i++)
            convex->points[i].set(F32(cx[i]) * s, F32(cy[i]) * s, mFile->getHeight(cx[i], cy[i]) / 32.0f);
         Box3F squareBox(F32(x) * s, F32(y) * s, square->minHeight / 32.0f, F32(x) * s + s, F32(y) * s + s,
                         square->maxHeight / 32.0f);
         // Up to here the box is in the block's space; the convex reports it as its world box, so
         // it is transformed in place. The points stay in block space.
         mathMatrixTransformBox(getTransform(), squareBox.min, squareBox.max);
         convex->box = squareBox;
         ring->addToRing(convex);
         querying->appendWorkingConvex(convex);

         const Point3F *p = convex->points;
         F32 fold;
         if (convex->split)
         {
            convex->normals[0] = unitNormal(p[0].minus(p[1]), p[2].minus(p[1]));
            convex->normals[1] = unitNormal(p[2].minus(p[3]), p[0].minus(p[3]));
            // Measures how far the fourth corner lies above the plane of the first triangle. With
            // corners 0, 1 and 2 at height 0 and corner 3 at 1, the normal is (0, 0, 1) and fold
            // is 1, a valley. Corner 3 at -1 gives -1, a ridge, which one convex can hold, as it
            // can a flat square.
            fold = mathDot(p[3].minus(p[1]), convex->normals[0]);
         }
         else
         {
            convex->normals[0] = unitNormal(p[3].minus(p[0]), p[1].minus(p[0]));
            convex->normals[1] = unitNormal(p[1].minus(p[2]), p[3].minus(p[2]));
            fold = mathDot(p[2].minus(p[0]), convex->normals[0]);
         }
         // A valley along the diagonal: one convex per triangle.
         if (fold > 0.0f)
         {
            TerrainConvex *other = new TerrainConvex;
            // Must follow the setting of points, box and normals above, since the copy takes them
            // as they are now. Only half and the partner links then tell the two apart.
            other->copySquare(*convex);
            other->half = 0;
            other->partner = convex;
            convex->partner = other;
            ring->addToRing(other);
            querying->appendWorkingConvex(other);
         }
      }
}

//-----------------------------------------------------------------------------
// Polygons.

bool TerrainBlock::collectPolys(AbstractPolyList *list, const Box3F &box, const SphereF &)
{
   SquareRange range;
   if (!prologue(box, true, &range))
      return false;
   list->setTransform(&getTransform(), getScale());
   list->currentObject = this;

   // Point indices of the vertex rows y and y + 1, shared by neighbours.
   const S32 width = range.x1 - range.x0 + 1;
   Vector<S32> rows;
   // One slot per vertex, so one more than the squares in a row, for two rows. -1 marks a vertex
   // not yet added, and skipped squares add none.
   rows.resize(U32(width) * 2);
   S32 *top = rows.address(), *bottom = top + width;
   for (S32 i = 0; i < width * 2; i++)
      top[i] = -1;

   const F32 s = F32(mSquareSize);
   bool any = false;
   for (S32 y = range.y0; y < range.y1; y++)
   {
      if (y > range.y0)
      {
         // The lower row of the last pass is the upper row of this one, so its indices are kept by
         // swapping the pointers. The other row is cleared, or it would hand out points from two
         // rows back.
         S32 *swap = top;
         top = bottom;
         bottom = swap;
         for (S32 i = 0; i < width; i++)
            bottom[i] = -1;
      }
      for (S32 x = range.x0; x < range.x1; x++)
      {
         if (skipSquare(range, x, y))
            continue;
         auto point = [&](S32 *row, S32 vx, S32 vy) -> U32 {
            S32 &slot = row[vx - range.x0];
            if (slot < 0)
               slot = S32(list->addPoint(Point3F(F32(vx) * s, F32(vy) * s, mFile->getHeight(vx, vy) / 32.0f)));
            return U32(slot);
         };
         const U32 i0 = point(top, x, y), i1 = point(bottom, x, y + 1);
         const U32 i2 = point(bottom, x + 1, y + 1), i3 = point(top, x + 1, y);
         const GridSquare *square = mFile->findSquare(0, x, y);
         U32 seq[4] = {i0, i1, i2, i3};
         // The two polygons fan out from seq[0], so the diagonal always runs from seq[0] to
         // seq[2]. Starting at i0 puts it on 0-2; moving the start to i1 puts it on 1-3.
         if (!(square->flags & GridSquare::Split))
         {
            seq[0] = i1;
            seq[1] = i2;
            seq[2] = i3;
            seq[3] = i0;
         }
         const U32 material = mFile->materialMap[TerrainFile::indexOf(x, y)].index;
         // Masking gives a square the same key in each repeat of the block. Doubling leaves the
         // low bit for the triangle: x = 3, y = 5 gives 0x0006000A, and 0x0006000B for the second.
         const U32 key = ((U32(x & BlockMask) << 16) | U32(y & BlockMask)) * 2;
         list->beginPoly(material, key);
         list->addPolyVertex(seq[0]);
         list->addPolyVertex(seq[1]);
         list->addPolyVertex(seq[2]);
         list->setPolyPlaneFromPoints(seq[0], seq[1], seq[2]);
         list->endPoly();
         list->beginPoly(material, key + 1);
         list->addPolyVertex(seq[0]);
         list->addPolyVertex(seq[2]);
         list->addPolyVertex(seq[3]);
         list->setPolyPlaneFromPoints(seq[0], seq[2], seq[3]);
         list->endPoly();
         // Tells that a square passed the height and empty tests, not that a polygon really meets
         // the box.
         any = true;
      }
   }
   return any;
}

//-----------------------------------------------------------------------------
// Rays.

bool TerrainBlock::castRayVisual(const Point3F &start, const Point3F &end, RayHit *hit)
{
   return castRay(start, end, hit, false);
}

bool TerrainBlock::castRay(const Point3F &start, const Point3F &end, RayHit *hit)
{
   return castRay(start, end, hit, false);
}

bool TerrainBlock::castRay(const Point3F &start, const Point3F &end, RayHit *hit, bool emptyCollide)
{
   // Set before any test, so a miss changes it too; callers must go by the return value.
   hit->object = this;
   if (mSquareSize < 1)
      return false;
   const F32 limit = 1.0e9f;
   // Refuses NaN and infinite values as well as huge ones, before the tile numbers are converted
   // to S32.
   for (F32 v : {start.x, start.y, start.z, end.x, end.y, end.z})
      if (!(std::fabs(v) < limit))
         return false;

   const F32 S = F32(mSquareSize) * F32(BlockSize);
   // A ray with no movement across has no tile border to walk to, so the height under it is looked
   // up directly. From z 100 to 0 over a height of 25, t is -75 / -100 = 0.75; a t outside 0 to 1
   // lies beyond the ray's ends.
   if (start.x == end.x && start.y == end.y)
   {
      if (start.z == end.z)
         return false;
      // Without tiling only the block's own copy is there.
      if (!mTile && !(start.x >= 0.0f && start.x < S && start.y >= 0.0f && start.y < S))
         return false;
      Point3F normal;
      F32 height;
      if (!getNormalAndHeight(Point2F(start.x, start.y), &normal, &height, true))
         return false;
      const F32 t = (height - start.z) / (end.z - start.z);
      if (t < 0.0f || t > 1.0f)
         return false;
      hit->t = t;
      hit->normal = normal;
      hit->point = start.plus(end.minus(start).times(t));
      return true;
   }

   // Across, one unit is now a whole tile, while z stays in world units. Both ends are scaled
   // alike, so a t found here also holds for the unscaled start and end.
   const Point3F s(start.x / S, start.y / S, start.z), e(end.x / S, end.y / S, end.z);
   const F32 dx = e.x - s.x, dy = e.y - s.y;
   const Point3F inverse(dx != 0.0f ? 1.0f / dx : 0.0f, dy != 0.0f ? 1.0f / dy : 0.0f, 0.0f);
   const S32 stepX = dx > 0.0f ? 1 : (dx < 0.0f ? -1 : 0);
   const S32 stepY = dy > 0.0f ? 1 : (dy < 0.0f ? -1 : 0);
   S32 tileX = S32(std::floor(s.x)), tileY = S32(std::floor(s.y));
   F32 tStart = 0.0f;
   for (S32 walked = 0; walked < MaxRayTiles; walked++)
   {
      // The t at which the ray leaves this tile on each axis. From x 0.25 to 2.25, tile 0 ends at
      // (1 - 0.25) / 2 = 0.375, tile 1 at 0.875, and tile 2 at 1.375, which is cut to 1 and makes
      // this the last tile.
      const F32 tX = stepX == 0 ? Never : (F32(tileX + (stepX > 0 ? 1 : 0)) - s.x) * inverse.x;
      const F32 tY = stepY == 0 ? Never : (F32(tileY + (stepY > 0 ? 1 : 0)) - s.y) * inverse.y;
      F32 tEnd = tX < tY ? tX : tY;
      if (tEnd > 1.0f)
         tEnd = 1.0f;
      if (castRayTile(s, e, inverse, tileX * BlockSize, tileY * BlockSize, tStart, tEnd, hit, emptyCollide))
      {
         // The normal was built with tile units across. Going back divides x and y by S, which
         // points the same way as multiplying z by S: with squares of 8, S is 2048 and a z of
         // 1/256 becomes 8.
         hit->normal.z *= S;
         mathNormalize3F(hit->normal);
         hit->point = start.plus(end.minus(start).times(hit->t));
         return true;
      }
      if (tEnd >= 1.0f)
         return false;
      // Both tests hold on a tie, so a ray through a tile's corner steps diagonally and skips the
      // neighbours it merely touches.
      if (tX <= tY)
         tileX += stepX;
      if (tY <= tX)
         tileY += stepY;
      tStart = tEnd;
   }
   return false;
}

bool TerrainBlock::castRayTile(const Point3F &s, const Point3F &e, const Point3F &inverse, S32 ox, S32 oy,
                               F32 tStart, F32 tEnd, RayHit *hit, bool emptyCollide) const
{
   // Without tiling, only the tile at the origin exists.
   if (!mTile && (ox != 0 || oy != 0))
      return false;
   struct Entry
   {
      F32 t0, t1;
      S32 x, y;
      S32 level;
   };
   // Three children per level at most, nine levels: far below the room.
   static Entry stack[32];
   // Each level takes one entry off and puts back at most three, so eight descents from the top
   // leave no more than 1 + 8 * 2 = 17. The stack is static, so one cast must finish before
   // another starts.
   U32 depth = 0;
   // The descent starts at the smallest block that holds the ray's stretch
   // in this tile (a little widened against rounding): its ancestors would
   // only lead down to it.
   S32 lo[2], hi[2];
   const F32 ends[2][2] = {{s.x + tStart * (e.x - s.x), s.x + tEnd * (e.x - s.x)},
                           {s.y + tStart * (e.y - s.y), s.y + tEnd * (e.y - s.y)}};
   const S32 origin[2] = {ox, oy};
   for (U32 axis = 0; axis < 2; axis++)
   {
      const F32 a = ends[axis][0] < ends[axis][1] ? ends[axis][0] : ends[axis][1];
      const F32 b = ends[axis][0] < ends[axis][1] ? ends[axis][1] : ends[axis][0];
      const F32 margin = 0.01f;
      lo[axis] = S32(std::floor(a * 256.0f - margin)) - origin[axis];
      hi[axis] = S32(std::floor(b * 256.0f + margin)) - origin[axis];
      lo[axis] = lo[axis] < 0 ? 0 : (lo[axis] > BlockMask ? S32(BlockMask) : lo[axis]);
      hi[axis] = hi[axis] < 0 ? 0 : (hi[axis] > BlockMask ? S32(BlockMask) : hi[axis]);
   }
   // Climbs until both ends fall in the same block. Squares 5 and 6 differ at level 0 and at level
   // 1 (2 and 3), but agree at level 2 (1 and 1), so the descent starts at the block covering 4 to
   // 7.
   S32 level = 0;
   while (level < TerrainFile::GridLevels - 1 &&
          ((lo[0] >> level) != (hi[0] >> level) || (lo[1] >> level) != (hi[1] >> level)))
      level++;
   stack[depth++] = {tStart, tEnd, ox + ((lo[0] >> level) << level), oy + ((lo[1] >> level) << level), level};
   const F32 dz = e.z - s.z;
   while (depth)
   {
      const Entry entry = stack[--depth];
      const GridSquare *block = mFile->findSquare(U32(entry.level), entry.x, entry.y);
      const F32 z0 = s.z + entry.t0 * dz, z1 = s.z + entry.t1 * dz;
      const F32 low = block->minHeight / 32.0f, high = block->maxHeight / 32.0f;
      // A stretch that stays at or below the lowest height, or at or above the highest, does not
      // pass through the surface, so the block and all under it are dropped.
      if ((z0 <= low && z1 <= low) || (z0 >= high && z1 >= high))
         continue;
      const bool inBlock = entry.x >= 0 && entry.x < BlockSize && entry.y >= 0 && entry.y < BlockSize;
      if (!emptyCollide && (block->flags & GridSquare::AllEmpty) && inBlock)
         continue;

      if (entry.level > 0)
      {
         const S32 h = 1 << (entry.level - 1);
         // Where the ray crosses the block's middle line on each axis, h being half its side in
         // squares. A crossing before t0 is already behind the stretch and must not divide it
         // again.
         F32 tMx = inverse.x != 0.0f ? (F32(entry.x + h) / 256.0f - s.x) * inverse.x : Never;
         F32 tMy = inverse.y != 0.0f ? (F32(entry.y + h) / 256.0f - s.y) * inverse.y : Never;
         if (tMx < entry.t0)
            tMx = Never;
         if (tMy < entry.t0)
            tMy = Never;
         const F32 px = s.x + entry.t0 * (e.x - s.x), py = s.y + entry.t0 * (e.y - s.y);
         const bool farX = F32(entry.x + h) / 256.0f < px, farY = F32(entry.y + h) / 256.0f < py;
         // cx and cy name the child the stretch starts in; flipX and flipY name the half on the
         // other side of each middle line.
         const S32 cx = entry.x + (farX ? h : 0), cy = entry.y + (farY ? h : 0);
         const S32 flipX = farX ? entry.x : entry.x + h, flipY = farY ? entry.y : entry.y + h;
         const S32 level = entry.level - 1;
         if (tMx > entry.t1 && tMy > entry.t1)
         {
            stack[depth++] = {entry.t0, entry.t1, cx, cy, level};
            continue;
         }
         const F32 first = tMx < tMy ? tMx : tMy, second = tMx < tMy ? tMy : tMx;
         // Through the exact centre the ray goes straight to the opposite child, so the two beside
         // it are left out.
         if (tMx == tMy)
         {
            stack[depth++] = {first, entry.t1, flipX, flipY, level};
            stack[depth++] = {entry.t0, first, cx, cy, level};
            continue;
         }
         const S32 nx = tMx < tMy ? flipX : cx, ny = tMx < tMy ? cy : flipY;
         if (second <= entry.t1)
         {
            // The farthest stretch goes on first so that the nearest comes off first, which is why
            // the first hit found can be returned at once. With x crossed at 0.3 and y at 0.6 on a
            // stretch from 0 to 1, the order is 0 to 0.3, then 0.3 to 0.6 across x, then 0.6 to 1
            // across both.
            stack[depth++] = {second, entry.t1, flipX, flipY, level};
            stack[depth++] = {first, second, nx, ny, level};
         }
         else
            stack[depth++] = {first, entry.t1, nx, ny, level};
         stack[depth++] = {entry.t0, first, cx, cy, level};
         continue;
      }

      // One square, in tile units across and world units up.
      const S32 x = entry.x, y = entry.y;
      const F32 z00 = mFile->getHeight(x, y) / 32.0f, z10 = mFile->getHeight(x + 1, y) / 32.0f;
      const F32 z01 = mFile->getHeight(x, y + 1) / 32.0f, z11 = mFile->getHeight(x + 1, y + 1) / 32.0f;
      const F32 unit = 1.0f / 256.0f;
      const F32 fx = F32(x) * unit, fy = F32(y) * unit;
      Plane3F planeA, planeB, diagonal;
      if (block->flags & GridSquare::Split)
      {
         // Each normal is the negated rise along x and along y, with one square's width as z.
         // planeA belongs to the positive side of the diagonal, here the triangle with corner (x +
         // 1, y), and planeB to the one with (x, y + 1).
         const Point3F corner(fx, fy, z00);
         planeA = planeThrough(Point3F(z00 - z10, z10 - z11, unit), corner);
         planeB = planeThrough(Point3F(z01 - z11, z00 - z01, unit), corner);
         diagonal = planeThrough(Point3F(1, -1, 0), corner);
      }
      else
      {
         // Here the positive side of the diagonal holds corner (x + 1, y + 1), so planeA passes
         // through z10, z11 and z01, and planeB through z00, z10 and z01. All three planes share
         // the corner (x + 1, y).
         const Point3F corner(fx + unit, fy, z10);
         planeA = planeThrough(Point3F(z01 - z11, z10 - z11, unit), corner);
         planeB = planeThrough(Point3F(z00 - z10, z00 - z01, unit), corner);
         diagonal = planeThrough(Point3F(1, 1, 0), corner);
      }
      const F32 tA = intersectT(planeA, s, e), tB = intersectT(planeB, s, e), tD = intersectT(diagonal, s, e);
      // The sides are taken at the ends of the whole ray, not of this stretch; the stretch's t0
      // and t1 are checked separately below.
      const F32 dS = diagonal.distanceTo(s), dE = diagonal.distanceTo(e);
      const bool startA = dS >= 0.0f;
      if ((dS >= 0.0f && dE < 0.0f) || (dS < 0.0f && dE >= 0.0f))
      {
         const F32 tFirst = startA ? tA : tB, tSecond = startA ? tB : tA;
         // A plane goes on past its triangle, so the first one counts only up to the diagonal.
         // With tD at 0.5, a first crossing at 0.4 can be a hit, while one at 0.55 lies beyond the
         // triangle and leaves the second plane to be tried.
         if (entry.t0 <= tFirst && tFirst <= tD && tFirst <= entry.t1 && tFirst != 0.0f)
         {
            hit->t = tFirst;
            hit->normal = (startA ? planeA : planeB).getNormal();
            return true;
         }
         if (tD <= tSecond && entry.t0 <= tSecond && tSecond <= entry.t1)
         {
            hit->t = tSecond;
            hit->normal = (startA ? planeB : planeA).getNormal();
            return true;
         }
      }
      else
      {
         // The ray stays on one side of the diagonal, so only that side's triangle can be met.
         const F32 t = startA ? tA : tB;
         if (entry.t0 <= t && t <= entry.t1)
         {
            hit->t = t;
            hit->normal = (startA ? planeA : planeB).getNormal();
            return true;
         }
      }
   }
   return false;
}

//-----------------------------------------------------------------------------
// The collision BSP of the test display.

namespace
{
   // Nodes live in the chunker's memory and are not freed one by one, so the chunker must outlast
   // the tree.
   CollisionBspNode *newNode(DataChunker *chunker, const Plane3F &plane, CollisionBspNode *front,
                             CollisionBspNode *back)
   {
      CollisionBspNode *node = new (chunker->alloc(sizeof(CollisionBspNode))) CollisionBspNode;
      node->plane = plane;
      node->front = front;
      node->back = back;
      return node;
   }
}

CollisionBspNode *TerrainBlock::squareBsp(DataChunker *chunker, const SquareRange &range, S32 x, S32 y) const
{
   if (skipSquare(range, x, y))
      return nullptr;
   const GridSquare *square = mFile->findSquare(0, x, y);
   CollisionBspNode *leaf = new (chunker->alloc(sizeof(CollisionBspNode))) CollisionBspNode;
   leaf->value = mFile->materialMap[TerrainFile::indexOf(x, y)].index;

   const F32 s = F32(mSquareSize);
   const F32 z00 = mFile->getHeight(x, y) / 32.0f, z10 = mFile->getHeight(x + 1, y) / 32.0f;
   const F32 z01 = mFile->getHeight(x, y + 1) / 32.0f, z11 = mFile->getHeight(x + 1, y + 1) / 32.0f;
   const F32 px = F32(x) * s, py = F32(y) * s;
   const bool split = (square->flags & GridSquare::Split) != 0;
   Plane3F first, second;
   Point3F rest;
   if (split)
   {
      first.setFromPointNormal(Point3F(px, py, z00), Point3F(z00 - z10, z10 - z11, s));
      second.setFromPointNormal(Point3F(px, py, z00), Point3F(z01 - z11, z00 - z01, s));
      // The corner that the first triangle does not touch; it decides below whether a second plane
      // is needed.
      rest.set(px, py + s, z01);
   }
   else
   {
      first.setFromPointNormal(Point3F(px + s, py, z10), Point3F(z01 - z11, z10 - z11, s));
      second.setFromPointNormal(Point3F(px + s, py, z10), Point3F(z00 - z10, z00 - z01, s));
      rest.set(px, py, z00);
   }
   // Behind the plane, under the surface, is the solid leaf; in front is nothing. If the fourth
   // corner lies on this plane the square is flat and the one node is enough.
   CollisionBspNode *tree = newNode(chunker, first, nullptr, leaf);
   if (first.distanceTo(rest) != 0.0f)
   {
      CollisionBspNode *other = newNode(chunker, second, nullptr, leaf);
      Plane3F divider;
      // Points towards the fourth corner, so the second triangle goes in front and the first
      // behind. Both end in the same leaf, so a walk that frees or changes nodes would meet it
      // twice.
      divider.set(split ? Point3F(-s, s, 0) : Point3F(-s, -s, 0), 0);
      divider.d = -mathDot(divider.getNormal(), Point3F(px + (split ? 0 : s), py, 0));
      tree = newNode(chunker, divider, other, tree);
   }
   // When the window reaches down to the lowest height, the solid is closed half a unit below it.
   // A minHeight of 320 puts the floor at 9.5, and points under that fall in front of the plane,
   // where there is nothing.
   if (F32(range.bottom) - 0.5f <= F32(square->minHeight))
   {
      const F32 floorZ = square->minHeight / 32.0f - 0.5f;
      tree = newNode(chunker, Plane3F(0, 0, -1, floorZ), nullptr, tree);
   }
   return tree;
}

CollisionBspNode *TerrainBlock::buildCollisionBsp(DataChunker *chunker, const Box3F &box, const SphereF &)
{
   SquareRange range;
   // Unlike the other queries, this one takes the box as already being in the block's space.
   if (!chunker || !prologue(box, false, &range))
      return nullptr;
   const F32 s = F32(mSquareSize);
   // Chains the squares of a row: each plane has its own square in front and all lower x behind.
   // With squares of 8 and x from 1 to 3, the root divides at 24, with square 3 in front, and its
   // back node divides squares 2 and 1 at 16.
   auto rowTree = [&](S32 y) {
      CollisionBspNode *result = squareBsp(chunker, range, range.x0, y);
      for (S32 x = range.x0 + 1; x < range.x1; x++)
      {
         CollisionBspNode *square = squareBsp(chunker, range, x, y);
         // A skipped square still gets a node once something lies before it; otherwise the surface
         // of the earlier squares, which has no side walls, would carry on into the gap.
         if (square || result)
            result = newNode(chunker, Plane3F(1, 0, 0, -F32(x) * s), square, result);
      }
      return result;
   };
   CollisionBspNode *result = rowTree(range.y0);
   for (S32 y = range.y0 + 1; y < range.y1; y++)
   {
      // Rows are joined along y in the same way, and an empty row is likewise kept apart from the
      // rows before it.
      CollisionBspNode *row = rowTree(y);
      if (row || result)
         result = newNode(chunker, Plane3F(0, 1, 0, -F32(y) * s), row, result);
   }
   return result;
}
