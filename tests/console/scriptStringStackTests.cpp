// The script string stack: joins, comparisons, argument frames, result
// buffers, and pointers that stay valid while the buffer grows.
#include "console/scriptStringStack.h"
#include "platform/platformMemory.h"
#include "platform/platformString.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

TEST(ScriptStringStack, JoinsWithACharacter)
{
   ScriptStringStack stack;
   stack.setText("1");
   // Ends "1" with an underscore and starts a new string after it. The underscore belongs to the
   // left side, so joinBack yields "1_2" with length 3.
   stack.beginNextWithChar('_');
   stack.setText("2");
   stack.joinBack();
   EXPECT_STREQ(stack.currentText(), "1_2");
   EXPECT_EQ(stack.currentLength(), 3u);

   // The joined text is an ordinary current string again and can be the left side of the next
   // join, this time without a separator and with a number on the right.
   stack.beginNext();
   stack.setInt(34);
   stack.joinBack();
   EXPECT_STREQ(stack.currentText(), "1_234");
}

TEST(ScriptStringStack, DropBackReturnsToTheKeptValue)
{
   ScriptStringStack stack;
   stack.setText("value");
   stack.beginNext();
   stack.setText("name");
   stack.dropBack();
   EXPECT_STREQ(stack.currentText(), "value");
}

TEST(ScriptStringStack, CompareBackIgnoresCase)
{
   ScriptStringStack stack;
   stack.setText("ABC");
   // The zero takes the place of a joining character and ends "ABC", so the comparison sees two
   // separate texts.
   stack.beginNextWithChar(0);
   stack.setText("abc");
   EXPECT_TRUE(stack.compareBack());
   // A comparison uses up both sides. The current string is empty and back at the left side's
   // position, which is why the next pair can be set without any clean-up.
   EXPECT_STREQ(stack.currentText(), "");
   stack.setText("ABC");
   stack.beginNextWithChar(0);
   stack.setText("abd");
   EXPECT_FALSE(stack.compareBack());
   EXPECT_EQ(stack.getStartDepth(), 0u);
}

TEST(ScriptStringStack, APopCountsEveryArgumentAndPassesUpToTheLimit)
{
   // The count passed on and the texts passed on are separate. With 21 pushed, argc is 22 because
   // the function name counts too, and the last filled index is 21. With five more than
   // MaxArguments, argc still tells the true count while argv ends at MaxArguments.
   struct Case
   {
      U32 pushed;
      U32 argc;
      U32 inArgv;
   } cases[] = {
      {21, 22, 21},
      {ScriptStringStack::MaxArguments, ScriptStringStack::MaxArguments + 1, ScriptStringStack::MaxArguments},
      {ScriptStringStack::MaxArguments + 5, ScriptStringStack::MaxArguments + 6, ScriptStringStack::MaxArguments},
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.pushed);
      ScriptStringStack stack;
      stack.setText("kept");
      stack.openArgumentFrame();
      for (U32 i = 0; i < c.pushed; i++)
      {
         // Argument number n carries the text n, so the check on the last index also proves that
         // nothing was shifted or skipped.
         stack.setInt(S32(i + 1));
         stack.pushArgument();
      }
      U32 argc;
      const char **argv;
      stack.popArgumentVector("fn", argc, argv);
      EXPECT_EQ(argc, c.argc);
      EXPECT_STREQ(argv[0], "fn");
      EXPECT_STREQ(argv[1], "1");
      EXPECT_STREQ(argv[c.inArgv], std::to_string(c.inArgv).c_str());
      // The pop removes the whole frame, also the arguments that found no room in argv, so the
      // stack is back at its starting depth and the current string has length zero.
      EXPECT_EQ(stack.getFrameCount(), 0u);
      EXPECT_EQ(stack.getStartDepth(), 0u);
      EXPECT_EQ(stack.currentLength(), 0u);
      EXPECT_EQ(stack.getStart(), 0u);
   }
}

// The current string left below an argument frame survives the frame's
// arguments, also when it is longer than the frame's usual gap.
TEST(ScriptStringStack, ACallKeepsTheStringBelowItsFrame)
{
   ScriptStringStack stack;
   // One stack serves all four rounds, so each length is also tested over the remains of the round
   // before, and the later rounds write past positions used earlier.
   for (U32 length : {10u, 511u, 512u, 3000u})
   {
      std::string below(length, 'b');
      stack.setText(below.c_str());
      U32 start = stack.getStart();
      stack.openArgumentFrame();
      stack.setText(std::string(2000, 'a').c_str());
      stack.pushArgument();
      U32 argc;
      const char **argv;
      stack.popArgumentVector("fn", argc, argv);
      EXPECT_EQ(argc, 2u);
      EXPECT_EQ(stack.getStart(), start);
      // Read from the buffer directly, because after a pop the current length is zero and
      // currentText would not show the text that was kept.
      EXPECT_EQ(std::string(stack.getBuffer() + start), below) << length;
   }
}

TEST(ScriptStringStack, LargeResultsComeFromTheReturnBuffer)
{
   ScriptStringStack stack;
   stack.setText("x");
   // A request of up to 512 bytes is answered with the place of the current string itself, so a
   // small result needs no copy. One byte more moves it to a separate block.
   EXPECT_EQ(stack.returnBuffer(512), stack.currentText());
   char *large = stack.returnBuffer(513);
   EXPECT_NE(large, stack.currentText());
   EXPECT_FALSE(large >= stack.getBuffer() && large < stack.getBuffer() + stack.getBufferSize());
   char *huge = stack.returnBuffer(100000);
   // Fills the whole block to prove that the size asked for is really there and not just reported.
   memSet(huge, 'h', 100000);
   EXPECT_GE(stack.getReturnBufferSize(), 100000u);
}

// Results that grow a little per call (a text built up through an engine
// function in a loop) must not leave a retired return buffer behind every few
// kilobytes: the retired blocks live until the next release.
TEST(ScriptStringStack, ReturnBufferGrowsGeometrically)
{
   ScriptStringStack stack;
   U32 growths = 0;
   U32 size = stack.getReturnBufferSize();
   // Makes 1000 requests, from 513 up to 999513 bytes in steps of 1000. Growing by just what is
   // needed would change the size in nearly every round, while growth by a factor stays within the
   // ten allowed below.
   for (U32 length = 513; length <= 1000000; length += 1000)
   {
      char *result = stack.returnBuffer(length);
      // Touches the last byte asked for, so a block that is too short does not pass unnoticed.
      result[length - 1] = 0;
      if (stack.getReturnBufferSize() != size)
      {
         growths++;
         size = stack.getReturnBufferSize();
      }
   }
   EXPECT_GE(size, 1000000u);
   EXPECT_LE(growths, 10u);
   stack.releaseRetiredBlocks();
}

TEST(ScriptStringStack, ScratchBuffersDoNotOverlapUntilReset)
{
   ScriptStringStack stack;
   char *a = stack.scratchBuffer(32);
   char *b = stack.scratchBuffer(32);
   // Only an order and a distance are required, not an exact address, which leaves room for
   // padding between the buffers.
   EXPECT_GE(b, a + 32);
   // After a reset the same space is handed out again, so pointers from before it must no longer
   // be used.
   stack.resetScratch();
   EXPECT_EQ(stack.scratchBuffer(32), a);
}

// A chain of calls, each passing a large argument and taking scratch space,
// each calling the next through a nested run, grows the buffer many times
// over; every argument and scratch buffer of every level must still read what
// was written when the deepest call returns.
namespace
{
   // Keeps the raw pointers a call received beside its own copies of the expected texts. The
   // copies live outside the stack, so they stay correct even if the stack's memory were
   // overwritten.
   struct Level
   {
      const char *argument;
      char *scratch;
      std::string expectedArgument;
      std::string expectedScratch;
   };

   // One call per level: leave a left side pending, pass a large argument, take scratch space,
   // then go one level down inside a nested run. The checks come after the recursion, when the
   // deeper levels have already grown and overwritten what they could reach. Depth 0 ends the
   // chain without touching the stack.
   void callDown(ScriptStringStack &stack, std::vector<Level> &levels, U32 depth)
   {
      if (depth == 0)
         return;
      Level level;
      // Length and letter depend on the depth, so a pointer that ends up in another level's
      // argument is noticed. At depth 60 the text is 3060 times 'i', since 60 % 26 is 8.
      level.expectedArgument = std::string(3000 + depth, char('a' + depth % 26));
      level.expectedScratch = "scratch " + std::to_string(depth);

      stack.setText("pending left side");
      stack.beginNext();
      stack.openArgumentFrame();
      stack.setText(level.expectedArgument.c_str());
      stack.pushArgument();
      U32 argc;
      const char **argv;
      stack.popArgumentVector("level", argc, argv);
      level.argument = argv[1];
      level.scratch = stack.scratchBuffer(64);
      strCopy(level.scratch, level.expectedScratch.c_str());
      // Stores a copy. The local level stays in use after the recursion, so it does not matter
      // that the vector moves its elements while it grows.
      levels.push_back(level);
      {
         // The block around the guard ends the nested run before the checks below. They have to
         // see the stack as this call left it, not as the deeper call did.
         ScriptStringStack::RunGuard run(stack);
         callDown(stack, levels, depth - 1);
      }
      // Back in this call: its argument, its scratch buffer and the text
      // under construction are intact.
      EXPECT_EQ(std::string(level.argument), level.expectedArgument);
      EXPECT_EQ(std::string(level.scratch), level.expectedScratch);
      // The pop made the string begun after "pending left side" current again, so this text takes
      // the place of the call's result and is then joined to the left side.
      stack.setText(" and more");
      stack.joinBack();
      EXPECT_STREQ(stack.currentText(), "pending left side and more");
   }
}

TEST(ScriptStringStack, PointersSurviveGrowthInADeepCallChain)
{
   ScriptStringStack stack;
   std::vector<Level> levels;
   callDown(stack, levels, 60);
   // Sixty arguments of a little over 3000 characters come to more than 180000, which forces the
   // buffer to grow several times. Without this check the test could pass without any growth.
   EXPECT_GT(stack.getBufferSize(), U32(ScriptStringStack::InitialBufferSize) * 8);
   EXPECT_EQ(levels.size(), 60u);
   for (const Level &level : levels)
      EXPECT_EQ(std::string(level.argument), level.expectedArgument);
   EXPECT_EQ(stack.getRunDepth(), 0u);
   EXPECT_EQ(stack.getStartDepth(), 0u);
   // Comes after the last read through the stored pointers, because an argument may still lie in a
   // block that the growing buffer left behind, and this call gives such blocks up.
   stack.releaseRetiredBlocks();
}

TEST(ScriptStringStack, ANestedRunLeavesTheOuterStatementAlone)
{
   ScriptStringStack stack;
   char *first = stack.scratchBuffer(16);
   strCopy(first, "first");
   char *second = stack.scratchBuffer(16);
   strCopy(second, "second");
   {
      ScriptStringStack::RunGuard run(stack);
      // A nested run counts its scratch space from zero even though the outer statement holds 32
      // bytes. The outer offset returns when the guard goes, as the check after the block shows.
      EXPECT_EQ(stack.getScratchOffset(), 0u);
      stack.setText(std::string(5000, 'n').c_str());
      strCopy(stack.scratchBuffer(100), "inner");
   }
   EXPECT_STREQ(first, "first");
   EXPECT_STREQ(second, "second");
   EXPECT_EQ(stack.getScratchOffset(), 32u);

   stack.resetScratch();
   // Small enough to lie in the place of the current string, so nothing on the stack marks it as
   // used yet. The nested run must still begin above it, or its 300 characters would overwrite the
   // result.
   char *result = stack.returnBuffer(100);
   strCopy(result, "result written before a callback");
   {
      ScriptStringStack::RunGuard run(stack);
      stack.setText(std::string(300, 'n').c_str());
   }
   EXPECT_STREQ(result, "result written before a callback");
}

TEST(ScriptStringStack, ANestedCallDoesNotReuseTheOuterArgumentVector)
{
   ScriptStringStack stack;
   stack.openArgumentFrame();
   stack.setText("outer argument");
   stack.pushArgument();
   U32 argc;
   const char **argv;
   stack.popArgumentVector("outer", argc, argv);
   {
      ScriptStringStack::RunGuard run(stack);
      stack.openArgumentFrame();
      stack.setText("inner argument");
      stack.pushArgument();
      U32 innerArgc;
      const char **innerArgv;
      stack.popArgumentVector("inner", innerArgc, innerArgv);
      // Each run has an argument vector of its own. If the inner pop filled the outer one, the
      // outer function would find "inner" in argv[0] once the callback returned.
      EXPECT_NE(innerArgv, argv);
      EXPECT_STREQ(innerArgv[1], "inner argument");
   }
   EXPECT_STREQ(argv[0], "outer");
   EXPECT_STREQ(argv[1], "outer argument");
}

TEST(ScriptStringStack, StacksDoNotShareTheirBuffers)
{
   ScriptStringStack first;
   ScriptStringStack second;
   first.setText("first");
   second.setText("second");
   // Read only after the second stack has been written, so a shared buffer would show "second"
   // here.
   EXPECT_STREQ(first.currentText(), "first");
   EXPECT_NE(first.getBuffer(), second.getBuffer());
   // A size of 1000 is above the limit for small results, so these pointers come from the separate
   // return buffers and prove that those are not shared either.
   EXPECT_NE(first.returnBuffer(1000), second.returnBuffer(1000));
}

TEST(ScriptStringStack, RemembersTheLastIntegerItFormatted)
{
   ScriptStringStack stack;
   S32 value = 0;
   // A float with a whole value that prints like an integer is remembered as one, so this goes the
   // same way as setInt(-42).
   stack.setFloat(-42);
   EXPECT_STREQ(stack.currentText(), "-42");
   EXPECT_TRUE(stack.knownInteger("-42", value));
   EXPECT_EQ(value, -42);
   EXPECT_EQ(stack.knownIntegerLength(), 3u);
   // Only the very text counts: other forms of the number are read as usual.
   EXPECT_FALSE(stack.knownInteger("-42.0", value));
   EXPECT_FALSE(stack.knownInteger(" -42", value));
   // A match needs the same length as well as the same characters: "-4" is the start of the
   // remembered "-42" and still does not count.
   EXPECT_FALSE(stack.knownInteger("-4", value));
   EXPECT_FALSE(stack.knownInteger("", value));

   // The last two written are known; a third takes the place of the older.
   // A number is remembered when its text is written (read).
   stack.setInt(123456789);
   EXPECT_STREQ(stack.currentText(), "123456789");
   EXPECT_TRUE(stack.knownInteger("123456789", value));
   EXPECT_EQ(value, 123456789);
   EXPECT_EQ(stack.knownIntegerLength(), 9u);
   EXPECT_TRUE(stack.knownInteger("-42", value));
   EXPECT_EQ(value, -42);
   EXPECT_EQ(stack.knownIntegerLength(), 3u);
   stack.setInt(7);
   // Asking for the length writes the text, and with it 7 enters the memory.
   EXPECT_EQ(stack.currentLength(), 1u);
   // The number -42 was looked up more recently than 123456789 and is still the one that goes.
   // Only the order of writing decides which entry is replaced, a lookup does not refresh it.
   EXPECT_FALSE(stack.knownInteger("-42", value));
   EXPECT_TRUE(stack.knownInteger("123456789", value));
   EXPECT_TRUE(stack.knownInteger("7", value));
   EXPECT_EQ(value, 7);

   // A known number set again comes out as setInt writes it, whichever
   // entry holds it, and so does one that is not known.
   for (S32 number : { 7, 123456789, -5, 0, 999999999, 1000000000, -2147483647 - 1 })
   {
      // A second stack that only ever used setInt gives the expected text and length, so the
      // result cannot depend on what the first one remembers.
      ScriptStringStack formatted;
      formatted.setInt(number);
      stack.setKnownInteger(number);
      EXPECT_STREQ(stack.currentText(), formatted.currentText()) << number;
      EXPECT_EQ(stack.currentLength(), formatted.currentLength()) << number;
   }
}

TEST(ScriptStringStack, RemembersNoNumberThatDoesNotPrintAsItself)
{
   ScriptStringStack stack;
   S32 value = 0;
   // Remembered first and asked for again at the end, to show that the numbers refused in between
   // do not push it out.
   stack.setInt(7);
   EXPECT_STREQ(stack.currentText(), "7");
   // The value is whole, but "%g" prints it as "1e+06". Remembering it would tie the number to a
   // text that does not read like an integer.
   stack.setFloat(1e6);
   EXPECT_STREQ(stack.currentText(), "1e+06");
   EXPECT_FALSE(stack.knownInteger("1e+06", value));
   stack.setFloat(2.5);
   EXPECT_FALSE(stack.knownInteger("2.5", value));
   // Equal to 0 when compared as a number, but it prints as "-0", so a plain comparison with the
   // integer is not enough to accept it.
   stack.setFloat(-0.0);
   EXPECT_STREQ(stack.currentText(), "-0");
   EXPECT_FALSE(stack.knownInteger("-0", value));
   // Ten digits: left to the ordinary reading.
   stack.setInt(-2147483647 - 1);
   EXPECT_STREQ(stack.currentText(), "-2147483648");
   EXPECT_FALSE(stack.knownInteger("-2147483648", value));
   stack.setInt(1000000000);
   EXPECT_STREQ(stack.currentText(), "1000000000");
   EXPECT_FALSE(stack.knownInteger("1000000000", value));
   // Still the last remembered one.
   EXPECT_TRUE(stack.knownInteger("7", value));
   EXPECT_EQ(value, 7);
}

TEST(ScriptStringStack, ScratchAfterAPopLiesAboveEveryArgument)
{
   ScriptStringStack stack;
   stack.openArgumentFrame();
   stack.setText("first argument");
   stack.pushArgument();
   // The second argument is longer than the first, so scratch space placed by the length of the
   // first or by the current string would cut into it.
   stack.setText("second, the longer argument");
   stack.pushArgument();
   U32 argc;
   const char **argv;
   stack.popArgumentVector("f", argc, argv);
   ASSERT_EQ(argc, 3u);
   // One past the terminating zero of the last argument, the first byte that scratch space may
   // use.
   const char *end = argv[2] + strLength(argv[2]) + 1;
   char *scratch = stack.scratchBuffer(64);
   EXPECT_GE(scratch, end);
   strCopy(scratch, "scratch");
   EXPECT_STREQ(argv[1], "first argument");
   EXPECT_STREQ(argv[2], "second, the longer argument");
}

TEST(ScriptStringStack, ScratchAfterAPopLiesAboveAnArgumentPastTheCurrentString)
{
   // A stack put back to an earlier position while the frame's arguments
   // stay pushed: the current string then lies below them.
   for (U32 length = 0; length < 2; length++)
   {
      ScriptStringStack stack;
      stack.openArgumentFrame();
      const ScriptStringStack::Mark low = stack.mark();
      stack.setText("a");
      stack.pushArgument();
      stack.setText("an argument that reaches far past the current string");
      stack.pushArgument();
      const ScriptStringStack::Mark high = stack.mark();
      // Takes the position from before the arguments and the depth and frame count from after
      // them. With length 0 or 1 the current string then ends far below the second argument, so
      // the pop must look at the arguments to find the free space.
      const ScriptStringStack::Mark mixed = { low.start, length, high.startDepth, high.frameCount };
      stack.restore(mixed);
      U32 argc;
      const char **argv;
      stack.popArgumentVector("f", argc, argv);
      ASSERT_EQ(argc, 3u);
      const char *end = argv[2] + strLength(argv[2]) + 1;
      EXPECT_GE(stack.scratchBuffer(1), end) << length;
   }
}

namespace
{
   // A call's frame over the current string: one argument, popped.
   void popFrame(ScriptStringStack &stack)
   {
      stack.openArgumentFrame();
      stack.setText("argument");
      stack.pushArgument();
      U32 argc;
      const char **argv;
      stack.popArgumentVector("f", argc, argv);
   }
}

// An integer set as the current string is kept as the number until read;
// every way of reading it must see what a stack that wrote the text at once
// shows. Each operation runs on a deferring stack and on one writing at once.
TEST(ScriptStringStack, ADeferredIntegerReadsAsItsTextEverywhere)
{
   struct Operation
   {
      const char *name;
      // Reduces what it reads from the stack to a single text, often with the length after a bar,
      // so one comparison covers content and bookkeeping. A length that was not updated would
      // otherwise go unnoticed when the text is right.
      std::string (*run)(ScriptStringStack &stack);
   };
   // Each operation starts with the integer as the current string and covers one way in which its
   // text might be needed. An operation that reads or moves the current string in a new way
   // belongs in this list.
   const Operation operations[] = {
      { "text", [](ScriptStringStack &s) { return std::string(s.currentText()); } },
      { "length", [](ScriptStringStack &s) { return std::to_string(s.currentLength()); } },
      { "join", [](ScriptStringStack &s) {
           s.beginNextWithChar(' ');
           s.setText("x");
           s.joinBack();
           return std::string(s.currentText()) + "|" + std::to_string(s.currentLength());
        } },
      { "join, the later one deferred", [](ScriptStringStack &s) {
           // Replaces the integer under test, so that the right side of the join is the one still
           // unwritten: the result is "a-12" with length 4.
           s.setText("a");
           s.beginNext();
           s.setInt(-12);
           s.joinBack();
           return std::string(s.currentText()) + "|" + std::to_string(s.currentLength());
        } },
      { "drop", [](ScriptStringStack &s) {
           s.beginNext();
           s.setInt(5);
           s.dropBack();
           return std::string(s.currentText()) + "|" + std::to_string(s.currentLength());
        } },
      { "compare", [](ScriptStringStack &s) {
           s.beginNext();
           s.setText("2147483647");
           return std::to_string(s.compareBack()) + "|" + s.currentText();
        } },
      { "compare, the later one deferred", [](ScriptStringStack &s) {
           s.beginNext();
           s.setInt(2147483647);
           return std::to_string(s.compareBack());
        } },
      { "arguments", [](ScriptStringStack &s) {
           // Reading the text here makes the stack write it before the frame opens. The next
           // operation opens a frame without reading first and so covers the other order.
           std::string below = s.currentText();
           s.openArgumentFrame();
           s.setInt(0);
           s.pushArgument();
           s.setInt(-7);
           s.pushArgument();
           U32 argc;
           const char **argv;
           s.popArgumentVector("f", argc, argv);
           return below + "|" + std::to_string(argc) + argv[1] + "," + argv[2] + "|" + s.currentText();
        } },
      { "a frame over it", [](ScriptStringStack &s) {
           s.openArgumentFrame();
           s.setText("arg");
           s.pushArgument();
           U32 argc;
           const char **argv;
           s.popArgumentVector("f", argc, argv);
           // The string below the frame stayed intact.
           return std::string(s.getBuffer() + s.getStart()) + "|" + argv[1];
        } },
      { "a frame open over it, the buffer", [](ScriptStringStack &s) {
           // Opening a frame moves the start, so the position of the integer has to be noted
           // first.
           const U32 below = s.getStart();
           s.openArgumentFrame();
           s.setInt(3);
           s.pushArgument();
           return std::string(s.getBuffer() + below);
        } },
      { "a frame popped, the text and length", [](ScriptStringStack &s) {
           popFrame(s);
           return std::string(s.currentText()) + "|" + std::to_string(s.currentLength());
        } },
      { "a frame popped, a return buffer", [](ScriptStringStack &s) {
           popFrame(s);
           return std::string(s.returnBuffer(64));
        } },
      { "a frame popped, a join", [](ScriptStringStack &s) {
           popFrame(s);
           s.beginNextWithChar(' ');
           s.setText("x");
           s.joinBack();
           return std::string(s.currentText()) + "|" + std::to_string(s.currentLength());
        } },
      { "a frame popped, a compare", [](ScriptStringStack &s) {
           popFrame(s);
           s.beginNext();
           s.setText("");
           return std::to_string(s.compareBack());
        } },
      { "a frame popped, a nested run", [](ScriptStringStack &s) {
           popFrame(s);
           {
              ScriptStringStack::RunGuard guard(s);
              s.setText("inner");
           }
           return std::string(s.currentText()) + "|" + std::to_string(s.currentLength());
        } },
      { "frames popped twice, the text", [](ScriptStringStack &s) {
           popFrame(s);
           popFrame(s);
           return std::string(s.currentText()) + "|" + std::to_string(s.currentLength());
        } },
      { "a frame popped, a number over it", [](ScriptStringStack &s) {
           popFrame(s);
           S32 number = 0;
           // With deferral on, the result is false whatever currentInteger says, so a deferring
           // stack is free to know the number or not. With deferral off, a number still reported
           // after the pop makes the results differ.
           const bool known = s.currentInteger(number) && !ScriptStringStack::smDeferNumbers;
           s.setInt(12);
           return std::to_string(known) + s.currentText();
        } },
      { "a run's mark, unwound", [](ScriptStringStack &s) {
           // Leaves a begun string and an open frame behind on purpose. Unwinding to the mark has
           // to remove both and bring back the integer's text, the depth and the frame count.
           const ScriptStringStack::Mark mark = s.runMark();
           s.beginNext();
           s.openArgumentFrame();
           s.setText("later");
           s.unwindTo(mark);
           return std::string(s.currentText()) + "|" + std::to_string(s.currentLength()) + "|" +
                  std::to_string(s.getStartDepth()) + std::to_string(s.getFrameCount());
        } },
      { "a small return buffer", [](ScriptStringStack &s) { return std::string(s.returnBuffer(64)); } },
      { "a scratch buffer", [](ScriptStringStack &s) {
           char *scratch = s.scratchBuffer(4);
           // If the scratch buffer overlapped the integer's text, this zero would cut the text
           // short.
           scratch[0] = 0;
           return std::string(s.currentText());
        } },
      { "a nested run", [](ScriptStringStack &s) {
           {
              ScriptStringStack::RunGuard guard(s);
              s.setInt(99);
              // Left without a join or drop, so the end of the nested run has to put the depth
              // back by itself.
              s.beginNext();
           }
           return std::string(s.currentText()) + "|" + std::to_string(s.currentLength());
        } },
      { "mark and restore", [](ScriptStringStack &s) {
           const ScriptStringStack::Mark mark = s.mark();
           s.beginNext();
           s.setText("later");
           s.restore(mark);
           return std::string(s.currentText()) + "|" + std::to_string(s.currentLength());
        } },
      { "the buffer", [](ScriptStringStack &s) { return std::string(s.getBuffer() + s.getStart()); } },
      // Pushed as an argument: kept as a number, read back as its text.
      { "an argument joined back", [](ScriptStringStack &s) {
           // An argument outside a frame is simply a string with a new one begun after it, so it
           // can serve as the left side of a join, a drop or a comparison.
           s.pushArgument();
           s.setText("x");
           s.joinBack();
           return std::string(s.currentText()) + "|" + std::to_string(s.currentLength());
        } },
      { "an argument dropped back", [](ScriptStringStack &s) {
           s.pushArgument();
           s.setInt(3);
           s.dropBack();
           return std::string(s.currentText()) + "|" + std::to_string(s.currentLength());
        } },
      { "an argument compared back", [](ScriptStringStack &s) {
           s.pushArgument();
           // Equal only for the value 7 in the list below, so the comparison is seen with both
           // outcomes.
           s.setText("7");
           return std::to_string(s.compareBack()) + "|" + s.currentText();
        } },
      { "arguments popped with their numbers", [](ScriptStringStack &s) {
           s.openArgumentFrame();
           s.setInt(-5);
           s.pushArgument();
           s.setText("t");
           s.pushArgument();
           // Ten digits, next to one of nine: the first must travel as text, the second may travel
           // as a number, and both must read the same in argv.
           s.setInt(1000000000);
           s.pushArgument();
           s.setInt(999999999);
           s.pushArgument();
           U32 argc;
           const char **argv;
           // Bit i of the result belongs to argv[i]. The texts of the marked arguments are not
           // written yet, so writeArgumentTexts has to run before the loop reads argv.
           const U32 numbered = s.popArgumentNumbers(argc, argv);
           s.writeArgumentTexts(argv, numbered);
           std::string texts = std::to_string(argc);
           for (U32 i = 1; i < argc; i++)
           {
              texts += std::string(",") + argv[i];
              if ((numbered & (1u << i)) && std::to_string(s.argumentNumber(i)) != argv[i])
                 texts += "(number differs)";
           }
           return texts + "|" + s.currentText();
        } },
      { "arguments with a frame between them", [](ScriptStringStack &s) {
           s.openArgumentFrame();
           s.setInt(1);
           s.pushArgument();
           // Opened while the outer frame already holds an argument. The inner pop may take only
           // its own argument, and the 20 pushed afterwards must still count as the second one of
           // "f", giving an argc of 3.
           s.openArgumentFrame();
           s.setInt(2);
           s.pushArgument();
           U32 argc;
           const char **argv;
           s.popArgumentVector("g", argc, argv);
           std::string inner = argv[1];
           s.setInt(20);
           s.pushArgument();
           s.popArgumentVector("f", argc, argv);
           return inner + "|" + std::to_string(argc) + argv[1] + "," + argv[2] + "|" + s.currentText();
        } },
      { "a text over it", [](ScriptStringStack &s) {
           s.setText("t");
           return std::string(s.currentText());
        } },
   };
   // The switch is static and shared by all stacks, so its value is put back at the end for the
   // tests that follow.
   const bool deferred = ScriptStringStack::smDeferNumbers;
   for (S32 value : { 0, 7, -1, 123456789, 1000000000, -2147483647 - 1 })
   {
      for (const Operation &operation : operations)
      {
         std::string results[2];
         for (int defer = 0; defer < 2; defer++)
         {
            ScriptStringStack::smDeferNumbers = defer != 0;
            ScriptStringStack stack;
            // Puts old characters where the integer belongs. If a reader forgot to have a deferred
            // 7 written, it would find this text instead of "7".
            stack.setText("longer text below");
            stack.setInt(value);
            results[defer] = operation.run(stack);
         }
         // The stack that writes at once is the reference, so the test needs no expected text per
         // operation.
         EXPECT_EQ(results[1], results[0]) << operation.name << " " << value;
      }
   }

   // The number itself is there for a reader that wants it, until the
   // current string changes.
   ScriptStringStack::smDeferNumbers = true;
   ScriptStringStack stack;
   S32 number = 0;
   stack.setInt(-42);
   EXPECT_TRUE(stack.currentInteger(number));
   EXPECT_EQ(number, -42);
   stack.setFloat(3);
   EXPECT_TRUE(stack.currentInteger(number));
   EXPECT_EQ(number, 3);
   stack.setFloat(2.5);
   EXPECT_FALSE(stack.currentInteger(number));
   stack.setInt(8);
   // The same digits set as a text are not taken for a number: setText forgets the integer that
   // was there and does not examine the new text.
   stack.setText("8");
   EXPECT_FALSE(stack.currentInteger(number));

   // Integers of up to nine digits pushed as arguments are handed over as
   // numbers, their texts written only on request.
   stack.openArgumentFrame();
   stack.setInt(12);
   stack.pushArgument();
   stack.setInt(1000000000);
   stack.pushArgument();
   stack.setText("5");
   stack.pushArgument();
   stack.setInt(-999999999);
   stack.pushArgument();
   U32 argc;
   const char **argv;
   const U32 numbered = stack.popArgumentNumbers(argc, argv);
   EXPECT_EQ(argc, 5u);
   // The mask is 2 + 16: arguments 1 and 4 are numbers of at most nine digits. Argument 2 has ten
   // digits and argument 3 was set as a text, so both can be read from argv at once.
   EXPECT_EQ(numbered, (1u << 1) | (1u << 4));
   EXPECT_EQ(stack.argumentNumber(1), 12);
   EXPECT_EQ(stack.argumentNumber(4), -999999999);
   EXPECT_STREQ(argv[2], "1000000000");
   EXPECT_STREQ(argv[3], "5");
   stack.writeArgumentTexts(argv, numbered);
   EXPECT_STREQ(argv[1], "12");
   EXPECT_STREQ(argv[4], "-999999999");
   ScriptStringStack::smDeferNumbers = deferred;
}

// An argument pushed in one step (pushIntArgument, pushFloatArgument,
// pushTextArgument) is the same as the current string set and then pushed:
// the same texts wherever they are read, the same numbers handed over.
TEST(ScriptStringStack, AnArgumentPushedInOneStepIsItsSetterAndPushArgument)
{
   // The same push in its two forms. The functions run after the loops that build the list have
   // ended, so they capture their value by copy.
   struct Push
   {
      std::string name;
      std::function<void(ScriptStringStack &)> oneStep, twoSteps;
   };
   std::vector<Push> pushes;
   for (S32 value : { 0, 7, -1, 999999999, -999999999, 1000000000, -2147483647 - 1 })
      pushes.push_back({ "int " + std::to_string(value), [value](ScriptStringStack &s) { s.pushIntArgument(value); },
                         [value](ScriptStringStack &s) { s.setInt(value); s.pushArgument(); } });
   const F64 zero = 0;
   // Besides ordinary numbers this covers negative zero, NaN from zero / zero, both infinities,
   // and 999999 next to 1e6, where "%g" stops printing a plain integer.
   for (F64 value : { 0.1, -zero, 1e10, zero / zero, 1 / zero, -1 / zero, 16777217.0, 2147483648.0, 1e-40, 7.0, -3.0,
                      999999.0, 1e6, 123456789.0, 2.5 })
      pushes.push_back({ "float " + std::to_string(value), [value](ScriptStringStack &s) { s.pushFloatArgument(value); },
                         [value](ScriptStringStack &s) { s.setFloat(value); s.pushArgument(); } });
   // Only texts that match the printed form of an integer of at most nine digits may pass as
   // numbers, so "007", "+5" and " 5" stand here beside "1" and "-123456789".
   for (const char *text : { "1", "-0", "0", "007", "+5", " 5", "abc", "", "123456789", "1234567890", "-123456789", "1e3" })
      pushes.push_back({ std::string("text '") + text + "'", [text](ScriptStringStack &s) { s.pushTextArgument(text); },
                         [text](ScriptStringStack &s) { s.setText(text); s.pushArgument(); } });

   struct Read
   {
      const char *name;
      std::string (*run)(ScriptStringStack &stack, const std::function<void(ScriptStringStack &)> &push);
   };
   const Read reads[] = {
      { "popped with its number", [](ScriptStringStack &s, const std::function<void(ScriptStringStack &)> &push) {
           s.openArgumentFrame();
           push(s);
           s.setText("t");
           s.pushArgument();
           U32 argc;
           const char **argv;
           const U32 numbered = s.popArgumentNumbers(argc, argv);
           // The value 2 is bit 1 of the mask, the one for argv[1], which is the argument under
           // test. A dash records that it was handed over as text.
           std::string number = (numbered & 2) ? std::to_string(s.argumentNumber(1)) : "-";
           s.writeArgumentTexts(argv, numbered);
           if ((numbered & 2) && number != argv[1])
              number += "(differs from its text)";
           // (What follows '#' is whether the argument went on as a number.)
           return std::to_string(argc) + "|" + argv[1] + "|" + argv[2] + "|" + s.currentText() + "#" + number;
        } },
      { "popped as texts", [](ScriptStringStack &s, const std::function<void(ScriptStringStack &)> &push) {
           s.openArgumentFrame();
           push(s);
           U32 argc;
           const char **argv;
           s.popArgumentVector("f", argc, argv);
           return std::to_string(argc) + "|" + argv[1] + "|" + std::to_string(s.currentLength());
        } },
      { "joined back", [](ScriptStringStack &s, const std::function<void(ScriptStringStack &)> &push) {
           push(s);
           s.setText("x");
           s.joinBack();
           return std::string(s.currentText()) + "|" + std::to_string(s.currentLength());
        } },
      { "dropped back", [](ScriptStringStack &s, const std::function<void(ScriptStringStack &)> &push) {
           push(s);
           s.setInt(3);
           s.dropBack();
           return std::string(s.currentText()) + "|" + std::to_string(s.currentLength());
        } },
      { "compared back", [](ScriptStringStack &s, const std::function<void(ScriptStringStack &)> &push) {
           push(s);
           s.setText("1");
           return std::to_string(s.compareBack()) + "|" + s.currentText();
        } },
      { "the buffer", [](ScriptStringStack &s, const std::function<void(ScriptStringStack &)> &push) {
           // Noted before the push, since pushing moves the start up. The second part of the
           // result only tells that it moved, not how far.
           const U32 start = s.getStart();
           push(s);
           return std::string(s.getBuffer() + start) + "|" + std::to_string(s.getStart() > start);
        } },
   };
   const bool deferred = ScriptStringStack::smDeferNumbers;
   for (int defer = 0; defer < 2; defer++)
   {
      ScriptStringStack::smDeferNumbers = defer != 0;
      for (const Push &push : pushes)
      {
         for (const Read &read : reads)
         {
            // Two new stacks for each reading, as a number remembered from the push before could
            // otherwise change the way the next one is handled.
            ScriptStringStack one, two;
            one.setText("text below");
            two.setText("text below");
            std::string oneStep = read.run(one, push.oneStep), twoSteps = read.run(two, push.twoSteps);
            // An integer text pushed in one step goes on as its number,
            // which setText does not know.
            if (push.name.compare(0, 4, "text") == 0)
            {
               // Cuts off the part that tells number from text. Readings without a '#' stay whole,
               // because find then returns npos and substr takes everything.
               oneStep = oneStep.substr(0, oneStep.find('#'));
               twoSteps = twoSteps.substr(0, twoSteps.find('#'));
            }
            EXPECT_EQ(oneStep, twoSteps) << push.name << ", " << read.name << ", deferred " << defer;
         }
      }
   }

   // With the deferral on, integers of up to nine digits, whole floats that
   // print as such and integer texts go on as numbers.
   ScriptStringStack::smDeferNumbers = true;
   ScriptStringStack stack;
   stack.openArgumentFrame();
   stack.pushIntArgument(-999999999);
   stack.pushFloatArgument(42.0);
   stack.pushTextArgument("123456789");
   stack.pushIntArgument(1000000000);
   stack.pushFloatArgument(-zero);
   stack.pushTextArgument("007");
   U32 argc;
   const char **argv;
   const U32 numbered = stack.popArgumentNumbers(argc, argv);
   EXPECT_EQ(argc, 7u);
   // The first three pushes give 2 + 4 + 8. The last three stay texts: ten digits, a negative zero
   // and an integer with leading zeros.
   EXPECT_EQ(numbered, (1u << 1) | (1u << 2) | (1u << 3));
   EXPECT_EQ(stack.argumentNumber(1), -999999999);
   EXPECT_EQ(stack.argumentNumber(2), 42);
   EXPECT_EQ(stack.argumentNumber(3), 123456789);
   EXPECT_STREQ(argv[4], "1000000000");
   EXPECT_STREQ(argv[5], "-0");
   EXPECT_STREQ(argv[6], "007");
   ScriptStringStack::smDeferNumbers = deferred;
}

// A frame with numbers that waited for its pop leaves the stack as the frame
// opened, the numbers pushed and the frame popped would, whatever the
// current string below it, once its argv is asked for; so does one laid out
// before a text is pushed. Taken as numbers only (argv never asked for), it
// leaves the same numbers and the same current string.
TEST(ScriptStringStack, AFrameLaidOutByItsPopIsTheFrameOpenedPushedAndPopped)
{
   struct Below
   {
      const char *name;
      void (*set)(ScriptStringStack &stack);
   };
   // Each entry leaves the current string in another state before the frame opens, because where
   // the arguments are laid out depends on it: its length, whether its text is written yet, and
   // whether scratch space is in use.
   const Below belows[] = {
      { "a short text", [](ScriptStringStack &s) { s.setText("below"); } },
      { "nothing", [](ScriptStringStack &s) { s.setText(""); } },
      { "a text longer than the frame's gap", [](ScriptStringStack &s) {
           // Forty characters more than the gap, so a frame placed at the usual distance would
           // overwrite the end of this text.
           s.setText(std::string(ScriptStringStack::ArgumentFrameGap + 40, 'x').c_str());
        } },
      { "an unwritten number", [](ScriptStringStack &s) { s.setInt(-123); } },
      { "a popped frame's number", [](ScriptStringStack &s) {
           s.setInt(77);
           s.openArgumentFrame();
           U32 argc;
           const char **argv;
           s.popArgumentVector("f", argc, argv);
        } },
      { "a scratch buffer in use", [](ScriptStringStack &s) {
           s.setText("t");
           s.scratchBuffer(900)[0] = 0;
        } },
   };
   const S32 values[] = { 0, -1, 999999999, -999999999 };
   const bool deferred = ScriptStringStack::smDeferNumbers;
   ScriptStringStack::smDeferNumbers = true;
   for (const Below &below : belows)
   {
      for (U32 count = 1; count <= ScriptStringStack::MaxNumbersToPop; count++)
      {
         for (int thenText = 0; thenText < 2; thenText++)
         {
            // Read in full (argv asked for: the first argument's text, then
            // the others'), and as a script function's binding takes them:
            // the numbers only, argv never asked for. Ways 3 to 5 compute
            // the first argument after the frame opened (a nested call
            // whose result text is the current string), then push it or
            // take the frame back for it.
            std::string results[5], numbersOnly[6];
            // Way 0 opens, pushes and pops step by step, way 1 leaves the numbers to the pop, and
            // way 2 does the same without asking for argv. Ways 3 to 5 repeat this with a computed
            // first argument. Ways 2 and 5 fill no entry of results, so they are compared through
            // numbersOnly.
            for (int way = 0; way < 6; way++)
            {
               const bool computed = way >= 3;
               const bool laidOutByPop = way != 0 && way != 3;
               const bool argvAskedFor = way != 2 && way != 5;
               ScriptStringStack s;
               // A left side below everything else. The joinBack at the end must find it, which
               // proves that the frame left the depth and the position right.
               s.setText("outer");
               s.beginNext();
               below.set(s);
               for (U32 i = 0; i < count; i++)
               {
                  if (i == 0 && computed)
                  {
                     // Two frames: the first belongs to the call under test, the second to the
                     // nested call "g". Popping "g" leaves the first one open and empty, the state
                     // that reopenFrameToPop requires.
                     s.openArgumentFrame();
                     s.openArgumentFrame();
                     s.pushIntArgument(8);
                     s.pushTextArgument("inner");
                     U32 innerArgc;
                     const char **innerArgv;
                     s.popArgumentVector("g", innerArgc, innerArgv);
                     s.setText("12");
                     if (laidOutByPop)
                        EXPECT_TRUE(s.reopenFrameToPop(values[i]));
                     else
                        s.pushIntArgument(values[i]);
                  }
                  else if (!laidOutByPop)
                  {
                     if (i == 0)
                        s.openArgumentFrame();
                     s.pushIntArgument(values[i]);
                  }
                  else if (i == 0)
                     s.openFrameToPop(values[i]);
                  else
                  {
                     // Numbers can be added only while a frame is waiting and has room, so a
                     // caller has to ask before each one.
                     EXPECT_TRUE(s.numbersWaitForPop() && s.canAddNumberToPop());
                     s.addNumberToPop(values[i]);
                  }
               }
               if (thenText)
               {
                  // A text cannot wait for the pop, so the waiting numbers must be laid out as
                  // real arguments before it is pushed. Otherwise it would not land behind them.
                  if (laidOutByPop)
                     s.layOutFramedNumbers();
                  s.pushTextArgument("text");
               }
               // False only when the waiting numbers have reached MaxNumbersToPop. A frame pushed
               // step by step, or one laid out for the text, has no waiting numbers and so does
               // not count against that limit.
               EXPECT_EQ(s.canAddNumberToPop(), !laidOutByPop || thenText || count < ScriptStringStack::MaxNumbersToPop);
               U32 argc;
               const char **argv;
               const U32 numbered = s.popArgumentNumbers(argc, argv);
               EXPECT_FALSE(s.numbersWaitForPop());
               std::string &n = numbersOnly[way];
               n = std::to_string(argc) + "|" + std::to_string(numbered) + "|";
               for (U32 i = 1; i < argc; i++)
                  n += std::to_string((numbered & (1u << i)) ? s.argumentNumber(i) : 0) + ",";
               n += "|" + std::to_string(s.getStart()) + "," + std::to_string(s.getStartDepth()) + "," +
                    std::to_string(s.getFrameCount()) + "|";
               std::string r;
               if (argvAskedFor)
               {
                  // The first argument's text alone, as a method call's
                  // object: the others' rooms are laid out, still empty.
                  s.writeArgumentTexts(argv, numbered & 2);
                  // Positions are recorded relative to the buffer, as two stacks have different
                  // addresses. The first byte tells whether a text is written: the first argument
                  // shows its character, numbers not yet written show 0.
                  for (U32 i = 1; i < argc; i++)
                     r += std::to_string(argv[i] - s.getBuffer()) + "," + std::to_string(U8(argv[i][0])) + ";";
                  // Writes the remaining numbers, with bit 1 masked out because the first argument
                  // is done. From here on the whole argv may be read.
                  s.writeArgumentTexts(argv, numbered & ~2u);
                  for (U32 i = 0; i < argc; i++)
                     r += std::string(argv[i]) + ",";
                  r += "|" + std::to_string(s.getScratchOffset()) + "|";
                  // A scratch buffer and a nested run go above the arguments.
                  r += std::to_string(s.scratchBuffer(4) - s.getBuffer()) + ",";
                  {
                     // The start of the nested run shows how much of the buffer the stack
                     // considers used, so a frame laid out too low is found even if nothing was
                     // overwritten yet.
                     ScriptStringStack::RunGuard guard(s);
                     r += std::to_string(s.getStart()) + "|";
                  }
               }
               // Read after the arguments, since asking for the current text may write a number
               // that was still waiting below the frame.
               n += std::string(s.currentText()) + "|" + std::to_string(s.currentLength());
               s.joinBack();
               n += std::string("|") + s.currentText();
               if (argvAskedFor)
                  results[way] = r + n;
            }
            // Each shortcut is held against the step-by-step way with the same kind of first
            // argument: 1 and 2 against 0, 4 and 5 against 3. The two groups are not compared with
            // each other.
            EXPECT_EQ(numbersOnly[2], numbersOnly[0]) << below.name << ", " << count << " numbers, then a text " << thenText;
            EXPECT_EQ(results[4], results[3]) << below.name << ", computed, " << count << " numbers, then a text " << thenText;
            EXPECT_EQ(numbersOnly[5], numbersOnly[3]) << below.name << ", computed, " << count << " numbers, then a text " << thenText;
            EXPECT_EQ(results[1], results[0]) << below.name << ", " << count << " numbers, then a text " << thenText;
         }
      }
   }
   ScriptStringStack::smDeferNumbers = deferred;
}

// Only a frame with nothing on it is taken back for a computed first
// argument; otherwise nothing changes and the number is pushed as usual.
TEST(ScriptStringStack, AFrameIsTakenBackOnlyWhileNothingIsOnIt)
{
   struct Case
   {
      const char *name;
      void (*set)(ScriptStringStack &stack);
   };
   const Case cases[] = {
      { "no frame", [](ScriptStringStack &s) { s.setText("t"); } },
      { "a frame with an argument", [](ScriptStringStack &s) {
           s.openArgumentFrame();
           s.pushIntArgument(1);
        } },
      { "a frame with a text argument", [](ScriptStringStack &s) {
           s.openArgumentFrame();
           s.pushTextArgument("a");
        } },
      { "a string advanced in the frame", [](ScriptStringStack &s) {
           s.openArgumentFrame();
           // The string begun after this one moves the start within the frame although no argument
           // was pushed, so taking the frame back would lose "left".
           s.setText("left");
           s.beginNext();
        } },
   };
   const bool deferred = ScriptStringStack::smDeferNumbers;
   ScriptStringStack::smDeferNumbers = true;
   for (const Case &c : cases)
   {
      ScriptStringStack s;
      s.setText("below");
      c.set(s);
      // Recorded before the attempt, because a refusal must leave the stack as it was: the caller
      // goes on to push the number in the usual way.
      const U32 start = s.getStart(), depth = s.getStartDepth(), frames = s.getFrameCount();
      EXPECT_FALSE(s.reopenFrameToPop(5)) << c.name;
      EXPECT_FALSE(s.numbersWaitForPop()) << c.name;
      EXPECT_EQ(s.getStart(), start) << c.name;
      EXPECT_EQ(s.getStartDepth(), depth) << c.name;
      EXPECT_EQ(s.getFrameCount(), frames) << c.name;
   }
   ScriptStringStack::smDeferNumbers = deferred;
}
