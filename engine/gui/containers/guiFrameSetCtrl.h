// GuiFrameSetCtrl: divides its rectangle into a grid of frames by column and
// row offsets and puts one child in each frame, row by row in child order.
// Dividers borderWidth pixels wide lie between the frames; the user drags
// one divider, or a crossing of two, with the mouse, as far as the frames'
// minimum extents and movable states allow.
//
// Invariants a caller must know:
// - Column k starts at columns[k]; the divider before it covers
//   [columns[k] - borderWidth, columns[k]). Rows likewise.
// - Each control child has one frame record (border and movable state,
//   minimum extent), found by the child itself, so records follow their
//   child through reorders; a child without a record is simply not checked.
// - Children beyond the grid, and every child while there are no columns
//   or no rows, lie out of sight at (width, height).
// - Without autoBalance every resize spreads the columns and rows evenly;
//   with it the offsets keep their proportions.
// - "alwaysOff" as borderEnable or borderMovable turns dragging off; a frame
//   whose movable state is "alwaysOff" cannot be resized by dragging.
#pragma once
#include "core/tVector.h"
#include "gui/core/guiControl.h"
#include "gui/core/guiCursor.h"

class GuiFrameSetCtrl : public GuiControl
{
   DeclareConsoleClass(GuiFrameSetCtrl, GuiControl);

public:
   enum FrameState
   {
      FrameStateAlwaysOn = 0,
      FrameStateAlwaysOff = 1,
      FrameStateDynamic = 2,
   };
   enum Region
   {
      VerticalDivider = 0,
      HorizontalDivider = 1,
      DividerCrossing = 2,
      NoRegion = 3,
   };

   struct FrameDetail
   {
      GuiControl *child = nullptr;
      S32 borderWidth = 4;
      ColorI borderColor = ColorI(0, 0, 0, 255);
      S32 borderEnable = FrameStateDynamic;
      S32 borderMovable = FrameStateDynamic;
      Point2I minExtent = Point2I(64, 64);
   };

   GuiFrameSetCtrl();
   ~GuiFrameSetCtrl() override;
   static void declareFields();

   void addObject(SimObject *object) override;
   void removeObject(SimObject *object) override;
   void cursorFor(GuiCursor *&cursor, bool &showCursor, const GuiEventInfo &event) override;
   void resize(const Point2I &newPosition, const Point2I &newExtent) override;
   void render(Point2I offset, const RectI &updateRect) override;
   bool onWake() override;
   void onMouseUp(const GuiEventInfo &event) override;
   void onMouseDown(const GuiEventInfo &event) override;
   void onMouseDragged(const GuiEventInfo &event) override;
   void onMouseEnter(const GuiEventInfo &event) override;
   void onMouseLeave(const GuiEventInfo &event) override;

   /// Places the children in their frames; with rebalance the offsets are
   /// first spread evenly, without it they give way to minimum extents.
   void computeSizes(bool rebalance = false);

   // Script operations; errors go to the console and change nothing.
   void frameBorder(S32 index, const char *state);
   void frameMovable(S32 index, const char *state);
   void frameMinExtent(S32 index, S32 width, S32 height);
   void addColumn();
   void addRow();
   void removeColumn();
   void removeRow();
   S32 getColumnOffset(S32 index) const;
   S32 getRowOffset(S32 index) const;
   void setColumnOffset(S32 index, S32 offset);
   void setRowOffset(S32 index, S32 offset);

   const Vector<S32> &getColumns() const { return mColumnOffsets; }
   const Vector<S32> &getRows() const { return mRowOffsets; }
   /// The record of the control at that child index, or null.
   FrameDetail *findFrame(S32 childIndex) const;
   S32 getCurrentRegion() const { return mCurHitRegion; }

protected:
   Region findHitRegion(const Point2I &point, S32 &column, S32 &row) const;
   Region findHitRegionAndRemember(const Point2I &point);
   /// Narrows or stops the current drag by the movable states of the frames
   /// beside it; false when nothing is left to drag.
   bool checkDraggable();
   void computeMovableRange(bool column, S32 divider, S32 &lowest, S32 &highest) const;
   void stopDrag();
   void drawDividers(const Point2I &offset);
   bool initCursors();
   bool dragAllowed() const;
   FrameDetail *frameOfChild(const GuiControl *child) const;
   void setOffset(Vector<S32> &offsets, S32 index, S32 offset, const char *rangeMessage, const char *invalidMessage);

   Vector<S32> mColumnOffsets;
   Vector<S32> mRowOffsets;
   SimObjectRef<GuiCursor> mMoveCursor;
   SimObjectRef<GuiCursor> mUpDownCursor;
   SimObjectRef<GuiCursor> mLeftRightCursor;
   SimObjectRef<GuiCursor> mDefaultCursor;
   S32 mBorderWidth;
   ColorI mBorderColor;
   bool mBorderColorSet;
   S32 mBorderEnable;
   S32 mBorderMovable;
   Vector<FrameDetail *> mFrames;
   bool mAutoBalance;
   S32 mFudgeFactor;
   S32 mCurHitRegion;
   Point2I mLocOnDivider;
   S32 mCurVerticalHit;
   S32 mCurHorizontalHit;

private:
   static bool writeBorderColor(void *object, const char *value);
};
