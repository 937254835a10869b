/*
 * Shows rows of tab-separated text in columns, each row with an id and an active flag, and lets
 * scripts and keys change, sort and select them. Every change of the rows ends in setCellCount,
 * which works out the cell size and resizes the control. Row widths are cached: mWidest is the
 * greatest, mWidestCount tells how many rows have it, and mWidthsValid tells whether the rows are
 * measured at all. The selection is a row index, not an id, so removing a row clears it. Each row
 * owns its text, which is freed when the row is changed or removed.
 */
#include "gui/controls/guiTextListCtrl.h"

#include "console/console.h"
#include "console/consoleTypes.h"
#include "core/scratchArena.h"
#include "dgl/dgl.h"
#include "gui/containers/guiScrollCtrl.h"
#include "gui/core/guiControlRender.h"
#include "platform/keyCodes.h"
#include "platform/platformMemory.h"
#include "platform/platformString.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

ImplementConsoleClass(GuiTextListCtrl);

namespace
{
   bool isSet(InternedString text) { return text && *text; }

   // The column of a row that starts at text: its length up to the next tab
   // or the end, and whether a tab follows.
   U32 segmentLength(const char *text, bool &tabFollows)
   {
      // "ab\tcd" gives 2 with tabFollows true; a call on the "cd" after it gives 2 with tabFollows
      // false, which ends the walk over the row.
      const char *tab = std::strchr(text, '\t');
      tabFollows = tab != nullptr;
      return tab ? U32(tab - text) : U32(std::strlen(text));
   }

   // A column's text as a string of its own, so that measuring and drawing
   // see exactly its characters whatever their encoded length.
   class Segment
   {
   public:
      // The extra byte holds the terminator, as in the row itself a tab may stand there instead.
      Segment(const char *text, U32 length) : mBlock(length + 1)
      {
         char *copy = static_cast<char *>(mBlock.getAddress());
         std::memcpy(copy, text, length);
         copy[length] = 0;
      }
      const char *text() const { return static_cast<const char *>(mBlock.getAddress()); }

   private:
      ScratchBlock mBlock;
   };

   // The sort key of a row: the text after its column-th tab, running to
   // the end of the row; empty when the row has fewer tabs.
   const char *sortKey(const char *text, S32 column)
   {
      // For "a\tb\tc", column 1 gives "b\tc", so rows equal in that column are ordered by the ones
      // after it. The result points into the row's text and lasts only as long as that.
      for (S32 i = 0; i < column; i++)
      {
         const char *tab = std::strchr(text, '\t');
         if (!tab)
            return "";
         text = tab + 1;
      }
      return text;
   }

   // A numerical key as the 32-bit float it compares as; text that is no
   // number, and NaN, count as 0 so that the comparison stays an order.
   F32 numericKey(const char *key)
   {
      // strtod stops at the first character that is not part of the number, so the tab and the
      // columns after it do no harm: "12\tabc" gives 12. As 32-bit floats, whole numbers above
      // 16777216 may compare equal although they differ.
      const F32 value = F32(std::strtod(key, nullptr));
      return std::isnan(value) ? 0.0f : value;
   }
}

GuiTextListCtrl::GuiTextListCtrl()
   : mEnumerate(false), mResizeCell(true), mFitParentWidth(true), mClipColumnText(false), mWidest(0),
     mWidestCount(0), mWidthsValid(false)
{
   // One column at offset 0 is there from the start, since rowWidth and drawCell handle only as
   // many columns as there are offsets.
   mColumnOffsets.pushBack(0);
   mSize.set(1, 0);
   mActive = true;
}

// Frees the texts only; clear() would also resize the control and change the selection, which is
// no work for a destructor.
GuiTextListCtrl::~GuiTextListCtrl() { freeRows(); }

void GuiTextListCtrl::declareFields()
{
   Parent::declareFields();
   addField("enumerate", TypeBool, FieldOffset(mEnumerate, GuiTextListCtrl));
   addField("resizeCell", TypeBool, FieldOffset(mResizeCell, GuiTextListCtrl));
   addField("columns", TypeS32Vector, FieldOffset(mColumnOffsets, GuiTextListCtrl));
   addField("fitParentWidth", TypeBool, FieldOffset(mFitParentWidth, GuiTextListCtrl));
   addField("clipColumnText", TypeBool, FieldOffset(mClipColumnText, GuiTextListCtrl));
}

// Leaves the width cache, the cell count and the selection as they are; clear() brings them in
// line.
void GuiTextListCtrl::freeRows()
{
   for (Entry &entry : mList)
      memoryFree(entry.text);
   mList.clear();
}

void GuiTextListCtrl::onRemove()
{
   // The rows go before the parent's part of the removal, because clear() still resizes the
   // control and changes the selection.
   clear();
   Parent::onRemove();
}

bool GuiTextListCtrl::onWake()
{
   if (!Parent::onWake())
      return false;
   // The font may differ from the one the rows were measured in.
   mWidthsValid = false;
   // The count stays the same; the call is made for the cell size, which depends on the font.
   setCellCount(mSize);
   return true;
}

void GuiTextListCtrl::onStaticModified(const char *slotName)
{
   Parent::onStaticModified(slotName);
   // A row's width includes its column offsets, so new offsets make each cached width stale. They
   // are measured again when widestRow is next asked.
   if (slotName && strCompareNoCase(slotName, "columns") == 0)
      mWidthsValid = false;
}

//------------------------------------------------------------------------------
// Widths and cell sizes

S32 GuiTextListCtrl::rowWidth(const char *text) const
{
   // The result is the furthest right end of a column, at least 1. With offsets 0 and 100 and
   // texts 14 and 12 pixels wide, the ends are 14 and 112, and the row is 112 wide.
   S32 widest = 1;
   GFont *font = mFont.operator->();
   if (!font || !text)
      return widest;
   for (U32 i = 0; i < mColumnOffsets.size(); i++)
   {
      bool tabFollows = false;
      const U32 length = segmentLength(text, tabFollows);
      // A negative offset hides its column: the text is not measured, but it is still stepped over
      // so that the next column gets its own text.
      if (mColumnOffsets[i] >= 0)
      {
         const Segment segment(text, length);
         const S32 end = mColumnOffsets[i] + font->measure(segment.text());
         if (end > widest)
            widest = end;
      }
      if (!tabFollows)
         break;
      text += length + 1;
   }
   return widest;
}

void GuiTextListCtrl::measureRow(Entry &entry) const { entry.width = rowWidth(entry.text); }

// Must be called while the row's old width is still at hand, before the row is erased or measured
// again. At a count of 0, widestRow looks for the new greatest width. Stale widths need no
// counting, since they will all be measured anew.
void GuiTextListCtrl::rowWidthGone(S32 width)
{
   if (mWidthsValid && mWidestCount > 0 && width == mWidest)
      mWidestCount--;
}

// Does only the work that is due: it measures every row when the widths are stale, rescans the
// cached widths when the last widest row is gone, and otherwise returns mWidest at once.
S32 GuiTextListCtrl::widestRow()
{
   if (!mWidthsValid)
   {
      for (Entry &entry : mList)
         measureRow(entry);
      mWidthsValid = true;
      mWidestCount = 0;
   }
   // With widths 50, 80 and 80 the scan ends with mWidest 80 and a count of 2, so one of the two
   // can go without another scan.
   if (mWidestCount == 0)
   {
      // The widest row went away (or nothing was measured): rescan the
      // measured widths, without measuring again.
      mWidest = 1;
      for (const Entry &entry : mList)
      {
         if (entry.width > mWidest)
         {
            mWidest = entry.width;
            mWidestCount = 0;
         }
         if (entry.width == mWidest)
            mWidestCount++;
      }
      if (mWidestCount == 0)
         mWidestCount = 1;   // no row reaches the minimum width of 1
   }
   return mWidest;
}

// The one place where the cell size follows from the rows. Without a font the old cell size stays,
// and the control is still resized to the new count.
void GuiTextListCtrl::setCellCount(Point2I count)
{
   mSize = count;
   if (GFont *font = mFont.operator->())
   {
      GuiScrollCtrl *scroll = dynamic_cast<GuiScrollCtrl *>(getParent());
      // A single column in a scroll control takes the width of the visible content. The rows are
      // then not measured at all, which spares long lists the cost.
      if (mSize.x == 1 && mFitParentWidth && scroll)
         mCellSize.x = scroll->getContentExtent().x;
      else
         mCellSize.x = widestRow() + 8;
      mCellSize.y = font->getHeight() + 2;
   }
   resize(mBounds.point, Point2I(mSize.x * mCellSize.x + mHeaderDim.x, mSize.y * mCellSize.y + mHeaderDim.y));
}

// Lasts only until the next setCellCount with a font, which works out both sides again.
void GuiTextListCtrl::setCellSize(const Point2I &size) { mCellSize = size; }
Point2I GuiTextListCtrl::getCellSize() const { return mCellSize; }

//------------------------------------------------------------------------------
// Rows

void GuiTextListCtrl::addEntry(S32 id, const char *text) { insertEntry(id, text, S32(mList.size())); }

// An index outside the list is moved to the nearest end. The id is not checked for duplicates;
// lookups by id find the first row that has it.
void GuiTextListCtrl::insertEntry(S32 id, const char *text, S32 index)
{
   if (index < 0)
      index = 0;
   if (U32(index) > mList.size())
      index = S32(mList.size());
   // The row gets a copy of the text, with null stored as an empty string. The width -1 stands
   // until the row is measured.
   Entry entry{strDuplicate(text ? text : ""), id, true, -1};
   if (mWidthsValid && mFont)
   {
      measureRow(entry);
      // With a count of 0 a rescan is due anyway and will include this row, so nothing is compared
      // here.
      if (mWidestCount > 0)
      {
         if (entry.width > mWidest)
         {
            mWidest = entry.width;
            mWidestCount = 1;
         }
         else if (entry.width == mWidest)
            mWidestCount++;
      }
   }
   else
      mWidthsValid = false;
   // The array grows in fixed steps; doubling keeps long lists from being
   // copied once every few rows.
   if (mList.size() == mList.capacity())
      mList.reserve(mList.capacity() * 2 + 16);
   // The array takes over the text pointer with the entry; from here on the row's removal or
   // change frees it.
   mList.insertPtr(U32(index), entry);
   setCellCount(Point2I(1, S32(mList.size())));
}

// An index outside the list is ignored, which lets removeEntry pass on the -1 of an unknown id.
void GuiTextListCtrl::removeEntryByIndex(S32 index)
{
   if (index < 0 || U32(index) >= mList.size())
      return;
   // Needs the entry's width, so it comes before the erase.
   rowWidthGone(mList[U32(index)].width);
   memoryFree(mList[U32(index)].text);
   mList.erase(U32(index));
   setCellCount(Point2I(1, S32(mList.size())));
   // The rows below have moved up by one, so a kept index could name another row.
   selectCell(-1, -1);
}

void GuiTextListCtrl::removeEntry(S32 id) { removeEntryByIndex(findEntryById(id)); }

// Replaces the text of the first row with this id, or appends a row when there is none. The row
// keeps its place and its active flag.
void GuiTextListCtrl::setEntry(S32 id, const char *text)
{
   const S32 index = findEntryById(id);
   if (index < 0)
   {
      addEntry(id, text);
      invalidate();
      return;
   }
   Entry &entry = mList[U32(index)];
   // The old width leaves the count before measureRow overwrites it.
   rowWidthGone(entry.width);
   memoryFree(entry.text);
   entry.text = strDuplicate(text ? text : "");
   if (mWidthsValid && mFont)
   {
      measureRow(entry);
      // With mWidest 80 and a count of 1, a new width of 80 makes the count 2, and one of 95 makes
      // mWidest 95 with a count of 1. If this row was the only widest one, the count is already 0
      // and widestRow rescans.
      if (mWidestCount > 0 && entry.width >= mWidest)
      {
         mWidestCount = entry.width > mWidest ? 1 : mWidestCount + 1;
         mWidest = entry.width;
      }
   }
   else
      mWidthsValid = false;
   setCellCount(Point2I(1, S32(mList.size())));
   invalidate();
}

void GuiTextListCtrl::setEntryActive(S32 id, bool active)
{
   const S32 index = findEntryById(id);
   // An unknown id or an unchanged flag returns early and so causes no repaint.
   if (index < 0 || mList[U32(index)].active == active)
      return;
   mList[U32(index)].active = active;
   // An inactive row does not stay selected. The cell is set directly here, not through
   // selectCell.
   if (!active && mSelectedCell.y == index)
      mSelectedCell.set(-1, -1);
   invalidate();
}

bool GuiTextListCtrl::isEntryActive(S32 id) const
{
   const S32 index = findEntryById(id);
   return index >= 0 && mList[U32(index)].active;
}

S32 GuiTextListCtrl::findEntryById(S32 id) const
{
   // A linear search, so with duplicate ids the row nearest the top wins. The result is an index
   // that holds only until rows are inserted, removed or sorted.
   for (U32 i = 0; i < mList.size(); i++)
      if (mList[i].id == id)
         return S32(i);
   return -1;
}

S32 GuiTextListCtrl::findEntryByText(const char *text) const
{
   // Compares the whole row, tabs included, without regard to case; a part of the text is no
   // match. Null searches for an empty row.
   for (U32 i = 0; i < mList.size(); i++)
      if (strCompareNoCase(mList[i].text, text ? text : "") == 0)
         return S32(i);
   return -1;
}

void GuiTextListCtrl::clear()
{
   // One removal of every row; each row's own removal would end in the same
   // state (no rows, nothing selected) and resize the list once per row.
   freeRows();
   // Makes widestRow start over from the minimum of 1 instead of keeping the width of a row that
   // is gone.
   mWidestCount = 0;
   setCellCount(Point2I(1, 0));
   // The cell under the mouse would otherwise name a row that no longer exists.
   mMouseOverCell.set(-1, -1);
   selectCell(-1, -1);
}

S32 GuiTextListCtrl::getSelectedId() const
{
   // The index is checked against the list as well as against -1, since nothing ties mSelectedCell
   // to the number of rows.
   const S32 row = mSelectedCell.y;
   return row >= 0 && U32(row) < mList.size() ? mList[U32(row)].id : -1;
}

// The pointer belongs to the row and is good only until the row is changed or removed; null means
// that no row is selected.
const char *GuiTextListCtrl::getSelectedText() const
{
   const S32 row = mSelectedCell.y;
   return row >= 0 && U32(row) < mList.size() ? mList[U32(row)].text : nullptr;
}

const char *GuiTextListCtrl::getValue() { return getSelectedText(); }

// Selects the first row with this text; when there is none, the selection is cleared.
void GuiTextListCtrl::setValue(const char *value)
{
   const S32 index = findEntryByText(value);
   if (index >= 0)
      selectCell(0, index);
   else
      selectCell(-1, -1);
}

//------------------------------------------------------------------------------
// Sorting

void GuiTextListCtrl::sort(S32 column, bool increasing)
{
   // Also keeps the sort from running on lists where there is nothing to order.
   if (mList.size() < 2)
      return;
   if (column < 0)
      column = 0;
   struct Keyed
   {
      const char *key;
      Entry entry;
   };
   Vector<Keyed> rows;
   rows.reserve(mList.size());
   // The keys point into the rows' own texts, which stay where they are while the entries are
   // moved about. The widths travel with the entries, so the cache remains valid.
   for (const Entry &entry : mList)
      rows.pushBack(Keyed{sortKey(entry.text, column), entry});
   std::sort(rows.begin(), rows.end(), [increasing](const Keyed &a, const Keyed &b) {
      const S32 order = strCompareNoCase(a.key, b.key);
      // Equal keys must give false in both directions, or std::sort has no valid order; hence
      // order > 0 and not the negation of order < 0. Rows with equal keys may change places, as
      // std::sort is not stable.
      return increasing ? order < 0 : order > 0;
   });
   for (U32 i = 0; i < rows.size(); i++)
      mList[i] = rows[i].entry;
}

// Orders by value where sort() orders by characters: 9 comes before 10 here, but "10" before "9"
// there.
void GuiTextListCtrl::sortNumerical(S32 column, bool increasing)
{
   if (mList.size() < 2)
      return;
   if (column < 0)
      column = 0;
   struct Keyed
   {
      F32 key;
      Entry entry;
   };
   Vector<Keyed> rows;
   rows.reserve(mList.size());
   // Each key is converted once up front and not again in every comparison.
   for (const Entry &entry : mList)
      rows.pushBack(Keyed{numericKey(sortKey(entry.text, column)), entry});
   std::sort(rows.begin(), rows.end(), [increasing](const Keyed &a, const Keyed &b) {
      return increasing ? a.key < b.key : a.key > b.key;
   });
   for (U32 i = 0; i < rows.size(); i++)
      mList[i] = rows[i].entry;
}

//------------------------------------------------------------------------------
// Selection and keys

void GuiTextListCtrl::cellSelected(Point2I cell)
{
   // The id is taken before any script runs, because after onSelect the control may be gone and
   // could not be asked for it.
   const SimObjectId self = getId();
   // A cell without a row, such as -1 for a cleared selection, skips onSelect but still runs the
   // command.
   if (cell.y >= 0 && U32(cell.y) < mList.size() && isMethod("onSelect"))
   {
      char id[16];
      std::snprintf(id, sizeof(id), "%d", mList[U32(cell.y)].id);
      Con::callMethod(this, 3, "onSelect", id, mList[U32(cell.y)].text);
      if (!stillHere(self, this))
         return;
   }
   if (isSet(mConsoleCommand))
   {
      // Set just before the command, so that its text can tell which control it runs for. No check
      // follows, because nothing of the control is used afterwards.
      Con::setVariableString("$ThisControl", getIdText());
      Con::evaluateText(mConsoleCommand);
   }
}

bool GuiTextListCtrl::onKeyDown(const GuiEventInfo &event)
{
   // Returns before the parent is asked, so the parent's handler does not see the key either.
   if (!mVisible || !mActive || !mAwake)
      return true;
   const SimObjectId self = getId();
   const S32 rows = S32(mList.size());
   // The pixels to scroll at the end, negative for up; it stays 0 when the selection does not
   // move. The keys change mSelectedCell directly, without calling cellSelected.
   S32 step = 0;
   switch (event.keyCode)
   {
   case KEY_RETURN:
      if (isSet(mAltConsoleCommand))
         Con::evaluateText(mAltConsoleCommand);
      break;
   case KEY_END:
      if (rows > 0)
      {
         mSelectedCell.y = rows - 1;
         // One pixel more than all rows together, so it reaches the end from any position: 20 rows
         // of 16 pixels give 321.
         step = rows * mCellSize.y + 1;
      }
      break;
   case KEY_HOME:
      if (rows > 0)
      {
         mSelectedCell.y = 0;
         step = -(rows * mCellSize.y) - 1;
      }
      break;
   case KEY_LEFT:
   case KEY_UP:
      // Holds at the first row, and with nothing selected (-1) it does nothing.
      if (mSelectedCell.y >= 1)
      {
         mSelectedCell.y--;
         step = -mCellSize.y;
      }
      break;
   case KEY_RIGHT:
   case KEY_DOWN:
      // From -1 the first press selects row 0. In an empty list -1 < -1 is false, so the index
      // never points at a missing row.
      if (mSelectedCell.y < rows - 1)
      {
         mSelectedCell.y++;
         step = mCellSize.y;
      }
      break;
   case KEY_DELETE:
      if (mSelectedCell.y >= 0 && mSelectedCell.y < rows && isMethod("onDeleteKey"))
      {
         char id[16];
         std::snprintf(id, sizeof(id), "%d", mList[U32(mSelectedCell.y)].id);
         Con::callMethod(this, 2, "onDeleteKey", id);
      }
      break;
   default:
      return Parent::onKeyDown(event);
   }
   // Return and Delete may have run a script that deleted the control, so this check must come
   // before getParent.
   if (!stillHere(self, this))
      return true;
   if (GuiScrollCtrl *scroll = dynamic_cast<GuiScrollCtrl *>(getParent()))
      scroll->scrollDelta(0, step);
   return true;
}

//------------------------------------------------------------------------------
// Drawing

void GuiTextListCtrl::drawCell(Point2I offset, Point2I cell, bool selected, bool mouseOver)
{
   if (cell.y < 0 || U32(cell.y) >= mList.size())
      return;
   GFont *font = mFont.operator->();
   if (!font)
      return;
   const Entry &entry = mList[U32(cell.y)];
   ColorI colour = mProfile->mFontColor;
   // Inactive comes first, so such a row is drawn neither with the highlight box nor in the
   // highlight colour, even under the mouse.
   if (!entry.active)
      colour = mProfile->mFontColorNA;
   else if (selected || (mouseOver && mProfile->mMouseOverSelected))
   {
      // The box reaches one pixel above and one below the cell.
      DrawFilledBorder(RectI(offset.x, offset.y - 1, mCellSize.x, mCellSize.y + 2), mProfile->mBorderColorHL,
                       mProfile->mFillColorHL);
      colour = mProfile->mFontColorHL;
   }
   else if (mouseOver)
      colour = mProfile->mFontColorHL;
   dgl::SetBitmapTint(colour.toColorF());

   const char *text = entry.text;
   const U32 columns = mColumnOffsets.size();
   for (U32 i = 0; i < columns; i++)
   {
      bool tabFollows = false;
      const U32 length = segmentLength(text, tabFollows);
      const S32 columnOffset = mColumnOffsets[i];
      if (columnOffset >= 0)
      {
         const Segment segment(text, length);
         // The same 4 pixels that setCellCount allows for on the left.
         const Point2I at(offset.x + columnOffset + 4, offset.y);
         if (mClipColumnText && i + 1 < columns)
         {
            const RectI saved = dgl::GetClipRect();
            // Ends where the next column's offset begins: with offsets 0 and 100 the clip starts
            // at 4 and is 96 wide. The last column has no neighbour to protect and is drawn
            // unclipped.
            RectI clip(at.x, offset.y, mColumnOffsets[i + 1] - columnOffset - 4, mCellSize.y);
            // A column with no room left inside the clip draws nothing.
            if (clip.intersect(saved))
            {
               dgl::SetClipRect(clip);
               dgl::DrawString(font, at, segment.text(), mProfile->mFontColors, 9);
               // The saved clip must be back before the next column is drawn, or that one would be
               // cut to this column's area.
               dgl::SetClipRect(saved);
            }
         }
         else
            dgl::DrawString(font, at, segment.text(), mProfile->mFontColors, 9);
      }
      if (!tabFollows)
         break;
      // Steps over the tab as rowWidth does; the two walks must stay alike for the measured width
      // to fit what is drawn.
      text += length + 1;
   }
}

//------------------------------------------------------------------------------
// Script methods

ConsoleMethod(GuiTextListCtrl, getSelectedId, S32, 2, 2, "Get the ID of the currently selected item.")
{
   return object->getSelectedId();
}

ConsoleMethod(GuiTextListCtrl, setSelectedById, void, 3, 3,
              "(int id)Finds the specified entry by id, then marks its row as selected.")
{
   const S32 index = object->findEntryById(strToInt(argv[2]));
   // An unknown id leaves the selection as it is.
   if (index >= 0)
      object->selectCell(0, index);
}

ConsoleMethod(GuiTextListCtrl, setSelectedRow, void, 3, 3, "(int rowNum)Selects the specified row.")
{
   object->selectCell(0, strToInt(argv[2]));
}

ConsoleMethod(GuiTextListCtrl, getSelectedRow, S32, 2, 2, "getSelectedRow - returns row index (not ID)")
{
   return object->selectedCell().y;
}

ConsoleMethod(GuiTextListCtrl, clearSelection, void, 2, 2, "Set the selection to nothing.")
{
   object->selectCell(-1, -1);
}

ConsoleMethod(GuiTextListCtrl, addRow, S32, 4, 5,
              "(int id, string text, int index=0)Returns row number of the new item.")
{
   // Taken before the row is added, because it is then the index of an appended row: with 5 rows
   // the new one is row 5. Without the index argument the row goes to the end.
   const S32 count = S32(object->getRowCount());
   if (argc == 4)
      object->addEntry(strToInt(argv[2]), argv[3]);
   else
      object->insertEntry(strToInt(argv[2]), argv[3], strToInt(argv[4]));
   return count;
}

ConsoleMethod(GuiTextListCtrl, setRowById, void, 4, 4, "(int id, string text)")
{
   object->setEntry(strToInt(argv[2]), argv[3]);
}

ConsoleMethod(GuiTextListCtrl, sort, void, 3, 4,
              "(int columnID, bool increasing=false)Performs a standard (alphabetical) sort on the values in the "
              "specified column.")
{
   // Without the second argument argc is 3 and the order is increasing.
   object->sort(strToInt(argv[2]), argc == 3 || strToBool(argv[3]));
}

ConsoleMethod(GuiTextListCtrl, sortNumerical, void, 3, 4,
              "(int columnID, bool increasing=false)Perform a numerical sort on the values in the specified column.")
{
   object->sortNumerical(strToInt(argv[2]), argc == 3 || strToBool(argv[3]));
}

ConsoleMethod(GuiTextListCtrl, clear, void, 2, 2, "Clear the list.")
{
   object->clear();
}

ConsoleMethod(GuiTextListCtrl, rowCount, S32, 2, 2, "Get the number of rows.")
{
   return S32(object->getRowCount());
}

ConsoleMethod(GuiTextListCtrl, getRowId, S32, 3, 3, "(int index)Get the row ID for an index.")
{
   const S32 index = strToInt(argv[2]);
   // The test for negative values comes first, since as a U32 they would turn into large numbers.
   return index >= 0 && U32(index) < object->getRowCount() ? object->getRow(U32(index)).id : -1;
}

ConsoleMethod(GuiTextListCtrl, getRowTextById, const char *, 3, 3, "(int id)Get the text of a row with the specified id.")
{
   const S32 index = object->findEntryById(strToInt(argv[2]));
   // An unknown id gives an empty string, the same as a row without text.
   return index >= 0 ? object->getRow(U32(index)).text : "";
}

ConsoleMethod(GuiTextListCtrl, getRowNumById, S32, 3, 3, "(int id)Get the row number for a specified id.")
{
   return object->findEntryById(strToInt(argv[2]));
}

ConsoleMethod(GuiTextListCtrl, getRowText, const char *, 3, 3,
              "(int index)Get the text of the row with the specified index.")
{
   const S32 index = strToInt(argv[2]);
   return index >= 0 && U32(index) < object->getRowCount() ? object->getRow(U32(index)).text : "";
}

ConsoleMethod(GuiTextListCtrl, removeRowById, void, 3, 3, "(int id)Remove row with the specified id.")
{
   object->removeEntry(strToInt(argv[2]));
}

ConsoleMethod(GuiTextListCtrl, removeRow, void, 3, 3, "(int index)Remove a row from the table, based on its index.")
{
   object->removeEntryByIndex(strToInt(argv[2]));
}

ConsoleMethod(GuiTextListCtrl, scrollVisible, void, 3, 3, "(int rowNum)Scroll so the specified row is visible.")
{
   // A row far past the end would overflow its pixel offset.
   const S32 row = strToInt(argv[2]);
   if (row < 0 || U32(row) >= object->getRowCount())
   {
      Con::printWarning("GuiTextListCtrl::scrollVisible - row out of range!");
      return;
   }
   object->scrollCellVisible(0, row);
}

ConsoleMethod(GuiTextListCtrl, findTextIndex, S32, 3, 3,
              "(string needle)Find needle in the list, and return the row number it was found in.")
{
   // The needle must equal the whole row apart from case; -1 means not found.
   return object->findEntryByText(argv[2]);
}

ConsoleMethod(GuiTextListCtrl, setRowActive, void, 4, 4,
              "(int rowNum, bool active)Mark a specified row as active/not.")
{
   // The number is looked up as an entry id, not as a row index.
   object->setEntryActive(strToInt(argv[2]), strToBool(argv[3]));
}

ConsoleMethod(GuiTextListCtrl, isRowActive, bool, 3, 3, "(int rowNum)Is the specified row currently active?")
{
   // Looked up by id as well; an unknown id counts as not active.
   return object->isEntryActive(strToInt(argv[2]));
}
