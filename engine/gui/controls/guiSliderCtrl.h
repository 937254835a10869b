// GuiSliderCtrl: a value slider. A thumb dragged along a horizontal track (or
// a vertical one when the control is taller than wide) between the two ends
// of "range", with "ticks" evenly spaced ticks between the end ticks, snapping
// to the ticks while Shift is held, and the value printed under the thumb when
// the control is at least the font height + 16 high.
//
// Invariants a caller must know:
// - The value always lies in the range and is a finite number; a range whose
//   two ends are equal keeps the thumb at the start and the value at that end.
// - Every placement writes the control's Variable; "AltCommand" runs after
//   every placement by the mouse or by setValue, never at wake; "Command"
//   (with "$ThisControl") runs once when the mouse button is released.
// - The thumb rectangle is relative to the track origin, 5 pixels in from the
//   control's left edge.
// - Negative "ticks" draw and snap as 0.
#pragma once
#include "gui/core/guiControl.h"

class GuiSliderCtrl : public GuiControl
{
   DeclareConsoleClass(GuiSliderCtrl, GuiControl);

public:
   enum
   {
      ThumbLength = 8,      ///< along the track
      ThumbBreadth = 20,    ///< across the track
      TrackInset = 5,
      TrackShortening = 10,
      BitmapPieces = 5,     ///< left cap, track, right cap, thumb, thumb under the mouse
   };

   GuiSliderCtrl();
   static void declareFields();

   void render(Point2I offset, const RectI &updateRect) override;
   bool onWake() override;
   void setValue(const char *value) override;
   void onMouseUp(const GuiEventInfo &event) override;
   void onMouseDown(const GuiEventInfo &event) override;
   void onMouseDragged(const GuiEventInfo &event) override;
   void onMouseEnter(const GuiEventInfo &event) override;
   void onMouseLeave(const GuiEventInfo &event) override;

   /// Clamps and stores the value, places the thumb, writes the Variable and
   /// repaints; unless quiet, then runs "AltCommand".
   void placeThumb(F32 value, bool quiet);

   F32 getSliderValue() const { return mValue; }
   const RectI &getThumb() const { return mThumb; }
   bool isHorizontal() const { return mBounds.extent.x >= mBounds.extent.y; }
   bool showsValue() const { return mDisplayValue; }
   bool inBitmapMode() const { return mHasTexture; }

private:
   /// The value under a canvas point, clamped to the range.
   F32 valueAt(const Point2I &globalPoint) const;
   F32 clampToRange(F32 value) const;
   /// The nearest tick position to a value (the ticks divide the range into
   /// ticks + 1 steps).
   F32 snapToTick(F32 value) const;
   S32 tickCount() const { return mTicks < 0 ? 0 : mTicks; }
   bool usable() const { return mActive && mAwake && mVisible; }
   void renderBitmaps(Point2I offset, RectI &thumbDrawn);
   void renderLines(Point2I offset, RectI &thumbDrawn);
   void renderValueText(Point2I offset, const RectI &thumbDrawn);

   Point2F mRange;
   S32 mTicks;
   F32 mValue;

   RectI mThumb;
   bool mDisplayValue;
   bool mDepressed;
   bool mMouseOver;
   bool mHasTexture;
};
