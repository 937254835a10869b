/*
 * Turns mouse and key events into cell coordinates, and cell coordinates into rectangles to
 * repaint or draw. Left clicks and navigation keys lead to selectCell, which stores the cell,
 * scrolls it into view and only then runs script through cellSelected. That script may delete the
 * control, so code that still needs members afterwards takes the object's id first and tests it
 * with stillHere. Drawing walks the same grid, with the headers pinned to the parent while the
 * cells follow the scrolled offset.
 */
#include "gui/controls/guiArrayCtrl.h"

#include "console/console.h"
#include "console/simManager.h"
#include "dgl/dgl.h"
#include "gui/containers/guiScrollCtrl.h"
#include "platform/keyCodes.h"

#include <cstdio>

ImplementConsoleClass(GuiArrayCtrl);

namespace
{
   bool isSet(InternedString text) { return text && *text; }

   // Brings value into 0 to count - 1; a count of 0 also gives 0, so callers rule out an empty
   // axis first.
   S32 clampTo(S32 value, S32 count)
   {
      if (value >= count)
         value = count - 1;
      return value < 0 ? 0 : value;
   }

   // The first of count equal spans of length size from origin whose end
   // (origin + (n + 1) x size) does not lie before start.
   S32 firstSpanReaching(S32 origin, S32 size, S32 start)
   {
      const S64 before = S64(start) - origin;
      if (before <= 0)
         return 0;
      // Rounding down can leave the result one span early: origin 0, size 30 and start 95 give 95
      // / 30 - 1 = 2, whose end at 90 lies before 95. The loops in render skip such a span
      // themselves. The size must not be 0.
      const S64 n = before / size - 1;
      return n > 0 ? S32(n) : 0;
   }

   // Cuts the start of one axis of a clip rectangle, keeping its end.
   void raiseStart(S32 &start, S32 &length, S32 newStart)
   {
      if (newStart <= start)
         return;
      length -= newStart - start;
      start = newStart;
   }
}

GuiArrayCtrl::GuiArrayCtrl()
   : mHeaderDim(0, 0), mSize(5, 30), mCellSize(80, 30), mSelectedCell(-1, -1), mMouseOverCell(-1, -1)
{
   mActive = true;
}

GuiArrayCtrl::~GuiArrayCtrl() { mFont.unlock(); }

// The id must be taken before the script runs, because reading it from a deleted control would
// already touch freed memory.
bool GuiArrayCtrl::stillHere(SimObjectId id, const GuiArrayCtrl *self)
{
   // Converted from the object found, never from this, which may be gone.
   return dynamic_cast<const GuiArrayCtrl *>(Sim::findObject(id)) == self;
}

bool GuiArrayCtrl::onWake()
{
   if (!Parent::onWake())
      return false;
   // The font is held only from wake to sleep, and taken only once the parent's wake has
   // succeeded.
   mFont = mProfile->mFont;
   return true;
}

void GuiArrayCtrl::onSleep()
{
   Parent::onSleep();
   mFont.unlock();
}

//------------------------------------------------------------------------------
// Cells and selection

bool GuiArrayCtrl::cellInArray(const Point2I &cell) const
{
   return cell.x >= 0 && cell.x < mSize.x && cell.y >= 0 && cell.y < mSize.y;
}

Point2I GuiArrayCtrl::cellAt(const Point2I &canvasPoint) const
{
   const Point2I local = toLocal(canvasPoint);
   const S32 x = local.x - mHeaderDim.x, y = local.y - mHeaderDim.y;
   // The sign is tested before dividing because integer division truncates towards zero: -5 / 80
   // is 0 and would pass for the first column. With a 20 x 10 header and 80 x 30 cells, local
   // point (190, 65) gives 170 / 80 = 2 and 55 / 30 = 1, cell (2, 1).
   const S32 column = x < 0 || mCellSize.x <= 0 ? -1 : x / mCellSize.x;
   const S32 row = y < 0 || mCellSize.y <= 0 ? -1 : y / mCellSize.y;
   return Point2I(column, row);
}

// Sizes the control to hold the whole grid plus headers: 5 x 30 cells of 80 x 30 without headers
// make 400 x 900. The selection is not adjusted to the new counts.
void GuiArrayCtrl::setCellCount(Point2I count)
{
   mSize = count;
   resize(mBounds.point, Point2I(mSize.x * mCellSize.x + mHeaderDim.x, mSize.y * mCellSize.y + mHeaderDim.y));
}

void GuiArrayCtrl::scrollCellVisible(S32 column, S32 row)
{
   GuiScrollCtrl *scroll = dynamic_cast<GuiScrollCtrl *>(getParent());
   if (!scroll || column < 0 || row < 0)
      return;
   scroll->scrollRectVisible(column * mCellSize.x, row * mCellSize.y, mCellSize.x, mCellSize.y);
}

// A cell outside the array clears the selection and returns false without running script. A valid
// one notifies even when it was already selected, and returns true even if the script deleted the
// control.
bool GuiArrayCtrl::selectCell(S32 column, S32 row)
{
   if (!cellInArray(Point2I(column, row)))
   {
      mSelectedCell.set(-1, -1);
      return false;
   }
   mSelectedCell.set(column, row);
   scrollCellVisible(column, row);
   const SimObjectId id = getId();
   cellSelected(mSelectedCell);
   if (stillHere(id, this))
      invalidate();
   return true;
}

// Runs the onSelect method first, then the console command. The check between them is needed
// because mConsoleCommand belongs to the control that onSelect may have deleted.
void GuiArrayCtrl::cellSelected(Point2I cell)
{
   const SimObjectId id = getId();
   if (isMethod("onSelect"))
   {
      char column[32], row[32];
      std::snprintf(column, sizeof(column), "%g", F64(cell.x));
      std::snprintf(row, sizeof(row), "%g", F64(cell.y));
      Con::callMethod(this, 3, "onSelect", column, row);
      if (!stillHere(id, this))
         return;
   }
   if (isSet(mConsoleCommand))
   {
      Con::setVariableString("$ThisControl", getIdText());
      Con::evaluateText(mConsoleCommand);
   }
}

void GuiArrayCtrl::cellHighlighted(Point2I) {}

void GuiArrayCtrl::repaintCell(const Point2I &cell)
{
   // Header offset plus whole cells: cell (2, 1) of 80 x 30 cells under a 20-pixel band starts at
   // (160, 50).
   setUpdateRegion(Point2I(mHeaderDim.x + cell.x * mCellSize.x, mHeaderDim.y + cell.y * mCellSize.y), mCellSize);
}

//------------------------------------------------------------------------------
// Mouse

void GuiArrayCtrl::onMouseDown(const GuiEventInfo &event)
{
   if (!mActive || !mAwake || !mVisible)
      return;
   Parent::onMouseDown(event);
   const Point2I cell = cellAt(event.mousePoint);
   if (!cellInArray(cell))
      return;
   // Kept because selectCell overwrites it. The alternate command needs both clicks of a double
   // click on one cell, so quick clicks on (1, 2) and then (1, 3) only select.
   const Point2I previous = mSelectedCell;
   const SimObjectId id = getId();
   selectCell(cell.x, cell.y);
   if (!stillHere(id, this))
      return;
   if (event.mouseClickCount >= 2 && mSelectedCell.equals(previous) && isSet(mAltConsoleCommand))
      Con::evaluateText(mAltConsoleCommand);
}

void GuiArrayCtrl::onMouseMove(const GuiEventInfo &event)
{
   const Point2I cell = cellAt(event.mousePoint);
   if (!cell.equals(mMouseOverCell))
   {
      // Both the cell left and the cell entered are repainted, since each changes its look; moving
      // within one cell repaints nothing.
      if (mMouseOverCell.x != -1 && mMouseOverCell.y != -1)
         repaintCell(mMouseOverCell);
      if (!cellInArray(cell))
         mMouseOverCell.set(-1, -1);
      else
      {
         repaintCell(cell);
         mMouseOverCell = cell;
      }
   }
   // Runs on every move, even within the same cell, and passes (-1, -1) when the mouse is over
   // none.
   cellHighlighted(mMouseOverCell);
}

void GuiArrayCtrl::onMouseDragged(const GuiEventInfo &event) { onMouseMove(event); }

void GuiArrayCtrl::onMouseEnter(const GuiEventInfo &event)
{
   const Point2I cell = cellAt(event.mousePoint);
   if (!cellInArray(cell))
      return;
   mMouseOverCell = cell;
   repaintCell(cell);
   cellHighlighted(mMouseOverCell);
}

void GuiArrayCtrl::onMouseLeave(const GuiEventInfo &)
{
   repaintCell(mMouseOverCell);
   // Cleared after the repaint, which needs the old cell, and before the call below, which thereby
   // reports that no cell is highlighted.
   mMouseOverCell.set(-1, -1);
   cellHighlighted(mMouseOverCell);
}

// Reports the cell and the canvas point to script but leaves the selection alone. Nothing touches
// the control after the call, so no stillHere test is needed.
void GuiArrayCtrl::onRightMouseDown(const GuiEventInfo &event)
{
   if (!mActive || !mAwake || !mVisible)
      return;
   Parent::onRightMouseDown(event);
   const Point2I cell = cellAt(event.mousePoint);
   if (!cellInArray(cell) || !isMethod("onRightMouseDown"))
      return;
   char column[16], row[16], point[32];
   std::snprintf(column, sizeof(column), "%d", cell.x);
   std::snprintf(row, sizeof(row), "%d", cell.y);
   std::snprintf(point, sizeof(point), "%d %d", event.mousePoint.x, event.mousePoint.y);
   Con::callMethod(this, 4, "onRightMouseDown", column, row, point);
}

//------------------------------------------------------------------------------
// Keys

bool GuiArrayCtrl::onKeyDown(const GuiEventInfo &event)
{
   // Returning true counts the key as handled, so a hidden, inactive or sleeping control does not
   // pass it on to the parent class.
   if (!mVisible || !mActive || !mAwake)
      return true;

   S32 page = 1;
   GuiControl *parent = getParent();
   if (parent && mCellSize.y > 0)
   {
      // One row less than fits, so that a row of the old page stays in view: a parent 200 high
      // with 30-pixel rows moves 200 / 30 - 1 = 5 rows.
      page = parent->getExtent().y / mCellSize.y - 1;
      if (page < 1)
         page = 1;
   }

   Point2I move(0, 0);
   switch (event.keyCode)
   {
   case KEY_PAGE_DOWN: move.y = page; break;
   case KEY_PAGE_UP: move.y = -page; break;
   case KEY_LEFT: move.x = -1; break;
   case KEY_RIGHT: move.x = 1; break;
   case KEY_UP: move.y = -1; break;
   case KEY_DOWN: move.y = 1; break;
   // Home and End go to the first column. In an empty grid selectCell rejects the cell and clears
   // the selection.
   case KEY_HOME: selectCell(0, 0); return true;
   case KEY_END: selectCell(0, mSize.y - 1); return true;
   default: return Parent::onKeyDown(event);
   }

   if (mSize.x < 1 || mSize.y < 1)
      return true;
   // Without a selection the first movement key picks the top left cell, whatever its direction.
   if (mSelectedCell.x == -1 || mSelectedCell.y == -1)
   {
      selectCell(0, 0);
      return true;
   }
   // Steps past an edge stop there: row 28 plus a page of 5 among 30 rows gives 33, clamped to 29.
   selectCell(clampTo(mSelectedCell.x + move.x, mSize.x), clampTo(mSelectedCell.y + move.y, mSize.y));
   return true;
}

//------------------------------------------------------------------------------
// Drawing

void GuiArrayCtrl::render(Point2I offset, const RectI &updateRect)
{
   GuiControl *parent = getParent();
   if (!parent || !mProfile)
      return;
   const Point2I parentOffset = parent->toGlobal(Point2I(0, 0));
   RectI clip = updateRect;

   // The column headers stay at the top of the parent while the cells
   // scroll under them, clipped from the band's last pixel row down.
   if (mHeaderDim.y > 0)
   {
      // Placed by the parent's vertical position, not the scrolled offset, which is what keeps the
      // band still.
      RectI band(parentOffset.x + mHeaderDim.x, parentOffset.y, updateRect.extent.x, mHeaderDim.y);
      if (band.intersect(clip))
      {
         dgl::SetClipRect(band);
         drawColumnHeaders(offset, parentOffset, mHeaderDim);
      }
      raiseStart(clip.point.y, clip.extent.y, parentOffset.y + mHeaderDim.y - 1);
      offset.y += mHeaderDim.y;
   }
   // Row headers are clipped to what the band leaves; the cells also lose
   // the header strip on the left.
   const RectI headerClip = clip;
   if (mHeaderDim.x > 0)
   {
      raiseStart(clip.point.x, clip.extent.x, parentOffset.x + mHeaderDim.x);
      offset.x += mHeaderDim.x;
   }
   // Tested after the column headers, which need no cell size, and before the divisions below,
   // which would fail on 0.
   if (mCellSize.x <= 0 || mCellSize.y <= 0)
      return;

   const S32 updateTop = updateRect.point.y, updateBottom = updateRect.point.y + updateRect.extent.y;
   const S32 updateLeft = updateRect.point.x, updateRight = updateRect.point.x + updateRect.extent.x;
   for (S32 j = firstSpanReaching(offset.y, mCellSize.y, updateTop); j < mSize.y; j++)
   {
      const S32 rowTop = offset.y + j * mCellSize.y;
      if (rowTop + mCellSize.y < updateTop)
         continue;
      // Rows run downwards, so once one starts at or below the update rectangle the rest do too.
      if (rowTop >= updateBottom)
         break;
      if (mHeaderDim.x > 0)
      {
         // Takes x from the parent and y from the scrolled row, so the strip scrolls with the rows
         // but not sideways.
         RectI rowHeader(parentOffset.x, rowTop, mHeaderDim.x, mCellSize.y);
         if (rowHeader.intersect(headerClip))
         {
            dgl::SetClipRect(rowHeader);
            drawRowHeader(Point2I(0, rowTop), Point2I(parentOffset.x, rowTop), mHeaderDim, Point2I(0, j));
         }
      }
      for (S32 i = firstSpanReaching(offset.x, mCellSize.x, updateLeft); i < mSize.x; i++)
      {
         const S32 left = offset.x + i * mCellSize.x;
         if (left + mCellSize.x < updateLeft)
            continue;
         if (left >= updateRight)
            break;
         RectI cellRect(left, rowTop, mCellSize.x, mCellSize.y);
         if (!cellRect.intersect(clip))
            continue;
         dgl::SetClipRect(cellRect);
         const Point2I cell(i, j);
         drawCell(Point2I(left, rowTop), cell, cell.equals(mSelectedCell), cell.equals(mMouseOverCell));
      }
   }
}

// The offset arrives before render adds the header size, hence the addition of headerSize.x here.
void GuiArrayCtrl::drawColumnHeaders(Point2I offset, Point2I parentOffset, Point2I headerSize)
{
   if (mProfile->mBorder)
      dgl::FillRect(RectI(offset.x + headerSize.x, parentOffset.y, mBounds.extent.x - headerSize.x, headerSize.y),
                    mProfile->mBorderColor);
}

void GuiArrayCtrl::drawRowHeader(Point2I rowOffset, Point2I rowParentOffset, Point2I headerSize, Point2I cell)
{
   const ColorI colour = cell.x % 2 == 0 ? ColorI(0, 255, 0, 255) : ColorI(255, 0, 0, 255);
   dgl::FillRect(RectI(rowParentOffset.x, rowOffset.y, headerSize.x, mCellSize.y), colour);
}

// Selection wins over the mouse. Other cells are coloured by parity: (0, 0) is black, (1, 0)
// magenta, (0, 1) cyan and (1, 1) yellow.
void GuiArrayCtrl::drawCell(Point2I cellOffset, Point2I cell, bool selected, bool mouseOver)
{
   ColorI colour;
   if (selected)
      colour.set(255, 0, 0, 255);
   else if (mouseOver)
      colour.set(0, 0, 255, 255);
   else
      colour.set(cell.x % 2 ? 255 : 0, cell.y % 2 ? 255 : 0, (cell.x + cell.y) % 2 ? 255 : 0, 255);
   dgl::FillRect(RectI(cellOffset, mCellSize), colour);
}
