/*
 * Keeps the stack of variable frames, the arena their slots come from and the currently selected
 * variable. A lazy frame becomes a table only when something needs real tables, and every path
 * that pushes a table makes the lazy ones first, which keeps mFrames in call order. Slots are
 * taken and returned as a stack, so frames must be popped innermost first. Popped tables with
 * variables of their own go to mSpareFrames for the next push.
 */
#include "console/scriptExecState.h"
#include "console/console.h"
#include "platform/platformMemory.h"

#include <new>

ScriptExecState gExecState;
bool Con::gWarnUndefinedVariables = false;

ScriptExecState::ScriptExecState() : mGlobalVars(this)
{
   mThisObject = 0;
   mCurrentVariable = 0;
   mTraceOn = false;
   mSlotBlock = 0;
   mSlotTop = 0;
   mSlotEnd = 0;
   mLazyFrames = 0;
}

ScriptExecState::~ScriptExecState()
{
   while (!mFrames.empty())
      popFrame();
   for (U32 i = 0; i < mSpareFrames.size(); i++)
      delete mSpareFrames[i];
   for (U32 i = 0; i < mSlotBlocks.size(); i++)
   {
      // The entries were built by placement new in raw memory, so they are destroyed by hand
      // before it is freed. The frames are popped earlier because their slots lie in these blocks.
      for (U32 j = 0; j < SlotBlockSize; j++)
         mSlotBlocks[i][j].~Entry();
      memoryFree(mSlotBlocks[i]);
   }
}

void ScriptExecState::pushFrame(InternedString scopeName, Namespace *ns, const InternedString *slotNames,
                                U32 slotCount)
{
   // A table frame lies above every lazy one: they are made first.
   makeLazyFrames();
   VariableTable *frame = takeFrame();
   frame->mScopeName = scopeName;
   frame->mScopeNamespace = ns;
   frame->mCode = 0;
   frame->mInstructionIndex = 0;
   frame->markLargeBuffers();
   mFrames.pushBack(frame);
   if (!slotCount)
      return;
   // A frame's slots must lie in one block, and even a fresh block has only SlotBlockSize entries:
   // a request for 1500 is cut to 1024.
   if (slotCount > SlotBlockSize)
      slotCount = SlotBlockSize;
   frame->setSlots(takeSlots(slotCount), slotNames, slotCount);
}

void ScriptExecState::popFrame()
{
   popTable(true);
}

void ScriptExecState::popTable(bool arenaSlots)
{
   if (mFrames.empty())
      return;
   VariableTable *frame = mFrames.last();
   mFrames.popBack();
   // A shared frame from pushSharedFrame() only borrows another frame's variables. It is deleted,
   // not kept as a spare, since takeFrame() must hand out tables that own their data.
   if (!frame->ownsHashData())
   {
      delete frame;
      return;
   }
   if (frame->mSlotCount)
   {
      VariableTable::Entry *slots = frame->mSlots;
      frame->endSlots(mCurrentVariable);
      if (arenaSlots)
         returnSlots(slots);
   }
   if (frame->mHashData->mEntryCount)
      frame->retire();
   mSpareFrames.pushBack(frame);
}

void ScriptExecState::makeLazyFramesNow()
{
   // The list runs inwards-out; the tables are pushed outermost first.
   LazyFrame *outermostFirst = 0;
   // Reverses the list in place: C, B, A with C innermost becomes A, B, C, the order of the pushes
   // below. The below links then run inwards, which is harmless because a frame with a table is
   // popped without reading them.
   for (LazyFrame *frame = mLazyFrames; frame;)
   {
      LazyFrame *below = frame->below;
      frame->below = outermostFirst;
      outermostFirst = frame;
      frame = below;
   }
   mLazyFrames = 0;
   for (LazyFrame *frame = outermostFirst; frame; frame = frame->below)
   {
      VariableTable *table = takeFrame();
      table->mScopeName = frame->scopeName;
      table->mScopeNamespace = frame->scopeNamespace;
      table->mCode = frame->code;
      table->mInstructionIndex = frame->instructionIndex;
      table->markLargeBuffers();
      table->setSlots(frame->slots, frame->slotNames, frame->slotCount);
      // Variables the run has already created must exist in the table too; slots with a null
      // slotVariables entry stay as setSlots() left them.
      for (U32 i = 0; i < frame->slotCount; i++)
         if (frame->slotVariables[i])
            table->slotEntry(i)->mGeneration = 1;
      frame->table = table;
      mFrames.pushBack(table);
   }
}

U32 ScriptExecState::countLazyFrames() const
{
   U32 count = 0;
   for (const LazyFrame *frame = mLazyFrames; frame; frame = frame->below)
      count++;
   return count;
}

void ScriptExecState::freeLargeBuffers(VariableTable::Entry *slots, U32 count)
{
   for (U32 i = 0; i < count; i++)
      if (slots[i].mBufferSize > VariableTable::SpareTextLimit)
         slots[i].freeText();
}

void ScriptExecState::nextSlotBlock()
{
   // mSlotEnd is null only before the first block is in use, when index 0 is already right. Later
   // calls step on, reusing a block left from deeper frames before making a new one.
   if (mSlotEnd)
      mSlotBlock++;
   if (mSlotBlock == mSlotBlocks.size())
   {
      VariableTable::Entry *entries = static_cast<VariableTable::Entry *>(
         memoryAlloc(SlotBlockSize * U32(sizeof(VariableTable::Entry)), true));
      for (U32 j = 0; j < SlotBlockSize; j++)
         new (&entries[j]) VariableTable::Entry(0);
      mSlotBlocks.pushBack(entries);
   }
   mSlotTop = mSlotBlocks[mSlotBlock];
   mSlotEnd = mSlotTop + SlotBlockSize;
}

void ScriptExecState::returnSlotsToEarlierBlock(VariableTable::Entry *slots)
{
   // Slots taken while no block existed are none: nothing moves.
   for (U32 i = mSlotBlock; i-- > 0;)
   {
      VariableTable::Entry *entries = mSlotBlocks[i];
      // An address below the block wraps to a huge unsigned value and fails the test. The end
      // itself is accepted, since a frame of no slots taken from a full block holds that address.
      if (uintptr_t(slots) - uintptr_t(entries) <= uintptr_t(SlotBlockSize * sizeof(*slots)))
      {
         mSlotBlock = i;
         mSlotTop = slots;
         mSlotEnd = entries + SlotBlockSize;
         return;
      }
   }
}

void ScriptExecState::pushSharedFrame(U32 position)
{
   // The lazy frames count as positions too, so they must be in mFrames before it is indexed.
   makeLazyFrames();
   mFrames.pushBack(new VariableTable(this, mFrames[position]));
}

void ScriptExecState::warnUndefined(InternedString name)
{
   Con::printWarningOfType(ConsoleLogEntry::Script, "Variable referenced before assignment: %s", name);
}

void ScriptExecState::selectVariable(InternedString name)
{
   // A global name leaves lazy frames lazy; a local one turns them into tables. The name must not
   // be null, as its first character is read.
   VariableTable *frame = name[0] == '$' ? &mGlobalVars : getInnermostFrame();
   mCurrentVariable = frame ? frame->find(name) : 0;
   if (!mCurrentVariable && Con::gWarnUndefinedVariables)
      warnUndefined(name);
}

void ScriptExecState::selectVariableCreate(InternedString name)
{
   VariableTable *frame = name[0] == '$' ? &mGlobalVars : getInnermostFrame();
   if (frame)
      mCurrentVariable = frame->findOrAdd(name);
   else
   {
      // Clearing the selection keeps a following set from writing to the variable selected before.
      mCurrentVariable = 0;
      Con::printWarningOfType(ConsoleLogEntry::Script, "Accessing local variable in global scope... failed: %s", name);
   }
}
