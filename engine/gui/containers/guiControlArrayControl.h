// GuiControlArrayControl: places its children in a grid of fixed column
// widths and one row height, row by row in child order.
//
// Invariants a caller must know:
// - Layout happens when the control resizes (and after field edits); a child
//   i lands in column i mod colCount, row i / colCount.
// - A column width of -1 takes the rest of the control's width; the columns
//   after it, and columns that colSizes has no entry for, are 0 wide.
// - Only as many columns as there are children are computed, so a huge
//   colCount costs nothing.
#pragma once
#include "core/tVector.h"
#include "gui/core/guiControl.h"

class GuiControlArrayControl : public GuiControl
{
   DeclareConsoleClass(GuiControlArrayControl, GuiControl);

public:
   GuiControlArrayControl();
   static void declareFields();

   void inspectPostApply() override;
   void resize(const Point2I &newPosition, const Point2I &newExtent) override;

protected:
   S32 mColCount;
   Vector<S32> mColumnSizes;
   S32 mRowSize;
   S32 mRowSpacing;
   S32 mColSpacing;
};
