// MessageVector: insertion and deletion at every position with the script's
// range checks, spectators hearing the lines in order, tag lookups, the dump
// file and its refusals, and removal telling every view.
#include "gui/guiTestSupport.h"

#include "gui/utility/messageVector.h"
#include "testing/printCapture.h"

#include <string>
#include <vector>

namespace
{
   struct Heard
   {
      std::vector<std::string> events;   // "+0", "-2", "x0"
      // Static, so that it can be passed as a plain function pointer; the recorder travels in
      // data, and that same pointer is what unregisterSpectator is given later.
      static void callback(void *data, MessageVector::Message message, U32 index)
      {
         const char *kind = message == MessageVector::LineInserted ? "+" : message == MessageVector::LineDeleted ? "-" : "x";
         static_cast<Heard *>(data)->events.push_back(kind + std::to_string(index));
      }
   };

   class MessageVectorTest : public GuiTest
   {
   protected:
      // The vector is made by script and then looked up by name, so the tests can drive it from
      // both sides. The pointer must not be used once a test has deleted Chat.
      void SetUp() override
      {
         GuiTest::SetUp();
         eval("new MessageVector(Chat);");
         vector = find<MessageVector>("Chat");
         ASSERT_NE(vector, nullptr);
      }

      // Gets a script result out through a global variable, so expected values are text: "1", "0"
      // or "". The expression must come without its semicolon, since one is added here.
      static std::string call(const std::string &expression)
      {
         eval("$MvResult = " + expression + ";");
         return Con::getVariableString("$MvResult");
      }

      // Flattens the vector to text:tag pairs joined by bars, read through the C++ getters. Lines
      // a with tag 0 and b with tag 2 give "a:0|b:2".
      std::string lines() const
      {
         std::string all;
         for (U32 i = 0; i < vector->getNumLines(); i++)
            all += (i ? "|" : "") + vector->getLine(i).text + ":" + std::to_string(vector->getLine(i).tag);
         return all;
      }

      MessageVector *vector = nullptr;
   };
}

TEST_F(MessageVectorTest, LinesGoInAtEitherEndOrAnyPositionWithinTheCount)
{
   // Lines pushed without a tag get tag 0.
   eval("Chat.pushBackLine(\"b\", 2); Chat.pushFrontLine(\"a\"); Chat.pushBackLine(\"d\");");
   EXPECT_EQ(lines(), "a:0|b:2|d:0");
   EXPECT_EQ(call("Chat.insertLine(2, \"c\", 3)"), "1");
   EXPECT_EQ(call("Chat.insertLine(4, \"e\")"), "1");   // at count: appends
   EXPECT_EQ(lines(), "a:0|b:2|c:3|d:0|e:0");
   // With five lines the valid insert positions are 0 to 5. Deleting is stricter by one: index 5
   // equals the count, names no line and is refused.
   EXPECT_EQ(call("Chat.insertLine(6, \"f\")"), "0");   // count + 1
   EXPECT_EQ(call("Chat.insertLine(-1, \"f\")"), "0");
   EXPECT_EQ(call("Chat.deleteLine(5)"), "0");
   EXPECT_EQ(call("Chat.deleteLine(-1)"), "0");
   // Removes b from a, b, c, d, e; the two pops then take a and e, which leaves c and d.
   EXPECT_EQ(call("Chat.deleteLine(1)"), "1");
   EXPECT_EQ(call("Chat.popFrontLine()"), "1");
   EXPECT_EQ(call("Chat.popBackLine()"), "1");
   EXPECT_EQ(lines(), "c:3|d:0");
   EXPECT_EQ(call("Chat.getNumLines()"), "2");
   eval("Chat.clear();");
   EXPECT_EQ(vector->getNumLines(), 0u);
}

TEST_F(MessageVectorTest, UnderflowsAndOutOfBoundsReadsReportAndChangeNothing)
{
   const struct
   {
      const char *expression, *result, *error;
   } cases[] = {
      {"Chat.popFrontLine()", "0", "MessageVector::popFrontLine(): underflow"},
      {"Chat.popBackLine()", "0", "MessageVector::popBackLine(): underflow"},
      {"Chat.getLineText(1)", "", "MessageVector::getLineText(con): out of bounds line"},
      {"Chat.getLineTag(-1)", "0", "MessageVector::getLineTag(con): out of bounds line"},
   };
   for (const auto &c : cases)
   {
      // A fresh capture for each row, so an error logged by an earlier row cannot satisfy this
      // one.
      PrintCapture capture;
      // The pops need an empty vector to underflow. The reads get one line, so index 1 is just
      // past the end and -1 just before the start.
      if (std::string(c.expression).find("pop") == std::string::npos)
         eval("Chat.pushBackLine(\"only\", 7);");
      EXPECT_EQ(call(c.expression), c.result) << c.expression;
      EXPECT_TRUE(capture.hasError(c.error)) << c.expression;
      eval("Chat.clear();");
   }
}

TEST_F(MessageVectorTest, TagLookupsFindTheFirstLineFromTheFront)
{
   eval("Chat.pushBackLine(\"one\", 5); Chat.pushBackLine(\"two\", 9); Chat.pushBackLine(\"three\", 9);");
   EXPECT_EQ(call("Chat.getLineIndexByTag(9)"), "1");
   EXPECT_EQ(call("Chat.getLineTextByTag(9)"), "two");
   EXPECT_EQ(call("Chat.getLineIndexByTag(4)"), "-1");
   EXPECT_EQ(call("Chat.getLineTextByTag(4)"), "");
   EXPECT_EQ(call("Chat.getLineText(2)"), "three");
   EXPECT_EQ(call("Chat.getLineTag(0)"), "5");
}

TEST_F(MessageVectorTest, SpectatorsHearExistingLinesInOrderAndLeaveInReverse)
{
   eval("Chat.pushBackLine(\"a\", 0); Chat.pushBackLine(\"b\", 0); Chat.pushBackLine(\"c\", 0);");
   Heard heard;
   vector->registerSpectator(Heard::callback, &heard);
   vector->registerSpectator(Heard::callback, &heard);   // already registered: nothing
   EXPECT_EQ(heard.events, (std::vector<std::string>{"+0", "+1", "+2"}));
   heard.events.clear();
   // The indexes are those at the time of each change: x goes in at 1, then a leaves from 0, and
   // x, b and c remain.
   eval("Chat.insertLine(1, \"x\"); Chat.deleteLine(0);");
   EXPECT_EQ(heard.events, (std::vector<std::string>{"+1", "-0"}));
   heard.events.clear();
   // Leaving replays the three remaining lines as deletions from the last index down, the mirror
   // of what registering did.
   vector->unregisterSpectator(&heard);
   EXPECT_EQ(heard.events, (std::vector<std::string>{"-2", "-1", "-0"}));

   PrintCapture capture;
   vector->unregisterSpectator(&heard);
   EXPECT_TRUE(capture.hasError(
      "MessageVector::unregisterSpectator: tried to unregister a spectator that isn't subscribed!"));
}

TEST_F(MessageVectorTest, RemovingTheVectorTellsEverySpectatorItsLinesThenItsEnd)
{
   eval("Chat.pushBackLine(\"a\", 0); Chat.pushBackLine(\"b\", 0);");
   Heard first, second;
   vector->registerSpectator(Heard::callback, &first);
   vector->registerSpectator(Heard::callback, &second);
   // Drops the "+0" and "+1" heard on registering, so that only the removal is compared.
   first.events.clear();
   second.events.clear();
   eval("Chat.delete();");
   const std::vector<std::string> expected{"-1", "-0", "x0"};
   EXPECT_EQ(first.events, expected);
   EXPECT_EQ(second.events, expected);
}

TEST_F(MessageVectorTest, DumpWritesCountThenTaggedEscapedLinesWithCrLf)
{
   // The script turns these escapes into real control characters; the dump must turn them back
   // into visible escapes, so that one message stays on one line of the file.
   eval("Chat.pushBackLine(\"tab\\there\", 3); Chat.pushBackLine(\"cr\\r\\nlf \\c2green\", -4);");
   PrintCapture capture;
   EXPECT_EQ(call("Chat.dump(\"logs/plain.txt\")"), "1");
   EXPECT_TRUE(capture.has("Dumping message vector Chat to logs/plain.txt..."));
   EXPECT_EQ(TempDirectory::readFile("logs/plain.txt"), "2\r\n3 tab\\there\r\n-4 cr\\r\\nlf \\c2green\r\n");
   EXPECT_EQ(call("Chat.dump(\"logs/head.txt\", \"Chat log\")"), "1");
   // The optional header comes before the count. Thirteen characters cover it exactly: 8 for the
   // title, 2 for its line end, 1 for the digit and 2 for the next line end.
   EXPECT_EQ(TempDirectory::readFile("logs/head.txt").substr(0, 13), "Chat log\r\n2\r\n");
}

TEST_F(MessageVectorTest, DumpOutsideTheGameTreeWritesNothing)
{
   eval("Chat.pushBackLine(\"secret\", 1);");
   // One absolute path, one that climbs directly and one that climbs from inside logs. The last
   // two name the same file, so two reads below cover all three.
   for (const char *name : {"/tmp/crelix-mv-absolute.txt", "../mv-escape.txt", "logs/../../mv-escape.txt"})
   {
      EXPECT_EQ(call("Chat.dump(\"" + std::string(name) + "\")"), "0") << name;
   }
   EXPECT_TRUE(TempDirectory::readFile("/tmp/crelix-mv-absolute.txt").empty());
   EXPECT_TRUE(TempDirectory::readFile("../mv-escape.txt").empty());
}
