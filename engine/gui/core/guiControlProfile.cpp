/*
 * Holds the look shared by GUI controls (colours, border, font, bitmap, sounds) and loads its font
 * and bitmap only while something holds a reference. A new profile starts from fixed values, takes
 * over those of GuiDefaultProfile when that object exists, and then has its fields set by name.
 * The first incRef loads the resources and, for the bitmap-array borders, cuts the bitmap into
 * rectangles; the decRef that brings the count back to zero releases font and texture. The console
 * type at the end turns a profile pointer into text and back, and moves the references as a slot
 * changes.
 */
#include "gui/core/guiControlProfile.h"

#include "audio/audioDataBlock.h"
#include "console/console.h"
#include "console/simManager.h"
#include "console/simSet.h"
#include "dgl/gBitmap.h"
#include "math/mathTypes.h"

#include <cstdio>

ImplementConsoleClass(GuiControlProfile);

namespace
{
   const EnumTable::Enums CharsetEntries[] = {
      {0, "ANSI"},     {1, "SYMBOL"},     {2, "SHIFTJIS"}, {3, "HANGEUL"},     {4, "HANGUL"},
      {5, "GB2312"},   {6, "CHINESEBIG5"}, {7, "OEM"},     {8, "JOHAB"},       {9, "HEBREW"},
      {10, "ARABIC"},  {11, "GREEK"},     {12, "TURKISH"}, {13, "VIETNAMESE"}, {14, "THAI"},
      {15, "EASTEUROPE"}, {16, "RUSSIAN"}, {17, "MAC"},    {18, "BALTIC"},
   };
   // The count must match the entries above: 19 for the values 0 to 18.
   const EnumTable CharsetTable(19, CharsetEntries);

   const EnumTable::Enums JustifyEntries[] = {
      {GuiControlProfile::LeftJustify, "left"},
      {GuiControlProfile::CenterJustify, "center"},
      {GuiControlProfile::RightJustify, "right"},
   };
   const EnumTable JustifyTable(3, JustifyEntries);

   // Alpha counts too, so a pixel with the separator's red, green and blue but another alpha
   // belongs to a cell.
   bool sameColor(const ColorI &a, const ColorI &b)
   {
      return a.red == b.red && a.green == b.green && a.blue == b.blue && a.alpha == b.alpha;
   }
}

GuiControlProfile::GuiControlProfile()
   : mRefCount(0), mTabable(false), mCanKeyFocus(false), mModal(false), mOpaque(false), mBorder(0),
     mBorderThickness(1), mFontType(StringTable->insert("")), mFontSize(0), mFontColor(mFontColors[0]),
     mFontColorHL(mFontColors[1]), mFontColorNA(mFontColors[2]), mFontColorSEL(mFontColors[3]), mFontCharset(0),
     mAlignment(LeftJustify), mAutoSizeWidth(false), mAutoSizeHeight(false), mReturnTab(false),
     mNumbersOnly(false), mMouseOverSelected(false), mTextOffset(0, 0), mBitmapName(nullptr),
     mSoundButtonDown(nullptr), mSoundButtonOver(nullptr), mProfileForChildren(nullptr)
{
   const ColorI clear(0, 0, 0, 0);
   mFillColor = mFillColorHL = mFillColorNA = clear;
   mBorderColor = mBorderColorHL = mBorderColorNA = clear;
   mBevelColorHL = mBevelColorLL = clear;
   mCursorColor = clear;
   for (ColorI &color : mFontColors)
      color = ColorI(0, 0, 0, 255);

   // This comes after the plain values above because copyFrom overwrites them; without a
   // GuiDefaultProfile they simply stand.
   GuiControlProfile *defaultProfile = nullptr;
   if (Sim::findObject("GuiDefaultProfile", defaultProfile) && defaultProfile)
      copyFrom(*defaultProfile);
}

GuiControlProfile::~GuiControlProfile()
{
   // Releases both resources whatever the reference count still says.
   mFont.unlock();
   mTextureHandle = TextureRef();
}

// Copies settings only. The reference count, loaded font, texture handle and cut rectangles stay
// each profile's own, so a copy loads its resources at its own first incRef.
void GuiControlProfile::copyFrom(const GuiControlProfile &other)
{
   mTabable = other.mTabable;
   mCanKeyFocus = other.mCanKeyFocus;
   mOpaque = other.mOpaque;
   mFillColor = other.mFillColor;
   mFillColorHL = other.mFillColorHL;
   mFillColorNA = other.mFillColorNA;
   mBorder = other.mBorder;
   mBorderThickness = other.mBorderThickness;
   mBorderColor = other.mBorderColor;
   mBorderColorHL = other.mBorderColorHL;
   mBorderColorNA = other.mBorderColorNA;
   mBevelColorHL = other.mBevelColorHL;
   mBevelColorLL = other.mBevelColorLL;
   mFontType = other.mFontType;
   mFontSize = other.mFontSize;
   mFontCharset = other.mFontCharset;
   for (U32 i = 0; i < FontColorCount; i++)
      mFontColors[i] = other.mFontColors[i];
   mBitmapName = other.mBitmapName;
   mTextOffset = other.mTextOffset;
   mSoundButtonDown = other.mSoundButtonDown;
   mSoundButtonOver = other.mSoundButtonOver;
   mModal = other.mModal;
   mAlignment = other.mAlignment;
   mAutoSizeWidth = other.mAutoSizeWidth;
   mAutoSizeHeight = other.mAutoSizeHeight;
   mReturnTab = other.mReturnTab;
   mNumbersOnly = other.mNumbersOnly;
   mCursorColor = other.mCursorColor;
   mProfileForChildren = other.mProfileForChildren;
}

void GuiControlProfile::declareFields()
{
   Parent::declareFields();
   addField("tab", TypeBool, FieldOffset(mTabable, GuiControlProfile));
   addField("canKeyFocus", TypeBool, FieldOffset(mCanKeyFocus, GuiControlProfile));
   addField("mouseOverSelected", TypeBool, FieldOffset(mMouseOverSelected, GuiControlProfile));
   addField("modal", TypeBool, FieldOffset(mModal, GuiControlProfile));
   addField("opaque", TypeBool, FieldOffset(mOpaque, GuiControlProfile));
   addField("fillColor", TypeColorI, FieldOffset(mFillColor, GuiControlProfile));
   addField("fillColorHL", TypeColorI, FieldOffset(mFillColorHL, GuiControlProfile));
   addField("fillColorNA", TypeColorI, FieldOffset(mFillColorNA, GuiControlProfile));
   addField("border", TypeS32, FieldOffset(mBorder, GuiControlProfile));
   addField("borderThickness", TypeS32, FieldOffset(mBorderThickness, GuiControlProfile));
   addField("borderColor", TypeColorI, FieldOffset(mBorderColor, GuiControlProfile));
   addField("borderColorHL", TypeColorI, FieldOffset(mBorderColorHL, GuiControlProfile));
   addField("borderColorNA", TypeColorI, FieldOffset(mBorderColorNA, GuiControlProfile));
   addField("bevelColorHL", TypeColorI, FieldOffset(mBevelColorHL, GuiControlProfile));
   addField("bevelColorLL", TypeColorI, FieldOffset(mBevelColorLL, GuiControlProfile));
   addField("fontType", TypeString, FieldOffset(mFontType, GuiControlProfile));
   addField("fontSize", TypeS32, FieldOffset(mFontSize, GuiControlProfile));
   addFieldArray("fontCharset", TypeEnum, FieldOffset(mFontCharset, GuiControlProfile), 1, &CharsetTable);
   addFieldArray("fontColors", TypeColorI, FieldOffset(mFontColors, GuiControlProfile), FontColorCount);
   // The six names from here on address the same storage as fontColors[0] to fontColors[5].
   // Setting fontColorHL and then fontColors[1] leaves the later value in both.
   addField("fontColor", TypeColorI, FieldOffset(mFontColors[0], GuiControlProfile));
   addField("fontColorHL", TypeColorI, FieldOffset(mFontColors[1], GuiControlProfile));
   addField("fontColorNA", TypeColorI, FieldOffset(mFontColors[2], GuiControlProfile));
   addField("fontColorSEL", TypeColorI, FieldOffset(mFontColors[3], GuiControlProfile));
   addField("fontColorLink", TypeColorI, FieldOffset(mFontColors[4], GuiControlProfile));
   addField("fontColorLinkHL", TypeColorI, FieldOffset(mFontColors[5], GuiControlProfile));
   addFieldArray("justify", TypeEnum, FieldOffset(mAlignment, GuiControlProfile), 1, &JustifyTable);
   addField("textOffset", TypePoint2I, FieldOffset(mTextOffset, GuiControlProfile));
   addField("autoSizeWidth", TypeBool, FieldOffset(mAutoSizeWidth, GuiControlProfile));
   addField("autoSizeHeight", TypeBool, FieldOffset(mAutoSizeHeight, GuiControlProfile));
   addField("returnTab", TypeBool, FieldOffset(mReturnTab, GuiControlProfile));
   addField("numbersOnly", TypeBool, FieldOffset(mNumbersOnly, GuiControlProfile));
   addField("cursorColor", TypeColorI, FieldOffset(mCursorColor, GuiControlProfile));
   addField("bitmap", TypeFilename, FieldOffset(mBitmapName, GuiControlProfile));
   addField("soundButtonDown", TypeAudioProfilePtr, FieldOffset(mSoundButtonDown, GuiControlProfile));
   addField("soundButtonOver", TypeAudioProfilePtr, FieldOffset(mSoundButtonOver, GuiControlProfile));
   addField("profileForChildren", TypeSimObjectPtr, FieldOffset(mProfileForChildren, GuiControlProfile));
}

bool GuiControlProfile::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // The group may not exist, in which case the profile is still registered but joins no group.
   if (Sim::gGuiDataGroup)
      Sim::gGuiDataGroup->addObject(this);
   return true;
}

// Each call must be paired with one decRef. A font or bitmap that fails to load is only reported:
// the reference still counts, and no new attempt is made until the count has fallen to zero and
// risen again.
void GuiControlProfile::incRef()
{
   if (mRefCount++ > 0)
      return;

   const char *cacheDirectory = Con::getVariableString("$GUI::fontCacheDirectory");
   // A negative size becomes 0 before the cast; U32(-1) would otherwise ask for a size of
   // 4294967295.
   mFont = GFont::loadOrCreate(mFontType, U32(mFontSize > 0 ? mFontSize : 0), cacheDirectory, 0);
   if (!mFont)
      Con::printError("Failed to load/create profile font (%s/%d)", mFontType ? mFontType : "", mFontSize);

   if (mBitmapName && *mBitmapName)
      mTextureHandle.set(mBitmapName, TextureKind::OneLevelKeep, false);
   else
      mTextureHandle = TextureRef();
   if (mTextureHandle.isNull())
      Con::printError("Failed to load profile bitmap (%s)", mBitmapName ? mBitmapName : "");

   // Every bitmap-array border style cuts the bitmap, -3 too.
   if (mBorder == -1 || mBorder == -2 || mBorder == -3)
      constructBitmapArray();
}

void GuiControlProfile::decRef()
{
   // A release without a matching incRef is ignored, which keeps the count from going below zero.
   if (mRefCount == 0)
      return;
   if (--mRefCount > 0)
      return;
   mFont.unlock();
   mTextureHandle = TextureRef();
}

// Cuts the bitmap into cells, left to right and top to bottom, and returns how many there are. The
// pixel at (0,0) gives the separator colour. In a 7x4 bitmap with rows 0 and 3 and column 3 in
// that colour, the cells are (0,1,3,2) and (4,1,3,2) as x, y, width, height, and the result is 2.
// Cells that were already cut are returned without reading the bitmap; no bitmap gives 0.
S32 GuiControlProfile::constructBitmapArray()
{
   if (mBitmapArrayRects.size())
      return S32(mBitmapArrayRects.size());
   const GBitmap *bitmap = mTextureHandle.getBitmap();
   if (!bitmap)
      return 0;

   ColorI separator;
   if (!bitmap->getColor(0, 0, separator))
   {
      Con::printError("Failed to create bitmap array from %s for profile %s - couldn't ascertain seperator color!",
                      mBitmapName ? mBitmapName : "", getName() ? getName() : "");
      return 0;
   }
   const U32 width = bitmap->getWidth(), height = bitmap->getHeight();
   // A pixel that can't be read counts as part of a cell, not as separator.
   auto isSeparator = [&](U32 x, U32 y) {
      ColorI color;
      return bitmap->getColor(x, y, color) && sameColor(color, separator);
   };

   U32 y = 0;
   while (y < height)
   {
      // Column 0 alone decides where a row of cells begins, so the first cell of a row must touch
      // the left edge; a line that starts with the separator is skipped whole.
      if (isSeparator(0, y))
      {
         y++;
         continue;
      }
      const U32 top = y;
      U32 x = 0;
      while (x < width)
      {
         if (isSeparator(x, y))
         {
            x++;
            continue;
         }
         const U32 x0 = x;
         U32 x1 = x0 + 1;
         while (x1 < width && !isSeparator(x1, y))
            x1++;
         // The height is measured down the cell's left column only, and the width along its top
         // line, so a cell must be a solid rectangle. Separator-coloured pixels on either of those
         // edges would cut it short.
         U32 y1 = y + 1;
         while (y1 < height && !isSeparator(x0, y1))
            y1++;
         mBitmapArrayRects.pushBack(RectI(S32(x0), S32(y), S32(x1 - x0), S32(y1 - y)));
         x = x1;
      }
      // Follows column 0 down to the end of the row's first cell. In the 7x4 example, y goes from
      // 1 to 3, where the separator ends the row.
      y = top + 1;
      while (y < height && !isSeparator(0, y))
         y++;
   }
   return S32(mBitmapArrayRects.size());
}

//------------------------------------------------------------------------------
// TypeGuiProfile

ConsoleType(TypeGuiProfile, sizeof(GuiControlProfile *), "GuiProfile")

ConsoleGetType(TypeGuiProfile)
{
   // The result lives in one shared buffer, so the next call overwrites it; callers must copy text
   // they want to keep. Names longer than 255 characters are cut off.
   static char buffer[256];
   const GuiControlProfile *profile = *static_cast<GuiControlProfile **>(data);
   if (!profile)
      buffer[0] = 0;
   else if (profile->getName())
      std::snprintf(buffer, sizeof(buffer), "%s", profile->getName());
   else
      std::snprintf(buffer, sizeof(buffer), "%u", profile->getId());
   return buffer;
}

// Accepts whatever Sim::findObject resolves to a profile. An unknown one, or an argument count
// other than 1, selects GuiDefaultProfile; if that is missing too, the slot becomes null and the
// old profile is still released.
ConsoleSetType(TypeGuiProfile)
{
   GuiControlProfile *profile = nullptr;
   if (argc == 1)
      Sim::findObject(argv[0], profile);
   if (!profile)
      Sim::findObject("GuiDefaultProfile", profile);

   GuiControlProfile **slot = static_cast<GuiControlProfile **>(data);
   // Assigning the same profile must not touch the count: with a single reference, decRef would
   // drop the font and texture only for incRef to load them again.
   if (profile == *slot)
      return;
   if (*slot)
      (*slot)->decRef();
   *slot = profile;
   if (profile)
      profile->incRef();
}
