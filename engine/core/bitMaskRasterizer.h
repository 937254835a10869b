// Integer scan-line filling of triangles into a square 1-bit mask, and the
// two conversions of such a mask into an 8-bit image (object shadows).
//
// The mask is dim x dim pixels, dim a multiple of 32, each row dim / 32 U32
// words; pixel (x, y) is bit x & 31 of word y * dim / 32 + (x >> 5), so the
// mask is one bit sequence, row after row. Only triangles whose corners run
// one way are filled (the other winding is culled). The renderers only set
// bits (the caller clears the mask) and clip every span to the mask: points
// outside 0..dim-1 are drawn as far as they reach into it. A dim that is not
// a positive multiple of 32, and an index past the point count, draw nothing.
#pragma once
#include "math/mathPoint.h"
#include "platform/types.h"

namespace BitMaskRasterizer
{
   // Primitive records lie stride bytes apart: S16 first index, S16 index
   // count, then a U32 these routines do not read.
   void renderTriangles(const void *primitives, U32 count, U32 stride, const U16 *indices, const Point2I *points,
                        U32 pointCount, U32 dim, U32 *mask);
   void renderStrips(const void *primitives, U32 count, U32 stride, const U16 *indices, const Point2I *points,
                     U32 pointCount, U32 dim, U32 *mask);
   // Fills one triangle (when its winding is the filled one).
   void renderTriangle(const Point2I &p0, const Point2I &p1, const Point2I &p2, U32 dim, U32 *mask);

   // Each pixel becomes 0 or 255.
   void maskToBytes(const U32 *mask, U8 *bytes, U32 dim);
   // Rows 1 to dim - 2: 51 for the pixel, 34 per set direct neighbour and 17
   // per set diagonal neighbour along the bit sequence (the first pixel of
   // row 1 has no left neighbours; nothing lies past the mask's last bit);
   // rows 0 and dim - 1 are 0.
   void maskToBlurredBytes(const U32 *mask, U8 *bytes, U32 dim);
}
