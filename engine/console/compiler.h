// The script compiler's shared vocabulary: the instruction set that the code
// generator emits and the interpreter runs, the type requests through which an
// expression is asked for its value, and the compile-time tables (string and
// float constants, identifier fix-ups) that one compilation fills.
//
// Instruction numbers are part of the compiled-script file: they never change.
// An instruction is one opcode word followed by its operand words; jump targets
// are absolute word indexes within the block. Any word above Breakpoint in
// opcode position ends a run like Return.
#pragma once
#include "platform/types.h"

namespace Compiler
{
   enum Opcode
   {
      DefineFunction,         //  0 name, namespace, package, has-body, end index, n, n parameter names
      NewObject,              //  1 parent name, is-datablock, fail index
      AddNewObject,           //  2 at-root
      EndNewObject,           //  3 keep-id
      JumpIfFloatZero,        //  4 target
      JumpIfIntZero,          //  5 target
      JumpIfFloatNonZero,     //  6 target
      JumpIfIntNonZero,       //  7 target
      JumpIfIntZeroKeep,      //  8 target
      JumpIfIntNonZeroKeep,   //  9 target
      Jump,                   // 10 target
      Return,                 // 11
      FloatEqual,             // 12
      FloatGreater,           // 13
      FloatGreaterEqual,      // 14
      FloatLess,              // 15
      FloatLessEqual,         // 16
      FloatNotEqual,          // 17
      IntXor,                 // 18
      IntMod,                 // 19
      IntBitAnd,              // 20
      IntBitOr,               // 21
      IntNot,                 // 22
      FloatNot,               // 23
      IntComplement,          // 24
      IntShiftRight,          // 25
      IntShiftLeft,           // 26
      IntLogicalAnd,          // 27 (never emitted)
      IntLogicalOr,           // 28 (never emitted)
      FloatAdd,               // 29
      FloatSub,               // 30
      FloatMul,               // 31
      FloatDiv,               // 32
      FloatNeg,               // 33
      SelectVar,              // 34 name
      SelectVarCreate,        // 35 name
      SelectVarByString,      // 36
      SelectVarByStringCreate,// 37
      LoadVarInt,             // 38
      LoadVarFloat,           // 39
      LoadVarString,          // 40
      StoreVarInt,            // 41
      StoreVarFloat,          // 42
      StoreVarString,         // 43
      SelectObject,           // 44
      SelectNewObject,        // 45
      SelectField,            // 46 name
      SelectFieldIndex,       // 47
      LoadFieldInt,           // 48
      LoadFieldFloat,         // 49
      LoadFieldString,        // 50
      StoreFieldInt,          // 51
      StoreFieldFloat,        // 52
      StoreFieldString,       // 53
      StringToInt,            // 54
      StringToFloat,          // 55
      StringToNothing,        // 56
      FloatToInt,             // 57
      FloatToString,          // 58
      FloatToNothing,         // 59
      IntToFloat,             // 60
      IntToString,            // 61
      IntToNothing,           // 62
      PushIntConst,           // 63 value
      PushFloatConst,         // 64 index
      TagStringConst,         // 65 offset
      PushStringConst,        // 66 offset
      PushIdentConst,         // 67 name
      CallResolve,            // 68 name, namespace, call type
      Call,                   // 69 name, entry, call type
      StringAdvance,          // 70
      StringAdvanceChar,      // 71 character
      StringAdvanceComma,     // 72
      StringAdvanceNul,       // 73
      StringRewind,           // 74
      StringDropRewind,       // 75
      StringCompare,          // 76
      PushArg,                // 77
      PushArgFrame,           // 78
      Breakpoint,             // 79

      InvalidOpcode,          // 80: emitted for an operator no opcode matches; ends a run
      OpcodeCount = InvalidOpcode
   };

   // Call types carried by CallResolve and Call.
   enum CallType
   {
      FunctionCall = 0,
      MethodCall = 1,
      ParentCall = 2
   };

   // The form in which a caller wants an expression's value.
   enum TypeReq
   {
      ReqNone = 0,
      ReqInt = 1,
      ReqFloat = 2,
      ReqString = 3
   };

   // The one opcode that turns a value of type `from` into type `to`;
   // InvalidOpcode when no such conversion exists (including to == from).
   U32 conversionOpcode(TypeReq to, TypeReq from);
}
