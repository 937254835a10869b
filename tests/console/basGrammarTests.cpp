/*
 * Runs short scripts through the console and compares their results as text, to pin down the
 * grammar used for .bas file names. The fixture's run passes a file name along with the script,
 * and its extension selects the grammar. Functions, packages and objects defined by one call are
 * used by later calls in the same test, so the order of those calls matters.
 */
#include "simTestFixture.h"
#include "testing/printCapture.h"

namespace
{
   class BasGrammarTest : public SimTest
   {
   protected:
      static std::string run(const std::string &text, const char *fileName = "test.bas")
      {
         // Returning a std::string makes EXPECT_EQ compare the characters of the result and not a
         // pointer.
         return Con::evaluateText(text.c_str(), false, fileName);
      }
   };
}

TEST_F(BasGrammarTest, BlocksCloseWithEndAndTerminatorsAreOptional)
{
   // The scripts put statements side by side with no semicolon between them. The names %remove and
   // %namespace begin with words of the language, yet must be read as whole variables. The do loop
   // steps through 2, 4 and 6, so it returns 6.
   struct Case
   {
      const char *script;
      const char *result;
   } cases[] = {
      {"%x = 1 if %x then return 1 end return 2", "1"},
      {"return 1;;;", "1"},
      {"%i = 0 while %i < 3 begin %i++ end return %i", "3"},
      {"%i = 0 while %i < 5 do %i += 2; end return %i", "6"},
      {"%t = 0 for %i = 0, %i < 4, %i++ do %t += %i end return %t", "6"},
      {"if 0 then return 1 else return 2 end", "2"},
      {"rem a comment\nreturn 7 // and another", "7"},
      {"%remove = 4 return %remove", "4"},
      {"return 1.5e-3 * 1000", "1.5"},
      {"return 2 <= 2", "1"},
      {"return true && false", "0"},
      {"switch 2 case 1: return \"one\" case 2: return \"two\" default: return \"none\" end", "two"},
      {"switch$ \"b\" case \"a\" or \"b\": return \"ab\" end", "ab"},
      {"%namespace = 3 return %namespace", "3"},
   };
   for (const Case &c : cases)
      EXPECT_EQ(run(c.script), c.result) << c.script;
}

TEST_F(BasGrammarTest, FunctionsObjectsAndPackages)
{
   // In the last line the first end closes the function and the second the package.
   run("function basTwice(%x) return %x * 2 end\n"
       "sub BasThing::name(%this) return \"thing\" end\n"
       "package BasPack function basTwice(%x) return %x * 3 end end");
   EXPECT_EQ(run("return basTwice(4)"), "8");
   // The package is switched off before the return, so its tripling version does not stay active
   // for later scripts.
   EXPECT_EQ(run("activatePackage(BasPack) %r = basTwice(4) deactivatePackage(BasPack) return %r"), "12");
   EXPECT_EQ(run("return BasThing::name(0)"), "thing");

   EXPECT_EQ(run("%o = new ScriptObject(basObject) value = 5; colour = \"red\" end return %o.value @ basObject.colour"),
             "5red");
   // The inner end closes the child and the outer one the set, which then counts the nested object
   // as its member.
   EXPECT_EQ(run("%s = new SimSet(basSet) new ScriptObject(basChild) end; end return %s.getCount()"), "1");
   EXPECT_EQ(run("%o = new ScriptObject(basEmpty) end return isObject(%o)"), "1");
}

TEST_F(BasGrammarTest, ShortCircuitsAsTheMainGrammarDoes)
{
   // The flag is a global so that the calling script can see it. Each result joins the value and
   // the flag: "10" means the expression gave 1 and basSide did not run.
   run("function basSide() $basSideRan = 1 return 1 end");
   EXPECT_EQ(run("$basSideRan = 0 %r = 0 && basSide() return %r @ $basSideRan"), "00");
   EXPECT_EQ(run("$basSideRan = 0 %r = 1 || basSide() return %r @ $basSideRan"), "10");
}

TEST_F(BasGrammarTest, FileNamesChooseTheGrammar)
{
   PrintCapture console;
   EXPECT_EQ(run("if (1) { return 5; }", "x.cs"), "5");
   EXPECT_EQ(run("if (1) { return 6; }", "x.gui"), "6");
   EXPECT_EQ(run("if (1) { return 7; }", "x.mis"), "7");
   EXPECT_TRUE(console.lines.empty() || !console.hasError("Syntax error"));

   // Clearing drops the captured lines, so an earlier message cannot satisfy the next check.
   console.clear();
   EXPECT_EQ(run("if (1) { return 5; }", "x.bas"), "");
   EXPECT_TRUE(console.hasError("x.bas Line: 1 - Syntax error."));
   console.clear();
   EXPECT_EQ(run("if 1 then\n return 5\n", "y.bas"), "");
   EXPECT_TRUE(console.hasError("y.bas Line: 3 - Syntax error."));
   EXPECT_FALSE(console.has(">>> Advanced script error report."));

   // ".5" is '.' then 5 here, and no statement starts that way.
   console.clear();
   run("return .5", "z.bas");
   EXPECT_TRUE(console.hasError("z.bas Line: 1 - Syntax error."));
   EXPECT_EQ(run("return .5;", "z.cs"), "0.5");
}
