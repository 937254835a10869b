/*
 * Checks a filter that finds listed words in text through changes of case, look-alike characters
 * and separators, and masks their letters in place. Most tests fill a filter of their own and look
 * at its answers, its node count and the masked text; one goes through the script functions, which
 * share a single game-wide filter. The last test compares the filter with a slow, simple version
 * of the same rules on random text. Both versions must agree on which words they accept as well as
 * on what they mask, so a change to the rules has to be made in both.
 */
#include "game/badWordFilter.h"
#include "console/simTestFixture.h"
#include "testing/printCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{
   class BadWordFilterTest : public SimTest
   {
   protected:
      void SetUp() override
      {
         SimTest::SetUp();
         // Makes the shared filter behind the script functions; the filters declared inside the
         // tests are separate from it.
         BadWordFilter::create();
      }

      std::string filtered(BadWordFilter &filter, const std::string &text, const char *replacement = nullptr)
      {
         // filterString overwrites the text it is given, so it works on a copy and the caller's
         // text stays available for comparison.
         std::string copy = text;
         filter.filterString(&copy[0], replacement);
         return copy;
      }

      static bool isFiller(char c, const char *filler = BadWordFilter::DefaultReplacement)
      {
         // strchr also finds the terminating zero, so a zero character has to be ruled out first.
         return c && strchr(filler, c) != nullptr;
      }
   };
}

TEST_F(BadWordFilterTest, ListedWordsAreFoundThroughCaseDigitsAndSeparators)
{
   BadWordFilter filter;
   ASSERT_TRUE(filter.addBadWord("noisy"));
   // "annoisyance" counts because a word may lie inside a longer one, starting here at the second
   // n. In "noi sky" the space is skipped, but the k then breaks the match.
   const struct
   {
      const char *text;
      bool found;
   } cases[] = {
      {"noisy", true},
      {"quite NOISY today", true},
      {"n0isy", true},
      {"no1sy", true},
      {"n.o.i.s.y", true},
      {"n o i s y!", true},
      {"annoisyance", true},
      {"nois", false},
      {"noi sky", false},
      {"nosiy", false},
      {"", false},
   };
   for (const auto &c : cases)
      EXPECT_EQ(filter.containsBadWords(c.text), c.found) << c.text;
}

TEST_F(BadWordFilterTest, FilteringReplacesOnlyTheWordsLetters)
{
   BadWordFilter filter;
   ASSERT_TRUE(filter.addBadWord("noisy"));
   const std::string text = "a n.0-i s y!";
   const std::string result = filtered(filter, text);
   ASSERT_EQ(result.size(), text.size());
   for (size_t i = 0; i < text.size(); i++)
   {
      // The word's letters stand at the even places 2 to 10, and the zero at 4 counts as its o.
      // The dot, hyphen and spaces between them must survive.
      const bool letterOfWord = i == 2 || i == 4 || i == 6 || i == 8 || i == 10;
      if (letterOfWord)
         EXPECT_TRUE(isFiller(result[i])) << i << ": " << result;
      else
         EXPECT_EQ(result[i], text[i]) << i << ": " << result;
   }
   EXPECT_FALSE(filter.containsBadWords(result.c_str()));
}

TEST_F(BadWordFilterTest, FoundWordsDoNotOverlapAndEachIsMasked)
{
   BadWordFilter filter;
   ASSERT_TRUE(filter.addBadWord("abab"));
   // The first eight letters hold the word at 0, 2 and 4. The search resumes after a match, so it
   // takes 0 to 3 and then 4 to 7. The x is not part of a match and stays.
   const std::string result = filtered(filter, "abababab xabab", "*");
   EXPECT_EQ(result, "******** x****");
}

TEST_F(BadWordFilterTest, Windows1252LookAlikesMatch)
{
   BadWordFilter filter;
   ASSERT_TRUE(filter.addBadWord("bay"));
   EXPECT_TRUE(filter.containsBadWords("\xDF\xC0\xFF"));
   EXPECT_TRUE(filter.containsBadWords("\xDF\xE5\x9F"));
   // Differs from the first text in its last byte alone, which does not read as a y.
   EXPECT_FALSE(filter.containsBadWords("\xDF\xC0\xFE"));

   const struct
   {
      U8 byte;
      char letter;
   } samples[] = {
      {0x80, 'C'}, {0x83, 'F'}, {0x86, 'T'}, {0x8A, 'S'}, {0x8E, 'Z'}, {0xA3, 'L'}, {0xAE, 'R'}, {0xB6, 'P'},
      {0xB9, 'I'}, {0xD1, 'N'}, {0xD7, 'X'}, {0xD8, 'O'}, {0xDC, 'U'}, {0xDE, 'D'}, {0xEB, 'E'}, {'0', 'O'},
      {'1', 'I'}, {'q', 'Q'}, {'Q', 'Q'},
   };
   // Letters are numbered from 0 for A, whatever their case, so 'C' is 2.
   for (const auto &s : samples)
      EXPECT_EQ(BadWordFilter::letterOf(s.byte), U8(s.letter - 'A')) << int(s.byte);

   // 52 plain letters, two digits and 88 look-alikes; every other byte is none.
   U32 letters = 0;
   // Counting over all byte values catches an extra or lost entry that the samples above would
   // miss.
   for (U32 byte = 0; byte < 256; byte++)
      letters += BadWordFilter::letterOf(U8(byte)) != BadWordFilter::NotALetter;
   EXPECT_EQ(letters, 142u);
   for (U8 none : {U8('2'), U8(' '), U8('.'), U8(0x81), U8(0xA0), U8(0xF7), U8(0x7F)})
      EXPECT_EQ(BadWordFilter::letterOf(none), BadWordFilter::NotALetter) << int(none);
}

TEST_F(BadWordFilterTest, WordsWithNonLettersOrTooLongAreRefused)
{
   BadWordFilter filter;
   EXPECT_FALSE(filter.addBadWord("sh2t"));
   EXPECT_FALSE(filter.addBadWord("two words"));
   EXPECT_FALSE(filter.addBadWord(std::string(33, 'k').c_str()));
   EXPECT_TRUE(filter.addBadWord(std::string(32, 'k').c_str()));
   // The accepted word of 32 letters accounts for all the nodes, so the three refused ones left
   // nothing behind.
   EXPECT_EQ(filter.getNodeCount(), 32u);
   // Digits that read as letters are letters.
   EXPECT_TRUE(filter.addBadWord("b00"));
   EXPECT_TRUE(filter.containsBadWords("BOO"));
}

TEST_F(BadWordFilterTest, WordsBeginningWithAListedWordAreRefusedAndPrefixesMarkNothing)
{
   BadWordFilter filter;
   ASSERT_TRUE(filter.addBadWord("grim"));
   const U32 nodes = filter.getNodeCount();
   // The shorter word already catches any text holding the longer one, so the longer is refused.
   EXPECT_FALSE(filter.addBadWord("grimy"));
   // A beginning of a listed word is accepted, yet it adds no node and is not found by itself. The
   // return value therefore does not prove that a word will be matched.
   EXPECT_TRUE(filter.addBadWord("gri"));
   EXPECT_EQ(filter.getNodeCount(), nodes);
   EXPECT_FALSE(filter.containsBadWords("gri"));
   EXPECT_TRUE(filter.containsBadWords("grimy"));
}

TEST_F(BadWordFilterTest, FillersMoveOnFromCallToCallAndAnEmptyReplacementUsesTheDefault)
{
   BadWordFilter filter;
   ASSERT_TRUE(filter.addBadWord("noisy"));
   const std::string first = filtered(filter, "noisy");
   const std::string second = filtered(filter, "noisy");
   // The filter remembers its place in the filler characters between calls, so the same input
   // gives different masks.
   EXPECT_NE(first, second);
   for (const std::string &result : {first, second, filtered(filter, "noisy", "")})
      for (char c : result)
         EXPECT_TRUE(isFiller(c)) << result;
   for (char c : filtered(filter, "NOISY", "#@"))
      EXPECT_TRUE(isFiller(c, "#@"));
}

TEST_F(BadWordFilterTest, AWordNeedingMoreNodesThanIndicesCanNameIsRefused)
{
   BadWordFilter filter;
   // Each 32-letter word with a new pair of first letters takes 31 nodes.
   char word[33] = {};
   U32 added = 0;
   PrintCapture printed;
   bool refused = false;
   // The counter is read as digits in base 26: the first two letters change fastest, and the rest
   // shift once in 676 words. For n = 27 the word begins "bbcd". The loop ends at the first
   // refusal.
   for (U32 n = 0; n < 26 * 26 * 26 && !refused; n++)
   {
      word[0] = char('a' + n % 26);
      word[1] = char('a' + n / 26 % 26);
      for (U32 i = 2; i < 32; i++)
         word[i] = char('a' + (n / 676 + i) % 26);
      const U32 before = filter.getNodeCount();
      if (filter.addBadWord(word))
      {
         added++;
         continue;
      }
      refused = true;
      // A refused word must not leave part of its path in the table.
      EXPECT_EQ(filter.getNodeCount(), before);
      // Refusal is allowed only when the table is nearly full, with fewer than 31 nodes to spare.
      EXPECT_GT(before + 31, U32(BadWordFilter::MaxNodes));
      EXPECT_TRUE(printed.hasError(word));
   }
   ASSERT_TRUE(refused);
   EXPECT_LE(filter.getNodeCount(), U32(BadWordFilter::MaxNodes));
   EXPECT_GT(added, 2000u);
   // The words added before the refusal are all still found.
   word[0] = 'a';
   word[1] = 'a';
   for (U32 i = 2; i < 32; i++)
      word[i] = char('a' + i % 26);
   EXPECT_TRUE(filter.containsBadWords(word));
}

TEST_F(BadWordFilterTest, ScriptFunctionsUseTheGameFilterWithItsBuiltInWords)
{
   EXPECT_EQ(Con::evaluateText("return containsBadWords(\"what the F.U.C.K\");"), std::string("1"));
   EXPECT_EQ(Con::evaluateText("return containsBadWords(\"a clean line\");"), std::string("0"));
   EXPECT_EQ(Con::evaluateText("return filterString(\"oh sh1t!\", \"*\");"), std::string("oh ****!"));
   EXPECT_EQ(Con::evaluateText("return addBadWord(\"grotty\");"), std::string("1"));
   // The word added on the line before is already in force, as the script functions work on the
   // same filter.
   EXPECT_EQ(Con::evaluateText("return filterString(\"so GROTTY\", \"-\");"), std::string("so ------"));
   EXPECT_EQ(Con::evaluateText("return addBadWord(\"bad2\");"), std::string("0"));
   EXPECT_EQ(Con::getVariableString("pref::enableBadWordFilter"), std::string("1"));
   // No replacement is given, so the mask comes from the default fillers. Four characters stay and
   // five are masked.
   const std::string masked = Con::evaluateText("return filterString(\"you bitch\");");
   ASSERT_EQ(masked.size(), 9u);
   EXPECT_EQ(masked.substr(0, 4), "you ");
   for (char c : masked.substr(4))
      EXPECT_TRUE(isFiller(c)) << masked;
}

namespace
{
   // The filter's rules written plainly: every start walked letter by letter
   // against the list of words the filter holds.
   class PlainFilter
   {
   public:
      bool add(const std::string &word)
      {
         // This loop must come first, because it also refuses a word already listed. With "ab"
         // listed, "abc" is refused, while "a" passes to the second loop and is accepted without
         // being stored. As a result no stored word begins with another, and at most one can match
         // from a given start.
         for (const std::string &listed : words)
            if (word.compare(0, listed.size(), listed) == 0)
               return false;
         for (const std::string &listed : words)
            if (listed.compare(0, word.size(), word) == 0)
               return true;
         words.push_back(word);
         return true;
      }

      // The index past the last letter of the word found at start, or 0.
      size_t matchAt(const std::string &text, size_t start) const
      {
         std::string read;
         for (size_t i = start; i < text.size(); i++)
         {
            const U8 letter = BadWordFilter::letterOf(U8(text[i]));
            // Separators are skipped but still count in the index. A start on a separator thus
            // finds the same word as the letter after it, and the result is the same because only
            // letters are masked.
            if (letter == BadWordFilter::NotALetter)
               continue;
            read.push_back(char('a' + letter));
            if (read.size() > BadWordFilter::MaxWordLength)
               return 0;
            for (const std::string &listed : words)
               if (read == listed)
                  return i + 1;
         }
         // Zero can mean no match, since a real match ends at 1 or later.
         return 0;
      }

      std::string mask(std::string text) const
      {
         // The loop has no step of its own: it moves by one place after a miss and to the end of
         // the word after a match, which keeps matches from overlapping.
         for (size_t start = 0; start < text.size();)
         {
            const size_t end = matchAt(text, start);
            if (!end)
            {
               start++;
               continue;
            }
            for (size_t i = start; i < end; i++)
               if (BadWordFilter::letterOf(U8(text[i])) != BadWordFilter::NotALetter)
                  text[i] = '*';
            start = end;
         }
         return text;
      }

      std::vector<std::string> words;
   };
}

TEST_F(BadWordFilterTest, MatchesTheRulesWrittenPlainlyOnRandomText)
{
   // Few letters and short words, so words of every length meet, overlap
   // and run into the text's end (and into the scan's next block).
   const char pieces[] = "abcdABCD0 .-\xC0\xDF";
   // A fixed seed gives the same words and texts in each run, so a failure can be repeated.
   U32 seed = 76;
   auto next = [&seed](U32 range) {
      seed = seed * 1103515245u + 12345u;
      // The high half is used because the low bits of such a generator repeat after short cycles.
      return (seed >> 16) % range;
   };
   int found = 0;
   for (int round = 0; round < 200; round++)
   {
      BadWordFilter filter;
      PlainFilter plain;
      const int wordCount = 1 + int(next(8));
      for (int w = 0; w < wordCount; w++)
      {
         std::string word;
         for (U32 n = 1 + next(5); n > 0; n--)
            word.push_back(char('a' + next(4)));
         // Duplicates and shared beginnings are common with four letters, so this also tests the
         // rules for refusing a word.
         ASSERT_EQ(filter.addBadWord(word.c_str()), plain.add(word)) << word;
      }
      std::string text;
      // Every tenth text runs over several of the scan's blocks.
      for (U32 n = round % 10 ? next(40) : 2000 + next(2000); n > 0; n--)
         text.push_back(pieces[next(sizeof(pieces) - 1)]);
      const std::string masked = plain.mask(text);
      // Masking puts in stars, which the pieces do not contain, so a changed text means that a
      // word was found.
      found += masked != text;
      EXPECT_EQ(filter.containsBadWords(text.c_str()), masked != text) << text;
      EXPECT_EQ(filtered(filter, text, "*"), masked) << text;
   }
   // Agreement would prove little if hardly any text held a word, so more than 50 of the 200 must.
   EXPECT_GT(found, 50);
}
