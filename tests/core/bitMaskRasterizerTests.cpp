/*
 * Draws triangles into masks of one bit per pixel, expands masks to bytes and checks the pixels
 * that result. Mask reads its bits without the rasterizer's help, so both must agree on the
 * layout: rows of 32-bit words, with the lowest bit at the smallest x. The tests go from single
 * triangles, their winding and clipping to indexed lists and strips, then to plain and blurred
 * bytes.
 */
#include "core/bitMaskRasterizer.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace
{
   const U32 Dim = 32;

   struct Mask
   {
      std::vector<U32> words = std::vector<U32>(Dim * Dim / 32, 0);
      // x >> 5 picks the word and x & 31 the bit. With Dim 32 a row is one word, so (10, 7) is bit
      // 10 of word 7.
      bool at(S32 x, S32 y) const { return (words[y * (Dim / 32) + (x >> 5)] >> (x & 31)) & 1; }
      // The first and last set pixel of a row, or (-1, -1).
      std::pair<S32, S32> span(S32 y) const
      {
         S32 first = -1, last = -1;
         for (S32 x = 0; x < S32(Dim); x++)
            if (at(x, y))
            {
               if (first < 0)
                  first = x;
               last = x;
            }
         return {first, last};
      }
      U32 count() const
      {
         U32 n = 0;
         for (S32 y = 0; y < S32(Dim); y++)
            for (S32 x = 0; x < S32(Dim); x++)
               n += at(x, y);
         return n;
      }
   };

   // One record per list or strip, passed with its size as the stride; first and count choose a
   // run of the index array.
   struct Primitive
   {
      S16 first;
      S16 count;
      U32 typeAndMaterial;
   };
}

TEST(BitMaskRasterizer, TriangleRowsFollowItsEdges)
{
   Mask mask;
   BitMaskRasterizer::renderTriangle(Point2I(5, 2), Point2I(20, 10), Point2I(8, 25), Dim, mask.words.data());
   struct Row
   {
      S32 y, first, last;
   };
   // On row 10 the left edge from (5, 2) to (8, 25) stands at 5 + 3 * 8 / 23, about 6, and the
   // right end is the corner at 20. Rows 1 and 26 lie just outside the triangle.
   const Row rows[] = {{2, 5, 5}, {3, 5, 6}, {10, 6, 20}, {12, 6, 19}, {25, 8, 8}, {1, -1, -1}, {26, -1, -1}};
   for (const Row &r : rows)
   {
      SCOPED_TRACE(r.y);
      EXPECT_EQ(mask.span(r.y), std::make_pair(r.first, r.last));
   }
   for (S32 y = 2; y <= 25; y++)
      EXPECT_NE(mask.span(y).first, -1) << y;
}

TEST(BitMaskRasterizer, TheOtherWindingFillsNothing)
{
   Mask mask;
   BitMaskRasterizer::renderTriangle(Point2I(5, 2), Point2I(8, 25), Point2I(20, 10), Dim, mask.words.data());
   EXPECT_EQ(mask.count(), 0u);
}

TEST(BitMaskRasterizer, PointsOutsideTheMaskAreClippedOnEverySide)
{
   // Reference: the same triangle in a mask four times as large, offset so
   // that every point lies inside; the clipped fill must equal its window.
   struct Case
   {
      Point2I a, b, c;
   };
   const Case cases[] = {
      {Point2I(-20, 5), Point2I(10, 12), Point2I(-5, 30)},     // left
      {Point2I(20, 3), Point2I(50, 15), Point2I(25, 28)},      // right
      {Point2I(5, -30), Point2I(25, 10), Point2I(8, 20)},      // above
      {Point2I(5, 10), Point2I(25, 40), Point2I(3, 60)},       // below
      {Point2I(-40, -40), Point2I(70, -30), Point2I(10, 90)},  // around the whole mask
      {Point2I(-1000, -1000), Point2I(-900, -990), Point2I(-950, -800)}, // far outside
   };
   const U32 bigDim = 128;
   // 48 centres the small mask, which covers 48..79 of 0..127 on both axes.
   const S32 offset = 48;
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.a.x * 1000 + c.a.y);
      Mask mask;
      // Both windings are drawn, so a case need not know which one fills; the other adds nothing.
      BitMaskRasterizer::renderTriangle(c.a, c.b, c.c, Dim, mask.words.data());
      BitMaskRasterizer::renderTriangle(c.a, c.c, c.b, Dim, mask.words.data());
      std::vector<U32> big(bigDim * bigDim / 32, 0);
      auto shift = [&](const Point2I &p) { return Point2I(p.x + offset, p.y + offset); };
      BitMaskRasterizer::renderTriangle(shift(c.a), shift(c.b), shift(c.c), bigDim, big.data());
      BitMaskRasterizer::renderTriangle(shift(c.a), shift(c.c), shift(c.b), bigDim, big.data());
      for (S32 y = 0; y < S32(Dim); y++)
         for (S32 x = 0; x < S32(Dim); x++)
         {
            S32 bx = x + offset, by = y + offset;
            // The large mask has four words a row: pixel (0, 0) becomes (48, 48), bit 16 of word
            // 48 * 4 + 1 = 193.
            bool expected = (big[by * (bigDim / 32) + (bx >> 5)] >> (bx & 31)) & 1;
            ASSERT_EQ(mask.at(x, y), expected) << x << "," << y;
         }
   }
}

TEST(BitMaskRasterizer, TrianglesAndStripsFromPrimitiveRecords)
{
   const Point2I points[] = {Point2I(2, 2), Point2I(12, 2), Point2I(2, 12), Point2I(12, 12)};
   // The strip 0 1 2 3: triangles (0, 1, 2) and, swapped, (2, 1, 3).
   const U16 indices[] = {0, 1, 2};
   const Primitive lists[] = {{0, 3, 0}};
   Mask triangles;
   BitMaskRasterizer::renderTriangles(lists, 1, sizeof(Primitive), indices, points, 4, Dim, triangles.words.data());
   EXPECT_GT(triangles.count(), 0u);

   Mask strip;
   const U16 stripIndices[] = {0, 1, 2, 3};
   const Primitive strips[] = {{0, 4, 0}};
   BitMaskRasterizer::renderStrips(strips, 1, sizeof(Primitive), stripIndices, points, 4, Dim, strip.words.data());
   // Both halves of the square, one winding: the square 2..12 is full.
   EXPECT_EQ(strip.count(), 11u * 11u);

   Mask reversed;
   // The strip 1 0 3 2 gives (1, 0, 3) and, swapped, (3, 0, 2), both in the winding that fills
   // nothing.
   const U16 reversedIndices[] = {1, 0, 3, 2};
   BitMaskRasterizer::renderStrips(strips, 1, sizeof(Primitive), reversedIndices, points, 4, Dim,
                                   reversed.words.data());
   EXPECT_EQ(reversed.count(), 0u);

   Mask repeated;
   // The repeated index makes (0, 1, 1) and (1, 1, 3), which have two equal corners and no area.
   const U16 repeatedIndices[] = {0, 1, 1, 3};
   BitMaskRasterizer::renderStrips(strips, 1, sizeof(Primitive), repeatedIndices, points, 4, Dim,
                                   repeated.words.data());
   EXPECT_EQ(repeated.count(), 0u);

   // Indices past the point list and bad dims draw nothing.
   Mask none;
   // Index 9 is past the four points and drops the whole triangle, though 0 and 1 are in range.
   const U16 badIndices[] = {0, 1, 9};
   BitMaskRasterizer::renderTriangles(lists, 1, sizeof(Primitive), badIndices, points, 4, Dim, none.words.data());
   BitMaskRasterizer::renderTriangle(points[2], points[1], points[0], 33, none.words.data());
   EXPECT_EQ(none.count(), 0u);
}

TEST(BitMaskRasterizer, MaskToBytesGivesFullOrEmptyBytes)
{
   Mask mask;
   mask.words[0] = 0x80000005;
   mask.words[Dim - 1] = 0x1;
   // 7 is neither 0 nor 255, so a byte left unwritten shows.
   std::vector<U8> bytes(Dim * Dim, 7);
   BitMaskRasterizer::maskToBytes(mask.words.data(), bytes.data(), Dim);
   EXPECT_EQ(bytes[0], 255);
   EXPECT_EQ(bytes[1], 0);
   EXPECT_EQ(bytes[2], 255);
   EXPECT_EQ(bytes[31], 255);
   EXPECT_EQ(bytes[30], 0);
   EXPECT_EQ(bytes[(Dim - 1) * Dim], 255);
}

TEST(BitMaskRasterizer, BlurWeighsTheNeighbourhood)
{
   Mask single;
   S32 cx = 10, cy = 7;
   single.words[cy * (Dim / 32) + (cx >> 5)] |= 1u << (cx & 31);
   std::vector<U8> bytes(Dim * Dim, 7);
   BitMaskRasterizer::maskToBlurredBytes(single.words.data(), bytes.data(), Dim);
   auto at = [&](S32 x, S32 y) { return bytes[y * Dim + x]; };
   // The centre weighs 3, the sides 2 and the corners 1, 15 in all, and 255 / 15 = 17: hence 51,
   // 34 and 17.
   EXPECT_EQ(at(cx, cy), 51);
   EXPECT_EQ(at(cx - 1, cy), 34);
   EXPECT_EQ(at(cx + 1, cy), 34);
   EXPECT_EQ(at(cx, cy - 1), 34);
   EXPECT_EQ(at(cx, cy + 1), 34);
   EXPECT_EQ(at(cx - 1, cy - 1), 17);
   EXPECT_EQ(at(cx + 1, cy + 1), 17);
   EXPECT_EQ(at(cx + 2, cy), 0);

   Mask full;
   for (U32 &w : full.words)
      w = ~0u;
   BitMaskRasterizer::maskToBlurredBytes(full.words.data(), bytes.data(), Dim);
   for (S32 x = 0; x < S32(Dim); x++)
   {
      EXPECT_EQ(at(x, 0), 0);
      EXPECT_EQ(at(x, Dim - 1), 0);
   }
   // 187 is 11 * 17: the left column's weights 1 + 2 + 1 are missing. At (0, 2) they count again,
   // as the bit before a row's first is the last bit of the row above.
   EXPECT_EQ(at(0, 1), 187);
   EXPECT_EQ(at(1, 1), 255);
   EXPECT_EQ(at(0, 2), 255);
   // A right neighbour past the row's end is likewise the next row's first bit. At (31, 30) below,
   // the lower right one would be bit 1024, so one corner is lost: 14 * 17 = 238.
   EXPECT_EQ(at(Dim - 1, 5), 255);
   // Nothing lies past the mask's last bit.
   EXPECT_EQ(at(Dim - 1, Dim - 2), 238);
}
