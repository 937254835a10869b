// Namespaces: lookup along parents, links, shared lookup tables, packages.
#include "consoleTestEnvironment.h"
#include "console/consoleInternal.h"

#include <gtest/gtest.h>

namespace
{
   const char *callGlobal(const char *function)
   {
      // The argument count includes the function's own name, so a call without arguments passes 1.
      // Integer results come back as text, which is why the tests compare with "1" or "2".
      const char *argv[] = {function};
      return Con::executeCommand(1, argv);
   }
}

// The fixture has no TearDown: definitions and links made by a test are not undone here. Each test
// therefore uses names of its own, and a new one should do the same. Packages are deactivated by
// the tests that activate them.
class Namespaces : public testing::Test
{
protected:
   void SetUp() override { consoleTest::start(); }
   // Names are interned, so the tests can compare the stored names as pointers. Lookups take these
   // interned pointers too.
   InternedString name(const char *text) { return StringTable->insert(text); }

   // Defines function in (namespace, package) returning the digit `tag`.
   void define(const char *ns, const char *package, const char *function, S32 tag)
   {
      // A null namespace selects the global one and a null package the plain layer, so define(0,
      // 0, ...) makes an ordinary global function.
      Namespace *target = Namespace::find(ns ? name(ns) : 0, package ? name(package) : 0);
      // The tag indexes a table of four callbacks and must stay within 0 to 3.
      target->defineEngineFunction(name(function), tags[tag], "", 0, 0);
   }
   static IntCallback tags[4];
};

// The lambdas capture nothing, so they convert to plain function pointers. They ignore their
// arguments, which lets a test call them with nulls.
IntCallback Namespaces::tags[4] = {
   [](SimObject *, S32, const char **) -> S32 { return 0; },
   [](SimObject *, S32, const char **) -> S32 { return 1; },
   [](SimObject *, S32, const char **) -> S32 { return 2; },
   [](SimObject *, S32, const char **) -> S32 { return 3; },
};

TEST_F(Namespaces, ChildrenFindTheNearestDefinition)
{
   define("NsTestBase", 0, "speak", 1);
   define("NsTestBase", 0, "walk", 1);
   define("NsTestDerived", 0, "speak", 2);
   EXPECT_TRUE(Con::linkNamespacesByName("NsTestBase", "NsTestDerived"));
   Namespace *derived = Con::lookupNamespace("NsTestDerived");
   ASSERT_NE(derived->lookup(name("speak")), nullptr);
   // The entry's mNamespace shows which definition won: speak comes from the child itself, walk
   // from its parent.
   EXPECT_EQ(derived->lookup(name("speak"))->mNamespace, derived);
   EXPECT_EQ(derived->lookup(name("walk"))->mNamespace, Con::lookupNamespace("NsTestBase"));
   EXPECT_EQ(derived->lookup(name("fly")), nullptr);
}

TEST_F(Namespaces, ANamespaceWithoutEntriesSharesItsParentsTable)
{
   define("NsTestShareBase", 0, "run", 1);
   Con::linkNamespacesByName("NsTestShareBase", "NsTestShareEmpty");
   Namespace *empty = Con::lookupNamespace("NsTestShareEmpty");
   Namespace *base = Con::lookupNamespace("NsTestShareBase");
   ASSERT_NE(empty->lookup(name("run")), nullptr);
   // The child has no entries to add, so both namespaces point to one table instead of the child
   // holding a copy.
   EXPECT_EQ(empty->mHashTable, base->mHashTable);
}

TEST_F(Namespaces, RelinkingToAnotherParentIsRefused)
{
   consoleTest::Capture capture;
   EXPECT_TRUE(Con::linkNamespacesByName("NsTestParentA", "NsTestChild"));
   // Linking to the same parent again succeeds and is counted, so two unlinks are needed before
   // the child is free.
   EXPECT_TRUE(Con::linkNamespacesByName("NsTestParentA", "NsTestChild"));
   EXPECT_FALSE(Con::linkNamespacesByName("NsTestParentB", "NsTestChild"));
   EXPECT_TRUE(capture.contains(
      "Error: cannot change namespace parent linkage for NsTestChild from NsTestParentA to NsTestParentB."));
   // An unlink that names the wrong parent fails and does not use up one of the two links.
   EXPECT_FALSE(Con::unlinkNamespacesByName("NsTestParentB", "NsTestChild"));
   EXPECT_TRUE(capture.contains("Error, cannot unlink namespace parent linkage for NsTestChild for NsTestParentA."));
   EXPECT_TRUE(Con::unlinkNamespacesByName("NsTestParentA", "NsTestChild"));
   // The count has gone from 2 to 1 here, so the parent must still be set.
   EXPECT_NE(Con::lookupNamespace("NsTestChild")->mParent, nullptr);   // linked twice
   EXPECT_TRUE(Con::unlinkNamespacesByName("NsTestParentA", "NsTestChild"));
   EXPECT_EQ(Con::lookupNamespace("NsTestChild")->mParent, nullptr);
   EXPECT_FALSE(Con::linkNamespaces(0, Con::lookupNamespace("NsTestChild")));
}

TEST_F(Namespaces, LinksThatWouldCloseALoopAreRefused)
{
   consoleTest::Capture capture;
   EXPECT_TRUE(Con::linkNamespacesByName("NsTestLoopRoot", "NsTestLoopMiddle"));
   EXPECT_TRUE(Con::linkNamespacesByName("NsTestLoopMiddle", "NsTestLoopLeaf"));
   struct Link
   {
      const char *parent;
      const char *child;
   };
   // The root is offered its grandchild, its child and itself as parent. Accepting any of these
   // would make a walk along the parents endless.
   const Link loops[] = {
      {"NsTestLoopLeaf", "NsTestLoopRoot"},
      {"NsTestLoopMiddle", "NsTestLoopRoot"},
      {"NsTestLoopRoot", "NsTestLoopRoot"},
   };
   for (const Link &link : loops)
   {
      EXPECT_FALSE(Con::linkNamespacesByName(link.parent, link.child)) << link.parent;
      EXPECT_EQ(Con::lookupNamespace("NsTestLoopRoot")->mParent, nullptr) << link.parent;
   }
   EXPECT_TRUE(capture.contains("Error: cannot link namespace NsTestLoopRoot to NsTestLoopLeaf, which derives from it."));
   // Lookups along the chain still end.
   EXPECT_EQ(Con::lookupNamespace("NsTestLoopLeaf")->lookup(name("nsTestLoopNothing")), nullptr);
   // The refusals left the existing chain intact, so repeating a valid link is still accepted.
   EXPECT_TRUE(Con::linkNamespacesByName("NsTestLoopRoot", "NsTestLoopMiddle"));
}

TEST_F(Namespaces, LinkingAfterALookupTakesEffect)
{
   define("NsTestLateBase", 0, "late", 3);
   Namespace *child = Con::lookupNamespace("NsTestLateChild");
   // This miss has to come before the link. It makes the child answer once without a parent, so
   // the second lookup fails if linking leaves an outdated table in use.
   EXPECT_EQ(child->lookup(name("late")), nullptr);
   Con::linkNamespacesByName("NsTestLateBase", "NsTestLateChild");
   EXPECT_NE(child->lookup(name("late")), nullptr);
}

TEST_F(Namespaces, PackagesReplaceAndRestoreDefinitions)
{
   define(0, 0, "nsTestPkgFn", 1);
   define(0, "NsTestPkgA", "nsTestPkgFn", 2);
   define(0, "NsTestPkgB", "nsTestPkgFn", 3);
   define(0, "NsTestPkgB", "nsTestPkgOnlyB", 3);
   EXPECT_TRUE(Con::isPackage(name("NsTestPkgA")));
   EXPECT_FALSE(Con::isPackage(name("NsTestNotAPackage")));
   EXPECT_STREQ(callGlobal("nsTestPkgFn"), "1");

   Con::activatePackage(name("NsTestPkgA"));
   EXPECT_STREQ(callGlobal("nsTestPkgFn"), "2");
   // The replaced definition stays reachable below the package's layer.
   NamespaceEntry *entry = Namespace::global()->lookup(name("nsTestPkgFn"));
   ASSERT_NE(entry, nullptr);
   EXPECT_EQ(entry->mPackage, name("NsTestPkgA"));
   // While a package is active, the global namespace is its layer and the plain definitions sit in
   // the parent. An entry there has a null mPackage.
   ASSERT_NE(Namespace::global()->mParent, nullptr);
   NamespaceEntry *below = Namespace::global()->mParent->lookup(name("nsTestPkgFn"));
   ASSERT_NE(below, nullptr);
   EXPECT_EQ(below->mPackage, nullptr);

   Con::activatePackage(name("NsTestPkgA"));   // already active: nothing changes
   // Activating the package twice must not stack a second layer, so the count stays at 1.
   EXPECT_EQ(Package::getActiveCount(), 1u);

   Con::activatePackage(name("NsTestPkgB"));
   EXPECT_STREQ(callGlobal("nsTestPkgFn"), "3");
   EXPECT_STREQ(callGlobal("nsTestPkgOnlyB"), "3");

   // Deactivating A takes B, activated after it, away too.
   Con::deactivatePackage(name("NsTestPkgA"));
   EXPECT_EQ(Package::getActiveCount(), 0u);
   EXPECT_STREQ(callGlobal("nsTestPkgFn"), "1");
   consoleTest::Capture capture;
   // Only package B defined this function, so without B nothing lies beneath it: the call reports
   // an unknown command and returns empty text.
   EXPECT_STREQ(callGlobal("nsTestPkgOnlyB"), "");
   EXPECT_TRUE(capture.contains("nsTestPkgOnlyB: Unknown command."));
   // With the last package gone, the plain namespace is the global one again and has no parent.
   EXPECT_EQ(Namespace::global()->mParent, nullptr);
}

TEST_F(Namespaces, SuspendedPackagesComeBackInOrder)
{
   define(0, "NsTestSusA", "nsTestSusFn", 1);
   define(0, "NsTestSusB", "nsTestSusFn", 2);
   Con::activatePackage(name("NsTestSusA"));
   Con::activatePackage(name("NsTestSusB"));
   Con::suspendPackages();
   EXPECT_EQ(Package::getActiveCount(), 0u);
   // A definition made now lands in the plain namespace.
   define(0, 0, "nsTestSusFn", 3);
   Con::resumePackages();
   ASSERT_EQ(Package::getActiveCount(), 2u);
   // The order matters because the later package wins: B's 2 hides A's 1 and the plain 3. Had they
   // come back reversed, the call would give 1.
   EXPECT_EQ(Package::getActive(0), name("NsTestSusA"));
   EXPECT_EQ(Package::getActive(1), name("NsTestSusB"));
   EXPECT_STREQ(callGlobal("nsTestSusFn"), "2");
   // This removes A and also B, which was activated after it. The 3 that remains shows that the
   // definition made during the suspension went to the plain layer and not into a package.
   Con::deactivatePackage(name("NsTestSusA"));
   EXPECT_STREQ(callGlobal("nsTestSusFn"), "3");
}

TEST_F(Namespaces, PackagesOverMethodNamespaces)
{
   define("NsTestPkgClass", 0, "act", 1);
   define("NsTestPkgClass", "NsTestPkgM", "act", 2);
   // The namespace pointer is fetched once and stays usable while the package comes and goes. The
   // entry is looked up again after each change, since a different definition may answer.
   Namespace *ns = Con::lookupNamespace("NsTestPkgClass");
   EXPECT_EQ(ns->lookup(name("act"))->cb.mIntCallback(0, 0, 0), 1);
   Con::activatePackage(name("NsTestPkgM"));
   EXPECT_EQ(ns->lookup(name("act"))->cb.mIntCallback(0, 0, 0), 2);
   Con::deactivatePackage(name("NsTestPkgM"));
   EXPECT_EQ(ns->lookup(name("act"))->cb.mIntCallback(0, 0, 0), 1);
}

TEST_F(Namespaces, CompletionOverGlobalFunctions)
{
   // B is defined before A, so the results show alphabetical order and not the order of
   // definition.
   define(0, 0, "nsTestCompleteB", 1);
   define(0, 0, "nsTestCompleteA", 1);
   Namespace *global = Namespace::global();
   // Only the first 14 characters, nsTestComplete, have to match. Going forward from the bare
   // prefix gives A, and from A gives B; going backward from the bare prefix starts at the last
   // match, B.
   EXPECT_STREQ(global->completeName("nsTestComplete", 14, true), "nsTestCompleteA");
   EXPECT_STREQ(global->completeName("nsTestCompleteA", 14, true), "nsTestCompleteB");
   EXPECT_STREQ(global->completeName("nsTestComplete", 14, false), "nsTestCompleteB");
}

TEST_F(Namespaces, ScriptFunctionsSwitchPackages)
{
   define(0, 0, "nsTestScriptPkgFn", 1);
   define(0, "NsTestScriptPkg", "nsTestScriptPkgFn", 2);
   EXPECT_STREQ(Con::callFunction(2, "isPackage", "NsTestScriptPkg"), "1");
   EXPECT_STREQ(Con::callFunction(2, "isPackage", "NsTestNoSuchPkg"), "0");
   // The lower-case spelling must find the same package, so package names are matched without
   // regard to case.
   Con::callFunction(2, "activatePackage", "nstestscriptpkg");
   EXPECT_STREQ(callGlobal("nsTestScriptPkgFn"), "2");
   Con::callFunction(2, "deactivatePackage", "NsTestScriptPkg");
   EXPECT_STREQ(callGlobal("nsTestScriptPkgFn"), "1");
}

TEST_F(Namespaces, AScriptFunctionDefinedWithoutABlockRunsNothing)
{
   // The offset 7 has no code block to point into, so the entry must keep 0 instead. Calls then
   // run nothing, and "<" @ "" @ ">" gives "<>".
   Namespace::global()->defineScriptFunction(name("nsTestNoBlockFn"), nullptr, 7);
   EXPECT_EQ(Namespace::global()->lookup(name("nsTestNoBlockFn"))->mFunctionOffset, 0u);
   // A script's call of it, like the engine's, gives the empty text.
   EXPECT_STREQ(Con::evaluateText("return \"<\" @ nsTestNoBlockFn(1) @ \">\";"), "<>");
   EXPECT_STREQ(callGlobal("nsTestNoBlockFn"), "");
}

TEST_F(Namespaces, AnEngineDefinitionOverAScriptFunctionIsWhatAScriptCallRuns)
{
   Con::evaluateText("function nsTestReplacedFn(%a) { return %a + 5; }"
                     "function nsTestCallsReplaced() { return nsTestReplacedFn(1) @ \"/\" @ nsTestReplacedFn(2); }");
   // The calls' sites know their entry from here on.
   EXPECT_STREQ(Con::evaluateText("return nsTestCallsReplaced();"), "6/7");
   // The call sites compiled above already hold this entry, so redefining it must clear its script
   // offset, or they would go on running the old body. The engine callback ignores its argument,
   // hence 3 for both calls.
   define(0, 0, "nsTestReplacedFn", 3);
   NamespaceEntry *entry = Namespace::global()->lookup(name("nsTestReplacedFn"));
   EXPECT_EQ(entry->mFunctionOffset, 0u);
   EXPECT_STREQ(Con::evaluateText("return nsTestCallsReplaced();"), "3/3");
   // And a script definition over the engine's runs again.
   Con::evaluateText("function nsTestReplacedFn(%a) { return %a * 10; }");
   // The same two sites now reach the new body: 1 * 10 and 2 * 10.
   EXPECT_STREQ(Con::evaluateText("return nsTestCallsReplaced();"), "10/20");
}

TEST_F(Namespaces, BacktraceNamesEveryFrame)
{
   consoleTest::Capture capture;
   // A frame with no name still adds its arrow, which is why the expected text has two in a row. A
   // frame in the global namespace is printed without a prefix.
   gExecState.pushFrame(0, 0);
   gExecState.pushFrame(name("onAdd"), Con::lookupNamespace("NsTestTraceClass"));
   gExecState.pushFrame(name("nsTestTraceHelper"), Namespace::global());
   Con::callFunction(1, "backtrace");
   // The execution state is global, so each of the three pushes needs its pop, or the frames would
   // show up in later backtraces.
   gExecState.popFrame();
   gExecState.popFrame();
   gExecState.popFrame();
   EXPECT_TRUE(capture.contains("BackTrace: ->->NsTestTraceClass::onAdd->nsTestTraceHelper"));
}

TEST_F(Namespaces, PackageLimitIsReported)
{
   consoleTest::Capture capture;
   char text[32];
   for (U32 i = 0; i < Package::MaxActivePackages; i++)
   {
      strFormat(text, sizeof(text), "NsTestLimit%u", i);
      // These packages have no definitions; activation alone takes up a place.
      Con::activatePackage(name(text));
   }
   EXPECT_EQ(Package::getActiveCount(), U32(Package::MaxActivePackages));
   Con::activatePackage(name("NsTestLimitOneMore"));
   EXPECT_TRUE(capture.contains("ActivatePackage(NsTestLimitOneMore) failed - Max package limit reached: 512"));
   // Deactivating the first package also removes the 511 activated after it, so none stays active
   // for other tests.
   Con::deactivatePackage(name("NsTestLimit0"));
   EXPECT_EQ(Package::getActiveCount(), 0u);
}
