/*
 * Loads short texts from memory into a Tokenizer and checks, token by token, the text, the boolean
 * result, the line count and the console messages. The first flag of nextToken lets the scan go on
 * to a later line; the second makes a missing token an error. Lines count from 0, and each test
 * opens its text before asking for tokens. Two small streams report sizes they cannot back up, and
 * openFile has to refuse both.
 */
#include "core/tokenizer.h"

#include "core/memStream.h"
#include "platform/platformMemory.h"
#include "testing/printCapture.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
   // A stream that claims the largest size a U32 holds and has no bytes.
   class ClaimsEverythingStream : public Stream
   {
   public:
      bool readBytes(U32, void *) override { return false; }
      bool writeBytes(U32, const void *) override { return false; }
      bool supports(U32 capabilities) const override { return (capabilities & StreamRead) != 0; }
      U32 getPosition() const override { return 0; }
      bool setPosition(U32 position) override { return position == 0; }
      // Adding one byte for a terminator to this size wraps a U32 round to 0, so the size has to
      // be checked before the addition.
      U32 getSize() const override { return U32_MAX; }
   };

   // A stream that claims sixteen bytes and brings four, reporting success
   // and its end as a file does when it is read past its end.
   class ShortReadStream : public Stream
   {
   public:
      ShortReadStream() : mPosition(0) { mStatus = Ok; }
      bool readBytes(U32 size, void *buffer) override
      {
         // The literal holds four characters, so a request for 16 copies 4 and moves the position
         // from 0 to 4. The result is still true, and only the position and the status show that
         // 12 bytes are missing.
         const U32 count = size < 4 ? size : 4;
         memCopy(buffer, "abcd", count);
         mPosition += count;
         mStatus = EndOfStream;
         return true;
      }
      bool writeBytes(U32, const void *) override { return false; }
      bool supports(U32 capabilities) const override { return (capabilities & StreamRead) != 0; }
      U32 getPosition() const override { return mPosition; }
      bool setPosition(U32 position) override { return position == 0; }
      U32 getSize() const override { return 16; }

   private:
      U32 mPosition;
   };

   class TokenizerTest : public ::testing::Test
   {
   protected:
      // The stream is gone when this returns, so later nextToken calls cannot read through it. For
      // an empty text, &mText[0] still points at the string's terminator, so the stream gets a
      // valid pointer with size 0.
      void open(const std::string &text)
      {
         mText = text;
         MemStream stream(U32(mText.size()), &mText[0], true, false);
         ASSERT_TRUE(mTokenizer.openFile(stream, "test.map"));
      }

      std::string mText;
      Tokenizer mTokenizer;
      PrintCapture mConsole;
   };
}

TEST_F(TokenizerTest, TokensWithinAndAcrossLines)
{
   open("x y\nz");
   EXPECT_TRUE(mTokenizer.nextToken(false, false));
   EXPECT_STREQ(mTokenizer.currentToken(), "x");
   EXPECT_TRUE(mTokenizer.nextToken(false, false));
   EXPECT_STREQ(mTokenizer.currentToken(), "y");
   // With crossing off, the line break after y stops the scan, which also empties the current
   // token. The z stays unread for the next call.
   EXPECT_FALSE(mTokenizer.nextToken(false, false));
   EXPECT_STREQ(mTokenizer.currentToken(), "");
   // The last token ends the buffer, so the result is false though z was read.
   EXPECT_FALSE(mTokenizer.nextToken(true, false));
   EXPECT_STREQ(mTokenizer.currentToken(), "z");
   EXPECT_EQ(mTokenizer.getLine(), 1u);
   EXPECT_TRUE(mTokenizer.atEnd());
}

TEST_F(TokenizerTest, RunOfLineBreaksCountsAsOneLine)
{
   // Two breaks, a CR LF pair and a lone CR each move the line from 0 to 1. The trailing c keeps b
   // from being the last token, whose result would be false.
   const char *texts[] = {"a\n\nb c", "a\r\nb c", "a\rb c"};
   for (const char *text : texts)
   {
      open(text);
      EXPECT_TRUE(mTokenizer.nextToken(true, false));
      EXPECT_TRUE(mTokenizer.nextToken(true, false));
      EXPECT_STREQ(mTokenizer.currentToken(), "b");
      EXPECT_EQ(mTokenizer.getLine(), 1u) << text;
   }
}

TEST_F(TokenizerTest, QuotedTokensKeepSpacesAndJoinLettersBefore)
{
   // A quote in mid-token joins on, so ab and "c d" give one token. The closing quote ends it, and
   // e starts a new token although no space lies between.
   open("\"hello world\" ab\"c d\"e end");
   EXPECT_TRUE(mTokenizer.nextToken(true, false));
   EXPECT_STREQ(mTokenizer.currentToken(), "hello world");
   EXPECT_TRUE(mTokenizer.nextToken(true, false));
   EXPECT_STREQ(mTokenizer.currentToken(), "abc d");
   EXPECT_TRUE(mTokenizer.nextToken(true, false));
   EXPECT_STREQ(mTokenizer.currentToken(), "e");
}

TEST_F(TokenizerTest, CommentEndsTokenAndSkipsToLineBreak)
{
   open("abc// not a token\ndef x");
   EXPECT_TRUE(mTokenizer.nextToken(true, false));
   EXPECT_STREQ(mTokenizer.currentToken(), "abc");
   EXPECT_FALSE(mTokenizer.nextToken(false, false));
   EXPECT_TRUE(mTokenizer.nextToken(true, false));
   EXPECT_STREQ(mTokenizer.currentToken(), "def");
   EXPECT_EQ(mTokenizer.getLine(), 1u);
}

TEST_F(TokenizerTest, LoneSlashBelongsToToken)
{
   open("a/b c");
   EXPECT_TRUE(mTokenizer.nextToken(true, false));
   EXPECT_STREQ(mTokenizer.currentToken(), "a/b");
}

TEST_F(TokenizerTest, StepBackScansPreviousTokenAgain)
{
   open("one two three");
   mTokenizer.nextToken(true, false);
   mTokenizer.nextToken(true, false);
   EXPECT_STREQ(mTokenizer.currentToken(), "two");
   // After two, one step back makes one current again, and the next scan repeats two.
   mTokenizer.stepBack();
   EXPECT_STREQ(mTokenizer.currentToken(), "one");
   EXPECT_TRUE(mTokenizer.nextToken(true, false));
   EXPECT_STREQ(mTokenizer.currentToken(), "two");
}

TEST_F(TokenizerTest, KeywordComparisonIgnoresCase)
{
   open("Brush {");
   mTokenizer.nextToken(true, false);
   EXPECT_TRUE(mTokenizer.tokenEquals("brush"));
   EXPECT_FALSE(mTokenizer.tokenEquals("brushes"));
}

TEST_F(TokenizerTest, UnclosedQuoteFailsWithinBuffer)
{
   open("first \"never closed");
   EXPECT_TRUE(mTokenizer.nextToken(true, false));
   EXPECT_FALSE(mTokenizer.nextToken(true, false));
   // The line in the message is where the quote opened, counted from 0, not where the scan gave
   // up.
   EXPECT_TRUE(mConsole.hasError("End of file before quote closed.  Quote started: (test.map: 0)"));
   EXPECT_TRUE(mTokenizer.atEnd());
}

TEST_F(TokenizerTest, LineBreakInsideQuoteFails)
{
   open("x\n\"ab\ncd\" y");
   mTokenizer.nextToken(true, false);
   EXPECT_FALSE(mTokenizer.nextToken(true, false));
   EXPECT_TRUE(mConsole.hasError("End of line reached before end of quote.  Quote started: (test.map: 1)"));
}

TEST_F(TokenizerTest, MissingTokenThatMustExistIsReported)
{
   open("a\nb");
   mTokenizer.nextToken(false, true);
   // The first call finds a. This one is stopped by the line break, and the second flag turns that
   // into a printed error.
   EXPECT_FALSE(mTokenizer.nextToken(false, true));
   EXPECT_TRUE(mConsole.hasError("Error parsing: test.map at or around line: 0"));
}

TEST_F(TokenizerTest, OverlongTokenIsCut)
{
   open(std::string(3000, 'q') + " next");
   EXPECT_TRUE(mTokenizer.nextToken(true, false));
   // The characters beyond the limit are dropped, not handed out as another token: the next scan
   // gives "next", not more q's.
   EXPECT_EQ(std::string(mTokenizer.currentToken()), std::string(Tokenizer::MaxTokenLength, 'q'));
   mTokenizer.nextToken(true, false);
   EXPECT_STREQ(mTokenizer.currentToken(), "next");
}

TEST_F(TokenizerTest, EmptyTextHasNoTokens)
{
   open("");
   EXPECT_TRUE(mTokenizer.atEnd());
   EXPECT_FALSE(mTokenizer.nextToken(true, false));
   EXPECT_STREQ(mTokenizer.currentToken(), "");
}

TEST_F(TokenizerTest, StreamWithNoRoomForTheTerminatorIsRefused)
{
   ClaimsEverythingStream stream;
   EXPECT_FALSE(mTokenizer.openFile(stream, "huge.map"));
   // A refused open leaves the tokenizer at its end, so a caller that goes on scanning gets false.
   EXPECT_TRUE(mTokenizer.atEnd());
   EXPECT_FALSE(mTokenizer.nextToken(true, false));
}

TEST_F(TokenizerTest, StreamBringingFewerBytesThanItsSizeIsRefused)
{
   ShortReadStream stream;
   // The read itself reports success, so the refusal has to come from comparing what arrived, 4
   // bytes, with the 16 claimed.
   EXPECT_FALSE(mTokenizer.openFile(stream, "short.map"));
   EXPECT_TRUE(mTokenizer.atEnd());
   EXPECT_FALSE(mTokenizer.nextToken(true, false));
   EXPECT_STREQ(mTokenizer.currentToken(), "");
}
