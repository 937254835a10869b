// GuiListBoxCtrl: a vertical list of text items, each optionally marked by a
// small colour swatch, with single or multiple selection by mouse and script.
// The control sizes itself to its items (one row of font height + 2 per
// item) so that a parent scroll control can scroll it; with FitParentWidth
// its rows take the scroll control's visible content width.
//
// Invariants a caller must know:
// - The control owns its items; texts are kept exactly as given (case kept).
// - The size is refitted after every insertion, deletion and text change, on
//   wake and on parent resize. Each item's width is measured once, when it is
//   added or its text changes (and again at wake), never by a rescan per add.
// - The selection array holds the most recently selected item first; the
//   selected indexes as text are in list order.
// - A script run by the list ("onSelect", "onUnSelect", "onDoubleClick",
//   AltCommand) may delete items or the list itself; the list touches nothing
//   freed afterwards.
// - Main thread only.
#pragma once
#include "core/tVector.h"
#include "gui/core/guiControl.h"
#include "math/mathColor.h"

class GuiListBoxCtrl : public GuiControl
{
   DeclareConsoleClass(GuiListBoxCtrl, GuiControl);

public:
   struct ListBoxItem
   {
      InternedString text;   ///< case-sensitive intern: exactly the text given
      bool selected;
      void *itemData;        ///< never read by the control; null for script items
      ColorF color;
      bool hasColor;
      S32 width;             ///< measured text width, -1 until measured
   };

   GuiListBoxCtrl();
   ~GuiListBoxCtrl() override;
   static void declareFields();

   // Items. A negative index or one at or beyond the count appends.
   S32 insertItem(S32 index, const char *text, void *itemData = nullptr);
   S32 insertItem(S32 index, const char *text, const ColorF &color, void *itemData = nullptr);
   S32 addItem(const char *text, void *itemData = nullptr) { return insertItem(S32(mItems.size()), text, itemData); }
   void deleteItem(S32 index);
   void clearItems();
   const char *getItemText(S32 index) const;
   void setItemText(S32 index, const char *text);
   void setItemColor(S32 index, const ColorF &color);
   void clearItemColor(S32 index);
   S32 findItemText(const char *text, bool caseSensitive = false) const;
   U32 getItemCount() const { return mItems.size(); }
   const ListBoxItem &getItem(U32 index) const { return *mItems[index]; }

   // Selection.
   void selectItem(ListBoxItem *item, S32 index);
   void unselectItem(ListBoxItem *item, S32 index);
   void clearSelection();
   void setCurSel(S32 index);
   void setCurSelRange(S32 start, S32 stop);
   void addSelection(S32 index);
   void removeSelection(S32 index);
   S32 getSelectedItem() const;
   U32 getSelCount() const { return mSelectedItems.size(); }
   /// "-1", the one index, or every selected index in list order each followed by a space.
   const char *getSelectedItemsText() const;

   void fitToItems();
   const Point2I &getItemSize() const { return mItemSize; }

   // GuiControl operations.
   void onParentResized(const Point2I &oldParentExtent, const Point2I &newParentExtent) override;
   void render(Point2I offset, const RectI &updateRect) override;
   bool onWake() override;
   void onMouseDown(const GuiEventInfo &event) override;

   // The operation it adds.
   virtual void drawItem(const RectI &itemRect, ListBoxItem *item);

   bool mAllowMultipleSelections;
   bool mFitParentWidth;

protected:
   void drawColorBox(const RectI &box, const ColorF &color);

private:
   S32 measure(ListBoxItem *item) const;
   S32 insertNewItem(S32 index, ListBoxItem *item);
   void noteWidth(S32 width);
   void forgetWidth(S32 width);

   Vector<ListBoxItem *> mItems;
   Vector<ListBoxItem *> mSelectedItems;
   Point2I mItemSize;
   ListBoxItem *mLastClickItem;
   S32 mWidest;        ///< widest measured text
   U32 mWidestCount;   ///< items at that width
   bool mWidthsValid;  ///< widths were measured in the current font
};
