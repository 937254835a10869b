/*
 * Shows the console log as a one-column grid that beforeRender keeps in step with the log and
 * drawCell paints row by row. The number of rows last laid out is not stored but worked out from
 * the control's height and the cell height, so a change to either affects how new lines are found.
 */
#include "gui/controls/guiConsole.h"

#include "console/console.h"
#include "dgl/dgl.h"
#include "gui/containers/guiScrollCtrl.h"
#include "gui/core/guiControlProfile.h"

ImplementConsoleClass(GuiConsole);

GuiConsole::GuiConsole()
{
   mBounds.extent.set(1, 1);
   mCellSize.set(1, 1);
   mSize.set(1, 0);
}

S32 GuiConsole::maxLineWidth(S32 first, S32 last)
{
   ConsoleLogEntry *entries = nullptr;
   U32 count = 0;
   Con::lockLogBuffer(entries, count);
   S32 widest = 0;
   GFont *font = mFont.operator->();
   if (first >= 0 && last >= first && U32(last) < count && font)
   {
      for (S32 i = first; i <= last; i++)
      {
         const S32 width = font->measure(entries[i].mString);
         if (width > widest)
            widest = width;
      }
      // Leaves 3 pixels on each side, the left 3 being the inset drawCell uses.
      widest += 6;
   }
   Con::unlockLogBuffer();
   return widest;
}

void GuiConsole::beforeRender()
{
   GFont *font = mFont.operator->();
   if (!font || mCellSize.y <= 0)
      return;
   // A height of 280 with cells 14 high means 20 rows were laid out.
   const S32 previousRows = mBounds.extent.y / mCellSize.y;
   ConsoleLogEntry *entries = nullptr;
   U32 count = 0;
   Con::lockLogBuffer(entries, count);
   // Only the count is needed here, and maxLineWidth takes the lock itself.
   Con::unlockLogBuffer();
   if (S32(count) == previousRows)
      return;

   // Must be worked out before the resize, after which the taller grid would reach below the view
   // and the test would fail.
   bool atBottom = false;
   if (GuiScrollCtrl *scroll = dynamic_cast<GuiScrollCtrl *>(getParent()))
      atBottom = scroll->getContentPosition().y + scroll->getContentExtent().y >=
                 scroll->getChildPosition().y + scroll->getChildExtent().y;

   // If the log shrank, first lies beyond last, the result is 0 and the cell keeps its width.
   const S32 width = maxLineWidth(previousRows, S32(count) - 1);
   if (width > mCellSize.x)
   {
      mCellSize.x = width;
      mCellSize.y = font->getHeight();
   }
   mSize.set(1, S32(count));
   resize(mBounds.point, Point2I(mCellSize.x, S32(count) * mCellSize.y));
   if (atBottom && count > 0)
      scrollCellVisible(0, S32(count) - 1);
}

void GuiConsole::drawCell(Point2I cellOffset, Point2I cell, bool, bool)
{
   GFont *font = mFont.operator->();
   if (!font || !mProfile)
      return;
   ConsoleLogEntry *entries = nullptr;
   U32 count = 0;
   Con::lockLogBuffer(entries, count);
   // The log can change after beforeRender, so the row is checked again under the lock.
   if (cell.y >= 0 && U32(cell.y) < count)
   {
      const ConsoleLogEntry &entry = entries[cell.y];
      if (entry.mLevel == ConsoleLogEntry::Normal)
         dgl::SetBitmapTint(mProfile->mFontColor.toColorF());
      else if (entry.mLevel == ConsoleLogEntry::Warning)
         dgl::SetBitmapTint(mProfile->mFontColorHL.toColorF());
      else if (entry.mLevel == ConsoleLogEntry::Error)
         dgl::SetBitmapTint(mProfile->mFontColorNA.toColorF());
      dgl::DrawString(font, Point2I(cellOffset.x + 3, cellOffset.y), entry.mString, mProfile->mFontColors, 9);
   }
   Con::unlockLogBuffer();
}
