/*
 * Evaluates script text and compares the returned text, the console log and the interpreter's own
 * counters with what is expected. Many tests go through expectResults or the harness's eval; those
 * about breakpoints, frames and skipped calls drive a CodeBlock themselves, to choose its
 * arguments. Functions and $ variables outlive the eval that made them, so a test can define a
 * function in one eval and call it in the next. Trace, step limit, tag interner, debug hooks and
 * fast paths belong to the interpreter as a whole, and the tests that change them set them back at
 * their end.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "console/codeInterpreter.h"
#include "console/console.h"
#include "console/namespace.h"
#include "console/scriptExecState.h"
#include "console/scriptStringStack.h"
#include "scriptTestHarness.h"

namespace
{
   struct Case
   {
      const char* script;
      const char* expected;
   };
}

class Interpreter_ : public ScriptTest
{
protected:
   // Runs the cases in order, so functions and globals of one case are still there in the next.
   // Both number stacks must be empty after each script: a right answer alone would not show a
   // jump or a conversion that left an operand behind.
   void expectResults(const std::vector<Case>& cases)
   {
      for (const Case& c : cases)
      {
         EXPECT_EQ(c.expected, eval(c.script)) << c.script;
         EXPECT_EQ(0u, Interpreter::intStackDepth()) << c.script;
         EXPECT_EQ(0u, Interpreter::floatStackDepth()) << c.script;
      }
   }
};

TEST_F(Interpreter_, FloatArithmeticAndComparisons)
{
   // Results come back as text with six significant digits, so 1 / 3 is 0.333333 and 1000000 * 10
   // is 1e+07. Quoted digits are converted, since + adds numbers and does not join.
   expectResults({
      { "return 1 + 2;", "3" },
      { "return 7 - 10;", "-3" },
      { "return 2.5 * 4;", "10" },
      { "return 1 / 4;", "0.25" },
      { "return 1 / 3;", "0.333333" },
      { "return -(2 + 3);", "-5" },
      { "return 3 < 4;", "1" },
      { "return 4 < 3;", "0" },
      { "return 3 <= 3;", "1" },
      { "return 3 > 3;", "0" },
      { "return 3 >= 3;", "1" },
      { "return 3 == 3.0;", "1" },
      { "return 3 != 3;", "0" },
      { "return \"10\" + \"5\";", "15" },
      { "return 1000000 * 10;", "1e+07" },
   });
}

TEST_F(Interpreter_, IntegerOperations)
{
   // The remainder takes the sign of the left operand, a remainder by 0 is 0, and 1 << 64 is 0.
   // The last two would be undefined as plain C++ expressions, so the interpreter has to handle
   // them itself. Empty text counts as 0, which makes its negation 1.
   expectResults({
      { "return 7 % 3;", "1" },
      { "return -7 % 3;", "-1" },
      { "return 7 % 0;", "0" },
      { "return 6 & 3;", "2" },
      { "return 6 | 3;", "7" },
      { "return 6 ^ 3;", "5" },
      { "return 1 << 4;", "16" },
      { "return 256 >> 4;", "16" },
      { "return 1 << 64;", "0" },
      { "return ~0;", "-1" },
      { "return ~\"5\";", "-6" },
      { "return !0;", "1" },
      { "return !7;", "0" },
      { "return !0.0;", "1" },
      { "return !\"\";", "1" },
   });
}

TEST_F(Interpreter_, ShortCircuitKeepsTheDecidingValue)
{
   // The result is the operand that settled the matter, not a plain 0 or 1: 1 && 5 gives 5 and 3
   // || 7 gives 3. The variable $sideEffect stays 0 because the call of touch is jumped over.
   expectResults({
      { "return 1 && 5;", "5" },
      { "return 0 && 5;", "0" },
      { "return 0 || 7;", "7" },
      { "return 3 || 7;", "3" },
      { "$sideEffect = 0; function touch() { $sideEffect = 1; return 1; } %x = 0 && touch(); return $sideEffect;", "0" },
      { "return 1 ? \"yes\" : \"no\";", "yes" },
      { "return 0 ? \"yes\" : \"no\";", "no" },
   });
}

TEST_F(Interpreter_, ConditionalJumpsGoOnlyWhereTheirTestSays)
{
   // 2.5 goes down by 0.5, which floats hold exactly, so the first loop ends at 0 after five
   // rounds. A do loop tests after its body, so a start of 9 still runs once and gives 10. The
   // last case adds four kept values, 3 + 4 + 0 + 6 = 13.
   expectResults({
      // A float condition: the loop's entry test and its repeat test.
      { "%n = 0; %f = 2.5; while (%f) { %f = %f - 0.5; %n++; } return %n;", "5" },
      { "%n = 0; %f = 0.0; while (%f) { %n++; } return %n;", "0" },
      { "%f = 0.5; if (%f) return \"taken\"; return \"fell\";", "taken" },
      // An integer condition.
      { "%i = 0; while (%i < 3) %i++; return %i;", "3" },
      { "%i = 5; while (%i < 3) %i++; return %i;", "5" },
      { "%i = 0; do { %i++; } while (%i < 4) return %i;", "4" },
      { "%i = 9; do { %i++; } while (%i < 4) return %i;", "10" },
      // The kept value is the operand's; a fall-through drops it.
      { "return 2 && 0;", "0" },
      { "return 0 || 0;", "0" },
      { "return (1 && 3) + (0 || 4) + (0 && 9) + (6 || 9);", "13" },
   });
}

TEST_F(Interpreter_, StringOperations)
{
   // The $= comparison ignores case. The + binds tighter than @, so 1 @ 2 + 3 is 1 joined to 5.
   // Indexes are joined to the variable's name with an underscore for the comma, so $a[1, 2] is
   // $a1_2 and $b["k"] is $bk.
   expectResults({
      { "return \"a\" @ \"b\";", "ab" },
      { "return \"a\" SPC \"b\";", "a b" },
      { "return \"a\" TAB \"b\";", "a\tb" },
      { "return \"a\" NL \"b\";", "a\nb" },
      { "return \"ABC\" $= \"abc\";", "1" },
      { "return \"ABC\" !$= \"abc\";", "0" },
      { "return \"a\" $= \"b\";", "0" },
      { "return 1 @ 2 + 3;", "15" },
      { "$a[1, 2] = \"x\"; return $a1_2;", "x" },
      { "$b[\"k\"] = 4; $b[\"k\"] += 1; return $bk;", "5" },
   });
}

TEST_F(Interpreter_, ConversionsFollowTheLanguage)
{
   // Text is read as far as it forms a number, so 12abc counts as 12. The last case step by step:
   // 6 % 4 = 2, 2 << 3 = 16, 16 | 1 = 17, 17 ^ 3 = 18, 18 & 14 = 2, 2 >> 1 = 1.
   expectResults({
      // Text read as an integer keeps 32 unsigned bits; a variable holding -1
      // loads as -1.
      { "return (getWord(\"-1\", 0) | 0) > 0;", "1" },
      { "%v = \"-1\"; return (%v | 0) > 0;", "0" },
      { "%v = 3.7; return %v | 0;", "3" },
      { "%v = \"12abc\"; return %v + 1;", "13" },
      { "%v = 1.5; %v++; return %v;", "2.5" },
      { "%v = 10; %v -= 4; %v *= 2; %v /= 3; return %v;", "4" },
      { "%v = 6; %v %= 4; %v <<= 3; %v |= 1; %v ^= 3; %v &= 14; %v >>= 1; return %v;", "1" },
   });
}

TEST_F(Interpreter_, ControlFlow)
{
   // In the fourth case continue skips the odd values and 5 ends the loop, which leaves 0, 2 and
   // 4. A continue must still run the step of the for loop, or %i would stay at 1.
   expectResults({
      { "%s = 0; for (%i = 0; %i < 10; %i++) %s += %i; return %s;", "45" },
      { "%s = 0; %i = 0; while (%i < 5) { %s += %i; %i++; } return %s;", "10" },
      { "%i = 0; do { %i++; } while (%i < 3) return %i;", "3" },
      { "%s = \"\"; for (%i = 0; %i < 10; %i++) { if (%i == 5) break; if (%i % 2) continue; %s = %s @ %i; } return %s;", "024" },
      { "%n = 0; while (1) { %n++; if (%n > 3) break; } return %n;", "4" },
      { "if (0) %r = \"a\"; else if (1) %r = \"b\"; else %r = \"c\"; return %r;", "b" },
   });
}

TEST_F(Interpreter_, SwitchStatements)
{
   // The switch$ form compares text without case, so C matches "b" or "c". In the last case
   // count() is called again for each value tested, 1, 2 and 3, so $calls is 3 at the match and
   // the joined text is 33.
   expectResults({
      { "function pick(%x) { switch (%x) { case 1: return \"one\"; case 2 or 3: return \"few\"; default: return \"many\"; } }"
        "return pick(1) @ pick(3) @ pick(9);", "onefewmany" },
      { "function name(%x) { switch$ (%x) { case \"A\": return 1; case \"b\" or \"c\": return 2; } return 0; }"
        "return name(\"a\") @ name(\"C\") @ name(\"d\");", "120" },
      { "$calls = 0; function count() { $calls++; return 3; }"
        "switch (count()) { case 1: %r = 1; case 2: %r = 2; case 3: %r = 3; } return $calls @ %r;", "33" },
   });
}

TEST_F(Interpreter_, FunctionCallsBindArguments)
{
   // Missing arguments read as empty, extra ones are dropped, and a parameter with a $ name sets
   // that global. The fib case and the outer and inner pair need separate % variables for each
   // call.
   expectResults({
      { "function pair(%a, %b) { return %a @ \",\" @ %b; } return pair(1);", "1," },
      { "function pair2(%a, %b) { return %a @ \",\" @ %b; } return pair2(1, 2, 3);", "1,2" },
      { "function setsGlobal($g) { return 0; } setsGlobal(\"seen\"); return $g;", "seen" },
      { "function empty() { } return \"[\" @ empty() @ \"]\";", "[]" },
      // The body-less function sits after other code, so running its block
      // from the start would run that code.
      { "$ranFromStart = 0; $ranFromStart++; function later(%a) { } return later(5) @ $ranFromStart;", "1" },
      { "function fib(%n) { if (%n < 2) return %n; return fib(%n - 1) + fib(%n - 2); } return fib(15);", "610" },
      { "function outer() { %local = 1; inner(); return %local; } function inner() { %local = 2; } return outer();", "1" },
   });
}

TEST_F(Interpreter_, NumericArgumentsAndResultsKeepTheirTextForms)
{
   eval("function keep(%x) { return %x @ \"|\" @ (%x + 1) @ \"|\" @ strlen(%x); }");
   eval("function half(%x) { return %x / 2; }");
   // The function keep shows the argument, the argument plus 1 and the length of its text. 1000000
   // prints as 1e+06, five characters, and 1000001 rounds to the same six digits. In the last case
   // half returns -1, which is read back from text as the unsigned 4294967295 and shifted right by
   // one gives 2147483647.
   expectResults({
      { "return keep(3 - 1);", "2|3|1" },
      { "return keep(-7 * 1);", "-7|-6|2" },
      { "return keep(1000000 * 1);", "1e+06|1e+06|5" },
      { "return keep(-0 * 1);", "-0|1|2" },
      { "return keep(5 / 2);", "2.5|3.5|3" },
      { "return half(9) + half(half(12));", "7.5" },
      { "return half(3) @ \"x\";", "1.5x" },
      { "return (half(4) + 0) | 1;", "3" },
      { "return half(-2) >> 1;", "2147483647" },
   });
}

TEST_F(Interpreter_, NamespacesAndParentCalls)
{
   // Inside a package function Parent:: reaches the definition that the package covers. The first
   // greeting is stored before the package is deactivated; the second call then finds the plain
   // function again.
   expectResults({
      { "function Base::who() { return \"base\"; } function Derived::who() { return \"derived\"; }"
        "return Base::who() @ Derived::who();", "basederived" },
      { "function greet() { return \"hello\"; }"
        "package Loud { function greet() { return Parent::greet() @ \"!\"; } };"
        "activatePackage(Loud); %r = greet(); deactivatePackage(Loud); return %r @ greet();", "hello!hello" },
   });
   // Deactivating a package does not remove it, so it is still known by name.
   EXPECT_EQ("1", eval("return isPackage(Loud);"));
}

TEST_F(Interpreter_, FunctionDefinedWhilePackageActiveLandsWhereDeclared)
{
   eval("function pkgBase() { return \"base\"; }"
        "package Over { function pkgBase() { return \"over\"; } };"
        "activatePackage(Over);"
        "function plainLater() { return \"plain\"; }");
   EXPECT_EQ("over", eval("return pkgBase();"));
   // The function plainLater was declared outside the package block, so it has to survive this
   // step although Over was active when it was defined.
   eval("deactivatePackage(Over);");
   EXPECT_EQ("base", eval("return pkgBase();"));
   EXPECT_EQ("plain", eval("return plainLater();"));
}

TEST_F(Interpreter_, CallSiteKeepsTheEntryItFoundFirst)
{
   eval("function bound() { return \"first\"; }"
        "package Later { function bound() { return \"later\"; } };"
        "function callBound() { return bound(); }");
   // This first call binds the call site inside callBound, so it has to come before the package is
   // activated.
   EXPECT_EQ("first", eval("return callBound();"));
   eval("activatePackage(Later);");
   EXPECT_EQ("first", eval("return callBound();"));
   // Newly compiled text has a call site of its own, which looks the name up now and finds the
   // package's function.
   EXPECT_EQ("later", eval("return bound();"));
   eval("deactivatePackage(Later);");
}

TEST_F(Interpreter_, UnknownFunctionWarnsAndYieldsEmpty)
{
   EXPECT_EQ("[]", eval("return \"[\" @ noSuchFunction(1, 2) @ \"]\";"));
   EXPECT_TRUE(logged("<input> (1): Unable to find function noSuchFunction"));
   // The text assigned just before must not leak out as the result of the failed call.
   EXPECT_EQ("", eval("%x = \"stale\"; %y = noSuchFunction(); return %y;"));
   // Names are interned without case for the whole process, so the warning
   // spells a name as it was first seen: these two are this test's own.
   EXPECT_EQ("", eval("return Nowhere::unheardOf();"));
   EXPECT_TRUE(logged("<input> (1): Unable to find function Nowhere::unheardOf"));
}

TEST_F(Interpreter_, AnEngineFunctionCalledAfterScriptFunctionsGetsItsOwnName)
{
   // setWord names itself (its argv[0]) in the error of a result too long.
   eval("function argvFirst(%a) { return %a; }");
   // The script function runs first, so its name is the last one used for a call when setWord is
   // reached. Word 70000000 would need about that many separators, more than the limit of 64 *
   // 1024 * 1024 = 67108864 bytes. The refused call yields empty text, which leaves the bar alone.
   EXPECT_EQ("|", eval("function argvNames() { argvFirst(1); return setWord(\"a\", 70000000, \"b\") @ \"|\"; }"
                       "return argvNames();"));
   EXPECT_TRUE(logged("setWord(...): error, the result would be longer than 67108864 bytes."));
   EXPECT_EQ("2", eval("return argvFirst(2) @ setField(\"a\", 70000000, \"b\");"));
   EXPECT_TRUE(logged("setField(...): error, the result would be longer than 67108864 bytes."));
}

TEST_F(Interpreter_, WrongArgumentCountIsRefused)
{
   // The call is refused with two messages, the count and the usage text, and yields empty text.
   EXPECT_EQ("", eval("return strlen();"));
   EXPECT_TRUE(logged("<input> (1): ::strlen - wrong number of arguments."));
   EXPECT_TRUE(logged("<input> (1): usage: (string str)Calculate the length of a string in characters."));
   EXPECT_EQ("", eval("return strlen(\"a\", \"b\");"));
}

TEST_F(Interpreter_, AGroupMarkerCalledFromScriptGetsTheWrongCountWarnings)
{
   Con::markCommandGroup(nullptr, "InterpTestGroup", "Functions of an interpreter test.");
   std::string marker;
   // The test does not choose the function name of the marker, so it searches the global namespace
   // by group name to learn it.
   for (NamespaceEntry* e = Namespace::global()->mEntryList; e; e = e->mNext)
      if (e->mType == NamespaceEntry::GroupMarker && std::string(e->cb.mGroupName) == "InterpTestGroup")
         marker = e->mFunctionName;
   ASSERT_FALSE(marker.empty());

   EXPECT_EQ("[]", eval("return \"[\" @ " + marker + "() @ \"]\";"));
   const std::string wrongCount = "<input> (1): ::" + marker + " - wrong number of arguments.";
   const std::string usage = "<input> (1): usage: Functions of an interpreter test.";
   EXPECT_TRUE(loggedAt(wrongCount, ConsoleLogEntry::Warning));
   EXPECT_TRUE(loggedAt(usage, ConsoleLogEntry::Warning));
   // Level and type are separate things: the message has the level Warning but the type Script,
   // since a script's call led to it.
   EXPECT_EQ(ConsoleLogEntry::Script, typeOfLogged(wrongCount));
   EXPECT_EQ(ConsoleLogEntry::Script, typeOfLogged(usage));
   // The group is closed as a registration closes it, so the global
   // namespace's markers still pair up for the tests that follow.
   Con::markCommandGroup(nullptr, "InterpTestGroup", nullptr);
}

TEST_F(Interpreter_, VariableWarningsAreScriptMessages)
{
   // Switched on for a single eval, so that reads of unset variables elsewhere stay quiet.
   Con::setVariableBool("Con::warnUndefinedVariables", true);
   eval("return $interpTestNeverSet;");
   Con::setVariableBool("Con::warnUndefinedVariables", false);
   const std::string undefined = "Variable referenced before assignment: $interpTestNeverSet";
   EXPECT_TRUE(loggedAt(undefined, ConsoleLogEntry::Warning));
   EXPECT_EQ(ConsoleLogEntry::Script, typeOfLogged(undefined));

   // Selector 0 with no frame on the stack runs in the global scope.
   ASSERT_EQ(0u, gExecState.getFrameCount());
   CodeBlock* block = new CodeBlock();
   block->compileExec(nullptr, "%interpTestLocal = 1;", false, 0);
   const std::string local = "Accessing local variable in global scope... failed: %interpTestLocal";
   EXPECT_TRUE(loggedAt(local, ConsoleLogEntry::Warning));
   EXPECT_EQ(ConsoleLogEntry::Script, typeOfLogged(local));
}

TEST_F(Interpreter_, VoidResultUsedWarns)
{
   // The message names the running function, or the file at a top level
   // (none for evaluated text).
   eval("%x = echo(\"hi\");");
   EXPECT_TRUE(loggedAt("<input> (1): Call to echo in  uses result of void function call.", ConsoleLogEntry::Warning));
   eval("function voidUser() { return echo(\"hi\"); } voidUser();");
   EXPECT_TRUE(loggedAt("<input> (1): Call to echo in voidUser uses result of void function call.",
                        ConsoleLogEntry::Warning));
   // The log is emptied because the two warnings above contain the very text searched for below. A
   // call that stands as a statement drops its result and must not warn.
   clearLog();
   eval("echo(\"quiet\");");
   EXPECT_FALSE(loggedPart("uses result of void function call."));
}

TEST_F(Interpreter_, EngineResultsFeedNumericContexts)
{
   expectResults({
      { "return strlen(\"abcd\") * 2;", "8" },
      { "return strlen(\"abc\") + 0.5;", "3.5" },
      { "return getWordCount(\"a b\") == 2;", "1" },
      { "%n = strlen(\"xyz\"); return %n;", "3" },
      // Folded straight onto the integer stack, -1 stays -1; read back from
      // its text it would be 4294967295.
      { "return (strstr(\"abc\", \"z\") | 0) > 0;", "0" },
      { "return (getWord(strstr(\"abc\", \"z\"), 0) | 0) > 0;", "1" },
   });
}

TEST_F(Interpreter_, TraceLinesShowEntryAndExit)
{
   eval("function traced(%a, %b) { return %a + %b; }");
   // Trace is switched on after the definition and off right after the call, so the lines come
   // from this one call.
   Interpreter::setTrace(true);
   eval("traced(2, 3);");
   Interpreter::setTrace(false);
   // Printing indents traced lines by three blanks per frame: the caller's.
   EXPECT_TRUE(logged("   Entering traced(2, 3)"));
   EXPECT_TRUE(logged("   Leaving traced() - return 5"));
}

TEST_F(Interpreter_, RunawayRecursionStopsTheEvaluation)
{
   eval("function forever(%n) { return forever(%n + 1); }");
   // Reaching the limit ends the whole evaluation and not just the innermost call, so the result
   // is empty. The depth must then be back at 0 and the stop flag cleared, or the next eval could
   // not run normally.
   EXPECT_EQ("", eval("return forever(0);"));
   EXPECT_TRUE(loggedPart("script calls nested too deeply; evaluation stopped."));
   EXPECT_EQ(0u, Interpreter::callDepth());
   EXPECT_FALSE(Interpreter::isAborting());
   EXPECT_EQ("ok", eval("return \"ok\";"));
}

TEST_F(Interpreter_, StepLimitStopsEndlessLoops)
{
   Interpreter::setStepLimit(1000);
   EXPECT_EQ("", eval("while (1) { %x++; } return \"never\";"));
   EXPECT_TRUE(loggedPart("step limit reached; evaluation stopped."));
   // Set back to 0 because loops in later tests take far more than 1000 steps.
   Interpreter::setStepLimit(0);
   EXPECT_EQ("3", eval("return 1 + 2;"));
}

TEST_F(Interpreter_, StepLimitCountsTheJoinsOfLongTexts)
{
   // Two texts that grow together, one joined whole every round with a call
   // in between: without a cost for the joins the copying grows with the
   // cube of the rounds and the budget of jumps alone lets it run for
   // minutes before the text limit.
   const char *script = "%s = \"\"; for (%i = \"\"; 1; %i = %i) { %s = %s @ (%i = \"sw\" @ %i SPC getWord(\"a b c\", 1)); }"
                        " return \"never\";";
   // Each round adds four characters to %i, two in front and two behind, and then appends all of
   // %i to %s. After 100 rounds %i has 400 characters and %s has 4 * (1 + 2 + ... + 100) = 20200,
   // and each further round copies that much again.
   Interpreter::setStepLimit(20000);
   EXPECT_EQ("", eval(script));
   EXPECT_TRUE(loggedPart("step limit reached; evaluation stopped."));
   // Joins of short texts cost nothing more: a loop of 2000 taken jumps and
   // joins runs within a budget of 2100.
   Interpreter::setStepLimit(2100);
   EXPECT_EQ("2000", eval("%n = 0; %t = \"\"; while (%n < 2000) { %t = %t @ \"x\"; %n++; } return strlen(%t);"));
   Interpreter::setStepLimit(0);
}

TEST_F(Interpreter_, NumericStackOverflowStopsTheEvaluation)
{
   // A left-leaning chain keeps every operand on the stack until the end.
   std::string ints = "return 1";
   std::string floats = "return 1";
   for (int i = 0; i < 1100; i++)
   {
      ints += " | 1";
      floats += " + 1";
   }
   ints += ";";
   floats += ";";

   EXPECT_EQ("", eval(ints));
   EXPECT_TRUE(loggedPart("integer stack overflow; evaluation stopped."));
   // Stopping in the middle of the expression must also clear the operands already pushed, or they
   // would take room from the next evaluation.
   EXPECT_EQ(0u, Interpreter::intStackDepth());

   EXPECT_EQ("", eval(floats));
   EXPECT_TRUE(loggedPart("float stack overflow; evaluation stopped."));
   EXPECT_EQ(0u, Interpreter::floatStackDepth());

   EXPECT_EQ("ok", eval("return \"ok\";"));
}

TEST_F(Interpreter_, LongArgumentsSurviveTheCalledFunctionsScratchBuffers)
{
   // The first argument is longer than the room left below the arguments.
   const std::string longText(1500, 'x');
   eval("$longText = \"" + longText + "\";");
   // Replacing an empty text changes nothing, so the argument has to come back whole, all 1504
   // characters.
   EXPECT_EQ(longText + "tail", eval("return strreplace($longText @ \"tail\", \"\", \"\");"));
   // The same output is made twice, called from the engine here and from script below. The log is
   // emptied in between so that the second check cannot match the first line.
   call({ "echo", longText, "tail" });
   EXPECT_TRUE(logged(longText + "tail"));
   clearLog();
   eval("echo($longText, \"tail\");");
   EXPECT_TRUE(logged(longText + "tail"));
   // The result of strupr has to stay intact while getWord runs, since the two are joined
   // afterwards.
   EXPECT_EQ(std::string(1500, 'X') + "|y", eval("return strupr($longText) @ \"|\" @ getWord(\"x y\", 1);"));
}

TEST_F(Interpreter_, ALongLoopOfEngineCallsReusesTheStringStack)
{
   eval("function manyCalls(%s) { for (%i = 0; %i < 20000; %i++) %w = getWord(%s, 1) @ strupr(%s); return %w; }");
   const std::string text(200, 'a');
   // The stack never shrinks: an earlier test of the program may have grown it.
   const U32 before = gScriptStringStack.getBufferSize();
   // The text is a single word, so getWord(%s, 1) is empty and the result is the capitals alone.
   EXPECT_EQ(std::string(200, 'A'), eval("return manyCalls(\"" + text + "\");"));
   // 20000 rounds of 200 characters make 4000000 bytes, so a stack that kept the text of each
   // round would pass the bound of 1048576. If the buffer was already larger than that, the check
   // turns into one that it has not grown at all.
   EXPECT_LT(gScriptStringStack.getBufferSize(), before > (1u << 20) ? before + 1 : 1u << 20);
}

namespace
{
   std::vector<std::string> gTagged;

   // Keeps the text and numbers it from 41 upwards, so a literal handed over twice would get a
   // different tag the second time.
   U32 recordTag(const char* text)
   {
      gTagged.push_back(text);
      return U32(gTagged.size()) + 40;
   }
}

TEST_F(Interpreter_, TagLiteralsBecomeNetworkTagsOnce)
{
   gTagged.clear();
   Interpreter::setTagInterner(&recordTag);
   eval("function tagged() { return 'hello'; }");
   // The first run of the literal asks the interner and the second has to reuse the answer, which
   // shows as one recorded text and two equal results.
   const std::string first = eval("return tagged();");
   const std::string second = eval("return tagged();");
   Interpreter::setTagInterner(nullptr);

   ASSERT_EQ(1u, gTagged.size());
   EXPECT_EQ("hello", gTagged[0]);
   // The marker and the digits are separate literals because a hex escape takes in the hex digits
   // that follow it; written together they would be read as one character.
   EXPECT_EQ(std::string("\x01") + "41", first);
   EXPECT_EQ(first, second);
   EXPECT_EQ("41", call({ "getTag", first }));
}

TEST_F(Interpreter_, NoCallsRunSkipsDefinitionsCallsAndObjects)
{
   CodeBlock* block = new CodeBlock();
   // The argument true makes the run pass over the definition and the echo, while assignments and
   // arithmetic still work: $noCallsRan becomes 1 and 1 + 1 is returned.
   EXPECT_EQ("2", std::string(block->compileExec(nullptr, "function neverDefined() { return 1; } $noCallsRan = 1; echo(\"x\"); return 1 + 1;",
                                                 true, -1)));
   EXPECT_EQ("1", eval("return $noCallsRan;"));
   EXPECT_FALSE(logged("x"));
   EXPECT_FALSE(Con::isFunction("neverDefined"));
}

TEST_F(Interpreter_, FrameSelectorRunsTextInACallersFrame)
{
   // An engine function that evaluates text in the frame of the script that
   // called it, as the console's eval does.
   eval("function callerFrame() { %mine = \"inner\"; probeFrame(); return %mine; }");
   // The two numbers at the end are the least and the greatest argument count. They include the
   // function's own name, so 1 and 1 mean that probeFrame takes no arguments.
   Con::addCommand(nullptr, "probeFrame", [](SimObject*, S32, const char**) {
      CodeBlock* block = new CodeBlock();
      // Selector 0 picks the script frame on top, here that of callerFrame, so %mine is that
      // function's local variable. In a frame of its own the text would leave it as inner.
      block->compileExec(nullptr, "%mine = %mine @ \"+seen\";", false, 0);
   }, "probeFrame()", 1, 1);
   EXPECT_EQ("inner+seen", eval("return callerFrame();"));
}

namespace
{
   // Answers as a connected debugger and records what the interpreter reports: the frames opened
   // and closed, and the line of each stop.
   class RecordingHooks : public Interpreter::DebugHooks
   {
   public:
      bool isConnected() override { return true; }
      void pushStackFrame() override { pushes++; }
      void popStackFrame() override { pops++; }
      void executionStopped(CodeBlock*, U32 line) override { stops.push_back(line); }

      int pushes = 0;
      int pops = 0;
      std::vector<U32> stops;
   };
}

TEST_F(Interpreter_, BreakpointsStopAtTheirLineAndRunTheSavedInstruction)
{
   RecordingHooks hooks;
   Interpreter::setDebugHooks(&hooks);
   CodeBlock* block = new CodeBlock();
   // The test holds the block so that it is still there after exec, and lets it go at the end.
   // Compiling and running are separate calls because the breakpoint has to be set in between.
   block->acquire();
   ASSERT_TRUE(block->compileText(StringTable->insert("debugged.cs"), "$bp = 1;\n$bp = $bp + 1;\n$bp = $bp * 10;\nreturn $bp;\n"));
   EXPECT_TRUE(block->setBreakAtLine(2));
   EXPECT_EQ("20", std::string(block->exec(0, nullptr, nullptr, 0, nullptr, false, nullptr, -1)));
   Interpreter::setDebugHooks(nullptr);
   block->release();

   ASSERT_EQ(1u, hooks.stops.size());
   EXPECT_EQ(2u, hooks.stops[0]);
   // The frame of top-level text is reported too, with one push matched by one pop.
   EXPECT_EQ(1, hooks.pushes);
   EXPECT_EQ(1, hooks.pops);
}

TEST_F(Interpreter_, ATextThatDoublesItselfStopsAtTheLimit)
{
   // Forty doublings of one character would make 2 to the power of 40, about 1.1e12 characters, so
   // the limit has to act long before the loop ends.
   EXPECT_EQ("", eval("%s = \"x\"; for (%i = 0; %i < 40; %i++) %s = %s @ %s; return \"never\";"));
   EXPECT_TRUE(loggedPart("text longer than the script limit; evaluation stopped."));
   EXPECT_EQ("ok", eval("return \"ok\";"));
}

TEST_F(Interpreter_, AppendingToAVariableKeepsEveryShapeRight)
{
   // The parts of a join are read from left to right, so the old text of %s is taken before a
   // later part changes it: %s @ (%s = "q") gives abq. A part that reads %s after such a change
   // sees the new value, as in ab75. An append that extends the variable's own text in place has
   // to respect both. In the case of 300 rounds %s gets 1 + 2 + ... + 300 = 45150 characters.
   const std::vector<Case> cases = {
      { "%s = \"\"; for (%i = 0; %i < 40; %i++) %s = %s @ (%i % 10); return %s;", "0123456789012345678901234567890123456789" },
      { "%s = \"a\"; %s = %s SPC \"b\"; %s = %s TAB \"c\"; %s = %s NL \"d\"; return %s;", "a b\tc\nd" },
      { "%s = \"ab\"; %s = \"x\" @ %s; return %s;", "xab" },
      { "%s = \"ab\"; %t = %s @ \"c\"; return %s @ \"|\" @ %t;", "ab|abc" },
      { "%s = \"ab\"; %s = %s @ %s; return %s;", "abab" },
      { "%s = \"ab\"; %s = %s @ (%s = \"q\"); return %s;", "abq" },
      // The appended part changes the variable itself before the store.
      { "function clobber() { $g = \"zzzz\"; return \"!\"; } $g = \"ab\"; $g = $g @ clobber(); return $g;", "ab!" },
      { "$g = \"abc\"; $g = $g @ strlen($g); return $g;", "abc3" },
      { "%s = \"ab\"; %s = (%s $= \"ab\") @ %s; return %s;", "1ab" },
      { "%n = 5; %n = %n @ \"0\"; return %n + 1;", "51" },
      // The appended part loads and stores other variables, fields and
      // calls, or changes the variable through eval.
      { "%s = \"ab\"; %i = \"c\"; %s = %s @ (%i = %i @ \"d\"); return %s @ \"|\" @ %i;", "abcd|cd" },
      { "%s = \"ab\"; %s = %s @ (%t = \"x\") @ (%s = \"q\"); return %s;", "abxq" },
      { "%s = \"ab\"; %s = %s @ (%s = \"q\") @ \"r\"; return %s;", "abqr" },
      { "%s = \"ab\"; %s = %s @ eval(\"%s = 5;\"); return %s;", "ab" },
      { "%s = \"ab\"; %s = %s @ eval(\"%s = 5; return 7;\") @ %s; return %s;", "ab75" },
      { "%s = 7; %i = 1; %s = %s @ (%i = %i + 1) @ %s; return %s;", "727" },
      { "%s = \"\"; %i = \"\"; for (%k = 0; %k < 300; %k++) %s = %s @ (%i = %i @ \"x\"); return strlen(%s) SPC strlen(%i);", "45150 300" },
      // Chains of appends, with numbers, arrays, the variable itself and
      // nested chains among the parts, and parts that change the variable.
      { "function none(%a) { %k = 1; } function left(%x) { %q = \"ab\" @ %x; none(%x - 1); return; }"
        "function below(%x) { %r = \"[\" @ left(%x) @ \"]\"; none(%x + 1); %r = %r @ left(%x); %q = \"long\"; none(%x * 2); return %r; }"
        "return below(5);", "[]" },
      { "function nothing(%o, %x) { %o = %x * 3; return; } %r = \"[ab]\"; %p = 4; %r = %r @ nothing(%p, %p); return %r;", "[ab]" },
      { "function nothing(%o, %x) { %o = %x * 3; return; } %r = \"[ab]\"; %p = \"q\"; %r = %r @ nothing(%p, %p); return %r;", "[ab]" },
      { "function some(%o, %x) { return %x; } %r = \"[ab]\"; %p = \"q\"; %r = %r @ some(%p, %p) @ \"z\"; return %r;", "[ab]qz" },
      { "%s = \"a\"; for (%i = 0; %i < 5; %i++) %s = %s @ \"x\" @ %i; return %s;", "ax0x1x2x3x4" },
      { "%s = \"a\"; %i = 2; %s = %s SPC %i TAB \"y\" NL %i @ \"z\"; return %s;", "a 2\ty\n2z" },
      { "%s = \"ab\"; %s = %s @ \"-\" @ %s @ \"-\" @ %s; return %s;", "ab-ab-ab" },
      { "%s = \"a\"; %t = \"b\"; %s = %s @ (%t @ \"c\" @ %t) @ \"d\"; return %s;", "abcbd" },
      { "%a[1] = \"q\"; %s = \"a\"; %s = %s @ %a[1] @ \"!\" @ %a[1]; return %s;", "aq!q" },
      { "function clobber() { $g = \"zzzz\"; return \"!\"; } $g = \"ab\"; $g = $g @ \"c\" @ clobber() @ \"d\"; return $g;", "abc!d" },
      { "%s = \"ab\"; %s = %s @ \"c\" @ (%s = \"q\") @ \"r\"; return %s;", "abcqr" },
      { "%s = \"ab\"; %s = %s @ \"c\" @ eval(\"%s = 5;\") @ %s; return %s;", "abc5" },
      { "%s = \"ab\"; %t = %s @ \"x\"; %s = \"lit\" @ %t @ \"y\"; return %s;", "litabxy" },
      { "%s = \"ab\"; %s = %s @ \"c\"; %t = %s @ \"d\" @ \"e\"; return %s @ \"|\" @ %t;", "abc|abcde" },
   };
   // The fast paths must give the same results as the plain ones, so the whole list runs once with
   // them and once without. The scripts set their variables afresh, which lets the second pass
   // start from the same state.
   for (bool fast : { true, false })
   {
      Interpreter::setFastPaths(fast);
      expectResults(cases);
   }
   Interpreter::setFastPaths(true);
   // The % binds tighter than @, so a round appends ab and one digit, which is 3 characters and
   // 3000 after 1000 rounds.
   EXPECT_EQ("3000", eval("%s = \"\"; for (%i = 0; %i < 1000; %i++) %s = %s @ \"ab\" @ %i % 10; return strlen(%s);"));
   // A long text grown by appends reads back whole.
   EXPECT_EQ("4000", eval("%s = \"\"; for (%i = 0; %i < 1000; %i++) %s = %s @ \"abcd\"; return strlen(%s);"));
}

TEST_F(Interpreter_, ABreakpointOnALineOfTwoStatementsStopsOnce)
{
   RecordingHooks hooks;
   Interpreter::setDebugHooks(&hooks);
   CodeBlock* block = new CodeBlock();
   block->acquire();
   ASSERT_TRUE(block->compileText(StringTable->insert("twoOnALine.cs"), "$first = 1; $second = $first + 1;\nreturn $second;\n"));
   EXPECT_TRUE(block->setBreakAtLine(1));
   EXPECT_EQ("2", std::string(block->exec(0, nullptr, nullptr, 0, nullptr, false, nullptr, -1)));
   Interpreter::setDebugHooks(nullptr);
   block->release();
   ASSERT_EQ(1u, hooks.stops.size());
   EXPECT_EQ(1u, hooks.stops[0]);
}
