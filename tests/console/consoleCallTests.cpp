// Registration of engine functions and calls by name: argument counts, the
// wrong-count and unknown-command messages, result forms, groups, methods.
#include "consoleTestEnvironment.h"
#include "console/consoleInternal.h"

#include <gtest/gtest.h>

namespace
{
   // Counts the bodies that ran, so that a refused call can be told from an accepted one. SetUp
   // zeroes it, and tests that call in a loop zero it again for each case.
   S32 gRuns = 0;
   // The object text setName last received. It is copied into a string, so it can still be read
   // after the call has returned.
   std::string gSeenObjectText;
}

ConsoleFunction(callTestRange, void, 2, 3, "callTestRange(a [, b])")
{
   gRuns++;
}

// A maximum of 0 means no upper limit: argc 12 runs, while argc 1 is still below the minimum of 2.
ConsoleFunction(callTestAtLeastTwo, void, 2, 0, "callTestAtLeastTwo(text [, ...])")
{
   gRuns++;
}

ConsoleFunction(callTestInt, S32, 1, 1, "")
{
   return -17;
}

ConsoleFunction(callTestFloat, F32, 1, 1, "")
{
   return 2.5f;
}

ConsoleFunction(callTestBool, bool, 1, 1, "")
{
   return true;
}

ConsoleFunction(callTestString, const char *, 2, 2, "")
{
   // The result is read after this function has returned, so it needs a return buffer of the
   // console; a local array would be gone by then.
   char *buffer = Con::allocReturnBuffer(64);
   strFormat(buffer, 64, "<%s>", argv[1]);
   return buffer;
}

// The counts take in the method name and the object, so 3 means one real argument. Callers leave
// argv[1] empty, and the body finds the object's id text there.
ConsoleNamespaceFunction(CallTestClass, setName, void, 3, 3, "obj.setName(newName)")
{
   gRuns++;
   gSeenObjectText = argv[1];
}

// Shares its name with the method above but leaves gRuns alone, so the result 99 and the counter
// show which of the two ran.
ConsoleFunction(setName, S32, 1, 1, "")
{
   return 99;
}

// A method that calls another method on the way: the outer object text must
// survive the nested call.
ConsoleNamespaceFunction(CallTestClass, nested, const char *, 2, 2, "obj.nested()")
{
   const char *innerArgv[3] = {"setName", "", "x"};
   // The inner call runs for id 7 and leaves "7" in gSeenObjectText. Called for object 42, this
   // method must still read "42" in argv[1] afterwards, which gives "42/7".
   Con::executeInNamespace(0, 7, Con::lookupNamespace("CallTestClass"), 3, innerArgv);
   char *buffer = Con::allocReturnBuffer(64);
   strFormat(buffer, 64, "%s/%s", argv[1], gSeenObjectText.c_str());
   return buffer;
}

// Registers six entries in written order: outer begin, function, inner begin, function, inner end,
// outer end. The group test below checks this very sequence, so moving a line here changes its
// tables.
ConsoleFunctionGroupBegin(CallTestOuter, "outer description");
ConsoleFunction(callTestInOuter, void, 1, 1, "")
{
}
ConsoleFunctionGroupBegin(CallTestInner, "inner description");
ConsoleFunction(callTestInInner, void, 1, 1, "")
{
}
ConsoleFunctionGroupEnd(CallTestInner);
ConsoleFunctionGroupEnd(CallTestOuter);

class ConsoleCall : public testing::Test
{
protected:
   void SetUp() override
   {
      consoleTest::start();
      gRuns = 0;
   }
};

struct CountCase
{
   const char *function;
   S32 argc;
   bool runs;
};

TEST_F(ConsoleCall, ArgumentCountsIncludeTheNameAndZeroMeansNoLimit)
{
   const CountCase cases[] = {
      {"callTestRange", 1, false},      {"callTestRange", 2, true},       {"callTestRange", 3, true},
      {"callTestRange", 4, false},      {"callTestAtLeastTwo", 1, false}, {"callTestAtLeastTwo", 2, true},
      {"callTestAtLeastTwo", 12, true},
   };
   const char *argv[12] = {0, "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k"};
   for (const CountCase &c : cases)
   {
      consoleTest::Capture capture;
      gRuns = 0;
      argv[0] = c.function;
      Con::executeCommand(c.argc, argv);
      EXPECT_EQ(gRuns, c.runs ? 1 : 0) << c.function << " argc " << c.argc;
      if (!c.runs)
      {
         ASSERT_EQ(capture.printed().size(), 2u);
         EXPECT_EQ(capture.printed()[0].text, std::string("::") + c.function + " - wrong number of arguments.");
         EXPECT_EQ(capture.printed()[0].level, ConsoleLogEntry::Warning);
         EXPECT_EQ(capture.printed()[1].text.substr(0, 7), "usage: ");
      }
      else
         EXPECT_TRUE(capture.printed().empty());
   }
}

TEST_F(ConsoleCall, UnknownCommandWarnsAndYieldsEmptyText)
{
   consoleTest::Capture capture;
   const char *argv[] = {"callTestNoSuchFunction"};
   EXPECT_STREQ(Con::executeCommand(1, argv), "");
   ASSERT_EQ(capture.printed().size(), 1u);
   EXPECT_EQ(capture.printed()[0].text, "callTestNoSuchFunction: Unknown command.");
   ConsoleLogEntry *entries;
   U32 count;
   Con::lockLogBuffer(entries, count);
   Con::unlockLogBuffer();
   // count is unsigned, so count - 1 would wrap on an empty log; the assertion ends the test
   // before that.
   ASSERT_GT(count, 0u);
   EXPECT_EQ(entries[count - 1].mType, ConsoleLogEntry::Script);
}

TEST_F(ConsoleCall, ResultsAreFormattedByKind)
{
   EXPECT_STREQ(Con::callFunction(1, "callTestInt"), "-17");
   EXPECT_STREQ(Con::callFunction(1, "callTestFloat"), "2.5");
   EXPECT_STREQ(Con::callFunction(1, "callTestBool"), "1");
   EXPECT_STREQ(Con::callFunction(2, "callTestString", "hi"), "<hi>");
   EXPECT_STREQ(Con::callFunction(2, "callTestRange", "x"), "");
   EXPECT_TRUE(Con::isFunction("callTestInt"));
   EXPECT_FALSE(Con::isFunction("callTestNeverInterned"));
}

TEST_F(ConsoleCall, MethodCountsIncludeTheObject)
{
   Namespace *ns = Con::lookupNamespace("CallTestClass");
   // One below, at and one above the accepted count of 3. The array holds four entries, enough for
   // the last pass.
   for (S32 argc = 2; argc <= 4; argc++)
   {
      consoleTest::Capture capture;
      gRuns = 0;
      const char *argv[] = {"setName", "", "new", "extra"};
      Con::executeInNamespace(0, 42, ns, argc, argv);
      EXPECT_EQ(gRuns, argc == 3 ? 1 : 0);
      if (argc != 3)
      {
         ASSERT_EQ(capture.printed().size(), 2u);
         EXPECT_EQ(capture.printed()[0].text, "CallTestClass::setName - wrong number of arguments.");
         EXPECT_EQ(capture.printed()[1].text, "usage: obj.setName(newName)");
      }
      else
         EXPECT_EQ(gSeenObjectText, "42");
   }
}

TEST_F(ConsoleCall, GlobalFunctionAndMethodOfOneNameCoexist)
{
   EXPECT_STREQ(Con::callFunction(1, "setName"), "99");
   const char *argv[] = {"setName", "", "n"};
   Con::executeInNamespace(0, 5, Con::lookupNamespace("CallTestClass"), 3, argv);
   EXPECT_EQ(gRuns, 1);
}

TEST_F(ConsoleCall, NestedMethodCallsKeepTheirOwnObjectText)
{
   const char *argv[] = {"nested", ""};
   const char *result = Con::executeInNamespace(0, 42, Con::lookupNamespace("CallTestClass"), 2, argv);
   EXPECT_STREQ(result, "42/7");
}

TEST_F(ConsoleCall, MethodOfAnObjectWithoutNamespaceWarns)
{
   consoleTest::Capture capture;
   const char *argv[] = {"anything", ""};
   EXPECT_STREQ(Con::executeInNamespace(0, 12, 0, 2, argv), "");
   EXPECT_TRUE(capture.contains("Con::execute - 12 has no namespace: anything"));
}

TEST_F(ConsoleCall, UnknownMethodIsSilent)
{
   consoleTest::Capture capture;
   const char *argv[] = {"callTestNoSuchMethod", ""};
   // An unknown method gives the same empty text as an unknown command, but without its warning.
   EXPECT_STREQ(Con::executeInNamespace(0, 12, Con::lookupNamespace("CallTestClass"), 2, argv), "");
   EXPECT_TRUE(capture.printed().empty());
}

TEST_F(ConsoleCall, RegisteringAgainReplacesTheEntry)
{
   Con::addCommand(0, "callTestReplaced", [](SimObject *, S32, const char **) -> S32 { return 1; }, "", 1, 1);
   Con::addCommand(0, "callTestReplaced", [](SimObject *, S32, const char **) -> S32 { return 2; }, "", 1, 1);
   EXPECT_STREQ(Con::callFunction(1, "callTestReplaced"), "2");
}

TEST_F(ConsoleCall, GroupMarkersFollowStaticOrderAndCloseWithTheLastDescription)
{
   // Entries of the global namespace are in the order of static construction.
   std::vector<NamespaceEntry *> ours;
   for (NamespaceEntry *e = Namespace::global()->mEntryList; e; e = e->mNext)
   {
      std::string name = e->mFunctionName;
      // rfind with position 0 is a prefix test. Marker names start with the group name and an
      // underscore; the two functions are matched whole.
      if (name.rfind("CallTestOuter_", 0) == 0 || name.rfind("CallTestInner_", 0) == 0 ||
          name == "callTestInOuter" || name == "callTestInInner")
         ours.push_back(e);
   }
   ASSERT_EQ(ours.size(), 6u);
   const char *groups[] = {"CallTestOuter", 0, "CallTestInner", 0, "CallTestInner", "CallTestOuter"};
   // Both end markers carry the inner description, as that was the last one given before them,
   // even though the final marker closes the outer group.
   const char *usages[] = {"outer description", 0, "inner description", 0, "inner description", "inner description"};
   for (U32 i = 0; i < 6; i++)
   {
      if (!groups[i])
      {
         EXPECT_EQ(ours[i]->mType, NamespaceEntry::VoidCallbackType);
         continue;
      }
      EXPECT_EQ(ours[i]->mType, NamespaceEntry::GroupMarker);
      EXPECT_STREQ(ours[i]->cb.mGroupName, groups[i]);
      EXPECT_STREQ(ours[i]->mUsage, usages[i]);
      // No count fits between -1 and -2: an argc of 1 passes the minimum but exceeds the maximum,
      // so a marker cannot be run as a function.
      EXPECT_EQ(ours[i]->mMinArgs, -1);
      EXPECT_EQ(ours[i]->mMaxArgs, -2);
   }
}

TEST_F(ConsoleCall, AGroupMarkerCalledByNameFailsTheCountCheck)
{
   consoleTest::Capture capture;
   // Takes the first marker in the list, whichever group it belongs to, and stops there; that is
   // why the expected text is built from the entry, with a null usage shown as empty.
   for (NamespaceEntry *e = Namespace::global()->mEntryList; e; e = e->mNext)
      if (e->mType == NamespaceEntry::GroupMarker)
      {
         const char *argv[] = {e->mFunctionName};
         EXPECT_STREQ(Con::executeCommand(1, argv), "");
         ASSERT_EQ(capture.printed().size(), 2u);
         EXPECT_EQ(capture.printed()[0].text, std::string("::") + e->mFunctionName + " - wrong number of arguments.");
         EXPECT_EQ(capture.printed()[1].text, std::string("usage: ") + (e->mUsage ? e->mUsage : ""));
         break;
      }
}

TEST_F(ConsoleCall, GrammarsAreChosenByExtensionWithoutCase)
{
   ScriptParserInfo *standard = Con::findScriptParser(0);
   ASSERT_NE(standard, nullptr);
   EXPECT_STREQ(standard->extension, "cs");
   EXPECT_EQ(Con::findScriptParser("main"), standard);
   // The dot belongs to the directory, so "v2/main" must not count as an extension.
   EXPECT_EQ(Con::findScriptParser("dir.v2/main"), standard);
   EXPECT_TRUE(Con::addScriptParser("tst", 0, 0, 0, 0, 0, false));
   ScriptParserInfo *test = Con::findScriptParser("game/levels/one.TST");
   ASSERT_NE(test, nullptr);
   EXPECT_STREQ(test->extension, "tst");
   // This extension gets the standard grammar, even with a second parser present.
   EXPECT_EQ(Con::findScriptParser("game/main.gui"), standard);
}
