/*
 * Compiles small scripts and judges the parser by the code words, the console output and whether a
 * compile yields anything at all. Precedence is tested by comparing the code of a bare expression
 * with that of its bracketed form. Errors are read back from a console capture and from the script
 * variables $ScriptError and $ScriptErrorHash, which outlive a compile, so the tests that compare
 * the text clear it first. Further tests list texts that must be refused or accepted and push
 * nesting to its limits.
 */
#include "compilerTestSupport.h"
#include "console/ast.h"

using namespace Compiler;

namespace
{
   // Turns a script into its code words for comparison. A script that does not compile is reported
   // here with its text, since otherwise two failing scripts could yield equal results and hide
   // the error.
   std::vector<CodeWord> codeOf(const std::string& script)
   {
      CompiledText compiled(script.c_str());
      EXPECT_TRUE(compiled.compiled) << script;
      return compiled.words();
   }
}

TEST(ScriptParser, OperatorPrecedenceAndGrouping)
{
   struct Case { const char* expression; const char* grouped; };
   // Each pair holds a bare expression and the same one with its grouping spelled out. The rows
   // climb from the loosest operators to the tightest, so a changed precedence shows up in the row
   // where two neighbouring levels meet.
   const Case cases[] = {
      { "%a ? %b : %c ? %d : %e", "(%a ? %b : %c) ? %d : %e" },
      { "%a || %b && %c", "%a || (%b && %c)" },
      { "%a && %b | %c", "%a && (%b | %c)" },
      { "%a | %b ^ %c", "%a | (%b ^ %c)" },
      { "%a ^ %b & %c", "%a ^ (%b & %c)" },
      { "%a & %b == %c", "%a & (%b == %c)" },
      { "%a != %b <= %c", "%a != (%b <= %c)" },
      { "%a > %b @ %c", "%a > (%b @ %c)" },
      { "%a $= %b SPC %c", "(%a $= %b) SPC %c" },
      { "%a NL %b !$= %c", "(%a NL %b) !$= %c" },
      { "%a TAB %b >> %c", "%a TAB (%b >> %c)" },
      { "%a << %b - %c", "%a << (%b - %c)" },
      { "%a + %b * %c", "%a + (%b * %c)" },
      { "%a - %b - %c", "(%a - %b) - %c" },
      { "%a / %b % %c", "(%a / %b) % %c" },
      { "-%a * %b", "(-%a) * %b" },
      { "!%a + ~%b", "(!%a) + (~%b)" },
      { "-%a.b", "-(%a.b)" },
      { "!%a.f(1)", "!(%a.f(1))" },
      { "%a = %b = 1", "%a = (%b = 1)" },
      { "%o.x = %p.y += 2", "%o.x = (%p.y += 2)" },
   };
   // Brackets only steer the parser and leave no trace in the code, so both forms must give
   // identical words. Assigning to %r makes the expression a full statement.
   for (const Case& c : cases)
      EXPECT_EQ(codeOf(std::string("%r = ") + c.grouped + ";"),
                codeOf(std::string("%r = ") + c.expression + ";")) << c.expression;

   // The comparison does tell groupings apart.
   EXPECT_NE(codeOf("%r = %a - (%b - %c);"), codeOf("%r = %a - %b - %c;"));
}

TEST(ScriptParser, SyntaxErrorsAreReportedWithContext)
{
   ConsoleCapture console;
   Con::setVariableString("$ScriptError", "");
   EXPECT_TRUE(compileToFile("%a = ;\n%b = 1;").empty());
   EXPECT_TRUE(console.has("test.cs Line: 1 - parse error"));
   EXPECT_TRUE(console.has(">>> Advanced script error report.  Line 1."));
   EXPECT_TRUE(console.has(">>> Some error context, with ## on sides of error halt:"));
   // The scanner had read the first line when the error showed.
   EXPECT_TRUE(console.has("%a = ;\n##%##b = 1;"));
   EXPECT_STREQ("test.cs Line: 1 - Syntax error.", Con::getVariableString("$ScriptError"));
   // The hash is only compared with itself, one error later, because its starting value depends on
   // the errors reported before this test.
   S32 hash = Con::getVariableInt("$ScriptErrorHash");

   // A second error adds a line and a new hash.
   EXPECT_TRUE(compileToFile("\n\nfunction (", "other.cs").empty());
   EXPECT_STREQ("test.cs Line: 1 - Syntax error.\nother.cs Line: 3 - Syntax error.",
                Con::getVariableString("$ScriptError"));
   EXPECT_EQ(hash + 1, Con::getVariableInt("$ScriptErrorHash"));
}

TEST(ScriptParser, ErrorsWithoutAFileNamePrintOnlyTheMessage)
{
   ConsoleCapture console;
   Con::setVariableString("$ScriptError", "");
   CompiledText compiled("$a = 1; $b = ;");
   // What was reduced before the error still compiles.
   EXPECT_TRUE(compiled.compiled);
   EXPECT_TRUE(console.has("parse error"));
   EXPECT_FALSE(console.hasPart("Advanced script error report"));
   EXPECT_STREQ("", Con::getVariableString("$ScriptError"));
   // One pair for one statement: "$a = 1;" was complete before the error, while the broken "$b =
   // ;" left nothing in the block.
   EXPECT_EQ(1u, compiled.block->lineBreakPairCount);
   EXPECT_EQ(CodeWord(PushIntConst), compiled.block->code[0]);
}

TEST(ScriptParser, RejectedTexts)
{
   ConsoleCapture console;
   const char* texts[] = {
      "do { $a = 1; } while (1);",         // no ';' after a do loop
      "datablock A(B) { };",               // a datablock needs a field
      "switch (%a) { default: $b = 1; }",  // a switch begins with a case
      "$a = \"unterminated;",
      "$a = 1 # 2;",
      "namespace x;",
      "if (1) ;",                          // there is no empty statement
   };
   // A refused script is seen by its empty output, and the text is printed on failure because the
   // loop covers them with a single check.
   for (const char* text : texts)
      EXPECT_TRUE(compileToFile(text).empty()) << text;

   EXPECT_TRUE(compileToFile("$a = 1; /* never closed").empty());
   EXPECT_TRUE(console.has("test.cs Line: 1 - unexpected end of file found in comment"));
}

TEST(ScriptParser, AcceptedTexts)
{
   const char* texts[] = {
      "do { $a = 1; } while (1)",
      "datablock A(B : C) { x = 1; datablock = 2; y[1, 2] = 3; };",
      "new A() { new B(); new C(\"n\", 1, 2) { f = 1; }; };",
      "new (%cls)(%name : Base);",
      "%o.list = { 1, 2, 3 };",
      "package P { function a() {} function b::c(%x) { return; } };",
      "for (;;) break;",
      "if (1) { } else if (2) $a = 1; else { $a = 2; }",
      "switch (%a) { case 1 or 2: $b = 1; case 3: default: }",
      "$a[1, 2, 3] = $b[%i] @ 'tag' TAB true;",
      "%s = break.name; Parent::f(); %a.b.c[1].d();",
      "%x -= 1; %x *= 2; %x /= 2; %x %= 3; %x &= 1; %x |= 2; %x ^= 3; %x <<= 1; %x >>= 1; %x--;",
   };
   for (const char* text : texts)
      EXPECT_FALSE(compileToFile(text).empty()) << text;
}

namespace
{
   std::string repeated(const char* text, int count)
   {
      std::string out;
      for (int i = 0; i < count; i++)
         out += text;
      return out;
   }
}

TEST(ScriptParser, NestingIsBoundedBeforeCodeGeneration)
{
   ConsoleCapture console;
   struct Case { std::string script; bool compiles; };
   // Pairs below and above the limits, so that a limit set too low fails as well as one that is
   // gone: 2000 joins must compile, 5000 additions must not. The long scripts are built at run
   // time, for example 3000 calls of ".c()" in a row.
   const Case cases[] = {
      // Left-associative chains do not grow the parser's stack; their depth
      // is checked on its own.
      { "%a = 1" + repeated(" + 1", 5000) + ";", false },
      { "%a = 1" + repeated(" @ 1", 2000) + ";", true },
      { "%a = b" + repeated(".c()", 3000) + ";", false },
      { "switch (%a) { case 1" + repeated(" or 1", 3000) + ": %b = 1; }", false },
      { "%a = " + repeated("-", 3000) + "1;", false },
      // Right-nested forms stop at the parser's stack limit.
      { "%a = " + repeated("(", 11000) + "1" + repeated(")", 11000) + ";", false },
      { repeated("if (1) {} else ", 1600) + "%a = 1;", true },
      { repeated("while (1) ", 2400) + "%a = 1;", true },
      { repeated("new A() { ", 1000) + repeated("}; ", 1000), true },
   };
   for (const Case& c : cases)
      EXPECT_EQ(c.compiles, !compileToFile(c.script.c_str()).empty()) << c.script.substr(0, 40);
   // The refused scripts stop for two different reasons, and both messages must have appeared: one
   // for a syntax tree that is too deep, one for a full parser stack.
   EXPECT_TRUE(console.has("test.cs Line: 1 - expression nested too deeply"));
   EXPECT_TRUE(console.has("test.cs Line: 1 - parser stack overflow"));
}
