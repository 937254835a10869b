/*
 * Keeps a number within a range and shows it as a thumb on a horizontal or vertical track. Script
 * values, clicks and drags all end in placeThumb, which clamps and stores the value, moves the
 * thumb and writes the variable; valueAt goes the other way, from mouse point to value. onWake
 * must come before drawing, since it decides on value text and bitmaps. render then uses bitmaps
 * or lines, and either reports where the thumb landed so that the value text can follow it.
 */
#include "gui/controls/guiSliderCtrl.h"

#include "audio/audio.h"
#include "console/console.h"
#include "console/consoleTypes.h"
#include "console/simBase.h"
#include "dgl/dgl.h"
#include "gui/core/guiControlRender.h"
#include "math/mathTypes.h"
#include "platform/event.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

ImplementConsoleClass(GuiSliderCtrl);

GuiSliderCtrl::GuiSliderCtrl()
   : mRange(0.0f, 1.0f), mTicks(10), mValue(0.5f), mThumb(0, 0, ThumbLength, ThumbBreadth), mDisplayValue(false),
     mDepressed(false), mMouseOver(false), mHasTexture(false)
{
   mActive = true;
}

void GuiSliderCtrl::declareFields()
{
   Parent::declareFields();
   beginFieldGroup("Slider");
   addField("range", TypePoint2F, FieldOffset(mRange, GuiSliderCtrl));
   addField("ticks", TypeS32, FieldOffset(mTicks, GuiSliderCtrl));
   addField("value", TypeF32, FieldOffset(mValue, GuiSliderCtrl));
   endFieldGroup("Slider");
}

//------------------------------------------------------------------------------
// Value and thumb

F32 GuiSliderCtrl::clampToRange(F32 value) const
{
   // Not a number (a script's "nan") is the smallest value.
   if (!(value == value))
      return mRange.x;
   if (value < mRange.x)
      return mRange.x;
   if (value > mRange.y)
      return mRange.y;
   return value;
}

// Places the thumb by the value's share of the range: 2.5 in 0..10 is 0.25, so a length of 200
// centres it at 50. Horizontally the result counts from TrackInset, which the drawing code adds.
// quiet leaves out only the alternate command; the variable is written either way.
void GuiSliderCtrl::placeThumb(F32 value, bool quiet)
{
   mValue = clampToRange(value);
   const F32 span = mRange.y - mRange.x;
   // Equal ends (or a reversed or infinite range) would divide by zero or
   // give no position: the thumb sits at the start.
   F32 fraction = span > 0.0f && std::isfinite(span) ? (mValue - mRange.x) / span : 0.0f;
   if (!(fraction >= 0.0f))
      fraction = 0.0f;
   if (fraction > 1.0f)
      fraction = 1.0f;
   const S32 length = mBounds.extent.x - (TrackShortening + ThumbLength) / 2;
   if (isHorizontal())
   {
      const S32 middle = mDisplayValue ? ThumbBreadth / 2 : mBounds.extent.y / 2;
      mThumb.set(S32(fraction * F32(length)) - ThumbLength / 2, middle - ThumbBreadth / 2, ThumbLength,
                 ThumbBreadth);
   }
   else
      mThumb.set(length / 2 - ThumbBreadth / 2, S32(fraction * F32(mBounds.extent.y)) - ThumbLength / 2,
                 ThumbBreadth, ThumbLength);
   setVariable(mValue);
   invalidate();
   // Last, because the script may delete the slider; callers also touch nothing after a call that
   // is not quiet.
   if (!quiet && *mAltConsoleCommand)
      Con::evaluateText(mAltConsoleCommand, false);
}

// Null or a word reads as 0, which is then clamped: a range of 5..10 gives 5.
void GuiSliderCtrl::setValue(const char *value) { placeThumb(F32(std::atof(value ? value : "")), false); }

// t is not limited here: a point left of the track makes it negative, and the final clamp brings
// the value back into the range. A track without length leaves t at 0 instead of dividing by zero.
// Vertically, the top is the range's start.
F32 GuiSliderCtrl::valueAt(const Point2I &globalPoint) const
{
   const Point2I local = toLocal(globalPoint);
   F32 t = 0.0f;
   if (isHorizontal())
   {
      const S32 track = mBounds.extent.x - TrackShortening;
      if (track > 0)
         t = F32(local.x - TrackInset) / F32(track);
   }
   else if (mBounds.extent.y > 0)
      t = F32(local.y) / F32(mBounds.extent.y);
   return clampToRange(mRange.x + t * (mRange.y - mRange.x));
}

// The range has one more interval than ticks: 3 ticks in 0..1 give steps of 0.25, so 0.4 becomes
// trunc(1.6 + 0.5) = 2 steps, or 0.5. Adding a half before trunc rounds to the nearest only for
// values not below the range's start, which valueAt ensures. An empty or reversed range returns
// the value unchanged.
F32 GuiSliderCtrl::snapToTick(F32 value) const
{
   const F32 step = (mRange.y - mRange.x) / (F32(tickCount()) + 1.0f);
   if (!(step > 0.0f) || !std::isfinite(step))
      return value;
   return clampToRange(mRange.x + step * std::trunc((value - mRange.x) / step + 0.5f));
}

//------------------------------------------------------------------------------
// Wake and mouse

bool GuiSliderCtrl::onWake()
{
   if (!Parent::onWake())
      return false;
   // The value text needs 16 pixels beyond the font's height: a 14-pixel font shows it from a
   // height of 30. Must precede placeThumb, which centres a horizontal thumb by this flag.
   mDisplayValue = mProfile->mFont && S32(mProfile->mFont->getHeight()) + 20 - 4 <= mBounds.extent.y;
   // Quiet, so waking runs no alternate command; it fits the stored value to the current range and
   // size.
   placeThumb(mValue, true);
   mHasTexture = mProfile->constructBitmapArray() >= BitmapPieces;
   return true;
}

void GuiSliderCtrl::onMouseDown(const GuiEventInfo &event)
{
   if (!usable())
      return;
   captureMouse();
   setFirstResponder();
   mDepressed = true;
   placeThumb(valueAt(event.mousePoint), false);
}

void GuiSliderCtrl::onMouseDragged(const GuiEventInfo &event)
{
   if (!usable())
      return;
   F32 value = valueAt(event.mousePoint);
   if ((event.modifier & (ModifierLeftShift | ModifierRightShift)) && tickCount() > 2)
      value = snapToTick(value);
   // The callback may delete the slider.
   const SimObjectId id = getId();
   callScript("onMouseDragged");
   if (Sim::findObject(id) != this)
      return;
   // Stored only after the callback, so the script still reads the previous value during
   // onMouseDragged.
   placeThumb(value, false);
}

void GuiSliderCtrl::onMouseUp(const GuiEventInfo &)
{
   if (!usable())
      return;
   mDepressed = false;
   releaseMouse();
   if (*mConsoleCommand)
   {
      Con::setVariableInt("$ThisControl", S32(getId()));
      Con::evaluateText(mConsoleCommand, false);
   }
}

void GuiSliderCtrl::onMouseEnter(const GuiEventInfo &)
{
   invalidate();
   // Coming back during a drag presses the slider again without the sound.
   if (hasMouseCapture())
      mDepressed = true;
   else if (mActive && mProfile && mProfile->mSoundButtonOver)
      alxPlaySource(alxCreateSourceFromProfile(mProfile->mSoundButtonOver));
   mMouseOver = true;
}

void GuiSliderCtrl::onMouseLeave(const GuiEventInfo &)
{
   invalidate();
   if (hasMouseCapture())
      mDepressed = false;
   mMouseOver = false;
}

//------------------------------------------------------------------------------
// Drawing

void GuiSliderCtrl::render(Point2I offset, const RectI &updateRect)
{
   if (!mProfile)
      return;
   RectI thumbDrawn;
   // The rect count is tested again here because renderBitmaps indexes the array without checks.
   if (mHasTexture && mProfile->mTextureHandle && mProfile->mBitmapArrayRects.size() >= BitmapPieces)
      renderBitmaps(offset, thumbDrawn);
   else
      renderLines(offset, thumbDrawn);
   if (mDisplayValue)
      renderValueText(offset, thumbDrawn);
   drawChildren(offset, updateRect);
}

void GuiSliderCtrl::renderBitmaps(Point2I offset, RectI &thumbDrawn)
{
   const Vector<RectI> &rects = mProfile->mBitmapArrayRects;
   const TextureRef &texture = mProfile->mTextureHandle;
   dgl::ClearBitmapTint();
   const S32 y = offset.y + mBounds.extent.y / 4;
   const RectI &leftCap = rects[0], &track = rects[1], &rightCap = rects[2];
   dgl::DrawBitmapRegion(texture, Point2I(offset.x, y), leftCap);
   dgl::DrawBitmapRegion(texture, Point2I(offset.x + mBounds.extent.x - rightCap.extent.x, y), rightCap);
   // Leaves out the piece's first and last column; a piece two pixels wide or less has nothing
   // left to stretch and is skipped.
   const RectI trackSource(track.point.x + 1, track.point.y, track.extent.x - 2, track.extent.y);
   const RectI trackDestination(offset.x + leftCap.extent.x, y,
                                mBounds.extent.x - rightCap.extent.x - leftCap.extent.x, track.extent.y);
   if (trackSource.extent.x > 0 && trackDestination.extent.x > 0)
      dgl::DrawBitmapStretchedRegion(texture, trackDestination, trackSource, dgl::FlipNone);
   // The bitmap thumb stands alone: no raised box, and the value text is
   // placed from it once.
   const RectI &thumb = rects[mMouseOver ? 4 : 3];
   // Only the horizontal position comes from mThumb; the size is the bitmap's and the top is the
   // control's.
   thumbDrawn.set(offset.x + TrackInset + mThumb.point.x, offset.y, thumb.extent.x, thumb.extent.y);
   dgl::DrawBitmapRegion(texture, thumbDrawn.point, thumb);
}

void GuiSliderCtrl::renderLines(Point2I offset, RectI &thumbDrawn)
{
   ColorI color = mProfile->mFontColor;
   color.alpha = 255;
   const S32 trackX = offset.x + TrackInset;
   const S32 trackLength = mBounds.extent.x - TrackShortening;
   // More intervals than pixels mark every pixel already; the cap also
   // keeps a huge tick count from overflowing or drawing for ever.
   const S32 pixels = std::max(std::abs(isHorizontal() ? trackLength - 1 : mBounds.extent.y - 1), 1);
   // S64 keeps the + 1 from overflowing. On a track of 101 pixels, 3 ticks give 4 intervals and
   // marks at 0, 25, 50, 75 and 100, both ends included.
   const S32 intervals = S32(std::min<S64>(S64(tickCount()) + 1, pixels));
   if (isHorizontal())
   {
      const S32 middle = mDisplayValue ? ThumbBreadth / 2 : mBounds.extent.y / 2;
      const S32 y = offset.y + middle;
      dgl::DrawLineXY(trackX, y, trackX + trackLength, y, color);
      for (S32 i = 0; i <= intervals; i++)
      {
         const S32 x = trackX + S32(F32(trackLength - 1) / F32(intervals) * F32(i));
         dgl::DrawLineXY(x, y - 5, x, y + 5, color);
      }
   }
   else
   {
      const S32 x = trackX + trackLength / 2;
      dgl::DrawLineXY(x, offset.y, x, offset.y + mBounds.extent.y, color);
      for (S32 i = 0; i <= intervals; i++)
      {
         const S32 y = offset.y + S32(F32(mBounds.extent.y - 1) / F32(intervals) * F32(i));
         dgl::DrawLineXY(x - 5, y, x + 5, y, color);
      }
      // render tests this flag after the drawing, so a vertical slider drawn with lines shows no
      // value text.
      mDisplayValue = false;
   }
   thumbDrawn = mThumb;
   thumbDrawn.point.set(thumbDrawn.point.x + trackX, thumbDrawn.point.y + offset.y);
   DrawRaisedBox(thumbDrawn, mProfile);
}

void GuiSliderCtrl::renderValueText(Point2I offset, const RectI &thumbDrawn)
{
   if (!mProfile->mFont)
      return;
   char text[32];
   std::snprintf(text, sizeof(text), "%0.3f", double(mValue));
   GFont *font = mProfile->mFont.operator->();
   const S32 width = S32(font->measure(text));
   // Centres the text under the thumb: a thumb at 40, 10 wide, and a 30-pixel text give 40 + 5 -
   // 15 = 30. The right edge is checked before the left, so a text wider than the control starts
   // at its left edge.
   S32 x = thumbDrawn.point.x + S32(F32(thumbDrawn.extent.x) * 0.5f) - width / 2;
   if (x > offset.x + mBounds.extent.x - width)
      x = offset.x + mBounds.extent.x - width;
   if (x < offset.x)
      x = offset.x;
   const S32 y = thumbDrawn.point.y + thumbDrawn.extent.y - 2;
   dgl::SetBitmapTint(mProfile->mFontColor.toColorF());
   dgl::DrawString(font, Point2I(x, y), text, mProfile->mFontColors, 9);
}

ConsoleMethod(GuiSliderCtrl, getValue, F32, 2, 2, "Get the position of the slider.")
{
   return object->getSliderValue();
}
