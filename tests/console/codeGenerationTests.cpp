/*
 * Compiles small script texts and compares the resulting code words, string and float tables and
 * line table with expectations written out by hand. CompiledText compiles in its constructor; a
 * test then reads words(), globalString(offset) or the counts of the block. Jump targets and
 * function ends are indexes into the word list, and string constants are byte offsets into a
 * table, so one more word or identifier shifts the numbers after it. Tests that expect warnings
 * create a ConsoleCapture before they compile.
 */
#include "compilerTestSupport.h"

using namespace Compiler;

TEST(CodeGeneration, FunctionAddCompilesToTwentyWords)
{
   CompiledText compiled("function add(%a, %b) { return %a + %b; }");
   ASSERT_TRUE(compiled.compiled);
   // After the opcode come the name, the namespace, the package, a flag for a body, the index of
   // the first word past the function, the parameter count and the parameter names. The function's
   // code fills words 9 to 18, so 19 is the last Return, which ends the top-level code. The right
   // operand %b is loaded before %a. The first two Returns are the statement's own and the one
   // that closes the body.
   const std::vector<CodeWord> expected = {
      DefineFunction, identWord("add"), 0, 0, 1, 19, 2, identWord("%a"), identWord("%b"),
      SelectVar, identWord("%b"),
      LoadVarFloat,
      SelectVar, identWord("%a"),
      LoadVarFloat,
      FloatAdd,
      FloatToString,
      Return,
      Return,
      Return,
   };
   EXPECT_EQ(expected, compiled.words());

   // The table holds pairs whose second half is a word index: the return statement starts at word
   // 9, and the closing Return of the function is word 18.
   ASSERT_EQ(2u, compiled.block->lineBreakPairCount);
   EXPECT_EQ(9u, compiled.block->lineBreakPairs[1]);
   EXPECT_EQ(18u, compiled.block->lineBreakPairs[3]);

   // Only the identifiers, in first-use order.
   EXPECT_EQ("add", compiled.globalString(0));
   // Offsets count the ending zero byte: add fills bytes 0 to 3, %a 4 to 6 and %b 7 to 9, which
   // makes 10 bytes. The uses of %a and %b in the body add nothing more.
   EXPECT_EQ("%a", compiled.globalString(4));
   EXPECT_EQ("%b", compiled.globalString(7));
   EXPECT_EQ(10u, compiled.block->globalStringsSize);
   EXPECT_EQ(0u, compiled.block->functionStringsSize);
   EXPECT_EQ(0u, compiled.block->globalFloatCount + compiled.block->functionFloatCount);
}

namespace
{
   // Compares plain values, so an operand that happens to equal the opcode is counted too. Scripts
   // checked this way must not have such operands.
   U32 countOf(const std::vector<CodeWord>& words, CodeWord word)
   {
      U32 count = 0;
      for (CodeWord w : words)
         count += w == word;
      return count;
   }
}

TEST(CodeGeneration, ExpressionForms)
{
   struct Case { const char* script; std::vector<CodeWord> words; };
   // String offsets follow the order of entry, not of execution. For %o.f[1] = 2 the field name
   // takes bytes 0 and 1, the value starts at 2 and the index at 4, while the code pushes the
   // value, then the index, then loads the object. In 1 && 5 the jump at word 2 goes to word 6,
   // the SelectVarCreate, and so skips the push of 5.
   const Case cases[] = {
      // Increments compute in float with the constant 1.
      { "%x++;", { PushFloatConst, 0, SelectVarCreate, identWord("%x"), LoadVarFloat, FloatAdd,
                   StoreVarFloat, FloatToNothing, Return } },
      { "%x <<= 2;", { PushIntConst, 2, SelectVarCreate, identWord("%x"), LoadVarInt, IntShiftLeft,
                       StoreVarInt, IntToNothing, Return } },
      // '~' always works on an integer; a string constant becomes a number.
      { "%r = ~\"5\";", { PushIntConst, 5, IntComplement, SelectVarCreate, identWord("%r"),
                          StoreVarInt, IntToNothing, Return } },
      // Comparisons take floats and give an integer; the right side goes first.
      // Constants enter the tables left operand first.
      { "%r = 3 < 4;", { PushFloatConst, 1, PushFloatConst, 0, FloatLess, SelectVarCreate,
                         identWord("%r"), StoreVarInt, IntToNothing, Return } },
      // The short-circuit forms keep the deciding value.
      { "%r = 1 && 5;", { PushIntConst, 1, JumpIfIntZeroKeep, 6, PushIntConst, 5, SelectVarCreate,
                          identWord("%r"), StoreVarInt, IntToNothing, Return } },
      { "%r = !%a;", { SelectVar, identWord("%a"), LoadVarInt, IntNot, SelectVarCreate, identWord("%r"),
                       StoreVarInt, IntToNothing, Return } },
      { "%r = !\"x\";", { PushFloatConst, 0, FloatNot, SelectVarCreate, identWord("%r"),
                          StoreVarInt, IntToNothing, Return } },
      { "$a[%i, 2] = \"v\";", { PushStringConst, 3, StringAdvance, PushIdentConst, identWord("$a"),
                                StringAdvance, SelectVar, identWord("%i"), LoadVarString,
                                StringAdvanceComma, PushStringConst, 8, StringRewind, StringRewind,
                                SelectVarByStringCreate, StringDropRewind, StoreVarString,
                                StringToNothing, Return } },
      { "%o.f[1] = 2;", { PushStringConst, 2, StringAdvance, PushStringConst, 4, StringAdvance,
                          SelectVar, identWord("%o"), LoadVarString, SelectObject, SelectField,
                          identWord("f"), StringDropRewind, SelectFieldIndex, StringDropRewind,
                          StoreFieldString, StringToNothing, Return } },
      { "%r = %o.f;", { SelectVar, identWord("%o"), LoadVarString, SelectObject, SelectField,
                        identWord("f"), LoadFieldString, SelectVarCreate, identWord("%r"),
                        StoreVarString, StringToNothing, Return } },
      { "%r = %a @ %b TAB %c;", { SelectVar, identWord("%a"), LoadVarString, StringAdvance,
                                  SelectVar, identWord("%b"), LoadVarString, StringRewind,
                                  StringAdvanceChar, '\t', SelectVar, identWord("%c"), LoadVarString,
                                  StringRewind, SelectVarCreate, identWord("%r"), StoreVarString,
                                  StringToNothing, Return } },
      { "%r = %a !$= \"\";", { SelectVar, identWord("%a"), LoadVarString, StringAdvanceNul,
                               PushStringConst, 6, StringCompare, IntNot, SelectVarCreate,
                               identWord("%r"), StoreVarInt, IntToNothing, Return } },
      { "%o.m(1);", { PushArgFrame, SelectVar, identWord("%o"), LoadVarString, PushArg, PushStringConst, 5,
                      PushArg, Call, identWord("m"), 0, MethodCall, StringToNothing, Return } },
      { "Parent::m();", { PushArgFrame, Call, identWord("m"), identWord("Parent"), ParentCall,
                          StringToNothing, Return } },
      { "A::m();", { PushArgFrame, CallResolve, identWord("m"), identWord("A"), FunctionCall,
                     StringToNothing, Return } },
   };
   // Each script gets its own CompiledText, so table offsets and word indexes start from 0 again.
   for (const Case& c : cases)
      EXPECT_EQ(c.words, CompiledText(c.script).words()) << c.script;
}

TEST(CodeGeneration, ObjectCreationJumpsPastItsBodyOnFailure)
{
   CompiledText compiled("new A(N) { f = 1; new B(); };");
   // The leading 0 is the value of the expression if creation fails. The last operand of NewObject
   // is the index to go on from in that case: 41 for A is the IntToNothing that drops the result,
   // while 39 for B is A's EndNewObject, so A is still completed without B. The operand of
   // AddNewObject and EndNewObject is 1 for the outer object and 0 for the nested one.
   const std::vector<CodeWord> expected = {
      PushIntConst, 0,
      PushArgFrame, PushIdentConst, identWord("A"), PushArg, PushIdentConst, identWord("N"), PushArg,
      NewObject, identWord(""), 0, 41,
      PushStringConst, 7, StringAdvance, SelectNewObject, SelectField, identWord("f"),
      StringDropRewind, StoreFieldString, StringToNothing,
      AddNewObject, 1,
      PushArgFrame, PushIdentConst, identWord("B"), PushArg, PushStringConst, 0, PushArg,
      NewObject, identWord(""), 0, 39, AddNewObject, 0, EndNewObject, 0,
      EndNewObject, 1,
      IntToNothing, Return,
   };
   EXPECT_EQ(expected, compiled.words());
}

TEST(CodeGeneration, LoopsAndBranches)
{
   // break inside an if inside a while leaves the while.
   CompiledText loop("while (%a) { if (%b) break; }");
   std::vector<CodeWord> words = loop.words();
   // The condition is emitted twice: at word 0 as the entry test, which leaves for 17 on zero, and
   // at word 12 as the repeat test, which goes back to the body at 5. A false if goes to 12, and
   // break is the plain Jump to 17.
   const std::vector<CodeWord> expected = {
      SelectVar, identWord("%a"), LoadVarFloat, JumpIfFloatZero, 17,
      SelectVar, identWord("%b"), LoadVarFloat, JumpIfFloatZero, 12, Jump, 17,
      SelectVar, identWord("%a"), LoadVarFloat, JumpIfFloatNonZero, 5,
      Return,
   };
   EXPECT_EQ(expected, words);

   // A for statement's string init is sized with its conversion.
   CompiledText forLoop("for (\"a\" @ \"b\"; 0; ) { continue; }");
   ASSERT_TRUE(forLoop.compiled);
   EXPECT_EQ(1u, countOf(forLoop.words(), StringToNothing));
   EXPECT_EQ(CodeWord(Return), forLoop.words().back());

   // A switch evaluates its expression once per value tested.
   CompiledText switched("switch (f()) { case 1 or 2: $a = 1; case 3: $a = 2; default: $a = 3; }");
   // The values 1, 2 and 3 are tested, which makes three calls of f(); default tests nothing and
   // adds none.
   EXPECT_EQ(3u, countOf(switched.words(), CallResolve));
   EXPECT_EQ(0u, countOf(switched.words(), InvalidOpcode));
}

TEST(CodeGeneration, BreakAndContinueOutsideLoopsAreIgnored)
{
   ConsoleCapture console;
   CompiledText compiled("function f() { break; continue; }", "test.cs");
   // The two statements leave no code. The body flag is still 1, but word 7 is the function's
   // closing Return and word 8 belongs to the top level.
   const std::vector<CodeWord> expected = {
      DefineFunction, identWord("f"), 0, 0, 1, 8, 0, Return, Return,
   };
   EXPECT_EQ(expected, compiled.words());
   EXPECT_TRUE(console.has("test.cs (1): break outside of loop... ignoring."));
   EXPECT_TRUE(console.has("test.cs (1): continue outside of loop... ignoring."));
   // The ignored statements get no line entry either; the one pair is that of the closing Return.
   EXPECT_EQ(1u, compiled.block->lineBreakPairCount);
}

TEST(CodeGeneration, ConstantsGoToTheTablesOfTheirScope)
{
   ConsoleCapture console;
   CompiledText compiled("$g = \"top\" @ 1.5;\nfunction f() { return \"in\" @ (\"x\" + 2.5); }", "test.cs");
   ASSERT_TRUE(compiled.compiled);
   // Identifiers always go to the global table, before the value's constants.
   EXPECT_EQ("$g", compiled.globalString(0));
   // The number 1.5 is joined as text, so it goes to the string table and the global float table
   // stays empty. With their zero bytes $g, top, 1.5 and f take 3 + 4 + 4 + 2 = 13 bytes.
   EXPECT_EQ("top", compiled.globalString(3));
   EXPECT_EQ("1.5", compiled.globalString(7));
   EXPECT_EQ("f", compiled.globalString(11));
   EXPECT_EQ(13u, compiled.block->globalStringsSize);
   ASSERT_EQ(3u, compiled.block->functionStringsSize);
   EXPECT_STREQ("in", compiled.block->functionStrings);
   // "x" as a number is 0, with a warning.
   ASSERT_EQ(2u, compiled.block->functionFloatCount);
   EXPECT_EQ(0.0, compiled.block->functionFloats[0]);
   EXPECT_EQ(2.5, compiled.block->functionFloats[1]);
   EXPECT_EQ(0u, compiled.block->globalFloatCount);
   EXPECT_TRUE(console.has("test.cs (2): string always evaluates to 0."));
}

TEST(CodeGeneration, NumberLiteralsAsTextTakeTheirPrintedForm)
{
   // Each literal joined to a text is stored as "%d" or "%g" prints it.
   const struct
   {
      const char* literal;
      const char* stored;
   } cases[] = {
      { "42", "42" },
      { "0x1F", "31" },
      { "2147483648", "2147483647" },
      { "1.5", "1.5" },
      { "0.1", "0.1" },
      { "1e20", "1e+20" },
      { "1.5e-7", "1.5e-07" },
      { "123456789.25", "1.23457e+08" },
      { "e+3", "0" },          // an exponent alone has no digits to scale
   };
   // "%g" keeps six significant digits, so 123456789.25 becomes 1.23457e+08. 2147483648 is one
   // more than a signed 32-bit integer can hold and is clamped to 2147483647.
   for (const auto& c : cases)
   {
      std::string script = std::string("$g = ") + c.literal + " @ \"\";";
      CompiledText compiled(script.c_str(), "test.cs");
      ASSERT_TRUE(compiled.compiled) << c.literal;
      // The name $g and its zero byte fill bytes 0 to 2, so the text of the literal starts at 3.
      EXPECT_EQ(c.stored, compiled.globalString(3)) << c.literal;
   }
}

TEST(CodeGeneration, NumericTextsAsNumbersTakeTheirParsedValue)
{
   const struct
   {
      const char* text;
      F64 value;
   } cases[] = {
      { "1.5e3", 1500.0 },
      { "0.1", 0.1 },
      { "12345678901234567890", 12345678901234567890.0 },
      { "  -2.5x", -2.5 },
      { "0x10", 16.0 },
   };
   for (const auto& c : cases)
   {
      // The multiplication makes the compiler turn the quoted text into a number. The left operand
      // enters the table first, so slot 0 holds the value of the text and slot 1 holds 1.5.
      // Leading blanks are skipped and reading stops at the first character that does not fit, so
      // "  -2.5x" gives -2.5.
      std::string script = std::string("$g = \"") + c.text + "\" * 1.5;";
      CompiledText compiled(script.c_str(), "test.cs");
      ASSERT_TRUE(compiled.compiled) << c.text;
      ASSERT_EQ(2u, compiled.block->globalFloatCount) << c.text;
      EXPECT_EQ(c.value, compiled.block->globalFloats[0]) << c.text;
   }
}

TEST(CodeGeneration, PackagesNameTheirFunctions)
{
   CompiledText compiled("package P { function N::f() {} };");
   // Namespace and package fill the two words that are 0 for a plain function. The body is empty,
   // so the flag after them is 0, yet the function still gets its closing Return at word 7.
   const std::vector<CodeWord> expected = {
      DefineFunction, identWord("f"), identWord("N"), identWord("P"), 0, 8, 0, Return, Return,
   };
   EXPECT_EQ(expected, compiled.words());
}
