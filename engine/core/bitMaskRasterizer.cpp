/*
 * Fills triangles into a square mask of one bit per pixel, then expands such a mask into one byte
 * per pixel, plain or softened. The list and strip renderers copy out each primitive record, look
 * up its corners and pass the usable triangles to the single-triangle routine, which sorts the
 * corners by height and turns each row into one clipped span of set bits. No state is kept between
 * calls, so spans from several calls add up in the caller's mask.
 */
#include "core/bitMaskRasterizer.h"

#include <cstring>
#include <initializer_list>
#include <utility>

namespace
{
   bool validDim(U32 dim)
   {
      // The upper limit of 0x8000 keeps dim * dim at 2^30 or less, so pixel and word counts fit a
      // U32.
      return dim != 0 && (dim & 31) == 0 && dim <= 0x8000;
   }

   // left[k]: bits k to 31; right[k]: bits 0 to k.
   U32 leftMask(U32 k)
   {
      return ~0u << k;
   }

   U32 rightMask(U32 k)
   {
      // Shifting a U32 by 32 is undefined, so k of 31 has its own answer; k of 3 gives (1 << 4) -
      // 1, the low four bits.
      return k == 31 ? ~0u : (1u << (k + 1)) - 1;
   }

   // Pixels x0..x1 of row y, already clipped to the mask.
   void fillSpan(U32 *mask, U32 dim, S32 y, S32 x0, S32 x1)
   {
      U32 *row = mask + U32(y) * (dim >> 5);
      U32 first = U32(x0) >> 5;
      U32 last = U32(x1) >> 5;
      // Both ends in one word need the overlap of the two masks. Pixels 5 to 40 take the other
      // path: bits 5 to 31 of word 0, then bits 0 to 8 of word 1.
      if (first == last)
      {
         row[first] |= leftMask(U32(x0) & 31) & rightMask(U32(x1) & 31);
         return;
      }
      row[first] |= leftMask(U32(x0) & 31);
      for (U32 word = first + 1; word < last; word++)
         row[word] = ~0u;
      row[last] |= rightMask(U32(x1) & 31);
   }

   // x on row y of the edge from upper u to lower l, truncated toward zero.
   S64 edgeX(const Point2I &u, const Point2I &l, S64 y)
   {
      S64 height = S64(l.y) - u.y;
      // A flat edge has no height to divide by. Its upper corner is enough, because the other end
      // of that row's span comes from the long edge.
      if (height == 0)
         return u.x;
      return u.x + (y - u.y) * (S64(l.x) - u.x) / height;
   }

   // Takes the ends in either order and clips them in 64 bits, before the narrowing to S32. Row y
   // must already lie inside the mask.
   void clippedSpan(U32 *mask, U32 dim, S64 y, S64 a, S64 b)
   {
      S64 x0 = a < b ? a : b;
      S64 x1 = a < b ? b : a;
      S64 limit = S64(dim) - 1;
      if (x1 < 0 || x0 > limit)
         return;
      if (x0 < 0)
         x0 = 0;
      if (x1 > limit)
         x1 = limit;
      fillSpan(mask, dim, S32(y), S32(x0), S32(x1));
   }

   struct Primitive
   {
      S16 first;
      S16 count;
   };

   Primitive readPrimitive(const void *primitives, U32 index, U32 stride)
   {
      Primitive p;
      std::memcpy(&p, static_cast<const U8 *>(primitives) + index * stride, sizeof(p));
      return p;
   }

   bool primitivesUsable(const void *primitives, U32 stride, const U16 *indices, const Point2I *points, U32 dim,
                         U32 *mask)
   {
      return primitives && stride >= sizeof(Primitive) && indices && points && mask && validDim(dim);
   }
}

void BitMaskRasterizer::renderTriangle(const Point2I &p0, const Point2I &p1, const Point2I &p2, U32 dim, U32 *mask)
{
   if (!validDim(dim) || !mask)
      return;
   // The cross product of the edges at p1 picks the winding: (0,0), (4,0), (0,4) compares 0 < -16
   // and is filled, while swapping the last two corners compares -16 < 0 and is culled. Zero area
   // passes, so collinear corners still draw a line.
   if ((S64(p0.y) - p1.y) * (S64(p2.x) - p1.x) < (S64(p0.x) - p1.x) * (S64(p2.y) - p1.y))
      return;

   const Point2I *top = &p0, *middle = &p1, *bottom = &p2;
   if (middle->y < top->y)
      std::swap(top, middle);
   if (bottom->y < middle->y)
      std::swap(middle, bottom);
   if (middle->y < top->y)
      std::swap(top, middle);

   S64 limit = S64(dim) - 1;
   if (top->y == bottom->y)
   {
      if (top->y < 0 || top->y > limit)
         return;
      S64 lo = p0.x, hi = p0.x;
      for (const Point2I *p : {&p1, &p2})
      {
         if (p->x < lo)
            lo = p->x;
         if (p->x > hi)
            hi = p->x;
      }
      clippedSpan(mask, dim, top->y, lo, hi);
      return;
   }

   S64 firstRow = top->y < 0 ? 0 : top->y;
   S64 lastRow = bottom->y > limit ? limit : bottom->y;
   for (S64 y = firstRow; y <= lastRow; y++)
   {
      S64 longX = edgeX(*top, *bottom, y);
      S64 shortX = y < middle->y ? edgeX(*top, *middle, y) : edgeX(*middle, *bottom, y);
      clippedSpan(mask, dim, y, longX, shortX);
   }
}

void BitMaskRasterizer::renderTriangles(const void *primitives, U32 count, U32 stride, const U16 *indices,
                                        const Point2I *points, U32 pointCount, U32 dim, U32 *mask)
{
   if (!primitivesUsable(primitives, stride, indices, points, dim, mask))
      return;
   for (U32 i = 0; i < count; i++)
   {
      Primitive primitive = readPrimitive(primitives, i, stride);
      if (primitive.first < 0 || primitive.count < 0)
         continue;
      // An incomplete group at the end is dropped: a count of 7 draws two triangles.
      for (S32 k = 0; k + 2 < primitive.count; k += 3)
      {
         U32 a = indices[primitive.first + k], b = indices[primitive.first + k + 1], c = indices[primitive.first + k + 2];
         if (a < pointCount && b < pointCount && c < pointCount)
            renderTriangle(points[a], points[b], points[c], dim, mask);
      }
   }
}

void BitMaskRasterizer::renderStrips(const void *primitives, U32 count, U32 stride, const U16 *indices,
                                     const Point2I *points, U32 pointCount, U32 dim, U32 *mask)
{
   if (!primitivesUsable(primitives, stride, indices, points, dim, mask))
      return;
   for (U32 i = 0; i < count; i++)
   {
      Primitive primitive = readPrimitive(primitives, i, stride);
      if (primitive.first < 0 || primitive.count < 0)
         continue;
      const U16 *strip = indices + primitive.first;
      for (S32 k = 0; k + 2 < primitive.count; k++)
      {
         U32 a = strip[k], b = strip[k + 1], c = strip[k + 2];
         // Winding alternates along a strip. Swapping on odd k turns it back, so corners 1, 2, 3
         // are drawn as 2, 1, 3.
         if (k & 1)
            std::swap(a, b);
         // A repeated index gives zero area, which renderTriangle would draw as a line, so it has
         // to be dropped here.
         if (a == b || b == c || a == c)
            continue;
         if (a < pointCount && b < pointCount && c < pointCount)
            renderTriangle(points[a], points[b], points[c], dim, mask);
      }
   }
}

void BitMaskRasterizer::maskToBytes(const U32 *mask, U8 *bytes, U32 dim)
{
   if (!validDim(dim) || !mask || !bytes)
      return;
   // Entry n: byte k is 0xFF when bit k of n is set.
   static const U32 nibbleBytes[16] = {
      0x00000000, 0x000000FF, 0x0000FF00, 0x0000FFFF, 0x00FF0000, 0x00FF00FF, 0x00FFFF00, 0x00FFFFFF,
      0xFF000000, 0xFF0000FF, 0xFF00FF00, 0xFF00FFFF, 0xFFFF0000, 0xFFFF00FF, 0xFFFFFF00, 0xFFFFFFFF,
   };
   U32 words = dim * dim / 32;
   for (U32 w = 0; w < words; w++)
   {
      U32 bits = mask[w];
      for (U32 nibble = 0; nibble < 8; nibble++)
      {
         // The value 5 (bits 0 and 2) picks 0x00FF00FF and gives the bytes FF, 00, FF, 00. Storing
         // the low byte first keeps pixel order independent of the host's byte order.
         U32 four = nibbleBytes[(bits >> (nibble * 4)) & 15];
         U8 *out = bytes + w * 32 + nibble * 4;
         out[0] = U8(four);
         out[1] = U8(four >> 8);
         out[2] = U8(four >> 16);
         out[3] = U8(four >> 24);
      }
   }
}

void BitMaskRasterizer::maskToBlurredBytes(const U32 *mask, U8 *bytes, U32 dim)
{
   if (!validDim(dim) || !mask || !bytes)
      return;
   const S64 total = S64(dim) * dim;
   auto bit = [&](S64 i) -> U32 {
      if (i < 0 || i >= total)
         return 0;
      return (mask[i >> 5] >> (i & 31)) & 1;
   };
   std::memset(bytes, 0, dim);
   std::memset(bytes + (dim - 1) * dim, 0, dim);
   const S64 row = dim;
   for (S64 y = 1; y + 1 < S64(dim); y++)
   {
      for (S64 x = 0; x < S64(dim); x++)
      {
         S64 i = y * row + x;
         // The sequence starts empty before the first pixel of row 1.
         bool leftEmpty = y == 1 && x == 0;
         U32 direct = bit(i + 1) + bit(i - row) + bit(i + row) + (leftEmpty ? 0 : bit(i - 1));
         U32 diagonal = bit(i - row + 1) + bit(i + row + 1) + (leftEmpty ? 0 : bit(i - row - 1) + bit(i + row - 1));
         // The weights add up to 51 + 4 * 34 + 4 * 17 = 255, so a fully surrounded pixel just fits
         // the byte.
         bytes[i] = U8(51 * bit(i) + 34 * direct + 17 * diagonal);
      }
   }
}
