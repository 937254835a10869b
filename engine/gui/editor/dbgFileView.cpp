/*
 * Shows a source file as a one-column grid for the script debugger, with break marks, the halted
 * line, a text selection and a watch on the variable under the mouse. openFile reads the file and
 * splits it into lines owned by mFileView; adjustCellSize then sizes the grid, and drawCell paints
 * a row. beforeRender looks up the variable under the cursor each frame, and onMouseDown reuses
 * that result on a double click. The selected row and the block from mBlockStart to mBlockEnd
 * together form the selection, shared by searching, dragging and drawing. Lines are numbered from
 * 1 towards scripts and from 0 inside.
 */
#include "gui/editor/dbgFileView.h"

#include "console/console.h"
#include "console/simBase.h"
#include "core/resManager.h"
#include "core/stream.h"
#include "dgl/dgl.h"
#include "gui/containers/guiScrollCtrl.h"
#include "gui/core/guiCanvas.h"
#include "platform/platformMemory.h"
#include "platform/platformString.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

ImplementConsoleClass(DbgFileView);

namespace
{
   // The colon lets a name with a namespace, such as $foo::bar, count as one word. The cast keeps
   // bytes above 127 from turning negative.
   bool isIdentifierChar(char c) { return charIsAlnum(U8(c)) || c == '_' || c == ':'; }

   // A line with tabs (three blanks each), carriage returns (dropped) or 0
   // bytes (a 0 would end the line early: it shows as a blank).
   char *expandLine(const char *from, U32 length)
   {
      U32 tabs = 0;
      for (U32 i = 0; i < length; i++)
         tabs += from[i] == '\t';
      // A tab grows from one byte to three, so it needs two extra: "a", tab, "b" takes 3 + 2 + 1 =
      // 6 bytes with the end mark. Dropped carriage returns merely leave some room unused.
      char *copy = static_cast<char *>(memoryAlloc(length + 2 * tabs + 1, true));
      char *out = copy;
      for (U32 i = 0; i < length; i++)
      {
         const char c = from[i];
         if (c == '\t')
         {
            *out++ = ' ';
            *out++ = ' ';
            *out++ = ' ';
         }
         else if (c == 0)
            *out++ = ' ';
         else if (c != '\r')
            *out++ = c;
      }
      *out = 0;
      return copy;
   }

   // 'A'-'Z' folded to lower case, as the search's comparison folds them.
   char foldCase(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

   // The first index from pos below limit holding the (folded) character in
   // either case, or -1.
   size_t nextCandidate(const char *text, size_t pos, size_t limit, char folded)
   {
      if (pos >= limit)
         return size_t(-1);
      const void *lower = std::memchr(text + pos, folded, limit - pos);
      // A character that is no letter has no second form, and the second search is skipped.
      const char upper = folded >= 'a' && folded <= 'z' ? char(folded - 'a' + 'A') : folded;
      const void *other = upper != folded ? std::memchr(text + pos, upper, limit - pos) : nullptr;
      const char *hit = static_cast<const char *>(lower);
      // Both searches ran over the same range, so the nearer hit is the lower address.
      if (other && (!hit || other < static_cast<const void *>(hit)))
         hit = static_cast<const char *>(other);
      return hit ? size_t(hit - text) : size_t(-1);
   }

   // The width of one character (its UTF-8 lead byte measures the whole
   // character, a continuation byte nothing).
   S32 charWidth(GFont *font, const char *at) { return font->measureN(at, 1); }
}

DbgFileView::DbgFileView()
   : mFileName(nullptr), mPCFileName(nullptr), mPCCurrentLine(-1), mbMouseDragging(false), mMouseDownChar(-1),
     mBlockStart(-1), mBlockEnd(-1), mMouseVarStart(-1), mMouseVarEnd(-1), mFindLineNumber(-1),
     mCursorWatchCleared(true)
{
   mMouseOverVariable[0] = 0;
   mFindString[0] = 0;
   mSize.set(1, 0);
   mActive = true;
}

DbgFileView::~DbgFileView() { freeLines(mFileView); }

//------------------------------------------------------------------------------
// Lines

void DbgFileView::freeLines(Vector<FileLine> &lines)
{
   // Each line owns its text, so clearing the vector without this loop would leak it.
   for (FileLine &line : lines)
      memoryFree(line.text);
   lines.clear();
}

void DbgFileView::splitLines(const char *text, U32 size, Vector<FileLine> &lines)
{
   // One more than the number of line ends, which is the most lines the text can give. It only
   // sizes the reservation: "a\nb\n" counts 3 and yields 2 lines.
   U32 count = 1;
   for (const char *at = text; (at = static_cast<const char *>(std::memchr(at, '\n', size - U32(at - text))));
        at++)
      count++;
   lines.reserve(lines.size() + count);

   U32 start = 0;
   while (start < size)
   {
      const char *from = text + start;
      const char *newline = static_cast<const char *>(std::memchr(from, '\n', size - start));
      const U32 end = newline ? U32(newline - text) : size;
      const U32 length = end - start;
      // A last piece without a line end becomes a line only when not empty.
      if (newline || length > 0)
      {
         char *copy = nullptr;
         // Most lines need no change and are copied in one go; the slower expansion is kept for
         // those with a tab, a carriage return or a 0 byte.
         if (!std::memchr(from, '\t', length) && !std::memchr(from, '\r', length) && !std::memchr(from, 0, length))
         {
            copy = static_cast<char *>(memoryAlloc(length + 1, true));
            std::memcpy(copy, from, length);
            copy[length] = 0;
         }
         else
            copy = expandLine(from, length);
         lines.pushBack(FileLine{false, false, copy});
      }
      // Steps over the line end. Without one, start becomes size + 1 and the loop ends.
      start = end + 1;
   }
}

bool DbgFileView::openFile(const char *fileName)
{
   if (!fileName || !fileName[0])
      return false;
   InternedString name = StringTable->insert(fileName, false);
   // Names in the string table are shared, so comparing pointers is enough. A file already shown
   // is not read again and keeps its break marks and selection.
   if (name == mFileName)
      return true;

   bool read = false;
   char *buffer = nullptr;
   U32 size = 0;
   if (::ResourceManager)
   {
      size = ::ResourceManager->getFileSize(fileName);
      // An empty file counts as one that cannot be opened. The upper bound keeps size + 1 from
      // wrapping to 0 in the allocation.
      if (size > 0 && size < 0xFFFFFFFFu)
      {
         buffer = static_cast<char *>(memoryAlloc(size + 1, true));
         if (Stream *stream = ::ResourceManager->openStream(fileName))
         {
            read = stream->readBytes(size, buffer);
            ::ResourceManager->closeStream(stream);
         }
      }
   }
   // Nothing of the view has changed up to here, so after a failure the previous file stays on
   // show.
   if (!read)
   {
      memoryFree(buffer);
      Con::printNormal("DbgFileView: unable to open file %s.", fileName);
      return false;
   }
   buffer[size] = 0;

   // The halted file and line are left alone, so their arrow appears again when that file is
   // reopened.
   mFileName = name;
   freeLines(mFileView);
   setCellCount(Point2I(1, 0));
   splitLines(buffer, size, mFileView);
   memoryFree(buffer);
   mFindLineNumber = -1;
   // These are character positions in the old text and would mark the wrong characters in the new
   // one.
   mBlockStart = mBlockEnd = -1;
   mMouseOverVariable[0] = 0;
   adjustCellSize();
   setCellCount(Point2I(1, S32(mFileView.size())));
   return true;
}

void DbgFileView::adjustCellSize()
{
   GFont *font = mFont.operator->();
   // Without a font nothing can be measured; onWake calls this again, so a file opened earlier
   // still gets its size.
   if (!font)
      return;
   // The font adds each character's advance: one table of the ASCII ones
   // measures a whole file without a conversion per line.
   S32 advance[128];
   advance[0] = 0;
   for (U32 c = 1; c < 128; c++)
   {
      const char one[2] = {char(c), 0};
      advance[c] = font->measureN(one, 1);
   }
   S32 width = 1;
   for (const FileLine &line : mFileView)
   {
      S32 lineWidth = 0;
      const U8 *at = reinterpret_cast<const U8 *>(line.text);
      // Stops at the end of the text or at the first byte of a character outside ASCII. In the
      // second case the partial sum is dropped and the whole line is measured by the font.
      for (; *at && *at < 128; at++)
         lineWidth += advance[*at];
      if (*at)
         lineWidth = font->measure(line.text);
      // TextLeft is the space before the text that holds the margin marks.
      width = std::max(width, lineWidth + TextLeft);
   }
   mCellSize.set(width, font->getHeight() + 2);
   setCellCount(mSize);
}

bool DbgFileView::onWake()
{
   if (!Parent::onWake())
      return false;
   mMouseOverVariable[0] = 0;
   mbMouseDragging = false;
   adjustCellSize();
   setCellCount(Point2I(1, S32(mFileView.size())));
   return true;
}

void DbgFileView::clearBreakPositions()
{
   for (FileLine &line : mFileView)
   {
      line.breakPosition = false;
      line.breakOnLine = false;
   }
}

void DbgFileView::setBreakPosition(U32 line)
{
   if (line >= 1 && line <= mFileView.size())
      mFileView[line - 1].breakPosition = true;
}

// This mark is independent of breakPosition, but a click in the margin acts only on lines that
// have breakPosition too.
void DbgFileView::setBreakPointStatus(U32 line, bool set)
{
   if (line >= 1 && line <= mFileView.size())
      mFileView[line - 1].breakOnLine = set;
}

//------------------------------------------------------------------------------
// The current line, scrolling and searching

void DbgFileView::scrollToLine(S32 lineNumber)
{
   GuiControl *parent = getParent();
   if (!parent)
      return;
   const S32 h = mCellSize.y;
   GuiScrollCtrl *scroll = dynamic_cast<GuiScrollCtrl *>(parent);
   // The position of the grid's first row relative to the visible area: scrolled down by 200 it is
   // -200.
   const S32 top = scroll ? -scroll->getScrollPosition().y : mBounds.point.y;
   const S32 parentHeight = scroll ? scroll->getContentExtent().y : parent->getExtent().y;
   // Wide: a script's line number may be the lowest integer.
   const S64 lineIndex = S64(lineNumber) - 1;
   const S64 lineTop = S64(top) + S64(h) * lineIndex;
   // The row counts as visible only when it starts at or below the top edge and ends above the
   // bottom edge; a visible row causes no scrolling.
   if (lineTop < 0 || lineTop >= parentHeight - h)
   {
      S64 newTop = std::max(S64(parentHeight) - mBounds.extent.y, S64(h) * 4 - S64(h) * lineIndex);
      newTop = std::min<S64>(newTop, 0);
      if (scroll)
         scroll->scrollTo(scroll->getScrollPosition().x, S32(-newTop));
      else
         resize(Point2I(mBounds.point.x, S32(newTop)), mBounds.extent);
   }
   // A line before the first selects no row.
   selectCell(0, lineIndex < 0 ? -1 : S32(lineIndex));
}

void DbgFileView::setCurrentLine(S32 lineNumber, bool setCurrentLine)
{
   // With the flag the line becomes the halted one and gets the arrow; without it the view merely
   // scrolls there and selects the row.
   if (setCurrentLine)
   {
      mPCFileName = mFileName;
      mPCCurrentLine = lineNumber;
      // With no block, drawCell highlights the whole row.
      mBlockStart = mBlockEnd = -1;
      // A negative line means that nothing is halted, so there is nowhere to scroll.
      if (lineNumber < 0)
         return;
   }
   scrollToLine(lineNumber);
}

const char *DbgFileView::getCurrentLine(char *buffer, U32 size) const
{
   std::snprintf(buffer, size, "%s\t%d", mPCFileName ? mPCFileName : "", mPCCurrentLine);
   return buffer;
}

bool DbgFileView::findString(const char *text)
{
   if (!text || !text[0])
      return false;
   S32 line = 0;
   // Repeating the same text, ignoring case, continues from the last match; other text starts at
   // the first line. The comparison has to come before the copy below overwrites the old text.
   if (mFindLineNumber >= 0 && strCompareNoCase(text, mFindString) == 0)
      line = mFindLineNumber;
   else
      mFindLineNumber = -1;
   strCopyN(mFindString, text, MaxFindText);
   mFindString[MaxFindText] = 0;
   // Measured on the stored text, which is cut to MaxFindText characters.
   const size_t length = std::strlen(mFindString);
   const char first = foldCase(mFindString[0]);

   for (; line < S32(mFileView.size()); line++)
   {
      const char *lineText = mFileView[U32(line)].text;
      const size_t lineLength = std::strlen(lineText);
      // Continues one character after the last match, so overlapping ones are found too: "aa" in
      // "aaa" matches at 0 and then at 1.
      size_t pos = line == mFindLineNumber && mBlockStart != -1 ? size_t(mBlockStart) + 1 : 0;
      // Adding on the left avoids an unsigned subtraction, which would wrap for a line shorter
      // than the text.
      for (; pos + length <= lineLength; pos++)
      {
         // Only where the first character stands (in either case) can the
         // text begin.
         pos = nextCandidate(lineText, pos, lineLength - length + 1, first);
         if (pos == size_t(-1))
            break;
         if (strCompareNNoCase(lineText + pos, mFindString, length) != 0)
            continue;
         mFindLineNumber = line;
         // Read before scrolling, so that stillHere can check by id whether the view survived what
         // the scroll and the selection set off. No member is touched before that check.
         const SimObjectId self = getId();
         scrollToLine(line + 1);
         if (!stillHere(self, this))
            return true;
         mBlockStart = S32(pos);
         mBlockEnd = S32(pos + length);
         return true;
      }
   }
   // The search does not wrap round at the end of the file. It forgets its place instead, so
   // asking again for the same text starts from the top.
   mBlockStart = mBlockEnd = -1;
   mFindLineNumber = -1;
   selectCell(-1, -1);
   return false;
}

//------------------------------------------------------------------------------
// Characters and variables under the mouse

S32 DbgFileView::findMouseOverChar(GFont *font, const char *text, S32 x)
{
   if (!font || !text || !text[0])
      return -1;
   S32 width = 0;
   for (S32 i = 0; text[i]; i++)
   {
      width += charWidth(font, text + i);
      // Takes the first character whose right edge lies beyond x: with widths of 8, x = 17 gives
      // index 2. A negative x gives 0 and an x past the end gives -1.
      if (width > x)
         return i;
   }
   return -1;
}

bool DbgFileView::findVariableAt(const char *text, S32 pos, S32 &start, S32 &end)
{
   if (!text || pos < 0)
      return false;
   S32 at = pos;
   // Walks back to the sign that starts the variable. That sign is no identifier character, so a
   // position right on it stops at once and works as well.
   while (at >= 0 && isIdentifierChar(text[at]))
      at--;
   if (at < 0 || (text[at] != '$' && text[at] != '%'))
      return false;
   start = at;
   // The end is one past the last character: in "x = $foo::bar;" each position from 4 to 12 gives
   // start 4 and end 13.
   end = at + 1;
   while (text[end] && isIdentifierChar(text[end]))
      end++;
   return true;
}

void DbgFileView::findMouseOverVariable()
{
   // Cleared first, so each early return below means that no variable is under the mouse.
   mMouseOverVariable[0] = 0;
   mMouseVarStart = mMouseVarEnd = -1;
   GuiCanvas *root = getRootCanvas();
   GFont *font = mFont.operator->();
   if (!root || !font || mCellSize.y <= 0)
      return;
   const Point2I local = toLocal(root->getCursorPos());
   if (local.x < 0 || local.y < 0 || local.x >= mCellSize.x)
      return;
   const S32 row = local.y / mCellSize.y;
   if (row >= S32(mFileView.size()))
      return;
   const char *text = mFileView[U32(row)].text;
   S32 start = 0, end = 0;
   if (!findVariableAt(text, findMouseOverChar(font, text, local.x - TextLeft), start, end))
      return;
   // A long name is cut for the watch text only; the start and end still cover all of it.
   const S32 kept = std::min<S32>(end - start, MaxVariableText);
   std::memcpy(mMouseOverVariable, text + start, size_t(kept));
   mMouseOverVariable[kept] = 0;
   mMouseVarStart = start;
   mMouseVarEnd = end;
}

void DbgFileView::beforeRender()
{
   Parent::beforeRender();
   invalidate();
   char old[MaxVariableText + 1];
   // Kept because the lookup overwrites the name, and the old one is needed to tell whether it
   // changed.
   std::memcpy(old, mMouseOverVariable, sizeof(old));
   findMouseOverVariable();
   // A missing script function is not called (it would complain every frame).
   if (!Con::isFunction("DbgSetCursorWatch"))
      return;
   // A variable has a value to show only while a line is halted.
   if (!mMouseOverVariable[0] || mPCCurrentLine == -1)
   {
      mCursorWatchCleared = true;
      Con::callFunction(2, "DbgSetCursorWatch", "");
   }
   // After a cleared watch the variable under the cursor counts as new: a
   // stop with the mouse already over it shows its value.
   else if (mCursorWatchCleared || strCompareNoCase(mMouseOverVariable, old) != 0)
   {
      mCursorWatchCleared = false;
      char variable[MaxVariableText + 1];
      // Scripts get a copy because they may open another file from the call, and that clears the
      // member.
      std::memcpy(variable, mMouseOverVariable, sizeof(variable));
      Con::callFunction(2, "DbgSetCursorWatch", variable);
   }
}

//------------------------------------------------------------------------------
// The mouse

void DbgFileView::onMouseDown(const GuiEventInfo &event)
{
   if (!mActive)
   {
      Parent::onMouseDown(event);
      return;
   }
   const Point2I local = toLocal(event.mousePoint);
   // The test for a negative y is needed because division rounds towards zero: -5 / 16 would give
   // row 0.
   const S32 row = local.y < 0 || mCellSize.y <= 0 ? -1 : local.y / mCellSize.y;
   if (local.x < 0 || local.x >= mCellSize.x || row < 0 || row >= S32(mFileView.size()))
   {
      Parent::onMouseDown(event);
      return;
   }
   FileLine &line = mFileView[U32(row)];
   char lineText[16];
   std::snprintf(lineText, sizeof(lineText), "%d", row + 1);
   // A click in the margin only asks the script to set or remove the break. The mark changes when
   // the script answers with setBreak or removeBreak, and the selection stays as it was.
   if (local.x <= MarginWidth)
   {
      if (line.breakPosition)
         Con::callMethod(this, 2, line.breakOnLine ? "onRemoveBreakPoint" : "onSetBreakPoint", lineText);
      return;
   }

   // The parent's handler moves the selection, so the old row has to be read before it runs.
   const S32 previous = mSelectedCell.y;
   const SimObjectId self = getId();
   Parent::onMouseDown(event);
   if (!stillHere(self, this))
      return;
   mBlockStart = mBlockEnd = -1;
   // A double click counts only when its row was already selected; the variable is the one found
   // before the last frame was drawn.
   if (event.mouseClickCount > 1 && previous == row && mMouseOverVariable[0])
   {
      mBlockStart = mMouseVarStart;
      mBlockEnd = mMouseVarEnd;
      char variable[MaxVariableText + 1];
      std::memcpy(variable, mMouseOverVariable, sizeof(variable));
      Con::callMethod(this, 2, "onSetWatch", variable);
      return;
   }
   const S32 pos = findMouseOverChar(mFont.operator->(), mFileView[U32(row)].text, local.x - TextLeft);
   // A click past the end of the text selects the row but starts no drag.
   if (pos < 0)
      return;
   captureMouse();
   setFirstResponder();
   mMouseDownChar = pos;
   mbMouseDragging = true;
}

void DbgFileView::onMouseDragged(const GuiEventInfo &event)
{
   if (!mbMouseDragging)
      return;
   // The drag stays on the row selected at the press, even when the mouse moves above or below it.
   const S32 row = mSelectedCell.y;
   if (row < 0 || row >= S32(mFileView.size()))
      return;
   const char *text = mFileView[U32(row)].text;
   const S32 pos = findMouseOverChar(mFont.operator->(), text, toLocal(event.mousePoint).x - TextLeft);
   if (pos < 0)
   {
      // Past the end of the text the block runs to one beyond its length, the largest end that
      // drawCell accepts.
      mBlockStart = mMouseDownChar;
      mBlockEnd = S32(std::strlen(text)) + 1;
   }
   else if (pos < mMouseDownChar)
   {
      // The character first pressed stays in the block in both directions: pressed at 5, a move to
      // 2 gives 2 to 6 and a move to 8 gives 5 to 9.
      mBlockStart = pos;
      mBlockEnd = mMouseDownChar + 1;
   }
   else
   {
      mBlockStart = mMouseDownChar;
      mBlockEnd = pos + 1;
   }
}

void DbgFileView::onMouseUp(const GuiEventInfo &)
{
   releaseMouse();
   mbMouseDragging = false;
}

//------------------------------------------------------------------------------
// Drawing

void DbgFileView::drawCell(Point2I offset, Point2I cell, bool selected, bool)
{
   if (cell.y < 0 || U32(cell.y) >= mFileView.size() || !mProfile)
      return;
   GFont *font = mFont.operator->();
   if (!font)
      return;
   const FileLine &line = mFileView[U32(cell.y)];
   // A set break hides the mark for a possible one, as both are drawn at the same place.
   if (line.breakOnLine)
   {
      dgl::SetBitmapTint(mProfile->mFontColorHL.toColorF());
      dgl::DrawString(font, Point2I(offset.x + 4, offset.y), "#");
   }
   else if (line.breakPosition)
   {
      dgl::SetBitmapTint(mProfile->mFontColor.toColorF());
      dgl::DrawString(font, Point2I(offset.x + 4, offset.y), "-");
   }
   // Both names come from the string table, so the pointers can be compared. The row is counted
   // from 0 and the halted line from 1.
   if (mFileName && mFileName == mPCFileName && cell.y + 1 == mPCCurrentLine)
   {
      dgl::SetBitmapTint(mProfile->mFontColorHL.toColorF());
      dgl::DrawString(font, Point2I(offset.x + 12, offset.y), "=>");
   }
   if (selected)
   {
      const S32 length = S32(std::strlen(line.text));
      // A start of -1 marks the whole row; a block that does not fit this line draws no highlight.
      if (mBlockStart == -1)
         dgl::FillRect(RectI(offset.x + TextLeft - 2, offset.y - 3, mCellSize.x + 4, mCellSize.y + 6),
                       mProfile->mFillColorHL);
      else if (mBlockStart >= 0 && mBlockStart < mBlockEnd && mBlockEnd <= length + 1)
      {
         const S32 startWidth = font->measureN(line.text, U32(mBlockStart));
         // The end may be one beyond the text and is cut before measuring. With characters 8 wide,
         // a block from 4 to 13 runs from 32 to 104 and is drawn 74 wide.
         const S32 endWidth = font->measureN(line.text, U32(std::min(mBlockEnd, length)));
         dgl::FillRect(RectI(offset.x + TextLeft + startWidth, offset.y - 3, endWidth - startWidth + 2,
                             mCellSize.y + 6),
                       mProfile->mFillColorHL);
      }
   }
   // The text comes after the highlight, which would otherwise cover it.
   dgl::SetBitmapTint((line.breakOnLine ? mProfile->mFontColorHL : mProfile->mFontColor).toColorF());
   dgl::DrawString(font, Point2I(offset.x + TextLeft, offset.y), line.text);
}

//------------------------------------------------------------------------------
// Script methods

ConsoleMethod(DbgFileView, setCurrentLine, void, 4, 4, "(int line, bool selected)Set the current highlighted line.")
{
   // The script's own arguments begin at argv[2], so a count of 4 means two of them.
   object->setCurrentLine(strToInt(argv[2]), strToBool(argv[3]));
}

ConsoleMethod(DbgFileView, getCurrentLine, const char *, 2, 2,
              "()Get the currently executing file and line, if any.\n\n@returns A string containing the file, a "
              "tab, and then the line number. Use getField() with this.")
{
   const U32 size = 1024;
   // The buffer belongs to the console, so nothing is freed here.
   char *buffer = Con::allocReturnBuffer(size);
   return object->getCurrentLine(buffer, size);
}

ConsoleMethod(DbgFileView, open, bool, 3, 3,
              "(string filename)Open a file for viewing.\n\n@note This loads the file from the local system.")
{
   return object->openFile(argv[2]);
}

ConsoleMethod(DbgFileView, clearBreakPositions, void, 2, 2, "()Clear all break points in the current file.")
{
   object->clearBreakPositions();
}

// Marks the line as one that can hold a breakpoint, shown as "-" in the margin; setBreak turns on
// the breakpoint itself, shown as "#".
ConsoleMethod(DbgFileView, setBreakPosition, void, 3, 3, "(int line)Set a breakpoint at the specified line.")
{
   object->setBreakPosition(U32(strToInt(argv[2])));
}

ConsoleMethod(DbgFileView, setBreak, void, 3, 3, "(int line)Set a breakpoint at the specified line.")
{
   object->setBreakPointStatus(U32(strToInt(argv[2])), true);
}

ConsoleMethod(DbgFileView, removeBreak, void, 3, 3, "(int line)Remove a breakpoint from the specified line.")
{
   // Only the break itself goes; the line keeps its "-" mark if it had one and can be clicked
   // again.
   object->setBreakPointStatus(U32(strToInt(argv[2])), false);
}

ConsoleMethod(DbgFileView, findString, bool, 3, 3,
              "(string findThis)Find the specified string in the currently viewed file and scroll it into view.")
{
   return object->findString(argv[2]);
}
