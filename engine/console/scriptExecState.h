// The interpreter's process-wide variable state: the global variables, the
// stack of call frames, the object of the method call in progress, the
// variable selected by the last select instruction and the trace flag.
//
// Names beginning with '$' are global; every other name is local to the
// innermost frame. A local name used while no frame exists selects nothing.
#pragma once
#include "console/variableTable.h"
#include "core/tVector.h"

class ScriptExecState
{
public:
   ScriptExecState();
   ~ScriptExecState();

   // A frame with variables of its own; with slotCount, a function's frame
   // whose slots are named by slotNames (see VariableTable), their entries
   // taken from the arena.
   // Inline (always, for the interpreter's run start): a script call pushes
   // and pops one.
   CRELIX_LOOP_INLINE void pushFrame(InternedString scopeName, Namespace *ns, const InternedString *slotNames = 0,
                                     U32 slotCount = 0)
   {
      VariableTable *frame = takeFrame();
      frame->mScopeName = scopeName;
      frame->mScopeNamespace = ns;
      frame->mCode = 0;
      frame->mInstructionIndex = 0;
      frame->markLargeBuffers();
      mFrames.pushBack(frame);
      if (!slotCount)
         return;
      if (slotCount > SlotBlockSize)
         slotCount = SlotBlockSize;
      if (mSlotBlocks.empty() || mSlotBlocks[mSlotBlock].used + slotCount > SlotBlockSize)
         nextSlotBlock();
      SlotBlock &block = mSlotBlocks[mSlotBlock];
      frame->mSlotMark = mSlotBlock << 16 | block.used;
      frame->setSlots(block.entries + block.used, slotNames, slotCount);
      block.used += slotCount;
   }
   // A frame that sees and changes the variables of the frame at position.
   void pushSharedFrame(U32 position);
   void popFrame()
   {
      if (mFrames.empty())
         return;
      VariableTable *frame = mFrames.last();
      mFrames.popBack();
      if (!frame->ownsHashData())
      {
         delete frame;
         return;
      }
      if (frame->mSlotCount)
      {
         frame->endSlots(mCurrentVariable);
         mSlotBlock = frame->mSlotMark >> 16;
         mSlotBlocks[mSlotBlock].used = frame->mSlotMark & 0xFFFF;
      }
      if (frame->mHashData->mEntryCount)
         frame->retire();
      mSpareFrames.pushBack(frame);
   }

   U32 getFrameCount() const { return mFrames.size(); }
   VariableTable *getInnermostFrame() const { return mFrames.empty() ? 0 : mFrames.last(); }
   VariableTable *getFrame(U32 position) const { return mFrames[position]; }

   // The select instructions: without creation a missing name selects
   // nothing (with "Con::warnUndefinedVariables" on, a warning); with
   // creation a local name outside any frame selects nothing and warns.
   void selectVariable(InternedString name);
   void selectVariableCreate(InternedString name);

   // The selected variable's value forms; 0 / "" when nothing is selected.
   S32 getIntVariable() const { return mCurrentVariable ? mCurrentVariable->getInt() : 0; }
   F32 getFloatVariable() const { return mCurrentVariable ? mCurrentVariable->getFloat() : 0.0f; }
   const char *getStringVariable() const { return mCurrentVariable ? mCurrentVariable->getText() : ""; }
   void setIntVariable(S32 value)
   {
      if (mCurrentVariable)
         mCurrentVariable->setInt(value);
   }
   void setFloatVariable(F32 value)
   {
      if (mCurrentVariable)
         mCurrentVariable->setFloat(value);
   }
   void setStringVariable(const char *text)
   {
      if (mCurrentVariable)
         mCurrentVariable->setText(text);
   }

   SimObject *mThisObject;
   VariableTable::Entry *mCurrentVariable;
   bool mTraceOn;
   VariableTable mGlobalVars;
   Vector<VariableTable *> mFrames;

private:
   VariableTable *takeFrame()
   {
      if (mSpareFrames.empty())
         return new VariableTable(this);
      VariableTable *frame = mSpareFrames.last();
      mSpareFrames.popBack();
      return frame;
   }
   // Moves the arena to the next block, made when first needed.
   void nextSlotBlock();

   // The arena of slot entries: blocks that never move, used as one stack
   // in frame order. A frame takes its slots in one piece from the block in
   // use (or the next block, when they do not fit) and gives them back when
   // it is popped, so pushing a frame allocates nothing once the frames have
   // been as deep before. A frame keeps where its slots were taken in
   // VariableTable::mSlotMark: block << 16 | offset.
   struct SlotBlock
   {
      VariableTable::Entry *entries;
      U32 used;
   };
   enum
   {
      SlotBlockSize = 1024
   };
   Vector<SlotBlock> mSlotBlocks;
   U32 mSlotBlock;                 // index of the block in use

   // Popped frames kept for reuse, so that a call allocates nothing once the
   // frame stack has been as deep before.
   Vector<VariableTable *> mSpareFrames;

   ScriptExecState(const ScriptExecState &);
   ScriptExecState &operator=(const ScriptExecState &);
};

// The one process-wide instance.
extern ScriptExecState gExecState;

namespace Con
{
   // The value of "Con::warnUndefinedVariables".
   extern bool gWarnUndefinedVariables;
}
