/*
 * Lays out child controls in a grid: resize first works out the offset and width of each column
 * that can hold a child, then places the children by their index. Positions are summed in 64 bits
 * and clamped, so large script values do not wrap.
 */
#include "gui/containers/guiControlArrayControl.h"

#include "console/consoleTypes.h"
#include "math/mathBits.h"

ImplementConsoleClass(GuiControlArrayControl);

GuiControlArrayControl::GuiControlArrayControl() : mColCount(0), mRowSize(30), mRowSpacing(2), mColSpacing(0) {}

void GuiControlArrayControl::declareFields()
{
   Parent::declareFields();
   addField("colCount", TypeS32, FieldOffset(mColCount, GuiControlArrayControl));
   addField("colSizes", TypeS32Vector, FieldOffset(mColumnSizes, GuiControlArrayControl));
   addField("rowSize", TypeS32, FieldOffset(mRowSize, GuiControlArrayControl));
   addField("rowSpacing", TypeS32, FieldOffset(mRowSpacing, GuiControlArrayControl));
   addField("colSpacing", TypeS32, FieldOffset(mColSpacing, GuiControlArrayControl));
}

void GuiControlArrayControl::inspectPostApply()
{
   // Applying the unchanged bounds again reruns the layout with the edited fields.
   resize(mBounds.point, mBounds.extent);
}

void GuiControlArrayControl::resize(const Point2I &newPosition, const Point2I &newExtent)
{
   Parent::resize(newPosition, newExtent);
   if (mColCount <= 0 || empty())
      return;

   // Only columns that receive a child matter.
   const U32 columns = U32(mColCount) < size() ? U32(mColCount) : size();
   Vector<S32> widths, offsets;
   widths.resize(columns);
   offsets.resize(columns);
   S64 offset = 0;
   bool restTaken = false;
   for (U32 k = 0; k < columns; k++)
   {
      S32 width = 0;
      if (!restTaken && k < mColumnSizes.size())
      {
         width = mColumnSizes[k];
         if (width == -1)
         {
            // Width 300 with sizes 100, -1, 50 and no spacing gives 100, 200 and 0, since
            // restTaken blocks the later entry.
            width = clampToS32(S64(newExtent.x) - offset);
            restTaken = true;
         }
      }
      widths[k] = width;
      offsets[k] = clampToS32(offset);
      offset += S64(width) + mColSpacing;
   }

   for (U32 i = 0; i < size(); i++)
   {
      GuiControl *child = dynamic_cast<GuiControl *>(at(i));
      if (!child)
         continue;
      // The index counts objects that are not controls too, so such an object leaves its cell
      // empty.
      const U32 column = i % U32(mColCount);
      const S32 row = S32(i / U32(mColCount));
      const S32 y = clampToS32(S64(row) * (S64(mRowSize) + mRowSpacing));
      child->resize(Point2I(offsets[column], y), Point2I(widths[column], mRowSize));
   }
}
