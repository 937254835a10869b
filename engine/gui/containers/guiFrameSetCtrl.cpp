/*
 * Divides its area into columns and rows of child controls, separated by dividers that the mouse
 * can drag. Two offset lists hold where each column and row starts, and computeSizes turns them
 * into child bounds; script calls, resizing and dragging change the offsets and then run it. Each
 * child control has a record with its minimum extent and border states, created in addObject and
 * deleted in removeObject. A drag starts in onMouseDown, which remembers the dividers hit, is
 * checked and limited on every move, and ends in stopDrag. Children fill the cells row by row in
 * their order in the set.
 */
#include "gui/containers/guiFrameSetCtrl.h"

#include "console/console.h"
#include "console/consoleTypes.h"
#include "console/simBase.h"
#include "dgl/dgl.h"
#include "math/mathBits.h"
#include "platform/platformString.h"

#include <algorithm>
#include <cstring>

ImplementConsoleClass(GuiFrameSetCtrl);

namespace
{
   // These labels serve both the script fields and frameStateNamed, so a new state needs an entry
   // here and a higher count in the table below.
   const EnumTable::Enums FrameStateEntries[] = {
      {GuiFrameSetCtrl::FrameStateAlwaysOn, "alwaysOn"},
      {GuiFrameSetCtrl::FrameStateAlwaysOff, "alwaysOff"},
      {GuiFrameSetCtrl::FrameStateDynamic, "dynamic"},
   };
   const EnumTable FrameStateTable(3, FrameStateEntries);

   // A real offset or size clamped into S32 (script may set any sizes); NaN
   // gives 0.
   S32 toS32(F64 value)
   {
      // The limits are tested before truncating, because converting a real number outside the
      // range of S32 is undefined in C++.
      return value >= 2147483647.0 ? S32(0x7FFFFFFF) : value <= -2147483648.0 ? S32(-0x7FFFFFFF - 1) : truncateToS32(value);
   }

   // The named state, compared case-sensitively; -1 for another text.
   S32 frameStateNamed(const char *name)
   {
      for (const EnumTable::Enums &entry : FrameStateEntries)
         if (std::strcmp(entry.label, name) == 0)
            return entry.index;
      return -1;
   }
}

GuiFrameSetCtrl::GuiFrameSetCtrl()
   : mBorderWidth(4), mBorderColor(0, 0, 0, 255), mBorderColorSet(false), mBorderEnable(FrameStateDynamic),
     mBorderMovable(FrameStateDynamic), mAutoBalance(false), mFudgeFactor(0), mCurHitRegion(NoRegion),
     mLocOnDivider(0, 0), mCurVerticalHit(-1), mCurHorizontalHit(-1)
{
   // Entry 0 is the left or top edge and not a divider, so the loops over dividers start at 1. A
   // new control has one cell.
   mColumnOffsets.pushBack(0);
   mRowOffsets.pushBack(0);
   // The cursor objects may not exist yet at this point; cursorFor calls initCursors again when it
   // needs them.
   initCursors();
}

GuiFrameSetCtrl::~GuiFrameSetCtrl()
{
   // Only the records belong to this list. The child controls they point to are not deleted here.
   for (FrameDetail *frame : mFrames)
      delete frame;
}

void GuiFrameSetCtrl::declareFields()
{
   Parent::declareFields();
   addField("columns", TypeS32Vector, FieldOffset(mColumnOffsets, GuiFrameSetCtrl));
   // Script may write these lists directly, without the order check in setOffset and without a
   // layout, so the other code cannot rely on sorted offsets or on at least one entry.
   addField("rows", TypeS32Vector, FieldOffset(mRowOffsets, GuiFrameSetCtrl));
   addField("borderWidth", TypeS32, FieldOffset(mBorderWidth, GuiFrameSetCtrl));
   addGuardedField("borderColor", TypeColorI, FieldOffset(mBorderColor, GuiFrameSetCtrl), writeBorderColor,
                   defaultReadHook);
   addFieldArray("borderEnable", TypeEnum, FieldOffset(mBorderEnable, GuiFrameSetCtrl), 1, &FrameStateTable);
   addFieldArray("borderMovable", TypeEnum, FieldOffset(mBorderMovable, GuiFrameSetCtrl), 1, &FrameStateTable);
   addField("autoBalance", TypeBool, FieldOffset(mAutoBalance, GuiFrameSetCtrl));
   addField("fudgeFactor", TypeS32, FieldOffset(mFudgeFactor, GuiFrameSetCtrl));
}

bool GuiFrameSetCtrl::writeBorderColor(void *object, const char *)
{
   // Until script sets a colour the dividers take the profile's border colour.
   static_cast<GuiFrameSetCtrl *>(object)->mBorderColorSet = true;
   return true;
}

//------------------------------------------------------------------------------
// Children and their frame records

GuiFrameSetCtrl::FrameDetail *GuiFrameSetCtrl::frameOfChild(const GuiControl *child) const
{
   for (FrameDetail *frame : mFrames)
      if (frame->child == child)
         return frame;
   return nullptr;
}

GuiFrameSetCtrl::FrameDetail *GuiFrameSetCtrl::findFrame(S32 childIndex) const
{
   // The index counts every object in the set. An object that is not a control casts to null,
   // which matches no record, so the result is null as for an index out of range.
   if (childIndex < 0 || U32(childIndex) >= size())
      return nullptr;
   return frameOfChild(dynamic_cast<GuiControl *>(at(U32(childIndex))));
}

void GuiFrameSetCtrl::addObject(SimObject *object)
{
   // The parent goes first because the test below reads the child's group. An object that did not
   // end up in this group gets no record, and one added twice keeps its first.
   Parent::addObject(object);
   GuiControl *child = dynamic_cast<GuiControl *>(object);
   if (!child || child->getGroup() != this || frameOfChild(child))
      return;
   FrameDetail *frame = new FrameDetail;
   frame->child = child;
   // This is a copy taken once. Later changes to the child's own minimum do not reach the layout;
   // frameMinExtent changes the copy.
   frame->minExtent = child->getMinExtent();
   mFrames.pushBack(frame);
   // Before the control wakes no layout is needed, as onWake runs one for all children.
   if (mAwake)
      computeSizes();
}

void GuiFrameSetCtrl::removeObject(SimObject *object)
{
   // The record goes before the parent lets go of the child, so no record is left pointing at a
   // control that has gone.
   for (U32 i = 0; i < mFrames.size(); i++)
      if (mFrames[i]->child == object)
      {
         delete mFrames[i];
         mFrames.erase(i);
         break;
      }
   Parent::removeObject(object);
}

bool GuiFrameSetCtrl::onWake()
{
   if (!Parent::onWake())
      return false;
   // The profile's colour is copied at each wake, so it follows a changed profile until script
   // sets borderColor.
   if (!mBorderColorSet)
      mBorderColor = mProfile->mBorderColor;
   computeSizes();
   return true;
}

//------------------------------------------------------------------------------
// Layout

void GuiFrameSetCtrl::computeSizes(bool rebalance)
{
   // Sums are taken in 64 bits: script may set any offsets and widths.
   const S32 columns = S32(mColumnOffsets.size()), rows = S32(mRowOffsets.size());
   const S64 width = mBounds.extent.x, height = mBounds.extent.y, border = mBorderWidth;

   // Rebalancing discards the present offsets and makes all cells equal. Width 308 with three
   // columns and border 4 leaves 300, or 100 each, and the step of 100 + 4 gives offsets 0, 104
   // and 208.
   if (rebalance && columns >= 1 && rows >= 1)
   {
      const F64 columnSize = (F64(width) - F64(border) * (columns - 1)) / F64(columns);
      const F64 rowSize = (F64(height) - F64(border) * (rows - 1)) / F64(rows);
      for (S32 k = 0; k < columns; k++)
         mColumnOffsets[U32(k)] = toS32((columnSize + F64(border)) * F64(k));
      for (S32 k = 0; k < rows; k++)
         mRowOffsets[U32(k)] = toS32((rowSize + F64(border)) * F64(k));
   }
   else if (!rebalance && S64(mFrames.size()) == S64(columns) * rows)
   {
      // The offsets give way to the minimum extents of the first row's and
      // the first column's frames, from the far end back.
      for (S32 k = columns - 1; k > 0; k--)
         if (FrameDetail *frame = findFrame(k))
         {
            // Width 300, offsets 0, 100, 250 and a minimum of 80 in the last column: 250 + 80 -
            // 300 is 30 too much, so the offset becomes 220. Going backwards lets column 1 then be
            // measured against 220 and not 250. Entry 0 stays where it is, so the first column
            // absorbs what is lacking.
            const S64 end = k + 1 < columns ? mColumnOffsets[U32(k + 1)] : width;
            const S64 excess = S64(mColumnOffsets[U32(k)]) + frame->minExtent.x - end;
            if (excess > 0)
               mColumnOffsets[U32(k)] = clampToS32(mColumnOffsets[U32(k)] - excess);
         }
      // Index k * columns is the first cell of row k, so only the first column's frames decide the
      // row heights.
      for (S32 k = rows - 1; k > 0; k--)
         if (FrameDetail *frame = findFrame(k * columns))
         {
            const S64 end = k + 1 < rows ? mRowOffsets[U32(k + 1)] : height;
            const S64 excess = S64(mRowOffsets[U32(k)]) + frame->minExtent.y - end;
            if (excess > 0)
               mRowOffsets[U32(k)] = clampToS32(mRowOffsets[U32(k)] - excess);
         }
   }

   S32 i = 0;
   for (SimObject *object : *this)
   {
      GuiControl *child = dynamic_cast<GuiControl *>(object);
      if (!child)
         continue;
      const S32 column = columns > 0 ? i % columns : 0;
      const S32 row = columns > 0 ? i / columns : 0;
      i++;
      // Children beyond the last cell, or all of them when there are no columns or rows, are
      // parked at the bottom right corner, just outside the visible area. This test also keeps the
      // offset lookups below in range.
      if (columns == 0 || row >= rows)
      {
         child->resize(Point2I(S32(width), S32(height)), Point2I(64, 64));
         continue;
      }
      const S64 x = mColumnOffsets[U32(column)], y = mRowOffsets[U32(row)];
      // A cell ends one border width before the next offset, which leaves the strip for the
      // divider. The last column and row run to the control's edge. With offsets 0, 104, 208,
      // border 4 and width 308, each column is 100 wide.
      const S64 right = column + 1 < columns ? mColumnOffsets[U32(column + 1)] - border : width;
      const S64 bottom = row + 1 < rows ? mRowOffsets[U32(row + 1)] - border : height;
      child->resize(Point2I(S32(x), S32(y)), Point2I(clampToS32(right - x), clampToS32(bottom - y)));
   }
}

void GuiFrameSetCtrl::resize(const Point2I &newPosition, const Point2I &newExtent)
{
   // Scaling compares the old extent with the new one, so it has to come before the parent's
   // resize. Going from width 400 to 600 moves an offset of 100 to 150. An old extent of 0 is
   // skipped, as there is no ratio to take.
   if (mAutoBalance)
   {
      const S32 width = mBounds.extent.x, height = mBounds.extent.y;
      if (width > 0)
         for (U32 k = 1; k < mColumnOffsets.size(); k++)
            mColumnOffsets[k] = toS32(F64(mColumnOffsets[k]) * (F64(newExtent.x) / F64(width)));
      if (height > 0)
         for (U32 k = 1; k < mRowOffsets.size(); k++)
            mRowOffsets[k] = toS32(F64(mRowOffsets[k]) * (F64(newExtent.y) / F64(height)));
   }
   Parent::resize(newPosition, newExtent);
   // Without autoBalance every resize spreads the cells evenly again, so offsets set by script or
   // by dragging are lost. With it, the scaled offsets are kept and only give way to minimum
   // extents.
   computeSizes(!mAutoBalance);
}

//------------------------------------------------------------------------------
// Script operations

void GuiFrameSetCtrl::frameBorder(S32 index, const char *state)
{
   // A missing state means dynamic. Unknown text gives -1 and leaves the frame as it was, without
   // a message.
   const S32 value = state ? frameStateNamed(state) : FrameStateDynamic;
   FrameDetail *frame = findFrame(index);
   if (frame && value >= 0)
      frame->borderEnable = value;
}

void GuiFrameSetCtrl::frameMovable(S32 index, const char *state)
{
   // Only alwaysOff has an effect on dragging: checkDraggable treats the other two states alike.
   const S32 value = state ? frameStateNamed(state) : FrameStateDynamic;
   FrameDetail *frame = findFrame(index);
   if (frame && value >= 0)
      frame->borderMovable = value;
}

void GuiFrameSetCtrl::frameMinExtent(S32 index, S32 width, S32 height)
{
   // Negative sizes become 0, which means no minimum. No layout is run here, so the new minimum
   // shows at the next one.
   if (FrameDetail *frame = findFrame(index))
      frame->minExtent.set(std::max(width, 0), std::max(height, 0));
}

void GuiFrameSetCtrl::addColumn()
{
   // The 0 is a placeholder, since rebalancing overwrites every offset. Positions chosen earlier
   // are therefore lost as well.
   mColumnOffsets.pushBack(0);
   computeSizes(true);
}

void GuiFrameSetCtrl::addRow()
{
   mRowOffsets.pushBack(0);
   computeSizes(true);
}

void GuiFrameSetCtrl::removeColumn()
{
   if (mColumnOffsets.empty())
   {
      Con::printError("No columns exist to remove");
      return;
   }
   // The last column may be removed too. With none left the rebalancing is skipped and
   // computeSizes parks all children outside the visible area.
   mColumnOffsets.popBack();
   computeSizes(true);
}

void GuiFrameSetCtrl::removeRow()
{
   if (mRowOffsets.empty())
   {
      Con::printError("No rows exist to remove");
      return;
   }
   mRowOffsets.popBack();
   computeSizes(true);
}

S32 GuiFrameSetCtrl::getColumnOffset(S32 index) const
{
   // A bad index prints an error and returns 0, which is also a valid offset, so the caller cannot
   // tell them apart by the result.
   if (index < 0 || U32(index) >= mColumnOffsets.size())
   {
      Con::printError("Column index out of range");
      return 0;
   }
   return mColumnOffsets[U32(index)];
}

S32 GuiFrameSetCtrl::getRowOffset(S32 index) const
{
   if (index < 0 || U32(index) >= mRowOffsets.size())
   {
      Con::printError("Row index out of range");
      return 0;
   }
   return mRowOffsets[U32(index)];
}

void GuiFrameSetCtrl::setOffset(Vector<S32> &offsets, S32 index, S32 offset, const char *rangeMessage,
                                const char *invalidMessage)
{
   if (index < 0 || U32(index) >= offsets.size())
   {
      Con::printError("%s", rangeMessage);
      return;
   }
   const U32 k = U32(index);
   // An offset may equal a neighbour's but not pass it: with 0, 100, 200, index 1 accepts 0 to
   // 200. Entry 0 has no lower limit and the last entry no upper one.
   if ((k > 0 && offset < offsets[k - 1]) || (k + 1 < offsets.size() && offset > offsets[k + 1]))
   {
      Con::printError("%s", invalidMessage);
      return;
   }
   offsets[k] = offset;
   // The layout may move the value just stored to honour a minimum extent, so reading the offset
   // back can give another number.
   computeSizes();
}

void GuiFrameSetCtrl::setColumnOffset(S32 index, S32 offset)
{
   setOffset(mColumnOffsets, index, offset, "Column index out of range", "Invalid column offset");
}

void GuiFrameSetCtrl::setRowOffset(S32 index, S32 offset)
{
   setOffset(mRowOffsets, index, offset, "Row index out of range", "Invalid row offset");
}

//------------------------------------------------------------------------------
// Dragging the dividers

bool GuiFrameSetCtrl::dragAllowed() const
{
   // These two settings cover the whole control. Locks on single frames are looked at in
   // checkDraggable, once a drag is under way.
   return mBorderEnable != FrameStateAlwaysOff && mBorderMovable != FrameStateAlwaysOff;
}

GuiFrameSetCtrl::Region GuiFrameSetCtrl::findHitRegion(const Point2I &point, S32 &column, S32 &row) const
{
   const S64 border = mBorderWidth;
   // Both outputs are written on every path, with -1 for no divider, so callers may pass
   // uninitialised variables.
   column = row = -1;
   if (point.y >= 0 && point.y < mBounds.extent.y)
      for (U32 k = 1; k < mColumnOffsets.size(); k++)
         if (point.x >= mColumnOffsets[k] - border && point.x < mColumnOffsets[k])
         {
            column = S32(k);
            break;
         }
   if (point.x >= 0 && point.x < mBounds.extent.x)
      for (U32 k = 1; k < mRowOffsets.size(); k++)
         if (point.y >= mRowOffsets[k] - border && point.y < mRowOffsets[k])
         {
            row = S32(k);
            break;
         }
   if (column >= 0 && row >= 0)
      return DividerCrossing;
   if (column >= 0)
      return VerticalDivider;
   return row >= 0 ? HorizontalDivider : NoRegion;
}

GuiFrameSetCtrl::Region GuiFrameSetCtrl::findHitRegionAndRemember(const Point2I &point)
{
   const Region region = findHitRegion(point, mCurVerticalHit, mCurHorizontalHit);
   // The distance from the offset to the grab point is kept so the divider does not jump. Grabbing
   // offset 104 at x 102 stores -2, and a later mouse position of 150 gives 150 + 2 = 152.
   if (mCurVerticalHit >= 0)
      mLocOnDivider.x = clampToS32(S64(point.x) - mColumnOffsets[U32(mCurVerticalHit)]);
   if (mCurHorizontalHit >= 0)
      mLocOnDivider.y = clampToS32(S64(point.y) - mRowOffsets[U32(mCurHorizontalHit)]);
   return region;
}

void GuiFrameSetCtrl::onMouseDown(const GuiEventInfo &event)
{
   if (!dragAllowed())
      return;
   mCurHitRegion = findHitRegionAndRemember(toLocal(event.mousePoint));
   // A press beside the dividers takes neither the mouse nor the focus, and the later drag events
   // return at once.
   if (mCurHitRegion == NoRegion)
      return;
   captureMouse();
   setFirstResponder();
   invalidate();
}

void GuiFrameSetCtrl::stopDrag()
{
   // The region is what marks a drag as running, so clearing it makes further drag events do
   // nothing until the next press.
   mCurHitRegion = NoRegion;
   mCurVerticalHit = mCurHorizontalHit = -1;
   releaseMouse();
   invalidate();
}

bool GuiFrameSetCtrl::checkDraggable()
{
   const S32 columns = S32(mColumnOffsets.size()), rows = S32(mRowOffsets.size());
   // Script can remove columns or rows during a drag. Leaving here also protects the division by
   // columns below.
   if (columns == 0 || rows == 0)
   {
      stopDrag();
      return false;
   }
   // Only cells that hold a child can be blocked.
   const S32 cells = S32(std::min(S64(columns) * rows, S64(size())));
   // Each cell with a locked frame is compared with the dividers being dragged. A crossing may be
   // narrowed to a single divider, and the remaining cells are then tested against the narrowed
   // drag, so a second lock can still end it.
   for (S32 i = 0; i < cells; i++)
   {
      // Children beyond the records are not checked.
      FrameDetail *frame = findFrame(i);
      if (!frame || frame->borderMovable != FrameStateAlwaysOff)
         continue;
      const S32 column = i % columns, row = i / columns;
      // Divider k separates columns k - 1 and k, so a frame in either of them can lock it.
      const bool besideColumn =
         mCurVerticalHit >= 0 && (column == mCurVerticalHit - 1 || column == mCurVerticalHit);
      const bool besideRow = mCurHorizontalHit >= 0 && (row == mCurHorizontalHit - 1 || row == mCurHorizontalHit);
      if (mCurHitRegion == DividerCrossing)
      {
         // A locked frame that touches both dividers stops the drag altogether.
         if (besideColumn && besideRow)
         {
            stopDrag();
            return false;
         }
         // Only the vertical divider is locked here, so the drag goes on up and down alone.
         // Clearing the hit index is what makes onMouseDragged leave the column alone.
         if (besideColumn)
         {
            mCurHitRegion = HorizontalDivider;
            mCurVerticalHit = -1;
         }
         else if (besideRow)
         {
            mCurHitRegion = VerticalDivider;
            mCurHorizontalHit = -1;
         }
      }
      else if ((mCurHitRegion == VerticalDivider && besideColumn) || (mCurHitRegion == HorizontalDivider && besideRow))
      {
         stopDrag();
         return false;
      }
   }
   return true;
}

void GuiFrameSetCtrl::computeMovableRange(bool column, S32 divider, S32 &lowest, S32 &highest) const
{
   const Vector<S32> &offsets = column ? mColumnOffsets : mRowOffsets;
   const S32 columns = S32(mColumnOffsets.size()), rows = S32(mRowOffsets.size());
   const U32 k = U32(divider);
   // Example for divider 1 with offsets 0, 104, 208, border 4 and minimum widths 50 before and 30
   // after: lowest is 0 + 4 + 50 = 54 and highest is 208 - 4 - 30 = 174. For the last divider the
   // upper limit is the control's edge, which has no border to subtract.
   S64 low = S64(k > 1 ? offsets[k - 1] : 0) + mBorderWidth;
   S64 high = k + 1 < offsets.size() ? S64(offsets[k + 1]) - mBorderWidth : (column ? mBounds.extent.x : mBounds.extent.y);

   S32 before = 0, after = 0;
   const S32 cells = S32(std::min(S64(columns) * rows, S64(size())));
   // Unlike the layout, this takes the largest minimum over all cells on each side of the divider,
   // not just those in the first row or column.
   for (S32 i = 0; i < cells; i++)
   {
      FrameDetail *frame = findFrame(i);
      if (!frame)
         continue;
      const S32 line = column ? i % columns : i / columns;
      const S32 need = column ? frame->minExtent.x : frame->minExtent.y;
      if (line == divider - 1)
         before = std::max(before, need);
      else if (line == divider)
         after = std::max(after, need);
   }
   lowest = clampToS32(low + before);
   highest = clampToS32(high - after);
}

void GuiFrameSetCtrl::onMouseDragged(const GuiEventInfo &event)
{
   // checkDraggable may have cleared one of the two hit indexes, so each is tested again below. At
   // a crossing both are set and both offsets move.
   if (mCurHitRegion == NoRegion || !checkDraggable())
      return;
   const Point2I point = toLocal(event.mousePoint);
   S32 lowest, highest;
   if (mCurVerticalHit >= 0)
   {
      computeMovableRange(true, mCurVerticalHit, lowest, highest);
      const S32 offset = clampToS32(S64(point.x) - mLocOnDivider.x);
      // When the minimums do not fit, lowest is above highest. The outer max then picks lowest, so
      // the side before the divider keeps its minimum.
      mColumnOffsets[U32(mCurVerticalHit)] = std::max(lowest, std::min(offset, highest));
   }
   if (mCurHorizontalHit >= 0)
   {
      computeMovableRange(false, mCurHorizontalHit, lowest, highest);
      const S32 offset = clampToS32(S64(point.y) - mLocOnDivider.y);
      mRowOffsets[U32(mCurHorizontalHit)] = std::max(lowest, std::min(offset, highest));
   }
   // Called without rebalancing, which would throw away the offsets just dragged.
   computeSizes();
   invalidate();
}

void GuiFrameSetCtrl::onMouseUp(const GuiEventInfo &)
{
   // No drag was running, so there is no state to clear; the mouse is released only if this
   // control holds it.
   if (mCurHitRegion == NoRegion)
   {
      if (hasMouseCapture())
         releaseMouse();
      return;
   }
   stopDrag();
}

void GuiFrameSetCtrl::onMouseEnter(const GuiEventInfo &event) { onMouseMove(event); }
void GuiFrameSetCtrl::onMouseLeave(const GuiEventInfo &event) { onMouseMove(event); }

//------------------------------------------------------------------------------
// Cursor

bool GuiFrameSetCtrl::initCursors()
{
   // If one cursor is missing all four are looked up again, so cursors created later are still
   // found. The result is true only when all four exist.
   if (!mMoveCursor || !mUpDownCursor || !mLeftRightCursor || !mDefaultCursor)
   {
      GuiCursor *cursor = nullptr;
      mMoveCursor = Sim::findObject("MoveCursor", cursor) ? cursor : nullptr;
      mUpDownCursor = Sim::findObject("UpDownCursor", cursor) ? cursor : nullptr;
      mLeftRightCursor = Sim::findObject("LeftRightCursor", cursor) ? cursor : nullptr;
      mDefaultCursor = Sim::findObject("DefaultCursor", cursor) ? cursor : nullptr;
   }
   return mMoveCursor && mUpDownCursor && mLeftRightCursor && mDefaultCursor;
}

void GuiFrameSetCtrl::cursorFor(GuiCursor *&cursor, bool &showCursor, const GuiEventInfo &event)
{
   showCursor = true;
   // On this path the caller's cursor is left as it came in, while a point away from the dividers
   // sets it to null below.
   if (!dragAllowed() || !initCursors())
      return;
   // Local variables take the hit, not the remembered members, so moving the pointer cannot
   // disturb a running drag.
   S32 column, row;
   switch (findHitRegion(toLocal(event.mousePoint), column, row))
   {
   case VerticalDivider:
      cursor = mLeftRightCursor;
      break;
   case HorizontalDivider:
      cursor = mUpDownCursor;
      break;
   case DividerCrossing:
      cursor = mMoveCursor;
      break;
   default:
      cursor = nullptr;
      break;
   }
}

//------------------------------------------------------------------------------
// Drawing

void GuiFrameSetCtrl::render(Point2I offset, const RectI &updateRect)
{
   if (!mProfile)
      return;
   // The order matters: background, dividers and outline come first, so the children are drawn
   // over them.
   const RectI rect(offset, mBounds.extent);
   if (mProfile->mOpaque)
      dgl::FillRect(rect, mProfile->mFillColor);
   if (mBorderEnable != FrameStateAlwaysOff)
      drawDividers(offset);
   if (mProfile->mBorder)
      dgl::DrawRect(rect, mProfile->mBorderColor);
   drawChildren(offset, updateRect);
}

void GuiFrameSetCtrl::drawDividers(const Point2I &offset)
{
   const S64 border = mBorderWidth, fudge = mFudgeFactor;
   const S64 width = mBounds.extent.x, height = mBounds.extent.y;
   // Each bar covers the same strip that findHitRegion tests. The fudge factor shortens it at both
   // ends: height 200 with fudge 5 starts 5 lower and is 190 long. The strip still reacts to the
   // mouse over its full length.
   for (U32 k = 1; k < mColumnOffsets.size(); k++)
      dgl::FillRect(RectI(clampToS32(S64(offset.x) + mColumnOffsets[k] - border), clampToS32(offset.y + fudge), S32(border),
                          clampToS32(height - 2 * fudge)),
                    mBorderColor);
   for (U32 k = 1; k < mRowOffsets.size(); k++)
      dgl::FillRect(RectI(clampToS32(offset.x + fudge), clampToS32(S64(offset.y) + mRowOffsets[k] - border),
                          clampToS32(width - 2 * fudge), S32(border)),
                    mBorderColor);
}

//------------------------------------------------------------------------------
// Script methods

ConsoleMethod(GuiFrameSetCtrl, frameBorder, void, 3, 4, "(int index, bool enable=true)")
{
   // The second argument is a state name such as "alwaysOff". When it is left out, nullptr selects
   // the dynamic state.
   object->frameBorder(strToInt(argv[2]), argc > 3 ? argv[3] : nullptr);
}

ConsoleMethod(GuiFrameSetCtrl, frameMovable, void, 3, 4, "(int index, bool enable=true)")
{
   object->frameMovable(strToInt(argv[2]), argc > 3 ? argv[3] : nullptr);
}

// The argument count includes the method name and the object, so 5 means that index, width and
// height are all required.
ConsoleMethod(GuiFrameSetCtrl, frameMinExtent, void, 5, 5, "(int index, int w, int h)")
{
   object->frameMinExtent(strToInt(argv[2]), strToInt(argv[3]), strToInt(argv[4]));
}

ConsoleMethod(GuiFrameSetCtrl, addColumn, void, 2, 2, "")
{
   object->addColumn();
}

ConsoleMethod(GuiFrameSetCtrl, addRow, void, 2, 2, "")
{
   object->addRow();
}

ConsoleMethod(GuiFrameSetCtrl, removeColumn, void, 2, 2, "")
{
   object->removeColumn();
}

ConsoleMethod(GuiFrameSetCtrl, removeRow, void, 2, 2, "")
{
   object->removeRow();
}

ConsoleMethod(GuiFrameSetCtrl, getColumnCount, S32, 2, 2, "")
{
   // Counts the column offsets, whether or not a child fills the cells.
   return S32(object->getColumns().size());
}

ConsoleMethod(GuiFrameSetCtrl, getRowCount, S32, 2, 2, "")
{
   return S32(object->getRows().size());
}

ConsoleMethod(GuiFrameSetCtrl, getColumnOffset, S32, 3, 3, "(int index)")
{
   return object->getColumnOffset(strToInt(argv[2]));
}

ConsoleMethod(GuiFrameSetCtrl, getRowOffset, S32, 3, 3, "(int index)")
{
   return object->getRowOffset(strToInt(argv[2]));
}

ConsoleMethod(GuiFrameSetCtrl, setColumnOffset, void, 4, 4, "(int index, int offset)")
{
   // Nothing is returned to script: a bad index or an offset past a neighbour prints an error and
   // changes nothing.
   object->setColumnOffset(strToInt(argv[2]), strToInt(argv[3]));
}

ConsoleMethod(GuiFrameSetCtrl, setRowOffset, void, 4, 4, "(int index, int offset)")
{
   object->setRowOffset(strToInt(argv[2]), strToInt(argv[3]));
}
