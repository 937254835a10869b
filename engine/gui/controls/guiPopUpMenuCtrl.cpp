/*
 * Shows the chosen entry as a closed box and opens a list of the entries over the canvas on a
 * press or Return. onAction builds three controls, a list inside a scroll control inside a
 * canvas-wide background, and pushes them as a dialog. The list and the background pass presses
 * and keys back to closeList, which reads the selected row, removes the dialog, deletes the three
 * controls and then runs the script callbacks. Rows may be shown in reverse order, so mReversed
 * must match the list when a row is turned into an entry index. Script may delete the control, so
 * code after a callback first checks its id.
 */
#include "gui/controls/guiPopUpMenuCtrl.h"

#include "console/console.h"
#include "console/consoleTypes.h"
#include "console/simBase.h"
#include "console/simDeletionHold.h"
#include "core/unicode.h"
#include "dgl/dgl.h"
#include "gui/containers/guiScrollCtrl.h"
#include "gui/core/guiCanvas.h"
#include "gui/core/guiControlRender.h"
#include "platform/event.h"
#include "platform/keyCodes.h"
#include "platform/platformString.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

ImplementConsoleClass(GuiPopUpMenuCtrl);

namespace
{
   const S32 PopUpLayer = 99;

   // Covers both a null string and an empty one, so runCommand can skip a command that was never
   // given.
   bool isSet(InternedString text) { return text && *text; }

   // A control of this id is still the object: a script run in between may
   // have deleted it.
   bool stillHere(SimObjectId id, const SimObject *self) { return Sim::findObject(id) == self; }

   // Up to three blank-separated integers (red, green, blue; a missing one
   // is 0), alpha 255.
   ColorI readColour(const char *text)
   {
      // Reading stops at the first part that is no number, and the zeros set here stay for the
      // rest. Only the low 8 bits of each value are kept, so 256 becomes 0.
      S32 r = 0, g = 0, b = 0;
      std::sscanf(text, "%d %d %d", &r, &g, &b);
      return ColorI(U8(r), U8(g), U8(b), 255);
   }

   bool hasModifier(const GuiEventInfo &event) { return event.modifier != 0; }
}

//------------------------------------------------------------------------------
// The open list and its background

GuiPopUpTextListCtrl::GuiPopUpTextListCtrl(GuiPopUpMenuCtrl *popUp) : mPopUp(popUp) {}

// The base class handles the press first, so that closeList finds the row it selected. If that
// handling led to the list's deletion, the pop-up is not called.
void GuiPopUpTextListCtrl::onMouseDown(const GuiEventInfo &event)
{
   // Closing deletes this list: the deletion waits for the handler's end.
   DeletionHold hold(this);
   Parent::onMouseDown(event);
   if (!isDeleted())
      mPopUp->closeList();
}

bool GuiPopUpTextListCtrl::onKeyDown(const GuiEventInfo &event)
{
   if (!mVisible || !mActive || !mAwake)
      return false;
   // Any modifier sends the key to the plain list handling, so Shift+Return does not close the
   // list.
   if (hasModifier(event))
      return Parent::onKeyDown(event);
   DeletionHold hold(this);
   switch (event.keyCode)
   {
   case KEY_RETURN:
      mPopUp->closeList();
      return true;
   case KEY_ESCAPE:
      // Clearing the selection makes closeList see row -1, which it treats as a cancel.
      selectCell(-1, -1);
      mPopUp->closeList();
      return true;
   default:
      return Parent::onKeyDown(event);
   }
}

// Draws one row in the colour its entry's scheme gives. Cells outside the rows are skipped, since
// the row is used as an index below.
void GuiPopUpTextListCtrl::drawCell(Point2I offset, Point2I cell, bool selected, bool mouseOver)
{
   if (cell.y < 0 || U32(cell.y) >= getRowCount())
      return;
   GFont *font = mFont ? mFont.operator->() : nullptr;
   if (!font || !mProfile)
      return;
   // The profile's colour is the starting value because entryColor leaves it unchanged when no
   // entry has the row's id.
   ColorI colour = mProfile->mFontColor;
   mPopUp->entryColor(colour, getRow(U32(cell.y)).id, selected, mouseOver);
   dgl::SetBitmapTint(colour.toColorF());
   dgl::DrawString(font, Point2I(offset.x + 4, offset.y), getRow(U32(cell.y)).text);
}

GuiPopUpBackgroundCtrl::GuiPopUpBackgroundCtrl(GuiPopUpMenuCtrl *popUp, GuiPopUpTextListCtrl *list)
   : mPopUp(popUp), mList(list)
{
}

// A press beside the list lands here, because the background covers the canvas. The selection is
// cleared first, so closing counts as a cancel.
void GuiPopUpBackgroundCtrl::onMouseDown(const GuiEventInfo &)
{
   DeletionHold hold(this);
   mList->selectCellXY(-1, -1);
   mPopUp->closeList();
}

void GuiPopUpBackgroundCtrl::render(Point2I offset, const RectI &updateRect) { drawChildren(offset, updateRect); }

//------------------------------------------------------------------------------
// The pop-up

GuiPopUpMenuCtrl::GuiPopUpMenuCtrl()
   : mList(nullptr), mScroll(nullptr), mBackground(nullptr), mSelIndex(-1), mMaxPopupHeight(200), mReversed(false),
     mOpen(false), mReplaceText(true)
{
   mActive = true;
}

GuiPopUpMenuCtrl::~GuiPopUpMenuCtrl() = default;

void GuiPopUpMenuCtrl::declareFields()
{
   Parent::declareFields();
   addField("maxPopupHeight", TypeS32, FieldOffset(mMaxPopupHeight, GuiPopUpMenuCtrl));
}

bool GuiPopUpMenuCtrl::onAdd()
{
   if (!Parent::onAdd())
      return false;
   mSelIndex = -1;
   mReplaceText = true;
   return true;
}

// The list must not outlive the time its owner is awake. closeList returns at once when nothing is
// open, and it comes last because its callbacks may delete the control.
void GuiPopUpMenuCtrl::onSleep()
{
   Parent::onSleep();
   closeList();
}

//------------------------------------------------------------------------------
// Entries

void GuiPopUpMenuCtrl::addEntry(const char *text, S32 id, U32 scheme)
{
   Entry entry;
   const U32 length = utf8PrefixLength(text ? text : "", MaxEntryBytes);
   std::memcpy(entry.text, text, length);
   entry.text[length] = 0;
   entry.id = id;
   entry.scheme = U16(scheme);
   mEntries.pushBack(entry);
   // An open list holds its own rows, so a new entry has to be given to it as well.
   if (mOpen && mList)
   {
      mList->addEntry(id, entry.text);
      entryAdded();
   }
}

// Called by addEntry after an entry has gone into an open list; nothing more is needed here.
void GuiPopUpMenuCtrl::entryAdded() {}

void GuiPopUpMenuCtrl::addScheme(S32 id, ColorI fontColor, ColorI fontColorHL, ColorI fontColorSEL)
{
   // Id 0 means "no scheme" in an entry, so a scheme with that id could not be reached. If an id
   // is added twice, entryColor finds the first one.
   if (id == 0)
      return;
   Scheme scheme;
   scheme.id = id;
   scheme.fontColor = fontColor;
   scheme.fontColorHL = fontColorHL;
   scheme.fontColorSEL = fontColorSEL;
   mSchemes.pushBack(scheme);
}

// Empties the entries, the shown text and the selection together, without calling script.
void GuiPopUpMenuCtrl::clear()
{
   mEntries.clear();
   setText("");
   mSelIndex = -1;
   mReversed = false;
}

void GuiPopUpMenuCtrl::sort()
{
   // The selection follows its entry, so getSelected names the same one.
   const S32 count = S32(mEntries.size());
   if (count < 2)
      return;
   Vector<S32> order;
   for (S32 i = 0; i < count; i++)
      order.pushBack(i);
   // Indexes are sorted instead of entries, so the old place of each is still known. For "b", "a",
   // "c" with entry 0 selected the order is 1, 0, 2 and the selection becomes 1. Entries that
   // compare equal without case may end up in either order.
   std::sort(order.begin(), order.end(),
             [this](S32 a, S32 b) { return strCompareNoCase(mEntries[U32(a)].text, mEntries[U32(b)].text) < 0; });
   Vector<Entry> sorted;
   S32 selected = -1;
   for (S32 i = 0; i < count; i++)
   {
      sorted.pushBack(mEntries[U32(order[U32(i)])]);
      if (order[U32(i)] == mSelIndex)
         selected = i;
   }
   mEntries = sorted;
   mSelIndex = selected;
}

// Returns the entry's id, not its index. With nothing selected the result is 0, which an entry may
// also have as its id.
S32 GuiPopUpMenuCtrl::getSelected() const
{
   if (mSelIndex < 0 || mSelIndex >= S32(mEntries.size()))
      return 0;
   return mEntries[U32(mSelIndex)].id;
}

const char *GuiPopUpMenuCtrl::getTextById(S32 id) const
{
   for (const Entry &entry : mEntries)
      if (entry.id == id)
         return entry.text;
   return "";
}

// Compares whole texts, case included, and returns the id of the first match, or -1.
S32 GuiPopUpMenuCtrl::findText(const char *text) const
{
   for (const Entry &entry : mEntries)
      if (std::strcmp(entry.text, text) == 0)
         return entry.id;
   return -1;
}

// The control's id is put in "$ThisControl" first, so the command can tell which control runs it.
// The command may delete the control, so callers do this last.
void GuiPopUpMenuCtrl::runCommand()
{
   if (!isSet(mConsoleCommand))
      return;
   Con::setVariableString("$ThisControl", getIdText());
   Con::evaluateText(mConsoleCommand, false);
}

// Takes the first entry with this id, shows its text and calls onSelect. With no such entry the
// text and the selection are cleared, onCancel is called and then the console command runs; a
// found id does not run the command.
void GuiPopUpMenuCtrl::setSelected(S32 id)
{
   for (U32 i = 0; i < mEntries.size(); i++)
   {
      if (mEntries[i].id != id)
         continue;
      mSelIndex = S32(i);
      setText(mEntries[i].text);
      char idText[16];
      std::snprintf(idText, sizeof(idText), "%d", id);
      if (isMethod("onSelect"))
         Con::callMethod(this, 3, "onSelect", idText, mEntries[i].text);
      return;
   }
   setText("");
   mSelIndex = -1;
   // The id is read before the callback, because the object may be gone afterwards.
   const SimObjectId self = getId();
   if (isMethod("onCancel"))
      Con::callMethod(this, 1, "onCancel");
   if (stillHere(self, this))
      runCommand();
}

// Appends one entry for each label of an enumerated field, with the enumeration value as the id
// and no scheme. Class and field names match without case. Existing entries stay, and each failed
// lookup prints a warning and adds nothing.
void GuiPopUpMenuCtrl::setEnumContent(const char *className, const char *fieldName)
{
   AbstractClassRep *rep = nullptr;
   for (AbstractClassRep *r = AbstractClassRep::getClassList(); r; r = r->getNextClass())
      if (strCompareNoCase(r->getClassName(), className) == 0)
      {
         rep = r;
         break;
      }
   if (!rep)
   {
      Con::printWarning("failed to locate class rep for '%s'", className);
      return;
   }
   const AbstractClassRep::FieldInfo *field = nullptr;
   for (const AbstractClassRep::FieldInfo &info : rep->getFieldList())
      if (!info.isMarkerOrDeprecated() && strCompareNoCase(info.fieldName, fieldName) == 0)
      {
         field = &info;
         break;
      }
   if (!field)
   {
      Con::printWarning("failed to locate field '%s' for class '%s'", fieldName, className);
      return;
   }
   if (field->type != TypeEnum || !field->table)
   {
      Con::printWarning("field '%s' is not an enumeration for class '%s'", fieldName, className);
      return;
   }
   for (S32 i = 0; i < field->table->size; i++)
      addEntry(field->table->table[i].label, field->table->table[i].index, 0);
}

// The first entry with the id decides, so entries sharing an id share its colours. An entry
// without a scheme, or with one that was not added, uses the profile's colours. Selected wins over
// highlighted. False means no entry has the id, and colour is then untouched.
bool GuiPopUpMenuCtrl::entryColor(ColorI &colour, S32 id, bool selected, bool highlighted) const
{
   for (const Entry &entry : mEntries)
   {
      if (entry.id != id)
         continue;
      if (entry.scheme != 0)
         for (const Scheme &scheme : mSchemes)
            if (scheme.id == entry.scheme)
            {
               colour = selected ? scheme.fontColorSEL : highlighted ? scheme.fontColorHL : scheme.fontColor;
               return true;
            }
      if (mProfile)
         colour = selected ? mProfile->mFontColorSEL : highlighted ? mProfile->mFontColorHL : mProfile->mFontColor;
      return true;
   }
   return false;
}

//------------------------------------------------------------------------------
// The closed control

void GuiPopUpMenuCtrl::render(Point2I offset, const RectI &)
{
   if (!mProfile)
      return;
   const Point2I extent = mBounds.extent;
   if (mProfile->mBorder != 0 && mProfile->mOpaque)
   {
      DrawFilledBorder(RectI(offset, extent), mProfile->mBorderColorHL, mProfile->mFillColor);
      // The small box stands 2 pixels in from the right edge: in a control 100 wide it covers x 82
      // to 98.
      DrawFilledBorder(RectI(offset.x + extent.x - 18, offset.y + 2, 16, extent.y - 4), mProfile->mBorderColorHL,
                       mProfile->mFillColorNA);
   }
   GFont *font = mFont ? mFont.operator->() : nullptr;
   if (!font)
      return;
   const S32 width = font->measure(mText);
   // Left-aligned text starts 4 pixels in; the other two cases use the measured width. Text wider
   // than the control starts left of it when centred or right-aligned.
   S32 x = 4;
   if (mProfile->mAlignment == GuiControlProfile::RightJustify)
      x = extent.x - width;
   else if (mProfile->mAlignment == GuiControlProfile::CenterJustify)
      x = (extent.x - width) / 2;
   const S32 y = (extent.y - S32(font->getHeight())) / 2;
   dgl::SetBitmapTint(mProfile->mFontColor.toColorF());
   dgl::DrawString(font, Point2I(offset.x + x, offset.y + y), mText, mProfile->mFontColors);
}

void GuiPopUpMenuCtrl::onMouseDown(const GuiEventInfo &) { onAction(); }

bool GuiPopUpMenuCtrl::onKeyDown(const GuiEventInfo &event)
{
   if (!mVisible || !mActive || !mAwake)
      return false;
   // Only a bare Return opens the list; with a modifier the key goes on to the parent class.
   if (event.keyCode == KEY_RETURN && event.modifier == 0)
   {
      onAction();
      return true;
   }
   const SimObjectId self = getId();
   switch (event.keyCode)
   {
   case KEY_LEFT:
   case KEY_UP:
      // With nothing selected the index is -1, so Up and Left do nothing, while Down and Right
      // reach entry 0. There is no wrapping at either end.
      if (mSelIndex >= 1 && mSelIndex - 1 < S32(mEntries.size()))
         setSelected(mEntries[U32(mSelIndex - 1)].id);
      break;
   case KEY_RIGHT:
   case KEY_DOWN:
      if (mSelIndex + 1 < S32(mEntries.size()))
         setSelected(mEntries[U32(mSelIndex + 1)].id);
      break;
   default:
      break;
   }
   // setSelected runs script that may have deleted this control; the key then counts as handled
   // and no member is touched.
   if (!stillHere(self, this))
      return true;
   return Parent::onKeyDown(event);
}

//------------------------------------------------------------------------------
// Opening and closing

void GuiPopUpMenuCtrl::makeListControls()
{
   // The three controls are made anew for each opening, and closeList deletes them. They share the
   // pop-up's profile.
   mList = new GuiPopUpTextListCtrl(this);
   mList->setProfile(mProfile);
   mScroll = new GuiScrollCtrl;
   mScroll->setProfile(mProfile);
   mScroll->setDataField(StringTable->insert("hScrollBar"), nullptr, "alwaysOff");
   mScroll->setDataField(StringTable->insert("vScrollBar"), nullptr, "dynamic");
   mBackground = new GuiPopUpBackgroundCtrl(this, mList);
   mBackground->setProfile(mProfile);
}

// Used when the list opens upwards, so that the first entry is the row nearest the control. Row
// and index mirror each other: with 5 entries, index 1 is row 3. closeList relies on mReversed to
// turn the row back.
void GuiPopUpMenuCtrl::reverseList()
{
   mList->clear();
   for (S32 i = S32(mEntries.size()) - 1; i >= 0; i--)
      mList->addEntry(mEntries[U32(i)].id, mEntries[U32(i)].text);
   if (mSelIndex >= 0 && mSelIndex < S32(mEntries.size()))
      mList->selectCell(0, S32(mEntries.size()) - 1 - mSelIndex);
   mReversed = true;
}

void GuiPopUpMenuCtrl::onAction()
{
   GuiCanvas *root = getRootCanvas();
   GFont *font = mFont ? mFont.operator->() : nullptr;
   // An open list is not built twice, and without a canvas, font or profile there is nothing to
   // place or measure.
   if (mOpen || !root || !font || !mProfile)
      return;
   makeListControls();

   // Covering the whole canvas lets the background catch presses outside the list.
   mBackground->mBounds.set(0, 0, root->getExtent().x, root->getExtent().y);

   S32 width = mBounds.extent.x;
   S32 textWidth = 0;
   for (const Entry &entry : mEntries)
      textWidth = std::max(textWidth, font->measure(entry.text));
   // Entries wider than the control widen the list: a text of 120 in a control of 100 gives 130.
   // textWidth grows along with it, so the tests below still see that the text fills the row.
   if (textWidth > width)
   {
      width = textWidth + 10;
      textWidth += 10;
   }
   const S32 fontHeight = S32(font->getHeight());
   mList->setCellSize(Point2I(width, fontHeight + 3));
   for (const Entry &entry : mEntries)
      mList->addEntry(entry.id, entry.text);
   const S32 count = S32(mEntries.size());

   const Point2I position = toGlobal(Point2I(0, 0));
   // Both spaces keep 5 pixels free at the canvas edge. On a canvas 480 high, a control at y 300
   // and 20 high has 155 below and 295 above.
   const S32 spaceBelow = root->getExtent().y - mBounds.extent.y - position.y - 5;
   const S32 spaceAbove = position.y - 5;
   // With a font 14 high, 10 entries need 10 * 17 + 2 = 172 pixels. That does not fit into 155
   // below but does into 295 above, so the reversed list is placed at y 300 - 172 - 1 = 127.
   S32 needed = count * (fontHeight + 3) + 2;
   Point2I scrollAt;
   S32 height = needed;
   bool scrolled = false;
   if (needed <= spaceBelow)
   {
      scrollAt.set(position.x, position.y + mBounds.extent.y);
      mReversed = false;
   }
   else if (spaceBelow < spaceAbove)
   {
      reverseList();
      needed = count * mList->getCellSize().y + 2;
      if (needed <= spaceAbove)
      {
         scrollAt.set(position.x, position.y - needed - 1);
         height = needed;
      }
      else
      {
         // Text that already fills the row needs 20 more pixels once the list scrolls, as in the
         // 130 wide example, which becomes 150.
         if (textWidth >= width)
            width += 20;
         mList->setCellSize(Point2I(width, fontHeight + 2));
         scrollAt.set(position.x, 4);
         height = spaceAbove;
         scrolled = true;
      }
   }
   else
   {
      // Neither side fits the whole list and there is at least as much space below as above, so it
      // opens downwards in normal order and scrolls.
      mReversed = false;
      if (textWidth >= width)
         width += 20;
      mList->setCellSize(Point2I(width, fontHeight + 2));
      scrollAt.set(position.x, position.y + mBounds.extent.y);
      height = spaceBelow;
      scrolled = true;
   }
   // A widened list that would pass the right edge of the canvas is moved left by the extra width.
   // A control at x 560 and 80 wide with a list 130 wide on a 640 canvas gives 560 - 50 = 510.
   if (scrollAt.x + width > mBackground->getExtent().x && width > mBounds.extent.x)
      scrollAt.x -= width - mBounds.extent.x;
   mScroll->mBounds.set(scrollAt.x, scrollAt.y, width - 1, height);

   mScroll->registerObject();
   mList->registerObject();
   mBackground->registerObject();
   mScroll->addObject(mList);
   mBackground->addObject(mScroll);
   root->pushDialog(mBackground, PopUpLayer);

   // A scrolling list could open with the chosen entry out of sight. In a reversed list its row
   // counts from the other end.
   if (scrolled && mSelIndex >= 0 && mSelIndex < count)
      mList->scrollCellVisible(0, mReversed ? count - 1 - mSelIndex : mSelIndex);
   // The list needs the keyboard so that Return and Escape reach its own handler. mOpen is set
   // last, and closeList does nothing before that.
   mList->setFirstResponder();
   mOpen = true;
}

// The row is read while the list still exists, and script runs only after all three controls are
// gone and their pointers cleared. A callback may therefore open the list again.
void GuiPopUpMenuCtrl::closeList()
{
   if (!mOpen)
      return;
   const S32 count = S32(mEntries.size());
   S32 row = mList->selectedCell().y;
   // Undoes the mirroring of reverseList: with 5 entries, row 3 is index 1. Row -1 is kept, as it
   // means that nothing was chosen.
   if (mReversed && row != -1)
      row = count - 1 - row;
   // A row outside the entries counts as no choice. The selection is then lost, but the shown text
   // stays as it was.
   mSelIndex = row >= 0 && row < count ? row : -1;
   if (mSelIndex >= 0)
   {
      if (mReplaceText)
         setText(mEntries[U32(mSelIndex)].text);
      setVariable(mEntries[U32(mSelIndex)].id);
   }

   mList->releaseMouse();
   mOpen = false;
   if (GuiCanvas *root = getRootCanvas())
      root->popDialog(mBackground);
   // The list and the background may be inside their own handlers (they
   // hold their deletion): each is deleted on its own, never freed by its
   // group's destructor.
   mScroll->removeObject(mList);
   mBackground->removeObject(mScroll);
   mList->deleteObject();
   mScroll->deleteObject();
   mBackground->deleteObject();
   mList = nullptr;
   mScroll = nullptr;
   mBackground = nullptr;

   // Only an awake control takes the keyboard back, since onSleep closes the list too.
   if (mAwake)
      setFirstResponder();
   const SimObjectId self = getId();
   if (mSelIndex < 0)
   {
      if (isMethod("onCancel"))
         Con::callMethod(this, 1, "onCancel");
   }
   else if (isMethod("onSelect"))
   {
      char idText[16];
      std::snprintf(idText, sizeof(idText), "%d", mEntries[U32(mSelIndex)].id);
      Con::callMethod(this, 3, "onSelect", idText, mEntries[U32(mSelIndex)].text);
   }
   // The command runs after a choice and after a cancel alike, provided the callback left the
   // control alive.
   if (stillHere(self, this))
      runCommand();
}

//------------------------------------------------------------------------------
// Script methods

ConsoleMethod(GuiPopUpMenuCtrl, add, void, 4, 5, "(string name, int idNum, int scheme=0)")
{
   // The argument counts include two leading values, so the first script argument is argv[2].
   // Without a scheme argument 0 is passed, which means the profile's colours.
   object->addEntry(argv[2], strToInt(argv[3]), argc > 4 ? U32(strToInt(argv[4])) : 0);
}

ConsoleMethod(GuiPopUpMenuCtrl, addScheme, void, 6, 6,
              "(int id, ColorI fontColor, ColorI fontColorHL, ColorI fontColorSEL)")
{
   object->addScheme(strToInt(argv[2]), readColour(argv[3]), readColour(argv[4]), readColour(argv[5]));
}

ConsoleMethod(GuiPopUpMenuCtrl, setText, void, 3, 3, "(string text)") { object->setText(argv[2]); }

ConsoleMethod(GuiPopUpMenuCtrl, getText, const char *, 2, 2, "") { return object->getText(); }

ConsoleMethod(GuiPopUpMenuCtrl, clear, void, 2, 2, "Clear the popup list.") { object->clear(); }

ConsoleMethod(GuiPopUpMenuCtrl, sort, void, 2, 2, "Sort the list alphabetically.") { object->sort(); }

// Opens the list just as a press does, and does nothing when it is already open.
ConsoleMethod(GuiPopUpMenuCtrl, forceOnAction, void, 2, 2, "") { object->onAction(); }

// Closes like a choice made in the list: the row selected at that moment is taken and the
// callbacks run.
ConsoleMethod(GuiPopUpMenuCtrl, forceClose, void, 2, 2, "") { object->closeList(); }

ConsoleMethod(GuiPopUpMenuCtrl, getSelected, S32, 2, 2, "") { return object->getSelected(); }

ConsoleMethod(GuiPopUpMenuCtrl, setSelected, void, 3, 3, "(int id)") { object->setSelected(strToInt(argv[2])); }

ConsoleMethod(GuiPopUpMenuCtrl, getTextById, const char *, 3, 3, "(int id)")
{
   return object->getTextById(strToInt(argv[2]));
}

ConsoleMethod(GuiPopUpMenuCtrl, setEnumContent, void, 4, 4,
              "(string class, string enum)This fills the popup with a classrep's field enumeration type info.\n\n"
              "More of a helper function than anything.   If console access to the field list is added, at least "
              "for the enumerated types, then this should go away..")
{
   object->setEnumContent(argv[2], argv[3]);
}

ConsoleMethod(GuiPopUpMenuCtrl, findText, S32, 3, 3,
              "(string text)Returns the position of the first entry containing the specified text.")
{
   return object->findText(argv[2]);
}

ConsoleMethod(GuiPopUpMenuCtrl, size, S32, 2, 2, "Get the size of the menu - the number of entries in it.")
{
   return S32(object->getEntryCount());
}

ConsoleMethod(GuiPopUpMenuCtrl, replaceText, void, 3, 3, "(bool doReplaceText)")
{
   // "true" as well as a non-zero number turns replacing on.
   object->setReplaceText(strToBool(argv[2]));
}
