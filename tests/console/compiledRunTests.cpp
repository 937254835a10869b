/*
 * Checks that a script gives the same $result whether it is evaluated from source or compiled to a
 * file, read back and executed. Each case goes through both routes in one helper, and the test
 * compares the source result with a fixed text and the file result with the source result.
 */
#include "compilerTestSupport.h"
#include "simTestFixture.h"

namespace
{
   // Runs a text as the console evaluates it, then the same text compiled to
   // a file, read back and run; returns both values of $result.
   std::pair<std::string, std::string> runBothWays(const char* script)
   {
      // The console must be running before variables are set or code is executed.
      consoleTest::start();
      Con::setVariableString("$result", "");
      (new CodeBlock())->compileExec(intern("roundTrip/source.cs"), script, false, -1);
      std::string fromSource = Con::getVariableString("$result");

      // Clears the first run's value, so a second run that sets nothing cannot seem to agree.
      Con::setVariableString("$result", "");
      CodeBlock* block = readFile(compileToFile(script, "roundTrip/compiled.cs"), "roundTrip/compiled.cs");
      EXPECT_NE(nullptr, block) << script;
      if (block)
         block->exec(0, block->name, nullptr, 0, nullptr, false, nullptr, -1);
      return { fromSource, Con::getVariableString("$result") };
   }
}

class CompiledRun : public SimTest
{
};

TEST_F(CompiledRun, CompiledFileRunsLikeItsSource)
{
   struct Case { const char* script; const char* expected; };
   // In rtSum(5) the continue skips 2, leaving 0 + 2 + 6 + 8 = 16. The logical operators yield the
   // deciding operand, so 1 && 5 is 5 and 0 || 7 is 7. An indexed field joins name and index,
   // which makes list[2] readable as list2.
   const Case cases[] = {
      { "function rtAdd(%a, %b) { return %a + %b; } $result = rtAdd(2, 3.5);", "5.5" },
      { "function rtSum(%n) { %s = 0; for (%i = 0; %i < %n; %i++) { if (%i == 2) continue; %s += %i * 2; } return %s; }"
        "$result = rtSum(5);", "16" },
      { "$x = 7; $result = $x % 4 @ \"|\" @ ($x << 2) SPC ($x & 3) TAB (1 && 5) NL (0 || 7);",
        "3|28 3\t5\n7" },
      { "function rtKind(%v) { switch$ (%v) { case \"a\" or \"b\": return \"ab\"; case \"c\": return \"c\"; default: return \"other\"; } }"
        "$result = rtKind(\"b\") @ rtKind(\"c\") @ rtKind(\"z\");", "abcother" },
      { "$arr[1, 2] = \"cell\"; $i = 1; $result = $arr[$i, 2] @ ($i ? \"yes\" : \"no\") @ ~0 @ !\"\";", "cellyes-11" },
      { "%t = 0; while (%t < 10) { %t++; if (%t > 3) break; } do { %t -= 1; } while (%t > 0) $result = %t;", "0" },
      { "%o = new ScriptObject() { value = 41; list[2] = \"x\"; }; %o.value++; %o.list[2] = %o.list[2] @ \"y\";"
        "$result = %o.value @ \":\" @ %o.list2; %o.delete();", "42:xy" },
      { "package RtPack { function rtHello() { return \"packaged\"; } }; activatePackage(RtPack); $result = rtHello();"
        "deactivatePackage(RtPack);",
        "packaged" },
      { "function rtUnused(%a, %never) { return %a; } $result = rtUnused(\"kept\", 1) @ \"\\x41\";", "keptA" },
   };
   for (const Case& c : cases)
   {
      std::pair<std::string, std::string> results = runBothWays(c.script);
      // A wrong first value points at the language itself, a mismatch in the next check at the
      // file route.
      EXPECT_EQ(c.expected, results.first) << c.script;
      EXPECT_EQ(results.first, results.second) << c.script;
   }
}
