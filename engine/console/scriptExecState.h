// The interpreter's process-wide variable state: the global variables, the
// stack of call frames, the object of the method call in progress, the
// variable selected by the last select instruction and the trace flag.
//
// Names beginning with '$' are global; every other name is local to the
// innermost frame. A local name used while no frame exists selects nothing.
// A script function's frame is lazy (LazyFrame) until something asks for the
// frames: whoever asks sees every frame as a VariableTable, in frame order.
#pragma once
#include "console/variableTable.h"
#include "core/tVector.h"

class ScriptExecState
{
public:
   ScriptExecState();
   ~ScriptExecState();

   // A function's frame whose table is not made yet. The interpreter keeps
   // one in each run of a function with frame slots: its variables live in
   // its slots only (the slots' entries come from the arena, as a table's
   // do), and the run reaches them by slot number. The table is made, in
   // frame order with every other lazy frame, when anything asks for frames
   // by name or by position (getFrame, getInnermostFrame, a select of a
   // local by name, a shared frame, a frame pushed above it); from then on
   // the frame is that table until it is popped. Frames are ordered as
   // ever: the tables first, then the lazy frames, which are always the
   // innermost ones.
   struct LazyFrame
   {
      InternedString scopeName;
      Namespace *scopeNamespace;
      const InternedString *slotNames;
      VariableTable::Entry *slots;       // slotCount entries from the arena
      U32 slotCount;
      U32 largeBuffersMark;              // VariableTable::smLargeBuffers at the push
      // Per slot: non-null once the slot's variable exists (the run's own
      // slot variables, valid while the frame is lazy). The frame's owner
      // sets it once: a frame is pushed again and again with the same one.
      VariableTable::Entry *const *slotVariables = 0;
      CodeBlock *code;                   // the call in progress, as a table's
      U32 instructionIndex;
      LazyFrame *below;                  // the next lazy frame outwards
      VariableTable *table = 0;          // once made; null again when popped
   };

   // A frame with variables of its own; with slotCount, a function's frame
   // whose slots are named by slotNames (see VariableTable), their entries
   // taken from the arena.
   void pushFrame(InternedString scopeName, Namespace *ns, const InternedString *slotNames = 0,
                  U32 slotCount = 0);
   // A frame that sees and changes the variables of the frame at position.
   void pushSharedFrame(U32 position);
   // Pops the innermost frame; a lazy frame's run pops it with popLazyFrame.
   void popFrame();

   // Pushes a lazy frame as the innermost frame; none of its slots exists
   // yet (frame.slotVariables, set by the frame's owner, says so). Inline
   // (always, for the interpreter's run start): a script call pushes and
   // pops one.
   CRELIX_LOOP_INLINE void pushLazyFrame(LazyFrame &frame, InternedString scopeName, Namespace *ns,
                                         const InternedString *slotNames, U32 slotCount)
   {
      if (slotCount > SlotBlockSize)
         slotCount = SlotBlockSize;
      frame.scopeName = scopeName;
      frame.scopeNamespace = ns;
      frame.slots = takeSlots(slotCount);
      pushLazyFrameOwnSlots(frame, slotNames, slotCount);
   }
   // The same for a frame whose slots are its owner's own (frame.slots, set
   // by the owner, slotCount entries that are not the arena's; at most a
   // few): nothing is taken from the arena. The owner has set the frame's
   // scope (scopeName, scopeNamespace).
   CRELIX_LOOP_INLINE void pushLazyFrameOwnSlots(LazyFrame &frame, const InternedString *slotNames, U32 slotCount)
   {
      frame.slotNames = slotNames;
      frame.slotCount = slotCount;
      frame.largeBuffersMark = VariableTable::smLargeBuffers;
      frame.code = 0;
      frame.instructionIndex = 0;
      frame.below = mLazyFrames;
      mLazyFrames = &frame;
   }
   // Pops a frame pushed by pushLazyFrame, which is the innermost one: its
   // table if it was made, else the lazy frame and its slots' variables.
   CRELIX_LOOP_INLINE void popLazyFrame(LazyFrame &frame) { popLazyFrameOf(frame, true); }
   // Pops a frame pushed by pushLazyFrameOwnSlots (the innermost one); its
   // slots stay the owner's.
   CRELIX_LOOP_INLINE void popLazyFrameOwnSlots(LazyFrame &frame) { popLazyFrameOf(frame, false); }
   // Whether a lazy frame of `count` slots takes them from the arena's block
   // in use (no block is made or moved to).
   bool haveSlots(U32 count) const { return U32(mSlotEnd - mSlotTop) >= count; }
   // Makes the table of every lazy frame, outermost first.
   void makeLazyFrames()
   {
      if (mLazyFrames)
         makeLazyFramesNow();
   }

   // The frames, outermost first; asking for one makes the lazy ones.
   // Their count does not (the lazy ones are counted along their list).
   U32 getFrameCount() const { return mFrames.size() + (mLazyFrames ? countLazyFrames() : 0); }
   VariableTable *getInnermostFrame()
   {
      makeLazyFrames();
      return mFrames.empty() ? 0 : mFrames.address()[mFrames.size() - 1];
   }
   VariableTable *getFrame(U32 position)
   {
      makeLazyFrames();
      return mFrames[position];
   }

   // The call in progress in the innermost frame (back traces, debugger).
   CRELIX_LOOP_INLINE void noteCallInProgress(CodeBlock *code, U32 instructionIndex)
   {
      if (LazyFrame *lazy = mLazyFrames)
      {
         lazy->code = code;
         lazy->instructionIndex = instructionIndex;
      }
      else if (!mFrames.empty())
      {
         VariableTable *frame = mFrames.address()[mFrames.size() - 1];
         frame->mCode = code;
         frame->mInstructionIndex = instructionIndex;
      }
   }

   // The select instructions: without creation a missing name selects
   // nothing (with "Con::warnUndefinedVariables" on, a warning); with
   // creation a local name outside any frame selects nothing and warns.
   void selectVariable(InternedString name);
   void selectVariableCreate(InternedString name);
   // The warning of a select of a missing name.
   static void warnUndefined(InternedString name);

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
   bool mTraceOn;                       // set through Interpreter::setTrace while script runs
   VariableTable mGlobalVars;

private:
   VariableTable *takeFrame()
   {
      if (mSpareFrames.empty())
         return new VariableTable(this);
      VariableTable *frame = mSpareFrames.last();
      mSpareFrames.popBack();
      return frame;
   }
   void makeLazyFramesNow();
   U32 countLazyFrames() const;
   // Pops the innermost table; its slots go back to the arena when
   // `arenaSlots` (else they are a lazy frame owner's own).
   void popTable(bool arenaSlots);
   // The pop of the innermost lazy frame, whose slots are the arena's when
   // `arenaSlots` (else its owner's own).
   CRELIX_LOOP_INLINE void popLazyFrameOf(LazyFrame &frame, bool arenaSlots)
   {
      if (frame.table)
      {
         frame.table = 0;
         popTable(arenaSlots);
         return;
      }
      unlinkLazyFrame(frame);
      if (arenaSlots)
         returnSlots(frame.slots);
   }
   // A lazy frame's pop that found no table: the frame leaves the list and
   // its slots end without a visit (their entries are made variables anew
   // when taken again). Only a large text buffer is not kept.
   CRELIX_LOOP_INLINE void unlinkLazyFrame(LazyFrame &frame)
   {
      mLazyFrames = frame.below;
      if (frame.largeBuffersMark != VariableTable::smLargeBuffers)
         freeLargeBuffers(frame.slots, frame.slotCount);
   }
   static void freeLargeBuffers(VariableTable::Entry *slots, U32 count);

   // The arena of slot entries: blocks that never move, used as one stack
   // in frame order. A frame takes its slots in one piece from the block in
   // use (or the next block, when they do not fit) and gives them back when
   // it is popped, so pushing a frame allocates nothing once the frames have
   // been as deep before. Entries not in use by a frame hold no variable
   // and no text buffer larger than VariableTable::SpareTextLimit.
   enum
   {
      SlotBlockSize = 1024
   };
   CRELIX_LOOP_INLINE VariableTable::Entry *takeSlots(U32 count)
   {
      if (U32(mSlotEnd - mSlotTop) < count)
         nextSlotBlock();
      VariableTable::Entry *slots = mSlotTop;
      mSlotTop += count;
      return slots;
   }
   // Gives back the slots taken by takeSlots, the last taken first.
   CRELIX_LOOP_INLINE void returnSlots(VariableTable::Entry *slots)
   {
      if (uintptr_t(slots) - uintptr_t(mSlotEnd - SlotBlockSize) <= uintptr_t(SlotBlockSize * sizeof(*slots)))
         mSlotTop = slots;
      else
         returnSlotsToEarlierBlock(slots);
   }
   // Moves the arena to the next block, made when first needed.
   void nextSlotBlock();
   void returnSlotsToEarlierBlock(VariableTable::Entry *slots);
   Vector<VariableTable::Entry *> mSlotBlocks;
   U32 mSlotBlock;                      // index of the block in use
   VariableTable::Entry *mSlotTop;      // its first free entry
   VariableTable::Entry *mSlotEnd;      // its end

   Vector<VariableTable *> mFrames;     // the frames that are tables
   LazyFrame *mLazyFrames;              // the innermost lazy frame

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
