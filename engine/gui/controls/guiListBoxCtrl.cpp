/*
 * Keeps a list of text rows with optional colours, sizes the control to fit them, draws them and
 * handles selection by mouse or script. Changes to the rows end in fitToItems, which works out the
 * row size that render and onMouseDown divide by to find a row. mItems owns the records, while
 * mSelectedItems and mLastClickItem point into it and must be cleaned before a record is deleted.
 * Selection by script or mouse ends in selectItem, whose "onSelect" callback may change the list,
 * so callers look things up again afterwards.
 */
#include "gui/controls/guiListBoxCtrl.h"

#include "console/console.h"
#include "console/consoleTypes.h"
#include "console/simManager.h"
#include "core/stringTable.h"
#include "dgl/dgl.h"
#include "dgl/gFont.h"
#include "gui/containers/guiScrollCtrl.h"
#include "gui/core/guiControlRender.h"
#include "platform/event.h"
#include "platform/platformString.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

ImplementConsoleClass(GuiListBoxCtrl);

namespace
{
   // Null and the empty string both count as not set.
   bool isSet(InternedString text) { return text && *text; }

   // Reads "red green blue" (words split by runs of spaces, tabs, newlines):
   // true only for exactly three words.
   bool parseColor(const char *text, ColorF &color)
   {
      F32 values[3];
      U32 words = 0;
      const char *at = text;
      while (*at)
      {
         while (*at == ' ' || *at == '\t' || *at == '\n')
            at++;
         if (!*at)
            break;
         const char *end = at;
         while (*end && *end != ' ' && *end != '\t' && *end != '\n')
            end++;
         // Words after the third are counted but not stored: "1 0 0 1" makes four words and is
         // refused without writing past values.
         if (words < 3)
            values[words] = strToFloat(std::string(at, end).c_str());
         words++;
         at = end;
      }
      if (words != 3)
         return false;
      // The text carries no alpha, so the colour is made opaque.
      color.set(values[0], values[1], values[2], 1.0f);
      return true;
   }
}

// The widths start as not valid, since texts can be measured only once a profile with a font is
// there. Until then a row counts as 10 by 20 pixels.
GuiListBoxCtrl::GuiListBoxCtrl()
   : mAllowMultipleSelections(true), mFitParentWidth(true), mItemSize(10, 20), mLastClickItem(nullptr), mWidest(1),
     mWidestCount(0), mWidthsValid(false)
{
}

GuiListBoxCtrl::~GuiListBoxCtrl()
{
   // The records belong to the list. The itemData pointers in them are the caller's and are not
   // freed.
   for (ListBoxItem *item : mItems)
      delete item;
}

void GuiListBoxCtrl::declareFields()
{
   Parent::declareFields();
   addField("AllowMultipleSelections", TypeBool, FieldOffset(mAllowMultipleSelections, GuiListBoxCtrl));
   addField("FitParentWidth", TypeBool, FieldOffset(mFitParentWidth, GuiListBoxCtrl));
}

//------------------------------------------------------------------------------
// Widths and size

S32 GuiListBoxCtrl::measure(ListBoxItem *item) const
{
   // -1 marks a text that could not be measured. Callers raise it to 1 before noting it, so it
   // cannot make the widest width negative.
   if (!mProfile || !mProfile->mFont)
      return -1;
   return mProfile->mFont->measure(item->text);
}

void GuiListBoxCtrl::noteWidth(S32 width)
{
   // Keeps the widest width and how many items share it: widths 40, 60 and 60 leave mWidest at 60
   // and mWidestCount at 2. Adding a row thus needs no walk over the others.
   if (width > mWidest)
   {
      mWidest = width;
      mWidestCount = 1;
   }
   else if (width == mWidest)
      mWidestCount++;
}

void GuiListBoxCtrl::forgetWidth(S32 width)
{
   // Works by the count: with widths 40, 60 and 60, removing one 60 lowers the count to 1 and
   // returns. Removing the other brings it to 0, and the rescan below finds 40. A width below the
   // widest changes nothing.
   if (width != mWidest || !mWidestCount || --mWidestCount)
      return;
   // The last item at the widest width went: rescan the cached widths.
   mWidest = 1;
   mWidestCount = 0;
   for (ListBoxItem *item : mItems)
      if (item->width >= 0)
         noteWidth(std::max(item->width, 1));
}

void GuiListBoxCtrl::fitToItems()
{
   // Without a font the rows cannot be sized, so the control keeps its present size.
   if (!mProfile || !mProfile->mFont)
      return;
   GFont *font = mProfile->mFont.operator->();
   // A row is the font's height plus 2. With a font height of 14, five items and a widest text of
   // 60, the control becomes 66 wide and 80 high.
   mItemSize.y = S32(font->getHeight()) + 2;

   // Inside a scroll control the rows take its content width and no text is measured. With another
   // parent the cast gives null and the widest text decides, even when mFitParentWidth is set.
   GuiScrollCtrl *scroll = mFitParentWidth ? dynamic_cast<GuiScrollCtrl *>(getParent()) : nullptr;
   if (scroll)
      mItemSize.x = scroll->getContentExtent().x;
   else
   {
      // Measures the whole list once; afterwards the cached widths are kept up to date as rows
      // come and go.
      if (!mWidthsValid)
      {
         mWidest = 1;
         mWidestCount = 0;
         for (ListBoxItem *item : mItems)
         {
            item->width = measure(item);
            noteWidth(std::max(item->width, 1));
         }
         mWidthsValid = true;
      }
      mItemSize.x = mWidest + 6;
   }
   // An empty list gets a height of 0.
   resize(getPosition(), Point2I(mItemSize.x, mItemSize.y * S32(mItems.size())));
}

bool GuiListBoxCtrl::onWake()
{
   if (!Parent::onWake())
      return false;
   // The profile's font may differ from the one the texts were measured in.
   mWidthsValid = false;
   fitToItems();
   return true;
}

void GuiListBoxCtrl::onParentResized(const Point2I &oldParentExtent, const Point2I &newParentExtent)
{
   Parent::onParentResized(oldParentExtent, newParentExtent);
   // The row width may come from the parent's content width, so it is worked out again after the
   // parent's resize.
   fitToItems();
}

//------------------------------------------------------------------------------
// Items

S32 GuiListBoxCtrl::insertNewItem(S32 index, ListBoxItem *item)
{
   const S32 count = S32(mItems.size());
   // An index below 0 or past the end appends, so the returned index can differ from the one asked
   // for.
   if (index < 0 || index > count)
      index = count;
   // Capacity grows from 0 to 16, 48 and 112, so adding many rows one by one does not move the
   // array for each.
   if (mItems.size() == mItems.capacity())
      mItems.reserve(mItems.capacity() * 2 + 16);
   mItems.insertPtr(U32(index), item);
   // While the widths are not valid the new row is left unmeasured, because fitToItems measures
   // the whole list when it needs the widths.
   if (mWidthsValid)
   {
      item->width = measure(item);
      noteWidth(std::max(item->width, 1));
   }
   fitToItems();
   return index;
}

S32 GuiListBoxCtrl::insertItem(S32 index, const char *text, void *itemData)
{
   // Returns the row's index, or -1 when nothing was added. The text is interned, so the caller's
   // string need not outlive the call, while itemData is stored as a bare pointer.
   if (!text)
   {
      Con::printWarning("GuiListBoxCtrl::insertItem - cannot add NULL string");
      return -1;
   }
   ListBoxItem *item = new (std::nothrow) ListBoxItem;
   if (!item)
   {
      Con::printWarning("GuiListBoxCtrl::insertItem - error allocating item memory!");
      return -1;
   }
   *item = ListBoxItem{StringTable->insert(text, true), false, itemData, ColorF(0, 0, 0, 1), false, -1};
   return insertNewItem(index, item);
}

S32 GuiListBoxCtrl::insertItem(S32 index, const char *text, const ColorF &color, void *itemData)
{
   if (!text)
   {
      Con::printWarning("GuiListBoxCtrl::insertItem - cannot add NULL string");
      return -1;
   }
   // Red, green and blue of -1 with alpha 1 stand for no colour at all, and such a row is refused
   // instead of being added with that value.
   if (color.red == -1.0f && color.green == -1.0f && color.blue == -1.0f && color.alpha == 1.0f)
   {
      Con::printWarning("GuiListBoxCtrl::insertItem - cannot add NULL color");
      return -1;
   }
   ListBoxItem *item = new (std::nothrow) ListBoxItem;
   if (!item)
   {
      Con::printWarning("GuiListBoxCtrl::insertItem - error allocating item memory!");
      return -1;
   }
   *item = ListBoxItem{StringTable->insert(text, true), false, itemData, color, true, -1};
   return insertNewItem(index, item);
}

void GuiListBoxCtrl::deleteItem(S32 index)
{
   if (index < 0 || index >= S32(mItems.size()))
   {
      Con::printWarning("GuiListBoxCtrl::deleteItem - index out of range!");
      return;
   }
   ListBoxItem *item = mItems[U32(index)];
   if (!item)
   {
      Con::printWarning("GuiListBoxCtrl::deleteItem - Bad Item Data!");
      return;
   }
   // The selection holds bare pointers, so the item leaves it, and the last click as well, before
   // the record is deleted. "onUnSelect" is not called for a deleted row.
   for (U32 i = 0; i < mSelectedItems.size(); i++)
      if (mSelectedItems[i] == item)
      {
         mSelectedItems.erase(i);
         break;
      }
   if (mLastClickItem == item)
      mLastClickItem = nullptr;
   // The item leaves mItems before its width is forgotten, because forgetWidth may rescan the list
   // and would otherwise count it again.
   mItems.erase(U32(index));
   if (mWidthsValid && item->width >= 0)
      forgetWidth(std::max(item->width, 1));
   delete item;
   fitToItems();
}

void GuiListBoxCtrl::clearItems()
{
   for (ListBoxItem *item : mItems)
      delete item;
   // The records are already deleted here, so the three places that point to them are reset
   // together before fitToItems runs.
   mItems.clear();
   mSelectedItems.clear();
   mLastClickItem = nullptr;
   // A widest width of 1 with a count of 0 is the right state for an empty list, so mWidthsValid
   // can stay as it is.
   mWidest = 1;
   mWidestCount = 0;
   fitToItems();
}

const char *GuiListBoxCtrl::getItemText(S32 index) const
{
   // An index out of range gives an empty string and a warning, not null.
   if (index < 0 || index >= S32(mItems.size()))
   {
      Con::printWarning("GuiListBoxCtrl::getItemText - index out of range!");
      return "";
   }
   return mItems[U32(index)]->text;
}

void GuiListBoxCtrl::setItemText(S32 index, const char *text)
{
   if (!text)
   {
      Con::printWarning("GuiListBoxCtrl::setItemText - Invalid Text Specified!");
      return;
   }
   if (index < 0 || index >= S32(mItems.size()))
   {
      Con::printWarning("GuiListBoxCtrl::setItemText - index out of range!");
      return;
   }
   ListBoxItem *item = mItems[U32(index)];
   // The record itself stays, so the row keeps its colour, data and selection when its text
   // changes.
   item->text = StringTable->insert(text, true);
   if (mWidthsValid)
   {
      if (item->width >= 0)
         forgetWidth(std::max(item->width, 1));
      item->width = measure(item);
      noteWidth(std::max(item->width, 1));
   }
   fitToItems();
}

void GuiListBoxCtrl::setItemColor(S32 index, const ColorF &color)
{
   if (index < 0 || index >= S32(mItems.size()))
   {
      Con::printWarning("GuiListBoxCtrl::setItemColor - invalid index");
      return;
   }
   mItems[U32(index)]->color = color;
   // The colour is drawn only while hasColor is set; clearItemColor drops the flag and leaves the
   // stored value behind.
   mItems[U32(index)]->hasColor = true;
}

void GuiListBoxCtrl::clearItemColor(S32 index)
{
   if (index < 0 || index >= S32(mItems.size()))
   {
      Con::printWarning("GuiListBoxCtrl::clearItemColor - invalid index");
      return;
   }
   mItems[U32(index)]->hasColor = false;
}

S32 GuiListBoxCtrl::findItemText(const char *text, bool caseSensitive) const
{
   // Empty text is refused, so a row with an empty text cannot be found this way.
   if (!text || !*text)
   {
      Con::printWarning("GuiListBoxCtrl::findItemText - No Text Specified!");
      return -1;
   }
   // The topmost match wins when several rows have the same text.
   for (U32 i = 0; i < mItems.size(); i++)
   {
      const char *itemText = mItems[i]->text;
      if (caseSensitive ? std::strcmp(itemText, text) == 0 : strCompareNoCase(itemText, text) == 0)
         return S32(i);
   }
   return -1;
}

//------------------------------------------------------------------------------
// Selection

void GuiListBoxCtrl::selectItem(ListBoxItem *item, S32 index)
{
   if (!item)
      return;
   // Selecting a row again does nothing and does not repeat "onSelect". In single mode another row
   // is first cleared through clearSelection, which makes no "onUnSelect" call.
   if (mAllowMultipleSelections)
   {
      if (std::find(mSelectedItems.begin(), mSelectedItems.end(), item) != mSelectedItems.end())
         return;
   }
   else if (!mSelectedItems.empty())
   {
      if (mSelectedItems[0] == item)
         return;
      clearSelection();
   }
   item->selected = true;
   // The newest selection goes to the front, so this vector is not in list order.
   mSelectedItems.insertPtr(0, item);
   // The callback comes last, when flag and vector already agree, and nothing is touched after it
   // because script may delete the item or the list.
   if (isMethod("onSelect"))
   {
      char number[16];
      std::snprintf(number, sizeof(number), "%d", index);
      Con::callMethod(this, 3, "onSelect", number, item->text);
   }
}

void GuiListBoxCtrl::unselectItem(ListBoxItem *item, S32 index)
{
   // A row that is not selected is not found here, so it causes no callback.
   for (U32 i = 0; i < mSelectedItems.size(); i++)
      if (mSelectedItems[i] == item)
      {
         mSelectedItems.erase(i);
         item->selected = false;
         if (isMethod("onUnSelect"))
         {
            char number[16];
            std::snprintf(number, sizeof(number), "%d", index);
            Con::callMethod(this, 3, "onUnSelect", number, item->text);
         }
         // Returning at once matters: after the callback neither the loop's vector nor the item
         // may still exist.
         return;
      }
}

void GuiListBoxCtrl::clearSelection()
{
   // Works silently, without "onUnSelect", unlike unselectItem.
   for (ListBoxItem *item : mSelectedItems)
      item->selected = false;
   mSelectedItems.clear();
}

void GuiListBoxCtrl::setCurSel(S32 index)
{
   // -1 clears the selection. In multiple mode another index is added to the selection and does
   // not replace it.
   if (index == -1)
   {
      clearSelection();
      return;
   }
   if (index < 0 || index >= S32(mItems.size()))
   {
      Con::printWarning("GuiListBoxCtrl::setCurSel - index out of range!");
      return;
   }
   selectItem(mItems[U32(index)], index);
}

void GuiListBoxCtrl::setCurSelRange(S32 start, S32 stop)
{
   // An empty list has no range to select (clamping would give item -1).
   const S32 last = S32(mItems.size()) - 1;
   if (last < 0)
      return;
   // With 5 rows, a start of 7 and a stop of 2 become 4 and 2, and after the swap rows 2 to 4 are
   // selected. In single mode each step replaces the one before, so the last row remains.
   start = std::clamp(start, 0, last);
   stop = std::clamp(stop, 0, last);
   if (start > stop)
      std::swap(start, stop);
   // "onSelect" may delete items or the list: the reference becomes null
   // when the list goes.
   const SimObjectRef<GuiListBoxCtrl> self(this);
   for (S32 i = start; i <= stop; i++)
   {
      // Checked before each row, with the size read afresh, because the previous row's callback
      // may have shortened the list.
      if (!self.get() || i >= S32(mItems.size()))
         return;
      selectItem(mItems[U32(i)], i);
   }
}

void GuiListBoxCtrl::addSelection(S32 index)
{
   if (index < 0 || index >= S32(mItems.size()))
   {
      Con::printWarning("GuiListBoxCtrl::addSelection- index out of range!");
      return;
   }
   selectItem(mItems[U32(index)], index);
}

void GuiListBoxCtrl::removeSelection(S32 index)
{
   if (index < 0 || index >= S32(mItems.size()))
   {
      Con::printWarning("GuiListBoxCtrl::removeSelection - index out of range!");
      return;
   }
   unselectItem(mItems[U32(index)], index);
}

S32 GuiListBoxCtrl::getSelectedItem() const
{
   if (mSelectedItems.empty())
      return -1;
   // Walks the rows and not mSelectedItems, whose first entry is the newest selection, so the
   // result is the lowest selected index.
   for (U32 i = 0; i < mItems.size(); i++)
      if (mItems[i]->selected)
         return S32(i);
   return -1;
}

const char *GuiListBoxCtrl::getSelectedItemsText() const
{
   // None or one selected gives a bare number, "-1" or for example "4". With more, each index is
   // followed by a space: rows 4 and 1, in whatever order they were picked, give "1 4 ".
   if (mSelectedItems.size() <= 1)
   {
      char *one = Con::allocReturnBuffer(16);
      std::snprintf(one, 16, "%d", getSelectedItem());
      return one;
   }
   std::string all;
   char number[16];
   for (U32 i = 0; i < mItems.size(); i++)
      if (mItems[i]->selected)
      {
         std::snprintf(number, sizeof(number), "%u ", i);
         all += number;
      }
   // The console's return buffer outlives the local string, which ends with this method.
   char *text = Con::allocReturnBuffer(U32(all.size() + 1));
   std::memcpy(text, all.c_str(), all.size() + 1);
   return text;
}

//------------------------------------------------------------------------------
// Drawing

void GuiListBoxCtrl::drawColorBox(const RectI &box, const ColorF &color)
{
   // Filled and outlined by runs, so that every corner pixel of the outline is drawn.
   DrawFilledBorder(box, ColorI(0, 0, 0, 255), color.toColorI());
}

void GuiListBoxCtrl::render(Point2I offset, const RectI &updateRect)
{
   // The row height is a divisor below, so 0 must not get past this line.
   if (!mProfile || mItemSize.y <= 0)
      return;
   const S32 updateTop = updateRect.point.y, updateBottom = updateRect.point.y + updateRect.extent.y;
   // Rows above the update rectangle are skipped by division, not visited.
   const S32 first = std::max(0, (updateTop - offset.y) / mItemSize.y);
   for (S32 i = first; i < S32(mItems.size()); i++)
   {
      const S32 top = offset.y + i * mItemSize.y;
      if (top + mItemSize.y <= updateTop)
         continue;
      // Rows lie in rising order, so the first one below the rectangle ends the loop.
      if (top >= updateBottom)
         break;
      ListBoxItem *item = mItems[U32(i)];
      const S32 x = offset.x + mProfile->mTextOffset.x;
      // A coloured row starts 6 pixels further right to leave room for its swatch.
      drawItem(RectI(item->hasColor ? x + 6 : x, top, mItemSize.x, mItemSize.y), item);
      // A 5 x 5 swatch in a 7 x 7 black outline around (x + 3, top + 8),
      // drawn over the row so that a selected row's fill (which starts
      // inside the outline's last column) leaves the outline whole.
      if (item->hasColor)
         drawColorBox(RectI(x, top + 5, 7, 7), item->color);
   }
   // Leaves the clip rectangle at the update rectangle, whatever the row drawing did to it.
   dgl::SetClipRect(updateRect);
}

void GuiListBoxCtrl::drawItem(const RectI &itemRect, ListBoxItem *item)
{
   // The fill goes first, as it would otherwise cover the text.
   if (item->selected)
      dgl::FillRect(itemRect, mProfile->mFillColor);
   dgl::SetBitmapTint(mProfile->mFontColor.toColorF());
   renderJustifiedText(Point2I(itemRect.point.x + 2, itemRect.point.y), itemRect.extent, item->text);
}

//------------------------------------------------------------------------------
// Mouse

void GuiListBoxCtrl::onMouseDown(const GuiEventInfo &event)
{
   const Point2I local = toLocal(event.mousePoint);
   // A negative y has to be refused before the division: -5 / 16 is 0 in integer arithmetic and
   // would hit the first row.
   if (local.y < 0 || mItemSize.y <= 0)
      return;
   const S32 index = local.y / mItemSize.y;
   if (index >= S32(mItems.size()) || !mItems[U32(index)])
      return;
   ListBoxItem *item = mItems[U32(index)];
   // Every script call below may delete items or the list: after each one
   // the list (through a reference that becomes null when it goes) and the
   // item are looked up again before they are touched.
   const SimObjectRef<GuiListBoxCtrl> self(this);
   // The order of the tests matters: the list must still exist before its size is read, and the
   // index must be in range before the row is compared.
   auto itemGone = [&]() {
      return !self.get() || index >= S32(mItems.size()) || mItems[U32(index)] != item;
   };

   if (mAllowMultipleSelections)
   {
      if (event.modifier & (ModifierLeftCtrl | ModifierRightCtrl))
      {
         // With Ctrl a selected row is switched off. Returning right away keeps mLastClickItem as
         // it was and touches nothing after the "onUnSelect" callback.
         if (item->selected)
         {
            unselectItem(item, index);
            return;
         }
         selectItem(item, index);
      }
      else if (event.modifier & (ModifierLeftShift | ModifierRightShift))
      {
         S32 lastIndex = -1;
         // The last clicked row is searched for by pointer, since rows may have been inserted or
         // removed since that click and its index may have changed.
         for (U32 i = 0; mLastClickItem && i < mItems.size(); i++)
            if (mItems[i] == mLastClickItem)
               lastIndex = S32(i);
         // Shift adds the range from the last clicked row to this one, in either direction, to
         // what is already selected. Without a last click it selects just this row.
         if (lastIndex >= 0)
            setCurSelRange(lastIndex, index);
         else
            selectItem(item, index);
      }
      else
      {
         if (!mSelectedItems.empty() && getSelectedItem() != index)
            clearSelection();
         selectItem(item, index);
      }
      if (itemGone())
         return;
      // Worked out before mLastClickItem is overwritten, so both clicks must have hit the same
      // row.
      const bool doubleClick = mLastClickItem == item && event.mouseClickCount == 2;
      mLastClickItem = item;
      if (doubleClick && isMethod("onDoubleClick"))
         Con::callMethod(this, 1, "onDoubleClick");
      return;
   }

   // The selection before the click is remembered: a first click on a row finds another index or
   // -1 and stops below, and a second click finds the row itself and can count as a double click.
   const S32 selected = getSelectedItem();
   if (index != selected && selected != -1)
      clearSelection();
   setCurSel(index);
   if (itemGone())
      return;
   mLastClickItem = item;
   if (index != selected)
      return;
   if (event.mouseClickCount == 2 && isMethod("onDoubleClick"))
   {
      Con::callMethod(this, 1, "onDoubleClick");
      // Only the list is checked here, because the item is not used any more.
      if (!self.get())
         return;
   }
   // The command runs in single mode only, on a second or later click of a series.
   if (event.mouseClickCount > 1 && isSet(mAltConsoleCommand))
      Con::evaluateText(mAltConsoleCommand);
}

//------------------------------------------------------------------------------
// Script methods

ConsoleMethod(GuiListBoxCtrl, setMultipleSelection, void, 3, 3, "listBox.setMultipleSelection([true/false])")
{
   // Only the flag changes; rows selected before stay selected.
   object->mAllowMultipleSelections = strToBool(argv[2]);
}

ConsoleMethod(GuiListBoxCtrl, clearItems, void, 2, 2, "clearItems() - Clears all the items in the listbox")
{
   object->clearItems();
}

ConsoleMethod(GuiListBoxCtrl, clearSelection, void, 2, 2,
              "clearSelection() - sets all currently selected items to unselected")
{
   object->clearSelection();
}

ConsoleMethod(GuiListBoxCtrl, setSelected, void, 3, 4,
              "setSelected(index, [true]/false) - sets the item at the index specified to selected or not")
{
   // Without the third argument the row is selected.
   if (argc == 3 || strToBool(argv[3]))
      object->addSelection(strToInt(argv[2]));
   else
      object->removeSelection(strToInt(argv[2]));
}

ConsoleMethod(GuiListBoxCtrl, getItemCount, S32, 2, 2, "getItemCount() - returns the number of items in the list")
{
   return S32(object->getItemCount());
}

ConsoleMethod(GuiListBoxCtrl, getSelCount, S32, 2, 2, "getSelCount() - returns the number of items currently selected")
{
   return S32(object->getSelCount());
}

ConsoleMethod(GuiListBoxCtrl, getSelectedItem, S32, 2, 2,
              "getSelectedItem() - returns the selected items index. If multiple selections exist it returns the "
              "first selected item")
{
   return object->getSelectedItem();
}

ConsoleMethod(GuiListBoxCtrl, getSelectedItems, const char *, 2, 2,
              "getSelectedItems() - returns a space delimited list of the selected items indexes in the list")
{
   return object->getSelectedItemsText();
}

ConsoleMethod(GuiListBoxCtrl, findItemText, S32, 3, 4,
              "listBox.findItemText( myItemText, [?caseSensitive - false] ) - Returns index of item with matching "
              "text")
{
   // Case is ignored unless the second argument is given and true.
   return object->findItemText(argv[2], argc == 4 && strToBool(argv[3]));
}

ConsoleMethod(GuiListBoxCtrl, setCurSel, void, 3, 3,
              "setCurSel(index) - sets the currently selected item at the specified index")
{
   object->setCurSel(strToInt(argv[2]));
}

ConsoleMethod(GuiListBoxCtrl, setCurSelRange, void, 3, 4,
              "setCurSelRange(start,[stop]) - sets the current selection range from index start to stop.  if no "
              "stop is specified it sets from start index to the end of the list")
{
   // A missing stop becomes a large index, which setCurSelRange lowers to the last row.
   object->setCurSelRange(strToInt(argv[2]), argc == 4 ? strToInt(argv[3]) : 999999);
}

ConsoleMethod(GuiListBoxCtrl, addItem, S32, 3, 4,
              "addItem(text, color) - adds an item to the end of the list with an optional color")
{
   // The present count is the index just past the last row, so the item is appended.
   const S32 end = S32(object->getItemCount());
   if (argc == 3)
      return object->insertItem(end, argv[2]);
   ColorF color;
   // A colour that cannot be read adds no row and returns -1.
   if (!parseColor(argv[3], color))
   {
      Con::printWarning("GuiListBoxCtrl::addItem() - Invalid number of parameters for the color!");
      return -1;
   }
   return object->insertItem(end, argv[2], color);
}

ConsoleMethod(GuiListBoxCtrl, setItemColor, void, 4, 4, "(index, color)")
{
   ColorF color;
   // A colour that is not three words leaves the row's present colour as it is.
   if (!parseColor(argv[3], color))
   {
      Con::printWarning("GuiListBoxCtrl::setItemColor() - Invalid number of parameters for the color!");
      return;
   }
   object->setItemColor(strToInt(argv[2]), color);
}

ConsoleMethod(GuiListBoxCtrl, clearItemColor, void, 3, 3, "(index)")
{
   object->clearItemColor(strToInt(argv[2]));
}

ConsoleMethod(GuiListBoxCtrl, insertItem, S32, 4, 4,
              "insertItem( text, index ) - inserts an item into the list at the specified index")
{
   // Script gives the text first and the index second, the reverse of the C++ method.
   return object->insertItem(strToInt(argv[3]), argv[2]);
}

ConsoleMethod(GuiListBoxCtrl, deleteItem, void, 3, 3, "deleteItem(itemIndex)")
{
   object->deleteItem(strToInt(argv[2]));
}

ConsoleMethod(GuiListBoxCtrl, getItemText, const char *, 3, 3,
              "getItemText(index) - returns the text of the item at the specified index")
{
   return object->getItemText(strToInt(argv[2]));
}

ConsoleMethod(GuiListBoxCtrl, setItemText, void, 4, 4,
              "setItemText(index, newtext) - sets the items text at the specified index")
{
   object->setItemText(strToInt(argv[2]), argv[3]);
}
