/*
 * Turns key presses into edits of the UTF-16 text held by the base class, and draws the caret.
 * onKeyDown sorts each key into clipboard work, deletion, caret movement or plain input. Changes
 * to the text go through insertText and deleteRange, which correct the cursor and then call
 * textChanged to drop the old layout. Caret movement needs that layout back, so moveCaret asks
 * ensureLayout for it first and stops if the control was deleted meanwhile. Cursor and selection
 * are shared with the base class, whose selection end is inclusive, while the ranges passed around
 * here exclude their end.
 */
#include "gui/controls/guiMLTextEditCtrl.h"

#include "audio/audio.h"
#include "audio/audioDataBlock.h"
#include "console/console.h"
#include "console/consoleTypes.h"
#include "core/unicode.h"
#include "dgl/dgl.h"
#include "gui/core/guiCanvas.h"
#include "platform/event.h"
#include "platform/keyCodes.h"
#include "platform/platformClipboard.h"

#include <cstring>
#include <string>

ImplementConsoleClass(GuiMLTextEditCtrl);

namespace
{
   enum
   {
      // Either key of a pair counts, so tests use a bitwise AND with the mask, not equality.
      ShiftBits = ModifierLeftShift | ModifierRightShift,
      CtrlBits = ModifierLeftCtrl | ModifierRightCtrl,
   };

   // A character above U+FFFF takes two units, a high one and then a low one. Caret steps and cuts
   // test for the pair so that they do not land between the halves.
   bool isHighSurrogate(UTF16 unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
   bool isLowSurrogate(UTF16 unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }
}

GuiMLTextEditCtrl::GuiMLTextEditCtrl() : mEscapeCommand(StringTable->insert(""))
{
   mIsEditCtrl = true;
   mActive = true;
   mVertMoveAnchorValid = false;
}

void GuiMLTextEditCtrl::declareFields()
{
   Parent::declareFields();
   addField("escapeCommand", TypeString, FieldOffset(mEscapeCommand, GuiMLTextEditCtrl));
}

// Raises the height to the parent's: a request for 50 pixels inside a parent 200 high becomes 200.
// Without a parent the request passes unchanged.
void GuiMLTextEditCtrl::resize(const Point2I &newPosition, const Point2I &newExtent)
{
   Point2I extent = newExtent;
   if (GuiControl *parent = getParent())
      extent.y = std::max(extent.y, parent->getExtent().y);
   Parent::resize(newPosition, extent);
}

// The caret is drawn after the text so that it lies on top, and only while the control has the
// keyboard. caretPosition gives local points, hence the added offset.
void GuiMLTextEditCtrl::render(Point2I offset, const RectI &updateRect)
{
   Parent::render(offset, updateRect);
   if (!isFirstResponder() || !mProfile)
      return;
   Point2I top, bottom;
   caretPosition(top, bottom);
   dgl::DrawLine(Point2I(top.x + offset.x, top.y + offset.y), Point2I(bottom.x + offset.x, bottom.y + offset.y),
                 mProfile->mCursorColor);
}

void GuiMLTextEditCtrl::playDenied()
{
   if (mDeniedSound)
      alxPlaySource(alxCreateSourceFromProfile(mDeniedSound));
}

// Steps back over a whole pair: with units A, high, low, position 3 gives 1, and position 1 gives
// 0. A half without its partner counts as one character.
U32 GuiMLTextEditCtrl::previousCharacter(U32 position) const
{
   const UTF16 *units = mText.getUTF16();
   if (position == 0)
      return 0;
   if (position >= 2 && isLowSurrogate(units[position - 1]) && isHighSurrogate(units[position - 2]))
      return position - 2;
   return position - 1;
}

// Mirror of previousCharacter: with units A, high, low, position 1 gives 3. At or past the end it
// returns the text length.
U32 GuiMLTextEditCtrl::nextCharacter(U32 position) const
{
   const UTF16 *units = mText.getUTF16();
   const U32 length = mText.getLength();
   if (position >= length)
      return length;
   if (position + 1 < length && isHighSurrogate(units[position]) && isLowSurrogate(units[position + 1]))
      return position + 2;
   return position + 1;
}

bool GuiMLTextEditCtrl::insertText(const char *text, U32 byteCount, U32 position)
{
   if (!text || byteCount == 0)
      return false;
   // Whole characters of the given bytes, without NUL: a paste can carry
   // them, and a NUL would end the text early for every later reader.
   std::string kept;
   kept.reserve(byteCount);
   for (U32 i = 0; i < byteCount; i++)
      if (text[i] != '\0')
         kept += text[i];
   // A byte count ending inside a character cuts before it.
   size_t last = kept.size();
   // Steps back over at most three continuation bytes to reach the last lead byte. For "a"
   // followed by E2 82, the lead E2 needs 3 bytes and has 2, so the text is cut back to "a".
   while (last > 0 && kept.size() - last < 3 && (U8(kept[last - 1]) & 0xC0) == 0x80)
      last--;
   if (last > 0)
   {
      const U8 lead = U8(kept[last - 1]);
      const size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
      if (lead >= 0xC0 && kept.size() - (last - 1) < need)
         kept.resize(last - 1);
   }
   UTF16 *units = convertUTF8toUTF16_create(kept.c_str());
   U32 count = utf16Length(units);
   if (mMaxChars > 0)
   {
      // The terminator counts: maxChars 5 holds 4 characters.
      const S64 room = S64(mMaxChars) - S64(mText.getLength() + 1);
      // Room is signed because a text already at or over the limit gives zero or less, which then
      // means nothing fits.
      if (room < S64(count))
         count = room > 0 ? U32(room) : 0;
      // The cut may fall inside a pair: with room for one unit, a two-unit character would leave
      // only its high half. That half is dropped too, the count becomes 0 and the insert is
      // refused below.
      if (count > 0 && isHighSurrogate(units[count - 1]))
         count--;
   }
   if (count == 0)
   {
      memoryFree(units);
      playDenied();
      return false;
   }
   if (position > mText.getLength())
      position = mText.getLength();
   mText.insertUnits(position, units, count);
   memoryFree(units);
   // A cursor exactly at the position moves as well, so typed text ends up before the caret.
   if (mCursorPosition >= position)
      mCursorPosition += count;
   textChanged();
   return true;
}

// With 2 to 5 removed, a cursor at 4 goes to 2 and one at 7 goes to 4. An empty or reversed range
// changes nothing and keeps the layout.
void GuiMLTextEditCtrl::deleteRange(U32 start, U32 end)
{
   const U32 length = mText.getLength();
   end = std::min(end, length);
   if (start >= end)
      return;
   mText.removeRange(start, end - start);
   if (mCursorPosition > start && mCursorPosition <= end)
      mCursorPosition = start;
   else if (mCursorPosition > end)
      mCursorPosition -= end - start;
   textChanged();
}

void GuiMLTextEditCtrl::deleteSelection()
{
   if (!mSelectionActive)
      return;
   mSelectionActive = false;
   // The stored end is the last selected unit, so one is added to get the excluded end that
   // deleteRange expects.
   deleteRange(mSelectionStart, mSelectionEnd + 1);
   mCursorPosition = std::min(mSelectionStart, mText.getLength());
}

// Selecting 2 to 5 stores 2 and 4 and puts the cursor at 5. An empty range drops the selection and
// leaves the cursor alone.
void GuiMLTextEditCtrl::selectRange(U32 start, U32 end)
{
   end = std::min(end, mText.getLength());
   if (start >= end)
   {
      mSelectionActive = false;
      return;
   }
   mSelectionActive = true;
   mSelectionStart = start;
   mSelectionEnd = end - 1;
   mCursorPosition = end;
}

// A selection is removed whole, whichever of the two keys was pressed. Without one, Backspace
// takes the character before the caret and Delete the one after it; at the matching end of the
// text nothing is removed.
void GuiMLTextEditCtrl::removeAtCaret(const GuiEventInfo &event)
{
   if (mSelectionActive)
   {
      deleteSelection();
      return;
   }
   if (event.keyCode == KEY_BACKSPACE)
   {
      if (mCursorPosition > 0)
      {
         const U32 previous = previousCharacter(mCursorPosition);
         deleteRange(previous, mCursorPosition);
         mCursorPosition = previous;
      }
   }
   else if (mCursorPosition < mText.getLength())
      deleteRange(mCursorPosition, nextCharacter(mCursorPosition));
   invalidate();
}

void GuiMLTextEditCtrl::moveCaret(const GuiEventInfo &event)
{
   mSelectionActive = false;
   if (!ensureLayout() || !mLines)
      return;
   const LayoutLine *line = mLines;
   const LayoutLine *previous = nullptr;
   // Finds the first line whose end reaches the cursor, so a cursor on the border of two lines
   // belongs to the upper one. The loop stops on the last line when no earlier one matches, so
   // line is never null.
   for (; line->next; previous = line, line = line->next)
      if (line->textStart + line->length >= mCursorPosition)
         break;
   switch (event.keyCode)
   {
   case KEY_HOME:
      mCursorPosition = line->runs ? line->runs->textStart : line->textStart;
      mVertMoveAnchorValid = false;
      break;
   case KEY_END:
      mCursorPosition = std::min(line->textStart + line->length, mText.getLength());
      mVertMoveAnchorValid = false;
      break;
   case KEY_LEFT:
      mVertMoveAnchorValid = false;
      if (mCursorPosition > 0)
         mCursorPosition = previousCharacter(mCursorPosition);
      break;
   case KEY_RIGHT:
      mVertMoveAnchorValid = false;
      if (mCursorPosition < mText.getLength())
         mCursorPosition = nextCharacter(mCursorPosition);
      break;
   case KEY_UP:
   case KEY_DOWN:
   {
      if ((event.keyCode == KEY_UP && !previous && line == mLines) || (event.keyCode == KEY_DOWN && !line->next))
         return;
      // The x of the first Up or Down is kept for the following ones, so the caret returns to its
      // column after crossing a short line. Home, End and sideways moves clear it.
      if (!mVertMoveAnchorValid)
      {
         Point2I top, bottom;
         caretPosition(top, bottom);
         mVertMoveAnchor = top.x;
         mVertMoveAnchorValid = true;
      }
      // Aims just outside the current line: for a line at y 10 and 14 high, Up looks at y 9 and
      // Down at y 25.
      const S32 y = event.keyCode == KEY_UP ? S32(line->y) - 1 : S32(line->y + line->height) + 1;
      // A clamped position did not come from the wanted column, so the remembered x is dropped.
      if (setCursorPosition(positionAt(Point2I(mVertMoveAnchor, y))))
         mVertMoveAnchorValid = false;
      break;
   }
   default:
      return;
   }
   invalidate();
   scrollToCursor();
}

bool GuiMLTextEditCtrl::onKeyDown(const GuiEventInfo &event)
{
   invalidate();
   if (event.modifier & CtrlBits)
   {
      if (event.keyCode == KEY_C || event.keyCode == KEY_X)
      {
         if (mSelectionActive)
         {
            copySelection(mSelectionStart, mSelectionEnd + 1);
            if (event.keyCode == KEY_X)
               deleteSelection();
            else
               setCursorPosition(S32(mSelectionEnd + 1));
         }
         return true;
      }
      if (event.keyCode == KEY_V)
      {
         const char *clipboard = Platform::getClipboard();
         if (clipboard && *clipboard)
         {
            // The clipboard's buffer is copied: the insert may reach code
            // that reads the clipboard again.
            const std::string text(clipboard);
            deleteSelection();
            insertText(text.c_str(), U32(text.size()), mCursorPosition);
            scrollToCursor();
         }
         return true;
      }
   }
   else if (event.modifier & ShiftBits)
   {
      // Shift+Tab is left to the parent class instead of inserting a tab. Other shifted keys go on
      // to the character input below, which is how capitals arrive.
      if (event.keyCode == KEY_TAB)
         return Parent::onKeyDown(event);
   }
   else
   {
      switch (event.keyCode)
      {
      case KEY_BACKSPACE:
      case KEY_DELETE:
         removeAtCaret(event);
         return true;
      case KEY_TAB:
         deleteSelection();
         insertText("\t", 1, mCursorPosition);
         return true;
      case KEY_RETURN:
         deleteSelection();
         insertText("\n", 1, mCursorPosition);
         return true;
      case KEY_ESCAPE:
         if (mEscapeCommand && *mEscapeCommand)
         {
            // The command may delete the control: nothing after it.
            const std::string command(mEscapeCommand);
            Con::evaluateText(command.c_str());
            return true;
         }
         return Parent::onKeyDown(event);
      case KEY_END:
      case KEY_HOME:
      case KEY_LEFT:
      case KEY_UP:
      case KEY_RIGHT:
      case KEY_DOWN:
         moveCaret(event);
         return true;
      default:
         break;
      }
   }
   if (event.ascii == 0)
      return Parent::onKeyDown(event);
   UTF8 character[4] = {0, 0, 0, 0};
   const U32 bytes = oneUTF32toUTF8(event.ascii, character);
   // The selection goes first because this moves the cursor, which the insert then reads as its
   // position. The character buffer has no terminator when all 4 bytes are used, so the byte count
   // goes with it.
   deleteSelection();
   insertText(reinterpret_cast<const char *>(character), bytes, mCursorPosition);
   mVertMoveAnchorValid = false;
   return true;
}
