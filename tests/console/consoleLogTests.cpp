// Printing: consumers, the in-memory log buffer, trace indentation, colour
// codes.
#include "consoleTestEnvironment.h"
#include "console/consoleInternal.h"

#include <gtest/gtest.h>

namespace
{
   // Returns the last count entries, or all of them if there are fewer. The comparison comes
   // before the subtraction because U32 would wrap: with total 1 and count 2 the loop starts at 0.
   // The texts are copied while the buffer is locked, since the entries are borrowed from it.
   std::vector<std::string> bufferTail(U32 count)
   {
      ConsoleLogEntry *entries;
      U32 total;
      Con::lockLogBuffer(entries, total);
      std::vector<std::string> tail;
      for (U32 i = total >= count ? total - count : 0; i < total; i++)
         tail.push_back(entries[i].mString);
      Con::unlockLogBuffer();
      return tail;
   }

   U32 bufferCount()
   {
      ConsoleLogEntry *entries;
      U32 total;
      Con::lockLogBuffer(entries, total);
      Con::unlockLogBuffer();
      return total;
   }
}

class ConsoleLog : public testing::Test
{
protected:
   void SetUp() override { consoleTest::start(); }
};

// Consumers get the message whole, while the buffer stores one entry per line. A newline at the
// end therefore adds an empty entry, and an empty message still adds one.
TEST_F(ConsoleLog, ConsumersSeeOneTextTheBufferSeesLines)
{
   consoleTest::Capture capture;
   Con::printNormal("a\nb");
   ASSERT_EQ(capture.printed().size(), 1u);
   EXPECT_EQ(capture.printed()[0].text, "a\nb");
   EXPECT_EQ(bufferTail(2), (std::vector<std::string>{"a", "b"}));

   Con::printNormal("c\n");
   EXPECT_EQ(bufferTail(2), (std::vector<std::string>{"c", ""}));
   Con::printNormal("%s", "");
   EXPECT_EQ(bufferTail(1), (std::vector<std::string>{""}));
}

// Only the stored copy is changed; consumers still receive the tab.
TEST_F(ConsoleLog, TabsAreStoredAsCarets)
{
   consoleTest::Capture capture;
   Con::printWarning("x\ty");
   EXPECT_EQ(capture.printed()[0].text, "x\ty");
   EXPECT_EQ(capture.printed()[0].level, ConsoleLogEntry::Warning);
   EXPECT_EQ(bufferTail(1), (std::vector<std::string>{"x^y"}));
}

// Two frames of three spaces each give six. The flag and the frames are global, so both are put
// back before the checks, or later tests would print indented text.
TEST_F(ConsoleLog, TraceIndentsByThreeSpacesPerFrame)
{
   consoleTest::Capture capture;
   gExecState.pushFrame(0, 0);
   gExecState.pushFrame(0, 0);
   gExecState.mTraceOn = true;
   Con::printNormal("deep");
   gExecState.mTraceOn = false;
   gExecState.popFrame();
   gExecState.popFrame();
   EXPECT_EQ(capture.printed()[0].text, "      deep");
   EXPECT_EQ(bufferTail(1), (std::vector<std::string>{"      deep"}));
}

TEST_F(ConsoleLog, LongMessagesAreCut)
{
   consoleTest::Capture capture;
   // Passed as an argument to "%s", this long text is cut to 4095 characters.
   std::string text(5000, 'z');
   Con::printNormal("%s", text.c_str());
   EXPECT_EQ(capture.printed()[0].text.size(), 4095u);
}

TEST_F(ConsoleLog, DisabledBufferKeepsNothing)
{
   consoleTest::Capture capture;
   U32 before = bufferCount();
   Con::setVariableBool("Con::logBufferEnabled", false);
   Con::printNormal("only for consumers");
   // The setting is global, so it is switched on again here and does not reach into other tests.
   Con::setVariableBool("Con::logBufferEnabled", true);
   EXPECT_EQ(bufferCount(), before);
   EXPECT_TRUE(capture.contains("only for consumers"));
}

TEST_F(ConsoleLog, LockedBufferKeepsNothingAndCannotBeCleared)
{
   ConsoleLogEntry *entries;
   U32 count;
   Con::printNormal("one line");
   Con::lockLogBuffer(entries, count);
   Con::printNormal("while locked");
   Con::clearLogBuffer();
   U32 lockedCount;
   // The second lock serves only to read the count again. Locks do not nest: one unlock releases
   // the buffer, as the clear that follows succeeds.
   Con::lockLogBuffer(entries, lockedCount);
   Con::unlockLogBuffer();
   EXPECT_EQ(lockedCount, count);
   Con::clearLogBuffer();
   EXPECT_EQ(bufferCount(), 0u);
}

TEST_F(ConsoleLog, RemovedConsumersHearNothing)
{
   // Static, because a lambda can become a plain callback pointer only if it captures nothing.
   static S32 calls = 0;
   Con::ConsumerCallback counter = [](S32, const char *) { calls++; };
   Con::addConsumer(counter);
   // The same callback registered twice is called twice per message. Each removal takes away one
   // registration, so the count goes 2, 3, and then stays. The last removal finds nothing and must
   // be harmless.
   Con::addConsumer(counter);
   Con::printNormal("twice");
   EXPECT_EQ(calls, 2);
   Con::removeConsumer(counter);
   Con::printNormal("once");
   EXPECT_EQ(calls, 3);
   Con::removeConsumer(counter);
   Con::removeConsumer(counter);
   Con::printNormal("never");
   EXPECT_EQ(calls, 3);
}

TEST_F(ConsoleLog, StrippingRemovesColourCodesAndKeepsUtf8)
{
   // Bytes 0x01, 0x0B, 0x11 and 0x0E go, while backspace, 0x12, tab, newline and carriage return
   // stay. The arrays are writable because the text is shortened in place.
   char text[] = {0x01, 'r', 0x08, 'x', 0x0B, 0x11, 0x12, '\t', '\n', '\r', 0x0E, 0};
   Con::stripColorCodes(text);
   EXPECT_STREQ(text, "r\bx\x12\t\n\r");
   // Bytes above 0x7F are negative where char is signed, so a careless comparison with small codes
   // would drop these letters.
   char utf8[] = "caf\xC3\xA9 \x02na\xC3\xAFve";
   Con::stripColorCodes(utf8);
   EXPECT_STREQ(utf8, "caf\xC3\xA9 na\xC3\xAFve");
}
