/*
 * Shows a window onto a larger child and scrolls by moving the children themselves. Waking, adding
 * a child and any resize of the control or a child run computeSizes, which settles the visible
 * area, decides which bars appear, pulls the children back over gaps and then places arrows,
 * tracks and thumbs. Arrows, pages, thumb drags, wheel, keys and script calls all end in scrollTo,
 * which clamps the position and moves the children by the difference. The scroll position is
 * always the content origin minus the first child's position, so code that changes one must change
 * the other. A held arrow or page area is repeated from beforeRender.
 */
#include "gui/containers/guiScrollCtrl.h"

#include "console/console.h"
#include "console/consoleTypes.h"
#include "dgl/dgl.h"
#include "gui/core/guiCanvas.h"
#include "gui/core/guiControlRender.h"
#include "math/mathTypes.h"
#include "platform/keyCodes.h"
#include "platform/platformString.h"
#include "platform/platformTime.h"


// The bars' images in the profile's bitmap array:
//
//   index      image                                 index      image
//   0, 1, 2    up arrow: normal, pressed, disabled   18, 19, 20 left arrow: normal, pressed, disabled
//   3, 4, 5    down arrow: normal, pressed, disabled 21, 22, 23 right arrow: normal, pressed, disabled
//   6, 7       vertical thumb top cap                24, 25     horizontal thumb left cap
//   9, 10      vertical thumb middle                 27, 28     horizontal thumb middle
//   12, 13     vertical thumb bottom cap             30, 31     horizontal thumb right cap
//   15, 16, 17 vertical track                        33, 34, 35 horizontal track
//   36         corner between the two bars
//
// 8, 11, 14, 26, 29 and 32 are not drawn. The bar thickness is the width of
// rectangle 15, the arrow length the height of rectangle 0 and the smallest
// thumb the heights of rectangles 12 and 6 together.

ImplementConsoleClass(GuiScrollCtrl);

namespace
{
   // Each value is the first index of a group: drawing adds 1 for pressed and, for arrows and
   // tracks, 2 for disabled.
   enum Image
   {
      ImageUp = 0,
      ImageDown = 3,
      ImageVThumbTop = 6,
      ImageVThumbMiddle = 9,
      ImageVThumbBottom = 12,
      ImageVTrack = 15,
      ImageLeft = 18,
      ImageRight = 21,
      ImageHThumbLeft = 24,
      ImageHThumbMiddle = 27,
      ImageHThumbRight = 30,
      ImageHTrack = 33,
      ImageCorner = 36,
   };

   const S32 DefaultBarThickness = 16;
   // Milliseconds. The delay is added to the press time and the interval still has to pass after
   // it, so a held arrow first repeats after more than 520 and a held page area after more than
   // 700.
   const U32 FirstRepeatDelay = 500;
   const U32 ArrowRepeatInterval = 20;
   const U32 PageRepeatInterval = 200;

   // The names that the hScrollBar and vScrollBar fields use; the count given to BarModeTable must
   // match the number of entries.
   const EnumTable::Enums BarModeEntries[] = {
      {GuiScrollCtrl::ScrollBarAlwaysOn, "alwaysOn"},
      {GuiScrollCtrl::ScrollBarAlwaysOff, "alwaysOff"},
      {GuiScrollCtrl::ScrollBarDynamic, "dynamic"},
   };
   const EnumTable BarModeTable(3, BarModeEntries);

   S32 clampScroll(S32 value, S32 childLength, S32 contentLength)
   {
      // The upper limit is applied first, so a child smaller than the view ends at 0: a child of
      // 500 in a view of 200 allows 0 to 300, while a child of 100 gives -100 and therefore 0.
      const S32 most = childLength - contentLength;
      if (value > most)
         value = most;
      return value < 0 ? 0 : value;
   }

   // The thumb along one axis: its size and its position on the track.
   void placeThumb(S32 trackStart, S32 trackLength, S32 contentLength, S32 childLength, S32 scroll, S32 baseSize,
                   bool constantSize, S32 &size, S32 &position)
   {
      // An empty child would divide by zero below; size and position then keep their earlier
      // values.
      if (childLength <= 0)
         return;
      S32 thumb = baseSize;
      if (!constantSize)
      {
         // The thumb takes the share of the track that the view takes of the child: a track of
         // 150, a view of 168 and a child of 600 give 42. The product is formed in 64 bits because
         // two large extents can exceed 32.
         thumb = S32(S64(trackLength) * contentLength / childLength);
         if (thumb < baseSize)
            thumb = baseSize;
      }
      size = thumb;
      const S64 range = S64(childLength) - contentLength;
      // A child that fits has nowhere to scroll and would make the divisor zero or negative, so
      // only the size is updated.
      if (range <= 0)
         return;
      // Scroll positions 0 to range map onto the track less the thumb: with a track of 150 from
      // 17, a thumb of 42 and a range of 600, scroll 300 gives 108 * 300 / 600 + 17 = 71.
      // onMouseDragged inverts this formula, so the two must change together.
      position = S32(S64(trackLength - thumb) * scroll / range) + trackStart;
   }

   bool ctrlHeld(const GuiEventInfo &event) { return (event.modifier & (ModifierLeftCtrl | ModifierRightCtrl)) != 0; }
}

GuiScrollCtrl::GuiScrollCtrl()
   : mHasBarImages(false), mWarnedBarImages(false), mChildMargin(0, 0), mScrollBarThickness(DefaultBarThickness),
     mScrollBarArrowBtnLength(DefaultBarThickness), mScrollBarDragTolerance(DragTolerance), mHasHScrollBar(false),
     mHasVScrollBar(false), mHBarEnabled(false), mVBarEnabled(false), mThumbMouseDelta(0), mLastUpdated(0),
     mHThumbSize(0), mHThumbPos(0), mVThumbSize(0), mVThumbPos(0), mBaseThumbSize(DefaultBarThickness),
     mUpArrowRect(0, 0, 0, 0), mDownArrowRect(0, 0, 0, 0), mLeftArrowRect(0, 0, 0, 0), mRightArrowRect(0, 0, 0, 0),
     mHTrackRect(0, 0, 0, 0), mVTrackRect(0, 0, 0, 0), mDepressed(false), mCurHitRegion(None),
     mForceHScrollBar(ScrollBarAlwaysOn), mForceVScrollBar(ScrollBarAlwaysOn), mUseConstantHeightThumb(false),
     mWillFirstRespond(true)
{
   mBounds.extent.set(200, 200);
}

void GuiScrollCtrl::declareFields()
{
   Parent::declareFields();
   addField("willFirstRespond", TypeBool, FieldOffset(mWillFirstRespond, GuiScrollCtrl));
   addFieldArray("hScrollBar", TypeEnum, FieldOffset(mForceHScrollBar, GuiScrollCtrl), 1, &BarModeTable);
   addFieldArray("vScrollBar", TypeEnum, FieldOffset(mForceVScrollBar, GuiScrollCtrl), 1, &BarModeTable);
   addField("constantThumbHeight", TypeBool, FieldOffset(mUseConstantHeightThumb, GuiScrollCtrl));
   addField("childMargin", TypePoint2I, FieldOffset(mChildMargin, GuiScrollCtrl));
}

// Sizes are also computed before there is a profile, for example when a child is added early, and
// then a border of 1 is assumed.
S32 GuiScrollCtrl::borderThickness() const { return mProfile ? mProfile->mBorderThickness : 1; }

bool GuiScrollCtrl::barImagesUsable() const
{
   // The flag alone is not enough: it stays set after onSleep has dropped the texture. drawImage
   // indexes the rectangles unchecked, so the array size is tested here as well.
   return mHasBarImages && mProfile && mProfile->mBitmapArrayRects.size() >= BarImageCount && mTextureHandle;
}

//------------------------------------------------------------------------------
// Wake, sleep and children

bool GuiScrollCtrl::onWake()
{
   if (!Parent::onWake())
      return false;
   mTextureHandle = mProfile->mTextureHandle;
   // Nearest filtering keeps stretched pieces from picking up colour from neighbouring images in
   // the same bitmap.
   if (mTextureHandle)
      mTextureHandle.setFilterNearest();
   const S32 count = mProfile->constructBitmapArray();
   mHasBarImages = count >= BarImageCount;
   if (mHasBarImages)
   {
      const Vector<RectI> &rects = mProfile->mBitmapArrayRects;
      // The smallest thumb is exactly its two caps with no middle. These vertical measures also
      // serve the horizontal bar.
      mBaseThumbSize = rects[ImageVThumbBottom].extent.y + rects[ImageVThumbTop].extent.y;
      mScrollBarThickness = rects[ImageVTrack].extent.x;
      mScrollBarArrowBtnLength = rects[ImageUp].extent.y;
   }
   else
   {
      // Without a full image set the bars still take up room and answer the mouse, using the
      // default measures.
      mBaseThumbSize = mScrollBarThickness = mScrollBarArrowBtnLength = DefaultBarThickness;
      if (!mWarnedBarImages)
      {
         // The flag limits the warning to one per control, however often it wakes.
         mWarnedBarImages = true;
         Con::printWarning("GuiScrollCtrl::onWake - profile %s has %d of the %d bitmap rectangles the scroll bars "
                           "need; the bars are drawn without images.",
                           mProfile->getName() ? mProfile->getName() : mProfile->getIdText(), count, BarImageCount);
      }
   }
   // This must follow the measuring above, since the visible area depends on the bar thickness.
   computeSizes();
   return true;
}

void GuiScrollCtrl::onSleep()
{
   Parent::onSleep();
   mTextureHandle = TextureRef();
}

void GuiScrollCtrl::addObject(SimObject *object)
{
   Parent::addObject(object);
   computeSizes();
}

void GuiScrollCtrl::resize(const Point2I &newPosition, const Point2I &newExtent)
{
   Parent::resize(newPosition, newExtent);
   computeSizes();
}

// Whichever child changed, everything is computed again. computeSizes and scrollTo move children
// by writing their bounds directly instead of calling resize, so neither comes back in here.
void GuiScrollCtrl::onChildResized(GuiControl *) { computeSizes(); }

//------------------------------------------------------------------------------
// Sizes, bars and thumbs

bool GuiScrollCtrl::calcChildExtents()
{
   // Only the first child defines the scrollable area; further children just move along with it.
   // When there is none, or it is not a control, the result is false and the stored position and
   // extent stay as they were.
   if (!size())
      return false;
   GuiControl *child = dynamic_cast<GuiControl *>(at(0));
   if (!child)
      return false;
   mChildPos = child->getPosition();
   mChildExt = child->getExtent();
   return true;
}

void GuiScrollCtrl::computeSizes()
{
   const S32 b = borderThickness();
   mContentPos.set(mChildMargin.x + b, mChildMargin.y + b);
   // A control of 200 x 200 with a border of 1 and no margin starts with a visible area of 198 x
   // 198 at (1, 1); each bar then takes its thickness off one side.
   mContentExt.set(mBounds.extent.x - 2 * mChildMargin.x - 2 * b, mBounds.extent.y - 2 * mChildMargin.y - 2 * b);

   // Enabled means that a bar is drawn and takes up room; the mHas flags mean that the child is
   // larger than the view and can scroll. An always-on bar over a small child is enabled but
   // inert, and an always-off bar over a large child still lets wheel and keys scroll.
   mVBarEnabled = mForceVScrollBar == ScrollBarAlwaysOn;
   mHBarEnabled = mForceHScrollBar == ScrollBarAlwaysOn;
   mHasVScrollBar = mHasHScrollBar = false;
   invalidate();

   if (calcChildExtents())
   {
      if (mVBarEnabled)
         mContentExt.x -= mScrollBarThickness;
      if (mHBarEnabled)
         mContentExt.y -= mScrollBarThickness;
      if (mChildExt.x > mContentExt.x && mForceHScrollBar == ScrollBarDynamic)
      {
         mHBarEnabled = true;
         mContentExt.y -= mScrollBarThickness;
      }
      // The vertical test uses the height left by a horizontal bar. Conversely, a vertical bar
      // narrows the view and may call for a horizontal one: a child of 190 x 300 in 198 x 198 fits
      // in width until the vertical bar of 16 leaves 182. No third pass is needed, as both bars
      // are then on.
      if (mChildExt.y > mContentExt.y && mForceVScrollBar == ScrollBarDynamic)
      {
         mVBarEnabled = true;
         mContentExt.x -= mScrollBarThickness;
         if (mChildExt.x > mContentExt.x && !mHBarEnabled && mForceHScrollBar == ScrollBarDynamic)
         {
            mHBarEnabled = true;
            mContentExt.y -= mScrollBarThickness;
         }
      }

      // A child smaller than the view is pulled back against its edges, so
      // that no gap shows after the child shrank.
      auto gapShift = [](S32 contentStart, S32 contentLength, S32 childStart, S32 childLength) {
         // A child that begins after the start of the view is moved back to it, whatever its
         // length.
         if (childStart > contentStart)
            return contentStart - childStart;
         const S32 toContentEnd = contentStart + contentLength - (childStart + childLength);
         // The shift closes the gap at the end but never pulls the child's start into the view.
         // With a view of 100 from 1, a child of 120 at -49 ends 30 short and moves by 30 to -19;
         // a child of 80 ends 70 short but moves only 50, to 1.
         if (toContentEnd > 0)
            return contentStart - childStart < toContentEnd ? contentStart - childStart : toContentEnd;
         return 0;
      };
      const S32 shiftX = gapShift(mContentPos.x, mContentExt.x, mChildPos.x, mChildExt.x);
      const S32 shiftY = gapShift(mContentPos.y, mContentExt.y, mChildPos.y, mChildExt.y);
      if (shiftX || shiftY)
      {
         // Every child control moves by the same amount, so their places relative to the first
         // child are kept.
         for (SimObject *object : *this)
            if (GuiControl *child = dynamic_cast<GuiControl *>(object))
               child->mBounds.point.set(child->mBounds.point.x + shiftX, child->mBounds.point.y + shiftY);
         mChildPos.set(mChildPos.x + shiftX, mChildPos.y + shiftY);
      }

      // These come last because both depend on the final view size, and the scroll position on the
      // shifted child: content at 1 and child at -19 give 20.
      mHasHScrollBar = mChildExt.x > mContentExt.x;
      mHasVScrollBar = mChildExt.y > mContentExt.y;
      mScrollPos.set(mContentPos.x - mChildPos.x, mContentPos.y - mChildPos.y);
   }
   calcScrollRects();
   calcThumbs();
}

void GuiScrollCtrl::calcScrollRects()
{
   // For 200 x 200, border 1, thickness and arrow length 16 and both bars on, the horizontal bar
   // lies at y 182 with arrows at x 1 and 167 and a track of 150 from 17. The vertical bar lies at
   // x 183 with arrows at y 1 and 166 and a track of 149 from 17. Rectangles of a bar that is off
   // are not updated, so test the enabled flag before using them.
   const S32 b = borderThickness(), t = mScrollBarThickness, l = mScrollBarArrowBtnLength;
   const S32 w = mBounds.extent.x, h = mBounds.extent.y;
   if (mHBarEnabled)
   {
      mLeftArrowRect.set(b, h - t - b - 1, l, t);
      mRightArrowRect.set(w - l - (mVBarEnabled ? t : 0) - b, h - t - b - 1, l, t);
      const S32 left = mLeftArrowRect.point.x + mLeftArrowRect.extent.x;
      mHTrackRect.set(left, mLeftArrowRect.point.y, mRightArrowRect.point.x - left, t);
   }
   if (mVBarEnabled)
   {
      mUpArrowRect.set(w - t - b, b, t, l);
      // The extra pixel matches the one in the horizontal bar's y, so that the down arrow ends
      // exactly where that bar begins.
      mDownArrowRect.set(w - t - b, h - l - (mHBarEnabled ? t + 1 : 0) - b, t, l);
      const S32 top = mUpArrowRect.point.y + mUpArrowRect.extent.y;
      mVTrackRect.set(mUpArrowRect.point.x, top, t, mDownArrowRect.point.y - top);
   }
}

void GuiScrollCtrl::calcThumbs()
{
   // An axis that cannot scroll keeps its old thumb values, so they mean something only while its
   // mHas flag is set.
   if (mHasHScrollBar)
      placeThumb(mHTrackRect.point.x, mHTrackRect.extent.x, mContentExt.x, mChildExt.x, mScrollPos.x, mBaseThumbSize,
                 mUseConstantHeightThumb, mHThumbSize, mHThumbPos);
   if (mHasVScrollBar)
      placeThumb(mVTrackRect.point.y, mVTrackRect.extent.y, mContentExt.y, mChildExt.y, mScrollPos.y, mBaseThumbSize,
                 mUseConstantHeightThumb, mVThumbSize, mVThumbPos);
}

//------------------------------------------------------------------------------
// Scrolling

void GuiScrollCtrl::scrollTo(S32 x, S32 y)
{
   if (!size())
      return;
   invalidate();
   // Clamping here lets callers pass positions outside the range, such as a drag past the track's
   // end. The limits come from the last computeSizes.
   x = clampScroll(x, mChildExt.x, mContentExt.x);
   y = clampScroll(y, mChildExt.y, mContentExt.y);
   // Old minus new, because scrolling forward moves the children back: going from 0 to 50 shifts
   // them by -50.
   const S32 dx = mScrollPos.x - x, dy = mScrollPos.y - y;
   for (SimObject *object : *this)
      if (GuiControl *child = dynamic_cast<GuiControl *>(object))
         child->mBounds.point.set(child->mBounds.point.x + dx, child->mBounds.point.y + dy);
   // The stored child position moves with the children, which keeps it equal to the content origin
   // minus the scroll position. Arrows and tracks do not depend on scrolling, so only the thumbs
   // are placed again.
   mChildPos.set(mChildPos.x + dx, mChildPos.y + dy);
   mScrollPos.set(x, y);
   calcThumbs();
}

void GuiScrollCtrl::scrollDelta(S32 dx, S32 dy) { scrollTo(mScrollPos.x + dx, mScrollPos.y + dy); }

void GuiScrollCtrl::scrollRectVisible(S32 x, S32 y, S32 width, S32 height)
{
   // The rectangle is measured from the first child's corner. One larger than the view is cut to
   // the view's size, so that its left or top part is the part shown.
   if (width > mContentExt.x)
      width = mContentExt.x;
   if (height > mContentExt.y)
      height = mContentExt.y;
   // The smallest move that brings the span into view: with scroll 50 and a view of 100, a span
   // from 30 gives -20, one from 140 to 160 gives 10, and one already inside gives 0.
   auto delta = [](S32 start, S32 length, S32 scroll, S32 view) {
      if (start < scroll)
         return start - scroll;
      if (start + length > scroll + view)
         return start + length - (scroll + view);
      return 0;
   };
   const S32 dx = delta(x, width, mScrollPos.x, mContentExt.x);
   const S32 dy = delta(y, height, mScrollPos.y, mContentExt.y);
   if (dx || dy)
      scrollDelta(dx, dy);
}

void GuiScrollCtrl::scrollByRegion(S32 region)
{
   invalidate();
   if (!size())
      return;
   GuiControl *child = dynamic_cast<GuiControl *>(at(0));
   if (!child)
      return;
   // The child decides how far one arrow step goes; at 0 the arrows would not move it.
   U32 rowHeight = 0, columnWidth = 0;
   child->scrollLineSizes(&rowHeight, &columnWidth);
   const S32 row = S32(rowHeight), column = S32(columnWidth);
   // A page keeps one line of the old view in sight: a view 182 high with rows of 20 moves by 162.
   // A view no larger than one line still moves by 1, so paging never stalls or turns round.
   const S32 pageHeight = mContentExt.y > row ? mContentExt.y - row : 1;
   const S32 pageWidth = mContentExt.x > column ? mContentExt.x - column : 1;
   if (mHasVScrollBar)
   {
      // Thumbs and None fall through to the default, so a press on them does not scroll here.
      switch (region)
      {
      case UpArrow: scrollDelta(0, -row); break;
      case DownArrow: scrollDelta(0, row); break;
      case UpPage: scrollDelta(0, -pageHeight); break;
      case DownPage: scrollDelta(0, pageHeight); break;
      default: break;
      }
   }
   if (mHasHScrollBar)
   {
      switch (region)
      {
      case LeftArrow: scrollDelta(-column, 0); break;
      case RightArrow: scrollDelta(column, 0); break;
      case LeftPage: scrollDelta(-pageWidth, 0); break;
      case RightPage: scrollDelta(pageWidth, 0); break;
      default: break;
      }
   }
}

GuiScrollCtrl::Region GuiScrollCtrl::findHitRegion(const Point2I &point) const
{
   // Both flags are needed: an inert bar has no active parts, and a disabled one has outdated
   // rectangles.
   if (mHasVScrollBar && mVBarEnabled)
   {
      if (mUpArrowRect.pointInRect(point))
         return UpArrow;
      if (mDownArrowRect.pointInRect(point))
         return DownArrow;
      if (mVTrackRect.pointInRect(point))
      {
         // The thumb splits the track into two page areas: with the thumb at 71 and 42 long, 70 is
         // UpPage, 71 to 112 the thumb and 113 DownPage.
         if (point.y < mVThumbPos)
            return UpPage;
         return point.y < mVThumbPos + mVThumbSize ? VertThumb : DownPage;
      }
   }
   if (mHasHScrollBar && mHBarEnabled)
   {
      if (mLeftArrowRect.pointInRect(point))
         return LeftArrow;
      if (mRightArrowRect.pointInRect(point))
         return RightArrow;
      if (mHTrackRect.pointInRect(point))
      {
         if (point.x < mHThumbPos)
            return LeftPage;
         return point.x < mHThumbPos + mHThumbSize ? HorizThumb : RightPage;
      }
   }
   return None;
}

//------------------------------------------------------------------------------
// Input

GuiControl *GuiScrollCtrl::hitTest(const Point2I &point, S32 initialLayer)
{
   const S32 b = borderThickness();
   if (point.x < b || point.y < b)
      return this;
   // Points on the border and the bars stay with this control, so a child reaching beneath a bar
   // cannot take its clicks. With 200 wide, border 1 and a bar of 16, that starts at x 183, where
   // calcScrollRects puts the vertical bar.
   if (point.x >= mBounds.extent.x - b - (mVBarEnabled ? mScrollBarThickness : 0) ||
       point.y >= mBounds.extent.y - b - (mHBarEnabled ? mScrollBarThickness : 0))
      return this;
   return Parent::hitTest(point, initialLayer);
}

void GuiScrollCtrl::onMouseDown(const GuiEventInfo &event)
{
   captureMouse();
   invalidate();
   const Point2I point = toLocal(event.mousePoint);
   mCurHitRegion = findHitRegion(point);
   mDepressed = true;
   // The time lies ahead of the clock to delay the first repeat; the scroll below acts at once on
   // the press.
   mLastUpdated = Platform::getVirtualMilliseconds() + FirstRepeatDelay;
   scrollByRegion(mCurHitRegion);
   if (mCurHitRegion == VertThumb)
   {
      // The anchor is where the view returns when the drag strays too far from the track, and it
      // holds the other axis still.
      mScrollAnchor = mScrollPos;
      // Remembering where on the thumb it was grabbed keeps it from jumping to the pointer at the
      // first move.
      mThumbMouseDelta = point.y - mVThumbPos;
   }
   else if (mCurHitRegion == HorizThumb)
   {
      mScrollAnchor = mScrollPos;
      mThumbMouseDelta = point.x - mHThumbPos;
   }
}

void GuiScrollCtrl::onMouseDragged(const GuiEventInfo &event)
{
   invalidate();
   const Point2I point = toLocal(event.mousePoint);
   if (mCurHitRegion != VertThumb && mCurHitRegion != HorizThumb)
   {
      // Leaving the pressed part clears the flag, which pauses the repeats in beforeRender and
      // draws the part unpressed; coming back resumes both. The region itself is kept until the
      // release.
      mDepressed = findHitRegion(point) == mCurHitRegion;
      return;
   }
   const bool vertical = mCurHitRegion == VertThumb;
   const RectI &track = vertical ? mVTrackRect : mHTrackRect;
   const S32 tolerance = mScrollBarDragTolerance;
   const bool near = point.x >= track.point.x - tolerance &&
                     point.x <= track.point.x + track.extent.x - 1 + tolerance &&
                     point.y >= track.point.y - tolerance && point.y <= track.point.y + track.extent.y - 1 + tolerance;
   // Beyond the tolerance around the track the view snaps back to where the drag began, but the
   // drag goes on and takes hold again when the pointer returns.
   if (!near)
   {
      scrollTo(mScrollAnchor.x, mScrollAnchor.y);
      return;
   }
   const S32 thumbStart = (vertical ? point.y : point.x) - mThumbMouseDelta;
   const S32 thumbPos = vertical ? mVThumbPos : mHThumbPos;
   if (thumbStart == thumbPos)
      return;
   const S64 travel = S64(vertical ? track.extent.y - mVThumbSize : track.extent.x - mHThumbSize);
   // A thumb as long as its track has no travel, and the division below would be by zero.
   if (travel == 0)
      return;
   const S64 range = vertical ? S64(mChildExt.y) - mContentExt.y : S64(mChildExt.x) - mContentExt.x;
   // The inverse of placeThumb: with a range of 600, a travel of 108 and the track from 17, a
   // thumb start of 71 gives 600 * 54 / 108 = 300. Starts before or past the track's ends are left
   // for scrollTo to clamp.
   const S32 scroll = S32(range * (thumbStart - (vertical ? track.point.y : track.point.x)) / travel);
   if (vertical)
      scrollTo(mScrollAnchor.x, scroll);
   else
      scrollTo(scroll, mScrollAnchor.y);
}

void GuiScrollCtrl::onMouseUp(const GuiEventInfo &)
{
   releaseMouse();
   invalidate();
   mCurHitRegion = None;
   mDepressed = false;
}

bool GuiScrollCtrl::onMouseWheelUp(const GuiEventInfo &event)
{
   if (!mAwake || !mVisible)
      return false;
   const Point2I before = mScrollPos;
   scrollByRegion(ctrlHeld(event) ? UpPage : UpArrow);
   // The content has moved under a pointer that did not, so the children get a move event to bring
   // their hover state up to date.
   for (SimObject *object : *this)
      if (GuiControl *child = dynamic_cast<GuiControl *>(object))
         child->onMouseMove(event);
   // When nothing moved, at the top or with nothing to scroll vertically, the parent gets the
   // wheel, so an outer scroll control can carry on from an inner one.
   if (before.equals(mScrollPos))
      if (GuiControl *parent = getParent())
         return parent->onMouseWheelUp(event);
   return true;
}

bool GuiScrollCtrl::onMouseWheelDown(const GuiEventInfo &event)
{
   if (!mAwake || !mVisible)
      return false;
   // The mirror of onMouseWheelUp: the position is compared before and after, and at the bottom
   // the event goes to the parent.
   const Point2I before = mScrollPos;
   scrollByRegion(ctrlHeld(event) ? DownPage : DownArrow);
   for (SimObject *object : *this)
      if (GuiControl *child = dynamic_cast<GuiControl *>(object))
         child->onMouseMove(event);
   if (before.equals(mScrollPos))
      if (GuiControl *parent = getParent())
         return parent->onMouseWheelDown(event);
   return true;
}

bool GuiScrollCtrl::onKeyDown(const GuiEventInfo &event)
{
   if (!mWillFirstRespond)
      return Parent::onKeyDown(event);
   S32 region = None;
   switch (event.keyCode)
   {
   case KEY_PAGE_DOWN: region = DownPage; break;
   case KEY_PAGE_UP: region = UpPage; break;
   case KEY_LEFT: region = LeftArrow; break;
   case KEY_UP: region = UpArrow; break;
   case KEY_RIGHT: region = RightArrow; break;
   case KEY_DOWN: region = DownArrow; break;
   default: return Parent::onKeyDown(event);
   }
   // A scroll key counts as handled even at the end of the range; unlike the wheel, it is not
   // passed on.
   scrollByRegion(region);
   return true;
}

void GuiScrollCtrl::beforeRender()
{
   // These range tests rely on the order of Region: arrows first, then page areas, with None and
   // the thumbs outside.
   if (!mDepressed || mCurHitRegion < UpArrow || mCurHitRegion > RightPage)
      return;
   const U32 interval = mCurHitRegion <= RightArrow ? ArrowRepeatInterval : PageRepeatInterval;
   const U32 now = Platform::getVirtualMilliseconds();
   // The first repeat time lies ahead of the clock: compare signed.
   if (S32(now - mLastUpdated) > S32(interval))
   {
      mLastUpdated = now;
      scrollByRegion(mCurHitRegion);
   }
   // The next repeat is a frame the held button needs.
   if (GuiCanvas *canvas = getRootCanvas())
   {
      // One millisecond is added because the repeat needs strictly more than the interval. After
      // an arrow press at 1000 the stored time is 1500, so 20 + 500 + 1 asks for a frame 521
      // later, the first moment the test passes.
      const S32 left = S32(interval) - S32(now - mLastUpdated);
      canvas->requestFrame(left >= 0 ? U32(left) + 1 : 0);
   }
}

//------------------------------------------------------------------------------
// Drawing

void GuiScrollCtrl::drawImage(S32 index, const Point2I &at)
{
   // The index is not checked; callers draw only after barImagesUsable has held.
   dgl::DrawBitmapRegion(mTextureHandle, at, mProfile->mBitmapArrayRects[index]);
}

void GuiScrollCtrl::drawImageStretched(S32 index, const RectI &destination)
{
   // Empty pieces are normal here: a thumb of the smallest size has no middle, and a thumb at the
   // end of its track leaves no track beyond it.
   if (destination.extent.x <= 0 || destination.extent.y <= 0)
      return;
   dgl::DrawBitmapStretchedRegion(mTextureHandle, destination, mProfile->mBitmapArrayRects[index], dgl::FlipNone);
}

void GuiScrollCtrl::render(Point2I offset, const RectI &updateRect)
{
   if (!mProfile)
      return;
   const RectI rect(offset, mBounds.extent);
   if (mProfile->mOpaque)
      dgl::FillRect(rect, mProfile->mFillColor);
   if (mProfile->mBorder)
      DrawFilledBorder(rect, mProfile->mBorderColor, mProfile->mFillColor);

   // Without usable images the bars are not painted, but their room stays reserved.
   if (barImagesUsable())
   {
      dgl::ClearBitmapTint();
      if (mVBarEnabled)
         drawVScrollBar(offset);
      if (mHBarEnabled)
         drawHScrollBar(offset);
      if (mVBarEnabled && mHBarEnabled)
         drawScrollCorner(offset);
   }

   RectI clip(mContentPos.x + offset.x, mContentPos.y + offset.y, mContentExt.x, mContentExt.y);
   // The clip is limited to both the visible area and the region being updated, which keeps
   // scrolled children off the border, margin and bars. With no overlap the children are not
   // drawn.
   if (clip.intersect(updateRect))
   {
      dgl::SetClipRect(clip);
      drawChildren(offset, clip);
   }
}

void GuiScrollCtrl::drawVScrollBar(const Point2I &offset)
{
   const Vector<RectI> &rects = mProfile->mBitmapArrayRects;
   const bool pressed = mDepressed;
   const S32 x = offset.x + mUpArrowRect.point.x;

   S32 image = !mHasVScrollBar ? ImageUp + 2 : (pressed && mCurHitRegion == UpArrow ? ImageUp + 1 : ImageUp);
   drawImage(image, Point2I(x, offset.y + mUpArrowRect.point.y));

   const S32 trackTop = offset.y + mVTrackRect.point.y;
   const S32 trackBottom = trackTop + mVTrackRect.extent.y;
   // A bar that can scroll draws its track in two pieces around the thumb; an inert one draws a
   // single disabled piece down to the arrow.
   const S32 aboveEnd = mHasVScrollBar ? offset.y + mVThumbPos : offset.y + mDownArrowRect.point.y;
   image = !mHasVScrollBar ? ImageVTrack + 2 : (pressed && mCurHitRegion == UpPage ? ImageVTrack + 1 : ImageVTrack);
   drawImageStretched(image, RectI(x, trackTop, rects[image].extent.x, aboveEnd - trackTop));

   if (mHasVScrollBar)
   {
      const S32 down = pressed && mCurHitRegion == VertThumb ? 1 : 0;
      const S32 thumbTop = offset.y + mVThumbPos, thumbBottom = thumbTop + mVThumbSize;
      const RectI &top = rects[ImageVThumbTop + down], &bottom = rects[ImageVThumbBottom + down];
      drawImage(ImageVThumbTop + down, Point2I(x, thumbTop));
      // The middle spans what the caps leave: a thumb from 71 to 113 with caps of 8 stretches it
      // from 79 to 105.
      const S32 middleTop = thumbTop + top.extent.y, bottomTop = thumbBottom - bottom.extent.y;
      drawImageStretched(ImageVThumbMiddle + down,
                         RectI(x, middleTop, rects[ImageVThumbMiddle + down].extent.x, bottomTop - middleTop));
      drawImage(ImageVThumbBottom + down, Point2I(x, bottomTop));
      image = pressed && mCurHitRegion == DownPage ? ImageVTrack + 1 : ImageVTrack;
      // The lower piece stops one pixel before the track's end, and the down arrow is drawn from
      // that pixel, so the two meet: a track ending at 166 puts both at 165.
      drawImageStretched(image, RectI(x, thumbBottom, rects[image].extent.x, trackBottom - 1 - thumbBottom));
   }

   image = !mHasVScrollBar ? ImageDown + 2 : (pressed && mCurHitRegion == DownArrow ? ImageDown + 1 : ImageDown);
   drawImage(image, Point2I(x, mHasVScrollBar ? trackBottom - 1 : offset.y + mDownArrowRect.point.y));
}

// The vertical drawing turned on its side: x and width take the parts of y and height, and a
// change to one belongs in the other.
void GuiScrollCtrl::drawHScrollBar(const Point2I &offset)
{
   const Vector<RectI> &rects = mProfile->mBitmapArrayRects;
   const bool pressed = mDepressed;
   const S32 y = offset.y + mLeftArrowRect.point.y;

   S32 image = !mHasHScrollBar ? ImageLeft + 2 : (pressed && mCurHitRegion == LeftArrow ? ImageLeft + 1 : ImageLeft);
   drawImage(image, Point2I(offset.x + mLeftArrowRect.point.x, y));

   const S32 trackLeft = offset.x + mHTrackRect.point.x;
   const S32 trackRight = trackLeft + mHTrackRect.extent.x;
   // As in the vertical bar, the first track piece ends at the thumb, or at the right arrow when
   // there is nothing to scroll.
   const S32 beforeEnd = mHasHScrollBar ? offset.x + mHThumbPos : offset.x + mRightArrowRect.point.x;
   image = !mHasHScrollBar ? ImageHTrack + 2 : (pressed && mCurHitRegion == LeftPage ? ImageHTrack + 1 : ImageHTrack);
   drawImageStretched(image, RectI(trackLeft, y, beforeEnd - trackLeft, rects[image].extent.y));

   if (mHasHScrollBar)
   {
      const S32 down = pressed && mCurHitRegion == HorizThumb ? 1 : 0;
      const S32 thumbLeft = offset.x + mHThumbPos, thumbRight = thumbLeft + mHThumbSize;
      const RectI &left = rects[ImageHThumbLeft + down], &right = rects[ImageHThumbRight + down];
      drawImage(ImageHThumbLeft + down, Point2I(thumbLeft, y));
      const S32 middleLeft = thumbLeft + left.extent.x, rightLeft = thumbRight - right.extent.x;
      drawImageStretched(ImageHThumbMiddle + down,
                         RectI(middleLeft, y, rightLeft - middleLeft, rects[ImageHThumbMiddle + down].extent.y));
      drawImage(ImageHThumbRight + down, Point2I(rightLeft, y));
      image = pressed && mCurHitRegion == RightPage ? ImageHTrack + 1 : ImageHTrack;
      // Stops one pixel short of the track's end, where the right arrow is drawn while the bar can
      // scroll.
      drawImageStretched(image, RectI(thumbRight, y, trackRight - 1 - thumbRight, rects[image].extent.y));
   }

   image = !mHasHScrollBar ? ImageRight + 2 : (pressed && mCurHitRegion == RightArrow ? ImageRight + 1 : ImageRight);
   drawImage(image, Point2I(mHasHScrollBar ? trackRight - 1 : offset.x + mRightArrowRect.point.x, y));
}

void GuiScrollCtrl::drawScrollCorner(const Point2I &offset)
{
   // The square after the right arrow lies below the vertical bar: an arrow at 167 and 16 wide
   // puts it at 183. Both bars must be on, or the arrow's rectangle leaves no room for it.
   drawImage(ImageCorner, Point2I(offset.x + mRightArrowRect.point.x + mRightArrowRect.extent.x,
                                  offset.y + mRightArrowRect.point.y));
}

//------------------------------------------------------------------------------
// Script methods

ConsoleMethod(GuiScrollCtrl, scrollToTop, void, 2, 2,
              "() - scrolls the scroll control to the top of the child content area.")
{
   object->scrollTo(0, 0);
}

ConsoleMethod(GuiScrollCtrl, scrollToBottom, void, 2, 2,
              "() - scrolls the scroll control to the bottom of the child content area.")
{
   // The largest 32-bit value stands for the end, and scrollTo cuts it to the last valid position.
   // The horizontal position goes back to 0 as well.
   object->scrollTo(0, 0x7FFFFFFF);
}

ConsoleMethod(GuiScrollCtrl, setScrollPosition, void, 4, 4,
              "(x, y) - scrolls the scroll control to the specified position.")
{
   // Values outside the range are clamped, so the position read back afterwards may differ from
   // the one given.
   object->scrollTo(strToInt(argv[2]), strToInt(argv[3]));
}

ConsoleMethod(GuiScrollCtrl, getScrollPositionX, S32, 2, 2,
              "() - get the current x scroll position of the scroll control.")
{
   return object->getScrollPosition().x;
}

ConsoleMethod(GuiScrollCtrl, getScrollPositionY, S32, 2, 2,
              "() - get the current y scroll position of the scroll control.")
{
   return object->getScrollPosition().y;
}
