// Fused instructions: a side table beside a block's code words that the
// interpreter dispatches through while its fast paths are on.
//
// The table holds one word per code word. It starts as a copy of the code;
// where a short run of plain instructions has a fused form, the word of the
// run's first instruction holds the fused opcode instead (the other words of
// the run keep their plain opcodes and operands). An operand may be read from
// either: every later write of a word other than a call's resolved entry
// (breakpoints, resolved opcodes) goes to both. A fused handler does exactly
// what the plain instructions of its run would do and goes on after the run;
// where the plain ones would stop with an error (a stack overflow or
// underflow), it runs the plain first instruction instead, so every message
// and position stays as it was.
//
// A run never spans a jump target (a jump's target, an object's fail index, a
// function's body or end) and never holds a breakpoint; setting a breakpoint
// later turns the runs that cover it back into plain code
// (CodeBlock::setInstruction).
//
// The frame slots: within one function body, each '%' name that a select
// instruction names gets a slot number (the first MaxSlots names; the others
// have none), and so does each parameter. A call of the function pushes a
// frame with one entry per slot (see VariableTable) and the run reaches its
// variables by slot number; lookup by name checks the frame's slot names
// first, so eval, the debugger and back traces find them as before.
#pragma once
#include "console/compiler.h"
#include "core/stringTable.h"
#include "platform/types.h"

#include <cstring>

typedef U64 CodeWord;

namespace CodeFusion
{
   enum
   {
      MaxSlots = 32,
      // The slot of a select whose name has none: one past the last, so
      // that a run keeps a null variable there and needs no range test.
      NoSlot = MaxSlots,
   };

   // Fused opcodes follow the plain ones; InvalidOpcode (80) stays an
   // instruction that ends a run.
   enum Opcode
   {
      First = Compiler::InvalidOpcode + 1,

      // SelectVar or SelectVarCreate of a name with a slot.
      SelectSlot = First,
      // SelectVar(Create) x, LoadVarInt / LoadVarFloat / LoadVarString.
      SelectLoadInt,
      SelectLoadFloat,
      SelectLoadString,
      // SelectVar(Create) x, LoadVarFloat, FloatAdd / FloatSub / FloatMul / FloatDiv:
      // the top float becomes x op top.
      SelectAddFloat,
      SelectSubFloat,
      SelectMulFloat,
      SelectDivFloat,
      // SelectVar(Create) x, LoadVarFloat, FloatAdd, StoreVarFloat, FloatToNothing:
      // x = x + top, the top dropped (the code of x++ and x += e).
      SelectAddToFloat,
      // StoreVarInt, IntToNothing and StoreVarFloat, FloatToNothing.
      StoreIntDrop,
      StoreFloatDrop,
      // SelectVarCreate x, StoreVarInt, IntToNothing; and the same for floats.
      SelectStoreIntDrop,
      SelectStoreFloatDrop,
      // A float comparison followed by JumpIfIntZero (the ...Zero forms) or
      // JumpIfIntNonZero (the ...NonZero forms).
      FloatEqualJumpZero,
      FloatGreaterJumpZero,
      FloatGreaterEqualJumpZero,
      FloatLessJumpZero,
      FloatLessEqualJumpZero,
      FloatNotEqualJumpZero,
      FloatEqualJumpNonZero,
      FloatGreaterJumpNonZero,
      FloatGreaterEqualJumpNonZero,
      FloatLessJumpNonZero,
      FloatLessEqualJumpNonZero,
      FloatNotEqualJumpNonZero,
      // SelectVar(Create) x, LoadVarFloat and one of the twelve above:
      // x compared with the top float.
      SelectFloatEqualJumpZero,
      SelectFloatGreaterJumpZero,
      SelectFloatGreaterEqualJumpZero,
      SelectFloatLessJumpZero,
      SelectFloatLessEqualJumpZero,
      SelectFloatNotEqualJumpZero,
      SelectFloatEqualJumpNonZero,
      SelectFloatGreaterJumpNonZero,
      SelectFloatGreaterEqualJumpNonZero,
      SelectFloatLessJumpNonZero,
      SelectFloatLessEqualJumpNonZero,
      SelectFloatNotEqualJumpNonZero,
      // PushFloatConst k and one of SelectAddFloat .. SelectDivFloat: x op k
      // pushed; of SelectAddToFloat: x = x + k; of the twelve compare-and-jump
      // runs on a variable: x compared with k.
      ConstSelectAddFloat,
      ConstSelectSubFloat,
      ConstSelectMulFloat,
      ConstSelectDivFloat,
      ConstSelectAddToFloat,
      ConstSelectFloatEqualJumpZero,
      ConstSelectFloatGreaterJumpZero,
      ConstSelectFloatGreaterEqualJumpZero,
      ConstSelectFloatLessJumpZero,
      ConstSelectFloatLessEqualJumpZero,
      ConstSelectFloatNotEqualJumpZero,
      ConstSelectFloatEqualJumpNonZero,
      ConstSelectFloatGreaterJumpNonZero,
      ConstSelectFloatGreaterEqualJumpNonZero,
      ConstSelectFloatLessJumpNonZero,
      ConstSelectFloatLessEqualJumpNonZero,
      ConstSelectFloatNotEqualJumpNonZero,
      // SelectVar(Create) x, LoadVarString, SelectObject.
      SelectLoadObject,
      // SelectField f and LoadFieldInt / LoadFieldFloat / LoadFieldString.
      SelectFieldLoadInt,
      SelectFieldLoadFloat,
      SelectFieldLoadString,
      // SelectField f, StringDropRewind, StoreFieldString, StringToNothing.
      SelectFieldDropStore,
      // FloatToInt, IntMod: the float on top, truncated, modulo the integer.
      FloatToIntMod,
      // SelectVar(Create) x, LoadVarFloat and one of the twelve compare-and-
      // jump runs on a variable y: y compared with x.
      SelectSelectFloatEqualJumpZero,
      SelectSelectFloatGreaterJumpZero,
      SelectSelectFloatGreaterEqualJumpZero,
      SelectSelectFloatLessJumpZero,
      SelectSelectFloatLessEqualJumpZero,
      SelectSelectFloatNotEqualJumpZero,
      SelectSelectFloatEqualJumpNonZero,
      SelectSelectFloatGreaterJumpNonZero,
      SelectSelectFloatGreaterEqualJumpNonZero,
      SelectSelectFloatLessJumpNonZero,
      SelectSelectFloatLessEqualJumpNonZero,
      SelectSelectFloatNotEqualJumpNonZero,
      // FloatToString, Return: a function's number result. A caller that
      // turns the result into a number (or drops it) takes the number
      // itself when its text would read back as the same number.
      FloatToStringReturn,
      // SelectVar(Create) x, LoadVarString, Return: the same for a variable
      // whose text is the "%d" form of its integer.
      SelectLoadStringReturn,
      // SelectVar(Create) x, LoadVarString, SelectObject, SelectField f and
      // LoadFieldInt / LoadFieldFloat / LoadFieldString: a field of the
      // object that x names.
      SelectObjectFieldLoadInt,
      SelectObjectFieldLoadFloat,
      SelectObjectFieldLoadString,
      // FloatToString, StringAdvance, SelectVar(Create) x, LoadVarString,
      // SelectObject, SelectField f, StringDropRewind, StoreFieldString,
      // StringToNothing: the top float stored in a field of the object that
      // x names (the code of x.f = e for a number e).
      FloatStoreObjectField,
      // SelectObjectFieldLoadFloat's run and FloatAdd / FloatSub / FloatMul /
      // FloatDiv: the top float becomes the field op top.
      SelectObjectFieldAddFloat,
      SelectObjectFieldSubFloat,
      SelectObjectFieldMulFloat,
      SelectObjectFieldDivFloat,
      // One of those four runs and FloatStoreObjectField's on the same
      // variable and field (x.f = x.f op e): the field becomes the field op
      // the top float, the top dropped.
      SelectObjectFieldAddToFloat,
      SelectObjectFieldSubToFloat,
      SelectObjectFieldMulToFloat,
      SelectObjectFieldDivToFloat,
      // SelectVar(Create) y, LoadVarFloat and one of those four on x.f:
      // x.f = x.f op y.
      SelectSelectObjectFieldAddToFloat,
      SelectSelectObjectFieldSubToFloat,
      SelectSelectObjectFieldMulToFloat,
      SelectSelectObjectFieldDivToFloat,
      // SelectObjectField...Float's run, StoreFieldFloat, FloatToNothing: the
      // code of x.f op= e (the field is still selected for the store).
      SelectObjectFieldAddAssignFloat,
      SelectObjectFieldSubAssignFloat,
      SelectObjectFieldMulAssignFloat,
      SelectObjectFieldDivAssignFloat,
      // ConstSelectAddToFloat (x = x + k) and one of the six compare-and-
      // JumpIfIntNonZero runs on two variables: the step and the test at the
      // end of a for loop (for (...; %i < %n; %i++)).
      StepSelectSelectFloatEqualJumpNonZero,
      StepSelectSelectFloatGreaterJumpNonZero,
      StepSelectSelectFloatGreaterEqualJumpNonZero,
      StepSelectSelectFloatLessJumpNonZero,
      StepSelectSelectFloatLessEqualJumpNonZero,
      StepSelectSelectFloatNotEqualJumpNonZero,
      // The same with a constant bound (for (...; %i < 10; %i++)).
      StepConstSelectFloatEqualJumpNonZero,
      StepConstSelectFloatGreaterJumpNonZero,
      StepConstSelectFloatGreaterEqualJumpNonZero,
      StepConstSelectFloatLessJumpNonZero,
      StepConstSelectFloatLessEqualJumpNonZero,
      StepConstSelectFloatNotEqualJumpNonZero,
      // FloatToIntMod and SelectStoreIntDrop: x = the float on top,
      // truncated, modulo the integer.
      FloatToIntModStore,
      // A number or a variable pushed as a call's argument: FloatToString,
      // PushArg; one of ConstSelectAddFloat .. ConstSelectDivFloat's runs,
      // FloatToString, PushArg (x op k as the argument); SelectVar(Create)
      // x, LoadVarString, PushArg; PushStringConst, PushArg.
      FloatToStringPushArg,
      ConstSelectAddFloatPushArg,
      ConstSelectSubFloatPushArg,
      ConstSelectMulFloatPushArg,
      ConstSelectDivFloatPushArg,
      SelectLoadStringPushArg,
      PushStringConstPushArg,
      // PushArgFrame and one of the four ConstSelect...PushArg runs, or
      // SelectLoadStringPushArg's, or PushStringConstPushArg's: a call's
      // argument frame opened with its first argument.
      ArgFrameConstSelectAddFloatPushArg,
      ArgFrameConstSelectSubFloatPushArg,
      ArgFrameConstSelectMulFloatPushArg,
      ArgFrameConstSelectDivFloatPushArg,
      ArgFrameSelectLoadStringPushArg,
      ArgFramePushStringConstPushArg,
      // SelectAddFloat's run on y and FloatToIntModStore's on x, both
      // locals of a function: x = the sum of y and the top float, truncated,
      // modulo the top integer (the code of x = (y + e) % k).
      SelectAddModStore,
      // One of the six Step...SelectSelect runs whose three variables are
      // locals of a function.
      StepLocalsFloatEqualJumpNonZero,
      StepLocalsFloatGreaterJumpNonZero,
      StepLocalsFloatGreaterEqualJumpNonZero,
      StepLocalsFloatLessJumpNonZero,
      StepLocalsFloatLessEqualJumpNonZero,
      StepLocalsFloatNotEqualJumpNonZero,
      // PushIntConst alone: the same push, going on through the table with
      // no range test.
      PushIntConstRun,
      // FloatAdd / FloatSub / FloatMul / FloatDiv and FloatToStringReturn's
      // run: a function's result computed from the two floats on top
      // (`return f(a) + f(b);`).
      FloatAddToStringReturn,
      FloatSubToStringReturn,
      FloatMulToStringReturn,
      FloatDivToStringReturn,

      End
   };

   // Words of a plain instruction at `at` (0 when the word there is no
   // instruction the scan knows or the instruction runs past the end).
   U32 plainLength(const CodeWord* code, U32 size, U32 at);

   // Words of the plain run that a fused opcode stands for (at most
   // MaxFusedLength).
   enum
   {
      MaxFusedLength = 22
   };
   U32 fusedLength(U32 opcode);

   // The float constant tables the code's PushFloatConst words index: the
   // top level's and its function bodies' (a block's globalFloats and
   // functionFloats).
   struct FloatConstants
   {
      const F64* global = nullptr;
      U32 globalCount = 0;
      const F64* function = nullptr;
      U32 functionCount = 0;
   };

   // Builds the side table of a code: `ops` (size words and one more, an
   // InvalidOpcode that ends a run reaching the end of the code), `slots` (size
   // bytes: at each select instruction its name's slot; at a function's
   // entry index the function's slot count; at each parameter name word the
   // parameter's slot) and `slotNames` (size names: from a function's entry
   // index on, the names of its slots in slot order). False, and nothing
   // allocated, when the code holds something the scan does not follow (an
   // unknown or breakpoint opcode, an instruction or a jump target outside
   // the code or inside an instruction); the block then runs its plain code.
   // Every word of `ops` where an instruction starts or a jump lands (and
   // the last) is below End as long as every word written into it later is
   // an opcode below End: the interpreter goes on after a fused run with no
   // range test.
   //
   // A PushFloatConst's operand word in `ops` holds the constant itself (its
   // F64 bits: see floatConstant) when the index lies in its part's table
   // and the bits cannot be taken for a fused opcode; only such constants
   // start or join a fused run, so a fused handler reads its constant from
   // the run's own words. Elsewhere the word is the code's index; the plain
   // instruction always reads the code.
   bool build(const CodeWord* code, U32 size, const FloatConstants& floats, CodeWord*& ops, U8*& slots,
              InternedString*& slotNames);

   // The constant a fused run keeps in a PushFloatConst's operand word.
   inline F64 floatConstant(CodeWord word)
   {
      F64 value;
      memcpy(&value, &word, sizeof(value));
      return value;
   }
}
