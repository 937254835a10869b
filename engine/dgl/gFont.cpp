/*
 * Turns characters into glyph records and sheet pixels on demand, and moves the result to and from
 * cache files and PNG strips. A lookup goes from getCharInfo through the remap table to
 * loadCharInfo, which asks the platform font for the character, has addBitmap copy its pixels into
 * the current sheet and appends the record. The measuring functions take the same path, so merely
 * measuring text can create glyphs and mark the font dirty. Remap entries, glyph records and
 * sheets refer to each other by index, so glyphs and sheets are appended and keep their order, in
 * memory as in the file.
 */
#include "dgl/gFont.h"

#include "console/console.h"
#include "core/fileStream.h"
#include "core/resourceLoaders.h"
#include "core/scratchArena.h"
#include "core/unicode.h"
#include "dgl/bitmapResources.h"
#include "dgl/gBitmap.h"
#include "platform/mutex.h"
#include "platform/platformFont.h"
#include "platform/platformMemory.h"
#include "platform/platformString.h"
#include "platform/profiler.h"
#include "platformLinux/winFont.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <zlib.h>

namespace
{
   // Names "newfont_%d" and "font_%d" of every font's sheets share it.
   U32 gSheetCounter = 0;

   // Its sheet index is 0, not -1, so code that draws has to go by the zero width and height to
   // see that there is nothing to copy.
   const GFont::Glyph EmptyGlyph = {0, 0, 0, 0, 0, 0, 0, 0, nullptr};

   // The zlib output buffer of the remap block.
   const U32 CompressBufferSize = 512 * 1024;

   // One S16 and seven 32-bit fields: 2 + 7 * 4 = 30. It has to change together with the field
   // lists in read and write, because read bounds the glyph count with it.
   const U32 GlyphRecordSize = 30;
   // The smallest PNG stream (signature, IHDR, IDAT, IEND).
   const U32 MinimumPngSize = 8 + 25 + 12 + 12;

   // Pixel sizes and offsets a cache file may hold: far above any face, far
   // below what the drawing and strip sums could overflow on.
   const U32 MaxMetric = 0xFFFF;
   // The casts keep both comparisons signed. Against the unsigned constant, a value of -1 would
   // become 4294967295 and be refused.
   bool isMetric(S32 value) { return value >= -S32(MaxMetric) && value <= S32(MaxMetric); }

   // A position at or past the end gives 0 rather than a wrapped huge number, which would let any
   // count pass the checks in read.
   U32 remainingBytes(Stream &stream)
   {
      const U32 size = stream.getSize(), position = stream.getPosition();
      return size > position ? size - position : 0;
   }

   // The caller owns the result until a texture takes it. The pixels are zeroed because glyphs
   // cover only part of a sheet or strip and the gaps between them must stay empty.
   GBitmap *blankBitmap(U32 width, U32 height, GBitmap::PixelFormat format)
   {
      GBitmap *bitmap = new GBitmap(width, height, false, format);
      std::memset(bitmap->getBits(), 0, width * height * bitmap->getBytesPerPixel());
      return bitmap;
   }

   // Widens the first n bytes of text and measures them with one of the
   // font's UTF-16 measures.
   S32 measureWidened(GFont &font, S32 (GFont::*measure16)(const UTF16 *, U32), const UTF8 *text, U32 n)
   {
      if (!text)
         return 0;
      // A UTF-8 byte never expands to more than one UTF-16 unit, so n units and a terminator are
      // enough: 5 bytes of text need 2 * 5 + 2 = 12 bytes.
      ScratchBlock scratch(2 * n + 2);
      UTF16 *wide = static_cast<UTF16 *>(scratch.getAddress());
      convertUTF8toUTF16(text, wide, n + 1);
      return (font.*measure16)(wide, n);
   }
}

// Walks a fixed chain by calling itself with the next face: "lucida console" leads to Monaco,
// Monaco to Courier, and every other name to Helvetica. Helvetica has no successor, which is what
// ends the recursion. The caller owns the returned font.
PlatformFont *createPlatformFont(const char *faceName, U32 size, U32 charset)
{
   PlatformFont *font = WinFont::createFont(faceName, size, charset);
   if (font)
      return font;
   Con::printError("Loading platform font failed, trying font fallbacks...");
   // A null face stops here too, since there is no name to choose a fallback by.
   if (!faceName || strCompareNoCase(faceName, "Helvetica") == 0)
   {
      Con::printError("Font fallback utterly failed.");
      return nullptr;
   }
   const char *fallback = "Helvetica";
   if (strCompareNoCase(faceName, "lucida console") == 0)
      fallback = "Monaco";
   else if (strCompareNoCase(faceName, "monaco") == 0)
      fallback = "Courier";
   return createPlatformFont(fallback, size, charset);
}

// Builds a font from a cache file. The platform font comes second because its face, size and
// character set are known only after read. It may be null: the font is still returned and serves
// the glyphs from the file, but can make no new ones.
ResourceInstance *constructFont(Stream &stream)
{
   GFont *font = new GFont;
   if (!font->read(stream))
   {
      // The font is not dirty yet, so deleting it writes nothing back over the file that failed to
      // load.
      delete font;
      return nullptr;
   }
   font->mPlatformFont = createPlatformFont(font->mFaceName, font->mSize, font->mCharset);
   return font;
}

// Ties the extension to constructFont, which is how the resource handle in loadOrCreate ends up in
// GFont::read.
static ResourceLoaderRegistration gFontLoader(".uft", constructFont);

GFont::GFont()
   : dirty(false), mPlatformFont(nullptr), mCurrentX(-1), mCurrentY(-1), mCurrentSheet(-1), mCachePath(nullptr),
     mFaceName(nullptr), mSize(0), mCharset(0), mHeight(0), mBaseline(0), mAscent(0), mDescent(0),
     mRemap(new S32[RemapSize]), mMutex(Mutex::create())
{
   // -1 marks an unmapped code point. Zero would not do, because it is the index of the first
   // glyph.
   std::fill(mRemap, mRemap + RemapSize, -1);
}

// Saving has to come first, since write still needs the glyphs, the remap table and the sheet
// bitmaps released below. A font without a cache path, or one that outlives the resource manager,
// is dropped without being saved.
GFont::~GFont()
{
   if (dirty && mCachePath && ::ResourceManager)
   {
      FileStream stream;
      if (::ResourceManager->openWritableFile(stream, mCachePath, File::Write))
         write(stream);
   }
   clearGlyphs();
   for (U32 i = 0; i < mSheets.size(); i++)
      mSheets[i].~TextureRef();
   mSheets.clear();
   delete mPlatformFont;
   delete[] mRemap;
   Mutex::destroy(mMutex);
}

// Glyphs own the bytes the platform font handed over, while those read from a cache file carry a
// null pointer. The remap table is left alone, so its entries must not be looked up until it is
// refilled or the glyphs are back.
void GFont::clearGlyphs()
{
   for (U32 i = 0; i < mGlyphs.size(); i++)
      memoryFree(mGlyphs[i].bitmapData);
   mGlyphs.clear();
}

// Takes ownership of the new font and deletes the old one. Glyphs already made stay as they are;
// only characters still unmapped come from the new font.
void GFont::setPlatformFont(PlatformFont *font)
{
   delete mPlatformFont;
   mPlatformFont = font;
}

bool GFont::getFontCacheFilename(const char *faceName, U32 size, const char *cacheDirectory, U32 charset,
                                 char *buffer, U32 bufferSize)
{
   // The face is only a file name here: separators become '_', so it can
   // never reach another directory.
   char face[256];
   U32 length = 0;
   // Stops at 255 characters, leaving room for the terminator. A face "A/B" becomes "A_B".
   for (const char *c = faceName ? faceName : ""; *c && length < sizeof(face) - 1; c++)
      face[length++] = (*c == '/' || *c == '\\') ? '_' : *c;
   face[length] = 0;
   const S32 written = std::snprintf(buffer, bufferSize, "%s/%s %u (%s).uft", cacheDirectory ? cacheDirectory : "",
                                     face, size, getCharSetName(charset));
   // snprintf returns the length the full name would have had, so a result that reaches bufferSize
   // means the name was cut. A cut name could match another font's file and is refused.
   return written > 0 && U32(written) < bufferSize;
}

// Looks for the font under its cache name first, and only then builds an empty one and registers
// it under that same name. A new font starts with one blank sheet and no glyphs; these arrive with
// the first lookups.
ResourceHandle<GFont> GFont::loadOrCreate(const char *faceName, U32 size, const char *cacheDirectory, U32 charset)
{
   char name[256];
   if (!getFontCacheFilename(faceName, size, cacheDirectory, charset, name, sizeof(name)))
   {
      Con::printError("GFont::loadOrCreate - font cache name too long for '%s'.", faceName ? faceName : "");
      return ResourceHandle<GFont>();
   }
   {
      ResourceHandle<GFont> cached(name);
      if (cached)
      {
         // The file does not hold its own path. Without this line, glyphs added to a cached font
         // would be lost, because the destructor saves only when a path is set.
         cached->mCachePath = StringTable->insert(name);
         return cached;
      }
   }

   PlatformFont *platformFont = createPlatformFont(faceName, size, charset);
   if (!platformFont)
      return ResourceHandle<GFont>();

   GFont *font = new GFont;
   font->mPlatformFont = platformFont;
   font->addSheet();
   font->mCachePath = StringTable->insert(name);
   font->mFaceName = StringTable->insert(faceName);
   font->mSize = size;
   font->mCharset = charset;
   font->mHeight = platformFont->getFontHeight();
   font->mBaseline = platformFont->getFontBaseline();
   font->mAscent = platformFont->getFontBaseline();
   // The descent is what the height leaves below the baseline: a height of 20 with a baseline at
   // 16 gives 4.
   font->mDescent = platformFont->getFontHeight() - platformFont->getFontBaseline();
   // When registration fails the font still belongs to this function, so it is deleted here,
   // together with the platform font it owns.
   if (!::ResourceManager->addInstance(name, font, false))
   {
      delete font;
      return ResourceHandle<GFont>();
   }
   return ResourceHandle<GFont>(name);
}

// The reference points into the glyph vector. Loading another glyph can grow that vector and move
// its storage, so use the reference before the next lookup or copy the record.
const GFont::Glyph &GFont::getCharInfo(UTF16 code)
{
   PROFILE_SCOPE(NewFontGetCharInfo);
   if (mRemap[code] == -1)
      loadCharInfo(code);
   // Read again because loadCharInfo may just have filled the entry. It is still -1 when the font
   // cannot make the character, and the next lookup will then try again.
   const S32 index = mRemap[code];
   return index == -1 ? EmptyGlyph : mGlyphs[U32(index)];
}

// Returns true when the character is mapped on return, whether it was loaded now or earlier. A
// false result changes nothing in the font.
bool GFont::loadCharInfo(UTF16 code)
{
   if (mRemap[code] != -1)
      return true;
   if (!mPlatformFont || !mPlatformFont->isValidChar(code))
      return false;

   MutexHandle lock(mMutex);
   const PlatformFont::CharInfo &info = mPlatformFont->getCharInfo(code);
   Glyph glyph;
   // Stays -1 for a character without pixels, such as a typical space. Such a glyph is stored all
   // the same, because its advance is needed for measuring.
   glyph.bitmapIndex = -1;
   glyph.xOffset = 0;
   glyph.yOffset = 0;
   glyph.width = info.width > 0 ? U32(info.width) : 0;
   glyph.height = info.height > 0 ? U32(info.height) : 0;
   glyph.xOrigin = info.xOrigin;
   glyph.yOrigin = info.yOrigin;
   glyph.xIncrement = info.xIncrement;
   // The glyph takes over these bytes; clearGlyphs frees them.
   glyph.bitmapData = info.bitmapData;
   if (glyph.bitmapData)
      addBitmap(glyph);
   // Appended only after addBitmap has set the sheet, the offsets and the possibly reduced size,
   // since the vector holds a copy. The remap entry follows last, when its index exists.
   mGlyphs.pushBack(glyph);
   mRemap[code] = S32(mGlyphs.size() - 1);
   dirty = true;
   return true;
}

bool GFont::isValidChar(UTF16 code) const
{
   return mRemap[code] != -1 || (mPlatformFont && mPlatformFont->isValidChar(code));
}

TextureRef GFont::getSheetTexture(U32 sheet) const
{
   return sheet < mSheets.size() ? mSheets[sheet] : TextureRef();
}

// Makes the new sheet the current one and resets the placement to its top left corner, so the
// caller must take its offsets after this call.
void GFont::addSheet()
{
   char name[32];
   std::snprintf(name, sizeof(name), "newfont_%u", gSheetCounter++);
   GBitmap *bitmap = blankBitmap(SheetSize, SheetSize, GBitmap::Alpha);
   TextureRef sheet(TextureManager::registerBitmap(name, bitmap, false));
   // A bitmap that no texture took is deleted here. The empty reference is still appended, which
   // keeps sheet indexes in step with mCurrentSheet.
   if (sheet.isNull())
      delete bitmap;
   else
      sheet.setFilterNearest();
   mSheets.pushBack(sheet);
   mCurrentSheet = S32(mSheets.size() - 1);
   mCurrentX = 0;
   mCurrentY = 0;
}

void GFont::addBitmap(Glyph &glyph)
{
   // Glyphs go in rows as tall as the font; a glyph larger than a sheet is
   // cut to it.
   const U32 width = std::min<U32>(glyph.width, SheetSize);
   const U32 height = std::min<U32>(glyph.height, SheetSize);
   const S32 rowHeight = mHeight;

   // Besides a full sheet, a missing bitmap or one of another format also calls for a new sheet:
   // the copy below writes one byte per pixel, which suits only alpha sheets. Imported strips can
   // leave sheets in other formats.
   const GBitmap *current = mCurrentSheet >= 0 ? getSheetTexture(U32(mCurrentSheet)).getBitmap() : nullptr;
   if (mCurrentSheet < 0 || mCurrentY + rowHeight >= S32(SheetSize) || !current ||
       current->getFormat() != GBitmap::Alpha)
      addSheet();
   S32 right = mCurrentX + S32(width);
   S32 bottom = rowHeight + mCurrentY;
   // Moves on to the next row when the glyph would pass column 255. With mCurrentX at 250 and a
   // width of 10, right is 260, so the glyph goes to column 0 one row height lower and right
   // becomes 10.
   if (right > S32(SheetSize) - 1)
   {
      mCurrentX = 0;
      mCurrentY = bottom;
      right = S32(width);
      bottom = rowHeight + mCurrentY;
   }
   // Checked again because the row change may have left the sheet. With a row height of 20, the
   // row at 220 ends at 240 and fits; the next would end at 260 and needs a new sheet.
   if (bottom >= S32(SheetSize))
   {
      addSheet();
      right = S32(width);
   }

   glyph.bitmapIndex = S16(mCurrentSheet);
   glyph.xOffset = U32(mCurrentX);
   glyph.yOffset = U32(mCurrentY);
   mCurrentX = right;

   TextureRef sheet = getSheetTexture(U32(mCurrentSheet));
   GBitmap *bitmap = sheet.getBitmap();
   if (!bitmap)
      return;
   const U32 copyWidth = std::min<U32>(width, SheetSize - glyph.xOffset);
   const U32 copyHeight = std::min<U32>(height, SheetSize - glyph.yOffset);
   // The source rows are glyph.width bytes apart, which is the uncut width. That is why the
   // reduced width is stored only after the loop: storing it earlier would shear a cut glyph.
   for (U32 row = 0; row < copyHeight; row++)
      std::memcpy(bitmap->getPixelAddress(glyph.xOffset, glyph.yOffset + row), glyph.bitmapData + row * glyph.width,
                  copyWidth);
   glyph.width = copyWidth;
   glyph.height = copyHeight;
   // Comes after the copy so that the texture is refreshed with the new pixels in place.
   TextureManager::refresh(sheet.getEntry());
}

// Adds up advances until n units or a terminator. A character the font lacks adds nothing, except
// a tab, which then counts as three spaces.
S32 GFont::measureN16(const UTF16 *text, U32 n)
{
   if (!text || !text[0] || n == 0)
      return 0;
   S32 width = 0;
   for (U32 i = 0; i < n && text[i]; i++)
   {
      const UTF16 c = text[i];
      if (isValidChar(c))
         width += getCharInfo(c).xIncrement;
      else if (c == '\t')
         width += 3 * getCharInfo(' ').xIncrement;
   }
   return width;
}

// Adds the part of the last glyph that sticks out past its advance, which measureN16 leaves out: a
// last glyph 12 wide with an advance of 10 adds 2. Inner glyphs need no such correction, as the
// following characters cover their overhang.
S32 GFont::measurePreciseN16(const UTF16 *text, U32 n)
{
   S32 width = measureN16(text, n);
   if (!text || !text[0] || n == 0)
      return width;
   U32 last = 0;
   while (last + 1 < n && text[last + 1])
      last++;
   const UTF16 c = text[last];
   if (isValidChar(c))
   {
      const Glyph &glyph = getCharInfo(c);
      if (S32(glyph.width) > glyph.xIncrement)
         width += S32(glyph.width) - glyph.xIncrement;
   }
   return width;
}

// Returns how many units of text fit into width. With advances of 10, letters 8 wide and a width
// of 45, "ab cd" stops at the d with 5 left: the result is 4, or 3 when breaking on whitespace. It
// can be 0 when the first glyph is too wide, so a caller that loops over lines has to handle that.
U32 GFont::fitCount16(const UTF16 *text, U32 n, U32 width, bool breakOnWhitespace)
{
   if (!text)
      return 0;
   U32 i = 0;
   U32 lastSpace = 0;
   bool stopped = false;
   S32 remaining = S32(width);
   for (; i < n; i++)
   {
      UTF16 c = text[i];
      if (c == 0)
         return i;
      // A tab is fitted as a single space and is also a place to break.
      if (c == '\t')
         c = ' ';
      // Unknown characters take no width but are still counted in the result, which is a position
      // in the text and not a number of glyphs.
      if (!isValidChar(c))
         continue;
      // Points past the space, so the space stays at the end of the line and the next one starts
      // with a word. At 0 there was no space yet, and the line breaks inside the word.
      if (c == ' ')
         lastSpace = i + 1;
      const Glyph &glyph = getCharInfo(c);
      // Both tests are needed: the bitmap may be wider than the advance, and the advance wider
      // than the bitmap.
      if (remaining < S32(glyph.width) || remaining < glyph.xIncrement)
      {
         stopped = true;
         break;
      }
      remaining -= glyph.xIncrement;
   }
   if (stopped && breakOnWhitespace && lastSpace)
      return lastSpace;
   return i;
}

S32 GFont::measureN(const UTF8 *text, U32 n)
{
   return measureWidened(*this, &GFont::measureN16, text, n);
}

S32 GFont::measure(const UTF8 *text)
{
   if (!text || !text[0])
      return 0;
   return measureN(text, U32(std::strlen(text)));
}

S32 GFont::measurePreciseN(const UTF8 *text, U32 n)
{
   return measureWidened(*this, &GFont::measurePreciseN16, text, n);
}

S32 GFont::measurePrecise(const UTF8 *text)
{
   if (!text)
      return 0;
   return measurePreciseN(text, U32(std::strlen(text)));
}

void GFont::dumpInfo() const
{
   U32 mapped = 0;
   S32 first = -1, last = -1;
   for (S32 code = 0; code < RemapSize; code++)
   {
      if (mRemap[code] == -1)
         continue;
      mapped++;
      if (first < 0)
         first = code;
      last = code;
   }
   Con::printNormal("   '%s' %dpt", mFaceName ? mFaceName : "", S32(mSize));
   Con::printNormal("      - %d texture sheets, %d mapped characters.", S32(mSheets.size()), S32(mapped));
   if (mapped)
      Con::printNormal("      - Codepoints range from 0x%x to 0x%x.", U32(first), U32(last));
   else
      Con::printNormal("      - No mapped codepoints.");
   Con::printNormal("      - Platform font is %s.", mPlatformFont ? "present" : "not present");
}

//------------------------------------------------------------------------------
// The cache file (see the table in gFont.h)

bool GFont::readSheet(Stream &stream)
{
   // The bitmap belongs to this function until a texture is registered for it, hence the delete on
   // both failure paths. Unlike addSheet, a failed registration is an error here, and the whole
   // read fails.
   GBitmap *bitmap = new GBitmap;
   if (!bitmap->readPNG(stream) || bitmap->getWidth() == 0 || bitmap->getHeight() == 0)
   {
      delete bitmap;
      return false;
   }
   char name[32];
   std::snprintf(name, sizeof(name), "font_%u", gSheetCounter++);
   TextureRef sheet(TextureManager::registerBitmap(name, bitmap, false));
   if (sheet.isNull())
   {
      delete bitmap;
      return false;
   }
   sheet.setFilterNearest();
   mSheets.pushBack(sheet);
   return true;
}

// Expects a newly constructed font: sheets are appended to mSheets, and remap entries outside the
// stored range are not reset. After a false result the font is partly filled and fit only to be
// deleted, as constructFont does.
bool GFont::read(Stream &stream)
{
   U32 version = 0;
   if (!stream.read(&version) || version != FileVersion)
      return false;

   char face[256];
   stream.readText(face);
   mFaceName = StringTable->insert(face);
   // The zero values stand in for reads whose results are not checked. A stream that ends within
   // these fields is caught by the checked read of the glyph count.
   U32 height = 0, baseline = 0, ascent = 0, descent = 0, glyphCount = 0;
   stream.read(&mSize);
   stream.read(&mCharset);
   stream.read(&height);
   stream.read(&baseline);
   stream.read(&ascent);
   stream.read(&descent);
   if (height > MaxMetric || baseline > MaxMetric || ascent > MaxMetric || descent > MaxMetric)
      return false;
   mHeight = S32(height);
   mBaseline = S32(baseline);
   mAscent = S32(ascent);
   mDescent = S32(descent);
   // Bounds the allocation by what the file can really hold: with 100 bytes left, at most 100 / 30
   // = 3 glyphs are accepted.
   if (!stream.read(&glyphCount) || glyphCount > remainingBytes(stream) / GlyphRecordSize)
      return false;

   clearGlyphs();
   mGlyphs.resize(glyphCount);
   // Done for every record before the first early return below. The file has no bitmapData, and
   // the destructor passes that pointer of every glyph to memoryFree, so none may be left unset.
   for (U32 i = 0; i < glyphCount; i++)
      mGlyphs[i] = EmptyGlyph;
   for (U32 i = 0; i < glyphCount; i++)
   {
      Glyph &glyph = mGlyphs[i];
      stream.read(&glyph.bitmapIndex);
      stream.read(&glyph.xOffset);
      stream.read(&glyph.yOffset);
      stream.read(&glyph.width);
      stream.read(&glyph.height);
      stream.read(&glyph.xOrigin);
      stream.read(&glyph.yOrigin);
      stream.read(&glyph.xIncrement);
      if (glyph.width > MaxMetric || glyph.height > MaxMetric || !isMetric(glyph.xOrigin) ||
          !isMetric(glyph.yOrigin) || !isMetric(glyph.xIncrement))
         return false;
   }

   U32 sheetCount = 0;
   if (!stream.read(&sheetCount) || sheetCount > remainingBytes(stream) / MinimumPngSize)
      return false;
   for (U32 i = 0; i < sheetCount; i++)
      if (!readSheet(stream))
         return false;

   // Every glyph with a bitmap lies inside a sheet that was read.
   for (U32 i = 0; i < glyphCount; i++)
   {
      const Glyph &glyph = mGlyphs[i];
      if (glyph.bitmapIndex == -1)
         continue;
      if (glyph.bitmapIndex < 0 || U32(glyph.bitmapIndex) >= sheetCount)
         return false;
      const GBitmap *bitmap = mSheets[U32(glyph.bitmapIndex)].getBitmap();
      // The sums are 64-bit because an offset can be any U32: 4294967295 + 1 would wrap to 0 in 32
      // bits and pass.
      if (bitmap && (U64(glyph.xOffset) + glyph.width > bitmap->getWidth() ||
                     U64(glyph.yOffset) + glyph.height > bitmap->getHeight()))
         return false;
   }

   U32 currentX = 0, currentY = 0, currentSheet = 0;
   stream.read(&currentX);
   stream.read(&currentY);
   stream.read(&currentSheet);
   // -1 everywhere is a font that never had a sheet.
   auto placement = [](U32 value) { return value <= U32(SheetSize) || S32(value) == -1; };
   // An offset of 256 is legal: a glyph as wide as the sheet leaves x there, and importStrip sets
   // y to it to mark the sheet as full.
   if (!placement(currentX) || !placement(currentY) || (S32(currentSheet) != -1 && currentSheet >= sheetCount))
      return false;
   mCurrentX = S32(currentX);
   mCurrentY = S32(currentY);
   mCurrentSheet = S32(currentSheet);

   U32 first = 0, last = 0;
   stream.read(&first);
   if (!stream.read(&last))
      return false;
   // With nothing mapped, the stored pair is 0x7FFFFFFF and 0, so this test fails and no block
   // follows.
   if (last >= first)
   {
      // Must precede the size computation: it caps count at 65536, so count * 4 is at most 262144
      // and cannot overflow.
      if (last >= RemapSize)
         return false;
      U32 compressedSize = 0;
      if (!stream.read(&compressedSize) || compressedSize == 0 || compressedSize > remainingBytes(stream))
         return false;
      const U32 count = last - first + 1;
      // Goes in as the capacity of the output buffer and comes back as the size produced. Anything
      // but exactly four bytes per entry is refused, since the loop reads all of them.
      uLongf expandedSize = count * 4;
      U8 *compressed = new U8[compressedSize];
      U8 *expanded = new U8[count * 4];
      bool valid = stream.readBytes(compressedSize, compressed) &&
                   uncompress(expanded, &expandedSize, compressed, compressedSize) == Z_OK &&
                   expandedSize == count * 4;
      if (!valid)
         Con::printError("GFont::read - invalid remap table data!");
      for (U32 i = 0; valid && i < count; i++)
      {
         const U8 *b = expanded + i * 4;
         // Bytes 00 00 01 02 give glyph 258, and FF FF FF FF gives -1, an unmapped code inside the
         // range.
         const S32 entry = S32(U32(b[0]) << 24 | U32(b[1]) << 16 | U32(b[2]) << 8 | U32(b[3]));
         if (entry < -1 || entry >= S32(glyphCount))
         {
            Con::printError("GFont::read - invalid remap table data!");
            valid = false;
            break;
         }
         mRemap[first + i] = entry;
      }
      delete[] compressed;
      delete[] expanded;
      if (!valid)
      {
         // Entries before the bad one are already stored, so the whole table is reset.
         std::fill(mRemap, mRemap + RemapSize, -1);
         return false;
      }
   }
   return stream.getStatus() == Stream::Ok;
}

// Writes the fields in the order read takes them, so a change here needs the same change there and
// a new FileVersion. The glyphs' bitmapData is left out because the sheets already hold those
// pixels.
bool GFont::write(Stream &stream)
{
   stream.write(U32(FileVersion));
   stream.writeText(mFaceName);
   stream.write(mSize);
   stream.write(mCharset);
   stream.write(U32(mHeight));
   stream.write(U32(mBaseline));
   stream.write(U32(mAscent));
   stream.write(U32(mDescent));
   stream.write(U32(mGlyphs.size()));
   for (U32 i = 0; i < mGlyphs.size(); i++)
   {
      const Glyph &glyph = mGlyphs[i];
      stream.write(glyph.bitmapIndex);
      stream.write(glyph.xOffset);
      stream.write(glyph.yOffset);
      stream.write(glyph.width);
      stream.write(glyph.height);
      stream.write(glyph.xOrigin);
      stream.write(glyph.yOrigin);
      stream.write(glyph.xIncrement);
   }
   stream.write(U32(mSheets.size()));
   for (U32 i = 0; i < mSheets.size(); i++)
   {
      const GBitmap *bitmap = mSheets[i].getBitmap();
      // Every sheet has to produce one image, since glyphs name their sheet by position; skipping
      // one would shift all later indexes.
      if (bitmap)
         bitmap->writePNG(stream, false);
      else
      {
         // A sheet whose texture went keeps its place as a blank sheet.
         GBitmap *blank = blankBitmap(SheetSize, SheetSize, GBitmap::Alpha);
         blank->writePNG(stream, false);
         delete blank;
      }
   }
   stream.write(U32(mCurrentX));
   stream.write(U32(mCurrentY));
   stream.write(U32(mCurrentSheet));

   // Finds the smallest range that covers every mapped code. With only 'A' and 'C' mapped it runs
   // from 65 to 67: three entries, the middle one -1, 12 bytes before compression.
   U32 first = NoCodePoint, last = 0;
   for (U32 code = 0; code < RemapSize; code++)
   {
      if (mRemap[code] == -1)
         continue;
      if (first == NoCodePoint)
         first = code;
      last = code;
   }
   stream.write(first);
   stream.write(last);
   if (last >= first)
   {
      const U32 count = last - first + 1;
      // One block holds the entries and, behind them, the compressed output. The entries take at
      // most 65536 * 4 = 262144 bytes, and zlib's worst case adds only a little to that, so the
      // output buffer of twice the size is enough.
      ScratchBlock scratch(count * 4 + CompressBufferSize);
      U8 *entries = static_cast<U8 *>(scratch.getAddress());
      U8 *compressed = entries + count * 4;
      for (U32 i = 0; i < count; i++)
      {
         const U32 entry = U32(mRemap[first + i]);
         // Splitting by shifts gives the same byte order on every host and matches the way read
         // puts the entry together.
         entries[i * 4] = U8(entry >> 24);
         entries[i * 4 + 1] = U8(entry >> 16);
         entries[i * 4 + 2] = U8(entry >> 8);
         entries[i * 4 + 3] = U8(entry);
      }
      uLongf compressedSize = CompressBufferSize;
      if (compress2(compressed, &compressedSize, entries, count * 4, 9) != Z_OK)
      {
         // Sets the stream status as well, so code that looks only at the stream also sees the
         // failure.
         stream.setStatus(Stream::IOError);
         return false;
      }
      stream.write(U32(compressedSize));
      stream.writeBytes(U32(compressedSize), compressed);
   }
   return stream.getStatus() == Stream::Ok;
}

//------------------------------------------------------------------------------
// Strips

bool GFont::exportStrip(const char *fileName, U32 padding, U32 kerning)
{
   const S32 p = S32(padding), k = S32(kerning);
   S32 top = 0, bottom = 0;
   S64 stripWidth = 0;
   for (U32 i = 0; i < mGlyphs.size(); i++)
   {
      const Glyph &glyph = mGlyphs[i];
      // The strip row where the glyph begins. With a baseline of 12 and a yOrigin of 14 it is -2,
      // so top becomes -2 and every glyph is moved down by 2.
      top = std::min(top, mBaseline - glyph.yOrigin);
      bottom = std::max(bottom, mBaseline - glyph.yOrigin + S32(glyph.height));
      // Summed in 64 bits so that a font with many glyphs cannot wrap to a small width before the
      // size check. Glyphs without pixels are counted too, which only leaves unused columns at the
      // right end.
      stripWidth += S64(glyph.width) + 2 * p + k;
   }
   const GBitmap *first = mSheets.size() ? mSheets[0].getBitmap() : nullptr;
   const GBitmap::PixelFormat format = first ? first->getFormat() : GBitmap::Alpha;
   const S64 stripHeight = S64(bottom) + 2 * p - top;
   if (stripWidth <= 0 || stripHeight <= 0 || stripWidth > S64(U32_MAX) ||
       !GBitmap::isSizeAllowed(U32(stripWidth), U32(stripHeight), GBitmap::bytesPerPixelOf(format)))
   {
      Con::printError("GFont::exportStrip - no strip of %lld x %lld can be made.", (long long)stripWidth,
                      (long long)stripHeight);
      return false;
   }
   GBitmap *strip = blankBitmap(U32(stripWidth), U32(stripHeight), format);

   // Glyphs that reach above the baseline's row top are moved down by -top,
   // so none falls outside the strip.
   S32 penX = p + k;
   for (U32 i = 0; i < mGlyphs.size(); i++)
   {
      const Glyph &glyph = mGlyphs[i];
      if (glyph.bitmapIndex == -1 || glyph.width == 0 || glyph.height == 0)
         continue;
      const GBitmap *sheet = getSheetTexture(U32(glyph.bitmapIndex)).getBitmap();
      if (sheet)
         strip->copyRect(*sheet, RectI(S32(glyph.xOffset), S32(glyph.yOffset), S32(glyph.width), S32(glyph.height)),
                         Point2I(penX, mBaseline + p - glyph.yOrigin - top));
      penX += 2 * p + S32(glyph.width) + k;
   }

   FileStream stream;
   bool written = ::ResourceManager && ::ResourceManager->openWritableFile(stream, fileName, File::Write) &&
                  strip->writePNG(stream);
   delete strip;
   if (!written)
      Con::printError("GFont::exportStrip - failed to open '%s' for writing.", fileName);
   return written;
}

// The strip records neither padding, kerning nor glyph order, so it must be read with the values
// it was exported with, into a font with the same glyph list. Padding and kerning become part of
// the glyph metrics, so a second import would start from the enlarged sizes.
bool GFont::importStrip(const char *fileName, U32 padding, U32 kerning)
{
   const S32 p = S32(padding), k = S32(kerning);
   for (U32 i = 0; i < mSheets.size(); i++)
      mSheets[i].~TextureRef();
   mSheets.clear();
   mCurrentX = mCurrentY = 0;
   mCurrentSheet = -1;

   ResourceObject *object = loadBitmapResourceUpward(fileName);
   const GBitmap *strip = object ? dynamic_cast<const GBitmap *>(object->instance) : nullptr;
   if (!strip)
   {
      if (object)
         ::ResourceManager->unlock(object);
      Con::printError("GFont::importStrip - could not load file '%s'!", fileName);
      return false;
   }

   // Computed over all glyphs before any yOrigin changes, and in the same way as in exportStrip; a
   // different value would cut every box from the wrong row.
   S32 top = 0;
   for (U32 i = 0; i < mGlyphs.size(); i++)
      top = std::min(top, mBaseline - mGlyphs[i].yOrigin);

   // Cut a box per glyph: the glyph sits p + k from the box's left and p
   // below its top, so its origins move by as much and it looks the same.
   struct Box
   {
      U32 glyph;
      GBitmap *bitmap;
   };
   Vector<Box> boxes;
   S32 runningX = 0;
   for (U32 i = 0; i < mGlyphs.size(); i++)
   {
      Glyph &glyph = mGlyphs[i];
      // Has to skip exactly the glyphs exportStrip skips, otherwise runningX would drift and all
      // later boxes would hold the wrong characters.
      if (glyph.bitmapIndex == -1 || glyph.width == 0 || glyph.height == 0)
         continue;
      const S32 boxWidth = S32(glyph.width) + 2 * p + k, boxHeight = S32(glyph.height) + 2 * p;
      GBitmap *box = blankBitmap(U32(boxWidth), U32(boxHeight), strip->getFormat());
      // Cut while yOrigin still has its old value, because the row in the strip was derived from
      // it.
      box->copyRect(*strip, RectI(runningX, mBaseline - glyph.yOrigin - top, boxWidth, boxHeight), Point2I(0, 0));
      runningX += boxWidth;
      // With p = 1 and k = 2, an 8 x 10 glyph becomes 12 x 12, its xOrigin drops by 3, its yOrigin
      // rises by 1 and its advance grows by 2.
      glyph.width = U32(boxWidth);
      glyph.height = U32(boxHeight);
      glyph.xOrigin -= p + k;
      glyph.yOrigin += p;
      glyph.xIncrement += k;
      boxes.pushBack(Box{i, box});
   }
   ::ResourceManager->unlock(object);

   // Tallest first, so the first box of a row sets its height and little space is lost below the
   // others. Boxes refer to glyphs by index, which leaves mGlyphs in its order and the remap table
   // valid.
   std::stable_sort(boxes.begin(), boxes.end(),
                    [this](const Box &a, const Box &b) { return mGlyphs[a.glyph].height > mGlyphs[b.glyph].height; });

   // Shelf placement: rows under the tallest box of the row above.
   Vector<GBitmap *> sheets;
   S32 rowX = 0, rowY = 0, rowHeight = 0;
   bool fits = true;
   for (U32 i = 0; i < boxes.size(); i++)
   {
      Glyph &glyph = mGlyphs[boxes[i].glyph];
      const S32 w = S32(glyph.width), h = S32(glyph.height);
      // A dropped glyph keeps its metrics and advance but has no sheet. The loop goes on, so the
      // remaining glyphs are still placed.
      if (w > S32(SheetSize) || h > S32(SheetSize))
      {
         fits = false;
         glyph.bitmapIndex = -1;
         continue;
      }
      // A box may end exactly at the sheet's edge: at rowX 156 a width of 100 gives 256 and stays,
      // at 157 it goes to a new row.
      if (rowX + w >= S32(SheetSize) + 1)
      {
         rowX = 0;
         rowY += rowHeight;
         rowHeight = 0;
      }
      // Tested after the row change, since rowY may just have grown. The first box always comes
      // through here, as there is no sheet yet.
      if (sheets.empty() || rowY + h >= S32(SheetSize) + 1)
      {
         sheets.pushBack(blankBitmap(SheetSize, SheetSize, strip->getFormat()));
         rowX = rowY = rowHeight = 0;
      }
      glyph.bitmapIndex = S16(sheets.size() - 1);
      glyph.xOffset = U32(rowX);
      glyph.yOffset = U32(rowY);
      sheets.last()->copyRect(*boxes[i].bitmap, RectI(0, 0, w, h), Point2I(rowX, rowY));
      rowX += w;
      rowHeight = std::max(rowHeight, h);
   }
   for (U32 i = 0; i < boxes.size(); i++)
      delete boxes[i].bitmap;
   if (!fits)
      Con::printError("GFont::importStrip - a glyph box is larger than a sheet and was dropped.");

   // mSheets was emptied at the start, so each sheet lands at the index already stored in its
   // glyphs.
   for (U32 i = 0; i < sheets.size(); i++)
   {
      char name[32];
      std::snprintf(name, sizeof(name), "newfont_%u", gSheetCounter++);
      TextureRef sheet(TextureManager::registerBitmap(name, sheets[i], false));
      if (sheet.isNull())
         delete sheets[i];
      mSheets.pushBack(sheet);
      TextureManager::refresh(sheet.getEntry());
   }
   // New glyphs go to a fresh sheet, never over the imported boxes.
   mCurrentSheet = mSheets.size() ? S32(mSheets.size() - 1) : -1;
   mCurrentX = 0;
   // addBitmap compares mCurrentY plus the row height with SheetSize, so starting at 256 makes it
   // add a sheet for the next glyph.
   mCurrentY = SheetSize;
   return true;
}
