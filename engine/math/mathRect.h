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

   /// Clips this rectangle to the other in place: the larger left and top,
   /// the smaller right and bottom. True when at least one pixel is left
   /// (the rectangle changes either way).
   bool intersect(const RectI &other)
   {
      const S32 left = point.x > other.point.x ? point.x : other.point.x;
      const S32 top = point.y > other.point.y ? point.y : other.point.y;
      const S32 rightA = point.x + extent.x - 1, rightB = other.point.x + other.extent.x - 1;
      const S32 bottomA = point.y + extent.y - 1, bottomB = other.point.y + other.extent.y - 1;
      const S32 right = rightA < rightB ? rightA : rightB;
      const S32 bottom = bottomA < bottomB ? bottomA : bottomB;
      set(left, top, right - left + 1, bottom - top + 1);
      return extent.x > 0 && extent.y > 0;
   }
   /// Grows this rectangle to hold the other: the smaller left and top, the
   /// larger right (x + width) and bottom (y + height).
   void unite(const RectI &other)
   {
      const S32 right = point.x + extent.x > other.point.x + other.extent.x ? point.x + extent.x
                                                                           : other.point.x + other.extent.x;
      const S32 bottom = point.y + extent.y > other.point.y + other.extent.y ? point.y + extent.y
                                                                            : other.point.y + other.extent.y;
      point.set(point.x < other.point.x ? point.x : other.point.x, point.y < other.point.y ? point.y : other.point.y);
      extent.set(right - point.x, bottom - point.y);
   }
   bool isValidRect() const { return extent.x > 0 && extent.y > 0; }
   bool pointInRect(const Point2I &p) const
   {
      return p.x >= point.x && p.x < point.x + extent.x && p.y >= point.y && p.y < point.y + extent.y;
   }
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
