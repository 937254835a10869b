// GuiArrayCtrl: the grid base of the GUI's lists. Equal cells in columns and
// rows, an optional band of column headers and strip of row headers, one
// selected cell and one cell under the mouse. Mouse and keys select cells;
// subclasses draw them (drawCell) and hear of selections (cellSelected).
//
// Invariants a caller must know:
// - Cell (i, j) lies at (header x + i x cell width, header y + j x cell
//   height) in the control's coordinates; a cell outside the counts is no
//   cell, and a cell size of 0 puts no point in any cell.
// - The selection and the mouse-over cell are (-1, -1) when there is none.
// - Selecting runs script ("onSelect", "Command", "AltCommand"); a script
//   that deletes the control ends the operation there.
// - Rendering draws only the cells that meet the update rectangle, found by
//   division: rows above the view cost nothing.
// - Main thread only.
#pragma once
#include "core/resManager.h"
#include "dgl/gFont.h"
#include "gui/core/guiControl.h"

class GuiArrayCtrl : public GuiControl
{
   DeclareConsoleClass(GuiArrayCtrl, GuiControl);

public:
   GuiArrayCtrl();
   ~GuiArrayCtrl() override;

   bool selectCell(S32 column, S32 row);
   bool selectCellXY(S32 column, S32 row) { return selectCell(column, row); }
   Point2I selectedCell() const { return mSelectedCell; }
   /// Asks a parent scroll control to show the cell (headers left out).
   void scrollCellVisible(S32 column, S32 row);
   /// The cell under a canvas point: -1 on an axis where the point lies
   /// before the cells; not range-tested.
   Point2I cellAt(const Point2I &canvasPoint) const;
   bool cellInArray(const Point2I &cell) const;

   const Point2I &getCellCount() const { return mSize; }
   const Point2I &getHeaderSize() const { return mHeaderDim; }
   void setHeaderSize(const Point2I &size) { mHeaderDim = size; }
   const Point2I &getCellExtent() const { return mCellSize; }
   Point2I getMouseOverCell() const { return mMouseOverCell; }

   // GuiControl operations.
   void render(Point2I offset, const RectI &updateRect) override;
   bool onWake() override;
   void onSleep() override;
   void onMouseDown(const GuiEventInfo &event) override;
   void onMouseMove(const GuiEventInfo &event) override;
   void onMouseDragged(const GuiEventInfo &event) override;
   void onMouseEnter(const GuiEventInfo &event) override;
   void onMouseLeave(const GuiEventInfo &event) override;
   void onRightMouseDown(const GuiEventInfo &event) override;
   bool onKeyDown(const GuiEventInfo &event) override;

   // The operations it adds.
   virtual void cellSelected(Point2I cell);
   virtual void cellHighlighted(Point2I cell);
   virtual void setCellCount(Point2I count);
   virtual void drawColumnHeaders(Point2I offset, Point2I parentOffset, Point2I headerSize);
   virtual void drawRowHeader(Point2I rowOffset, Point2I rowParentOffset, Point2I headerSize, Point2I cell);
   virtual void drawCell(Point2I cellOffset, Point2I cell, bool selected, bool mouseOver);

protected:
   /// Marks one cell for repainting (also a cell outside the array).
   void repaintCell(const Point2I &cell);
   /// True while the object with the id is still the control: script run in
   /// between may have deleted it (static, so that it never touches a
   /// deleted control).
   static bool stillHere(SimObjectId id, const GuiArrayCtrl *self);

   Point2I mHeaderDim;
   Point2I mSize;
   Point2I mCellSize;
   Point2I mSelectedCell;
   Point2I mMouseOverCell;
   ResourceHandle<GFont> mFont;
};
