#include "console/scriptExecState.h"
#include "console/console.h"

ScriptExecState gExecState;
bool Con::gWarnUndefinedVariables = false;

ScriptExecState::ScriptExecState() : mGlobalVars(this)
{
   mThisObject = 0;
   mCurrentVariable = 0;
   mTraceOn = false;
}

ScriptExecState::~ScriptExecState()
{
   while (!mFrames.empty())
      popFrame();
   for (U32 i = 0; i < mSpareFrames.size(); i++)
      delete mSpareFrames[i];
}

VariableTable *ScriptExecState::takeFrame()
{
   if (mSpareFrames.empty())
      return new VariableTable(this);
   VariableTable *frame = mSpareFrames.last();
   mSpareFrames.popBack();
   return frame;
}

void ScriptExecState::pushFrame(InternedString scopeName, Namespace *ns)
{
   VariableTable *frame = takeFrame();
   frame->mScopeName = scopeName;
   frame->mScopeNamespace = ns;
   frame->mCode = 0;
   frame->mInstructionIndex = 0;
   frame->markLargeBuffers();
   mFrames.pushBack(frame);
}

void ScriptExecState::pushSharedFrame(U32 position)
{
   mFrames.pushBack(new VariableTable(this, mFrames[position]));
}

void ScriptExecState::popFrame()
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
   frame->retire();
   mSpareFrames.pushBack(frame);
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
