// The font cache without a window: glyph placement in sheets, measuring and
// fitting, the ".uft" file and its checks, the platform font fallbacks and
// the font-cache script functions.
#include "fontTestSupport.h"

#include "core/fileStream.h"
#include "core/memStream.h"
#include "core/unicode.h"

#include <functional>
#include <sys/stat.h>
#include <zlib.h>

namespace
{
   // Writes into a fixed 4 MiB buffer and trims it to the stream's end position, so that callers
   // can count fields back from the last byte.
   std::vector<U8> writeFont(GFont &font)
   {
      std::vector<U8> bytes(4 << 20);
      MemStream stream(U32(bytes.size()), bytes.data(), false, true);
      EXPECT_TRUE(font.write(stream));
      bytes.resize(stream.getPosition());
      return bytes;
   }

   // The bytes are taken by value because the stream wants writable memory; the caller's copy
   // stays unchanged and can be compared or read again.
   bool readFont(GFont &font, std::vector<U8> bytes)
   {
      MemStream stream(U32(bytes.size()), bytes.data(), true, false);
      return font.read(stream);
   }

   U32 u32At(const std::vector<U8> &bytes, size_t at)
   {
      return U32(bytes[at]) | U32(bytes[at + 1]) << 8 | U32(bytes[at + 2]) << 16 | U32(bytes[at + 3]) << 24;
   }

   // UTF-8 never yields more UTF-16 units than it has bytes, so the length plus a terminator is
   // enough. A temporary result lives until the end of the full expression, which covers calls
   // such as measureN16(wide("abc").data(), 0).
   std::vector<UTF16> wide(const char *text)
   {
      std::vector<UTF16> units(strlen(text) + 1);
      convertUTF8toUTF16(text, units.data(), U32(units.size()));
      return units;
   }

   bool fileExists(const char *path)
   {
      struct stat info = {};
      return stat(path, &info) == 0;
   }

   // The full timespec is returned, since a rewrite within the same second would not show in whole
   // seconds.
   timespec modified(const char *path)
   {
      struct stat info = {};
      stat(path, &info);
      return info.st_mtim;
   }
}

TEST_F(FontTest, AnEmptyFontWritesNoRemapBlockAndReadsBackEmpty)
{
   GFont font;
   const std::vector<U8> bytes = writeFont(font);
   // The file ends with F, L and nothing else.
   ASSERT_GE(bytes.size(), 8u);
   // With no code mapped the first code stays above the last, 0x7FFFFFFF against 0. That empty
   // range is what tells a reader that no remap block follows.
   EXPECT_EQ(u32At(bytes, bytes.size() - 8), 0x7FFFFFFFu);
   EXPECT_EQ(u32At(bytes, bytes.size() - 4), 0u);

   GFont back;
   ASSERT_TRUE(readFont(back, bytes));
   EXPECT_EQ(back.getGlyphCount(), 0u);
   EXPECT_EQ(back.getSheetCount(), 0u);
   EXPECT_EQ(back.getRemap('a'), -1);
}

TEST_F(FontTest, WritingAndReadingKeepsGlyphsPlacementAndRemap)
{
   ResourceHandle<GFont> font = dejaVu();
   ASSERT_TRUE(font);
   // Measuring makes the glyphs. The last character is the euro sign, code 0x20AC, so the written
   // remap range stretches from the space at 0x20 far beyond the Latin letters, with mostly
   // unmapped codes between.
   font->measure("Hello, world \xE2\x82\xAC");
   const std::vector<U8> bytes = writeFont(*font);

   GFont back;
   ASSERT_TRUE(readFont(back, bytes));
   EXPECT_STREQ(back.getFaceName(), "DejaVu Sans");
   EXPECT_EQ(back.getSize(), 16u);
   EXPECT_EQ(back.getHeight(), font->getHeight());
   EXPECT_EQ(back.getBaseline(), font->getBaseline());
   EXPECT_EQ(back.getDescent(), font->getDescent());
   ASSERT_EQ(back.getGlyphCount(), font->getGlyphCount());
   for (U32 i = 0; i < back.getGlyphCount(); i++)
   {
      const GFont::Glyph &a = font->getGlyph(i), &b = back.getGlyph(i);
      EXPECT_EQ(a.bitmapIndex, b.bitmapIndex) << i;
      EXPECT_EQ(a.xOffset, b.xOffset) << i;
      EXPECT_EQ(a.yOffset, b.yOffset) << i;
      EXPECT_EQ(a.width, b.width) << i;
      EXPECT_EQ(a.height, b.height) << i;
      EXPECT_EQ(a.xOrigin, b.xOrigin) << i;
      EXPECT_EQ(a.yOrigin, b.yOrigin) << i;
      EXPECT_EQ(a.xIncrement, b.xIncrement) << i;
   }
   // The whole 16-bit range is compared, so codes outside the stored range must come back as -1
   // too.
   for (U32 code = 0; code < 65536; code++)
      ASSERT_EQ(back.getRemap(UTF16(code)), font->getRemap(UTF16(code))) << code;
   // The fill position has to survive the file: a font read back goes on adding glyphs from there,
   // and a wrong position would put them over existing ones.
   EXPECT_EQ(back.getCurrentX(), font->getCurrentX());
   EXPECT_EQ(back.getCurrentY(), font->getCurrentY());
   EXPECT_EQ(back.getCurrentSheet(), font->getCurrentSheet());
   // The sheet pixels came back too.
   const GBitmap *original = font->getSheetTexture(0).getBitmap();
   const GBitmap *read = back.getSheetTexture(0).getBitmap();
   ASSERT_TRUE(original && read);
   EXPECT_EQ(read->getFormat(), GBitmap::Alpha);
   EXPECT_EQ(memcmp(original->getBits(), read->getBits(), 256 * 256), 0);
}

TEST_F(FontTest, GlyphsFillRowsAndSheets)
{
   ResourceHandle<GFont> font = dejaVu();
   ASSERT_TRUE(font);
   // The fake takes over the font's real height, which is also the row step expected below. The
   // pointer is kept because the test goes on changing the fake's widths after handing it over.
   FakePlatformFont *fake = new FakePlatformFont(60, font->getHeight(), 61);
   fake->widths['W'] = 200;
   fake->widths['M'] = 250;
   font->setPlatformFont(fake);
   const S32 rowHeight = font->getHeight();

   const GFont::Glyph &first = font->getCharInfo('a');
   EXPECT_EQ(first.xOffset, 0u);
   EXPECT_EQ(first.yOffset, 0u);
   // 60 + 200 > 255: a new row.
   const GFont::Glyph &wide = font->getCharInfo('W');
   EXPECT_EQ(wide.xOffset, 0u);
   EXPECT_EQ(wide.yOffset, U32(rowHeight));
   EXPECT_EQ(wide.bitmapIndex, 0);

   // Rows of 250 until the next one would reach y 256: a new sheet.
   const U32 sheetsBefore = font->getSheetCount();
   const std::string firstSheetName = font->getSheetTexture(0).getName();
   // Two glyphs of 250 don't fit beside each other, so each code takes a row of its own. The width
   // is set before getCharInfo() first asks for the code, because the glyph is made then. The loop
   // ends with the first glyph on a second sheet, which must start at its top.
   for (UTF16 c = 0x100; font->getSheetCount() == sheetsBefore; c++)
   {
      fake->widths[c] = 250;
      const GFont::Glyph &glyph = font->getCharInfo(c);
      if (font->getSheetCount() == sheetsBefore)
         EXPECT_LT(glyph.yOffset + U32(rowHeight), 256u) << c;
      else
      {
         EXPECT_EQ(glyph.bitmapIndex, 1);
         EXPECT_EQ(glyph.yOffset, 0u);
      }
   }
   const std::string secondSheetName = font->getSheetTexture(1).getName();
   // The first number is read from the name instead of being assumed; what counts is that the next
   // sheet gets the following number and so a different name.
   const U32 firstNumber = U32(atoi(firstSheetName.c_str() + strlen("newfont_")));
   EXPECT_EQ(firstSheetName.rfind("newfont_", 0), 0u);
   EXPECT_EQ(secondSheetName, "newfont_" + std::to_string(firstNumber + 1));
}

TEST_F(FontTest, MeasuringCountsTabsAsThreeSpacesAndFittingBreaksAtSpaces)
{
   ResourceHandle<GFont> font = dejaVu();
   ASSERT_TRUE(font);
   FakePlatformFont *fake = new FakePlatformFont(5, 14, 7);
   // With the tab refused by the platform font, its width has to come from the rule of three
   // spaces: 7 + 21 + 7 = 35.
   fake->refused.insert('\t');
   font->setPlatformFont(fake);

   EXPECT_EQ(font->measureN16(wide("a\tb").data(), 3), 7 + 3 * 7 + 7);
   EXPECT_EQ(font->measureN16(wide("abc").data(), 0), 0);
   // Null text measures 0, and in the next check a count of 10 stops at the terminator after two
   // characters, giving 14.
   EXPECT_EQ(font->measureN16(nullptr, 4), 0);
   EXPECT_EQ(font->measureN16(wide("ab").data(), 10), 14);
   EXPECT_EQ(font->measure("abc"), 21);

   // Only "ab c" fits: the break falls after the space.
   EXPECT_EQ(font->fitCount16(wide("ab cd").data(), 5, 4 * 7, true), 3u);
   EXPECT_EQ(font->fitCount16(wide("ab cd").data(), 5, 4 * 7, false), 4u);
   EXPECT_EQ(font->fitCount16(wide("ab cd").data(), 5, 100, true), 5u);
   EXPECT_EQ(font->fitCount16(wide("ab").data(), 9, 100, true), 2u);

   // A last glyph wider than its advance adds the overhang.
   fake->widths['w'] = 12;
   // The fake gives 'w' a width of 12 and an advance of 12 + 1 = 13, so both orders measure 20.
   EXPECT_EQ(font->measurePreciseN16(wide("aw").data(), 2), 7 + 13);
   EXPECT_EQ(font->measurePreciseN16(wide("wa").data(), 2), 13 + 7);
}

TEST_F(FontTest, OnlyAFontThatGainedGlyphsRewritesItsFile)
{
   {
      // The inner scope releases the handle before purge(), after which the font's file is
      // expected on disk.
      ResourceHandle<GFont> font = dejaVu();
      ASSERT_TRUE(font);
      font->measure("abc");
   }
   ::ResourceManager->purge();
   ASSERT_TRUE(fileExists(CacheFile));
   const timespec written = modified(CacheFile);

   {
      ResourceHandle<GFont> font = dejaVu();
      ASSERT_TRUE(font);
      EXPECT_NE(font->getRemap('a'), -1);   // read from the file
      EXPECT_STREQ(font->getCachePath(), CacheFile);
      // These glyphs were all read from the file, so the font gains nothing and the purge must
      // leave the file's time unchanged to the nanosecond.
      font->measure("abc");
   }
   ::ResourceManager->purge();
   const timespec untouched = modified(CacheFile);
   EXPECT_EQ(untouched.tv_sec, written.tv_sec);
   EXPECT_EQ(untouched.tv_nsec, written.tv_nsec);

   {
      ResourceHandle<GFont> font = dejaVu();
      font->measure("xyz");
   }
   ::ResourceManager->purge();
   // The handle is loaded afresh after the purge, and nothing is measured on it, so a mapped 'z'
   // can only have come from the rewritten file.
   ResourceHandle<GFont> font = dejaVu();
   ASSERT_TRUE(font);
   EXPECT_NE(font->getRemap('z'), -1);
}

TEST_F(FontTest, AFaceNeverSteersTheCachePath)
{
   char name[256];
   // Both kinds of slash become '_' while dots are kept, so the face remains a single name inside
   // the given directory. The charset 0 appears as "(ansi)".
   ASSERT_TRUE(GFont::getFontCacheFilename("../../etc/x", 12, "fonts", 0, name, sizeof(name)));
   EXPECT_STREQ(name, "fonts/.._.._etc_x 12 (ansi).uft");
   ASSERT_TRUE(GFont::getFontCacheFilename("a\\b", 12, "fonts", 0, name, sizeof(name)));
   EXPECT_STREQ(name, "fonts/a_b 12 (ansi).uft");
   const std::string longFace(300, 'f');
   // A name too long for the buffer is an error and not cut short, since two long faces could
   // otherwise end up with the same file.
   EXPECT_FALSE(GFont::getFontCacheFilename(longFace.c_str(), 12, "fonts", 0, name, sizeof(name)));
}

TEST_F(FontTest, WithoutAnyPlatformFontTheHandleIsEmpty)
{
   // At size 0 the requested face and the fallbacks all fail, which takes the load through both
   // error messages to an empty handle.
   ResourceHandle<GFont> font = GFont::loadOrCreate("arial", 0, "fonts", 0);
   EXPECT_FALSE(font);
   EXPECT_TRUE(mConsole.hasError("Loading platform font failed, trying font fallbacks..."));
   EXPECT_TRUE(mConsole.hasError("Font fallback utterly failed."));
   EXPECT_EQ(createPlatformFont("lucida console", 0, 0), nullptr);
}

namespace
{
   // A cache file built field by field, for the read checks.
   struct FontFileBuilder
   {
      bitmapTest::Bytes bytes;
      void u32(U32 v) { bitmapTest::putU32(bytes, v); }
      // Version 3 comes first, then the face name with its length in one byte, six fixed values
      // and the number of glyphs announced. The count is not tied to the records that follow.
      void header(U32 glyphs)
      {
         u32(3);
         bytes.push_back(4);
         bytes.insert(bytes.end(), {'f', 'a', 'c', 'e'});
         for (U32 v : {12u, 0u, 14u, 11u, 11u, 3u})
            u32(v);
         u32(glyphs);
      }
      // One record takes 30 bytes: a 16-bit sheet index and seven 32-bit values, of which the
      // first four place the glyph on its sheet.
      void glyph(S16 sheet, U32 x, U32 y, U32 w, U32 h)
      {
         bitmapTest::putU16(bytes, U16(sheet));
         for (U32 v : {x, y, w, h, 1u, 10u, 8u})
            u32(v);
      }
      void sheet()
      {
         GBitmap bitmap(256, 256, false, GBitmap::Alpha);
         // Fresh bitmap pixels are not zero, so the sheet is blanked before it is written as a PNG
         // straight into the file.
         memset(bitmap.getBits(), 0, 256 * 256);
         const bitmapTest::Bytes png = bitmapTest::writeBitmap([&](Stream &s) { return bitmap.writePNG(s); });
         bytes.insert(bytes.end(), png.begin(), png.end());
      }
      // The entries are stored high byte first and then deflated, unlike the plain fields of the
      // file, which have the low byte first. The range and the entries are given separately, so a
      // test can announce more codes than it supplies.
      void remap(U32 first, U32 last, const std::vector<S32> &entries)
      {
         u32(first);
         u32(last);
         std::vector<U8> raw;
         for (S32 e : entries)
            for (S32 shift : {24, 16, 8, 0})
               raw.push_back(U8(U32(e) >> shift));
         // compressBound() gives the largest possible size; compress2() replaces it with the real
         // one, and only that many bytes go into the file.
         uLongf size = compressBound(uLong(raw.size()));
         std::vector<U8> packed(size);
         compress2(packed.data(), &size, raw.data(), uLong(raw.size()), 9);
         u32(U32(size));
         bytes.insert(bytes.end(), packed.begin(), packed.begin() + long(size));
      }
   };

   // One glyph on one blank sheet, mapped from 'A' (65) up to lastCode.
   FontFileBuilder oneGlyphFile(S16 sheet, U32 x, U32 lastCode, const std::vector<S32> &remap)
   {
      FontFileBuilder file;
      file.header(1);
      file.glyph(sheet, x, 0, 8, 10);
      file.u32(1);
      file.sheet();
      for (U32 v : {8u, 0u, 0u})
         file.u32(v);
      file.remap(65, lastCode, remap);
      return file;
   }

   FontFileBuilder goodFile() { return oneGlyphFile(0, 0, 65, {0}); }
}

TEST_F(FontTest, ReadsCheckCountsIndicesAndTheRemapBlock)
{
   {
      // The unchanged file has to be accepted first; otherwise the failures below could come from
      // the builder and not from the altered field.
      GFont font;
      ASSERT_TRUE(readFont(font, goodFile().bytes));
      EXPECT_EQ(font.getRemap('A'), 0);
      EXPECT_EQ(font.getGlyph(0).width, 8u);
   }
   struct Case
   {
      const char *what;
      std::function<void(FontFileBuilder &)> build;
      // True where the remap block itself is at fault after unpacking, either an entry naming a
      // missing glyph or too few entries. The other cases must fail without that message.
      bool remapMessage;
   };
   // Examples of the limits: sheet 1 when only sheet 0 exists, a glyph from x 250 to 258 on a
   // sheet 256 wide, entry 7 with a single glyph, and codes 65 to 67 with one entry.
   const Case cases[] = {
      {"version 2", [](FontFileBuilder &f) { f.bytes[0] = 2; }, false},
      {"glyph count beyond the stream", [](FontFileBuilder &f) { f.bytes[37] = 0xFF; }, false},
      {"sheet index out of range", [](FontFileBuilder &f) { f = oneGlyphFile(1, 0, 65, {0}); }, false},
      {"glyph outside its sheet", [](FontFileBuilder &f) { f = oneGlyphFile(0, 250, 65, {0}); }, false},
      {"remap entry beyond the glyphs", [](FontFileBuilder &f) { f = oneGlyphFile(0, 0, 65, {7}); }, true},
      // Three entries announced, one given.
      {"short remap block", [](FontFileBuilder &f) { f = oneGlyphFile(0, 0, 67, {0}); }, true},
      {"last code beyond the table",
       [](FontFileBuilder &f) {
          f = FontFileBuilder();
          f.header(0);
          f.u32(0);
          for (U32 v : {0u, 0u, U32(-1)})
             f.u32(v);
          // Code 65536 is one past the last 16-bit code. Both announced entries are supplied, so
          // it is the range that gets the file refused.
          f.remap(65535, 65536, {-1, -1});
       },
       false},
      {"truncated", [](FontFileBuilder &f) { f.bytes.resize(f.bytes.size() - 3); }, false},
   };
   for (const Case &c : cases)
   {
      FontFileBuilder file = goodFile();
      c.build(file);
      // A new capture for each case keeps an earlier case's message from counting here.
      PrintCapture console;
      GFont font;
      EXPECT_FALSE(readFont(font, file.bytes)) << c.what;
      EXPECT_EQ(console.hasError("GFont::read - invalid remap table data!"), c.remapMessage) << c.what;
      // A refused file must leave no mapping behind, even where the glyphs before the bad part
      // were readable.
      EXPECT_EQ(font.getRemap('A'), -1) << c.what;
   }
}

TEST_F(FontTest, PopulatingARangeMakesItsGlyphsUpToTheEnd)
{
   ResourceHandle<GFont> font = dejaVu();
   ASSERT_TRUE(font);
   // The end is exclusive: 65, 66 and 67 get glyphs, 68 does not. getRemap() only looks a code up,
   // so these checks don't make the glyphs themselves.
   Con::evaluateText("populateFontCacheRange(\"DejaVu Sans\", 16, 65, 68);");
   EXPECT_NE(font->getRemap(65), -1);
   EXPECT_NE(font->getRemap(66), -1);
   EXPECT_NE(font->getRemap(67), -1);
   EXPECT_EQ(font->getRemap(68), -1);

   Con::evaluateText("populateFontCacheRange(\"DejaVu Sans\", 16, 90, 80);");
   EXPECT_TRUE(mConsole.hasError("populateFontCacheRange - range start is after end!"));
   Con::evaluateText("populateAllFontCacheRange(90, 80);");
   EXPECT_TRUE(mConsole.hasError("populateAllFontCacheRange - range start is after end!"));

   // Ranges are clipped to the table: nothing beyond 65535 is touched.
   Con::evaluateText("populateFontCacheRange(\"DejaVu Sans\", 16, 65530, 9000000);");
   // The start is raised from -5 to 0 and the end 49 is exclusive, so 48 is the last code made.
   Con::evaluateText("populateFontCacheRange(\"DejaVu Sans\", 16, -5, 49);");
   EXPECT_NE(font->getRemap(48), -1);
   EXPECT_NE(font->getRemap(65535), -2);

   Con::evaluateText("populateFontCacheString(\"DejaVu Sans\", 16, \"xyz\");");
   EXPECT_NE(font->getRemap('y'), -1);
}

TEST_F(FontTest, CacheReportsAndWritesCoverEveryCachedFont)
{
   {
      // The font is released and purged first, so the report has to find it through its cache
      // file. Two measured letters give the two mapped characters, 0x61 and 0x62.
      ResourceHandle<GFont> font = dejaVu();
      font->measure("ab");
   }
   ::ResourceManager->purge();
   mConsole.lines.clear();
   Con::evaluateText("dumpFontCacheStatus();");
   EXPECT_TRUE(mConsole.has("   Font Cache Usage Report (1 fonts found)"));
   EXPECT_TRUE(mConsole.has("   'DejaVu Sans' 16pt"));
   EXPECT_TRUE(mConsole.has("      - 1 texture sheets, 2 mapped characters."));
   EXPECT_TRUE(mConsole.has("      - Codepoints range from 0x61 to 0x62."));
   EXPECT_TRUE(mConsole.has("      - Platform font is present."));

   Con::evaluateText("populateAllFontCacheString(\"q\");");
   // Writing comes before duplicating, so that the new 'q' is already on disk when the file is
   // copied.
   Con::evaluateText("writeFontCache();");
   EXPECT_TRUE(mConsole.has("      o Writing 'fonts/DejaVu Sans 16 (ansi).uft' to disk..."));
   Con::evaluateText("duplicateCachedFont(\"DejaVu Sans\", 16, \"Copy\");");
   ASSERT_TRUE(fileExists("fonts/Copy 16 (ansi).uft"));
   ResourceHandle<GFont> copy("fonts/Copy 16 (ansi).uft");
   ASSERT_TRUE(copy);
   // Only the file name changes in the duplicate; the face stored inside is still the original
   // one.
   EXPECT_STREQ(copy->getFaceName(), "DejaVu Sans");
   EXPECT_NE(copy->getRemap('q'), -1);
}

TEST_F(FontTest, NegativePaddingOrKerningIsRefused)
{
   ResourceHandle<GFont> font = dejaVu();
   font->measure("ab");
   Con::evaluateText("exportCachedFont(\"DejaVu Sans\", 16, \"strips/a.png\", -1, 0);");
   Con::evaluateText("exportCachedFont(\"DejaVu Sans\", 16, \"strips/b.png\", 0, -3);");
   // Values below 0 are refused before any image is written, so neither file exists; 2 and 1 lie
   // within 0..64 and produce one.
   EXPECT_TRUE(mConsole.hasError("exportCachedFont - padding and kerning must lie in 0..64!"));
   EXPECT_FALSE(fileExists("strips/a.png"));
   EXPECT_FALSE(fileExists("strips/b.png"));
   Con::evaluateText("exportCachedFont(\"DejaVu Sans\", 16, \"strips/c.png\", 2, 1);");
   EXPECT_TRUE(fileExists("strips/c.png"));
}
