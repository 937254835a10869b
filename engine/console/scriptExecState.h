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

   // A frame with variables of its own.
   void pushFrame(InternedString scopeName, Namespace *ns);
   // A frame that sees and changes the variables of the frame at position.
   void pushSharedFrame(U32 position);
   void popFrame();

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
   VariableTable *takeFrame();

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
