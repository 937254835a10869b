/*
 * Edits one line of text held as UTF-16 units, with a caret, a selection, one-step undo, history
 * and a password display. Keys pass from onKeyDown through handleKey to handlers that change the
 * buffer, and most edits end in runEditCommand, which runs the console command and then writes the
 * variable. Scripts started here may delete the editor, so code that goes on afterwards first
 * looks it up again by id. The mouse handlers find a buffer index from the text origin that
 * drawText keeps between frames, while beforeRender drives the caret blink and a held drag.
 */
#include "gui/controls/guiTextEditCtrl.h"

#include "audio/audio.h"
#include "audio/audioDataBlock.h"
#include "console/console.h"
#include "console/consoleTypes.h"
#include "console/simManager.h"
#include "core/unicode.h"
#include "dgl/dgl.h"
#include "dgl/gFont.h"
#include "gui/core/guiCanvas.h"
#include "gui/core/guiControlRender.h"
#include "gui/core/guiCursor.h"
#include "platform/event.h"
#include "platform/keyCodes.h"
#include "platform/platformClipboard.h"
#include "platform/platformString.h"
#include "platform/platformTime.h"
#include "platform/platformWindow.h"

#include <cstdlib>

ImplementConsoleClass(GuiTextEditCtrl);

S32 GuiTextEditCtrl::sEditorsAwake = 0;

namespace
{
   bool hasText(const char *text) { return text && *text; }

   bool isHighSurrogate(UTF16 unit) { return unit >= 0xD800 && unit < 0xDC00; }
   bool isLowSurrogate(UTF16 unit) { return unit >= 0xDC00 && unit < 0xE000; }

   // Count units of text cut back so that the cut never separates a
   // surrogate pair.
   U32 wholeUnits(const UTF16 *text, U32 count)
   {
      // Only the last unit kept needs a look: a count of 5 that ends on a high surrogate becomes
      // 4.
      return count > 0 && isHighSurrogate(text[count - 1]) ? count - 1 : count;
   }

   enum
   {
      ShiftBits = ModifierLeftShift | ModifierRightShift,
      CtrlBits = ModifierLeftCtrl | ModifierRightCtrl,
      CaretBlinkMs = 500,
   };
}

// mHistoryLast is -1 while the history is empty, and mTextOffsetReset starts true so that the
// first drawn frame sets the text origin.
GuiTextEditCtrl::GuiTextEditCtrl()
   : mValidateCommand(StringTable->insert("")), mEscapeCommand(StringTable->insert("")), mHistorySize(0),
     mPasswordText(false), mTabComplete(false), mDeniedSound(nullptr), mSinkAllKeyEvents(false),
     mPasswordMask(StringTable->insert("*")), mCursor(0), mBlockStart(0), mBlockEnd(0), mInsertOn(true),
     mChanged(false), mUndoBlockStart(0), mUndoBlockEnd(0), mUndoCursor(0), mHistoryLast(-1), mHistoryIndex(0),
     mCursorOn(false), mNumFramesElapsed(0), mTimeLastCursorFlipped(0), mDragHit(false), mMouseDragStart(0),
     mDragDirection(0), mTextOffsetX(0), mTextY(0), mTextOffsetReset(true), mEditCursor(nullptr),
     mPendingHighSurrogate(0)
{
   mActive = true;
   AudioProfile *denied = nullptr;
   // If no such profile exists yet, the pointer stays null and a refused key is silent unless the
   // field names a sound.
   if (Sim::findObject("InputDeniedSound", denied))
      mDeniedSound = denied;
}

GuiTextEditCtrl::~GuiTextEditCtrl() = default;

void GuiTextEditCtrl::declareFields()
{
   Parent::declareFields();
   addField("validate", TypeString, FieldOffset(mValidateCommand, GuiTextEditCtrl));
   addField("escapeCommand", TypeString, FieldOffset(mEscapeCommand, GuiTextEditCtrl));
   addField("historySize", TypeS32, FieldOffset(mHistorySize, GuiTextEditCtrl));
   addField("password", TypeBool, FieldOffset(mPasswordText, GuiTextEditCtrl));
   addField("tabComplete", TypeBool, FieldOffset(mTabComplete, GuiTextEditCtrl));
   addField("deniedSound", TypeAudioProfilePtr, FieldOffset(mDeniedSound, GuiTextEditCtrl));
   addField("sinkAllKeyEvents", TypeBool, FieldOffset(mSinkAllKeyEvents, GuiTextEditCtrl));
   addField("passwordMask", TypeString, FieldOffset(mPasswordMask, GuiTextEditCtrl));
}

bool GuiTextEditCtrl::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // A negative history size is no history.
   if (mHistorySize < 0)
      mHistorySize = 0;
   // All slots are made up front; mHistoryLast, not the size of the vector, tells how many hold a
   // line.
   mHistory.assign(U32(mHistorySize), UTF16StringBuffer());
   // Fills the edit buffer from the display text that the parent's onAdd has stored.
   setText(mText);
   return true;
}

void GuiTextEditCtrl::onStaticModified(const char *slotName)
{
   Parent::onStaticModified(slotName);
   if (slotName && !strCompareNoCase(slotName, "text"))
      setText(mText);
}

// --- Text ----------------------------------------------------------------

void GuiTextEditCtrl::setText(const char *text)
{
   if (hasText(text))
      Parent::setText(text);
   else
   {
      // The display text empties with the buffer; the variable is left alone
      // (an editor added without text must not clear what it edits).
      storeText("");
      invalidate();
   }
   // The buffer is filled even where the parent's setText did nothing for lack of a profile.
   mTextBuffer.setUTF8(hasText(text) ? text : "");
   mCursor = S32(mTextBuffer.getLength());
}

void GuiTextEditCtrl::setTextUTF16(const UTF16 *text)
{
   if (text && *text)
   {
      UTF8 *utf8 = convertUTF16toUTF8_create(text);
      Parent::setText(utf8);
      memoryFree(utf8);
      mTextBuffer.setUTF16(text);
   }
   else
   {
      // Unlike setText, empty text goes through the parent here, so the variable is emptied too.
      Parent::setText("");
      mTextBuffer.setUTF8("");
   }
   mCursor = S32(mTextBuffer.getLength());
}

// Replaces the buffer and puts the caret at its end without writing the variable, so a value that
// the parent's onWake reads from the variable is not written back to it.
void GuiTextEditCtrl::setValue(const char *value)
{
   mTextBuffer.setUTF8(value ? value : "");
   mCursor = S32(mTextBuffer.getLength());
}

const char *GuiTextEditCtrl::getValue() { return StringTable->insert(mTextBuffer.getUTF8(), true); }

void GuiTextEditCtrl::getEditText(char *destination, U32 size) const
{
   // The size is unsigned, so size - 1 below would wrap around at 0.
   if (size == 0)
      return;
   // Whole characters up to the last byte that fits.
   UTF8 *text = mTextBuffer.createUTF8Copy();
   // One byte is kept for the terminator: a size of 4 and text made of 2-byte characters copies 2
   // bytes, not 3.
   const U32 length = utf8PrefixLength(text, size - 1);
   memCopy(destination, text, length);
   destination[length] = 0;
   memoryFree(text);
}

void GuiTextEditCtrl::setCursorPos(S32 position)
{
   const S32 length = S32(mTextBuffer.getLength());
   // With 5 units, -3 gives 0 and 9 gives 5, the place after the last unit.
   position = position < 0 ? 0 : position > length ? length : position;
   if (position != mCursor)
   {
      mCursor = position;
      invalidate();
   }
}

void GuiTextEditCtrl::selectAllText()
{
   // A block is half-open: it runs from mBlockStart up to, but not including, mBlockEnd. The caret
   // stays where it is.
   mBlockStart = 0;
   mBlockEnd = S32(mTextBuffer.getLength());
   invalidate();
}

void GuiTextEditCtrl::forceValidateText()
{
   if (hasText(mValidateCommand))
   {
      Con::setVariableInt("$ThisControl", S32(getId()));
      // The script may delete this editor, so no member is read after the call; a caller with more
      // to do must check for itself.
      Con::evaluateText(mValidateCommand);
   }
}

std::vector<std::string> GuiTextEditCtrl::historyLines() const
{
   std::vector<std::string> lines;
   // mHistoryLast is the index of the newest line, hence the inclusive bound; at -1 the loop does
   // not run.
   for (S32 i = 0; i <= mHistoryLast; i++)
   {
      UTF8 *line = mHistory[i].createUTF8Copy();
      lines.emplace_back(line);
      memoryFree(line);
   }
   return lines;
}

// The caller must fetch the id before it runs a script, because getId on a deleted editor would
// read freed memory.
bool GuiTextEditCtrl::stillHere(SimObjectId id, const GuiTextEditCtrl *self)
{
   // Compared from the object found, never read through self.
   return dynamic_cast<const GuiTextEditCtrl *>(Sim::findObject(id)) == self;
}

// False means that the command deleted this editor, and the caller must then leave without
// touching a member. The variable is written after the command, so a script that reads the
// variable there does not yet see this edit.
bool GuiTextEditCtrl::runEditCommand()
{
   const SimObjectId id = getId();
   if (hasText(mConsoleCommand))
   {
      Con::setVariableInt("$ThisControl", S32(id));
      Con::evaluateText(mConsoleCommand);
      if (!stillHere(id, this))
         return false;
   }
   if (hasText(mConsoleVariable))
      setVariable(mTextBuffer.getUTF8());
   return true;
}

void GuiTextEditCtrl::playDeniedSound()
{
   if (mDeniedSound)
      alxPlaySource(alxCreateSourceFromProfile(mDeniedSound));
}

// --- Undo, selection, clipboard, history --------------------------------------

void GuiTextEditCtrl::saveUndo()
{
   // There is one level of undo: a call overwrites the state saved before, so it has to come ahead
   // of the edit it covers.
   mUndoText.assign(mTextBuffer);
   mUndoBlockStart = mBlockStart;
   mUndoBlockEnd = mBlockEnd;
   mUndoCursor = mCursor;
}

// Exchanges the current state with the saved one, so a second call in a row redoes what the first
// undid.
void GuiTextEditCtrl::swapUndo()
{
   UTF16StringBuffer text(mTextBuffer);
   mTextBuffer.assign(mUndoText);
   mUndoText.assign(text);
   std::swap(mBlockStart, mUndoBlockStart);
   std::swap(mBlockEnd, mUndoBlockEnd);
   std::swap(mCursor, mUndoCursor);
}

void GuiTextEditCtrl::deleteSelection()
{
   if (!hasSelection())
      return;
   mTextBuffer.removeRange(U32(mBlockStart), U32(mBlockEnd - mBlockStart));
   // Deleting the block 2..5 removes 3 units and leaves the caret at 2. The caret must be set
   // before the selection is dropped, as it is taken from the block.
   mCursor = mBlockStart;
   dropSelection();
}

void GuiTextEditCtrl::copyToClipboard(bool cut)
{
   // A hidden password never reaches the clipboard, and without a selection the clipboard keeps
   // what it holds.
   if (mPasswordText || !hasSelection())
      return;
   saveUndo();
   UTF8 *text = mTextBuffer.copyRangeToNewUTF8(U32(mBlockStart), U32(mBlockEnd - mBlockStart));
   Platform::setClipboard(text);
   memoryFree(text);
   if (cut)
      deleteSelection();
   // A plain copy ends the selection as well; after a cut it is already gone.
   dropSelection();
}

void GuiTextEditCtrl::pasteFromClipboard()
{
   const char *clipboard = Platform::getClipboard();
   if (!hasText(clipboard))
      return;
   // Saved before the selection goes, so one undo brings back both the old text and the selected
   // block.
   saveUndo();
   deleteSelection();
   UTF16StringBuffer pasted(clipboard);
   const S32 length = S32(mTextBuffer.getLength());
   // Room is counted after the selection is gone, so its units can be used again: a full text of
   // 10 with 4 selected takes 4 new units.
   const S32 room = mMaxLength - length;
   if (room <= 0)
      return;
   U32 count = pasted.getLength();
   // A paste that is too long is cut to the room left, and one unit shorter if the cut would split
   // a pair.
   if (count > U32(room))
      count = wholeUnits(pasted.getUTF16(), U32(room));
   if (mCursor >= length)
      mTextBuffer.appendUnits(pasted.getUTF16(), count);
   else
      mTextBuffer.insertUnits(U32(mCursor), pasted.getUTF16(), count);
   mCursor += S32(count);
}

void GuiTextEditCtrl::storeHistory(bool reset)
{
   // A password editor keeps no history: Up would show the password again.
   if (mHistorySize <= 0 || mPasswordText)
      return;
   // With no line stored yet, the reference merely binds to the buffer; the first test below
   // already makes differs true.
   const UTF16StringBuffer &newest = mHistoryLast >= 0 ? mHistory[mHistoryLast] : mTextBuffer;
   const bool differs = mHistoryLast < 0 || newest.getLength() != mTextBuffer.getLength() ||
                        std::char_traits<UTF16>::compare(newest.getUTF16(), mTextBuffer.getUTF16(),
                                                         mTextBuffer.getLength()) != 0;
   if (differs)
   {
      if (mHistoryLast == mHistorySize - 1)
      {
         // A full history loses its oldest line and gains an empty slot, so its size stays the
         // same. The index moves down with the lines and keeps pointing at the same one.
         mHistory.erase(mHistory.begin());
         mHistory.emplace_back();
         if (mHistoryIndex > 0)
            mHistoryIndex--;
      }
      else
         mHistoryLast++;
      const U32 count = wholeUnits(mTextBuffer.getUTF16(), std::min<U32>(mTextBuffer.getLength(), HistoryLineUnits));
      mHistory[mHistoryLast].setUTF8("");
      mHistory[mHistoryLast].appendUnits(mTextBuffer.getUTF16(), count);
   }
   // The index rests one past the newest line, so the next step back lands on that line.
   if (reset)
      mHistoryIndex = mHistoryLast + 1;
}

void GuiTextEditCtrl::historyBack()
{
   if (mChanged)
   {
      storeHistory(false);
      mChanged = false;
   }
   mHistoryIndex--;
   if (mHistoryIndex < 0)
   {
      // At the oldest line the index stays at 0 and the text is left alone.
      mHistoryIndex = 0;
      return;
   }
   if (mHistoryIndex <= mHistoryLast)
      setTextUTF16(mHistory[mHistoryIndex].getUTF16());
}

void GuiTextEditCtrl::historyForward()
{
   if (mChanged)
   {
      storeHistory(false);
      mChanged = false;
   }
   mHistoryIndex++;
   if (mHistoryIndex > mHistoryLast)
   {
      // Going forward past the newest line empties the editor. The index is held one past the end,
      // however often the key is pressed, so a single step back shows the newest line.
      mHistoryIndex = mHistoryLast + 1;
      setText("");
      return;
   }
   setTextUTF16(mHistory[mHistoryIndex].getUTF16());
}

// --- Keys ------------------------------------------------------------------------

bool GuiTextEditCtrl::onKeyDown(const GuiEventInfo &event)
{
   if (!mActive)
      return false;
   invalidate();
   // Backspace is taken ahead of the modifier tables, so Shift or Ctrl held with it makes no
   // difference.
   if (event.keyCode == KEY_BACKSPACE)
      return handleBackspace();
   const bool shift = (event.modifier & ShiftBits) != 0;
   // Shift wins when both are held, so Ctrl+Shift combinations use the Shift table.
   const bool ctrl = !shift && (event.modifier & CtrlBits) != 0;
   return handleKey(event, shift, ctrl);
}

bool GuiTextEditCtrl::handleKey(const GuiEventInfo &event, bool shift, bool ctrl)
{
   const S32 length = S32(mTextBuffer.getLength());
   if (shift)
   {
      switch (event.keyCode)
      {
      case KEY_END:
         mBlockStart = mCursor;
         mBlockEnd = length;
         mCursor = length;
         return true;
      case KEY_HOME:
         mBlockStart = 0;
         mBlockEnd = mCursor;
         mCursor = 0;
         return true;
      case KEY_LEFT:
         if (mCursor > 0)
         {
            // The caret sits at one end of the block, and which end decides whether a step shrinks
            // or grows it. With block 2..5 and the caret at 5, Shift+Left gives 2..4.
            if (mCursor == mBlockEnd)
            {
               mCursor--;
               mBlockEnd--;
               if (mBlockEnd == mBlockStart)
                  dropSelection();
            }
            else
            {
               // Without a block, the caret's old place becomes the right end: from 3, Shift+Left
               // selects 2..3.
               if (!hasSelection())
                  mBlockEnd = mCursor;
               mCursor--;
               mBlockStart = mCursor;
            }
         }
         return true;
      case KEY_RIGHT:
         if (mCursor < length)
         {
            // The mirror case: with block 2..5 and the caret at 2, Shift+Right gives 3..5. The
            // selection test keeps an empty block from being shrunk.
            if (mCursor == mBlockStart && hasSelection())
            {
               mCursor++;
               mBlockStart++;
               if (mBlockStart == mBlockEnd)
                  dropSelection();
            }
            else
            {
               if (!hasSelection())
                  mBlockStart = mBlockEnd = mCursor;
               mBlockEnd++;
               mCursor++;
            }
         }
         return true;
      case KEY_TAB:
         return tabKey(true, event);
      default:
         break;
      }
   }
   else if (ctrl)
   {
      // The letter keys are rewritten as plain keys and sent through this method again, with the
      // modifier cleared so that handlers further on see no Ctrl.
      GuiEventInfo plain = event;
      plain.modifier = 0;
      switch (event.keyCode)
      {
      case KEY_A: plain.keyCode = KEY_HOME; return handleKey(plain, false, false);
      case KEY_E: plain.keyCode = KEY_END; return handleKey(plain, false, false);
      case KEY_B: plain.keyCode = KEY_LEFT; return handleKey(plain, false, false);
      case KEY_F: plain.keyCode = KEY_RIGHT; return handleKey(plain, false, false);
      case KEY_P: plain.keyCode = KEY_UP; return handleKey(plain, false, false);
      case KEY_N: plain.keyCode = KEY_DOWN; return handleKey(plain, false, false);
      case KEY_D: return handleDelete();
      case KEY_U:
      case KEY_DELETE:
         return handleClear();
      case KEY_C:
         copyToClipboard(false);
         return true;
      case KEY_X:
         copyToClipboard(true);
         return true;
      case KEY_V:
         pasteFromClipboard();
         runEditCommand();
         return true;
      case KEY_Z:
         // Also during a mouse drag: undo, never the clear of Ctrl+U.
         swapUndo();
         return true;
      default:
         break;
      }
   }
   else
   {
      switch (event.keyCode)
      {
      case KEY_HOME:
         mCursor = 0;
         dropSelection();
         return true;
      case KEY_END:
         mCursor = length;
         dropSelection();
         return true;
      case KEY_LEFT:
         // The step starts from the caret, not from the edge of the block that is dropped.
         dropSelection();
         if (mCursor > 0)
            mCursor--;
         return true;
      case KEY_RIGHT:
         dropSelection();
         if (mCursor < length)
            mCursor++;
         return true;
      case KEY_UP:
         historyBack();
         return true;
      case KEY_DOWN:
         historyForward();
         return true;
      case KEY_INSERT:
         mInsertOn = !mInsertOn;
         return true;
      case KEY_DELETE:
         return handleDelete();
      case KEY_RETURN:
      case KEY_NUMPADENTER:
         return handleReturn();
      case KEY_ESCAPE:
         if (hasText(mEscapeCommand))
         {
            // The script may delete the editor, so nothing but the return follows.
            Con::evaluateText(mEscapeCommand);
            return true;
         }
         return passToParent(event);
      case KEY_TAB:
         return tabKey(false, event);
      default:
         break;
      }
   }

   // Keys the modifier's table does not list.
   switch (event.keyCode)
   {
   case KEY_TAB:
      // Only Ctrl+Tab gets here, since the Shift and plain tables return for Tab themselves.
      return tabKey(false, event);
   case KEY_ESCAPE:
   case KEY_UP:
   case KEY_DOWN:
      return passToParent(event);
   default:
      return handleCharacter(event);
   }
}

bool GuiTextEditCtrl::tabKey(bool backward, const GuiEventInfo &event)
{
   if (!mTabComplete)
      return passToParent(event);
   // The script method receives "1" for Shift+Tab and "0" for Tab.
   Con::callMethod(this, 2, "onTabComplete", backward ? "1" : "0");
   return true;
}

bool GuiTextEditCtrl::handleBackspace()
{
   saveUndo();
   if (hasSelection())
      deleteSelection();
   else if (mCursor > 0)
   {
      // Both halves of a character above U+FFFF go together.
      const S32 count = mCursor > 1 && isLowSurrogate(mTextBuffer.unitAt(U32(mCursor - 1))) &&
                              isHighSurrogate(mTextBuffer.unitAt(U32(mCursor - 2)))
                           ? 2
                           : 1;
      // With the caret at 5 behind a pair, units 3 and 4 go and the caret ends at 3.
      mTextBuffer.removeRange(U32(mCursor - count), U32(count));
      mCursor -= count;
   }
   else
      return true;
   // Not reached when the caret stood at 0 without a selection: nothing changed, so no command
   // runs.
   mChanged = true;
   // The result can be ignored, because no member is touched afterwards.
   runEditCommand();
   return true;
}

bool GuiTextEditCtrl::handleDelete()
{
   saveUndo();
   if (hasSelection())
   {
      mChanged = true;
      deleteSelection();
      runEditCommand();
   }
   else if (mCursor < S32(mTextBuffer.getLength()))
   {
      mChanged = true;
      mTextBuffer.removeRange(U32(mCursor), 1);
      runEditCommand();
   }
   return true;
}

bool GuiTextEditCtrl::handleClear()
{
   saveUndo();
   mTextBuffer.setUTF8("");
   mCursor = 0;
   dropSelection();
   runEditCommand();
   return true;
}

bool GuiTextEditCtrl::handleReturn()
{
   const SimObjectId id = getId();
   // Read once at the start, so the focus step here and the tab step at the end act on the same
   // answer even if a script changes the profile.
   const bool returnTab = mProfile && mProfile->mReturnTab;
   if (returnTab)
      focusLost();
   if (!stillHere(id, this))
      return true;
   // Stored ahead of the scripts below, which may change the text or delete the editor.
   storeHistory(true);
   mChanged = false;
   if (hasText(mAltConsoleCommand))
   {
      Con::setVariableInt("$ThisControl", S32(id));
      Con::evaluateText(mAltConsoleCommand);
      if (!stillHere(id, this))
         return true;
   }
   if (isMethod("onReturn"))
   {
      Con::callMethod(this, 1, "onReturn");
      if (!stillHere(id, this))
         return true;
   }
   // The focus moves on last, after the scripts have run and the editor is known to exist.
   if (returnTab)
      if (GuiCanvas *canvas = getRootCanvas())
         canvas->tabNext();
   return true;
}

bool GuiTextEditCtrl::handleCharacter(const GuiEventInfo &event)
{
   // A Ctrl key that the Ctrl table does not list types nothing (it is a
   // control character, which no font draws), so accelerators still see it.
   const UTF16 character = (event.modifier & CtrlBits) ? 0 : event.ascii;
   // A character above U+FFFF comes as two units: the high one waits for
   // the low one, and the pair goes in as one character (no font check: the
   // font's characters are those up to U+FFFF).
   const UTF16 high = mPendingHighSurrogate;
   // Cleared on each call, so a high half that is not followed directly by its low half is
   // dropped.
   mPendingHighSurrogate = 0;
   if (isHighSurrogate(character))
   {
      mPendingHighSurrogate = character;
      return true;
   }
   const bool pair = high && isLowSurrogate(character);
   GFont *font = mFont.operator->();
   // A low half without its high one counts as no text, like a character the font lacks.
   // mSinkAllKeyEvents decides whether such a key ends here or goes to the parent.
   if (character == 0 || !font || (!pair && (isLowSurrogate(character) || !font->isValidChar(character))))
      return mSinkAllKeyEvents ? true : passToParent(event);

   if (mProfile->mNumbersOnly && !pair)
   {
      const bool digit = character >= '0' && character <= '9';
      // A minus is accepted only with the caret at the start; in insert mode the text must not
      // begin with one already, while typing over may replace it.
      const bool minus = character == '-' && mCursor == 0 &&
                         (!mInsertOn || mTextBuffer.unitAt(0) != '-');
      if (!digit && !minus)
      {
         playDeniedSound();
         return true;
      }
   }

   if (mProfile->mNumbersOnly && pair)
   {
      playDeniedSound();
      return true;
   }

   saveUndo();
   deleteSelection();
   const UTF16 units[2] = {high, character};
   // A single unit is read from units[1], past the unused high half.
   const UTF16 *typed = pair ? units : units + 1;
   const S32 count = pair ? 2 : 1;
   const S32 length = S32(mTextBuffer.getLength());
   // Inserting makes the text longer, so its whole length counts. Typing over only needs the new
   // character to end within the limit: a full text of 10 units with the caret at 4 still takes
   // one, as 4 + 1 <= 10.
   const bool room = mInsertOn ? length + count <= mMaxLength : mCursor + count <= mMaxLength;
   if (room)
   {
      if (mCursor >= length)
         mTextBuffer.appendUnits(typed, U32(count));
      else if (mInsertOn)
         mTextBuffer.insertUnits(U32(mCursor), typed, U32(count));
      else
      {
         // Typing over: the character under the cursor (both halves of a pair).
         const U32 over = mCursor + 1 < length && isHighSurrogate(mTextBuffer.unitAt(U32(mCursor))) &&
                                isLowSurrogate(mTextBuffer.unitAt(U32(mCursor + 1)))
                             ? 2
                             : 1;
         // Typing x over "abc" with the caret at 1 gives "axc", and the caret moves to 2.
         mTextBuffer.removeRange(U32(mCursor), over);
         mTextBuffer.insertUnits(U32(mCursor), typed, U32(count));
      }
      mCursor += count;
   }
   else
      playDeniedSound();
   mChanged = true;
   runEditCommand();
   return true;
}

// --- Focus, wake, frames ---------------------------------------------------------

void GuiTextEditCtrl::setFirstResponder()
{
   Parent::setFirstResponder();
   Platform::enableInputMethod();
}

void GuiTextEditCtrl::focusLost()
{
   const SimObjectId id = getId();
   Platform::disableInputMethod();
   // The line goes into the history as typed, before the validation scripts can change it.
   storeHistory(true);
   forceValidateText();
   // forceValidateText does not report a deletion, so it is checked here before the next member is
   // read.
   if (!stillHere(id, this))
      return;
   if (isMethod("onValidate"))
   {
      Con::callMethod(this, 1, "onValidate");
      if (!stillHere(id, this))
         return;
   }
   invalidate();
}

bool GuiTextEditCtrl::onWake()
{
   if (!Parent::onWake())
      return false;
   // The count is shared by all editors: the first to wake finds 0 and turns the input method on,
   // later ones only add to the count.
   if (sEditorsAwake++ == 0)
      Platform::enableInputMethod();
   return true;
}

void GuiTextEditCtrl::onSleep()
{
   Parent::onSleep();
   // The test for a positive count keeps it from going below 0; the input method is turned off
   // when the last awake editor sleeps.
   if (sEditorsAwake > 0 && --sEditorsAwake == 0)
      Platform::disableInputMethod();
}

void GuiTextEditCtrl::onParentResized(const Point2I &oldParentExtent, const Point2I &newParentExtent)
{
   Parent::onParentResized(oldParentExtent, newParentExtent);
   // Another width can move the start of aligned text, so the next drawn frame sets the origin
   // afresh.
   mTextOffsetReset = true;
}

void GuiTextEditCtrl::beforeRender()
{
   // The editor does not follow its variable from frame to frame.
   if (!isFirstResponder())
      return;
   mNumFramesElapsed++;
   const U32 now = Platform::getVirtualMilliseconds();
   // Both more than 500 ms and more than 3 frames must have passed. At 5 frames a second the
   // fourth frame comes after 800 ms, so the caret blinks more slowly there. The unsigned
   // subtraction stays right when the clock wraps.
   if (now - mTimeLastCursorFlipped > U32(CaretBlinkMs) && mNumFramesElapsed > 3)
   {
      mCursorOn = !mCursorOn;
      mTimeLastCursorFlipped = now;
      mNumFramesElapsed = 0;
      invalidate();
   }
   GuiCanvas *canvas = getRootCanvas();
   if (mDragHit)
   {
      // A drag held past an end walks the caret a step a frame.
      const S32 before = mCursor;
      // The direction is set by onMouseDragged while the pointer is past the left (-1) or right
      // (1) edge; at an end of the text the caret stops.
      if (mDragDirection == -1 && mCursor > 0)
         mCursor--;
      else if (mDragDirection == 1 && mCursor < S32(mTextBuffer.getLength()))
         mCursor++;
      if (mCursor != before)
         invalidate();
   }
   else if (canvas)
   {
      // The caret's next flip is the next frame the editor needs.
      const U32 since = now - mTimeLastCursorFlipped;
      // At 200 ms since the last flip this asks for 301 ms, which just passes the "more than 500"
      // test. A flip held back only by the frame count asks for 1.
      canvas->requestFrame(since < U32(CaretBlinkMs) ? U32(CaretBlinkMs) - since + 1 : 1);
   }
}

// --- Mouse -----------------------------------------------------------------------

S32 GuiTextEditCtrl::displayAdvance(U32 index)
{
   GFont *font = mFont.operator->();
   if (!font)
      return 0;
   // Every hidden unit has the width of the mask, so hit tests and caret agree with what is drawn.
   if (mPasswordText)
      return font->measure(mPasswordMask);
   const UTF16 unit = mTextBuffer.unitAt(index);
   // A unit that the font lacks takes up no width.
   return font->isValidChar(unit) ? font->getCharInfo(unit).xIncrement : 0;
}

S32 GuiTextEditCtrl::displayWidth(U32 count)
{
   GFont *font = mFont.operator->();
   if (!font || count == 0)
      return 0;
   // Three hidden units with a 7-pixel mask give 21.
   if (mPasswordText)
      return S32(count) * font->measure(mPasswordMask);
   return font->measureN16(mTextBuffer.getUTF16(), count);
}

// Returns a buffer index from 0 to the length, or -1 and -2 for a point past the left and right
// edges. The callers must sort out the two negatives: a click turns them into the ends of the
// text, a drag into a walking direction.
S32 GuiTextEditCtrl::positionAt(const Point2I &canvasPoint)
{
   const S32 x = canvasPoint.x - toGlobal(Point2I(0, 0)).x;
   invalidate();
   if (x < 0)
      return -1;
   if (x >= mBounds.extent.x)
      return -2;
   const U32 length = mTextBuffer.getLength();
   if (length == 0)
      return 0;
   // The mask is hit-tested as it is drawn: its whole width per character.
   // Before the first frame the text starts at the left margin.
   const S32 margin = mProfile && mProfile->mTextOffset.x != 0 ? mProfile->mTextOffset.x : 3;
   // The origin is in canvas coordinates, so the loop compares with the canvas point, not with the
   // local x.
   S32 right = mTextOffsetReset ? toGlobal(Point2I(0, 0)).x + margin : mTextOffsetX;
   for (U32 i = 0; i < length; i++)
   {
      right += displayAdvance(i);
      // The first character whose right edge lies beyond the point is hit: with 8-pixel advances
      // from 100, x = 117 passes 108 and 116 and gives index 2.
      if (right > canvasPoint.x)
         return S32(i);
   }
   return S32(length);
}

void GuiTextEditCtrl::onMouseDown(const GuiEventInfo &event)
{
   mDragHit = false;
   if (event.mouseClickCount >= 2)
      selectAllText();
   else
      dropSelection();
   const S32 position = positionAt(event.mousePoint);
   mCursor = position == -1 ? 0 : position == -2 ? S32(mTextBuffer.getLength()) : position;
   // This is the fixed end of a drag; onMouseDragged spans the block between it and the caret.
   mMouseDragStart = mCursor;
   captureMouse();
   mDragHit = true;
   setFirstResponder();
}

void GuiTextEditCtrl::onMouseDragged(const GuiEventInfo &event)
{
   const S32 position = positionAt(event.mousePoint);
   if (position == -1)
      mDragDirection = -1;
   else if (position == -2)
      mDragDirection = 1;
   else
   {
      mDragDirection = 0;
      mCursor = position;
   }
   // The ends are sorted so that dragging to the left works too: a start at 6 and the caret at 2
   // give the block 2..6.
   mBlockStart = std::max(0, std::min(mMouseDragStart, mCursor));
   mBlockEnd = std::max(mMouseDragStart, mCursor);
   if (mBlockStart == mBlockEnd)
      dropSelection();
}

void GuiTextEditCtrl::onMouseUp(const GuiEventInfo &)
{
   mDragHit = false;
   mDragDirection = 0;
   releaseMouse();
}

void GuiTextEditCtrl::cursorFor(GuiCursor *&cursor, bool &showCursor, const GuiEventInfo &event)
{
   showCursor = true;
   cursor = nullptr;
   // A cursor once found is kept; until then the search is repeated on each call and the caller
   // gets a null cursor.
   if (!mEditCursor)
      Sim::findObject("TextEditCursor", mEditCursor);
   if (!mEditCursor)
      return;
   const Point2I origin = toGlobal(Point2I(0, 0));
   const RectI area(origin, mBounds.extent);
   if (area.pointInRect(event.mousePoint))
      cursor = mEditCursor;
}

// --- Drawing -----------------------------------------------------------------------

void GuiTextEditCtrl::render(Point2I offset, const RectI &)
{
   if (!mProfile)
      return;
   const RectI rect(offset, mBounds.extent);
   if (mProfile->mOpaque)
      dgl::FillRect(rect, mProfile->mFillColor);
   if (mProfile->mBorder)
      DrawProfileBorder(rect, mProfile);
   drawText(rect, isFirstResponder());
}

void GuiTextEditCtrl::drawText(const RectI &rect, bool focused)
{
   GFont *font = mFont.operator->();
   if (!font || !mProfile)
      return;
   const S32 length = S32(mTextBuffer.getLength());
   // The widths below are measured up to the caret, so it must not lie past the text.
   if (mCursor > length)
      mCursor = length;

   UTF16StringBuffer display;
   // One whole mask per buffer unit keeps display and buffer positions in step: three units with
   // the mask "**" become six asterisks.
   if (mPasswordText)
      for (S32 i = 0; i < length; i++)
         display.appendUTF8(mPasswordMask);
   else
      display.assign(mTextBuffer);

   const Point2I textOffset = mProfile->mTextOffset;
   const S32 margin = textOffset.x != 0 ? textOffset.x : 3;
   // Centres the font height between the vertical margins: with offset 2, height 24 and a 14-pixel
   // font, the text starts 2 + (24 - 4 - 14) / 2 = 5 pixels below the top.
   mTextY = rect.point.y + textOffset.y + (rect.extent.y - 2 * textOffset.y - font->getHeight()) / 2;
   const S32 width = displayWidth(U32(length));

   S32 alignedX = rect.point.x + margin;
   const bool fits = width < rect.extent.x - margin;
   // Alignment moves the start only while the text fits; longer text is scrolled through
   // mTextOffsetX, which keeps its value from frame to frame.
   if (fits)
   {
      if (mProfile->mAlignment == GuiControlProfile::RightJustify)
         alignedX = rect.point.x + (rect.extent.x - margin - width);
      else if (mProfile->mAlignment == GuiControlProfile::CenterJustify)
         alignedX = rect.point.x + (rect.extent.x - width) / 2;
   }
   const ColorI &textColor = mActive ? mProfile->mFontColor : mProfile->mFontColorNA;

   const S32 rightEdge = rect.point.x + rect.extent.x - margin;
   if (mTextOffsetReset)
   {
      mTextOffsetX = alignedX;
      mTextOffsetReset = false;
   }
   if (fits)
      mTextOffsetX = alignedX;
   else if (mProfile->mAlignment == GuiControlProfile::RightJustify ||
            mProfile->mAlignment == GuiControlProfile::CenterJustify)
   {
      // Closes the gap that shortened text would leave at the right: origin -20, width 100 and
      // right edge 85 move the origin to -15.
      if (mTextOffsetX + width < rightEdge)
         mTextOffsetX = rightEdge - width;
   }

   Point2I caretTop, caretBottom;
   if (focused)
   {
      const S32 cursorX = displayWidth(U32(mCursor));
      // Behind the last unit there is no character to keep in view, so the margin is reserved
      // instead.
      const S32 cursorWidth = mCursor < length ? displayAdvance(U32(mCursor)) : margin;
      const S32 quarter = rect.extent.x / 4;
      if (mTextOffsetX + cursorX + cursorWidth >= rightEdge)
      {
         // Scrolling goes by a quarter of the control's width, so not every key moves the text. At
         // a width of 200 that is 50 pixels; with the caret less than 50 from the text's end, the
         // end is set on the right edge.
         if (cursorX + quarter > width)
            mTextOffsetX = rightEdge - width;
         else
            mTextOffsetX -= quarter;
      }
      else if (mTextOffsetX + cursorX < rect.point.x + margin)
      {
         // Less than a quarter from the start, the text returns to its left margin, so no gap
         // opens before it.
         if (cursorX - quarter < 0)
            mTextOffsetX = rect.point.x + margin;
         else
            mTextOffsetX += quarter;
      }
      const S32 caretX = mTextOffsetX + cursorX;
      // When the font is as tall as the control or taller, the caret is limited to the control's
      // height.
      if (font->getHeight() < rect.extent.y)
      {
         caretTop.set(caretX, mTextY);
         caretBottom.set(caretX, mTextY + font->getHeight());
      }
      else
      {
         caretTop.set(caretX, rect.point.y);
         caretBottom.set(caretX, rect.point.y + rect.extent.y);
      }
   }
   else
      dropSelection();

   // A block that reaches outside the text would make the drawing below read past the display
   // units.
   if (mBlockStart > length || mBlockEnd > length || mBlockStart > mBlockEnd)
      dropSelection();

   // Before the selection, the selection over its box, after it.
   const UTF16 *units = display.getUTF16();
   // Scales buffer positions to display units: with a two-unit mask, position 3 starts at unit 6.
   const U32 maskUnits = mPasswordText ? UTF16StringBuffer(mPasswordMask).getLength() : 1;
   // The pen is taken by reference and moved on by the width drawn, so parts drawn from left to
   // right join up.
   auto drawPart = [&](Point2I &pen, S32 from, S32 to) {
      const U32 start = U32(from) * maskUnits, count = U32(to - from) * maskUnits;
      dgl::DrawText(font, pen, units + start, count, mProfile->mFontColors, 9);
      pen.x += font->measureN16(units + start, count);
   };
   Point2I pen(mTextOffsetX, mTextY);
   dgl::SetBitmapTint(textColor.toColorF());
   if (mBlockStart > 0)
      drawPart(pen, 0, mBlockStart);
   S32 after = 0;
   if (hasSelection())
   {
      const U32 start = U32(mBlockStart) * maskUnits, count = U32(mBlockEnd - mBlockStart) * maskUnits;
      const S32 selectionWidth = font->measureN16(units + start, count);
      // The box comes before its text, which it would otherwise cover.
      dgl::FillRect(RectI(pen.x, rect.point.y, selectionWidth, rect.extent.y - 1), mProfile->mFillColorHL);
      dgl::SetBitmapTint(mProfile->mFontColorHL.toColorF());
      drawPart(pen, mBlockStart, mBlockEnd);
      // The tint stays set for later drawing, so it is put back for the text after the selection.
      dgl::SetBitmapTint(textColor.toColorF());
      after = mBlockEnd;
   }
   if (after < length)
      drawPart(pen, after, length);

   // Drawn last, so that neither the highlight nor the text covers the caret.
   if (focused && mCursorOn)
      dgl::DrawLine(caretTop, caretBottom, mProfile->mCursorColor);
}

// --- Script methods --------------------------------------------------------------

ConsoleMethod(GuiTextEditCtrl, getText, const char *, 2, 2, "textEditCtrl.getText()")
{
   char *buffer = Con::allocReturnBuffer(GuiTextEditCtrl::GetTextBytes);
   // The same constant sizes the buffer and limits the copy; longer text is cut to whole
   // characters.
   object->getEditText(buffer, GuiTextEditCtrl::GetTextBytes);
   return buffer;
}

ConsoleMethod(GuiTextEditCtrl, getCursorPos, S32, 2, 2, "textEditCtrl.getCursorPos()")
{
   return object->getCursorPos();
}

ConsoleMethod(GuiTextEditCtrl, setCursorPos, void, 3, 3, "textEditCtrl.setCursorPos( newPos )")
{
   // Text that is no number gives 0 and so puts the caret at the start; the method clamps values
   // outside the text.
   object->setCursorPos(std::atoi(argv[2]));
}

ConsoleMethod(GuiTextEditCtrl, selectAllText, void, 2, 2, "textEditCtrl.selectAllText()")
{
   object->selectAllText();
}

ConsoleMethod(GuiTextEditCtrl, forceValidateText, void, 2, 2, "textEditCtrl.forceValidateText()")
{
   object->forceValidateText();
}
