// GuiMessageVectorCtrl: the lines of a MessageVector as a chat log. Each line
// is wrapped to the control's width (rows after a line's first are indented
// by lineContinuedIndex and that much narrower), colour codes change the text
// colour for the rest of their line, and URLs - an allowed scheme word
// followed by "://", up to the next space, tab or newline - are drawn in
// matchColor, underlined, and passed to "urlClickCallback" when clicked.
//
// Invariants a caller must know:
// - The layout exists only while attached, and the control is attached only
//   while awake: sleeping detaches, so script attaches again after waking.
// - Each line is laid out once, when it arrives (or on a re-attach after a
//   width change), never per frame.
// - The control's height is max(rows, 1) x (font height + lineSpacing); in a
//   scroll control that showed the bottom, new lines keep the bottom shown.
// - Offsets in the layout records are byte offsets into the line's text and
//   always fall on character boundaries; ends are inclusive.
// - The URL text reaches script as one argument; it is never evaluated. The
//   callback may delete the control: nothing touches it after.
#pragma once
#include "gui/core/guiControl.h"
#include "gui/utility/messageVector.h"

#include <vector>

class GFont;

class GuiMessageVectorCtrl : public GuiControl
{
   DeclareConsoleClass(GuiMessageVectorCtrl, GuiControl);

public:
   enum
   {
      MaxAllowedMatches = 16,
      MaxMatchLength = 499,
   };

   struct WrapRow
   {
      S32 start, end;
   };
   struct UrlSpan
   {
      S32 matchIndex, start, end;
   };
   struct RowPiece
   {
      S32 urlIndex;   // -1 for plain text
      S32 start, end;
   };
   struct LineLayout
   {
      std::vector<UrlSpan> urls;
      std::vector<WrapRow> wraps;
      std::vector<std::vector<RowPiece>> rows;   // pieces per wrap row, left to right
      S32 firstRow = 0;
   };
   struct Hit
   {
      S32 line, url;
      bool operator==(const Hit &other) const { return line == other.line && url == other.url; }
   };

   GuiMessageVectorCtrl();
   ~GuiMessageVectorCtrl() override;
   static void declareFields();

   void onRemove() override;
   void onParentResized(const Point2I &oldParentExtent, const Point2I &newParentExtent) override;
   void render(Point2I offset, const RectI &updateRect) override;
   bool onWake() override;
   void onSleep() override;
   void onMouseUp(const GuiEventInfo &event) override;
   void onMouseDown(const GuiEventInfo &event) override;

   virtual void addLineLayout(U32 index);
   virtual void removeLineLayout(U32 index);
   virtual void dropVector();

   // False without a vector or while asleep.
   bool attach(MessageVector *vector);
   void detach();
   bool isAttached() const { return mVector != nullptr; }

   // The layout steps, public for tests and fuzzing. The lowercase match
   // words are the caller's: findUrls uses them unchanged.
   static void findUrls(const char *text, const char *const matches[MaxAllowedMatches], std::vector<UrlSpan> &urls);
   static void wrapLine(GFont *font, const char *text, S32 width, S32 continuedIndent, std::vector<WrapRow> &rows);
   static void buildRows(const std::vector<WrapRow> &wraps, const std::vector<UrlSpan> &urls,
                         std::vector<std::vector<RowPiece>> &rows);

   // The (line, URL span) under a local point; url -1 over plain text,
   // (-1, -1) off every piece.
   Hit urlAt(const Point2I &localPoint);
   S32 rowHeight() const;
   U32 getRowCount() const { return mTotalRows; }
   const LineLayout &getLineLayout(U32 index) const { return mLines[index]; }

private:
   static void spectatorCallback(void *data, MessageVector::Message message, U32 index);
   void renumberFrom(U32 index);
   void resizeToRows();
   GFont *font() const;

   MessageVector *mVector;
   S32 mLineSpacing;
   S32 mLineContinuedIndex;
   InternedString mAllowedMatches[MaxAllowedMatches];
   ColorI mMatchColor;
   S32 mMaxColorIndex;

   bool mPressed;
   Hit mPressedHit;

   std::vector<LineLayout> mLines;
   U32 mTotalRows;
};
