/*
 * Finds an installed font by name and renders single characters of it as coverage bitmaps. create
 * asks fontconfig for a file and face index, opens them with FreeType and fixes the cell metrics;
 * getCharInfo then loads one glyph at a time from that open face. The fonts share one FreeType
 * library, and each open face holds a count on it until close gives it back.
 */
#include "platformLinux/winFont.h"
#include "console/console.h"
#include "platform/platformMemory.h"
#include "platform/platformString.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

namespace
{
   FT_Library freeType = nullptr;
   U32 openFaces = 0;

   bool acquireFreeType()
   {
      // A failed start leaves openFaces as it was, so a caller that gets false must not call
      // releaseFreeType.
      if (!freeType && FT_Init_FreeType(&freeType) != 0)
      {
         freeType = nullptr;
         return false;
      }
      openFaces++;
      return true;
   }

   void releaseFreeType()
   {
      // The caller has to close its face first, because FT_Done_FreeType also destroys the faces
      // still open in the library.
      if (openFaces > 0 && --openFaces == 0)
      {
         FT_Done_FreeType(freeType);
         freeType = nullptr;
      }
   }

   // FreeType counts in 1/64 pixel; adding 32 before the shift rounds to the nearest pixel. 95
   // gives 1, 96 gives 2, and -96 gives -1, as halves go up.
   S32 roundedPixels(FT_Pos value)
   {
      return S32((value + 32) >> 6);
   }

   /// The installed face that best matches the name, with its file and index;
   /// false when fontconfig finds no face at all.
   bool findFace(const char *name, U32 size, char *file, U32 fileSize, S32 &index, char *family, U32 familySize)
   {
      FcPattern *pattern = FcPatternCreate();
      FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8 *>(name));
      FcPatternAddDouble(pattern, FC_PIXEL_SIZE, double(size));
      FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
      // FcFontMatch expects a pattern that both substitutions have completed, so they come first.
      FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
      FcDefaultSubstitute(pattern);
      FcResult result;
      FcPattern *match = FcFontMatch(nullptr, pattern, &result);
      FcPatternDestroy(pattern);
      if (!match)
         return false;

      FcChar8 *path = nullptr;
      FcChar8 *matchFamily = nullptr;
      int faceIndex = 0;
      bool found = FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch;
      if (found)
      {
         // path points into match, so the text is copied out before match is destroyed. The last
         // byte is set by hand so that a cut path still ends.
         strCopyN(file, reinterpret_cast<const char *>(path), fileSize - 1);
         file[fileSize - 1] = 0;
         if (FcPatternGetInteger(match, FC_INDEX, 0, &faceIndex) != FcResultMatch)
            faceIndex = 0;
         index = faceIndex;
         family[0] = 0;
         if (FcPatternGetString(match, FC_FAMILY, 0, &matchFamily) == FcResultMatch)
         {
            strCopyN(family, reinterpret_cast<const char *>(matchFamily), familySize - 1);
            family[familySize - 1] = 0;
         }
      }
      FcPatternDestroy(match);
      return found;
   }
}

WinFont::WinFont()
   : mFace(nullptr), mHeight(0), mAscent(0), mDescent(0), mFaceFile{}
{
}

WinFont::~WinFont()
{
   close();
}

void WinFont::close()
{
   // The face goes before its count on the library. Clearing mFace makes a second close do
   // nothing.
   if (mFace)
   {
      FT_Done_Face(mFace);
      mFace = nullptr;
      releaseFreeType();
   }
}

WinFont *WinFont::createFont(const char *name, U32 size, U32 charset)
{
   WinFont *font = new WinFont;
   if (font->create(name, size, charset))
      return font;
   delete font;
   return nullptr;
}

bool WinFont::create(const char *name, U32 size, U32 charset)
{
   // The character set picks nothing: the face covers what it covers.
   (void)charset;
   // Any earlier face is dropped before the arguments are checked, so a refused create also leaves
   // the font without a face.
   close();
   if (!name || !*name || size < 1 || size > 0x7FFF)
      return false;

   char family[256];
   S32 index = 0;
   if (!findFace(name, size, mFaceFile, sizeof(mFaceFile), index, family, sizeof(family)))
   {
      Con::printError("WinFont::create - no installed font for \"%s\".", name);
      return false;
   }
   // fontconfig answers with its nearest face rather than failing, so a differing family name is
   // the sign of a substitution.
   if (strCompareNoCase(family, name) != 0)
      Con::printWarning("WinFont::create - font \"%s\" is not installed; using \"%s\" instead.", name, family);

   if (!acquireFreeType())
      return false;
   if (FT_New_Face(freeType, mFaceFile, index, &mFace) != 0)
   {
      // With no face open, close would not return the count, so it is released here.
      mFace = nullptr;
      releaseFreeType();
      Con::printError("WinFont::create - could not open the font file \"%s\".", mFaceFile);
      return false;
   }

   // The size is the cell's height, ascent plus descent.
   FT_Size_RequestRec request = {};
   request.type = FT_SIZE_REQUEST_TYPE_CELL;
   // In 1/64 pixel: size 16 becomes 1024. The width stays 0, which makes FreeType scale both
   // directions alike.
   request.height = FT_Long(size) << 6;
   if (FT_Request_Size(mFace, &request) != 0)
   {
      close();
      return false;
   }
   const FT_Size_Metrics &metrics = mFace->size->metrics;
   mAscent = roundedPixels(metrics.ascender);
   // FreeType's descender is negative below the baseline. An ascender of 832 and a descender of
   // -192 give 13 and 3, so the height is 16.
   mDescent = -roundedPixels(metrics.descender);
   mHeight = mAscent + mDescent;
   return true;
}

bool WinFont::isValidChar(UTF16 character) const
{
   // A character the face lacks counts as valid too; FreeType then renders the face's
   // missing-glyph shape.
   return character != 0;
}

PlatformFont::CharInfo &WinFont::getCharInfo(UTF16 character) const
{
   // The next call overwrites this same object, so a caller must take what it needs, bitmapData
   // included, before asking for another character.
   CharInfo &info = smCharInfo;
   info = CharInfo();
   // Stays -1 after a failed load and also for a drawn glyph, whose shape is in bitmapData; an
   // advance without a shape sets 0.
   info.bitmapIndex = -1;
   if (!mFace || FT_Load_Char(mFace, character, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) != 0)
      return info;

   FT_GlyphSlot glyph = mFace->glyph;
   const FT_Bitmap &bitmap = glyph->bitmap;
   S32 advance = roundedPixels(glyph->advance.x);
   if (bitmap.width == 0 || bitmap.rows == 0 || bitmap.pixel_mode != FT_PIXEL_MODE_GRAY || !bitmap.buffer)
   {
      // No shape to draw (the space): only the advance.
      if (advance != 0)
      {
         info.xIncrement = advance;
         info.bitmapIndex = 0;
      }
      return info;
   }

   info.width = S32(bitmap.width);
   info.height = S32(bitmap.rows);
   info.xOrigin = glyph->bitmap_left;
   info.yOrigin = glyph->bitmap_top;
   info.xIncrement = advance;
   // Coverage 0..255 from the top row down, packed without row padding;
   // FreeType's pitch is negative for bottom-up bitmaps.
   info.bitmapData = static_cast<U8 *>(memoryAlloc(U32(info.width * info.height), true));
   for (S32 row = 0; row < info.height; row++)
   {
      S32 sourceRow = bitmap.pitch >= 0 ? row : info.height - 1 - row;
      const U8 *source = bitmap.buffer + dsize_t(sourceRow) * dsize_t(bitmap.pitch >= 0 ? bitmap.pitch : -bitmap.pitch);
      memCopy(info.bitmapData + row * info.width, source, dsize_t(info.width));
   }
   return info;
}
