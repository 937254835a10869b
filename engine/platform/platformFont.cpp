/*
 * Decodes UTF-8 text to one character and hands it to the UTF-16 overloads that a concrete font
 * implements, and names character-set codes by indexing a fixed table.
 */
#include "platform/platformFont.h"
#include "core/unicode.h"
#include "platform/platformAssert.h"

PlatformFont::CharInfo PlatformFont::smCharInfo;

bool PlatformFont::isValidChar(const UTF8 *text) const
{
   return isValidChar(UTF16(oneUTF8toUTF32(text)));
}

PlatformFont::CharInfo &PlatformFont::getCharInfo(const UTF8 *text) const
{
   return getCharInfo(UTF16(oneUTF8toUTF32(text)));
}

namespace
{
   const char *const CharSetNames[] = {
      "ansi",   "symbol", "shiftjis", "hangeul",    "hangul",     "gb2312",  "chinesebig5",
      "oem",    "johab",  "hebrew",   "arabic",     "greek",      "turkish", "vietnamese",
      "thai",   "easteurope", "russian", "mac",     "baltic",
   };
}

const char *getCharSetName(U32 charset)
{
   if (charset < sizeof(CharSetNames) / sizeof(CharSetNames[0]))
      return CharSetNames[charset];
   AssertISV(false, "getCharSetName - unknown charset! Update table in platformString!");
   // Reached when an installed assertion handler returns false, so callers still get a valid
   // string.
   return "";
}
