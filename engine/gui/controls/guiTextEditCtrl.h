// GuiTextEditCtrl: the single-line text editor of the GUI.
//
// The text lives in a UTF-16 buffer with a cursor, a selection (block start
// up to block end; block end 0 means none), insert or overwrite mode, one
// level of undo, a line history browsed with Up and Down, the clipboard, a
// password mask, numbers-only input and horizontal scrolling. Edits run
// "Command" (then write "Variable"); Return runs "AltCommand" and script
// "onReturn"; focus loss runs "validate" and "onValidate"; Escape runs
// "escapeCommand". Invariants a caller must know:
// - Keys are handled only while the control is active and first responder.
// - Positions count UTF-16 units; nothing ever cuts between the two units of
//   a surrogate pair (paste at maxLength, getText's 1024 bytes, history).
// - A password editor keeps no history and never puts text on the clipboard.
// - Any script the control runs may delete it: after each one the control
//   checks that it still exists before it goes on.
#pragma once
#include "core/utf16StringBuffer.h"
#include "gui/controls/guiTextCtrl.h"

#include <string>
#include <vector>

class AudioProfile;
class GuiCursor;

class GuiTextEditCtrl : public GuiTextCtrl
{
   DeclareConsoleClass(GuiTextEditCtrl, GuiTextCtrl);

public:
   enum
   {
      /// Units of one history line (a whole line of the display text's size).
      HistoryLineUnits = 1024,
      /// Bytes of getText's result, terminator included.
      GetTextBytes = 1024,
   };

   GuiTextEditCtrl();
   ~GuiTextEditCtrl() override;
   static void declareFields();

   bool onAdd() override;
   void onStaticModified(const char *slotName) override;
   void cursorFor(GuiCursor *&cursor, bool &showCursor, const GuiEventInfo &event) override;
   void onParentResized(const Point2I &oldParentExtent, const Point2I &newParentExtent) override;
   void render(Point2I offset, const RectI &updateRect) override;
   bool onWake() override;
   void onSleep() override;
   void beforeRender() override;
   const char *getValue() override;
   void setValue(const char *value) override;
   void onMouseUp(const GuiEventInfo &event) override;
   void onMouseDown(const GuiEventInfo &event) override;
   void onMouseDragged(const GuiEventInfo &event) override;
   using GuiTextCtrl::setFirstResponder;
   void setFirstResponder() override;
   void focusLost() override;
   bool onKeyDown(const GuiEventInfo &event) override;
   using GuiTextCtrl::setText;
   void setText(const char *text) override;

   virtual void setTextUTF16(const UTF16 *text);
   /// Text, selection and caret inside the rectangle (canvas coordinates).
   virtual void drawText(const RectI &rect, bool focused);

   /// Cut to 0..length; repaints when the cursor moves.
   void setCursorPos(S32 position);
   S32 getCursorPos() const { return mCursor; }
   void selectAllText();
   void forceValidateText();
   /// The text as UTF-8 into destination (size bytes with the terminator),
   /// never ending inside a character.
   void getEditText(char *destination, U32 size) const;
   U32 getTextLength() const { return mTextBuffer.getLength(); }
   S32 getBlockStart() const { return mBlockStart; }
   S32 getBlockEnd() const { return mBlockEnd; }
   bool isInsertMode() const { return mInsertOn; }
   /// The history lines, oldest first (UTF-8).
   std::vector<std::string> historyLines() const;

   /// Index of the character under a canvas point: -1 left of the control,
   /// -2 at or past its right edge.
   S32 positionAt(const Point2I &canvasPoint);

protected:
   /// Runs "Command" with "$ThisControl", then writes "Variable"; false when
   /// the command deleted the control.
   bool runEditCommand();
   void playDeniedSound();
   void saveUndo();
   void swapUndo();
   void copyToClipboard(bool cut);
   void pasteFromClipboard();
   void storeHistory(bool reset);
   /// Static, so that it never touches a control a script deleted.
   static bool stillHere(SimObjectId id, const GuiTextEditCtrl *self);
   /// Deletes the selection, if any, and puts the cursor at its start.
   void deleteSelection();
   bool hasSelection() const { return mBlockEnd > 0; }
   void dropSelection() { mBlockStart = mBlockEnd = 0; }

   InternedString mValidateCommand;
   InternedString mEscapeCommand;
   S32 mHistorySize;
   bool mPasswordText;
   bool mTabComplete;
   AudioProfile *mDeniedSound;
   bool mSinkAllKeyEvents;
   InternedString mPasswordMask;

   UTF16StringBuffer mTextBuffer;
   S32 mCursor;
   S32 mBlockStart;
   S32 mBlockEnd;
   bool mInsertOn;
   bool mChanged;

   UTF16StringBuffer mUndoText;
   S32 mUndoBlockStart;
   S32 mUndoBlockEnd;
   S32 mUndoCursor;

   std::vector<UTF16StringBuffer> mHistory;
   S32 mHistoryLast;
   S32 mHistoryIndex;

   bool mCursorOn;
   S32 mNumFramesElapsed;
   U32 mTimeLastCursorFlipped;

   bool mDragHit;
   S32 mMouseDragStart;
   S32 mDragDirection;

   S32 mTextOffsetX;
   S32 mTextY;
   bool mTextOffsetReset;

   GuiCursor *mEditCursor;
   /// The high half of a character above U+FFFF, typed before its low half
   /// (0 while none waits).
   UTF16 mPendingHighSurrogate;

private:
   bool handleKey(const GuiEventInfo &event, bool shift, bool ctrl);
   bool handleCharacter(const GuiEventInfo &event);
   bool handleReturn();
   bool handleBackspace();
   bool handleDelete();
   bool handleClear();
   void historyBack();
   void historyForward();
   bool passToParent(const GuiEventInfo &event) { return GuiControl::onKeyDown(event); }
   bool tabKey(bool backward, const GuiEventInfo &event);
   /// Width of the display form of units [0, count): the mask per character
   /// in password mode.
   S32 displayWidth(U32 count);
   /// The displayed advance of the unit at index (mask width when password).
   S32 displayAdvance(U32 index);

   static S32 sEditorsAwake;
};
