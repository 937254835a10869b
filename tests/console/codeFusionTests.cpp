// The fusion scan over hand-made code: what it fuses, what it refuses, and a
// breakpoint set inside a fused run.
#include "consoleTestEnvironment.h"
#include "simTestFixture.h"
#include "console/codeBlock.h"
#include "console/codeFusion.h"
#include "console/codeInterpreter.h"
#include "console/console.h"
#include "core/stringTable.h"
#include "platform/platformMemory.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

using namespace Compiler;

namespace
{
   // A function f(%a) whose body is %b = %a; if (%b < 3) ...; return.
   std::vector<CodeWord> functionCode()
   {
      consoleTest::start();
      const CodeWord a = wordFromIdent(StringTable->insert("%a"));
      const CodeWord b = wordFromIdent(StringTable->insert("%b"));
      const CodeWord f = wordFromIdent(StringTable->insert("fusedF"));
      return {
         DefineFunction, f, 0, 0, 1, 25, 1, a,   //  0: body 8 .. 25
         SelectVar, a, LoadVarFloat,             //  8
         SelectVarCreate, b, StoreVarFloat, FloatToNothing, // 11
         PushFloatConst, 0,                      // 15
         SelectVar, b, LoadVarFloat, FloatLess, JumpIfIntZero, 24, // 17
         Return,                                 // 23
         Return,                                 // 24
         Return,                                 // 25: top level again
      };
   }

   // The constant tables of the hand-made code: index 0 of a function's
   // table is 3, of the top level's 7.
   const F64 FunctionFloats[] = {3};
   const F64 GlobalFloats[] = {7};

   CodeFusion::FloatConstants floatTables()
   {
      CodeFusion::FloatConstants floats;
      floats.function = FunctionFloats;
      floats.functionCount = 1;
      floats.global = GlobalFloats;
      floats.globalCount = 1;
      return floats;
   }

   CodeWord bitsOf(F64 value)
   {
      CodeWord bits;
      memcpy(&bits, &value, sizeof(bits));
      return bits;
   }

   F64 valueOfBits(CodeWord bits)
   {
      F64 value;
      memcpy(&value, &bits, sizeof(value));
      return value;
   }

   struct Built
   {
      CodeWord* ops = nullptr;
      U8* slots = nullptr;
      InternedString* names = nullptr;
      bool ok = false;
      explicit Built(const std::vector<CodeWord>& code, const CodeFusion::FloatConstants& floats = floatTables())
      {
         ok = CodeFusion::build(code.data(), U32(code.size()), floats, ops, slots, names);
      }
      ~Built()
      {
         memoryFree(ops);
         memoryFree(slots);
         memoryFree(names);
      }
   };
}

TEST(CodeFusion, RunsOfPlainInstructionsBecomeOneFusedInstructionWithFrameSlots)
{
   const std::vector<CodeWord> code = functionCode();
   Built built(code);
   ASSERT_TRUE(built.ok);
   EXPECT_EQ(built.ops[8], CodeWord(CodeFusion::SelectLoadFloat));
   EXPECT_EQ(built.ops[11], CodeWord(CodeFusion::SelectStoreFloatDrop));
   EXPECT_EQ(built.ops[15], CodeWord(CodeFusion::ConstSelectFloatLessJumpZero));
   EXPECT_EQ(built.ops[17], CodeWord(CodeFusion::SelectFloatLessJumpZero));
   // Operands and the later instructions of a run stay as they were (or
   // start shorter runs of their own: StoreVarFloat at 13, FloatLess at 20).
   EXPECT_EQ(built.ops[13], CodeWord(CodeFusion::StoreFloatDrop));
   EXPECT_EQ(built.ops[20], CodeWord(CodeFusion::FloatLessJumpZero));
   for (U32 at : {9u, 10u, 12u, 14u, 18u, 19u, 21u, 22u})
      EXPECT_EQ(built.ops[at], code[at]) << at;
   // But for the constant's: the run's constant itself.
   EXPECT_EQ(built.ops[16], bitsOf(3));
   // %a is the parameter's slot 0, %b slot 1; the function has two.
   EXPECT_EQ(built.slots[7], 0);
   EXPECT_EQ(built.slots[8], 0);
   EXPECT_EQ(built.slots[11], 1);
   EXPECT_EQ(built.slots[17], 1);
   EXPECT_EQ(built.slots[1], 2);
   // The frame's slot names, from the entry index on.
   EXPECT_EQ(built.names[1], StringTable->insert("%a"));
   EXPECT_EQ(built.names[2], StringTable->insert("%b"));
}

TEST(CodeFusion, AnIntegerConstantIsARunOfItsOwnWhoseOperandStaysTheCodes)
{
   consoleTest::start();
   const CodeWord b = wordFromIdent(StringTable->insert("%b"));
   const CodeWord f = wordFromIdent(StringTable->insert("fusedInts"));
   const std::vector<CodeWord> code = {
      DefineFunction, f, 0, 0, 1, 15, 0,       //  0: body 7 .. 15
      PushIntConst, 5,                         //  7
      SelectVarCreate, b, StoreVarInt, IntToNothing, // 9
      PushIntConst, CodeFusion::PushIntConstRun, // 13: an operand with an opcode's value
      Return,                                  // 15: top level again
      PushIntConst, 0xFFFFFFFFu,               // 16
      Return,                                  // 18
   };
   Built built(code);
   ASSERT_TRUE(built.ok);
   for (U32 at : {7u, 13u, 16u})
   {
      EXPECT_EQ(built.ops[at], CodeWord(CodeFusion::PushIntConstRun)) << at;
      EXPECT_EQ(built.ops[at + 1], code[at + 1]) << at;
   }
   EXPECT_EQ(built.ops[9], CodeWord(CodeFusion::SelectStoreIntDrop));
   EXPECT_EQ(CodeFusion::fusedLength(CodeFusion::PushIntConstRun), 2u);
}

TEST(CodeFusion, NoRunSpansAJumpTarget)
{
   std::vector<CodeWord> code = functionCode();
   // A jump from the top of the body to the LoadVarFloat of %b's compare.
   code[8] = Jump;
   code[9] = 19;
   code[10] = Return;
   Built built(code);
   ASSERT_TRUE(built.ok);
   EXPECT_EQ(built.ops[15], CodeWord(PushFloatConst));
   EXPECT_EQ(built.ops[17], CodeWord(CodeFusion::SelectSlot));
   EXPECT_EQ(built.ops[19], CodeWord(LoadVarFloat));
   EXPECT_EQ(built.ops[20], CodeWord(CodeFusion::FloatLessJumpZero));
}

TEST(CodeFusion, CodeTheScanCannotFollowIsRefused)
{
   struct Damage
   {
      const char* what;
      U32 index;
      CodeWord value;
   };
   const Damage damages[] = {
      {"a jump into an operand", 22, 18},
      {"a jump past the end", 22, 40},
      {"a jump out of the body into the top level", 22, 25},
      {"an opcode no instruction has", 15, 200},
      {"an opcode word wider than 32 bits", 15, (CodeWord(1) << 32) | PushFloatConst},
      {"a breakpoint", 23, Breakpoint},
      {"a parameter count past the end", 6, 1000},
   };
   for (const Damage& damage : damages)
   {
      std::vector<CodeWord> code = functionCode();
      code[damage.index] = damage.value;
      Built built(code);
      EXPECT_FALSE(built.ok) << damage.what;
      EXPECT_EQ(built.ops, nullptr) << damage.what;
   }
   // A jump from the top level into a body.
   std::vector<CodeWord> code = functionCode();
   code.back() = Jump;
   code.push_back(8);
   Built built(code);
   EXPECT_FALSE(built.ok);
}

// An operation on the two floats on top right before FloatToString, Return
// is one run with them, unless a jump lands inside it; a write into the
// run's words makes it plain again.
TEST(CodeFusion, AnOperationRightBeforeAFloatReturnIsOneRunWithIt)
{
   consoleTest::start();
   const CodeWord f = wordFromIdent(StringTable->insert("fusedOpReturn"));
   const std::vector<CodeWord> code = {
      DefineFunction, f, 0, 0, 1, 15, 0, //  0: body 7 .. 15
      JumpIfIntZero, 14,                 //  7
      PushFloatConst, 0,                 //  9
      FloatAdd,                          // 11
      FloatToString, Return,             // 12
      Return,                            // 14
      Return,                            // 15: top level again
   };
   struct Case
   {
      const char* what;
      U32 index;
      CodeWord value;
      CodeWord atOperation;   // the table's words at 11 and 12
      CodeWord atConversion;
   };
   const Case cases[] = {
      {"a jump to the conversion", 8, 12, FloatAdd, CodeFusion::FloatToStringReturn},
      {"none", 8, 14, CodeFusion::FloatAddToStringReturn, CodeFusion::FloatToStringReturn},
      {"a subtraction", 11, FloatSub, CodeFusion::FloatSubToStringReturn, CodeFusion::FloatToStringReturn},
      {"a multiplication", 11, FloatMul, CodeFusion::FloatMulToStringReturn, CodeFusion::FloatToStringReturn},
      {"a division", 11, FloatDiv, CodeFusion::FloatDivToStringReturn, CodeFusion::FloatToStringReturn},
      {"a jump to the return", 8, 13, FloatAdd, FloatToString},
      {"a comparison in place of the operation", 11, FloatLess, FloatLess, CodeFusion::FloatToStringReturn},
      {"no return after the conversion", 13, FloatToNothing, FloatAdd, FloatToString},
   };
   for (const Case& test : cases)
   {
      std::vector<CodeWord> changed = code;
      changed[test.index] = test.value;
      Built built(changed);
      ASSERT_TRUE(built.ok) << test.what;
      EXPECT_EQ(built.ops[11], test.atOperation) << test.what;
      EXPECT_EQ(built.ops[12], test.atConversion) << test.what;
   }

   // Compiled: the run is there, a write at its return makes both runs
   // that hold it plain, and the results stay the same.
   const bool fastPaths = Interpreter::fastPaths();
   Interpreter::setFastPaths(true);
   CodeBlock* block = new CodeBlock();
   ASSERT_TRUE(block->compileText(StringTable->insert("fusion/opReturn.cs"),
                                  "function fusionHalf(%x) { return %x / 2; }"
                                  "function fusionOpReturn(%a) { return fusionHalf(%a) - fusionHalf(1); }"));
   block->acquire();
   block->exec(0, nullptr, nullptr, 0, nullptr, false, nullptr, -1);
   EXPECT_STREQ(Con::evaluateText("return fusionOpReturn(5) @ \"|\" @ (fusionOpReturn(4) + 1);"), "2|2.5");
   ASSERT_NE(block->fusedOps, nullptr);
   U32 run = 0;
   while (run < block->codeSize && block->fusedOps[run] != CodeWord(CodeFusion::FloatSubToStringReturn))
      run++;
   ASSERT_LT(run, block->codeSize);
   EXPECT_EQ(block->fusedOps[run + 1], CodeWord(CodeFusion::FloatToStringReturn));
   block->setInstruction(run + 2, Return);
   EXPECT_EQ(block->fusedOps[run], CodeWord(FloatSub));
   EXPECT_EQ(block->fusedOps[run + 1], CodeWord(FloatToString));
   EXPECT_STREQ(Con::evaluateText("return fusionOpReturn(5) @ \"|\" @ (fusionOpReturn(4) + 1);"), "2|2.5");
   block->release();
   Interpreter::setFastPaths(fastPaths);
}

// A constant run keeps its float in the table's word after its first, so
// only a constant whose index lies in its part's table joins a run, and
// only one whose bits cannot be taken for a fused opcode.
TEST(CodeFusion, AConstantRunKeepsItsFloatInTheTable)
{
   const std::vector<CodeWord> code = functionCode();
   struct Case
   {
      const char* what;
      CodeWord index;        // the operand of the body's PushFloatConst (15)
      F64 constant;          // the function table's only float
      U32 functionCount;
      bool fused;
   };
   const Case cases[] = {
      {"a constant in its table", 0, 3, 1, true},
      {"zero", 0, 0, 1, true},
      {"a negative constant", 0, -2.5, 1, true},
      {"an index past its table", 1, 3, 1, false},
      {"an index wider than 32 bits", CodeWord(1) << 32, 3, 1, false},
      {"no function table (the top level's does not serve)", 0, 3, 0, false},
      {"the bits of the first fused opcode", 0, valueOfBits(CodeFusion::First), 1, false},
      {"the bits of the last fused opcode", 0, valueOfBits(CodeFusion::End - 1), 1, false},
      {"the bits of no opcode", 0, valueOfBits(CodeFusion::End), 1, true},
   };
   for (const Case& test : cases)
   {
      std::vector<CodeWord> changed = code;
      changed[16] = test.index;
      CodeFusion::FloatConstants floats = floatTables();
      floats.function = &test.constant;
      floats.functionCount = test.functionCount;
      Built built(changed, floats);
      ASSERT_TRUE(built.ok) << test.what;
      if (test.fused)
      {
         EXPECT_EQ(built.ops[15], CodeWord(CodeFusion::ConstSelectFloatLessJumpZero)) << test.what;
         EXPECT_EQ(built.ops[16], bitsOf(test.constant)) << test.what;
      }
      else
      {
         EXPECT_EQ(built.ops[15], CodeWord(PushFloatConst)) << test.what;
         EXPECT_EQ(built.ops[16], changed[16]) << test.what;
      }
   }

   // The top level's constants come from its own table.
   const CodeWord g = wordFromIdent(StringTable->insert("$fusedG"));
   const std::vector<CodeWord> topLevel = {
      PushFloatConst, 0, SelectVar, g, LoadVarFloat, FloatLess, JumpIfIntZero, 8, //  0
      Return,                                                                    //  8
   };
   Built built(topLevel);
   ASSERT_TRUE(built.ok);
   EXPECT_EQ(built.ops[0], CodeWord(CodeFusion::ConstSelectFloatLessJumpZero));
   EXPECT_EQ(built.ops[1], bitsOf(7));
}

// A constant word that looked like a fused opcode would be taken for a run's
// start by a later write into the code after it, and put back to its index
// under a run still fused: such a constant stays out of the runs, and the
// comparison on it gives the same answer after the write.
TEST(CodeFusion, AConstantWithTheBitsOfAnOpcodeComparesTheSameAfterAWriteBehindIt)
{
   consoleTest::start();
   const bool fastPaths = Interpreter::fastPaths();
   Interpreter::setFastPaths(true);
   // A run of eight words whose constant has the bits of an eight-word run:
   // a write right after the run falls within the length the bits stand for.
   const F64 tiny = valueOfBits(CodeFusion::ConstSelectFloatLessJumpZero);
   ASSERT_EQ(CodeFusion::fusedLength(CodeFusion::ConstSelectFloatLessJumpZero), 8u);
   char script[256];
   snprintf(script, sizeof(script), "function fusionTiny(%%n) { if (%%n < %.17g) %%r = 1; else %%r = 0; return %%r; }",
            tiny);
   CodeBlock* block = new CodeBlock();
   ASSERT_TRUE(block->compileText(StringTable->insert("fusion/tiny.cs"), script));
   block->acquire();
   block->exec(0, nullptr, nullptr, 0, nullptr, false, nullptr, -1);
   EXPECT_STREQ(Con::evaluateText("return fusionTiny(0);"), "1");
   ASSERT_NE(block->fusedOps, nullptr);
   U32 at = 0;
   while (at < block->codeSize && !(block->code[at] == PushFloatConst && block->code[at + 1] < block->functionFloatCount &&
                                    bitsOf(block->functionFloats[block->code[at + 1]]) == bitsOf(tiny)))
      at++;
   ASSERT_LT(at, block->codeSize);
   block->setInstruction(at + 8, U32(block->code[at + 8]));
   EXPECT_STREQ(Con::evaluateText("return fusionTiny(0);"), "1");
   EXPECT_STREQ(Con::evaluateText("return fusionTiny(-1) @ fusionTiny(1);"), "10");
   block->release();
   Interpreter::setFastPaths(fastPaths);
}

TEST(CodeFusion, ABreakpointInsideAFusedRunMakesTheRunPlain)
{
   consoleTest::start();
   // The side table is made only with the fast paths on.
   const bool fastPaths = Interpreter::fastPaths();
   Interpreter::setFastPaths(true);
   CodeBlock* block = new CodeBlock();
   ASSERT_TRUE(block->compileText(StringTable->insert("fusion/breaks.cs"),
                                  "function fusionBreaks(%a) { %b = %a; if (%b < 3) return 1; return 0; }"));
   block->acquire();
   block->exec(0, nullptr, nullptr, 0, nullptr, false, nullptr, -1);
   EXPECT_STREQ(Con::evaluateText("return fusionBreaks(2);"), "1");
   ASSERT_NE(block->fusedOps, nullptr);
   U32 run = 0;
   while (run < block->codeSize && block->fusedOps[run] != CodeWord(CodeFusion::SelectFloatLessJumpZero))
      run++;
   ASSERT_LT(run, block->codeSize);
   block->setInstruction(run + 3, Breakpoint);
   EXPECT_EQ(block->fusedOps[run], block->code[run]);
   EXPECT_EQ(block->fusedOps[run + 3], CodeWord(Breakpoint));
   block->setInstruction(run + 3, FloatLess);
   EXPECT_EQ(block->fusedOps[run + 3], CodeWord(FloatLess));
   EXPECT_STREQ(Con::evaluateText("return fusionBreaks(5);"), "0");
   block->release();
   Interpreter::setFastPaths(fastPaths);
}

// A for loop's step and test become one run, and so does a remainder stored
// in a variable (with the sum before it, on locals); what the loop computes
// stays the same. The same loop on globals or at the top level, where no
// name has a slot, takes the runs that find variables by name.
TEST(CodeFusion, AForLoopsStepAndTestAndAStoredRemainderAreEachOneRun)
{
   consoleTest::start();
   const bool fastPaths = Interpreter::fastPaths();
   Interpreter::setFastPaths(true);
   CodeBlock* block = new CodeBlock();
   ASSERT_TRUE(block->compileText(StringTable->insert("fusion/loops.cs"),
                                  "function fusionLoops(%n) { %s = 0; for (%i = 0; %i < %n; %i++) %s = (%s + %i * 3) % 7;"
                                  "  for (%k = 0; %k <= 4; %k += 2) %s = %s * 2; return %s SPC %i SPC %k; }"
                                  "function fusionGlobalLoops(%n) { $s = 0; for ($i = 0; $i < %n; $i++) $s = ($s + $i * 3) % 7;"
                                  "  for (%j = 0; %j < $n; %j++) %t = ($s + %j) % 7; return $s SPC %t; }"
                                  "$n = 2; for (%i = 0; %i < $n; %i++) %s = (%s + %i) % 7;"));
   block->acquire();
   block->exec(0, nullptr, nullptr, 0, nullptr, false, nullptr, -1);
   EXPECT_STREQ(Con::evaluateText("return fusionLoops(5) @ \"|\" @ fusionGlobalLoops(5);"), "16 5 6|2 3");
   ASSERT_NE(block->fusedOps, nullptr);
   const U32 runs[][2] = {{CodeFusion::StepLocalsFloatLessJumpNonZero, 1},
                          {CodeFusion::StepConstSelectFloatLessEqualJumpNonZero, 1},
                          {CodeFusion::SelectAddModStore, 1},
                          // the global loop's and the mixed one's (the top
                          // level's float table is freed once it ran, before
                          // the first call made the side table: its loop's
                          // constant joins no run)
                          {CodeFusion::StepSelectSelectFloatLessJumpNonZero, 2},
                          // one in each of the four (within the local one's run)
                          {CodeFusion::FloatToIntModStore, 4}};
   // A fused opcode differs from the code word under it (an operand word
   // is copied as it is).
   auto isRun = [&](U32 at, U32 opcode) {
      return block->fusedOps[at] == CodeWord(opcode) && block->code[at] != CodeWord(opcode);
   };
   for (const auto& run : runs)
   {
      U32 found = 0;
      for (U32 at = 0; at < block->codeSize; at++)
         found += isRun(at, run[0]);
      EXPECT_EQ(found, run[1]) << run[0];
   }
   EXPECT_STREQ(Con::evaluateText("return fusionLoops(0) @ \"|\" @ fusionLoops(2.5);"), "0 0 6|16 3 6");
   // An instruction written at the last instruction of a step-and-test run
   // (its jump) or of a remainder run (its store's drop) turns the whole run
   // plain again, which still loops the same.
   const U32 lasts[][3] = {{CodeFusion::StepLocalsFloatLessJumpNonZero, 15, JumpIfIntNonZero},
                           {CodeFusion::SelectAddModStore, 9, IntToNothing}};
   for (const auto& run : lasts)
   {
      U32 start = 0;
      while (start < block->codeSize && !isRun(start, run[0]))
         start++;
      ASSERT_LT(start, block->codeSize);
      const U32 last = start + run[1];
      ASSERT_EQ(block->code[last], CodeWord(run[2]));
      block->setInstruction(last, run[2]);
      EXPECT_EQ(block->fusedOps[start], block->code[start]) << run[0];
      EXPECT_STREQ(Con::evaluateText("return fusionLoops(5);"), "16 5 6");
   }
   block->release();
   Interpreter::setFastPaths(fastPaths);
}

// A call's arguments pushed in one step each: a variable's number with a
// constant, any number, a variable and a string constant; what the call
// gets stays the same.
TEST(CodeFusion, ArgumentPushesAreEachOneRun)
{
   consoleTest::start();
   const bool fastPaths = Interpreter::fastPaths();
   Interpreter::setFastPaths(true);
   CodeBlock* block = new CodeBlock();
   ASSERT_TRUE(block->compileText(StringTable->insert("fusion/arguments.cs"),
                                  "function fusionArgsTo(%a, %b, %c, %d) { return %a SPC %b SPC %c SPC %d; }"
                                  "function fusionArgs(%x) { return fusionArgsTo(%x - 1, %x * 2 + 1, %x, \"7\"); }"));
   block->acquire();
   block->exec(0, nullptr, nullptr, 0, nullptr, false, nullptr, -1);
   EXPECT_STREQ(Con::evaluateText("return fusionArgs(5) @ \"|\" @ fusionArgs(0.5);"), "4 11 5 7|-0.5 2 0.5 7");
   ASSERT_NE(block->fusedOps, nullptr);
   // The first argument's run goes with the frame's opening. (The runs
   // inside a run start runs of their own too.)
   const U32 runs[][2] = {{CodeFusion::ArgFrameConstSelectSubFloatPushArg, 1}, {CodeFusion::ConstSelectSubFloatPushArg, 1},
                          {CodeFusion::FloatToStringPushArg, 2}, {CodeFusion::SelectLoadStringPushArg, 1},
                          {CodeFusion::PushStringConstPushArg, 1}};
   for (const auto& run : runs)
   {
      U32 found = 0;
      for (U32 at = 0; at < block->codeSize; at++)
         found += block->fusedOps[at] == CodeWord(run[0]);
      EXPECT_EQ(found, run[1]) << run[0];
   }
   // A breakpoint on the push of a run makes it plain; the call is the same.
   U32 push = 0;
   while (block->fusedOps[push] != CodeWord(CodeFusion::ConstSelectSubFloatPushArg))
      push++;
   ASSERT_EQ(block->code[push + 7], CodeWord(PushArg));
   ASSERT_EQ(block->fusedOps[push - 1], CodeWord(CodeFusion::ArgFrameConstSelectSubFloatPushArg));
   block->setInstruction(push + 7, PushArg);
   EXPECT_EQ(block->fusedOps[push], block->code[push]);
   EXPECT_EQ(block->fusedOps[push - 1], CodeWord(PushArgFrame));
   EXPECT_STREQ(Con::evaluateText("return fusionArgs(5);"), "4 11 5 7");
   block->release();
   Interpreter::setFastPaths(fastPaths);

   // A jump to the push itself leaves the runs before it apart.
   const CodeWord a = wordFromIdent(StringTable->insert("%a"));
   const CodeWord f = wordFromIdent(StringTable->insert("fusedPushes"));
   // And a jump to the first push after a frame's opening keeps the two
   // apart.
   const std::vector<CodeWord> code = {
      DefineFunction, f, 0, 0, 1, 31, 1, a,                        //  0: body 8 .. 31
      PushArgFrame, PushFloatConst, 0, SelectVar, a, LoadVarFloat, //  8
      FloatSub, FloatToString, PushArg,                            // 14
      JumpIfIntZero, 16,                                           // 17: a jump to the PushArg
      PushArgFrame, PushStringConst, 0, PushArg,                   // 19
      JumpIfIntZero, 26,                                           // 23: a jump to the select
      PushArgFrame, SelectVar, a, LoadVarString, PushArg,          // 25
      Return,                                                      // 30
      Return,                                                      // 31
   };
   Built built(code);
   ASSERT_TRUE(built.ok);
   EXPECT_EQ(built.ops[8], CodeWord(PushArgFrame));
   EXPECT_EQ(built.ops[9], CodeWord(CodeFusion::ConstSelectSubFloat));
   EXPECT_EQ(built.ops[15], CodeWord(FloatToString));
   EXPECT_EQ(built.ops[16], CodeWord(PushArg));
   EXPECT_EQ(built.ops[19], CodeWord(CodeFusion::ArgFramePushStringConstPushArg));
   EXPECT_EQ(built.ops[20], CodeWord(CodeFusion::PushStringConstPushArg));
   EXPECT_EQ(built.ops[25], CodeWord(PushArgFrame));
   EXPECT_EQ(built.ops[26], CodeWord(CodeFusion::SelectLoadStringPushArg));
}

// x.f = x.f op e is one run when the load and the store name the same
// variable and field with no jump landing between them; so is x.f op= e.
class CodeFusionFields : public SimTest
{
};

TEST_F(CodeFusionFields, AFieldStoredBackIntoItselfIsOneRun)
{
   const CodeWord o = wordFromIdent(StringTable->insert("%o"));
   const CodeWord p = wordFromIdent(StringTable->insert("%p"));
   const CodeWord n = wordFromIdent(StringTable->insert("n"));
   const CodeWord m = wordFromIdent(StringTable->insert("m"));
   const CodeWord f = wordFromIdent(StringTable->insert("fusedFieldTo"));
   const std::vector<CodeWord> code = {
      DefineFunction, f, 0, 0, 1, 32, 1, o,                                   //  0: body 8 .. 32
      PushFloatConst, 0,                                                      //  8
      SelectVar, o, LoadVarString, SelectObject, SelectField, n, LoadFieldFloat, // 10: the load
      FloatAdd,                                                               // 17
      FloatToString, StringAdvance, SelectVar, o, LoadVarString, SelectObject, // 18: the store
      SelectField, n, StringDropRewind, StoreFieldString, StringToNothing,   // 24
      Jump, 31,                                                               // 29
      Return,                                                                 // 31
      Return,                                                                 // 32: top level again
   };
   struct Change
   {
      const char* what;
      U32 index;
      CodeWord value;
      U32 load;   // the opcodes at the load and at the store
      U32 store;
   };
   const Change changes[] = {
      {"none", 8, PushFloatConst, CodeFusion::SelectObjectFieldAddToFloat, CodeFusion::FloatStoreObjectField},
      {"a subtraction", 17, FloatSub, CodeFusion::SelectObjectFieldSubToFloat, CodeFusion::FloatStoreObjectField},
      {"a division", 17, FloatDiv, CodeFusion::SelectObjectFieldDivToFloat, CodeFusion::FloatStoreObjectField},
      {"another variable stored to", 21, p, CodeFusion::SelectObjectFieldAddFloat, CodeFusion::FloatStoreObjectField},
      {"another field stored to", 25, m, CodeFusion::SelectObjectFieldAddFloat, CodeFusion::FloatStoreObjectField},
      {"a jump to the store", 30, 18, CodeFusion::SelectObjectFieldAddFloat, CodeFusion::FloatStoreObjectField},
      {"a jump into the store", 30, 24, CodeFusion::SelectObjectFieldAddFloat, FloatToString},
      {"a comparison in place of the operation", 17, FloatLess, CodeFusion::SelectObjectFieldLoadFloat,
       CodeFusion::FloatStoreObjectField},
      {"a store into the field still selected (x.f += e)", 18, StoreFieldFloat,
       CodeFusion::SelectObjectFieldAddAssignFloat, StoreFieldFloat},
   };
   for (const Change& change : changes)
   {
      std::vector<CodeWord> changed = code;
      changed[change.index] = change.value;
      if (change.value == StoreFieldFloat)
         changed[19] = FloatToNothing;
      Built built(changed);
      ASSERT_TRUE(built.ok) << change.what;
      EXPECT_EQ(built.ops[10], CodeWord(change.load)) << change.what;
      EXPECT_EQ(built.ops[18], CodeWord(change.store)) << change.what;
   }

   // Compiled, with each operation, constant and variable operands; a
   // breakpoint on the store's select makes the runs that hold it plain and
   // changes nothing the function does.
   const bool fastPaths = Interpreter::fastPaths();
   Interpreter::setFastPaths(true);
   CodeBlock* block = new CodeBlock();
   ASSERT_TRUE(block->compileText(StringTable->insert("fusion/fieldTo.cs"),
                                  "function fusionFieldTo(%o, %e) { %o.n = %o.n + %e; %o.m = %o.m - %e; %o.n = %o.n * 3;"
                                  "  %o.m = %o.m / 4; %o.k = %o.n + 1; %p = %o; %o.n = %p.n + 1; %o.j += 2; %o.j *= %e;"
                                  "  return %o.n SPC %o.m SPC %o.k SPC %o.j; }"));
   block->acquire();
   block->exec(0, nullptr, nullptr, 0, nullptr, false, nullptr, -1);
   Con::evaluateText("$fusionFieldTo = new ScriptObject() { n = 1; m = 2; j = 1; };");
   EXPECT_STREQ(Con::evaluateText("return fusionFieldTo($fusionFieldTo, 2);"), "10 0 10 6");
   ASSERT_NE(block->fusedOps, nullptr);
   // (A run inside a run starts a run of its own too: the variable operands'
   // runs hold the field runs.)
   const U32 runs[][2] = {{CodeFusion::SelectSelectObjectFieldAddToFloat, 1}, {CodeFusion::SelectSelectObjectFieldSubToFloat, 1},
                          {CodeFusion::SelectObjectFieldAddToFloat, 1}, {CodeFusion::SelectObjectFieldSubToFloat, 1},
                          {CodeFusion::SelectObjectFieldMulToFloat, 1}, {CodeFusion::SelectObjectFieldDivToFloat, 1},
                          {CodeFusion::SelectObjectFieldAddFloat, 2}, {CodeFusion::FloatStoreObjectField, 6},
                          {CodeFusion::SelectObjectFieldAddAssignFloat, 1}, {CodeFusion::SelectObjectFieldMulAssignFloat, 1}};
   for (const auto& run : runs)
   {
      U32 found = 0;
      for (U32 at = 0; at < block->codeSize; at++)
         found += block->fusedOps[at] == CodeWord(run[0]);
      EXPECT_EQ(found, run[1]) << run[0];
   }
   U32 run = 0;
   while (block->fusedOps[run] != CodeWord(CodeFusion::SelectSelectObjectFieldSubToFloat))
      run++;
   ASSERT_EQ(block->code[run + 13], CodeWord(SelectVar));
   block->setInstruction(run + 13, SelectVar);
   EXPECT_EQ(block->fusedOps[run], block->code[run]);
   EXPECT_EQ(block->fusedOps[run + 3], block->code[run + 3]);
   EXPECT_EQ(block->fusedOps[run + 11], block->code[run + 11]);
   EXPECT_STREQ(Con::evaluateText("return fusionFieldTo($fusionFieldTo, 2);"), "37 -0.5 37 16");
   Con::evaluateText("$fusionFieldTo.delete();");
   block->release();
   Interpreter::setFastPaths(fastPaths);
}

// The interpreter goes on after a fused run without testing the opcode it
// meets: every word where an instruction starts or a jump lands must hold an
// opcode below End, before and after breakpoints on every line, and so must
// the word after the code.
TEST(CodeFusion, EveryWordAFusedRunGoesOnAtHoldsAKnownOpcode)
{
   consoleTest::start();
   const bool fastPaths = Interpreter::fastPaths();
   Interpreter::setFastPaths(true);
   CodeBlock* block = new CodeBlock();
   ASSERT_TRUE(block->compileText(StringTable->insert("fusion/known.cs"),
                                  "function knownAdd(%t, %v) { return %t + %v; }\n"
                                  "function fusionKnown(%n) { %t = 0;\n"
                                  "  for (%i = 0; %i < %n; %i++) { if (%i % 2 == 0) %t = knownAdd(%t, %i); else %s = %s @ %i; }\n"
                                  "  while (%n > 0) %n = %n - 1.25;\n"
                                  "  return %t SPC %s SPC %n; }"));
   block->acquire();
   block->exec(0, nullptr, nullptr, 0, nullptr, false, nullptr, -1);
   EXPECT_STREQ(Con::evaluateText("return fusionKnown(6);"), "6 135 -0.25");
   ASSERT_NE(block->fusedOps, nullptr);

   std::vector<U32> landings;
   for (U32 at = 0; at < block->codeSize;)
   {
      const U32 length = CodeFusion::plainLength(block->code, block->codeSize, at);
      ASSERT_GT(length, 0u) << at;
      landings.push_back(at);
      const U32 opcode = U32(block->code[at]);
      if (opcode >= JumpIfFloatZero && opcode <= Jump)
         landings.push_back(U32(block->code[at + 1]));
      at += length;
   }
   landings.push_back(block->codeSize);
   const char* const stages[] = {"fused", "breakpoints on every line", "breakpoints cleared"};
   for (const char* stage : stages)
   {
      if (stage == stages[1])
         block->breakOnAllLines();
      else if (stage == stages[2])
         block->restoreAllInstructions();
      for (U32 at : landings)
      {
         ASSERT_LE(at, block->codeSize) << stage;
         EXPECT_LT(block->fusedOps[at], CodeWord(CodeFusion::End)) << stage << " at " << at;
      }
   }
   EXPECT_STREQ(Con::evaluateText("return fusionKnown(3);"), "2 1 -0.75");
   block->release();
   Interpreter::setFastPaths(fastPaths);
}
