// GuiTextListCtrl: a one-column array of text rows, each with an id chosen
// by script and an active flag. A row's text holds columns separated by tabs,
// drawn at the pixel offsets of the "columns" field (a negative offset hides
// its column). Script adds, replaces, finds, removes, sorts and selects rows.
//
// Invariants a caller must know:
// - Rows stay in display order; ids need not be unique (look-ups take the
//   first row with the id).
// - While awake the cells are one font height + 2 high and as wide as the
//   widest row + 8, or as the content of a parent scroll control
//   ("fitParentWidth", one column). Each row's width is measured once, when
//   it is added or changed (and again at wake), never by a rescan per add.
// - The list keys (arrows, Home, End) move only the selected row number:
//   no "onSelect", no Command. A script run by the list ("onSelect",
//   "Command", "AltCommand", "onDeleteKey") may delete it; the list touches
//   nothing after that.
// - Sorting keeps the selection's row number and does not resize.
// - Main thread only.
#pragma once
#include "core/tVector.h"
#include "gui/controls/guiArrayCtrl.h"

class GuiTextListCtrl : public GuiArrayCtrl
{
   DeclareConsoleClass(GuiTextListCtrl, GuiArrayCtrl);

public:
   struct Entry
   {
      char *text;   ///< owned
      S32 id;
      bool active;
      S32 width;    ///< measured width in the font, -1 until measured
   };

   GuiTextListCtrl();
   ~GuiTextListCtrl() override;
   static void declareFields();

   // Rows.
   U32 getRowCount() const { return mList.size(); }
   const Entry &getRow(U32 index) const { return mList[index]; }
   void setEntry(S32 id, const char *text);
   void setEntryActive(S32 id, bool active);
   bool isEntryActive(S32 id) const;
   S32 findEntryById(S32 id) const;
   S32 findEntryByText(const char *text) const;
   void removeEntry(S32 id);
   void clear();
   S32 getSelectedId() const;
   const char *getSelectedText() const;
   /// The widest column end of a row in the font: at least 1.
   S32 rowWidth(const char *text) const;

   // GuiControl and GuiArrayCtrl operations.
   void onRemove() override;
   bool onWake() override;
   const char *getValue() override;
   void setValue(const char *value) override;
   bool onKeyDown(const GuiEventInfo &event) override;
   void onStaticModified(const char *slotName) override;
   void cellSelected(Point2I cell) override;
   void setCellCount(Point2I count) override;
   void drawCell(Point2I offset, Point2I cell, bool selected, bool mouseOver) override;

   // The operations it adds.
   virtual void setCellSize(const Point2I &size);
   virtual Point2I getCellSize() const;
   virtual void addEntry(S32 id, const char *text);
   virtual void insertEntry(S32 id, const char *text, S32 index);
   virtual void removeEntryByIndex(S32 index);
   virtual void sort(S32 column, bool increasing = true);
   virtual void sortNumerical(S32 column, bool increasing = true);

   bool mEnumerate;
   bool mResizeCell;
   Vector<S32> mColumnOffsets;
   bool mFitParentWidth;
   bool mClipColumnText;

private:
   void measureRow(Entry &entry) const;
   /// Drops the cached widest width after a row at that width went away.
   void rowWidthGone(S32 width);
   S32 widestRow();
   void freeRows();

   Vector<Entry> mList;
   S32 mWidest;         ///< widest measured row, valid while mWidestCount > 0
   U32 mWidestCount;    ///< measured rows at exactly mWidest
   bool mWidthsValid;   ///< every row measured in the current font
};
