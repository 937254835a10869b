// The platform font: the system's rasteriser behind the engine's font cache,
// which asks it once for every character it needs.
//
// getCharInfo returns one shared record that the next call overwrites; its
// bitmap (width x height coverage bytes 0..255, rows without padding) becomes
// the caller's, freed with memoryFree. A character without a drawable shape
// (the space) has no bitmap, only its advance. One caller at a time.
#pragma once
#include "platform/types.h"

class PlatformFont
{
public:
   struct CharInfo
   {
      S16 bitmapIndex;   ///< -1 until the font cache places the glyph
      S32 xOffset;
      S32 yOffset;
      S32 width;
      S32 height;
      S32 xOrigin;       ///< left bearing
      S32 yOrigin;       ///< rows above the baseline
      S32 xIncrement;    ///< advance to the next character
      U8 *bitmapData;
   };

   virtual bool isValidChar(const UTF8 *text) const;
   virtual bool isValidChar(UTF16 character) const = 0;
   virtual S32 getFontHeight() const = 0;
   virtual S32 getFontBaseline() const = 0;
   virtual CharInfo &getCharInfo(const UTF8 *text) const;
   virtual CharInfo &getCharInfo(UTF16 character) const = 0;
   /// Opens the face at a size in pixels; false for no name or a size below 1.
   virtual bool create(const char *name, U32 size, U32 charset) = 0;
   virtual ~PlatformFont() {}

protected:
   static CharInfo smCharInfo;
};

/// The name of a character-set code (0 "ansi" .. 18 "baltic"); any other
/// code is a fatal assertion and gives "".
const char *getCharSetName(U32 charset);
