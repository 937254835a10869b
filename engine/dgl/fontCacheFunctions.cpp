// The font cache's script functions: fill fonts with glyphs, report, write,
// export, re-import and duplicate cached fonts. All use character set 0 and
// the directory "$GUI::fontCacheDirectory".
#include "console/console.h"
#include "console/consoleRegistration.h"
#include "core/fileStream.h"
#include "core/findMatch.h"
#include "core/resManager.h"
#include "dgl/gFont.h"

#include <cstdlib>

namespace
{
   // Shared by the walk and the count, so that both search with the same limit.
   const U32 MaxCachedFonts = 4096;
   const char *const DashLine = "--------------------------------------------------------------------------";

   // Read anew on each call, so a script can change the directory between two commands.
   const char *cacheDirectory() { return Con::getVariableString("$GUI::fontCacheDirectory"); }

   // Code points are clipped to the remap table: 0 up to 65536.
   U32 clipCode(const char *text)
   {
      // Base 0 accepts decimal, hexadecimal and octal: "65" and "0x41" both give 65, while "010"
      // gives 8. Text without a number gives 0.
      const long value = std::strtol(text, nullptr, 0);
      if (value < 0)
         return 0;
      // The limit is RemapSize itself and not the last code, because range ends are exclusive: an
      // end of 65536 is needed to reach code 65535.
      return value > GFont::RemapSize ? U32(GFont::RemapSize) : U32(value);
   }

   // Every ".uft" resource, loaded in turn: each is locked while the visitor
   // runs and unlocked after.
   template <class Visitor>
   void forEachCachedFont(Visitor visit)
   {
      FindMatch match("*.uft", MaxCachedFonts);
      ::ResourceManager->collectMatches(match);
      for (U32 i = 0; i < match.numMatches(); i++)
      {
         const char *name = match.match(i);
         // The handle lives for one pass of the loop, so this walk holds one font at a time
         // however many were matched.
         ResourceHandle<GFont> font(name);
         // The visitor is called even when the font did not load, so it must test the handle
         // before using it.
         visit(name, font);
      }
   }

   U32 countCachedFonts()
   {
      // Counts matching names without loading them, so the number in a report's heading includes
      // fonts that the walk then fails to load.
      FindMatch match("*.uft", MaxCachedFonts);
      ::ResourceManager->collectMatches(match);
      return match.numMatches();
   }

   // Loads the codes from start up to but not including end: 32 to 127 loads 32..126, and equal
   // ends load nothing. A code the font refuses is reported and the loop goes on. The warning is
   // used as a format string and must hold exactly one integer conversion, for the code.
   void populateRange(GFont &font, U32 start, U32 end, const char *warning)
   {
      for (U32 code = start; code < end; code++)
         if (!font.loadCharInfo(UTF16(code)))
            Con::printWarning(warning, code);
   }
}

ConsoleFunctionGroupBegin(FontCache, "Functions of the font cache.");

// The two counts are the least and most arguments including the function's own name in argv[0], so
// 4 means three script arguments, argv[1] to argv[3].
ConsoleFunction(populateFontCacheString, void, 4, 4,
                "(faceName, size, string) - Populate the font cache for the specified font with characters from the "
                "specified string.")
{
   // Text that is no number gives size 0. A negative size wraps when made unsigned, and the S32
   // casts in the messages below turn it back into the number that was typed.
   const U32 size = U32(std::atoi(argv[2]));
   ResourceHandle<GFont> font = GFont::loadOrCreate(argv[1], size, cacheDirectory(), 0);
   if (!font)
   {
      Con::printError("populateFontCacheString - could not load font '%s %d'!", argv[1], S32(size));
      return;
   }
   // Glyphs are made from the platform font, so a font without one, such as a copy from
   // duplicateCachedFont, keeps just the glyphs it has.
   if (!font->hasPlatformFont())
   {
      Con::printError("populateFontCacheString - font '%s %d' has no platform font! Cannot generate more characters.",
                      argv[1], S32(size));
      return;
   }
   // The measurement itself is not used; the command relies on measuring to load the glyphs that
   // the string needs. Nothing is written to disk here; writeFontCache does that for the cached
   // fonts.
   font->measurePrecise(argv[3]);
}

ConsoleFunction(populateFontCacheRange, void, 5, 5,
                "(faceName, size, rangeStart, rangeEnd) - Populate the font cache for the specified font with Unicode "
                "code points in the specified range. Note we only support BMP-0, so code points range from 0 to 65535.")
{
   const U32 size = U32(std::atoi(argv[2]));
   // Both ends are clipped before they are compared, so -10 to -5 becomes the empty range 0 to 0
   // and not an error.
   const U32 start = clipCode(argv[3]), end = clipCode(argv[4]);
   ResourceHandle<GFont> font = GFont::loadOrCreate(argv[1], size, cacheDirectory(), 0);
   if (!font)
   {
      Con::printError("populateFontCacheRange - could not load font '%s %d'!", argv[1], S32(size));
      return;
   }
   // Equal ends pass this test and load nothing.
   if (start > end)
   {
      Con::printError("populateFontCacheRange - range start is after end!");
      return;
   }
   if (!font->hasPlatformFont())
   {
      Con::printError("populateFontCacheRange - font '%s %d' has no platform font! Cannot generate more characters.",
                      argv[1], S32(size));
      return;
   }
   populateRange(*font, start, end, "populateFontCacheRange - skipping invalid char 0x%x");
}

ConsoleFunction(dumpFontCacheStatus, void, 1, 1,
                "() - Return a full description of all cached fonts, along with info on the codepoints each contains.")
{
   Con::printNormal("%s", DashLine);
   Con::printNormal("   Font Cache Usage Report (%d fonts found)", S32(countCachedFonts()));
   // A font that fails to load gets an error line in the report, and the walk goes on to the next.
   forEachCachedFont([](const char *name, ResourceHandle<GFont> &font) {
      if (font)
         font->dumpInfo();
      else
         Con::printError(" o Couldn't load font : %s", name);
   });
}

ConsoleFunction(writeFontCache, void, 1, 1, "() - force all cached fonts toserialize themselves to the cache.")
{
   Con::printNormal("%s", DashLine);
   Con::printNormal("   Writing font cache to disk (%d fonts found)", S32(countCachedFonts()));
   forEachCachedFont([](const char *name, ResourceHandle<GFont> &font) {
      if (!font)
      {
         Con::printError(" o Couldn't find font : %s", name);
         // Leaves the visitor only; the remaining fonts are still written.
         return;
      }
      FileStream stream;
      // The resource's own name is opened for writing, so each font goes back to where it was
      // found. The font was loaded by the walk beforehand, so its content is in memory before the
      // file is opened.
      if (::ResourceManager->openWritableFile(stream, name, File::Write))
      {
         Con::printNormal("      o Writing '%s' to disk...", name);
         font->write(stream);
      }
      else
         Con::printError("      o Could not open '%s' for write!", name);
   });
}

ConsoleFunction(populateAllFontCacheString, void, 2, 2,
                "(string) - Populate the font cache for all fonts with characters from the specified string.")
{
   const char *text = argv[1];
   Con::printNormal("Populating font cache with string '%s' (%d fonts found)", text, S32(countCachedFonts()));
   // Fonts that did not load or have no platform font are reported one by one and skipped, so one
   // of them does not keep the others from being filled.
   forEachCachedFont([text](const char *name, ResourceHandle<GFont> &font) {
      if (!font)
         Con::printError(" o Couldn't load font : %s", name);
      else if (!font->hasPlatformFont())
         Con::printError("populateAllFontCacheString - font '%s' has no platform font! Cannot generate more "
                         "characters.",
                         name);
      else
         font->measurePrecise(text);
   });
}

ConsoleFunction(populateAllFontCacheRange, void, 3, 3,
                "(rangeStart, rangeEnd) - Populate the font cache for all fonts with Unicode code points in the "
                "specified range. Note we only support BMP-0, so code points range from 0 to 65535.")
{
   const U32 start = clipCode(argv[1]), end = clipCode(argv[2]);
   // Tested before the walk starts, so a reversed range costs no font loads and gives one error
   // instead of one for each font.
   if (start > end)
   {
      Con::printError("populateAllFontCacheRange - range start is after end!");
      return;
   }
   Con::printNormal("Populating font cache with range 0x%x to 0x%x (%d fonts found)", start, end,
                    S32(countCachedFonts()));
   // The clipped ends are captured by value, and the same range is applied to each font.
   forEachCachedFont([start, end](const char *name, ResourceHandle<GFont> &font) {
      if (!font)
      {
         Con::printError(" o Couldn't load font : %s", name);
         return;
      }
      Con::printNormal("   o Populating font '%s'", name);
      if (!font->hasPlatformFont())
      {
         Con::printError("populateAllFontCacheRange - font '%s' has no platform font! Cannot generate more "
                         "characters.",
                         name);
         return;
      }
      populateRange(*font, start, end, "populateAllFontCacheRange - skipping invalid char 0x%x");
   });
}

namespace
{
   // Padding and kerning are pixel counts: a negative one is refused.
   bool readSpacing(const char *function, const char *paddingText, const char *kerningText, U32 &padding,
                    U32 &kerning)
   {
      // Text that is no number reads as 0, which is accepted as no spacing.
      const S32 p = std::atoi(paddingText), k = std::atoi(kerningText);
      // The test is made on signed values: after the conversion below, -1 would be 4294967295.
      if (p < 0 || k < 0 || p > 64 || k > 64)
      {
         Con::printError("%s - padding and kerning must lie in 0..64!", function);
         return false;
      }
      // The outputs are written on success alone; after a refusal the caller's variables keep the
      // values they had.
      padding = U32(p);
      kerning = U32(k);
      return true;
   }

   // The font and spacing of a strip export or import: (fontName, size,
   // fileName, padding, kerning). Null, after a console error, when either
   // is unusable.
   ResourceHandle<GFont> stripFont(const char *function, const char **argv, U32 &padding, U32 &kerning)
   {
      // Spacing is tested first, so a refused value loads no font. The file name in argv[3] is
      // left for the caller to use.
      if (!readSpacing(function, argv[4], argv[5], padding, kerning))
         return ResourceHandle<GFont>();
      const U32 size = U32(std::atoi(argv[2]));
      // There is no test for a platform font here, since copies made by duplicateCachedFont lack
      // one and are meant to be exported and imported.
      ResourceHandle<GFont> font = GFont::loadOrCreate(argv[1], size, cacheDirectory(), 0);
      if (!font)
         Con::printError("populateFontCacheString - could not load font '%s %d'!", argv[1], S32(size));
      return font;
   }
}

ConsoleFunction(exportCachedFont, void, 6, 6,
                "(fontName, size, fileName, padding, kerning) - Export specified font to the specified filename as a "
                "PNG. The image can then be processed in Photoshop or another tool and reimported using "
                "importCachedFont. Characters in the font areexported as one long strip.")
{
   U32 padding = 0, kerning = 0;
   ResourceHandle<GFont> font = stripFont("exportCachedFont", argv, padding, kerning);
   // A null font needs no message here, because stripFont has already printed the reason.
   if (font)
      font->exportStrip(argv[3], padding, kerning);
}

ConsoleFunction(importCachedFont, void, 6, 6,
                "(fontName, size, fileName, padding, kerning) - Import an image strip from exportCachedFont. Call with "
                "the same parameters you called exportCachedFont.")
{
   U32 padding = 0, kerning = 0;
   ResourceHandle<GFont> font = stripFont("importCachedFont", argv, padding, kerning);
   // The strip is laid out by padding and kerning, so values other than those of the export would
   // cut the glyphs in the wrong places.
   if (font)
      font->importStrip(argv[3], padding, kerning);
}

ConsoleFunction(duplicateCachedFont, void, 4, 4,
                "(oldFontName, oldFontSize, newFontName) -Copy the specified old font to a new name. The new copy will "
                "not have a platform font backing it, and so will never have characters added to it. But this is "
                "useful for making copies of fonts to add postprocessing effects to via exportCachedFont.")
{
   const U32 size = U32(std::atoi(argv[2]));
   char newName[256];
   // The target name is built first, with the old font's size, so a name that cannot be made ends
   // the command before a font is loaded or a file opened.
   if (!GFont::getFontCacheFilename(argv[3], size, cacheDirectory(), 0, newName, sizeof(newName)))
   {
      Con::printError(" o Couldn't find font : %s", argv[3]);
      return;
   }
   ResourceHandle<GFont> font = GFont::loadOrCreate(argv[1], size, cacheDirectory(), 0);
   if (!font)
   {
      Con::printError(" o Couldn't find font : %s", argv[1]);
      return;
   }
   FileStream stream;
   if (::ResourceManager->openWritableFile(stream, newName, File::Write))
   {
      Con::printNormal("      o Writing duplicate font '%s' to disk...", newName);
      // The copy is the old font's data written under the new name; no font object for the new
      // name is made here.
      font->write(stream);
   }
   else
      Con::printError("      o Could not open '%s' for write!", newName);
}

ConsoleFunctionGroupEnd(FontCache);
