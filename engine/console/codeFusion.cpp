// The scan that builds a block's fused instructions and frame slots.
#include "console/codeFusion.h"

#include "console/codeBlock.h"
#include "core/tVector.h"
#include "platform/platformMemory.h"
#include "platform/platformString.h"

using namespace Compiler;

namespace CodeFusion
{

U32 plainLength(const CodeWord* code, U32 size, U32 at)
{
   // An opcode is a 32-bit word (the interpreter indexes its handler table
   // with the whole word after a fused run).
   if (at >= size || code[at] > CodeWord(0xFFFFFFFFu))
      return 0;
   U32 length;
   switch (U32(code[at]))
   {
      case DefineFunction:
         // name, namespace, package, has-body, end index, n, n names
         if (size - at < 7 || code[at + 6] > size)
            return 0;
         length = 7 + U32(code[at + 6]);
         break;
      case NewObject:
      case CallResolve:
      case Call:
         length = 4;
         break;
      case AddNewObject:
      case EndNewObject:
      case JumpIfFloatZero:
      case JumpIfIntZero:
      case JumpIfFloatNonZero:
      case JumpIfIntNonZero:
      case JumpIfIntZeroKeep:
      case JumpIfIntNonZeroKeep:
      case Jump:
      case SelectVar:
      case SelectVarCreate:
      case SelectField:
      case PushIntConst:
      case PushFloatConst:
      case TagStringConst:
      case PushStringConst:
      case PushIdentConst:
      case StringAdvanceChar:
         length = 2;
         break;
      default:
         // Every other opcode below Breakpoint has no operand; a breakpoint
         // hides the length of the instruction it stands on.
         if (U32(code[at]) >= Breakpoint)
            return 0;
         length = 1;
         break;
   }
   return length <= size - at ? length : 0;
}

U32 fusedLength(U32 opcode)
{
   if (opcode == SelectSlot)
      return 2;
   if (opcode >= SelectLoadInt && opcode <= SelectLoadString)
      return 3;
   if (opcode >= SelectAddFloat && opcode <= SelectDivFloat)
      return 4;
   if (opcode == SelectAddToFloat)
      return 6;
   if (opcode == StoreIntDrop || opcode == StoreFloatDrop)
      return 2;
   if (opcode == SelectStoreIntDrop || opcode == SelectStoreFloatDrop)
      return 4;
   if (opcode >= FloatEqualJumpZero && opcode <= FloatNotEqualJumpNonZero)
      return 3;
   if (opcode >= SelectFloatEqualJumpZero && opcode <= SelectFloatNotEqualJumpNonZero)
      return 6;
   if (opcode >= ConstSelectAddFloat && opcode <= ConstSelectDivFloat)
      return 6;
   if (opcode == ConstSelectAddToFloat)
      return 8;
   if (opcode >= ConstSelectFloatEqualJumpZero && opcode <= ConstSelectFloatNotEqualJumpNonZero)
      return 8;
   if (opcode == SelectLoadObject)
      return 4;
   if (opcode >= SelectFieldLoadInt && opcode <= SelectFieldLoadString)
      return 3;
   if (opcode == SelectFieldDropStore)
      return 5;
   if (opcode == FloatToIntMod)
      return 2;
   if (opcode >= SelectSelectFloatEqualJumpZero && opcode <= SelectSelectFloatNotEqualJumpNonZero)
      return 9;
   if (opcode == FloatToStringReturn)
      return 2;
   if (opcode == SelectLoadStringReturn)
      return 4;
   if (opcode >= SelectObjectFieldLoadInt && opcode <= SelectObjectFieldLoadString)
      return 7;
   if (opcode == FloatStoreObjectField)
      return 11;
   if (opcode >= SelectObjectFieldAddFloat && opcode <= SelectObjectFieldDivFloat)
      return 8;
   if (opcode >= SelectObjectFieldAddToFloat && opcode <= SelectObjectFieldDivToFloat)
      return 19;
   if (opcode >= SelectSelectObjectFieldAddToFloat && opcode <= SelectSelectObjectFieldDivToFloat)
      return 22;
   if (opcode >= SelectObjectFieldAddAssignFloat && opcode <= SelectObjectFieldDivAssignFloat)
      return 10;
   if (opcode >= StepSelectSelectFloatEqualJumpNonZero && opcode <= StepSelectSelectFloatNotEqualJumpNonZero)
      return 17;
   if (opcode >= StepConstSelectFloatEqualJumpNonZero && opcode <= StepConstSelectFloatNotEqualJumpNonZero)
      return 16;
   if (opcode == FloatToIntModStore)
      return 6;
   if (opcode == FloatToStringPushArg)
      return 2;
   if (opcode >= ConstSelectAddFloatPushArg && opcode <= ConstSelectDivFloatPushArg)
      return 8;
   if (opcode == SelectLoadStringPushArg)
      return 4;
   if (opcode == PushStringConstPushArg)
      return 3;
   if (opcode >= ArgFrameConstSelectAddFloatPushArg && opcode <= ArgFrameConstSelectDivFloatPushArg)
      return 9;
   if (opcode == ArgFrameSelectLoadStringPushArg)
      return 5;
   if (opcode == ArgFramePushStringConstPushArg)
      return 4;
   if (opcode == SelectAddModStore)
      return 10;
   if (opcode >= StepLocalsFloatEqualJumpNonZero && opcode <= StepLocalsFloatNotEqualJumpNonZero)
      return 17;
   if (opcode == PushIntConstRun)
      return 2;
   if (opcode >= FloatAddToStringReturn && opcode <= FloatDivToStringReturn)
      return 3;
   return 1;
}

namespace
{
   bool isJump(U32 opcode)
   {
      return opcode >= JumpIfFloatZero && opcode <= Jump;
   }

   bool isSelect(U32 opcode)
   {
      return opcode == SelectVar || opcode == SelectVarCreate;
   }

   // The instructions of a block in order, with what may be jumped to and
   // the part of the code each belongs to: 0 the top level, k the k-th
   // function body. Every jump stays within its part, so a run of one
   // function never reaches another's slots.
   struct Scan
   {
      const CodeWord* code;
      U32 size;
      FloatConstants floats;
      Vector<U32> starts;     // index of each instruction
      Vector<U8> isStart;     // per word
      Vector<U8> isTarget;    // per word: control may arrive here other than from the word before
      Vector<U32> part;       // per word, at instruction starts

      struct Transfer
      {
         U32 from;
         U32 to;
      };

      bool run()
      {
         isStart.resize(size);
         isTarget.resize(size);
         part.resize(size);
         memSet(isStart.address(), 0, size);
         memSet(isTarget.address(), 0, size);
         Vector<Transfer> transfers;
         U32 parts = 0;
         U32 currentPart = 0;
         U32 partEnd = 0;
         for (U32 at = 0; at < size;)
         {
            if (currentPart && at >= partEnd)
               currentPart = 0;
            const U32 length = plainLength(code, size, at);
            if (length == 0)
               return false;
            isStart[at] = 1;
            part[at] = currentPart;
            starts.pushBack(at);
            const U32 opcode = U32(code[at]);
            if (isJump(opcode))
               transfers.pushBack({at, U32(code[at + 1])});
            else if (opcode == NewObject)
               transfers.pushBack({at, U32(code[at + 3])});
            else if (opcode == DefineFunction)
            {
               // A body inside a body is not code the compiler makes.
               if (currentPart)
                  return false;
               const U32 end = U32(code[at + 5]);
               transfers.pushBack({at, end});
               if (at + length < size)
                  isTarget[at + length] = 1;
               if (code[at + 4] != 0 && end > at + length)
               {
                  currentPart = ++parts;
                  partEnd = end;
               }
            }
            at += length;
         }
         for (const Transfer& transfer : transfers)
         {
            // The end of the code is where a run ends as by Return.
            if (transfer.to == size)
               continue;
            if (transfer.to > size || !isStart[transfer.to] || part[transfer.to] != part[transfer.from])
               return false;
            isTarget[transfer.to] = 1;
         }
         return true;
      }

      // The opcode of the instruction `count` after the one at `at` when the
      // whole stretch lies in one straight line (no target after its first
      // instruction); InvalidOpcode otherwise.
      U32 next(U32 at, U32 count, U32* index = nullptr) const
      {
         for (U32 i = 0; i < count; i++)
         {
            at += plainLength(code, size, at);
            if (at >= size || isTarget[at])
               return InvalidOpcode;
         }
         if (index)
            *index = at;
         return U32(code[at]);
      }

      // The bits of the constant that the PushFloatConst at `at` pushes, for
      // its operand word in the side table: false when its index lies
      // outside its part's table, or when the bits are those of a fused
      // opcode (CodeBlock::setInstruction takes such a word for a run's
      // start).
      bool constantOf(U32 at, CodeWord& bits) const
      {
         const U32 index = U32(code[at + 1]);
         const F64* const table = part[at] ? floats.function : floats.global;
         const U32 count = part[at] ? floats.functionCount : floats.globalCount;
         if (code[at + 1] >= count || !table)
            return false;
         memCopy(&bits, &table[index], sizeof(bits));
         return bits < CodeWord(First) || bits >= CodeWord(End);
      }
   };

   U32 fuse(const Scan& scan, U32 at, bool hasSlot);

   // True when the select at `at` names a function's local, which has a
   // slot unless the function names more than MaxSlots (the runs on locals
   // then find it by name).
   bool namesLocal(const Scan& scan, U32 at)
   {
      const InternedString name = identFromWord(scan.code[at + 1]);
      return scan.part[at] != 0 && name && name[0] != '$';
   }

   // The fused opcode for the run that starts at a select instruction.
   U32 fuseSelect(const Scan& scan, U32 at, bool hasSlot)
   {
      const U32 second = scan.next(at, 1);
      if (second == StoreVarInt && U32(scan.code[at]) == SelectVarCreate && scan.next(at, 2) == IntToNothing)
         return SelectStoreIntDrop;
      if (second == StoreVarFloat && U32(scan.code[at]) == SelectVarCreate && scan.next(at, 2) == FloatToNothing)
         return SelectStoreFloatDrop;
      if (second == LoadVarInt)
         return SelectLoadInt;
      if (second == LoadVarString)
      {
         const U32 third = scan.next(at, 2);
         if (third == SelectObject && scan.next(at, 3) == SelectField)
         {
            const U32 load = scan.next(at, 4);
            if (load == LoadFieldFloat)
            {
               const U32 operation = scan.next(at, 5);
               if (operation >= FloatAdd && operation <= FloatDiv)
               {
                  // The result stored back into the same field of the same
                  // variable's object.
                  U32 store;
                  if (scan.next(at, 6, &store) == FloatToString && fuse(scan, store, false) == FloatStoreObjectField &&
                      scan.code[store + 3] == scan.code[at + 1] && scan.code[store + 7] == scan.code[at + 5])
                     return SelectObjectFieldAddToFloat + (operation - FloatAdd);
                  // x.f op= e: the result stored into the field still selected.
                  if (scan.next(at, 6) == StoreFieldFloat && scan.next(at, 7) == FloatToNothing)
                     return SelectObjectFieldAddAssignFloat + (operation - FloatAdd);
                  return SelectObjectFieldAddFloat + (operation - FloatAdd);
               }
            }
            if (load >= LoadFieldInt && load <= LoadFieldString)
               return SelectObjectFieldLoadInt + (load - LoadFieldInt);
         }
         return third == SelectObject ? U32(SelectLoadObject)
                : third == Return     ? U32(SelectLoadStringReturn)
                : third == PushArg    ? U32(SelectLoadStringPushArg)
                                      : U32(SelectLoadString);
      }
      if (second != LoadVarFloat)
         return hasSlot ? U32(SelectSlot) : U32(scan.code[at]);
      U32 thirdIndex = 0;
      const U32 third = scan.next(at, 2, &thirdIndex);
      switch (third)
      {
         case FloatAdd:
         {
            const U32 fourth = scan.next(at, 3);
            if (fourth == StoreVarFloat && scan.next(at, 4) == FloatToNothing)
               return SelectAddToFloat;
            // y + e, truncated, modulo the integer below it and stored, on
            // locals.
            U32 remainder;
            if (fourth == FloatToInt && scan.next(at, 3, &remainder) == FloatToInt &&
                fuse(scan, remainder, false) == FloatToIntModStore && namesLocal(scan, at) &&
                namesLocal(scan, remainder + 2))
               return SelectAddModStore;
            return SelectAddFloat;
         }
         case FloatSub: return SelectSubFloat;
         case FloatMul: return SelectMulFloat;
         case FloatDiv: return SelectDivFloat;
         default: break;
      }
      if (third >= FloatEqual && third <= FloatNotEqual)
      {
         const U32 jump = scan.next(at, 3);
         if (jump == JumpIfIntZero)
            return SelectFloatEqualJumpZero + (third - FloatEqual);
         if (jump == JumpIfIntNonZero)
            return SelectFloatEqualJumpNonZero + (third - FloatEqual);
      }
      // x's load followed by a compare-and-jump run on y.
      if (isSelect(third) && scan.code[thirdIndex + 1])
      {
         const U32 run = fuseSelect(scan, thirdIndex, false);
         if (run >= SelectFloatEqualJumpZero && run <= SelectFloatNotEqualJumpNonZero)
            return SelectSelectFloatEqualJumpZero + (run - SelectFloatEqualJumpZero);
         // x's load as the operand of a field stored back into itself.
         if (run >= SelectObjectFieldAddToFloat && run <= SelectObjectFieldDivToFloat)
            return SelectSelectObjectFieldAddToFloat + (run - SelectObjectFieldAddToFloat);
      }
      return SelectLoadFloat;
   }

   // A float constant followed by a run on a variable that uses it.
   U32 fuseConstant(const Scan& scan, U32 at)
   {
      U32 select;
      CodeWord bits;
      if (!scan.constantOf(at, bits) || !isSelect(scan.next(at, 1, &select)) || !scan.code[select + 1])
         return PushFloatConst;
      const U32 run = fuseSelect(scan, select, false);
      if (run >= SelectAddFloat && run <= SelectDivFloat)
      {
         // x op k as a call's argument.
         if (scan.next(at, 4) == FloatToString && scan.next(at, 5) == PushArg)
            return ConstSelectAddFloatPushArg + (run - SelectAddFloat);
         return ConstSelectAddFloat + (run - SelectAddFloat);
      }
      if (run == SelectAddToFloat)
      {
         // x = x + k followed by a for loop's test.
         U32 test;
         const U32 testOpcode = scan.next(at, 6, &test);
         if (isSelect(testOpcode) && scan.code[test + 1])
         {
            const U32 testRun = fuseSelect(scan, test, false);
            if (testRun >= SelectSelectFloatEqualJumpNonZero && testRun <= SelectSelectFloatNotEqualJumpNonZero)
            {
               const U32 comparison = testRun - SelectSelectFloatEqualJumpNonZero;
               if (namesLocal(scan, select) && namesLocal(scan, test) && namesLocal(scan, test + 3))
                  return StepLocalsFloatEqualJumpNonZero + comparison;
               return StepSelectSelectFloatEqualJumpNonZero + comparison;
            }
         }
         else if (testOpcode == PushFloatConst)
         {
            const U32 testRun = fuseConstant(scan, test);
            if (testRun >= ConstSelectFloatEqualJumpNonZero && testRun <= ConstSelectFloatNotEqualJumpNonZero)
               return StepConstSelectFloatEqualJumpNonZero + (testRun - ConstSelectFloatEqualJumpNonZero);
         }
         return ConstSelectAddToFloat;
      }
      if (run >= SelectFloatEqualJumpZero && run <= SelectFloatNotEqualJumpNonZero)
         return ConstSelectFloatEqualJumpZero + (run - SelectFloatEqualJumpZero);
      return PushFloatConst;
   }

   U32 fuse(const Scan& scan, U32 at, bool hasSlot)
   {
      const U32 opcode = U32(scan.code[at]);
      if (isSelect(opcode))
         return scan.code[at + 1] ? fuseSelect(scan, at, hasSlot) : opcode;
      if (opcode == PushFloatConst)
         return fuseConstant(scan, at);
      if (opcode == PushIntConst)
         return PushIntConstRun;
      U32 secondIndex = 0;
      const U32 second = scan.next(at, 1, &secondIndex);
      if (opcode == PushArgFrame && second != InvalidOpcode)
      {
         // A call's frame and its first argument.
         const U32 push = fuse(scan, secondIndex, false);
         if (push >= ConstSelectAddFloatPushArg && push <= ConstSelectDivFloatPushArg)
            return ArgFrameConstSelectAddFloatPushArg + (push - ConstSelectAddFloatPushArg);
         if (push == SelectLoadStringPushArg)
            return ArgFrameSelectLoadStringPushArg;
         if (push == PushStringConstPushArg)
            return ArgFramePushStringConstPushArg;
         return opcode;
      }
      if (opcode == SelectField && second >= LoadFieldInt && second <= LoadFieldString)
         return SelectFieldLoadInt + (second - LoadFieldInt);
      if (opcode == SelectField && second == StringDropRewind && scan.next(at, 2) == StoreFieldString &&
          scan.next(at, 3) == StringToNothing)
         return SelectFieldDropStore;
      if (opcode == FloatToInt && second == IntMod)
      {
         U32 store;
         if (isSelect(scan.next(at, 2, &store)) && scan.code[store + 1] &&
             fuseSelect(scan, store, false) == SelectStoreIntDrop)
            return FloatToIntModStore;
         return FloatToIntMod;
      }
      if (opcode == FloatToString && second == Return)
         return FloatToStringReturn;
      if (opcode >= FloatAdd && opcode <= FloatDiv && second == FloatToString && scan.next(at, 2) == Return)
         return FloatAddToStringReturn + (opcode - FloatAdd);
      if (opcode == FloatToString && second == PushArg)
         return FloatToStringPushArg;
      if (opcode == PushStringConst && second == PushArg)
         return PushStringConstPushArg;
      U32 select;
      if (opcode == FloatToString && second == StringAdvance && isSelect(scan.next(at, 2, &select)) &&
          scan.code[select + 1] && scan.next(at, 3) == LoadVarString && scan.next(at, 4) == SelectObject &&
          scan.next(at, 5) == SelectField && scan.next(at, 6) == StringDropRewind &&
          scan.next(at, 7) == StoreFieldString && scan.next(at, 8) == StringToNothing)
         return FloatStoreObjectField;
      if (opcode == StoreVarInt && second == IntToNothing)
         return StoreIntDrop;
      if (opcode == StoreVarFloat && second == FloatToNothing)
         return StoreFloatDrop;
      if (opcode >= FloatEqual && opcode <= FloatNotEqual)
      {
         if (second == JumpIfIntZero)
            return FloatEqualJumpZero + (opcode - FloatEqual);
         if (second == JumpIfIntNonZero)
            return FloatEqualJumpNonZero + (opcode - FloatEqual);
      }
      return opcode;
   }

   // The slots of one function body: names in order of first use.
   struct SlotNames
   {
      InternedString names[MaxSlots];
      U32 count = 0;

      U8 slotOf(InternedString name)
      {
         if (!name || name[0] == '$')
            return NoSlot;
         for (U32 i = 0; i < count; i++)
            if (names[i] == name)
               return U8(i);
         if (count == MaxSlots)
            return NoSlot;
         names[count] = name;
         return U8(count++);
      }
   };
}

bool build(const CodeWord* code, U32 size, const FloatConstants& floats, CodeWord*& ops, U8*& slots,
           InternedString*& slotNames)
{
   Scan scan;
   scan.code = code;
   scan.size = size;
   scan.floats = floats;
   if (size == 0 || !scan.run())
      return false;

   ops = static_cast<CodeWord*>(memoryAlloc(U32(sizeof(CodeWord)) * (size + 1), true));
   slots = static_cast<U8*>(memoryAlloc(size, true));
   slotNames = static_cast<InternedString*>(memoryAlloc(U32(sizeof(InternedString)) * size, true));
   memCopy(ops, code, sizeof(CodeWord) * size);
   ops[size] = InvalidOpcode;
   memSet(slots, NoSlot, size);
   memSet(slotNames, 0, sizeof(InternedString) * size);
   // Each function body has its own slots; the top level has none.
   SlotNames names;
   // A function's slot names go from its entry index on: its header and
   // its selects take more words than it has names.
   auto endFunction = [&](U32 entry) {
      slots[entry] = U8(names.count);
      for (U32 i = 0; i < names.count && entry + i < size; i++)
         slotNames[entry + i] = names.names[i];
   };

   U32 currentPart = 0;
   U32 functionEntry = 0;   // the entry index of the body being scanned
   for (U32 at : scan.starts)
   {
      const U32 opcode = U32(code[at]);
      if (scan.part[at] != currentPart)
      {
         if (currentPart)
            endFunction(functionEntry);
         currentPart = scan.part[at];
      }
      if (opcode == DefineFunction)
      {
         names = SlotNames();
         functionEntry = at + 1;
         for (U32 i = 0; i < U32(code[at + 6]); i++)
            slots[at + 7 + i] = names.slotOf(identFromWord(code[at + 7 + i]));
         endFunction(functionEntry);
         continue;
      }
      U8 slot = NoSlot;
      if (currentPart && isSelect(opcode))
         slots[at] = slot = names.slotOf(identFromWord(code[at + 1]));
      ops[at] = fuse(scan, at, slot != NoSlot);
      CodeWord bits;
      if (opcode == PushFloatConst && scan.constantOf(at, bits))
         ops[at + 1] = bits;
   }
   if (currentPart)
      endFunction(functionEntry);
   return true;
}

}
