// GFont: a font face at one size and character set, rendered into 256 x 256
// alpha glyph sheets that are registered textures. Glyphs are made on demand
// from the platform font and found through a remap table indexed by UTF-16
// code point. A font is a resource, stored as a font cache file ".uft" in the
// directory "$GUI::fontCacheDirectory" names; a font that gained glyphs
// rewrites its file when it is destroyed, so a later run can draw the same
// characters without the platform font.
//
// Invariants a caller must know:
// - Only code points 0..65535 exist; getCharInfo of a code the font cannot
//   make returns a shared empty glyph (every field 0).
// - Sheets are placed in rows as tall as the font; a glyph never overlaps
//   another one of its sheet.
// - Glyph creation holds the font's own mutex; every caller is on the main
//   thread.
//
// Font cache file (".uft"), little-endian:
//
//   field                     type          notes
//   version                   U32           3; anything else fails the read
//   face name                 stream text   length byte, then at most 255 characters
//   size, character set       U32 x 2
//   height, baseline          U32 x 2
//   ascent, descent           U32 x 2
//   glyph count N             U32
//   N glyph records           30 bytes      S16 sheet, U32 x, y, width, height,
//                                           S32 x origin, y origin, x advance
//   sheet count M             U32
//   M sheets                  PNG           8-bit greyscale
//   placement x, y, sheet     U32 x 3
//   first mapped code F       U32           0x7FFFFFFF when none is mapped
//   last mapped code L        U32           0 when none
//   compressed size S         U32           only when L >= F
//   remap block               S bytes       only when L >= F: zlib (level 9) of the
//                                           L - F + 1 entries F..L, big-endian S32
//
// A read checks every count against the stream's remaining bytes, every
// sheet and glyph index against the sheets and glyphs read, and F <= L <=
// 65535; a file that breaks any of them fails and leaves no font.
#pragma once
#include "core/resManager.h"
#include "core/stringTable.h"
#include "core/tVector.h"
#include "dgl/textureManager.h"
#include "platform/types.h"

class GBitmap;
class PlatformFont;
class Stream;

class GFont : public ResourceInstance
{
public:
   enum
   {
      FileVersion = 3,
      SheetSize = 256,
      RemapSize = 65536,
      NoCodePoint = 0x7FFFFFFF,
   };

   struct Glyph
   {
      S16 bitmapIndex;   ///< sheet, -1 for a glyph without a bitmap
      U32 xOffset;       ///< place of the bitmap in its sheet
      U32 yOffset;
      U32 width;
      U32 height;
      S32 xOrigin;       ///< bitmap's left edge right of the pen
      S32 yOrigin;       ///< bitmap's top above the baseline
      S32 xIncrement;    ///< advance to the next character
      U8 *bitmapData;    ///< the platform font's bytes, freed with the font
   };

   GFont();
   ~GFont() override;

   /// The font of a face and size from its cache file, else made new from
   /// the platform font; an empty handle when neither can be had.
   static ResourceHandle<GFont> loadOrCreate(const char *faceName, U32 size, const char *cacheDirectory,
                                             U32 charset = 0);
   /// "<dir>/<face> <size> (<charset name>).uft" into buffer; false when the
   /// face would steer the path ('/', '\\' or "..") or the name is too long.
   static bool getFontCacheFilename(const char *faceName, U32 size, const char *cacheDirectory, U32 charset,
                                    char *buffer, U32 bufferSize);

   const Glyph &getCharInfo(UTF16 code);
   bool loadCharInfo(UTF16 code);
   bool isValidChar(UTF16 code) const;
   TextureRef getSheetTexture(U32 sheet) const;
   U32 getSheetCount() const { return mSheets.size(); }
   U32 getGlyphCount() const { return mGlyphs.size(); }
   const Glyph &getGlyph(U32 index) const { return mGlyphs[index]; }
   S32 getRemap(UTF16 code) const { return mRemap[code]; }

   S32 measureN16(const UTF16 *text, U32 n);
   S32 measurePreciseN16(const UTF16 *text, U32 n);
   U32 fitCount16(const UTF16 *text, U32 n, U32 width, bool breakOnWhitespace);
   S32 measureN(const UTF8 *text, U32 n);
   S32 measure(const UTF8 *text);
   S32 measurePreciseN(const UTF8 *text, U32 n);
   S32 measurePrecise(const UTF8 *text);

   bool read(Stream &stream);
   bool write(Stream &stream);
   /// Every glyph side by side in one PNG strip (padding on every side of a
   /// glyph, kerning after it); importStrip reads such a strip back.
   bool exportStrip(const char *fileName, U32 padding, U32 kerning);
   bool importStrip(const char *fileName, U32 padding, U32 kerning);
   void dumpInfo() const;

   S32 getHeight() const { return mHeight; }
   S32 getBaseline() const { return mBaseline; }
   S32 getAscent() const { return mAscent; }
   S32 getDescent() const { return mDescent; }
   const char *getFaceName() const { return mFaceName; }
   U32 getSize() const { return mSize; }
   U32 getCharset() const { return mCharset; }
   bool hasPlatformFont() const { return mPlatformFont != nullptr; }
   const char *getCachePath() const { return mCachePath; }
   void setCachePath(InternedString path) { mCachePath = path; }
   S32 getCurrentX() const { return mCurrentX; }
   S32 getCurrentY() const { return mCurrentY; }
   S32 getCurrentSheet() const { return mCurrentSheet; }

   bool dirty;

   // For tests and tools: a platform font that is not the installed one.
   void setPlatformFont(PlatformFont *font);

private:
   friend ResourceInstance *constructFont(Stream &stream);

   void addBitmap(Glyph &glyph);
   void addSheet();
   void clearGlyphs();
   bool readSheet(Stream &stream);

   PlatformFont *mPlatformFont;
   Vector<TextureRef> mSheets;
   S32 mCurrentX;
   S32 mCurrentY;
   S32 mCurrentSheet;
   InternedString mCachePath;
   InternedString mFaceName;
   U32 mSize;
   U32 mCharset;
   S32 mHeight;
   S32 mBaseline;
   S32 mAscent;
   S32 mDescent;
   Vector<Glyph> mGlyphs;
   S32 *mRemap;
   void *mMutex;

   GFont(const GFont &) = delete;
   GFont &operator=(const GFont &) = delete;
};

/// The resource create function of ".uft".
ResourceInstance *constructFont(Stream &stream);

/// The platform font of a face, trying the fallback faces when the platform
/// refuses it; null when even "Helvetica" fails.
PlatformFont *createPlatformFont(const char *faceName, U32 size, U32 charset);
