// GuiPopUpMenuCtrl: the drop-down choice box. It shows the chosen entry's
// text; a click or Return opens a list of its entries over the whole canvas
// (a GuiPopUpTextListCtrl in a scroll control on a full-canvas
// GuiPopUpBackgroundCtrl, pushed as a dialog on layer 99).
//
// Invariants a caller must know:
// - Entries keep the order added (until sort); ids are chosen by script and
//   look-ups take the first entry with the id. Texts hold at most
//   MaxEntryBytes bytes and never end inside a UTF-8 character.
// - The list opens below the control when it fits, otherwise on the side
//   with more room (above in reverse order, last entry on top), scrolled
//   when it fits neither side.
// - Closing chooses the list's selected row ("onSelect" (id, text)) or
//   cancels ("onCancel"), then runs the Command with "$ThisControl" set.
//   The list controls are freed only after the handler that closed them has
//   returned; nothing touches the pop-up after its scripts have run.
// - The selection follows its entry through sort.
// - Main thread only.
#pragma once
#include "core/tVector.h"
#include "gui/controls/guiTextCtrl.h"
#include "gui/controls/guiTextListCtrl.h"

class GuiScrollCtrl;
class GuiPopUpMenuCtrl;

/// The open list: a text list that closes its pop-up on a click or on
/// Return and Escape.
class GuiPopUpTextListCtrl : public GuiTextListCtrl
{
   typedef GuiTextListCtrl Parent;

public:
   explicit GuiPopUpTextListCtrl(GuiPopUpMenuCtrl *popUp);

   void onMouseDown(const GuiEventInfo &event) override;
   bool onKeyDown(const GuiEventInfo &event) override;
   void drawCell(Point2I offset, Point2I cell, bool selected, bool mouseOver) override;

private:
   GuiPopUpMenuCtrl *mPopUp;
};

/// The full-canvas layer under the open list: a click on it cancels.
class GuiPopUpBackgroundCtrl : public GuiControl
{
   typedef GuiControl Parent;

public:
   GuiPopUpBackgroundCtrl(GuiPopUpMenuCtrl *popUp, GuiPopUpTextListCtrl *list);

   void onMouseDown(const GuiEventInfo &event) override;
   /// Only the list: the screen under it stays in view, whatever the
   /// pop-up's profile fills.
   void render(Point2I offset, const RectI &updateRect) override;

private:
   GuiPopUpMenuCtrl *mPopUp;
   GuiPopUpTextListCtrl *mList;
};

class GuiPopUpMenuCtrl : public GuiTextCtrl
{
   DeclareConsoleClass(GuiPopUpMenuCtrl, GuiTextCtrl);

public:
   enum
   {
      MaxEntryBytes = 255,
   };

   struct Entry
   {
      char text[MaxEntryBytes + 1];
      S32 id;
      U16 scheme;
   };

   struct Scheme
   {
      S32 id;
      ColorI fontColor;
      ColorI fontColorHL;
      ColorI fontColorSEL;
   };

   GuiPopUpMenuCtrl();
   ~GuiPopUpMenuCtrl() override;
   static void declareFields();

   bool onAdd() override;
   void render(Point2I offset, const RectI &updateRect) override;
   void onSleep() override;
   void onMouseDown(const GuiEventInfo &event) override;
   bool onKeyDown(const GuiEventInfo &event) override;
   void onAction() override;

   virtual void makeListControls();
   /// Runs after an entry was added to the open list; nothing here.
   virtual void entryAdded();
   /// Chooses the open list's selected row (or cancels) and frees the list.
   virtual void closeList();

   void addEntry(const char *text, S32 id, U32 scheme);
   void addScheme(S32 id, ColorI fontColor, ColorI fontColorHL, ColorI fontColorSEL);
   void clear();
   void sort();
   S32 getSelected() const;
   const char *getTextById(S32 id) const;
   S32 findText(const char *text) const;
   void setSelected(S32 id);
   void setEnumContent(const char *className, const char *fieldName);
   bool entryColor(ColorI &colour, S32 id, bool selected, bool highlighted) const;

   U32 getEntryCount() const { return mEntries.size(); }
   const Entry &getEntry(U32 index) const { return mEntries[index]; }
   bool isOpen() const { return mOpen; }
   bool isReversed() const { return mReversed; }
   void setReplaceText(bool replace) { mReplaceText = replace; }
   GuiPopUpTextListCtrl *getList() const { return mList; }
   GuiScrollCtrl *getScroll() const { return mScroll; }
   GuiPopUpBackgroundCtrl *getBackground() const { return mBackground; }

protected:
   /// Refills the open list last entry first and selects the selected
   /// entry's row.
   void reverseList();
   /// The Command with "$ThisControl" set; the pop-up may be gone after.
   void runCommand();

   GuiPopUpTextListCtrl *mList;
   GuiScrollCtrl *mScroll;
   GuiPopUpBackgroundCtrl *mBackground;
   Vector<Entry> mEntries;
   Vector<Scheme> mSchemes;
   S32 mSelIndex;
   S32 mMaxPopupHeight;
   bool mReversed;
   bool mOpen;
   bool mReplaceText;
};
