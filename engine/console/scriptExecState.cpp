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
}

ScriptExecState::~ScriptExecState()
{
   while (!mFrames.empty())
      popFrame();
   for (U32 i = 0; i < mSpareFrames.size(); i++)
      delete mSpareFrames[i];
   for (U32 i = 0; i < mSlotBlocks.size(); i++)
   {
      for (U32 j = 0; j < SlotBlockSize; j++)
         mSlotBlocks[i].entries[j].~Entry();
      memoryFree(mSlotBlocks[i].entries);
   }
}

void ScriptExecState::nextSlotBlock()
{
   if (!mSlotBlocks.empty())
      mSlotBlock++;
   if (mSlotBlock < mSlotBlocks.size())
      return;
   SlotBlock block;
   block.entries = static_cast<VariableTable::Entry *>(
      memoryAlloc(SlotBlockSize * U32(sizeof(VariableTable::Entry)), true));
   for (U32 j = 0; j < SlotBlockSize; j++)
      new (&block.entries[j]) VariableTable::Entry(0);
   block.used = 0;
   mSlotBlocks.pushBack(block);
}

void ScriptExecState::pushSharedFrame(U32 position)
{
   mFrames.pushBack(new VariableTable(this, mFrames[position]));
}

void ScriptExecState::selectVariable(InternedString name)
{
   if (name[0] == '$')
      mCurrentVariable = mGlobalVars.find(name);
   else if (!mFrames.empty())
      mCurrentVariable = mFrames.last()->find(name);
   else
      mCurrentVariable = 0;
   if (!mCurrentVariable && Con::gWarnUndefinedVariables)
      Con::printWarningOfType(ConsoleLogEntry::Script, "Variable referenced before assignment: %s", name);
}

void ScriptExecState::selectVariableCreate(InternedString name)
{
   if (name[0] == '$')
      mCurrentVariable = mGlobalVars.findOrAdd(name);
   else if (!mFrames.empty())
      mCurrentVariable = mFrames.last()->findOrAdd(name);
   else
   {
      mCurrentVariable = 0;
      Con::printWarningOfType(ConsoleLogEntry::Script, "Accessing local variable in global scope... failed: %s", name);
   }
}
