/*
 * Checks the console's general utility functions from the script side: how they are registered,
 * what text they return and what they log. Most tests send a list of strings through call, whose
 * first element names the function, and compare the returned text; others run whole script
 * snippets through eval. Tables of Case values go through expectCases, and the UtilityFunctions
 * table is compared with the entries of the global namespace. Printed messages are examined with
 * logged and loggedAt after the call that causes them.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/namespace.h"
#include "core/stringTable.h"
#include "platform/platformInput.h"
#include "scriptTestHarness.h"
#include "testing/assertRecorder.h"

namespace
{
   // One call and the text it must return. The first element of call is the function name, and
   // numbers are passed as text, as a script would pass them.
   struct Case
   {
      std::vector<std::string> call;
      std::string expected;
   };

   // The counts include the function name itself, so a function without arguments, such as cls,
   // has 1 and 1.
   struct Registration
   {
      const char* name;
      S32 minArgs;
      // Zero means no upper limit, as for echo, warn and error, which take any number of values
      // after the first.
      S32 maxArgs;
      const char* usage;
   };

   // Every utility function with the counts and the usage text that scripts
   // and the documentation see.
   const Registration UtilityFunctions[] = {
      { "cls", 1, 1, "Clear the screen." },
      { "getClipboard", 1, 1, "Get text from the clipboard." },
      { "setClipboard", 2, 2, "(string text)Set the system clipboard." },
      { "strcmp", 3, 3, "(string one, string two)Case sensitive string compare." },
      { "stricmp", 3, 3, "(string one, string two)Case insensitive string compare." },
      { "strlen", 2, 2, "(string str)Calculate the length of a string in characters." },
      { "strstr", 3, 3, "(string one, string two) Returns the start of the sub string two in one or -1 if not found." },
      { "strpos", 3, 4, "(string hay, string needle, int offset=0) Find needle in hay, starting offset bytes in." },
      { "ltrim", 2, 2, "(string value)" },
      { "rtrim", 2, 2, "(string value)" },
      { "trim", 2, 2, "(string)" },
      { "stripChars", 3, 3, "(string value, string chars) Remove all the characters in chars from value." },
      { "stripColorCodes", 2, 2, "(stringtoStrip) - remove CrelixML color codes from the string." },
      { "strlwr", 2, 2, "(string) Convert string to lower case." },
      { "strupr", 2, 2, "(string) Convert string to upper case." },
      { "strchr", 3, 3, "(string,char)" },
      { "strreplace", 4, 4, "(string source, string from, string to)" },
      { "getSubStr", 4, 4, "getSubStr(string str, int start, int numChars) Returns the substring of str, starting at start, "
                           "and continuing to either the end of the string, or numChars characters, whichever comes first." },
      { "stripTrailingSpaces", 2, 2, "stripTrailingSpaces( string )" },
      { "getWord", 3, 3, "(string text, int index)" },
      { "getWords", 3, 4, "(string text, int index, int endIndex=INF)" },
      { "setWord", 4, 4, "newText = setWord(text, index, replace)" },
      { "removeWord", 3, 3, "newText = removeWord(text, index)" },
      { "getWordCount", 2, 2, "getWordCount(text)" },
      { "getField", 3, 3, "getField(text, index)" },
      { "getFields", 3, 4, "getFields(text, index [,endIndex])" },
      { "setField", 4, 4, "newText = setField(text, index, replace)" },
      { "removeField", 3, 3, "newText = removeField(text, index)" },
      { "getFieldCount", 2, 2, "getFieldCount(text)" },
      { "getRecord", 3, 3, "getRecord(text, index)" },
      { "getRecords", 3, 4, "getRecords(text, index [,endIndex])" },
      { "setRecord", 4, 4, "newText = setRecord(text, index, replace)" },
      { "removeRecord", 3, 3, "newText = removeRecord(text, index)" },
      { "getRecordCount", 2, 2, "getRecordCount(text)" },
      { "firstWord", 2, 2, "firstWord(text)" },
      { "restWords", 2, 2, "restWords(text)" },
      { "NextToken", 4, 4, "nextToken(str,token,delim)" },
      { "detag", 2, 2, "detag(textTagString)" },
      { "getTag", 2, 2, "getTag(textTagString)" },
      { "echo", 2, 0, "echo(text [, ... ])" },
      { "warn", 2, 0, "warn(text [, ... ])" },
      { "error", 2, 0, "error(text [, ... ])" },
      { "expandEscape", 2, 2, "expandEscape(text)" },
      { "collapseEscape", 2, 2, "collapseEscape(text)" },
      { "setLogMode", 2, 2, "setLogMode(mode);" },
      { "setEchoFileLoads", 2, 2, "setEchoFileLoads(bool);" },
      { "quit", 1, 1, "quit() End execution of Crelix." },
      { "quitWithErrorMessage", 2, 2, "quitWithErrorMessage(msg) - Quit, showing the provided error message. "
                                      "This is equivalent to an AssertISV." },
      { "gotoWebPage", 2, 2, "( address ) - Open a URL in the user's favorite web browser." },
      { "deactivateDirectInput", 1, 1, "Deactivate input. (ie, ungrab the mouse so the user can do other things." },
      { "activateDirectInput", 1, 1, "Activate input. (ie, grab the mouse again so the user can play our game." },
   };
}

class ConsoleFunctions : public ScriptTest
{
protected:
   // Uses EXPECT, so one wrong case does not hide the ones after it.
   void expectCases(const std::vector<Case>& cases)
   {
      for (const Case& c : cases)
      {
         // Brackets around each part make empty arguments and repeated spaces visible in a
         // failure, for example [getWord][a  b][1].
         std::string described;
         for (const std::string& part : c.call)
            described += "[" + part + "]";
         EXPECT_EQ(c.expected, call(c.call)) << described;
      }
   }
};

TEST_F(ConsoleFunctions, EveryUtilityFunctionHasItsCountsAndUsage)
{
   // A function that gains an argument or a new usage text has to be changed in the table too, or
   // this loop fails and names it.
   for (const Registration& r : UtilityFunctions)
   {
      // The lookup is given the interned name from the string table, not the literal from the
      // table above.
      NamespaceEntry* entry = Namespace::global()->lookup(StringTable->insert(r.name));
      // The entry is dereferenced below, so a missing function ends the whole test here instead of
      // crashing it.
      ASSERT_NE(nullptr, entry) << r.name;
      // The type must lie above ScriptFunctionType, so an entry that is an ordinary script
      // function of the same name does not pass.
      EXPECT_GT(entry->mType, NamespaceEntry::ScriptFunctionType) << r.name;
      EXPECT_EQ(r.minArgs, entry->mMinArgs) << r.name;
      EXPECT_EQ(r.maxArgs, entry->mMaxArgs) << r.name;
      EXPECT_STREQ(r.usage, entry->mUsage) << r.name;
   }
}

// Relies on a test environment in which no clipboard can be opened. Reading then gives an empty
// text and writing returns "0", both without a message.
TEST_F(ConsoleFunctions, AClipboardThatDoesNotOpenReadsEmptyAndRefusesText)
{
   EXPECT_EQ("", call({ "getClipboard" }));
   EXPECT_EQ("0", call({ "setClipboard", "copied" }));
   EXPECT_EQ("", call({ "getClipboard" }));
   // The same two results seen from compiled script code: the empty text, the separator and "0"
   // join to "|0".
   EXPECT_EQ("|0", eval("return getClipboard() @ \"|\" @ setClipboard(\"x\");"));
   // This has to come before the next call, which does print.
   EXPECT_TRUE(mCapture->printed().empty());

   // The name alone is a count of 1, below the minimum of 2. The function is not run, the result
   // is empty, and the log gets the complaint followed by the usage text.
   EXPECT_EQ("", call({ "setClipboard" }));
   EXPECT_TRUE(logged("::setClipboard - wrong number of arguments."));
   EXPECT_TRUE(logged("usage: (string text)Set the system clipboard."));
}

// Expects a machine without input devices, where switching input on must have no effect and print
// nothing.
TEST_F(ConsoleFunctions, InputSwitchesLeaveAMachineWithoutInputDevicesInactive)
{
   call({ "activateDirectInput" });
   EXPECT_FALSE(Input::isActive());
   call({ "deactivateDirectInput" });
   EXPECT_FALSE(Input::isActive());
   EXPECT_TRUE(mCapture->printed().empty());

   // Two elements exceed the maximum count of 1.
   call({ "activateDirectInput", "extra" });
   EXPECT_TRUE(logged("::activateDirectInput - wrong number of arguments."));
}

// The three families differ only in their separators. Words split at spaces, tabs and newlines,
// fields at tabs and newlines, and records at newlines alone. Thus "a b\tc\nd" has three fields,
// and its record 0 is "a b\tc".
TEST_F(ConsoleFunctions, WordsFieldsAndRecords)
{
   // Adjacent separators enclose an empty unit, so "a  b" has three words and word 1 is empty, but
   // a separator at the very end adds none: "a b " has two. Setting past the end pads with
   // separators, so index 3 in "a" puts three spaces before X. Removing a unit takes one separator
   // with it, the one in front when the unit is last. An index out of range reads as empty and
   // removes nothing.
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

// Positions count from 0, and -1 means not found. strchr returns the rest of the text from the
// character it finds, not a position, and an empty text if there is none.
TEST_F(ConsoleFunctions, StringFunctions)
{
   // strpos accepts an offset equal to the length, where an empty needle matches, but a negative
   // or huge offset finds nothing; 2147483647 is the largest S32, so adding to it must not wrap.
   // strreplace goes on after each match: "aaa" loses its first "aa" to "b" and keeps the last
   // "a". An empty search text changes nothing. getSubStr cuts a length that reaches past the end,
   // and stripTrailingSpaces removes underscores as well as spaces.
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
      { { "strpos", "abc", "c", "2147483647" }, "-1" },
      { { "strpos", "abc", "", "3" }, "3" },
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

// Either number being negative is enough for a refusal, and the message repeats both, so each half
// is tested with the other one valid.
TEST_F(ConsoleFunctions, GetSubStrRefusesNegativePositions)
{
   EXPECT_EQ("", call({ "getSubStr", "abc", "0", "-1" }));
   EXPECT_TRUE(logged("getSubStr(...): error, starting position and desired length must be >= 0: (0, -1)"));
   EXPECT_EQ("", call({ "getSubStr", "abc", "-2", "1" }));
   EXPECT_TRUE(logged("getSubStr(...): error, starting position and desired length must be >= 0: (-2, 1)"));
}

TEST_F(ConsoleFunctions, ResultsBeyondTheTextLimitAreRefused)
{
   // Padding "a" out to word 2000000000 would need that many separators, far beyond the limit of
   // 67108864 bytes, which is 2^26. The call must refuse instead of building the text.
   EXPECT_EQ("", call({ "setWord", "a", "2000000000", "x" }));
   EXPECT_TRUE(loggedAt("setWord(...): error, the result would be longer than 67108864 bytes.",
                        ConsoleLogEntry::Error));
   // 65536 replacements of 65536 bytes each: 2^32 bytes, which 32-bit size
   // arithmetic would take for 0.
   EXPECT_EQ("", call({ "strreplace", std::string(65536, 'a'), "a", std::string(65536, 'b') }));
   EXPECT_TRUE(loggedAt("strreplace(...): error, the result would be longer than 67108864 bytes.",
                        ConsoleLogEntry::Error));
   // A result longer than its source is fine below the limit: 1000 replacements of two bytes each
   // give 2000.
   EXPECT_EQ(std::string(2000, 'b'), call({ "strreplace", std::string(1000, 'a'), "a", "bb" }));
}

// A tagged string is byte 1, a number, a space and the text. getTag returns the number and detag
// what follows the space. Strings without the leading byte pass through both unchanged, and a tag
// without a space has no text.
TEST_F(ConsoleFunctions, TaggedStrings)
{
   // The byte is joined on separately because a hex escape takes in every hex digit after it;
   // written as one literal, the "12" would become part of the escape.
   const std::string tagged = std::string("\x01") + "12 Hello";
   expectCases({
      { { "getTag", tagged }, "12" },
      { { "detag", tagged }, "Hello" },
      { { "getTag", "plain" }, "plain" },
      { { "detag", "plain text" }, "plain text" },
      { { "detag", std::string("\x01") + "12" }, "" },
   });
}

// The function returns what is left after the token and stores the token in the variable named by
// the second argument. Called outside a script function, the plain name "t" ends up as the global
// $t.
TEST_F(ConsoleFunctions, NextTokenSetsTheNamedVariable)
{
   EXPECT_EQ("b", call({ "NextToken", "a,b", "t", "," }));
   EXPECT_EQ("a", std::string(Con::getVariableString("$t")));
}

// The arguments are joined without a separator, and the three functions differ in the level they
// log at.
TEST_F(ConsoleFunctions, OutputJoinsItsArguments)
{
   call({ "echo", "a", "b", "c" });
   EXPECT_TRUE(logged("abc"));
   call({ "warn", "careful" });
   EXPECT_TRUE(loggedAt("careful", ConsoleLogEntry::Warning));
   call({ "error", "bad", "!" });
   EXPECT_TRUE(loggedAt("bad!", ConsoleLogEntry::Error));
}

// Only the sign of the result is checked. "b" sorts after "B" by byte value, 98 against 66, while
// the version that ignores case puts "a" before "B".
TEST_F(ConsoleFunctions, StrcmpOrdersBytes)
{
   EXPECT_LT(std::stoi(call({ "strcmp", "abc", "abd" })), 0);
   EXPECT_GT(std::stoi(call({ "strcmp", "b", "B" })), 0);
   EXPECT_LT(std::stoi(call({ "stricmp", "a", "B" })), 0);
}

TEST_F(ConsoleFunctions, QuitWithErrorMessageRaisesAFatalAssertion)
{
   // Must exist before the call, since the assertion is raised during it. The message is searched
   // for within the recorded line, which may hold more than the text passed in.
   AssertRecorder recorder;
   call({ "quitWithErrorMessage", "out of cheese" });
   EXPECT_EQ(1, recorder.count);
   EXPECT_EQ(PlatformAssert::FatalISV, recorder.lastType);
   EXPECT_NE(std::string::npos, recorder.lastLine.find("out of cheese"));
}

// Newline, tab and quote each become two characters and turn back into one. Byte 0x10 has no
// letter of its own and is written as a hex escape.
TEST_F(ConsoleFunctions, EscapesRoundTrip)
{
   EXPECT_EQ("a\\nb\\t\\\"", call({ "expandEscape", "a\nb\t\"" }));
   EXPECT_EQ("a\nb\t\"", call({ "collapseEscape", "a\\nb\\t\\\"" }));
   EXPECT_EQ("\\x10", call({ "expandEscape", "\x10" }));
   // A leading colour code 0 gets byte 2 in front, so the result grows.
   EXPECT_EQ(std::string("\x02\x01") + "abc", call({ "collapseEscape", "\\c0abc" }));
}

// Inside a function the plain name "word" sets the local %word. Delimiters in front of the token
// are skipped, and so are those right after it: ",,ab,,c,d" gives the token "ab" and leaves "c,d".
TEST_F(ConsoleFunctions, NextTokenInsideAFunctionSetsALocal)
{
   EXPECT_EQ("ab|c,d", eval("function tok(%s) { %rest = nextToken(%s, \"word\", \",\"); return %word @ \"|\" @ %rest; }"
                            "return tok(\",,ab,,c,d\");"));
}

// An address that begins with a dash could be read as an option by a program started with it, so
// it is refused with an error that names it.
TEST_F(ConsoleFunctions, GotoWebPageRefusesWhatCouldPassForAnOption)
{
   call({ "gotoWebPage", "--help" });
   EXPECT_TRUE(loggedAt("gotoWebPage: refusing the address --help.", ConsoleLogEntry::Error));
}
