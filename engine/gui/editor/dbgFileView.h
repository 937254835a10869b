// DbgFileView: one script source file as a list of lines, for the script
// debugger's window. It marks the lines where a breakpoint may go ("-") and
// those that hold one ("#"), an arrow ("=>") at the line where execution
// stopped, lets a margin click ask for a breakpoint, selects text in a line,
// searches the file and reports the variable under the mouse.
//
// It speaks only to script: the debugger window's scripts (which talk to the
// engine being debugged) feed it break positions and the current line by
// method, and it answers through callbacks on itself ("onSetBreakPoint",
// "onRemoveBreakPoint", "onSetWatch", "onSelect") and the script function
// "DbgSetCursorWatch" (called only when script defines it).
//
// Invariants a caller must know:
// - One column; row n is line n + 1 of the file. Tabs are three blanks and
//   carriage returns are dropped when the file is read.
// - A file stays loaded until another one opens: opening the file shown
//   again reads nothing.
// - Character ranges [start, end) index a line's text; -1, -1 is none. Lines
//   of any length are measured and searched in place, never copied.
// - The find text keeps at most MaxFindText characters.
// - Main thread only.
#pragma once
#include "core/stringTable.h"
#include "core/tVector.h"
#include "gui/controls/guiArrayCtrl.h"

class DbgFileView : public GuiArrayCtrl
{
   DeclareConsoleClass(DbgFileView, GuiArrayCtrl);

public:
   enum
   {
      MaxFindText = 255,
      MaxVariableText = 255,
      TextLeft = 44,       ///< a row's text starts this far right of the cell
      MarginWidth = 12,    ///< a click at or left of this is in the margin
   };

   struct FileLine
   {
      bool breakPosition;
      bool breakOnLine;
      char *text;   ///< owned
   };

   DbgFileView();
   ~DbgFileView() override;

   bool openFile(const char *fileName);
   void clearBreakPositions();
   void setBreakPosition(U32 line);
   void setBreakPointStatus(U32 line, bool set);
   void setCurrentLine(S32 lineNumber, bool setCurrentLine);
   /// "file\tline" of where execution stopped ("\t-1" before any stop).
   const char *getCurrentLine(char *buffer, U32 size) const;
   bool findString(const char *text);
   /// Scrolls a scrolling parent so the 1-based line shows, then selects it.
   void scrollToLine(S32 lineNumber);

   U32 getLineCount() const { return mFileView.size(); }
   const FileLine &getLine(U32 index) const { return mFileView[index]; }
   InternedString getFileName() const { return mFileName; }
   void getHighlight(S32 &start, S32 &end) const { start = mBlockStart; end = mBlockEnd; }
   const char *getMouseOverVariable() const { return mMouseOverVariable; }
   S32 getFindLine() const { return mFindLineNumber; }

   /// The first character of text whose prefix (up to and including it) is
   /// wider than x in the font; -1 for an empty text or x beyond it.
   static S32 findMouseOverChar(GFont *font, const char *text, S32 x);
   /// The variable ("$" or "%" and identifier characters) that holds the
   /// character at index pos of text: its range, or false.
   static bool findVariableAt(const char *text, S32 pos, S32 &start, S32 &end);
   /// Splits file text into lines as open does: tabs widened, carriage
   /// returns dropped; a last piece without a line end counts when not empty.
   static void splitLines(const char *text, U32 size, Vector<FileLine> &lines);
   static void freeLines(Vector<FileLine> &lines);

   // GuiControl and GuiArrayCtrl operations.
   bool onWake() override;
   void beforeRender() override;
   void onMouseUp(const GuiEventInfo &event) override;
   void onMouseDown(const GuiEventInfo &event) override;
   void onMouseDragged(const GuiEventInfo &event) override;
   void drawCell(Point2I offset, Point2I cell, bool selected, bool mouseOver) override;

private:
   void adjustCellSize();
   void findMouseOverVariable();

   Vector<FileLine> mFileView;
   InternedString mFileName;
   InternedString mPCFileName;
   S32 mPCCurrentLine;
   bool mbMouseDragging;
   S32 mMouseDownChar;
   S32 mBlockStart;
   S32 mBlockEnd;
   char mMouseOverVariable[MaxVariableText + 1];
   S32 mMouseVarStart;
   S32 mMouseVarEnd;
   char mFindString[MaxFindText + 1];
   S32 mFindLineNumber;
   bool mCursorWatchCleared;   ///< the last watch call gave the empty text
};
