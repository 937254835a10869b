// GuiMLTextCtrl: a text written in CrelixML, the engine's markup, laid out
// into lines of positioned runs and drawn: fonts, colours, shadows, links,
// bitmaps that text flows around, margins, justification, tab stops, clip
// regions with "...", shaded line backgrounds. It maps points to text
// positions, selects with the mouse, copies the selection to the clipboard,
// raises "onURL" for a clicked link and scrolls a parent GuiScrollCtrl.
//
// Invariants a caller must know:
// - The text is UTF-16 (UTF16StringBuffer); every text position counts UTF-16
//   units from the start and names the gap before that unit. Tags are matched
//   on those units, so positions stay right after characters outside ASCII.
// - Markup is outside input: a tag that is malformed, unterminated or out of
//   range is ordinary text; names over MaxNameBytes, more than MaxFonts fonts
//   or MaxBitmaps bitmaps and styles pushed deeper than MaxStyleDepth make
//   the tag do nothing (one warning a layout). Layout work is linear in the
//   text; every line is at least 1 pixel high.
// - The layout lives in an arena rebuilt by every reflow. It is dropped by
//   every change that may shorten the text (setText, an addText that
//   reformats), so no run ever names units past the text; an addText without
//   reformat keeps the old layout on screen until the next reflow.
// - After each layout the control's height is the layout's height, and
//   "onResize"(width, bottom) is called. The callback may delete the control
//   or change its text: nothing touches the control after a deletion, and a
//   reflow asked for inside the callback runs at the next frame instead.
// - Main thread only.
#pragma once
#include "core/dataChunker.h"
#include "core/resManager.h"
#include "core/utf16StringBuffer.h"
#include "dgl/gFont.h"
#include "dgl/textureManager.h"
#include "gui/core/guiControl.h"
#include "math/mathColor.h"
#include "math/mathPoint.h"

class AudioProfile;

class GuiMLTextCtrl : public GuiControl
{
   DeclareConsoleClass(GuiMLTextCtrl, GuiControl);

public:
   enum
   {
      MaxNameBytes = 255,
      MaxFonts = 32,
      MaxBitmaps = 64,
      MaxStyleDepth = 256,
      MaxShadowOffset = 4096,
      MaxTabStops = 256,
      ClickSlop = 3,            ///< a click that moves less keeps no selection
      StripBytes = 63,          ///< StripMLControlChars keeps at most this many
      SentinelHeight = 8388607,
   };

   enum Justification
   {
      JustifyLeft = 0,
      JustifyRight = 1,
      JustifyCenter = 2,
   };

   // Layout records. Fonts and bitmaps live in the resource arena until the
   // control sleeps; everything else in the layout arena until the next
   // reflow.
   struct StyleFont
   {
      char *faceName;           ///< heap copy, UTF-8
      U32 faceLength;
      U32 size;
      ResourceHandle<GFont> font;   ///< empty when the face could not be had
      StyleFont *next;
   };

   struct InlineBitmap
   {
      char *bitmapName;         ///< heap copy, UTF-8
      U32 nameLength;
      TextureRef texture;       ///< empty when no such bitmap
      InlineBitmap *next;
   };

   struct RunStyle
   {
      ColorI color;
      ColorI shadowColor;
      ColorI linkColor;
      ColorI linkColorHL;
      Point2I shadowOffset;
      StyleFont *font;
      bool used;                ///< a run refers to it: a change goes to a copy
      RunStyle *next;           ///< the style below on the style stack
   };

   struct PlacedBitmap
   {
      U32 x, y, width, height;
      PlacedBitmap *nextBlocker;
      InlineBitmap *bitmap;     ///< null for the sentinel
      PlacedBitmap *next;
   };

   struct LinkSpan
   {
      bool pressed;
      U32 textStart;            ///< first unit of the link target
      U32 length;
      bool noUnderline;
   };

   struct TextRun
   {
      U32 textStart;
      U32 length;
      U32 x, y;                 ///< y: top of the run's glyph box
      U32 width;
      U32 baseline;
      U32 descent;
      RunStyle *style;
      bool clipped;             ///< "..." follows it
      LinkSpan *link;
      TextRun *next;
   };

   struct LayoutLine
   {
      U32 y;
      U32 height;
      S32 div;
      U32 textStart;
      U32 length;
      TextRun *runs;
      LayoutLine *next;
   };

   struct TagPosition
   {
      S32 id;
      U32 y;
      TagPosition *next;
   };

   GuiMLTextCtrl();
   ~GuiMLTextCtrl() override;
   static void declareFields();

   // GuiControl operations.
   bool onAdd() override;
   void inspectPostApply() override;
   void resize(const Point2I &newPosition, const Point2I &newExtent) override;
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
   bool onKeyDown(const GuiEventInfo &event) override;

   /// Rebuilds the whole layout from the text. Returns false when the control
   /// was deleted by "onResize" (the caller then touches nothing).
   virtual bool reflow();

   // Text.
   /// The first byteCount bytes (cut on a character boundary) become the
   /// text, cut to maxChars UTF-16 units; cursor 0, no selection.
   void setText(const char *text, U32 byteCount);
   /// Appends the bytes unless the text would then be longer than maxChars
   /// units (the whole add is refused). Without reformat the layout stays.
   void addText(const char *text, U32 byteCount, bool reformat);
   /// The whole text with its markup, in a console scratch buffer.
   const char *getText();
   const UTF16StringBuffer &getTextBuffer() const { return mText; }
   U32 getTextLength() const { return mText.getLength(); }

   // Positions and selection.
   /// Clamps to 0 .. text length; true when the position was clamped.
   bool setCursorPosition(S32 position);
   U32 getCursorPosition() const { return mCursorPosition; }
   TextRun *findRunAt(const Point2I &localPoint);
   /// The text position under a local point; text length - 1 below every
   /// line (-1 for an empty text).
   S32 positionAt(const Point2I &localPoint);
   void caretPosition(Point2I &top, Point2I &bottom);
   bool isSelectionActive() const { return mSelectionActive; }
   U32 getSelectionStart() const { return mSelectionStart; }
   U32 getSelectionEnd() const { return mSelectionEnd; }   ///< inclusive
   void dropSelection();
   /// Units start up to (not including) end as UTF-8 on the clipboard.
   void copySelection(U32 start, U32 end);

   // Scrolling of a parent GuiScrollCtrl (nothing without one).
   void scrollToCursor();
   void scrollToTop();
   void scrollToBottom();
   void scrollToTag(S32 id);

   void setAlpha(F32 alpha) { mAlpha = alpha; }
   bool isDirty() const { return mDirty; }
   const LayoutLine *getLines() const { return mLines; }
   const PlacedBitmap *getPlacedBitmaps() const { return mPlacedBitmaps; }
   const TagPosition *getTags() const { return mTags; }

   /// Removes every CrelixML tag and every character below 32 from text;
   /// the result holds at most StripBytes bytes, cut on a character
   /// boundary. Writes into buffer (size at least StripBytes + 1).
   static void stripControlChars(const char *text, char *buffer);

protected:
   void freeLayout();
   void releaseCaches();
   /// Drops the layout after a change of the text (editors call it too).
   void textChanged();
   /// Reflows when dirty; false when the control was deleted meanwhile.
   bool ensureLayout();

   // Layout.
   StyleFont *findFont(const char *face, U32 length, U32 size);
   InlineBitmap *findBitmap(const char *name, U32 length);
   void addTagPosition(S32 id);
   RunStyle *cloneStyle(const RunStyle *style);
   /// The current style, copied first when runs already use it.
   RunStyle *editableStyle();
   void addTextRun(U32 start, U32 length);
   void flushRuns();
   TextRun *fitRuns(TextRun *runs, U32 width, bool &placed);
   void endLine(U32 nextStart);
   /// endLine, where a line without runs is count lines of the font high.
   void endLines(U32 nextStart, U32 count);
   /// Ends lines until the layout is below every blocker but the sentinel
   /// (lowest true) or below the first one to leave.
   void endLinesPastBlockers(bool lowest);
   void placeBitmap(InlineBitmap *bitmap, bool breakFirst);
   void setLeftMargin(S64 value);
   void setRightMargin(S64 value);
   /// Applies the tag at the scan position ("<" there); false when it is no
   /// tag, so the "<" is text.
   bool applyTag();
   void warnOnce(U32 flag, const char *message);

   void drawRun(bool selected, U32 start, U32 end, const TextRun &run, const LayoutLine &line,
                const Point2I &offset);
   GFont *runFont(const TextRun &run) const;

   bool mIsEditCtrl;
   U32 *mTabStops;
   U32 mTabStopCount;
   U32 mCurTabStop;
   F32 mAlpha;
   DataChunker mViewChunker;
   DataChunker mResourceChunker;
   LayoutLine *mLines;
   InlineBitmap *mBitmapList;
   PlacedBitmap *mPlacedBitmaps;
   StyleFont *mFontList;
   TagPosition *mTags;
   bool mDirty;

   // Used only while a layout runs.
   RunStyle *mCurStyle;
   U32 mCurLMargin;
   U32 mCurRMargin;
   S32 mCurJustify;
   S32 mCurDiv;
   U32 mCurY;
   U32 mCurClipX;
   TextRun *mLineRuns;
   TextRun **mLineRunsTail;
   TextRun *mPendingRuns;
   TextRun **mPendingRunsTail;
   PlacedBitmap mSentinel;
   LayoutLine **mLineInsert;
   PlacedBitmap *mBlockList;
   U32 mScanPos;
   U32 mCurX;
   U32 mMaxY;
   LinkSpan *mCurLink;
   U32 mLineStart;
   U32 mLayoutWidth;
   U32 mStyleDepth;
   U32 mFontCount;
   U32 mBitmapCount;
   U32 mWarned;              ///< warnings given in this layout
   bool mInReflow;

   LinkSpan *mPressedLink;
   U32 mCursorPosition;
   UTF16StringBuffer mText;

   S32 mMaxChars;
   InternedString mInitialText;
   bool mSelectionActive;
   U32 mSelectionStart;
   U32 mSelectionEnd;
   S32 mVertMoveAnchor;
   bool mVertMoveAnchorValid;
   S32 mSelectionAnchor;
   Point2I mSelectionAnchorPoint;

   S32 mLineSpacingPixels;
   bool mAllowColorChars;
   AudioProfile *mDeniedSound;

private:
   template <class T>
   T *allocLayout();
   /// The text's units after a change, cut to maxChars units.
   void applyMaxChars();
};
