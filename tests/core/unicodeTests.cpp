/*
 * Checks conversions between UTF-8, UTF-16 and single code points: one character at a time, into
 * buffers of fixed capacity, into newly allocated copies, and through UTF16StringBuffer, which
 * edits UTF-16 text and gives it out as UTF-8. Code points above U+FFFF and surrogates come out as
 * ReplacementCharacter. Tests that make whole-string copies or use the edit buffer run on a
 * fixture that sets up the scratch arena first. Strings returned by the create and copy calls
 * belong to the caller and are released with memoryFree.
 */
#include "core/unicode.h"
#include "core/scratchArena.h"
#include "core/utf16StringBuffer.h"
#include "platform/platformMemory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{
   struct DecodeCase
   {
      const char *bytes;
      U32 codepoint;
      // The number of bytes a caller steps over. It is at least 1 even for bad input, so a loop
      // over a text always moves on.
      U32 used;
   };

   // A broken sequence uses 1 byte, so decoding resumes at the very next one; a complete sequence
   // whose value is refused uses its full length. For the euro sign, E2 82 AC gives 0x2000 + 0x80
   // + 0x2C = 0x20AC.
   const DecodeCase DecodeCases[] = {
      {"A", 'A', 1},
      {"\xC3\xA9", 0xE9, 2},
      {"\xE2\x82\xAC", 0x20AC, 3},
      {"\xF0\x9F\x98\x80", ReplacementCharacter, 4},   // above U+FFFF
      {"\x80", ReplacementCharacter, 1},               // lone continuation
      {"\xC3", ReplacementCharacter, 1},               // cut by the terminator
      {"\xE2\x82" "A", ReplacementCharacter, 1},        // cut by a plain byte
      {"\xED\xA0\x80", ReplacementCharacter, 3},       // an encoded surrogate
      {"\xC0\x80", 0, 2},                              // overlong forms are taken
      {"\xFE", ReplacementCharacter, 1},
   };

   // Reads up to the first zero unit, so the units passed in must be terminated.
   std::u16string toUnits(const UTF16 *units)
   {
      return std::u16string(reinterpret_cast<const char16_t *>(units));
   }

   class ScratchFixture : public ::testing::Test
   {
   protected:
      // The arena is kept small so that a text of 10000 characters cannot fit in it.
      void SetUp() override { ScratchArena::init(4096); }
      void TearDown() override { ScratchArena::destroy(); }
   };
}

TEST(Unicode, DecodesOneUTF8Character)
{
   for (const DecodeCase &c : DecodeCases)
   {
      // No case expects 99, so a call that left the count unset would fail.
      U32 used = 99;
      EXPECT_EQ(oneUTF8toUTF32(c.bytes, &used), c.codepoint) << c.bytes;
      EXPECT_EQ(used, c.used) << c.bytes;
   }
}

TEST(Unicode, SurrogatePairsAndLoneSurrogatesBecomeTheReplacement)
{
   // These two units encode U+1F600: 0x10000 + (0x3D << 10) + 0x200. The whole pair is used up for
   // one replacement, while a lone surrogate uses one unit and leaves the 'a' after it to be read
   // next.
   const UTF16 pair[] = {0xD83D, 0xDE00, 0};
   const UTF16 lowAlone[] = {0xDE00, 'a', 0};
   const UTF16 highAlone[] = {0xD83D, 'a', 0};
   const UTF16 plain[] = {0x20AC, 0};
   U32 used = 0;
   EXPECT_EQ(oneUTF16toUTF32(pair, &used), ReplacementCharacter);
   EXPECT_EQ(used, 2u);
   EXPECT_EQ(oneUTF16toUTF32(lowAlone, &used), ReplacementCharacter);
   EXPECT_EQ(used, 1u);
   EXPECT_EQ(oneUTF16toUTF32(highAlone, &used), ReplacementCharacter);
   EXPECT_EQ(used, 1u);
   EXPECT_EQ(oneUTF16toUTF32(plain, &used), 0x20ACu);
   EXPECT_EQ(used, 1u);
}

TEST(Unicode, EncodesOneCharacterInOneToThreeBytes)
{
   char out[4] = {};
   EXPECT_EQ(oneUTF32toUTF8('z', out), 1u);
   EXPECT_EQ(std::string(out, 1), "z");
   EXPECT_EQ(oneUTF32toUTF8(0xE9, out), 2u);
   EXPECT_EQ(std::string(out, 2), "\xC3\xA9");
   EXPECT_EQ(oneUTF32toUTF8(0x20AC, out), 3u);
   EXPECT_EQ(std::string(out, 3), "\xE2\x82\xAC");
   // Standard UTF-8 would take four bytes here. The replacement U+FFFD takes three, so three bytes
   // are the most any of these calls writes.
   EXPECT_EQ(oneUTF32toUTF8(0x1F600, out), 3u);
   EXPECT_EQ(std::string(out, 3), "\xEF\xBF\xBD");
   EXPECT_EQ(oneUTF32toUTF8(0xDC00, out), 3u);
   EXPECT_EQ(std::string(out, 3), "\xEF\xBF\xBD");
}

TEST(Unicode, ValidatesCodepoints)
{
   // Surrogates run from 0xD800 to 0xDFFF, so the values tested are both ends of that range, the
   // one just below it, and the two on either side of the 16-bit limit.
   EXPECT_EQ(validateCodepoint(0xD7FF), 0xD7FFu);
   EXPECT_EQ(validateCodepoint(0xD800), ReplacementCharacter);
   EXPECT_EQ(validateCodepoint(0xDFFF), ReplacementCharacter);
   EXPECT_EQ(validateCodepoint(0xFFFF), 0xFFFFu);
   EXPECT_EQ(validateCodepoint(0x10000), ReplacementCharacter);
}

TEST(Unicode, UTF8ToUTF16StopsOneUnitBeforeTheCapacity)
{
   UTF16 out[8];
   // Every unit starts as 0xABAB, so a stray write shows. A capacity of 4 leaves room for three
   // units and the terminator in out[3]; out[4] has to stay as it was.
   std::memset(out, 0xAB, sizeof(out));
   EXPECT_EQ(convertUTF8toUTF16("hello", out, 4), 3u);
   EXPECT_EQ(toUnits(out), u"hel");
   EXPECT_EQ(out[4], 0xABABu) << "nothing is written past the capacity";

   EXPECT_EQ(convertUTF8toUTF16("", out, 4), 0u);
   EXPECT_EQ(out[0], 0u);
   // Eight bytes become three units: a, the euro sign, and one replacement for the four-byte
   // character.
   EXPECT_EQ(convertUTF8toUTF16("a\xE2\x82\xAC\xF0\x9F\x98\x80", out, 8), 3u);
   EXPECT_EQ(toUnits(out), u"a\u20AC\uFFFD");

   // With a capacity of 0 there is no room even for the terminator, so the old value must survive.
   out[0] = 0x1234;
   EXPECT_EQ(convertUTF8toUTF16("abc", out, 0), 0u);
   EXPECT_EQ(out[0], 0x1234u) << "a capacity of 0 writes nothing";
}

TEST(Unicode, UTF16ToUTF8WritesOnlyWholeCharactersThatFit)
{
   const UTF16 euros[] = {0x20AC, 0x20AC, 0x20AC, 0};
   char out[16];
   std::memset(out, 'x', sizeof(out));
   // 0 + 3 and 3 + 3 are below 8; 6 + 3 is not.
   EXPECT_EQ(convertUTF16toUTF8(euros, out, 8), 6u);
   EXPECT_STREQ(out, "\xE2\x82\xAC\xE2\x82\xAC");
   // Six bytes and a terminator fill out[0] to out[6]; the seventh index is still untouched.
   EXPECT_EQ(out[7], 'x');

   const UTF16 plain[] = {'a', 'b', 'c', 'd', 0};
   // One-byte characters too are written only while written + 3 < capacity.
   EXPECT_EQ(convertUTF16toUTF8(plain, out, 4), 1u);
   EXPECT_STREQ(out, "a");
   // At capacity 5, 0 + 3 and 1 + 3 are below 5 but 2 + 3 is not, so two characters are written.
   // Capacity 16 lets the whole text through.
   EXPECT_EQ(convertUTF16toUTF8(plain, out, 5), 2u);
   EXPECT_STREQ(out, "ab");
   EXPECT_EQ(convertUTF16toUTF8(plain, out, 16), 4u);
   EXPECT_STREQ(out, "abcd");
}

TEST_F(ScratchFixture, WholeStringCopiesRoundTrip)
{
   const char *text = "caf\xC3\xA9 \xE2\x82\xAC";
   UTF16 *units = convertUTF8toUTF16_create(text);
   // The text has nine bytes but six characters, each of which takes one UTF-16 unit.
   EXPECT_EQ(utf16Length(units), 6u);
   EXPECT_EQ(toUnits(units), u"caf\u00E9 \u20AC");
   UTF8 *back = convertUTF16toUTF8_create(units);
   EXPECT_STREQ(back, text);
   EXPECT_EQ(ScratchArena::getFillLevel(), 0u) << "the working buffer is given back";
   memoryFree(units);
   memoryFree(back);
}

TEST_F(ScratchFixture, TextsLargerThanTheScratchArenaStillConvert)
{
   // More than twice the arena's 4096 bytes, so the working buffer for this conversion has to come
   // from elsewhere.
   std::string text(10000, 'q');
   UTF16 *units = convertUTF8toUTF16_create(text.c_str());
   EXPECT_EQ(utf16Length(units), 10000u);
   UTF8 *back = convertUTF16toUTF8_create(units);
   EXPECT_EQ(std::string(back), text);
   memoryFree(units);
   memoryFree(back);
}

TEST(Unicode, CodepointAtCountsCharactersNotBytes)
{
   // The literal is split because a b directly after \xAC would be read as another hex digit. The
   // characters start at bytes 0, 1 and 4, and the terminator is at 5.
   const char *text = "a\xE2\x82\xAC" "b";
   EXPECT_EQ(utf8CodepointAt(text, 0), text);
   EXPECT_EQ(utf8CodepointAt(text, 1), text + 1);
   EXPECT_EQ(utf8CodepointAt(text, 2), text + 4);
   EXPECT_EQ(utf8CodepointAt(text, 3), text + 5) << "past the end: the terminator";
   EXPECT_EQ(utf8CodepointAt(text, 50), text + 5);
   const char *empty = "";
   EXPECT_EQ(utf8CodepointAt(empty, 3), empty);
}

TEST(Unicode, PrefixLengthNeverEndsInsideACharacter)
{
   // "a", a three-byte euro sign, "b".
   const char *text = "a\xE2\x82\xAC" "b";
   // Limits of 2 and 3 fall inside the euro sign, so the length goes back to 1. At 4 the sign is
   // complete, 1 + 3 bytes.
   const struct
   {
      U32 maxBytes, length;
   } cases[] = {{0, 0}, {1, 1}, {2, 1}, {3, 1}, {4, 4}, {5, 5}, {100, 5}};
   for (const auto &c : cases)
      EXPECT_EQ(utf8PrefixLength(text, c.maxBytes), c.length) << "at most " << c.maxBytes;
   // A stray continuation byte at the start has no character to cut back to.
   EXPECT_EQ(utf8PrefixLength("\x82\x82", 1), 0u);
}

//------------------------------------------------------------------------------
// The edit buffer

TEST_F(ScratchFixture, BufferSetThenEmptiedGivesAnEmptyCopy)
{
   UTF16StringBuffer buffer("word");
   EXPECT_STREQ(buffer.getUTF8(), "word");
   buffer.setUTF8("");
   EXPECT_STREQ(buffer.getUTF8(), "");
   EXPECT_EQ(buffer.getLength(), 0u);
   // A null text counts as an empty one, and unit 0 is then the terminator.
   buffer.setUTF8(nullptr);
   EXPECT_EQ(buffer.getLength(), 0u);
   EXPECT_EQ(buffer.unitAt(0), 0u);
}

TEST_F(ScratchFixture, BufferEditsKeepTheTerminatorAndRefreshTheCopy)
{
   UTF16StringBuffer buffer("held");
   buffer.insertUTF8(2, "\xE2\x82\xAC");
   EXPECT_STREQ(buffer.getUTF8(), "he\xE2\x82\xAC" "ld");
   buffer.appendUTF8("!");
   buffer.insertUTF8(100, "?");   // past the end appends
   EXPECT_STREQ(buffer.getUTF8(), "he\xE2\x82\xAC" "ld!?");
   // Positions and counts are in UTF-16 units, not bytes: the three units removed are h, e and the
   // euro sign, five bytes in UTF-8.
   buffer.removeRange(0, 3);
   EXPECT_STREQ(buffer.getUTF8(), "ld!?");
   buffer.removeRange(2, 50);   // cut to the text's end
   EXPECT_STREQ(buffer.getUTF8(), "ld");
   buffer.removeRange(9, 1);
   EXPECT_EQ(buffer.getLength(), 2u);
   EXPECT_EQ(buffer.unitAt(2), 0u);
   // Source and destination are the same object here, so growing the buffer must not lose the text
   // being appended.
   buffer.appendBuffer(buffer);
   EXPECT_STREQ(buffer.getUTF8(), "ldld");
}

TEST_F(ScratchFixture, BufferRangesAreCutToTheText)
{
   UTF16StringBuffer buffer("abcdef");
   // The arguments are a start and a count, so this takes units 2 to 4.
   UTF16StringBuffer middle = buffer.substring(2, 3);
   EXPECT_STREQ(middle.getUTF8(), "cde");
   EXPECT_STREQ(buffer.substring(4, 100).getUTF8(), "ef");
   EXPECT_STREQ(buffer.substring(6, 1).getUTF8(), "");
   EXPECT_STREQ(buffer.substring(1, 0).getUTF8(), "");

   UTF8 *range = buffer.copyRangeToNewUTF8(1, 2);
   EXPECT_STREQ(range, "bc");
   memoryFree(range);

   UTF16 units[4] = {9, 9, 9, 9};
   // Of the capacity of 3, one unit goes to the terminator, which leaves two for text.
   buffer.copyToUTF16(units, 3);
   EXPECT_EQ(toUnits(units), u"ab");
   UTF16 wide[16];
   buffer.copyToUTF16(wide, 16);   // more than the text: only the text and its terminator
   EXPECT_EQ(toUnits(wide), u"abcdef");

   // The rule written + 3 < capacity holds for 0, 1 and 2 but not for 3 + 3 < 6, so three
   // characters are copied although five would fit.
   char small[6];
   EXPECT_EQ(buffer.copyToUTF8(small, sizeof(small)), 3u);
   EXPECT_STREQ(small, "abc");
}

TEST_F(ScratchFixture, BufferCopiesAreIndependent)
{
   UTF16StringBuffer first("one");
   UTF16StringBuffer second(first);
   second.appendUTF8("two");
   EXPECT_STREQ(first.getUTF8(), "one");
   EXPECT_STREQ(second.getUTF8(), "onetwo");
   const UTF16 units[] = {'x', 0x20AC, 0};
   first.setUTF16(units);
   EXPECT_STREQ(first.getUTF8(), "x\xE2\x82\xAC");
   UTF8 *copy = first.createUTF8Copy();
   EXPECT_STREQ(copy, "x\xE2\x82\xAC");
   memoryFree(copy);
}
