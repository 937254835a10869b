// Integer and float rectangles: a corner and a size.
//
// The extent is a size, not a second corner; an empty rectangle has an extent
// of zero on some axis.
#pragma once
#include "math/mathPoint.h"

struct RectI
{
   Point2I point;
   Point2I extent;

   RectI() = default;
   RectI(S32 x, S32 y, S32 w, S32 h) : point(x, y), extent(w, h) {}
   RectI(const Point2I &inPoint, const Point2I &inExtent) : point(inPoint), extent(inExtent) {}
   void set(S32 x, S32 y, S32 w, S32 h) { point.set(x, y); extent.set(w, h); }
};

struct RectF
{
   Point2F point;
   Point2F extent;

   RectF() = default;
   RectF(F32 x, F32 y, F32 w, F32 h) : point(x, y), extent(w, h) {}
   RectF(const Point2F &inPoint, const Point2F &inExtent) : point(inPoint), extent(inExtent) {}
   void set(F32 x, F32 y, F32 w, F32 h) { point.set(x, y); extent.set(w, h); }
};
