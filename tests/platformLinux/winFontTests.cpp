// The platform font over the installed fonts: names of character sets,
// refused sizes, the space's advance, a real glyph's coverage bitmap and the
// fallback for a face that is not installed.
#include "platformLinux/winFont.h"
#include "console/consoleTestEnvironment.h"
#include "platform/platformMemory.h"
#include "testing/assertRecorder.h"
#include "testing/printCapture.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
   // Tests that measure glyphs depend on this face being installed. The last test also expects
   // that opening it prints no fallback warning.
   const char *const InstalledFace = "DejaVu Sans";

   // The caller owns the font that createFont returns. A refused request comes back as an empty
   // pointer, which the tests compare with nullptr.
   std::unique_ptr<PlatformFont> openFont(const char *name, U32 size)
   {
      return std::unique_ptr<PlatformFont>(WinFont::createFont(name, size, 0));
   }
}

TEST(WinFont, CharacterSetsHaveTheirNames)
{
   EXPECT_STREQ(getCharSetName(0), "ansi");
   EXPECT_STREQ(getCharSetName(6), "chinesebig5");
   EXPECT_STREQ(getCharSetName(17), "mac");
   EXPECT_STREQ(getCharSetName(18), "baltic");

   // Created after the valid lookups, so a count of 1 belongs to index 19 alone, one past the last
   // name checked above.
   AssertRecorder asserts;
   EXPECT_STREQ(getCharSetName(19), "");
   EXPECT_EQ(asserts.count, 1);
   EXPECT_NE(asserts.lastLine.find("getCharSetName - unknown charset! Update table in platformString!"),
             std::string::npos);
}

TEST(WinFont, NoNameOrNoSizeGivesNoFont)
{
   EXPECT_EQ(openFont(InstalledFace, 0), nullptr);
   EXPECT_EQ(openFont("", 12), nullptr);
   EXPECT_EQ(openFont(nullptr, 12), nullptr);
}

TEST(WinFont, HeightIsTheCellAndTheBaselineLiesInIt)
{
   auto font = openFont(InstalledFace, 24);
   ASSERT_NE(font, nullptr);
   // Two units either way leave room for rounding the requested 24 to the face's real metrics.
   EXPECT_GE(font->getFontHeight(), 22);
   EXPECT_LE(font->getFontHeight(), 26);
   EXPECT_GT(font->getFontBaseline(), font->getFontHeight() / 2);
   EXPECT_LT(font->getFontBaseline(), font->getFontHeight());
   EXPECT_TRUE(font->isValidChar(UTF16('a')));
   EXPECT_FALSE(font->isValidChar(UTF16(0)));
   // These three bytes are the UTF-8 form of U+20AC, the euro sign, so this covers the string
   // overload with a multi-byte character.
   EXPECT_TRUE(font->isValidChar("\xE2\x82\xAC"));
}

TEST(WinFont, TheSpaceHasNoBitmapAndAnAdvance)
{
   auto font = openFont(InstalledFace, 16);
   ASSERT_NE(font, nullptr);
   PlatformFont::CharInfo &info = font->getCharInfo(UTF16(' '));
   EXPECT_EQ(info.bitmapData, nullptr);
   EXPECT_EQ(info.width, 0);
   EXPECT_GT(info.xIncrement, 0);
   // The space reports index 0, while a glyph with a bitmap of its own reports -1, as the next
   // test shows.
   EXPECT_EQ(info.bitmapIndex, 0);
}

TEST(WinFont, AGlyphIsRasterisedAsCoverage)
{
   auto font = openFont(InstalledFace, 32);
   ASSERT_NE(font, nullptr);
   PlatformFont::CharInfo &info = font->getCharInfo("L");
   ASSERT_NE(info.bitmapData, nullptr);
   EXPECT_EQ(info.bitmapIndex, -1);
   EXPECT_GT(info.width, 5);
   EXPECT_GT(info.height, 15);
   EXPECT_LE(info.height, font->getFontHeight());
   EXPECT_GE(info.yOrigin, info.height - 1) << "an L stands on the baseline";
   EXPECT_GT(info.xIncrement, info.width);

   // The L's stem: the left columns are ink from top to bottom, the top right
   // is paper, and the foot is ink across.
   auto at = [&](S32 x, S32 y) { return info.bitmapData[y * info.width + x]; };
   // Counts the rows whose second column is nearly solid. The stem's outermost column may be
   // partly covered by antialiasing, and so may the top and bottom rows, hence the allowance of
   // two.
   S32 full = 0;
   for (S32 y = 0; y < info.height; y++)
      full += at(1, y) > 200;
   EXPECT_GE(full, info.height - 2);
   EXPECT_LT(at(info.width - 1, 0), 30);
   EXPECT_GT(at(info.width - 2, info.height - 2), 100);
   // The bitmap belongs to whoever asked for the character info, so the test frees it itself.
   memoryFree(info.bitmapData);
}

TEST(WinFont, AFaceThatIsNotInstalledFallsBackWithAWarning)
{
   consoleTest::start();
   PrintCapture capture;
   auto font = openFont("Crelix No Such Face", 14);
   ASSERT_NE(font, nullptr);
   // The match stops at the opening quote because the substitute's name depends on the fonts of
   // the machine.
   EXPECT_TRUE(capture.has("font \"Crelix No Such Face\" is not installed; using \""));
   EXPECT_GT(font->getFontHeight(), 0);
   PlatformFont::CharInfo &info = font->getCharInfo(UTF16('x'));
   EXPECT_NE(info.bitmapData, nullptr);
   memoryFree(info.bitmapData);

   // Without this the first warning would still be in the capture and the check below would fail.
   capture.clear();
   auto installed = openFont(InstalledFace, 14);
   EXPECT_FALSE(capture.has("is not installed"));
}
