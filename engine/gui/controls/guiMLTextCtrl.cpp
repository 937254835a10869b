#include "gui/controls/guiMLTextCtrl.h"

#include "audio/audioDataBlock.h"
#include "console/console.h"
#include "console/consoleTypes.h"
#include "console/simManager.h"
#include "core/unicode.h"
#include "dgl/dgl.h"
#include "gui/containers/guiScrollCtrl.h"
#include "gui/core/guiCanvas.h"
#include "platform/event.h"
#include "platform/keyCodes.h"
#include "platform/platformClipboard.h"
#include "platform/platformMemory.h"
#include "platform/platformString.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

ImplementConsoleClass(GuiMLTextCtrl);

// ---------------------------------------------------------------------------
// CrelixML tags, read from the UTF-16 units of the text.
// ---------------------------------------------------------------------------

namespace
{
   enum TagKind
   {
      TagBreak,
      TagFont,
      TagId,
      TagColor,
      TagShadowColor,
      TagLinkColor,
      TagLinkColorHL,
      TagShadow,
      TagBitmap,
      TagBitmapBreak,
      TagPush,
      TagPop,
      TagStyleBreak,
      TagJustLeft,
      TagJustRight,
      TagJustCenter,
      TagLink,
      TagLinkEnd,
      TagLMarginPercent,
      TagLMargin,
      TagRMarginPercent,
      TagRMargin,
      TagClip,
      TagClipEnd,
      TagDiv,
      TagTab,
   };

   // The names after "<", tried in this order without regard to case. Names
   // ending in ">" take no parameter.
   struct TagName
   {
      const char *name;
      TagKind kind;
   };
   const TagName TagNames[] = {
      {"br>", TagBreak},
      {"font:", TagFont},
      {"tag:", TagId},
      {"color:", TagColor},
      {"shadowcolor:", TagShadowColor},
      {"linkcolor:", TagLinkColor},
      {"linkcolorhl:", TagLinkColorHL},
      {"shadow:", TagShadow},
      {"bitmap:", TagBitmap},
      {"bitmapk:", TagBitmapBreak},
      {"spush>", TagPush},
      {"spop>", TagPop},
      {"sbreak>", TagStyleBreak},
      {"just:left>", TagJustLeft},
      {"just:right>", TagJustRight},
      {"just:center>", TagJustCenter},
      {"a:", TagLink},
      {"/a>", TagLinkEnd},
      {"lmargin%:", TagLMarginPercent},
      {"lmargin:", TagLMargin},
      {"rmargin%:", TagRMarginPercent},
      {"rmargin:", TagRMargin},
      {"clip:", TagClip},
      {"/clip>", TagClipEnd},
      {"div:", TagDiv},
      {"tab:", TagTab},
   };

   // A recognised tag: its kind, the position after it and up to two
   // parameters (start and length in units).
   struct ParsedTag
   {
      TagKind kind;
      U32 end;
      U32 first, firstLength;
      U32 second, secondLength;
   };

   UTF16 lowerUnit(UTF16 unit) { return unit >= 'A' && unit <= 'Z' ? UTF16(unit + ('a' - 'A')) : unit; }

   bool matchName(const UTF16 *units, U32 at, const char *name)
   {
      for (U32 i = 0; name[i]; i++)
         if (lowerUnit(units[at + i]) != UTF16(U8(name[i])))
            return false;   // the terminator never matches, so nothing is read past it
      return true;
   }

   // A parameter from start up to the expected character: it may not hold a
   // newline, ":" or ">" (unless that is the one expected) and may not be
   // empty. found receives the position of the expected character.
   bool seekChar(const UTF16 *units, U32 start, UTF16 expected, U32 &found)
   {
      U32 i = start;
      for (;; i++)
      {
         const UTF16 c = units[i];
         if (c == expected)
            break;
         if (c == 0 || c == '\n' || c == ':' || c == '>')
            return false;
      }
      if (i == start)
         return false;
      found = i;
      return true;
   }

   // Leading digits with an optional sign, as atoi reads them, saturated to
   // the range of S32.
   S32 readNumber(const UTF16 *units, U32 start, U32 length)
   {
      U32 i = start;
      const U32 end = start + length;
      while (i < end && (units[i] == ' ' || units[i] == '\t'))
         i++;
      bool negative = false;
      if (i < end && (units[i] == '+' || units[i] == '-'))
         negative = units[i++] == '-';
      S64 value = 0;
      for (; i < end && units[i] >= '0' && units[i] <= '9'; i++)
      {
         value = value * 10 + (units[i] - '0');
         if (value > S64(INT_MAX) + 1)
            value = S64(INT_MAX) + 1;
      }
      if (negative)
         value = -value;
      return S32(std::max<S64>(INT_MIN, std::min<S64>(INT_MAX, value)));
   }

   S32 hexDigit(UTF16 c)
   {
      if (c >= '0' && c <= '9')
         return c - '0';
      if (c >= 'A' && c <= 'Z')
         return c - 'A' + 10;
      if (c >= 'a' && c <= 'z')
         return c - 'a' + 10;
      return -1;
   }

   // Six digits (alpha 255) or eight; each byte is 16 x first + second,
   // kept in 8 bits.
   ColorI readColor(const UTF16 *units, U32 start, U32 length)
   {
      U8 bytes[4] = {0, 0, 0, 255};
      for (U32 i = 0; i < length / 2 && i < 4; i++)
         bytes[i] = U8(16 * hexDigit(units[start + 2 * i]) + hexDigit(units[start + 2 * i + 1]));
      return ColorI(bytes[0], bytes[1], bytes[2], bytes[3]);
   }

   // The tab tag's list from start: entries separated by ",", the last one
   // ended by ">". An entry that is empty (or otherwise not a parameter)
   // ends the list with a 0 in its place; the text after the list then
   // starts there. Stops receives the first capacity values when not null.
   // Returns the position after the list.
   U32 readTabStops(const UTF16 *units, U32 start, U32 *stops, U32 capacity, U32 &count)
   {
      count = 0;
      for (U32 at = start;;)
      {
         U32 found = 0;
         if (units[at] != ',' && seekChar(units, at, ',', found))
         {
            if (stops && count < capacity)
               stops[count] = U32(readNumber(units, at, found - at));
            count++;
            at = found + 1;
            continue;
         }
         if (units[at] != ',' && seekChar(units, at, '>', found))
         {
            if (stops && count < capacity)
               stops[count] = U32(readNumber(units, at, found - at));
            count++;
            return found + 1;
         }
         if (stops && count < capacity)
            stops[count] = 0;
         count++;
         return at;
      }
   }

   // The tag whose "<" is at units[at], syntax only (what the parameters
   // mean is checked by the layout); false when it is no tag.
   bool parseTag(const UTF16 *units, U32 at, ParsedTag &tag)
   {
      const U32 start = at + 1;
      for (const TagName &entry : TagNames)
      {
         if (!matchName(units, start, entry.name))
            continue;
         const U32 p = start + U32(std::strlen(entry.name));
         tag = ParsedTag{entry.kind, p, p, 0, 0, 0};
         U32 found = 0, second = 0;
         switch (entry.kind)
         {
         case TagBreak:
         case TagPush:
         case TagPop:
         case TagStyleBreak:
         case TagJustLeft:
         case TagJustRight:
         case TagJustCenter:
         case TagLinkEnd:
         case TagClipEnd:
            return true;
         case TagFont:
         case TagShadow:
            if (!seekChar(units, p, ':', found) || !seekChar(units, found + 1, '>', second))
               return false;
            tag.firstLength = found - p;
            tag.second = found + 1;
            tag.secondLength = second - found - 1;
            tag.end = second + 1;
            return true;
         case TagColor:
         case TagShadowColor:
         case TagLinkColor:
         case TagLinkColorHL:
            if (!seekChar(units, p, '>', found) || (found - p != 6 && found - p != 8))
               return false;
            tag.firstLength = found - p;
            tag.end = found + 1;
            return true;
         case TagTab:
         {
            // The first entry must be a parameter.
            if (!seekChar(units, p, ',', found) && !seekChar(units, p, '>', found))
               return false;
            U32 count = 0;
            tag.end = readTabStops(units, p, nullptr, 0, count);
            tag.firstLength = count;   // the number of stops
            return true;
         }
         default:
            if (!seekChar(units, p, '>', found))
               return false;
            tag.firstLength = found - p;
            tag.end = found + 1;
            return true;
         }
      }
      return false;
   }

   // Units as UTF-8 into buffer (capacity bytes with the terminator); the
   // byte count, or -1 when they do not fit.
   S32 unitsToUTF8(const UTF16 *units, U32 count, char *buffer, U32 capacity)
   {
      U32 out = 0;
      for (U32 i = 0; i < count;)
      {
         U32 used = 1;
         const U32 codepoint = oneUTF16toUTF32(units + i, &used);
         UTF8 bytes[3];
         const U32 n = oneUTF32toUTF8(validateCodepoint(codepoint), bytes);
         if (out + n + 1 > capacity)
            return -1;
         std::memcpy(buffer + out, bytes, n);
         out += n;
         i += used ? used : 1;
      }
      buffer[out] = 0;
      return S32(out);
   }

   enum WarningFlag : U32
   {
      WarnDuplicateTag = 1 << 0,
      WarnLongName = 1 << 1,
      WarnFonts = 1 << 2,
      WarnBitmaps = 1 << 3,
      WarnStyleDepth = 1 << 4,
   };

   enum
   {
      CtrlBits = ModifierLeftCtrl | ModifierRightCtrl,
   };

   char *copyName(const char *name, U32 length)
   {
      char *copy = static_cast<char *>(memoryAlloc(length + 1, true));
      std::memcpy(copy, name, length);
      copy[length] = 0;
      return copy;
   }

   U8 scaledAlpha(U8 alpha, F32 scale)
   {
      const F32 value = F32(alpha) * scale;
      if (!(value > 0.0f))   // NaN too
         return 0;
      return value >= 255.0f ? 255 : U8(value);
   }

   bool stillThere(SimObjectId id, const GuiMLTextCtrl *control)
   {
      return id == 0 || Sim::findObject(id) == control;
   }
}

// ---------------------------------------------------------------------------
// Construction and fields.
// ---------------------------------------------------------------------------

GuiMLTextCtrl::GuiMLTextCtrl()
   : mIsEditCtrl(false), mTabStops(nullptr), mTabStopCount(0), mCurTabStop(0), mAlpha(1.0f), mLines(nullptr),
     mBitmapList(nullptr), mPlacedBitmaps(nullptr), mFontList(nullptr), mTags(nullptr), mDirty(true),
     mCurStyle(nullptr), mCurLMargin(0), mCurRMargin(0), mCurJustify(JustifyLeft), mCurDiv(0), mCurY(0),
     mCurClipX(0), mLineRuns(nullptr), mLineRunsTail(&mLineRuns), mPendingRuns(nullptr),
     mPendingRunsTail(&mPendingRuns), mSentinel(), mLineInsert(&mLines), mBlockList(&mSentinel), mScanPos(0),
     mCurX(0), mMaxY(0), mCurLink(nullptr), mLineStart(0), mLayoutWidth(0), mStyleDepth(0), mFontCount(0),
     mBitmapCount(0), mWarned(0), mInReflow(false), mPressedLink(nullptr), mCursorPosition(0),
     mMaxChars(-1), mInitialText(StringTable->insert("", true)), mSelectionActive(false), mSelectionStart(0),
     mSelectionEnd(0), mVertMoveAnchor(0), mVertMoveAnchorValid(false), mSelectionAnchor(0),
     mSelectionAnchorPoint(0, 0), mLineSpacingPixels(2), mAllowColorChars(false), mDeniedSound(nullptr)
{
   mActive = true;
   AudioProfile *denied = nullptr;
   if (Sim::findObject("InputDeniedSound", denied))
      mDeniedSound = denied;
}

GuiMLTextCtrl::~GuiMLTextCtrl() { releaseCaches(); }

void GuiMLTextCtrl::declareFields()
{
   Parent::declareFields();
   addField("lineSpacing", TypeS32, FieldOffset(mLineSpacingPixels, GuiMLTextCtrl));
   addField("allowColorChars", TypeBool, FieldOffset(mAllowColorChars, GuiMLTextCtrl));
   addField("maxChars", TypeS32, FieldOffset(mMaxChars, GuiMLTextCtrl));
   addField("deniedSound", TypeAudioProfilePtr, FieldOffset(mDeniedSound, GuiMLTextCtrl));
   addField("text", TypeCaseString, FieldOffset(mInitialText, GuiMLTextCtrl));
}

template <class T>
T *GuiMLTextCtrl::allocLayout()
{
   return new (mViewChunker.alloc(S32(sizeof(T)))) T();
}

// ---------------------------------------------------------------------------
// Life cycle and caches.
// ---------------------------------------------------------------------------

bool GuiMLTextCtrl::onAdd()
{
   if (!Parent::onAdd())
      return false;
   if (mText.getLength() == 0 && mInitialText && *mInitialText)
      setText(mInitialText, U32(std::strlen(mInitialText)));
   return true;
}

void GuiMLTextCtrl::inspectPostApply()
{
   Parent::inspectPostApply();
   if (mInitialText && *mInitialText)
      setText(mInitialText, U32(std::strlen(mInitialText)));
}

bool GuiMLTextCtrl::onWake()
{
   if (!Parent::onWake())
      return false;
   mDirty = true;
   return true;
}

void GuiMLTextCtrl::onSleep()
{
   releaseCaches();
   Parent::onSleep();
}

void GuiMLTextCtrl::resize(const Point2I &newPosition, const Point2I &newExtent)
{
   Parent::resize(newPosition, newExtent);
}

void GuiMLTextCtrl::onParentResized(const Point2I &oldParentExtent, const Point2I &newParentExtent)
{
   Parent::onParentResized(oldParentExtent, newParentExtent);
   mDirty = true;
}

void GuiMLTextCtrl::beforeRender()
{
   if (mDirty)
      reflow();
}

void GuiMLTextCtrl::freeLayout()
{
   mViewChunker.releaseAll();
   mLines = nullptr;
   mPlacedBitmaps = nullptr;
   mTags = nullptr;
   mTabStops = nullptr;
   mTabStopCount = 0;
   mCurStyle = nullptr;
   mLineRuns = nullptr;
   mLineRunsTail = &mLineRuns;
   mPendingRuns = nullptr;
   mPendingRunsTail = &mPendingRuns;
   mCurLink = nullptr;
   mPressedLink = nullptr;
   mDirty = true;
}

void GuiMLTextCtrl::releaseCaches()
{
   for (StyleFont *font = mFontList; font; font = font->next)
   {
      memoryFree(font->faceName);
      font->~StyleFont();
   }
   for (InlineBitmap *bitmap = mBitmapList; bitmap; bitmap = bitmap->next)
   {
      memoryFree(bitmap->bitmapName);
      bitmap->~InlineBitmap();
   }
   mFontList = nullptr;
   mBitmapList = nullptr;
   mFontCount = 0;
   mBitmapCount = 0;
   mResourceChunker.releaseAll();
   freeLayout();
}

void GuiMLTextCtrl::textChanged() { freeLayout(); }

bool GuiMLTextCtrl::ensureLayout()
{
   if (!mDirty)
      return true;
   return reflow();
}

void GuiMLTextCtrl::warnOnce(U32 flag, const char *message)
{
   if (mWarned & flag)
      return;
   mWarned |= flag;
   Con::printWarning("%s", message);
}

// ---------------------------------------------------------------------------
// Fonts, bitmaps and tags.
// ---------------------------------------------------------------------------

GuiMLTextCtrl::StyleFont *GuiMLTextCtrl::findFont(const char *face, U32 length, U32 size)
{
   for (StyleFont *font = mFontList; font; font = font->next)
      if (font->faceLength == length && font->size == size && std::memcmp(font->faceName, face, length) == 0)
         return font->font ? font : nullptr;
   // A face that could not be had is remembered too, so a reflow reloads
   // nothing.
   if (mFontCount >= MaxFonts)
   {
      warnOnce(WarnFonts, "GuiMLTextCtrl - too many fonts in one control; the font tag is ignored.");
      return nullptr;
   }
   StyleFont *font = new (mResourceChunker.alloc(S32(sizeof(StyleFont)))) StyleFont();
   font->faceName = copyName(face, length);
   font->faceLength = length;
   font->size = size;
   font->font = GFont::loadOrCreate(font->faceName, size, Con::getVariableString("$GUI::fontCacheDirectory"), 0);
   font->next = mFontList;
   mFontList = font;
   mFontCount++;
   return font->font ? font : nullptr;
}

GuiMLTextCtrl::InlineBitmap *GuiMLTextCtrl::findBitmap(const char *name, U32 length)
{
   for (InlineBitmap *bitmap = mBitmapList; bitmap; bitmap = bitmap->next)
      if (bitmap->nameLength == length && std::memcmp(bitmap->bitmapName, name, length) == 0)
         return bitmap->texture ? bitmap : nullptr;
   if (mBitmapCount >= MaxBitmaps)
   {
      warnOnce(WarnBitmaps, "GuiMLTextCtrl - too many bitmaps in one control; the bitmap tag is ignored.");
      return nullptr;
   }
   InlineBitmap *bitmap = new (mResourceChunker.alloc(S32(sizeof(InlineBitmap)))) InlineBitmap();
   bitmap->bitmapName = copyName(name, length);
   bitmap->nameLength = length;
   bitmap->texture.set(bitmap->bitmapName, TextureKind::OneLevel, false);
   bitmap->next = mBitmapList;
   mBitmapList = bitmap;
   mBitmapCount++;
   return bitmap->texture ? bitmap : nullptr;
}

void GuiMLTextCtrl::addTagPosition(S32 id)
{
   for (TagPosition *tag = mTags; tag; tag = tag->next)
      if (tag->id == id)
      {
         warnOnce(WarnDuplicateTag, "GuiMLTextCtrl - can't add duplicate line tags!");
         return;
      }
   TagPosition *tag = allocLayout<TagPosition>();
   tag->id = id;
   tag->y = mCurY;
   tag->next = mTags;
   mTags = tag;
}

GuiMLTextCtrl::RunStyle *GuiMLTextCtrl::cloneStyle(const RunStyle *style)
{
   RunStyle *copy = allocLayout<RunStyle>();
   *copy = *style;
   copy->used = false;
   return copy;
}

GuiMLTextCtrl::RunStyle *GuiMLTextCtrl::editableStyle()
{
   if (mCurStyle->used)
      mCurStyle = cloneStyle(mCurStyle);
   return mCurStyle;
}

GFont *GuiMLTextCtrl::runFont(const TextRun &run) const { return run.style->font->font.operator->(); }

// ---------------------------------------------------------------------------
// Layout.
// ---------------------------------------------------------------------------

bool GuiMLTextCtrl::reflow()
{
   // "onResize" may ask for a layout (setText, forceReflow): it runs at the
   // next frame, never inside this one.
   if (mInReflow)
   {
      mDirty = true;
      return true;
   }
   freeLayout();
   mDirty = false;
   mScanPos = 0;
   mWarned = 0;
   if (!mProfile)
      return true;

   StyleFont *baseFont = findFont(mProfile->mFontType ? mProfile->mFontType : "",
                                  U32(mProfile->mFontType ? std::strlen(mProfile->mFontType) : 0),
                                  U32(std::max(mProfile->mFontSize, 0)));
   if (!baseFont)
      return true;
   mCurStyle = allocLayout<RunStyle>();
   mCurStyle->color = mProfile->mFontColor;
   mCurStyle->shadowColor = mProfile->mFontColor;
   mCurStyle->linkColor = mProfile->mFontColors[4];
   mCurStyle->linkColorHL = mProfile->mFontColors[5];
   mCurStyle->shadowOffset = Point2I(0, 0);
   mCurStyle->font = baseFont;
   mStyleDepth = 0;

   mLayoutWidth = U32(std::max(mBounds.extent.x, 0));
   mTabStops = nullptr;
   mTabStopCount = 0;
   mCurTabStop = 0;
   mCurLMargin = 0;
   mCurRMargin = mLayoutWidth;
   mCurJustify = JustifyLeft;
   mCurDiv = 0;
   mCurX = 0;
   mCurY = 0;
   mCurClipX = 0;
   mMaxY = 0;
   mLineStart = 0;
   mCurLink = nullptr;
   mSentinel = PlacedBitmap{mLayoutWidth, 0, 0, SentinelHeight, nullptr, nullptr, nullptr};
   mBlockList = &mSentinel;
   mLineInsert = &mLines;

   const UTF16 *units = mText.getUTF16();
   while (units[mScanPos])
   {
      const UTF16 c = units[mScanPos];
      if (c == '\n')
      {
         flushRuns();
         endLine(mScanPos);
         mScanPos++;
         mCurDiv = 0;
         continue;
      }
      if (c == '\t')
      {
         mScanPos++;
         flushRuns();
         if (mTabStopCount)
         {
            if (mCurTabStop < mTabStopCount && mTabStops[mCurTabStop] > mCurX)
               mCurX = mTabStops[mCurTabStop];
            mCurTabStop++;
         }
         continue;
      }
      if (c == '<' && applyTag())
         continue;
      // A run up to the next tab, "<", newline or the end.
      const U32 start = mScanPos++;
      while (units[mScanPos] && units[mScanPos] != '\t' && units[mScanPos] != '<' && units[mScanPos] != '\n')
         mScanPos++;
      addTextRun(start, mScanPos - start);
   }
   flushRuns();
   endLine(mScanPos);

   // The callback may delete the control or change its text.
   const SimObjectId self = getId();
   resize(mBounds.point, Point2I(mBounds.extent.x, S32(std::min<U32>(mMaxY, INT_MAX))));
   if (!stillThere(self, this))
      return false;
   if (isMethod("onResize"))
   {
      char width[16], bottom[16];
      std::snprintf(width, sizeof(width), "%d", mBounds.extent.x);
      std::snprintf(bottom, sizeof(bottom), "%u", mMaxY);
      mInReflow = true;
      Con::callMethod(this, 3, "onResize", width, bottom);
      if (!stillThere(self, this))
         return false;
      mInReflow = false;
      if (mDirty)
         return true;   // the text changed: the layout is gone until the next frame
   }
   scrollToCursor();
   return true;
}

bool GuiMLTextCtrl::applyTag()
{
   const UTF16 *units = mText.getUTF16();
   ParsedTag tag;
   if (!parseTag(units, mScanPos, tag))
      return false;
   const U32 tagStart = mScanPos;
   char name[MaxNameBytes + 1];

   switch (tag.kind)
   {
   case TagBreak:
      flushRuns();
      endLine(tagStart);
      mCurDiv = 0;
      break;
   case TagFont:
   {
      const S32 size = readNumber(units, tag.second, tag.secondLength);
      if (size < 1 || size > 64)
         return false;
      const S32 length = unitsToUTF8(units + tag.first, tag.firstLength, name, sizeof(name));
      if (length < 0)
      {
         warnOnce(WarnLongName, "GuiMLTextCtrl - a font or bitmap name is too long; the tag is ignored.");
         break;
      }
      if (StyleFont *font = findFont(name, U32(length), U32(size)))
         editableStyle()->font = font;
      break;
   }
   case TagId:
      addTagPosition(readNumber(units, tag.first, tag.firstLength));
      break;
   case TagColor:
      editableStyle()->color = readColor(units, tag.first, tag.firstLength);
      break;
   case TagShadowColor:
      editableStyle()->shadowColor = readColor(units, tag.first, tag.firstLength);
      break;
   case TagLinkColor:
      editableStyle()->linkColor = readColor(units, tag.first, tag.firstLength);
      break;
   case TagLinkColorHL:
      editableStyle()->linkColorHL = readColor(units, tag.first, tag.firstLength);
      break;
   case TagShadow:
   {
      // Offsets are kept within the reach of a screen, so adding them to a
      // draw point never overflows.
      const S32 x = std::max<S32>(-MaxShadowOffset, std::min<S32>(MaxShadowOffset, readNumber(units, tag.first, tag.firstLength)));
      const S32 y = std::max<S32>(-MaxShadowOffset, std::min<S32>(MaxShadowOffset, readNumber(units, tag.second, tag.secondLength)));
      editableStyle()->shadowOffset = Point2I(x, y);
      break;
   }
   case TagBitmap:
   case TagBitmapBreak:
   {
      flushRuns();
      const S32 length = unitsToUTF8(units + tag.first, tag.firstLength, name, sizeof(name));
      if (length < 0)
      {
         warnOnce(WarnLongName, "GuiMLTextCtrl - a font or bitmap name is too long; the tag is ignored.");
         break;
      }
      if (InlineBitmap *bitmap = findBitmap(name, U32(length)))
         placeBitmap(bitmap, tag.kind == TagBitmapBreak);
      break;
   }
   case TagPush:
      if (mStyleDepth >= MaxStyleDepth)
      {
         warnOnce(WarnStyleDepth, "GuiMLTextCtrl - styles pushed too deep; the push is ignored.");
         break;
      }
      {
         RunStyle *copy = cloneStyle(mCurStyle);
         copy->next = mCurStyle;
         mCurStyle = copy;
         mStyleDepth++;
      }
      break;
   case TagPop:
      if (mCurStyle->next)
      {
         mCurStyle = mCurStyle->next;
         mStyleDepth = mStyleDepth ? mStyleDepth - 1 : 0;
      }
      break;
   case TagStyleBreak:
      flushRuns();
      if (mBlockList != &mSentinel)
         endLinesPastBlockers(true);
      break;
   case TagJustLeft:
   case TagJustRight:
   case TagJustCenter:
      flushRuns();
      mCurJustify = tag.kind == TagJustLeft ? JustifyLeft : tag.kind == TagJustRight ? JustifyRight : JustifyCenter;
      break;
   case TagLink:
   {
      LinkSpan *link = allocLayout<LinkSpan>();
      link->textStart = tag.first;
      link->length = tag.firstLength;
      link->noUnderline = tag.firstLength >= 8 && matchName(units, tag.first, "gamelink");
      mCurLink = link;
      break;
   }
   case TagLinkEnd:
      mCurLink = nullptr;
      break;
   case TagLMarginPercent:
      flushRuns();
      setLeftMargin(S64(readNumber(units, tag.first, tag.firstLength)) * mLayoutWidth / 100);
      break;
   case TagLMargin:
      flushRuns();
      setLeftMargin(readNumber(units, tag.first, tag.firstLength));
      break;
   case TagRMarginPercent:
      flushRuns();
      setRightMargin(S64(readNumber(units, tag.first, tag.firstLength)) * mLayoutWidth / 100);
      break;
   case TagRMargin:
      flushRuns();
      setRightMargin(readNumber(units, tag.first, tag.firstLength));
      break;
   case TagClip:
   {
      flushRuns();
      const S64 pixels = readNumber(units, tag.first, tag.firstLength);
      if (pixels == 0)
         mCurClipX = 0;
      else
         mCurClipX = U32(std::max<S64>(1, std::min<S64>(S64(mCurX) + pixels, mCurRMargin)));
      break;
   }
   case TagClipEnd:
      flushRuns();
      mCurClipX = 0;
      break;
   case TagDiv:
      mCurDiv = readNumber(units, tag.first, tag.firstLength);
      break;
   case TagTab:
   {
      // Stops past the first MaxTabStops are read but not kept.
      U32 count = 0;
      const U32 kept = std::max(1u, std::min<U32>(tag.firstLength, MaxTabStops));
      mTabStops = static_cast<U32 *>(mViewChunker.alloc(S32(kept * sizeof(U32))));
      readTabStops(units, tag.first, mTabStops, kept, count);
      mTabStopCount = std::min<U32>(count, MaxTabStops);
      break;
   }
   }
   mScanPos = tag.end;
   return true;
}

void GuiMLTextCtrl::setLeftMargin(S64 value)
{
   // At or beyond the width (negative values too) it becomes width - 1.
   U64 margin = U64(value);
   if (value < 0 || margin >= mLayoutWidth)
      margin = mLayoutWidth ? mLayoutWidth - 1 : 0;
   const bool atMargin = mCurX == mCurLMargin;
   mCurLMargin = U32(margin);
   if (atMargin || mCurX < mCurLMargin)
      mCurX = mCurLMargin;
}

void GuiMLTextCtrl::setRightMargin(S64 value)
{
   U64 margin = U64(value);
   if (value < 0 || margin > mLayoutWidth)
      margin = mLayoutWidth;
   mCurRMargin = U32(margin);
   if (mCurClipX > mCurRMargin)
      mCurClipX = mCurRMargin;
}

void GuiMLTextCtrl::addTextRun(U32 start, U32 length)
{
   if (mCurLMargin >= mCurRMargin)
      return;
   GFont *font = mCurStyle->font->font.operator->();
   TextRun *run = allocLayout<TextRun>();
   run->link = mCurLink;
   run->style = mCurStyle;
   mCurStyle->used = true;
   run->baseline = U32(std::max(font->getBaseline(), 0));
   run->descent = U32(std::max(font->getDescent(), 0));
   run->textStart = start;
   run->length = length;
   run->clipped = false;
   *mPendingRunsTail = run;
   mPendingRunsTail = &run->next;
}

void GuiMLTextCtrl::flushRuns()
{
   TextRun *runs = mPendingRuns;
   mPendingRuns = nullptr;
   mPendingRunsTail = &mPendingRuns;
   bool retried = false;
   while (runs)
   {
      const bool onlySentinel = mBlockList == &mSentinel;
      const bool emptyLine = !mLineRuns && mCurX == mCurLMargin;
      bool placed = false;
      for (PlacedBitmap *blocker = mBlockList; blocker && runs; blocker = blocker->nextBlocker)
      {
         const U64 right = U64(blocker->x) + blocker->width;
         if (right <= mCurX)
            continue;
         if (mCurX >= blocker->x)
         {
            mCurX = U32(right);
            continue;
         }
         U32 end = std::min(blocker->x, mCurRMargin);
         if (mCurClipX)
            end = std::min(end, mCurClipX);
         if (end <= mCurX)
            break;
         bool fitted = false;
         runs = fitRuns(runs, end - mCurX, fitted);
         placed = placed || fitted;
         if (!runs)
            break;
         mCurX = U32(right);
      }
      if (!runs)
         break;
      if (onlySentinel && !placed)
      {
         // Nothing fits even on an empty line: the rest is dropped.
         if (retried)
            break;
         retried = true;
      }
      // An empty line that bitmaps leave no room on stays so until one of
      // them ends: the lines in between are ended at once.
      if (!placed && !onlySentinel && emptyLine)
         endLinesPastBlockers(false);
      else
         endLine(mScanPos);
   }
}

GuiMLTextCtrl::TextRun *GuiMLTextCtrl::fitRuns(TextRun *runs, U32 width, bool &placed)
{
   const UTF16 *units = mText.getUTF16();
   static const UTF8 Ellipsis[] = "...";
   U32 used = 0;
   TextRun *emitted = nullptr;
   TextRun **emittedTail = &emitted;
   TextRun *lastWhole = nullptr;
   bool wantEllipsis = false;
   TextRun *rest = runs;
   while (rest)
   {
      TextRun *run = rest;
      rest = run->next;
      GFont *font = runFont(*run);
      const UTF16 *chars = units + run->textStart;
      const U32 space = width > used ? width - used : 0;
      U32 n = 0;
      if (mCurClipX)
      {
         n = font->fitCount16(chars, run->length, space, false);
         if (n == 0)
         {
            run->length = 0;
            run->width = 0;
            wantEllipsis = true;
         }
         else if (n == run->length)
         {
            run->width = U32(std::max(font->measurePreciseN16(chars, n), 0));
            lastWhole = run;
         }
         else
         {
            const U32 dots = U32(std::max(font->measurePrecise(Ellipsis), 0));
            n = space > dots ? font->fitCount16(chars, run->length, space - dots, false) : 0;
            if (n)
            {
               run->length = n;
               run->width = space;
               run->clipped = true;
               lastWhole = nullptr;
            }
            else
            {
               run->length = 0;
               run->width = 0;
               wantEllipsis = true;
            }
         }
      }
      else
      {
         n = font->fitCount16(chars, run->length, space, true);
         if (n == 0 || (n < run->length && chars[n - 1] != ' ' && emitted))
         {
            rest = run;
            break;
         }
         run->width = U32(std::max(font->measurePreciseN16(chars, n), 0));
      }

      // Emitted; a run cut by a line break leaves its rest for the next fit.
      run->next = nullptr;
      *emittedTail = run;
      emittedTail = &run->next;
      used += run->width;
      if (!run->clipped && n < run->length)
      {
         TextRun *split = allocLayout<TextRun>();
         *split = *run;
         split->textStart = run->textStart + n;
         split->length = run->length - n;
         split->next = rest;
         run->length = n;
         rest = split;
         break;
      }
      if (used > width)
         break;
   }

   if (wantEllipsis && lastWhole)
   {
      GFont *font = runFont(*lastWhole);
      const U32 dots = U32(std::max(font->measurePrecise(Ellipsis), 0));
      const U32 n = lastWhole->width > dots
                       ? font->fitCount16(units + lastWhole->textStart, lastWhole->length, lastWhole->width - dots, false)
                       : 0;
      if (n)
      {
         lastWhole->length = n;
         lastWhole->clipped = true;
      }
   }

   if (used < width)
   {
      if (mCurJustify == JustifyCenter)
         mCurX += (width - used) / 2;
      else if (mCurJustify == JustifyRight)
         mCurX += width - used;
   }
   for (TextRun *run = emitted; run;)
   {
      TextRun *next = run->next;
      run->x = mCurX;
      mCurX += run->width;
      run->next = nullptr;
      *mLineRunsTail = run;
      mLineRunsTail = &run->next;
      run = next;
   }
   placed = emitted != nullptr;
   return rest;
}

void GuiMLTextCtrl::endLine(U32 nextStart) { endLines(nextStart, 1); }

void GuiMLTextCtrl::endLines(U32 nextStart, U32 count)
{
   mCurClipX = 0;
   LayoutLine *line = allocLayout<LayoutLine>();
   line->y = mCurY;
   line->div = mCurDiv;
   line->textStart = mLineStart;
   line->length = nextStart > mLineStart ? nextStart - mLineStart : 0;
   line->runs = mLineRuns;
   GFont *font = mCurStyle->font->font.operator->();
   const U64 height = U64(std::max(font->getHeight(), 1)) * count;
   line->height = U32(std::min<U64>(height, SentinelHeight));
   mLineStart = nextStart;
   if (mLineRuns)
   {
      U32 baseline = 0, descent = 0;
      const TextRun *last = nullptr;
      for (const TextRun *run = mLineRuns; run; run = run->next)
      {
         baseline = std::max(baseline, run->baseline);
         descent = std::max(descent, run->descent);
         last = run;
      }
      line->height = std::max(baseline + descent, 1u);
      for (TextRun *run = mLineRuns; run; run = run->next)
         run->y = mCurY + baseline - run->baseline;
      mLineStart = last->textStart + last->length;
      line->length = mLineStart > line->textStart ? mLineStart - line->textStart : 0;
   }
   mLineRuns = nullptr;
   mLineRunsTail = &mLineRuns;
   *mLineInsert = line;
   mLineInsert = &line->next;
   mCurX = mCurLMargin;
   mCurTabStop = 0;

   mCurY = U32(std::min<U64>(U64(mCurY) + line->height, U64(UINT_MAX) - SentinelHeight));
   // Blockers above the new line leave (never the sentinel).
   PlacedBitmap **link = &mBlockList;
   while (*link != &mSentinel)
   {
      PlacedBitmap *blocker = *link;
      if (U64(blocker->y) + blocker->height <= mCurY)
         *link = blocker->nextBlocker;
      else
         link = &blocker->nextBlocker;
   }
   mMaxY = std::max(mMaxY, mCurY);
}

void GuiMLTextCtrl::endLinesPastBlockers(bool lowest)
{
   // The line as it stands, then the empty lines of the current font that
   // the bitmaps still block, as one line of their height.
   endLine(mScanPos);
   if (mBlockList == &mSentinel)
      return;
   U64 target = lowest ? 0 : U64(UINT_MAX);
   for (const PlacedBitmap *blocker = mBlockList; blocker != &mSentinel; blocker = blocker->nextBlocker)
   {
      const U64 bottom = U64(blocker->y) + blocker->height;
      target = lowest ? std::max(target, bottom) : std::min(target, bottom);
   }
   const U64 height = U64(std::max(mCurStyle->font->font->getHeight(), 1));
   const U64 lines = target > mCurY ? (target - mCurY + height - 1) / height : 1;
   endLines(mScanPos, U32(std::min<U64>(std::max<U64>(lines, 1), SentinelHeight)));
}

void GuiMLTextCtrl::placeBitmap(InlineBitmap *bitmap, bool breakFirst)
{
   const U32 width = bitmap->texture.getWidth();
   const U32 height = bitmap->texture.getHeight();
   if (mCurRMargin <= mCurLMargin || width > mCurRMargin - mCurLMargin)
      return;
   PlacedBitmap *placed = allocLayout<PlacedBitmap>();
   placed->bitmap = bitmap;
   placed->width = width;
   placed->height = height;
   placed->next = mPlacedBitmaps;
   mPlacedBitmaps = placed;

   if (breakFirst && mBlockList != &mSentinel)
      endLinesPastBlockers(true);
   for (;;)
   {
      U32 searchX = mCurX;
      for (PlacedBitmap **link = &mBlockList; *link; link = &(*link)->nextBlocker)
      {
         PlacedBitmap *blocker = *link;
         if (blocker->x > searchX)
         {
            const U32 end = std::min(blocker->x, mCurRMargin);
            const U32 gap = end > searchX ? end - searchX : 0;
            if (gap >= width)
            {
               placed->x = mCurJustify == JustifyLeft     ? searchX
                           : mCurJustify == JustifyCenter ? searchX + (gap - width) / 2
                                                          : searchX + gap - width;
               placed->y = mCurY;
               placed->nextBlocker = blocker;
               *link = placed;
               mMaxY = U32(std::min<U64>(std::max<U64>(mMaxY, U64(placed->y) + height), UINT_MAX));
               return;
            }
         }
         searchX = std::max<U32>(searchX, U32(std::min<U64>(U64(blocker->x) + blocker->width, UINT_MAX)));
      }
      // No gap on this line: on an empty one, none opens until a bitmap ends.
      if (!mLineRuns && mCurX == mCurLMargin && mBlockList != &mSentinel)
         endLinesPastBlockers(false);
      else
         endLine(mScanPos);
   }
}

// ---------------------------------------------------------------------------
// Drawing.
// ---------------------------------------------------------------------------

void GuiMLTextCtrl::render(Point2I offset, const RectI &updateRect)
{
   Parent::render(offset, updateRect);
   if (!mProfile)
      return;

   for (const PlacedBitmap *bitmap = mPlacedBitmaps; bitmap; bitmap = bitmap->next)
   {
      RectI area(offset.x + S32(bitmap->x), offset.y + S32(bitmap->y), S32(bitmap->width), S32(bitmap->height));
      if (!area.intersect(updateRect))
         continue;
      dgl::ClearBitmapTint();
      dgl::DrawBitmapStretched(bitmap->bitmap->texture,
                               RectI(offset.x + S32(bitmap->x), offset.y + S32(bitmap->y), S32(bitmap->width),
                                     S32(bitmap->height)));
   }

   for (const LayoutLine *line = mLines; line; line = line->next)
   {
      const S64 top = S64(offset.y) + line->y;
      if (top >= S64(updateRect.point.y) + updateRect.extent.y)
         break;   // lines go down the page
      if (top + line->height <= updateRect.point.y)
         continue;
      RectI area(offset.x, S32(top), mBounds.extent.x, S32(line->height));
      if (!area.intersect(updateRect))
         continue;
      if (line->div)
         dgl::FillRect(RectI(offset.x, S32(top), mBounds.extent.x, S32(line->height)), mProfile->mFillColorHL);
      for (const TextRun *run = line->runs; run; run = run->next)
      {
         const U32 runEnd = run->textStart + run->length;
         if (!mSelectionActive || mSelectionEnd < run->textStart || mSelectionStart >= runEnd)
         {
            drawRun(false, run->textStart, runEnd, *run, *line, offset);
            continue;
         }
         const U32 selStart = std::max(run->textStart, mSelectionStart);
         const U32 selEnd = std::min(runEnd, mSelectionEnd + 1);
         if (selStart > run->textStart)
            drawRun(false, run->textStart, selStart, *run, *line, offset);
         drawRun(true, selStart, selEnd, *run, *line, offset);
         if (selEnd < runEnd)
            drawRun(false, selEnd, runEnd, *run, *line, offset);
      }
   }
   dgl::ClearBitmapTint();
}

void GuiMLTextCtrl::drawRun(bool selected, U32 start, U32 end, const TextRun &run, const LayoutLine &line,
                            const Point2I &offset)
{
   static const UTF8 Ellipsis[] = "...";
   GFont *font = runFont(run);
   const UTF16 *units = mText.getUTF16();
   const UTF16 *piece = units + start;
   const U32 count = end - start;
   const Point2I point(offset.x + S32(run.x) + font->measureN16(units + run.textStart, start - run.textStart),
                       offset.y + S32(run.y));
   const ColorI *table = mAllowColorChars ? mProfile->mFontColors : nullptr;
   ColorI color = run.link ? (run.link->pressed ? run.style->linkColorHL : run.style->linkColor) : run.style->color;
   const bool clippedEnd = run.clipped && end == run.textStart + run.length;

   if (selected)
   {
      const S32 width = font->measureN16(piece, count);
      dgl::FillRect(RectI(point.x, offset.y + S32(line.y), width + 1, S32(line.height) + 1), mProfile->mFillColorHL);
      dgl::SetBitmapTint(mProfile->mFontColorHL.toColorF());
      dgl::DrawText(font, point, piece, count, table, 9, 0.0f);
   }
   else
   {
      if (run.style->shadowOffset.x || run.style->shadowOffset.y)
      {
         ColorI shadow = run.style->shadowColor;
         shadow.alpha = scaledAlpha(shadow.alpha, mAlpha);
         dgl::SetBitmapTint(shadow.toColorF());
         dgl::DrawText(font, Point2I(point.x + run.style->shadowOffset.x, point.y + run.style->shadowOffset.y), piece, count, table, 9, 0.0f);
      }
      color.alpha = scaledAlpha(color.alpha, mAlpha);
      dgl::SetBitmapTint(color.toColorF());
      dgl::DrawText(font, point, piece, count, table, 9, 0.0f);
   }
   const S32 pieceWidth = font->measurePreciseN16(piece, count);
   if (clippedEnd)
      dgl::DrawText_UTF8(font, Point2I(point.x + pieceWidth, point.y), Ellipsis, 3, table, 9, 0.0f);
   if (run.link && !run.link->noUnderline)
   {
      const S32 y = point.y + S32(run.baseline) + 2;
      dgl::DrawLine(Point2I(point.x, y), Point2I(point.x + pieceWidth, y), color);
   }
}

// ---------------------------------------------------------------------------
// Text.
// ---------------------------------------------------------------------------

void GuiMLTextCtrl::applyMaxChars()
{
   if (mMaxChars >= 0 && mText.getLength() > U32(mMaxChars))
      mText.removeRange(U32(mMaxChars), mText.getLength() - U32(mMaxChars));
}

void GuiMLTextCtrl::setText(const char *text, U32 byteCount)
{
   // The bytes are cut on a character boundary, the text on a unit count
   // (the converter makes no surrogate pairs, so no character is split).
   const U32 length = utf8PrefixLength(text ? text : "", byteCount);
   char *copy = copyName(text ? text : "", length);
   mText.setUTF8(copy);
   memoryFree(copy);
   applyMaxChars();
   setCursorPosition(0);
   dropSelection();
   textChanged();
   scrollToTop();
}

void GuiMLTextCtrl::addText(const char *text, U32 byteCount, bool reformat)
{
   const U32 length = utf8PrefixLength(text ? text : "", byteCount);
   char *copy = copyName(text ? text : "", length);
   UTF16StringBuffer added(copy);
   memoryFree(copy);
   if (mMaxChars >= 0 && U64(mText.getLength()) + added.getLength() > U64(mMaxChars))
      return;
   mText.appendBuffer(added);
   if (!reformat)
      return;
   setCursorPosition(0);
   dropSelection();
   textChanged();
   scrollToTop();
}

const char *GuiMLTextCtrl::getText()
{
   const U32 units = mText.getLength() + 1;
   char *buffer = Con::allocScratchBuffer(3 * units - 2);
   mText.copyToUTF8(buffer, 3 * units - 2);
   return buffer;
}

const char *GuiMLTextCtrl::getValue() { return getText(); }

void GuiMLTextCtrl::setValue(const char *value) { setText(value, U32(value ? std::strlen(value) : 0)); }

// ---------------------------------------------------------------------------
// Positions, caret and selection.
// ---------------------------------------------------------------------------

bool GuiMLTextCtrl::setCursorPosition(S32 position)
{
   if (position < 0)
   {
      mCursorPosition = 0;
      return true;
   }
   if (U32(position) >= mText.getLength())
   {
      mCursorPosition = mText.getLength();
      return true;
   }
   mCursorPosition = U32(position);
   return false;
}

void GuiMLTextCtrl::dropSelection()
{
   mSelectionActive = false;
   mSelectionStart = 0;
   mSelectionEnd = 0;
}

GuiMLTextCtrl::TextRun *GuiMLTextCtrl::findRunAt(const Point2I &point)
{
   ensureLayout();
   for (LayoutLine *line = mLines; line; line = line->next)
   {
      if (point.y < S64(line->y))
         return nullptr;
      if (point.y >= S64(line->y) + line->height)
         continue;
      for (TextRun *run = line->runs; run; run = run->next)
      {
         if (point.x < S64(run->x))
            break;
         if (point.x < S64(run->x) + run->width)
            return run;
      }
   }
   return nullptr;
}

S32 GuiMLTextCtrl::positionAt(const Point2I &point)
{
   ensureLayout();
   for (const LayoutLine *line = mLines; line; line = line->next)
   {
      if (point.y >= S64(line->y) + line->height)
         continue;
      if (point.y < S64(line->y) || point.x < 0)
         return S32(line->textStart);
      for (const TextRun *run = line->runs; run; run = run->next)
      {
         if (point.x < S64(run->x))
            return S32(run->textStart);
         if (point.x < S64(run->x) + run->width)
            return S32(run->textStart + runFont(*run)->fitCount16(mText.getUTF16() + run->textStart, run->length,
                                                                    U32(point.x - S32(run->x)), false));
      }
      return S32(line->textStart + line->length);
   }
   return S32(mText.getLength()) - 1;
}

void GuiMLTextCtrl::caretPosition(Point2I &top, Point2I &bottom)
{
   if (!mLines)
   {
      top = Point2I(0, 0);
      bottom = Point2I(0, mProfile && mProfile->mFont ? mProfile->mFont->getHeight() : 0);
      return;
   }
   const LayoutLine *line = mLines;
   for (; line->next; line = line->next)
      if (line->textStart + line->length >= mCursorPosition)
         break;
   S32 x = 0;
   const TextRun *last = nullptr;
   bool found = false;
   for (const TextRun *run = line->runs; run; run = run->next)
   {
      last = run;
      if (run->textStart + run->length < mCursorPosition)
         continue;
      found = true;
      if (mCursorPosition <= run->textStart)
         x = S32(run->x);
      else
         x = S32(run->x) + runFont(*run)->measureN16(mText.getUTF16() + run->textStart, mCursorPosition - run->textStart);
      break;
   }
   if (!found && last)
      x = S32(last->x + last->width);
   top = Point2I(x, S32(line->y));
   bottom = Point2I(x, S32(line->y + line->height));
}

void GuiMLTextCtrl::copySelection(U32 start, U32 end)
{
   const U32 length = mText.getLength();
   start = std::min(start, length);
   end = std::min(std::max(end, start), length);
   UTF8 *text = mText.copyRangeToNewUTF8(start, end - start);
   Platform::setClipboard(text);
   memoryFree(text);
}

// ---------------------------------------------------------------------------
// Scrolling.
// ---------------------------------------------------------------------------

void GuiMLTextCtrl::scrollToCursor()
{
   GuiScrollCtrl *scroll = dynamic_cast<GuiScrollCtrl *>(getParent());
   if (!scroll)
      return;
   Point2I top, bottom;
   caretPosition(top, bottom);
   scroll->scrollRectVisible(top.x, top.y, 1, bottom.y - top.y);
}

void GuiMLTextCtrl::scrollToTop()
{
   if (GuiScrollCtrl *scroll = dynamic_cast<GuiScrollCtrl *>(getParent()))
      scroll->scrollRectVisible(0, 0, 0, 0);
}

void GuiMLTextCtrl::scrollToBottom()
{
   if (GuiScrollCtrl *scroll = dynamic_cast<GuiScrollCtrl *>(getParent()))
      scroll->scrollRectVisible(0, mBounds.point.y + mBounds.extent.y, 1, 1);
}

void GuiMLTextCtrl::scrollToTag(S32 id)
{
   GuiScrollCtrl *scroll = dynamic_cast<GuiScrollCtrl *>(getParent());
   if (!scroll)
      return;
   for (const TagPosition *tag = mTags; tag; tag = tag->next)
      if (tag->id == id)
      {
         scroll->scrollRectVisible(0, S32(tag->y), 1, 1);
         return;
      }
   Con::printWarning("GuiMLTextCtrl::scrollToTag - tag id %d not found!", id);
}

// ---------------------------------------------------------------------------
// Mouse and keys.
// ---------------------------------------------------------------------------

void GuiMLTextCtrl::onMouseDown(const GuiEventInfo &event)
{
   if (!mActive || !ensureLayout())
      return;
   const Point2I point = toLocal(event.mousePoint);
   if (TextRun *run = findRunAt(point))
      if (!mIsEditCtrl)
      {
         captureMouse();
         mPressedLink = run->link;
         if (mPressedLink)
            mPressedLink->pressed = true;
      }
   setFirstResponder();
   captureMouse();
   mSelectionActive = false;
   mSelectionAnchor = std::max(0, std::min(positionAt(point), S32(mText.getLength())));
   mSelectionAnchorPoint = event.mousePoint;
   mVertMoveAnchorValid = false;
   invalidate();
}

void GuiMLTextCtrl::onMouseDragged(const GuiEventInfo &event)
{
   GuiCanvas *canvas = getRootCanvas();
   if (!mActive || !canvas || canvas->getMouseLockedControl() != this || !ensureLayout())
      return;
   const Point2I point = toLocal(event.mousePoint);
   if (mPressedLink)
   {
      const TextRun *run = findRunAt(point);
      mPressedLink->pressed = run && run->link == mPressedLink;
   }
   else
   {
      const S32 position = std::max(0, std::min(positionAt(point), S32(mText.getLength())));
      if (position == mSelectionAnchor)
         mSelectionActive = false;
      else
      {
         mSelectionActive = true;
         mSelectionStart = U32(std::min(mSelectionAnchor, position));
         mSelectionEnd = U32(std::max(mSelectionAnchor, position) - 1);
      }
      mCursorPosition = U32(position);
      mDirty = true;
   }
   invalidate();
}

void GuiMLTextCtrl::onMouseUp(const GuiEventInfo &event)
{
   GuiCanvas *canvas = getRootCanvas();
   if (!mActive || !canvas || canvas->getMouseLockedControl() != this)
      return;
   releaseMouse();
   if (!ensureLayout())
      return;
   const Point2I point = toLocal(event.mousePoint);
   if (mPressedLink && mPressedLink->pressed)
   {
      const TextRun *run = findRunAt(point);
      if (run && run->link == mPressedLink)
      {
         // The target is passed as one argument and never evaluated; the
         // callback may delete the control, so it comes last.
         mPressedLink->pressed = false;
         UTF8 *target = mText.copyRangeToNewUTF8(mPressedLink->textStart, mPressedLink->length);
         mPressedLink = nullptr;
         invalidate();
         Con::callMethod(this, 2, "onURL", target);
         memoryFree(target);
         return;
      }
   }
   const S64 dx = S64(event.mousePoint.x) - mSelectionAnchorPoint.x;
   const S64 dy = S64(event.mousePoint.y) - mSelectionAnchorPoint.y;
   if (dx * dx + dy * dy < S64(ClickSlop) * ClickSlop)
      mSelectionActive = false;
   setCursorPosition(positionAt(point));
   mVertMoveAnchorValid = false;
   invalidate();
}

bool GuiMLTextCtrl::onKeyDown(const GuiEventInfo &event)
{
   if ((event.modifier & CtrlBits) && event.keyCode == KEY_C)
   {
      if (mSelectionActive)
      {
         copySelection(mSelectionStart, mSelectionEnd + 1);
         invalidate();
      }
      return true;
   }
   return Parent::onKeyDown(event);
}

// ---------------------------------------------------------------------------
// StripMLControlChars.
// ---------------------------------------------------------------------------

void GuiMLTextCtrl::stripControlChars(const char *text, char *buffer)
{
   UTF16 *units = convertUTF8toUTF16_create(text ? text : "");
   U32 out = 0;
   for (U32 i = 0; units[i];)
   {
      const UTF16 c = units[i];
      ParsedTag tag;
      if (c < 32)
      {
         i++;
         continue;
      }
      if (c == '<' && parseTag(units, i, tag))
      {
         i = tag.end;
         continue;
      }
      UTF8 bytes[3];
      const U32 n = oneUTF32toUTF8(validateCodepoint(c), bytes);
      if (out + n > StripBytes)
         break;
      std::memcpy(buffer + out, bytes, n);
      out += n;
      i++;
   }
   buffer[out] = 0;
   memoryFree(units);
}

// ---------------------------------------------------------------------------
// Script interface.
// ---------------------------------------------------------------------------

ConsoleMethod(GuiMLTextCtrl, setText, void, 3, 3, "(string text)Set the text contained in the control.")
{
   object->setText(argv[2], U32(std::strlen(argv[2])));
}

ConsoleMethod(GuiMLTextCtrl, getText, const char *, 2, 2, "Returns the text from the control, including ML.")
{
   return object->getText();
}

ConsoleMethod(GuiMLTextCtrl, addText, void, 4, 4, "(string text, bool reformat)")
{
   object->addText(argv[2], U32(std::strlen(argv[2])), strToBool(argv[3]));
}

ConsoleMethod(GuiMLTextCtrl, setCursorPosition, bool, 3, 3,
              "(int newPos)Offset in characters to set cursor's position to.")
{
   return object->setCursorPosition(std::atoi(argv[2]));
}

ConsoleMethod(GuiMLTextCtrl, scrollToTag, void, 3, 3, "(int tagID)Scroll down to a specified tag.")
{
   object->scrollToTag(std::atoi(argv[2]));
}

ConsoleMethod(GuiMLTextCtrl, scrollToTop, void, 2, 2, "Scroll to the top of the text.")
{
   object->scrollToTop();
}

ConsoleMethod(GuiMLTextCtrl, scrollToBottom, void, 2, 2, "")
{
   object->scrollToBottom();
}

ConsoleMethod(GuiMLTextCtrl, forceReflow, void, 2, 2,
              "forces the text control to reflow the text after new text is added, possibly resizing the control.")
{
   if (!object->isAwake())
   {
      Con::printError("GuiMLTextCtrl::forceReflow can only be called on visible controls.");
      return;
   }
   object->reflow();
}

ConsoleMethod(GuiMLTextCtrl, setAlpha, void, 3, 3, "")
{
   object->setAlpha(F32(std::atof(argv[2])));
}

ConsoleFunction(StripMLControlChars, const char *, 2, 2,
                "(string val)Strip CrelixML control characters from the specified string, returning a 'clean' version.")
{
   char *buffer = Con::allocReturnBuffer(GuiMLTextCtrl::StripBytes + 1);
   GuiMLTextCtrl::stripControlChars(argv[1], buffer);
   return buffer;
}
