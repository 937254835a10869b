/*
 * Shows the lines of a MessageVector as wrapped rows of text with clickable links. Attaching
 * registers a callback through which the vector reports inserted and deleted lines, and each
 * report adds or erases one layout, so the layouts run parallel to the vector's lines. A layout
 * holds byte offsets only: links are found first, then the wrap rows, then both are merged into
 * pieces. Drawing and hit testing walk the same pieces and read the text from the vector each
 * time. Sleep ends the attachment, so a view has to be attached again after it wakes.
 */
#include "gui/game/guiMessageVectorCtrl.h"

#include "console/console.h"
#include "console/consoleTypes.h"
#include "console/simBase.h"
#include "core/unicode.h"
#include "dgl/dgl.h"
#include "dgl/gFont.h"
#include "gui/containers/guiScrollCtrl.h"
#include "gui/core/guiCanvas.h"

#include <algorithm>
#include <cstring>
#include <string>

ImplementConsoleClass(GuiMessageVectorCtrl);

namespace
{
   // Byte offsets of the characters of text (as the UTF-8 decoder steps
   // through it) and the text's length as the last entry.
   void characterOffsets(const char *text, S32 start, S32 end, std::vector<S32> &offsets)
   {
      // The entries count from the start of text, not from start. There is one more entry than
      // there are characters, so entry c + 1 is where character c ends: "abc" from 0 gives 0, 1,
      // 2, 3.
      offsets.clear();
      S32 at = start;
      while (at < end)
      {
         offsets.push_back(at);
         U32 used = 1;
         oneUTF8toUTF32(reinterpret_cast<const UTF8 *>(text + at), &used);
         // A decoder that reports no bytes used still moves on by one, so the loop ends on
         // malformed text too.
         at += S32(std::max<U32>(used, 1));
      }
      // A sequence cut off by the end may step past it; the last entry is held at end.
      offsets.push_back(std::min(at, end));
   }

   // The UTF-16 units of bytes [start, end): one per decoded character, as
   // the fonts count them.
   U32 unitsOf(const char *text, S32 start, S32 end)
   {
      U32 units = 0;
      for (S32 at = start; at < end; units++)
      {
         U32 used = 1;
         oneUTF8toUTF32(reinterpret_cast<const UTF8 *>(text + at), &used);
         at += S32(std::max<U32>(used, 1));
      }
      return units;
   }

   bool isBreakCharacter(char c) { return c == ' ' || c == '\t'; }
}

GuiMessageVectorCtrl::GuiMessageVectorCtrl()
   : mVector(nullptr), mLineSpacing(0), mLineContinuedIndex(10), mMatchColor(0, 0, 255, 255), mMaxColorIndex(9),
     mPressed(false), mPressedHit{-1, -1}, mTotalRows(0)
{
   for (InternedString &match : mAllowedMatches)
      match = StringTable->insert("");
}

GuiMessageVectorCtrl::~GuiMessageVectorCtrl()
{
   if (mVector)
      mVector->unregisterSpectator(this);
}

void GuiMessageVectorCtrl::declareFields()
{
   // allowedMatches is read when a line is laid out, so a change does not touch the lines already
   // shown. matchColor and maxColorIndex are read at every draw.
   Parent::declareFields();
   addField("lineSpacing", TypeS32, FieldOffset(mLineSpacing, GuiMessageVectorCtrl));
   addField("lineContinuedIndex", TypeS32, FieldOffset(mLineContinuedIndex, GuiMessageVectorCtrl));
   addFieldArray("allowedMatches", TypeString, FieldOffset(mAllowedMatches, GuiMessageVectorCtrl), MaxAllowedMatches);
   addField("matchColor", TypeColorI, FieldOffset(mMatchColor, GuiMessageVectorCtrl));
   addField("maxColorIndex", TypeS32, FieldOffset(mMaxColorIndex, GuiMessageVectorCtrl));
}

void GuiMessageVectorCtrl::onRemove()
{
   // A view deleted while attached stops listening before it goes.
   if (mVector)
      detach();
   Parent::onRemove();
}

GFont *GuiMessageVectorCtrl::font() const
{
   return mProfile ? mProfile->mFont.operator->() : nullptr;
}

// Drawing, hit testing and the control's height all convert rows to pixels with this value, so
// they have to keep sharing it. A missing font counts as height 0, and the result is at least 1.
S32 GuiMessageVectorCtrl::rowHeight() const
{
   GFont *f = font();
   // A negative lineSpacing may not make rows empty (rows are divided by it).
   return std::max(1, (f ? f->getHeight() : 0) + mLineSpacing);
}

bool GuiMessageVectorCtrl::onWake()
{
   if (!Parent::onWake())
      return false;
   // Without a font nothing can be measured or drawn, so the parent's wake is undone and the wake
   // reported as failed.
   if (!font())
   {
      Parent::onSleep();
      return false;
   }
   return true;
}

void GuiMessageVectorCtrl::onSleep()
{
   if (mVector)
      detach();
   Parent::onSleep();
}

void GuiMessageVectorCtrl::onParentResized(const Point2I &oldParentExtent, const Point2I &newParentExtent)
{
   Parent::onParentResized(oldParentExtent, newParentExtent);
   // Wrap positions depend on the width and are computed only in addLineLayout, so a resize goes
   // through a new attachment. The pointer is kept in a local because detach clears mVector.
   if (mVector && getExtent().x != S32(0x7fffffff))
   {
      MessageVector *vector = mVector;
      detach();
      attach(vector);
   }
}

bool GuiMessageVectorCtrl::attach(MessageVector *vector)
{
   // Asleep views are refused: layout needs the font, which onWake has checked for.
   if (!vector || !isAwake())
      return false;
   if (mVector)
   {
      Con::printWarning("GuiMessageVectorCtrl::attach: overriding attachment");
      detach();
   }
   // Set before registering, because addLineLayout ignores any report that arrives while mVector
   // is null.
   mVector = vector;
   mVector->registerSpectator(spectatorCallback, this);
   return true;
}

void GuiMessageVectorCtrl::detach()
{
   if (!mVector)
   {
      Con::printWarning("GuiMessageVectorCtrl::detach: not attached!");
      return;
   }
   mVector->unregisterSpectator(this);
   mVector = nullptr;
}

// data is the control that attach passed as this. The index is a position among the vector's lines
// and is used directly as a position in mLines.
void GuiMessageVectorCtrl::spectatorCallback(void *data, MessageVector::Message message, U32 index)
{
   GuiMessageVectorCtrl *control = static_cast<GuiMessageVectorCtrl *>(data);
   switch (message)
   {
   case MessageVector::LineInserted:
      control->addLineLayout(index);
      break;
   case MessageVector::LineDeleted:
      control->removeLineLayout(index);
      break;
   case MessageVector::VectorDeleted:
      control->dropVector();
      break;
   }
}

// The vector itself is going, so there is nothing to unregister from. The remembered press is
// cleared as well, so that a later mouse release does nothing, and the height shrinks to a single
// row.
void GuiMessageVectorCtrl::dropVector()
{
   mVector = nullptr;
   mLines.clear();
   mTotalRows = 0;
   mPressed = false;
   mPressedHit = Hit{-1, -1};
   resize(getPosition(), Point2I(getExtent().x, rowHeight()));
}

// firstRow is the running sum of the wrap counts before a line. Lines of 1, 3 and 2 rows start at
// 0, 1 and 4, with 6 rows in total; after the middle one is erased, a call with index 1 moves the
// last line to 1 and the total to 3. An index equal to the line count moves nothing and only
// renews the total.
void GuiMessageVectorCtrl::renumberFrom(U32 index)
{
   // Only the lines from the change on move: appending stays constant time.
   S32 row = 0;
   if (index > 0 && index <= mLines.size())
      row = mLines[index - 1].firstRow + S32(mLines[index - 1].wraps.size());
   for (size_t i = index; i < mLines.size(); i++)
   {
      mLines[i].firstRow = row;
      row += S32(mLines[i].wraps.size());
   }
   mTotalRows = U32(row);
}

void GuiMessageVectorCtrl::resizeToRows()
{
   // The product is formed in 64 bits and capped, so a very long history cannot overflow the
   // height. An empty view keeps one row.
   const S64 height = S64(std::max<U32>(mTotalRows, 1)) * rowHeight();
   resize(getPosition(), Point2I(getExtent().x, S32(std::min<S64>(height, 0x7fffffff))));
}

void GuiMessageVectorCtrl::addLineLayout(U32 index)
{
   // An index equal to mLines.size() appends; a larger one would leave a hole between the layouts
   // and the vector's lines.
   if (!mVector || index > mLines.size() || index >= mVector->getNumLines())
      return;
   // Whether the view stands at the bottom has to be settled before the control grows. With the
   // visible area ending at 100 and the content ending at 100 it does; once a row of 15 is added,
   // the content ends at 115 and the test would fail.
   GuiScrollCtrl *scroll = dynamic_cast<GuiScrollCtrl *>(getParent());
   bool atBottom = false;
   if (scroll)
      atBottom = scroll->getContentPosition().y + scroll->getContentExtent().y >=
                 scroll->getChildPosition().y + scroll->getChildExtent().y;

   const char *text = mVector->getLine(index).text.c_str();
   const char *matches[MaxAllowedMatches];
   for (U32 i = 0; i < MaxAllowedMatches; i++)
      matches[i] = mAllowedMatches[i];
   LineLayout layout;
   findUrls(text, matches, layout.urls);
   wrapLine(font(), text, getExtent().x, mLineContinuedIndex, layout.wraps);
   buildRows(layout.wraps, layout.urls, layout.rows);
   mLines.insert(mLines.begin() + index, std::move(layout));
   renumberFrom(index);
   resizeToRows();
   // Follows new text only for a reader who was at the bottom; one who has scrolled up is not
   // moved. The sizes are recomputed first, so that the scroll is made against the new height.
   if (atBottom)
   {
      scroll->computeSizes();
      scroll->scrollTo(0, 0x7fffffff);
   }
}

void GuiMessageVectorCtrl::removeLineLayout(U32 index)
{
   if (index >= mLines.size())
      return;
   mLines.erase(mLines.begin() + index);
   renumberFrom(index);
   resizeToRows();
}

// Collects the links of a line in text order, without overlaps, as inclusive byte ranges. A link
// begins at an allowed word followed by "://" and runs to the next space, tab or newline, or to
// the end of the text. With a match at byte 4 and the next space at byte 14, the span is 4 to 13.
void GuiMessageVectorCtrl::findUrls(const char *text, const char *const matches[MaxAllowedMatches],
                                    std::vector<UrlSpan> &urls)
{
   urls.clear();
   if (!text)
      return;
   // Only single ASCII bytes are changed, so offsets found in the copy hold for the original text.
   // The patterns are not folded, so an entry matches only if it is written in lower case.
   std::string lower(text);
   for (char &c : lower)
      if (c >= 'A' && c <= 'Z')
         c = char(c - 'A' + 'a');
   std::string patterns[MaxAllowedMatches];
   size_t next[MaxAllowedMatches];
   for (U32 i = 0; i < MaxAllowedMatches; i++)
   {
      next[i] = std::string::npos;
      if (matches[i] && *matches[i])
      {
         patterns[i] = std::string(matches[i], strnlen(matches[i], MaxMatchLength)) + "://";
         next[i] = lower.find(patterns[i]);
      }
   }
   size_t scan = 0;
   for (;;)
   {
      S32 best = -1;
      for (U32 i = 0; i < MaxAllowedMatches; i++)
      {
         // Each pattern's next occurrence is found again only when the scan
         // has passed it, so the whole text is searched once per pattern.
         if (next[i] != std::string::npos && next[i] < scan)
            next[i] = lower.find(patterns[i], scan);
         // The earliest occurrence wins, and on a tie the entry with the lower index.
         if (next[i] != std::string::npos && (best < 0 || next[i] < next[best]))
            best = S32(i);
      }
      if (best < 0)
         return;
      const size_t start = next[best];
      size_t end = lower.find_first_of(" \t\n", start);
      if (end == std::string::npos)
         end = lower.size();
      urls.push_back(UrlSpan{best, S32(start), S32(end) - 1});
      // Continuing at the end of the link means that a second pattern inside the same word starts
      // no link of its own.
      scan = end;
   }
}

// Cuts a line into rows given as inclusive byte ranges; a row whose end lies before its start is
// empty. At least one row comes out even for empty text, and renumberFrom and the row searches
// rely on that. "a", two newlines and "b" give 0 to 0, the empty row 2 to 1, and 3 to 3.
void GuiMessageVectorCtrl::wrapLine(GFont *font, const char *text, S32 width, S32 continuedIndent,
                                    std::vector<WrapRow> &rows)
{
   rows.clear();
   const S32 length = text ? S32(strlen(text)) : 0;
   if (length == 0)
   {
      rows.push_back(WrapRow{0, -1});
      return;
   }
   std::vector<S32> offsets;
   S64 available = width;
   // The first row has the full width. Every later row of the line, after a newline too, loses the
   // indent that render puts before it.
   auto addRow = [&](S32 rowStart, S32 rowEnd) {
      rows.push_back(WrapRow{rowStart, rowEnd});
      if (rows.size() == 1)
         available = S64(width) - continuedIndent;
   };
   // Every newline ends a row and belongs to none; a newline at the very end
   // adds no empty row.
   S32 start = 0;
   for (;;)
   {
      const char *newline = static_cast<const char *>(memchr(text + start, '\n', size_t(length - start)));
      const S32 segmentEnd = newline ? S32(newline - text) : length;   // exclusive
      if (segmentEnd == start)
         addRow(start, start - 1);
      for (S32 rowStart = start; rowStart < segmentEnd;)
      {
         // Fit the rest of the segment into the available width, cutting
         // only between characters.
         S32 rowEnd = segmentEnd;
         characterOffsets(text, rowStart, segmentEnd, offsets);
         const S32 characters = S32(offsets.size()) - 1;
         const UTF8 *row = reinterpret_cast<const UTF8 *>(text + rowStart);
         // A single character is never cut, however narrow the row. Without a font nothing is
         // measured and rows end only at newlines.
         if (font && characters >= 2 && font->measurePreciseN(row, U32(characters)) > available)
         {
            // k = how many leading characters fit (widths grow with the
            // count, so a binary search finds it).
            S32 low = 0, high = characters;
            while (low < high)
            {
               // Rounding up is needed: with low 4 and high 5, rounding down would give 4 again
               // and the loop would not end.
               const S32 mid = (low + high + 1) / 2;
               if (font->measurePreciseN(row, U32(mid)) <= available)
                  low = mid;
               else
                  high = mid - 1;
            }
            // Index of the last character that fits, or 0 when none does, so a row takes at least
            // one character and the loop moves on.
            const S32 lastFitting = std::max(low - 1, 0);
            S32 breakAt = lastFitting;
            // Looks back for a space or tab, which stays at the end of its row; with none, the cut
            // falls after the last fitting character. If each character is 10 wide and the row 80,
            // "hello world" fits 8 characters, breaks at the space at 5 and gives rows 0 to 5 and
            // 6 to 10.
            for (S32 c = lastFitting; c >= 0; c--)
               if (isBreakCharacter(text[offsets[size_t(c)]]))
               {
                  breakAt = c;
                  break;
               }
            rowEnd = offsets[size_t(breakAt) + 1];
         }
         addRow(rowStart, rowEnd - 1);
         rowStart = rowEnd;
      }
      if (!newline)
         break;
      start = segmentEnd + 1;
      if (start >= length)
         break;
   }
}

// Splits each row into plain pieces, with index -1, and link pieces. A link that wraps gives one
// piece per row, all with the same index: rows 0 to 9 and 10 to 19 with a link at 6 to 13 give
// plain 0 to 5 and link 6 to 9, then link 10 to 13 and plain 14 to 19.
void GuiMessageVectorCtrl::buildRows(const std::vector<WrapRow> &wraps, const std::vector<UrlSpan> &urls,
                                     std::vector<std::vector<RowPiece>> &rows)
{
   rows.assign(wraps.size(), {});
   size_t url = 0;
   for (size_t r = 0; r < wraps.size(); r++)
   {
      const WrapRow &wrap = wraps[r];
      std::vector<RowPiece> &pieces = rows[r];
      S32 at = wrap.start;
      // Spans are in order; the first one that can still reach this row.
      while (url < urls.size() && urls[url].end < wrap.start)
         url++;
      for (size_t u = url; u < urls.size() && urls[u].start <= wrap.end; u++)
      {
         const UrlSpan &span = urls[u];
         if (span.start > at)
            pieces.push_back(RowPiece{-1, at, span.start - 1});
         const S32 end = std::min(wrap.end, span.end);
         pieces.push_back(RowPiece{S32(u), std::max(at, span.start), end});
         at = end + 1;
      }
      // An empty row still gets one piece, with its end before its start; render and urlAt stop at
      // such a piece.
      if (at <= wrap.end || pieces.empty())
         pieces.push_back(RowPiece{-1, at, wrap.end});
   }
}

void GuiMessageVectorCtrl::render(Point2I offset, const RectI &updateRect)
{
   Parent::render(offset, updateRect);
   GFont *f = font();
   if (!mVector || !f || mLines.empty())
      return;
   const S32 height = rowHeight();
   const S32 top = updateRect.point.y - f->getHeight();
   const S32 bottom = updateRect.point.y + updateRect.extent.y;
   // The first line with a row at or below the top of the update area; lines
   // are drawn from their first row so colour codes carry over rows.
   const S64 firstVisibleRow = std::max<S64>(0, (S64(top) - offset.y) / height);
   // The search finds the first line that starts after the wanted row, and the one before it holds
   // that row. With lines starting at 0, 1 and 4, row 2 finds the line at 4 and steps back to the
   // one at 1.
   auto firstLine = std::upper_bound(mLines.begin(), mLines.end(), firstVisibleRow,
                                     [](S64 row, const LineLayout &line) { return row < line.firstRow; });
   if (firstLine != mLines.begin())
      --firstLine;
   const ColorF anchor = mProfile->mFontColor.toColorF();
   for (size_t l = size_t(firstLine - mLines.begin()); l < mLines.size(); l++)
   {
      const LineLayout &line = mLines[l];
      if (S64(offset.y) + S64(line.firstRow) * height >= bottom)
         break;
      const UTF8 *text = reinterpret_cast<const UTF8 *>(mVector->getLine(U32(l)).text.c_str());
      // Starts afresh for each line and is carried across its pieces and rows, so a colour code
      // lasts until the end of its line but not into the next.
      ColorF running = mProfile->mFontColor.toColorF();
      for (size_t r = 0; r < line.rows.size(); r++)
      {
         const S64 y = S64(offset.y) + S64(line.firstRow + S32(r)) * height;
         if (y >= bottom)
            break;
         Point2I pen(offset.x + (r == 0 ? 0 : mLineContinuedIndex), S32(y));
         for (const RowPiece &piece : line.rows[r])
         {
            if (piece.end < piece.start)
               break;
            const U32 units = unitsOf(reinterpret_cast<const char *>(text), piece.start, piece.end + 1);
            if (piece.urlIndex < 0)
            {
               dgl::SetBitmapTint(running);
               dgl::SetTextAnchorColor(anchor);
               // The limit is raised to 0 first, since a negative value would turn into a huge
               // unsigned one.
               const S32 width = dgl::DrawText_UTF8(f, pen, text + piece.start, units, mProfile->mFontColors,
                                                    U32(std::max(mMaxColorIndex, 0)));
               // Reads back the tint that colour codes in the text may have changed, for the next
               // plain piece.
               running = dgl::GetBitmapTintF();
               pen.x += width;
            }
            else
            {
               dgl::SetBitmapTint(mMatchColor.toColorF());
               dgl::SetTextAnchorColor(anchor);
               // A link is drawn without the profile's colour table, and running is not updated
               // from it, so the text after the link goes on in the colour it had before.
               const S32 width = dgl::DrawText_UTF8(f, pen, text + piece.start, units, nullptr, 9);
               dgl::SetBitmapTint(running);
               const S32 underline = pen.y + f->getBaseline() + 1;
               if (width > 0)
                  dgl::DrawLineXY(pen.x, underline, pen.x + width - 1, underline, mMatchColor);
               pen.x += width;
            }
         }
      }
   }
   // Leaves no text colour behind for whatever is drawn next.
   dgl::ClearBitmapTint();
}

// Finds the line and link under a point in the control's own coordinates. Over plain text the line
// is set and the link is -1; outside the text both are -1. It has to use the same row height,
// indent and pieces as render, or clicks would miss the drawn links.
GuiMessageVectorCtrl::Hit GuiMessageVectorCtrl::urlAt(const Point2I &point)
{
   const Hit none{-1, -1};
   GFont *f = font();
   if (!mVector || mLines.empty() || !f || point.x < 0 || point.y < 0 || point.x >= getExtent().x ||
       point.y >= getExtent().y)
      return none;
   const S32 row = point.y / rowHeight();
   auto found = std::upper_bound(mLines.begin(), mLines.end(), row,
                                 [](S32 r, const LineLayout &line) { return r < line.firstRow; });
   if (found == mLines.begin())
      return none;
   --found;
   const LineLayout &line = *found;
   const size_t rowInLine = size_t(row - line.firstRow);
   // The control can be taller than its rows, so a point may lie below the last one.
   if (rowInLine >= line.rows.size())
      return none;
   S32 x = rowInLine == 0 ? 0 : mLineContinuedIndex;
   if (point.x < x)
      return none;
   const S32 lineIndex = S32(found - mLines.begin());
   const char *text = mVector->getLine(U32(lineIndex)).text.c_str();
   for (const RowPiece &piece : line.rows[rowInLine])
   {
      if (piece.end < piece.start)
         break;
      x += f->measureN(reinterpret_cast<const UTF8 *>(text + piece.start), unitsOf(text, piece.start, piece.end + 1));
      // x is now the right edge of the piece, which does not belong to it. With pieces 40 and 60
      // wide, a point at 70 passes the edge at 40 and stops at the one at 100, in the second
      // piece.
      if (x > point.x)
         return Hit{lineIndex, piece.urlIndex};
   }
   return none;
}

void GuiMessageVectorCtrl::onMouseDown(const GuiEventInfo &event)
{
   releaseMouse();
   mPressed = true;
   // Only remembered here; the release decides whether it was a click.
   mPressedHit = urlAt(toLocal(event.mousePoint));
}

void GuiMessageVectorCtrl::onMouseUp(const GuiEventInfo &event)
{
   releaseMouse();
   // The press is copied and cleared before any return, so each press is answered by one release
   // at most.
   const bool pressed = mPressed;
   const Hit pressedHit = mPressedHit;
   mPressed = false;
   mPressedHit = Hit{-1, -1};
   if (!pressed || pressedHit.url < 0 || !mVector)
      return;
   const Hit hit = urlAt(toLocal(event.mousePoint));
   // Press and release must meet the same link of the same line. Links are numbered per line and
   // not per row, so the two may fall on different rows of a wrapped link.
   if (!(hit == pressedHit) || size_t(hit.line) >= mLines.size() ||
       size_t(hit.url) >= mLines[size_t(hit.line)].urls.size())
      return;
   const UrlSpan &span = mLines[size_t(hit.line)].urls[size_t(hit.url)];
   // A copy of the whole link, even when only part of it stands on the clicked row; the callback
   // may change the vector while it holds the text. The range is inclusive, hence the + 1: 4 to 13
   // is 10 bytes.
   const std::string url = mVector->getLine(U32(hit.line)).text.substr(size_t(span.start),
                                                                       size_t(span.end - span.start + 1));
   // One argument, never evaluated; the callback may delete the control, so
   // it is the last thing the click does.
   Con::callMethod(this, 2, "urlClickCallback", url.c_str());
}

ConsoleMethod(GuiMessageVectorCtrl, attach, bool, 3, 3,
              "(MessageVector item)Make this gui control display messages from the specified MessageVector")
{
   MessageVector *vector = nullptr;
   if (!Sim::findObject(argv[2], vector))
   {
      Con::printError("Could not find MessageVector: %s", argv[2]);
      return false;
   }
   // Also false when the control is asleep.
   return object->attach(vector);
}

ConsoleMethod(GuiMessageVectorCtrl, detach, void, 2, 2,
              "()Stop listing messages from the MessageVector previously attached to, if any.")
{
   // Checked here so that a script gets this one warning and not the method's own as well.
   if (!object->isAttached())
   {
      Con::printWarning("GuiMessageVectorCtrl: double detach");
      return;
   }
   object->detach();
}
