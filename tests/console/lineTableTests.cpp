/*
 * Compiles short scripts and checks the tables that tie code words to source lines. The same
 * tables answer which lines can hold a breakpoint, which statement an instruction belongs to, and
 * which words a breakpoint overwrites and later gets back. The expected indexes depend on each
 * assignment here taking six code words.
 */
#include "compilerTestSupport.h"

using namespace Compiler;

TEST(LineTable, BreakableLinesAlternateGapsAndRuns)
{
   CompiledText compiled("$a = 1;\n$b = 2;\n\n\n$c = 3; $d = 4;\n$e = 5;", "lines.cs");
   ASSERT_TRUE(compiled.compiled);
   const CodeBlock& block = *compiled.block;
   // Lines 1, 2, 5, 5, 6: gap 0, run 2, gap 2, run 1, gap -1, run 2.
   const std::vector<U32> expected = { 0, 2, 2, 1, U32(-1), 2 };
   EXPECT_EQ(expected, std::vector<U32>(block.breakableLineList,
                                        block.breakableLineList + block.breakableLineListSize));
   // The pairs now carry the opcode found at their index.
   EXPECT_EQ((5u << 8) | PushIntConst, block.lineBreakPairs[4]);
}

TEST(LineTable, InstructionsMapToTheStatementHoldingThem)
{
   CompiledText compiled("$a = 1;\n$b = 2;\n$c = 3;", "lines.cs");
   ASSERT_TRUE(compiled.compiled);
   struct Case { U32 index; U32 line; U32 opcode; };
   const Case cases[] = {
      { 0, 1, PushIntConst }, { 3, 1, PushIntConst }, { 6, 2, PushIntConst },
      { 11, 2, PushIntConst }, { 12, 3, PushIntConst },
      // The last statement holds everything up to the end of the code.
      { 17, 3, PushIntConst }, { 18, 3, PushIntConst }, { 19, 0, InvalidOpcode },
   };
   for (const Case& c : cases)
   {
      U32 line, opcode;
      compiled.block->lineForInstruction(c.index, line, opcode);
      EXPECT_EQ(c.line, line) << c.index;
      EXPECT_EQ(c.opcode, opcode) << c.index;
   }
   EXPECT_STREQ("lines.cs (2)", compiled.block->describePosition(8));

   CompiledText unnamed("$a = 1;\n$b = 2;");
   EXPECT_STREQ("<input> (2)", unnamed.block->describePosition(7));
}

TEST(LineTable, BreakpointsReplaceAndRestoreTheFirstInstructionOfALine)
{
   CompiledText compiled("$a = 1;\n\n$b = 2; $c = 3;", "lines.cs");
   CodeBlock& block = *compiled.block;
   EXPECT_FALSE(block.setBreakAtLine(2));
   EXPECT_EQ(3u, block.firstBreakableLineFrom(2));
   EXPECT_EQ(0u, block.firstBreakableLineFrom(4));
   ASSERT_TRUE(block.setBreakAtLine(3));
   EXPECT_EQ(CodeWord(Breakpoint), block.code[6]);
   EXPECT_EQ(CodeWord(PushIntConst), block.code[12]);
   block.clearBreakAtLine(3);
   EXPECT_EQ(CodeWord(PushIntConst), block.code[6]);

   // This also reaches word 12, which setBreakAtLine(3) left alone.
   block.breakOnAllLines();
   EXPECT_EQ(CodeWord(Breakpoint), block.code[0]);
   EXPECT_EQ(CodeWord(Breakpoint), block.code[12]);
   block.restoreAllInstructions();
   EXPECT_EQ(CodeWord(PushIntConst), block.code[12]);
}

TEST(LineTable, ArgumentListOfAFunction)
{
   CompiledText compiled("function f(%this, $glob, %x) { }");
   char buffer[64];
   compiled.block->formatArgumentList(1, buffer, sizeof(buffer));
   EXPECT_STREQ("var this, var glob, var x", buffer);
   // A size of 12 leaves room for 11 characters and the terminator, so the text is cut after the
   // v.
   compiled.block->formatArgumentList(1, buffer, 12);
   EXPECT_STREQ("var this, v", buffer);
}
