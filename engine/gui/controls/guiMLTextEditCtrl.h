// GuiMLTextEditCtrl: the editable rich text control. The user types CrelixML
// as plain characters (tags take effect at the next layout), deletes, moves
// the caret with the arrows, Home and End, cuts, copies and pastes through
// the desktop clipboard, and may leave with Escape through escapeCommand.
//
// Invariants a caller must know:
// - maxChars counts UTF-16 units and includes a terminator: maxChars 5
//   holds 4 characters. Input past it is cut at a whole character (or
//   refused, with deniedSound).
// - Pastes lose NUL and stop at whole characters; no edit or caret move
//   ever leaves half of a surrogate pair.
// - The control is never shorter than its parent, so a surrounding scroll
//   control is filled and clicks anywhere in it reach the text.
// - escapeCommand may delete the control: nothing touches it after.
#pragma once
#include "gui/controls/guiMLTextCtrl.h"

class GuiMLTextEditCtrl : public GuiMLTextCtrl
{
   DeclareConsoleClass(GuiMLTextEditCtrl, GuiMLTextCtrl);

public:
   GuiMLTextEditCtrl();
   static void declareFields();

   void resize(const Point2I &newPosition, const Point2I &newExtent) override;
   void render(Point2I offset, const RectI &updateRect) override;
   bool onKeyDown(const GuiEventInfo &event) override;

   /// Inserts up to byteCount bytes of UTF-8 at a unit position, as many
   /// whole characters as maxChars allows; false (and the denied sound) when
   /// none could go in. A cursor at or after the position moves on.
   bool insertText(const char *text, U32 byteCount, U32 position);
   /// Removes units start up to (not including) end; a cursor in the
   /// range goes to start, one after it moves back.
   void deleteRange(U32 start, U32 end);
   void deleteSelection();
   /// Selects units start up to (not including) end, the cursor at end.
   void selectRange(U32 start, U32 end);

private:
   void removeAtCaret(const GuiEventInfo &event);
   void moveCaret(const GuiEventInfo &event);
   void playDenied();
   // Positions one character before or after a unit position.
   U32 previousCharacter(U32 position) const;
   U32 nextCharacter(U32 position) const;

   InternedString mEscapeCommand;
};
