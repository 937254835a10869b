#include "compilerTestSupport.h"

using namespace Compiler;

TEST(CodeGeneration, FunctionAddCompilesToTwentyWords)
{
   CompiledText compiled("function add(%a, %b) { return %a + %b; }");
   ASSERT_TRUE(compiled.compiled);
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

   ASSERT_EQ(2u, compiled.block->lineBreakPairCount);
   EXPECT_EQ(9u, compiled.block->lineBreakPairs[1]);
   EXPECT_EQ(18u, compiled.block->lineBreakPairs[3]);

   // Only the identifiers, in first-use order.
   EXPECT_EQ("add", compiled.globalString(0));
   EXPECT_EQ("%a", compiled.globalString(4));
   EXPECT_EQ("%b", compiled.globalString(7));
   EXPECT_EQ(10u, compiled.block->globalStringsSize);
   EXPECT_EQ(0u, compiled.block->functionStringsSize);
   EXPECT_EQ(0u, compiled.block->globalFloatCount + compiled.block->functionFloatCount);
}
