#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "console/console.h"
#include "scriptTestHarness.h"
#include "testing/assertRecorder.h"

namespace
{
   struct Case
   {
      std::vector<std::string> call;
      std::string expected;
   };

}

class ConsoleFunctions : public ScriptTest
{
protected:
   void expectCases(const std::vector<Case>& cases)
   {
      for (const Case& c : cases)
      {
         std::string described;
         for (const std::string& part : c.call)
            described += "[" + part + "]";
         EXPECT_EQ(c.expected, call(c.call)) << described;
      }
   }
};

TEST_F(ConsoleFunctions, WordsFieldsAndRecords)
{
   expectCases({
      { { "getWordCount", "a b c" }, "3" },
      { { "getWordCount", "a  b" }, "3" },
      { { "getWordCount", "" }, "0" },
      { { "getWordCount", "a b " }, "2" },
      { { "getWord", "a  b", "1" }, "" },
      { { "getWord", "a b c", "2" }, "c" },
      { { "getWord", "a b c", "3" }, "" },
      { { "getWord", "a b c", "-1" }, "" },
      { { "getWord", "a\tb\nc", "2" }, "c" },
      { { "getWords", "a b c", "1" }, "b c" },
      { { "getWords", "a b c d", "1", "2" }, "b c" },
      { { "getWords", "a b c", "2", "1" }, "" },
      { { "getWords", "a b c", "5" }, "" },
      { { "setWord", "a", "3", "X" }, "a   X" },
      { { "setWord", "a b c", "1", "X" }, "a X c" },
      { { "setWord", "", "0", "X" }, "X" },
      { { "removeWord", "a b c", "2" }, "a b" },
      { { "removeWord", "a b c", "0" }, "b c" },
      { { "removeWord", "a b c", "1" }, "a c" },
      { { "removeWord", "a b c", "5" }, "a b c" },
      { { "removeWord", "a", "0" }, "" },
      { { "getField", "a b\tc", "0" }, "a b" },
      { { "getFieldCount", "a b\tc\nd" }, "3" },
      { { "getFields", "a\tb\tc", "1" }, "b\tc" },
      { { "setField", "a", "2", "X" }, "a\t\tX" },
      { { "removeField", "a\tb c\td", "1" }, "a\td" },
      { { "getRecord", "a b\tc\nd", "0" }, "a b\tc" },
      { { "getRecordCount", "a\nb\n" }, "2" },
      { { "getRecords", "a\nb\nc", "0", "1" }, "a\nb" },
      { { "setRecord", "a\nb", "1", "X" }, "a\nX" },
      { { "removeRecord", "a\nb\nc", "2" }, "a\nb" },
      { { "firstWord", "one two three" }, "one" },
      { { "firstWord", "one" }, "one" },
      { { "restWords", "one two three" }, "two three" },
      { { "restWords", "one" }, "" },
   });
}

TEST_F(ConsoleFunctions, StringFunctions)
{
   expectCases({
      { { "strcmp", "abc", "abc" }, "0" },
      { { "stricmp", "ABC", "abc" }, "0" },
      { { "strlen", "hello" }, "5" },
      { { "strstr", "hello", "ll" }, "2" },
      { { "strstr", "hello", "x" }, "-1" },
      { { "strpos", "aaa", "aa", "1" }, "1" },
      { { "strpos", "aaa", "aa", "2" }, "-1" },
      { { "strpos", "abc", "c" }, "2" },
      { { "strpos", "abc", "a", "-1" }, "-1" },
      { { "ltrim", " \t\nabc " }, "abc " },
      { { "rtrim", " abc \t\n" }, " abc" },
      { { "trim", "  abc  " }, "abc" },
      { { "trim", "   " }, "" },
      { { "stripChars", "a-b_c-d", "-_" }, "abcd" },
      { { "strlwr", "AbC1" }, "abc1" },
      { { "strupr", "aBc1" }, "ABC1" },
      { { "strchr", "hello", "l" }, "llo" },
      { { "strchr", "hello", "z" }, "" },
      { { "strreplace", "aaa", "aa", "b" }, "ba" },
      { { "strreplace", "a.b.c", ".", "::" }, "a::b::c" },
      { { "strreplace", "abc", "", "x" }, "abc" },
      { { "getSubStr", "abc", "1", "10" }, "bc" },
      { { "getSubStr", "abc", "4", "1" }, "" },
      { { "getSubStr", "abcdef", "2", "2" }, "cd" },
      { { "stripTrailingSpaces", "name__" }, "name" },
      { { "stripTrailingSpaces", "a b _ " }, "a b" },
      { { "stripTrailingSpaces", " _ " }, "" },
   });
}

TEST_F(ConsoleFunctions, GetSubStrRefusesNegativePositions)
{
   EXPECT_EQ("", call({ "getSubStr", "abc", "0", "-1" }));
   EXPECT_TRUE(logged("getSubStr(...): error, starting position and desired length must be >= 0: (0, -1)"));
   EXPECT_EQ("", call({ "getSubStr", "abc", "-2", "1" }));
   EXPECT_TRUE(logged("getSubStr(...): error, starting position and desired length must be >= 0: (-2, 1)"));
}

TEST_F(ConsoleFunctions, TaggedStrings)
{
   const std::string tagged = std::string("\x01") + "12 Hello";
   expectCases({
      { { "getTag", tagged }, "12" },
      { { "detag", tagged }, "Hello" },
      { { "getTag", "plain" }, "plain" },
      { { "detag", "plain text" }, "plain text" },
      { { "detag", std::string("\x01") + "12" }, "" },
   });
}

TEST_F(ConsoleFunctions, NextTokenSetsTheNamedVariable)
{
   EXPECT_EQ("b", call({ "NextToken", "a,b", "t", "," }));
   EXPECT_EQ("a", std::string(Con::getVariableString("$t")));
}

TEST_F(ConsoleFunctions, OutputJoinsItsArguments)
{
   call({ "echo", "a", "b", "c" });
   EXPECT_TRUE(logged("abc"));
   call({ "warn", "careful" });
   EXPECT_TRUE(loggedAt("careful", ConsoleLogEntry::Warning));
   call({ "error", "bad", "!" });
   EXPECT_TRUE(loggedAt("bad!", ConsoleLogEntry::Error));
}

TEST_F(ConsoleFunctions, StrcmpOrdersBytes)
{
   EXPECT_LT(std::stoi(call({ "strcmp", "abc", "abd" })), 0);
   EXPECT_GT(std::stoi(call({ "strcmp", "b", "B" })), 0);
   EXPECT_LT(std::stoi(call({ "stricmp", "a", "B" })), 0);
}

TEST_F(ConsoleFunctions, QuitWithErrorMessageRaisesAFatalAssertion)
{
   AssertRecorder recorder;
   call({ "quitWithErrorMessage", "out of cheese" });
   EXPECT_EQ(1, recorder.count);
   EXPECT_EQ(PlatformAssert::FatalISV, recorder.lastType);
   EXPECT_NE(std::string::npos, recorder.lastLine.find("out of cheese"));
}

TEST_F(ConsoleFunctions, EscapesRoundTrip)
{
   EXPECT_EQ("a\\nb\\t\\\"", call({ "expandEscape", "a\nb\t\"" }));
   EXPECT_EQ("a\nb\t\"", call({ "collapseEscape", "a\\nb\\t\\\"" }));
   EXPECT_EQ("\\x10", call({ "expandEscape", "\x10" }));
   // A leading colour code 0 gets byte 2 in front, so the result grows.
   EXPECT_EQ(std::string("\x02\x01") + "abc", call({ "collapseEscape", "\\c0abc" }));
}

TEST_F(ConsoleFunctions, NextTokenInsideAFunctionSetsALocal)
{
   EXPECT_EQ("ab|c,d", eval("function tok(%s) { %rest = nextToken(%s, \"word\", \",\"); return %word @ \"|\" @ %rest; }"
                            "return tok(\",,ab,,c,d\");"));
}

TEST_F(ConsoleFunctions, GotoWebPageRefusesWhatCouldPassForAnOption)
{
   call({ "gotoWebPage", "--help" });
   EXPECT_TRUE(loggedAt("gotoWebPage: refusing the address --help.", ConsoleLogEntry::Error));
}
