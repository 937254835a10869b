// WinFont: the platform font on Linux. Faces are found by name through
// fontconfig and rasterised by FreeType into 8-bit coverage bitmaps.
//
// A face that is not installed falls back to the closest one fontconfig has,
// with a console warning naming both. The size is the height of the
// character cell in pixels (ascent plus descent), as the engine's fonts have
// always been sized. FreeType is started with the first font and stopped
// with the last.
#pragma once
#include "platform/platformFont.h"

struct FT_FaceRec_;

class WinFont : public PlatformFont
{
public:
   WinFont();
   ~WinFont() override;

   /// A new font whose create succeeded, else null.
   static WinFont *createFont(const char *name, U32 size, U32 charset);

   bool isValidChar(UTF16 character) const override;
   bool isValidChar(const UTF8 *text) const override { return PlatformFont::isValidChar(text); }
   S32 getFontHeight() const override { return mHeight; }
   S32 getFontBaseline() const override { return mAscent; }
   CharInfo &getCharInfo(UTF16 character) const override;
   CharInfo &getCharInfo(const UTF8 *text) const override { return PlatformFont::getCharInfo(text); }
   bool create(const char *name, U32 size, U32 charset) override;

   /// The file of the face that was opened (after any fallback).
   const char *getFaceFile() const { return mFaceFile; }

private:
   FT_FaceRec_ *mFace;
   S32 mHeight;
   S32 mAscent;
   S32 mDescent;
   char mFaceFile[512];

   void close();
};
