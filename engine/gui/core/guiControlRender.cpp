/*
 * Turns a box and a profile into filled rectangles and bitmap pieces. DrawProfileBorder is the
 * switchboard: the profile's border number picks an outline, a bevel, a filled frame or a bitmap
 * skin. Line work goes through Runs, while bitmap work goes through drawFrame or
 * DrawBitmapThreePiece, which place corners or caps at natural size and then stretch the rest
 * between them. The bitmap paths read the profile's rectangle array without building it, so
 * constructBitmapArray must have run before, or they draw nothing.
 */
#include "gui/core/guiControlRender.h"

#include "dgl/dgl.h"
#include "gui/core/guiControlProfile.h"

namespace
{
   // Lines of a frame: horizontal or vertical runs of pixels between two
   // points, both included, filled as rectangles so that the end points are
   // exact on every rasteriser. A run whose end lies before its start draws
   // nothing, and runs are cut to the frame's bounds, so a box too small for
   // its bevel never draws outside itself.
   struct Runs
   {
      // The box being framed; callers pass the same bounds from which they compute x, y, r and b.
      RectI bounds;

      void operator()(S32 x1, S32 y1, S32 x2, S32 y2, const ColorI &color) const
      {
         if (x2 < x1 || y2 < y1)
            return;
         // Both ends count, so the size is the difference plus one: x from 3 to 5 is 3 pixels
         // wide.
         RectI run(x1, y1, x2 - x1 + 1, y2 - y1 + 1);
         if (run.intersect(bounds))
            dgl::FillRect(run, color);
      }
   };

   // The rows take the corners and the columns run between them, so in a box of at least two by
   // two no pixel is drawn twice, which would show with a translucent colour.
   void drawOutline(const RectI &bounds, const ColorI &color)
   {
      const Runs drawRun{bounds};
      const S32 x = bounds.point.x, y = bounds.point.y;
      // The last column and row inside the box: x 10 with width 20 gives r = 29.
      const S32 r = x + bounds.extent.x - 1, b = y + bounds.extent.y - 1;
      drawRun(x, y, r, y, color);
      drawRun(x, b, r, b, color);
      drawRun(x, y + 1, x, b - 1, color);
      drawRun(r, y + 1, r, b - 1, color);
   }

   bool hasArea(const RectI &rect) { return rect.extent.x > 0 && rect.extent.y > 0; }

   // One piece of the profile's bitmap: at natural size, or stretched into
   // the destination from its source narrowed by one pixel at each end along
   // the stretch (so that filtering never reaches the separator pixels).
   void drawPiece(const GuiControlProfile *profile, const Point2I &at, const RectI &source)
   {
      dgl::DrawBitmapRegion(profile->mTextureHandle, at, source);
   }

   void drawStretched(const GuiControlProfile *profile, const RectI &destination, RectI source, bool alongX,
                      bool alongY)
   {
      // Corners wider than the box leave a zero or negative gap between them, and such an edge
      // ends here.
      if (!hasArea(destination))
         return;
      if (alongX)
      {
         // A piece 10 wide at 5 becomes 8 wide at 6; one of width 2 or less has nothing left and
         // is skipped below.
         source.point.x += 1;
         source.extent.x -= 2;
      }
      if (alongY)
      {
         source.point.y += 1;
         source.extent.y -= 2;
      }
      if (!hasArea(source))
         return;
      dgl::DrawBitmapStretchedRegion(profile->mTextureHandle, destination, source, dgl::FlipNone);
   }

   // The frame of eight pieces (corners and edges) from rects[first]; the
   // nine-piece set adds its centre between the side edges.
   void drawFrame(const RectI &bounds, const GuiControlProfile *profile, S32 first, bool withCentre)
   {
      // Pieces lie in reading order, top left first. The callers have already checked that the
      // array reaches the last index used here.
      const RectI *r = profile->mBitmapArrayRects.address() + first;
      const RectI &topLeft = r[0], &top = r[1], &topRight = r[2], &left = r[3];
      // With a centre at index 4, the right edge and the bottom row move up by one: the bottom
      // right corner is 8 instead of 7.
      const RectI &right = r[withCentre ? 5 : 4];
      const RectI &bottomLeft = r[withCentre ? 6 : 5], &bottom = r[withCentre ? 7 : 6];
      const RectI &bottomRight = r[withCentre ? 8 : 7];
      const S32 x = bounds.point.x, y = bounds.point.y, w = bounds.extent.x, h = bounds.extent.y;

      dgl::ClearBitmapTint();
      // Corners are placed from the outer edges of the box and are not shrunk, so in a small box
      // they may overlap.
      drawPiece(profile, Point2I(x, y), topLeft);
      drawPiece(profile, Point2I(x + w - topRight.extent.x, y), topRight);
      drawPiece(profile, Point2I(x, y + h - bottomLeft.extent.y), bottomLeft);
      drawPiece(profile, Point2I(x + w - bottomRight.extent.x, y + h - bottomRight.extent.y), bottomRight);

      // An edge spans the gap between its two corners at its own thickness: corners 8 wide in a
      // box 100 wide leave a top edge of 84 starting at x + 8.
      drawStretched(profile,
                    RectI(x + topLeft.extent.x, y, w - topLeft.extent.x - topRight.extent.x, top.extent.y), top,
                    true, false);
      drawStretched(profile,
                    RectI(x + bottomLeft.extent.x, y + h - bottom.extent.y,
                          w - bottomLeft.extent.x - bottomRight.extent.x, bottom.extent.y),
                    bottom, true, false);
      drawStretched(profile,
                    RectI(x, y + topLeft.extent.y, left.extent.x, h - topLeft.extent.y - bottomLeft.extent.y),
                    left, false, true);
      drawStretched(profile,
                    RectI(x + w - right.extent.x, y + topRight.extent.y, right.extent.x,
                          h - topRight.extent.y - bottomRight.extent.y),
                    right, false, true);
      if (withCentre)
      {
         // The centre is bounded by the thickness of the edges, not by the corners.
         const RectI &centre = r[4];
         drawStretched(profile,
                       RectI(x + left.extent.x, y + top.extent.y, w - left.extent.x - right.extent.x,
                             h - top.extent.y - bottom.extent.y),
                       centre, true, true);
      }
   }
}

void DrawFilledBorder(const RectI &bounds, const ColorI &outline, const ColorI &fill)
{
   if (!hasArea(bounds))
      return;
   drawOutline(bounds, outline);
   // A box 2 pixels wide or high is all outline: the inside comes to 0 and is not filled.
   const RectI inside(bounds.point.x + 1, bounds.point.y + 1, bounds.extent.x - 2, bounds.extent.y - 2);
   if (hasArea(inside))
      dgl::FillRect(inside, fill);
}

void DrawProfileFilledBorder(const RectI &bounds, const GuiControlProfile *profile)
{
   DrawFilledBorder(bounds, profile->mBorderColor, profile->mFillColor);
}

void DrawRaisedBox(const RectI &bounds, const GuiControlProfile *profile)
{
   if (!hasArea(bounds))
      return;
   const Runs drawRun{bounds};
   const S32 x = bounds.point.x, y = bounds.point.y;
   const S32 r = x + bounds.extent.x - 1, b = y + bounds.extent.y - 1;
   // The fill goes first because the lines lie over it. The shadow owns the whole bottom row and
   // right column, so the highlight stops one pixel short of both.
   dgl::FillRect(bounds, profile->mFillColor);
   drawRun(x, y, x, b - 1, profile->mBevelColorHL);
   drawRun(x, y, r - 1, y, profile->mBevelColorHL);
   drawRun(x, b, r, b, profile->mBevelColorLL);
   drawRun(r, y, r, b - 1, profile->mBevelColorLL);
   drawRun(x + 1, b - 1, r - 1, b - 1, profile->mBorderColor);
   drawRun(r - 1, y + 1, r - 1, b - 2, profile->mBorderColor);
}

void DrawProfileBorder(const RectI &bounds, const GuiControlProfile *profile)
{
   if (!profile || !hasArea(bounds))
      return;
   const Runs drawRun{bounds};
   const S32 x = bounds.point.x, y = bounds.point.y;
   const S32 r = x + bounds.extent.x - 1, b = y + bounds.extent.y - 1;
   switch (profile->mBorder)
   {
   case 1:
      drawOutline(bounds, profile->mBorderColor);
      break;
   // An etched groove: the outer ring is borderColorNA at the top and left and bevelColorHL at the
   // bottom and right; the inner ring has the two swapped.
   case 2:
      drawRun(x + 1, y + 1, x + 1, b - 2, profile->mBevelColorHL);
      drawRun(x + 2, y + 1, r - 2, y + 1, profile->mBevelColorHL);
      drawRun(r, y, r, b, profile->mBevelColorHL);
      drawRun(x, b, r - 1, b, profile->mBevelColorHL);
      drawRun(x, y, r - 1, y, profile->mBorderColorNA);
      drawRun(x, y + 1, x, b - 1, profile->mBorderColorNA);
      drawRun(x + 1, b - 1, r - 1, b - 1, profile->mBorderColorNA);
      drawRun(r - 1, y + 1, r - 1, b - 2, profile->mBorderColorNA);
      break;
   // A sunken box: both rings are dark at the top and left, while the bottom and right have
   // bevelColorHL outside and the fill colour inside.
   case 3:
      drawRun(x, b, r, b, profile->mBevelColorHL);
      drawRun(r, y, r, b - 1, profile->mBevelColorHL);
      drawRun(x + 1, b - 1, r - 1, b - 1, profile->mFillColor);
      drawRun(r - 1, y + 1, r - 1, b - 2, profile->mFillColor);
      drawRun(x, y, x, b - 1, profile->mBorderColorNA);
      drawRun(x + 1, y, r - 1, y, profile->mBorderColorNA);
      drawRun(x + 1, y + 1, x + 1, b - 2, profile->mBevelColorLL);
      drawRun(x + 2, y + 1, r - 2, y + 1, profile->mBevelColorLL);
      break;
   // The lines of DrawRaisedBox without its fill, except that the top right pixel belongs to the
   // highlight instead of the shadow.
   case 4:
      drawRun(x, y, x, b - 1, profile->mBevelColorHL);
      drawRun(x + 1, y, r, y, profile->mBevelColorHL);
      drawRun(x, b, r, b, profile->mBevelColorLL);
      drawRun(r, y + 1, r, b - 1, profile->mBevelColorLL);
      drawRun(x + 1, b - 1, r - 1, b - 1, profile->mBorderColor);
      drawRun(r - 1, y + 1, r - 1, b - 2, profile->mBorderColor);
      break;
   case 5:
      DrawProfileFilledBorder(bounds, profile);
      break;
   case -1:
      // This frame uses indices 0 to 7 and has no centre, so whatever was drawn behind it stays
      // visible in the middle.
      if (profile->mBitmapArrayRects.size() > 7)
         drawFrame(bounds, profile, 0, false);
      break;
   case -2:
      DrawBitmapNinePiece(bounds, 1, profile);
      break;
   case -3:
      DrawBitmapThreePiece(bounds, 1, profile);
      break;
   default:
      break;
   }
}

void DrawBitmapNinePiece(const RectI &bounds, S32 state, const GuiControlProfile *profile)
{
   if (state < 1)
      return;
   // State 2 starts at rectangle 9.
   DrawBitmapNinePieceAt(bounds, 9 * (state - 1), profile);
}

void DrawBitmapNinePieceAt(const RectI &bounds, S32 firstRect, const GuiControlProfile *profile)
{
   // Checked before the array's address is used: a first rectangle of 9 needs at least 18 in the
   // array.
   if (!profile || firstRect < 0 || S32(profile->mBitmapArrayRects.size()) < firstRect + 9 || !hasArea(bounds))
      return;
   drawFrame(bounds, profile, firstRect, true);
}

void DrawBitmapThreePiece(const RectI &bounds, S32 state, const GuiControlProfile *profile)
{
   // State 2 uses rectangles 3 to 5 and so needs 6. The height of the bounds is not tested, since
   // the pieces bring their own.
   if (!profile || state < 1 || S32(profile->mBitmapArrayRects.size()) < 3 * state || bounds.extent.x <= 0)
      return;
   const RectI *r = profile->mBitmapArrayRects.address() + 3 * (state - 1);
   const RectI &leftCap = r[0], &middle = r[1], &rightCap = r[2];
   const S32 x = bounds.point.x, y = bounds.point.y, w = bounds.extent.x;
   dgl::ClearBitmapTint();
   drawPiece(profile, Point2I(x, y), leftCap);
   drawPiece(profile, Point2I(x + w - rightCap.extent.x, y), rightCap);
   drawStretched(profile, RectI(x + leftCap.extent.x, y, w - leftCap.extent.x - rightCap.extent.x, middle.extent.y),
                 middle, true, false);
}

Point2I JustifiedTextStart(S32 justify, S32 textWidth, S32 fontHeight, const Point2I &extent)
{
   S32 x = 0;
   // An extent of 100 and a text of 40 give x = 60 for right and 30 for centred.
   if (textWidth <= extent.x)
   {
      if (justify == GuiControlProfile::RightJustify)
         x = extent.x - textWidth;
      else if (justify == GuiControlProfile::CenterJustify)
         x = (extent.x - textWidth) / 2;
   }
   // The shift acts on a positive difference either way, so rounding is symmetrical: a font of 21
   // in 16 gives -2 and one of 16 in 21 gives 2, where shifting -5 directly would give -3.
   const S32 y = fontHeight > extent.y ? -((fontHeight - extent.y) >> 1) : (extent.y - fontHeight) >> 1;
   return Point2I(x, y);
}
