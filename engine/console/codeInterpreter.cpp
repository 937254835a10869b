// CodeBlock::exec: the script interpreter's dispatch loop, its call protocol and
// the creation of objects by script.
//
// Values live on the integer stack (S64), the float stack (F64) and the script
// string stack; binary operations take their left operand from the top and the
// right one from the entry below. Identifiers in the code are interned strings
// compared by address; call sites bind to the namespace entry found at their
// first execution and keep it.
#include "console/codeInterpreter.h"

#include "console/codeBlock.h"
#include "console/codeFusion.h"
#include "console/compiler.h"
#include "console/console.h"
#include "console/consoleInternal.h"
#include "console/scriptNumbers.h"
#include "console/scriptStringStack.h"
#include "console/codeInterpreterObjects.h"
#include "core/stringTable.h"
#include "core/tVector.h"
#include "platform/platformMemory.h"
#include "platform/platformString.h"

#include <cstdlib>

using namespace Compiler;

// A function kept out of the dispatch loop.
#if defined(__GNUC__)
#define CRELIX_NOINLINE __attribute__((noinline))
#else
#define CRELIX_NOINLINE
#endif

namespace
{
   struct NewObjectRecord
   {
      SimObject* object;
      U32 failIndex;      // where creation continues when registration fails
      U32 depth;          // the call depth of the run that made it
      bool pending;       // created and not yet registered: owned by the run
   };

   // Under a step budget, the bytes of joined text that cost one step.
   const U32 JoinStepBytes = 16384;

   struct InterpreterState
   {
      S64 intStack[Interpreter::StackSize];
      F64 floatStack[Interpreter::StackSize];
      U32 intTop = 0;
      U32 floatTop = 0;

      Vector<NewObjectRecord> newObjects;
      InternedString currentField = nullptr;
      char fieldIndex[Interpreter::FieldIndexSize] = {};
      char traceLine[Interpreter::TraceLineSize] = {};

      U32 callDepth = 0;
      bool aborting = false;
      // A script call's result: what the caller does with it (set by the
      // call right before the callee's run, which takes it at entry), and
      // the number a run begun by exec returned in place of its text.
      U8 resultUse = 0;
      bool resultIsNumber = false;
      F64 resultNumber = 0;
      U64 stepLimit = 0;
      U64 stepsLeft = 0;
      Interpreter::DebugHooks* debugHooks = nullptr;
      // The trace is on or debug hooks are set: a same-loop call's start is
      // the full one (see setTrace, setDebugHooks).
      bool callsInFull = false;
      Interpreter::TagInterner tagInterner = nullptr;
   };

   InterpreterState gInterp;

   enum ResultUse
   {
      // The conversions' order (StringToInt, StringToFloat, StringToNothing),
      // so that a call reads its use from the word after it by one addition.
      ResultText,      // anything that reads the text
      ResultInt,       // StringToInt
      ResultFloat,     // StringToFloat
      ResultNone,      // StringToNothing
      // A number for a caller in another loop (a run begun by exec): the
      // run's return hands the number over through resultIsNumber, and the
      // caller reads its conversion word itself. ResultInt and ResultFloat
      // are only ever a same-loop callee's: its return puts the number on
      // the caller's stack and steps the caller over the conversion.
      ResultNumberToExec,
   };
}

namespace Interpreter
{

namespace
{
   bool plainRequested()
   {
      const char* plain = getenv("CRELIX_SCRIPT_PLAIN");
      return plain && plain[0];
   }
}

bool gFastPaths = !plainRequested();

void setFastPaths(bool on)
{
   gFastPaths = on;
   ScriptStringStack::smDeferNumbers = on;
}

U32 intStackDepth()
{
   return gInterp.intTop;
}

U32 floatStackDepth()
{
   return gInterp.floatTop;
}

U32 callDepth()
{
   return gInterp.callDepth;
}

void setStepLimit(U64 steps)
{
   gInterp.stepLimit = steps;
}

bool isAborting()
{
   return gInterp.aborting;
}

namespace
{
   // Calls take the short path unless the trace is on or a debugger client
   // is there to be told of their frames.
   bool callsNeedFullPath()
   {
      return gExecState.mTraceOn || (gInterp.debugHooks && gInterp.debugHooks->isConnected());
   }
}

void setDebugHooks(DebugHooks* hooks)
{
   gInterp.debugHooks = hooks;
   gInterp.callsInFull = callsNeedFullPath();
}

void debugConnectionChanged()
{
   gInterp.callsInFull = callsNeedFullPath();
}

bool callsGoInFull()
{
   return gInterp.callsInFull;
}

DebugHooks* debugHooks()
{
   return gInterp.debugHooks;
}

void setTagInterner(TagInterner interner)
{
   gInterp.tagInterner = interner;
}

}

// Initialised after gFastPaths (same file, in order); false before.
bool ScriptStringStack::smDeferNumbers = Interpreter::gFastPaths;

//-----------------------------------------------------------------------------
// Guards and helpers of the dispatch loop.

namespace
{
   void endRunsInFull();

   // Stops the evaluation in progress: every run returns as soon as it sees
   // the flag; the outermost one clears it.
   void abortEvaluation(const CodeBlock* block, U32 ip, const char* what)
   {
      if (!gInterp.aborting)
         Con::printErrorOfType(ConsoleLogEntry::Script, "%s: %s; evaluation stopped.",
                               block->describePosition(ip), what);
      gInterp.aborting = true;
      // The runs unwind as they end.
      endRunsInFull();
   }

   // A call with more arguments than a call passes does not run: none of
   // them is dropped behind its back.
   void reportTooManyArguments(const CodeBlock* block, U32 ip, const char* name, U32 argc)
   {
      Con::printWarningOfType(ConsoleLogEntry::Script, "%s: %s - too many arguments (%u); a call takes at most %d.",
                              block->describePosition(ip), name ? name : "", argc - 1,
                              S32(ScriptStringStack::MaxArguments));
   }

   // Whether the innermost run has objects under construction (the records
   // of runs below it come first; a deeper run's are gone when it ends).
   bool holdsNewObjects(const InterpreterState& interp)
   {
      return !interp.newObjects.empty() && interp.newObjects.last().depth >= interp.callDepth;
   }

   // Appends to the trace line, never past its end.
   void traceAppend(U32& used, const char* format, const char* text)
   {
      if (used >= sizeof(gInterp.traceLine) - 1)
         return;
      const S32 written = strFormat(gInterp.traceLine + used, sizeof(gInterp.traceLine) - used, format, text);
      if (written > 0)
         used += U32(written);
      if (used > sizeof(gInterp.traceLine) - 1)
         used = sizeof(gInterp.traceLine) - 1;
   }

   void traceFunctionName(U32& used, InternedString package, Namespace* ns, InternedString name)
   {
      if (package)
         traceAppend(used, "[%s]", package);
      if (ns && ns->mName)
      {
         traceAppend(used, "%s::", ns->mName);
      }
      traceAppend(used, "%s", name);
   }

   void traceEntry(InternedString package, Namespace* ns, InternedString name,
                   const char** argv, U32 boundCount)
   {
      U32 used = 0;
      traceAppend(used, "%s", "Entering ");
      traceFunctionName(used, package, ns, name);
      traceAppend(used, "%s", "(");
      for (U32 i = 0; i < boundCount; i++)
      {
         if (i)
            traceAppend(used, "%s", ", ");
         traceAppend(used, "%s", argv[i + 1]);
      }
      traceAppend(used, "%s", ")");
      Con::printNormal("%s", gInterp.traceLine);
   }

   void traceExit(InternedString package, Namespace* ns, InternedString name, const char* result)
   {
      U32 used = 0;
      traceAppend(used, "%s", "Leaving ");
      traceFunctionName(used, package, ns, name);
      traceAppend(used, "() - return %s", result);
      Con::printNormal("%s", gInterp.traceLine);
   }

   inline S64 floatToS64(F64 value)
   {
      return truncateToS64(value);
   }

   // The variables one run has found, by interned name. A frame's entries
   // stay in place while the frame lives, so a run's locals stay valid for
   // the whole run; global entries stay valid until one is removed
   // (VariableTable::smRemovals). Misses are not remembered, so a variable
   // created later is found then.
   class VariableCache
   {
   public:
      enum
      {
         SlotCount = 16
      };

      // Forgets every name, for a new run. The names are cleared at the
      // first use: a run whose names all have frame slots never needs them.
      void reset()
      {
         mCleared = false;
      }

      CRELIX_LOOP_INLINE VariableTable::Entry* select(InternedString name, bool create)
      {
         if (!name)
         {
            gExecState.mCurrentVariable = nullptr;
            return nullptr;
         }
         clearOnce();
         const U32 index = slotOf(name);
         Slot& slot = mSlots[index];
         if (mNames[index] == name && (name[0] != '$' || slot.removals == VariableTable::smRemovals))
         {
            gExecState.mCurrentVariable = slot.entry;
            return slot.entry;
         }
         if (create)
            gExecState.selectVariableCreate(name);
         else
            gExecState.selectVariable(name);
         VariableTable::Entry* entry = gExecState.mCurrentVariable;
         if (entry)
         {
            mNames[index] = name;
            slot.entry = entry;
            slot.removals = VariableTable::smRemovals;
         }
         return entry;
      }

      // A variable the run has just made (a bound parameter).
      void remember(InternedString name, VariableTable::Entry* entry)
      {
         clearOnce();
         const U32 index = slotOf(name);
         Slot& slot = mSlots[index];
         mNames[index] = name;
         slot.entry = entry;
         slot.removals = VariableTable::smRemovals;
      }

   private:
      // The names lie apart from the rest, so that a run starts by
      // clearing one small block.
      struct Slot
      {
         VariableTable::Entry* entry;
         U32 removals;
      };

      static U32 slotOf(InternedString name)
      {
         const uintptr_t address = reinterpret_cast<uintptr_t>(name);
         return U32((address >> 3) ^ (address >> 8)) & (SlotCount - 1);
      }

      void clearOnce()
      {
         if (!mCleared)
         {
            memSet(mNames, 0, sizeof(mNames));
            mCleared = true;
         }
      }

      bool mCleared = false;
      InternedString mNames[SlotCount];
      Slot mSlots[SlotCount];
   };

   // Appending to a variable in place. The code of %s = %s @ x is: load %s,
   // advance, x, rewind, select %s, store; a chain %s = %s @ x @ y has an
   // advance, y and a rewind more after the first rewind. The text already
   // in the variable then need not be copied back: only x and y are. The
   // shape must be exact (load directly followed by the advance, each rewind
   // that comes back to the loaded text directly followed by the next
   // advance or by the select and the store) and the variable unchanged
   // meanwhile (its version); anything else takes the plain store. Loads
   // within x (above the loaded text) leave the append alone; any other
   // advance to the loaded text's level ends it, so a rewind that joins
   // there is always the chain's own.
   struct AppendInPlace
   {
      enum State
      {
         None,
         Loaded,
         Advanced,
         Joined
      };

      VariableTable::Entry* variable = nullptr;
      U32 version = 0;
      U32 start = 0;
      U32 length = 0;
      U32 depth = 0;
      U32 index = 0;
      State state = None;

      // True while x of the append is being made, above the loaded text.
      bool within(const ScriptStringStack& strings) const
      {
         return state == Advanced && strings.getStartDepth() >= depth;
      }

      void loaded(VariableTable::Entry* entry, const ScriptStringStack& strings, U32 loadIndex)
      {
         if (within(strings))
            return;
         variable = entry;
         version = entry->mVersion;
         start = strings.getStart();
         length = strings.currentLength();
         index = loadIndex;
         state = Loaded;
      }

      // Any other load of a text: one within x leaves the append alone.
      void replaced(const ScriptStringStack& strings)
      {
         if (!within(strings))
            state = None;
      }

      // After an advance (`advanceIndex` ~0u for one that never starts x).
      void advanced(const ScriptStringStack& strings, U32 advanceIndex)
      {
         if ((state == Loaded || state == Joined) && advanceIndex == index + 1)
         {
            depth = strings.getStartDepth();
            state = Advanced;
         }
         else if (!(state == Advanced && strings.getStartDepth() > depth))
            state = None;
      }

      // Before a rewind: true when it returns to the loaded text.
      bool joining(const ScriptStringStack& strings)
      {
         return state == Advanced && strings.getStartDepth() == depth;
      }

      void joined(const ScriptStringStack& strings, U32 rewindIndex)
      {
         state = strings.getStart() == start ? Joined : None;
         index = rewindIndex;
      }

      // Before a drop or compare: leaving the loaded text another way.
      void leaving(const ScriptStringStack& strings)
      {
         if (state == Advanced && strings.getStartDepth() <= depth)
            state = None;
      }

      // After an argument frame was popped.
      void popped(const ScriptStringStack& strings)
      {
         if (state == Advanced && strings.getStartDepth() < depth)
            state = None;
      }

      bool canStore(VariableTable::Entry* entry, const ScriptStringStack& strings, U32 storeIndex,
                    const CodeWord* code) const
      {
         return state == Joined && entry == variable && storeIndex == index + 3 &&
                U32(code[index + 1]) == Compiler::SelectVarCreate && entry->mVersion == version &&
                strings.getStart() == start && strings.currentLength() >= length;
      }
   };

   // The numeric forms of a variable, without a call when they are known.
   CRELIX_LOOP_INLINE F64 variableFloat(VariableTable::Entry* variable)
   {
      return variable->floatNumber();
   }

   CRELIX_LOOP_INLINE S64 variableInt(VariableTable::Entry* variable)
   {
      return variable->intNumber();
   }

   // The current string's numbers; a number the stack formatted itself (a
   // call's result, typically) is not read again.
   inline S32 textAsInt(const ScriptStringStack& strings)
   {
      S32 known;
      if (strings.currentInteger(known) || strings.knownInteger(strings.currentText(), known))
         return known;
      return ScriptNumbers::textToInt(strings.currentText());
   }

   inline F64 textAsFloat(const ScriptStringStack& strings)
   {
      S32 known;
      if (strings.currentInteger(known) || strings.knownInteger(strings.currentText(), known))
         return F64(known);
      return ScriptNumbers::textToFloat(strings.currentText());
   }

   // Sim::findObject of a text, without parsing a number the string stack
   // formatted itself and without the path and name rules for a plain id.
   inline SimObject* findObjectFast(const ScriptStringStack& strings, const char* text)
   {
      S32 id;
      U32 length;
      if ((strings.knownInteger(text, id) || ScriptNumbers::isIntegerText(text, id, length)) && id >= 0)
         return ScriptObjects::findById(id);
      return ScriptObjects::find(text);
   }

   // The same for the current string, whose number needs no text.
   inline SimObject* findCurrentObjectFast(const ScriptStringStack& strings)
   {
      S32 id;
      if (strings.currentInteger(id) && id >= 0)
         return ScriptObjects::findById(id);
      return findObjectFast(strings, strings.currentText());
   }

   // The object that a variable's text names (SelectObject of the text the
   // variable would put on the string stack), without putting it there.
   CRELIX_LOOP_INLINE SimObject* objectOfVariable(const ScriptStringStack& strings, VariableTable::Entry* variable)
   {
      if (variable && variable->holdsIntegerText() && variable->mIntValue >= 0)
         return ScriptObjects::findById(variable->mIntValue);
      return findObjectFast(strings, variable ? variable->getText() : "");
   }

   // Turns a tag literal into a network tag the first time it runs: the text
   // is interned in the tagged-string table and its first byte becomes 0x01
   // followed by the tag id in decimal. A tag constant owns at least 7 bytes;
   // the id never writes past them nor past the end of the table.
   void tagConstant(char* constant, U32 bytesToTableEnd)
   {
      if (!gInterp.tagInterner || bytesToTableEnd < 2)
         return;
      U32 entryBytes = U32(strLength(constant)) + 1;
      if (entryBytes < 7)
         entryBytes = 7;
      if (entryBytes > bytesToTableEnd)
         entryBytes = bytesToTableEnd;
      const U32 room = entryBytes - 1;
      const U32 id = gInterp.tagInterner(constant);
      char digits[16];
      const S32 length = strFormat(digits, sizeof(digits), "%u", id);
      if (length < 0 || U32(length) + 1 > room)
      {
         Con::printError("Tag id %u does not fit its tag constant \"%s\".", id, constant);
         return;
      }
      strCopy(constant + 1, digits);
      constant[0] = 1;
   }

   // The namespace chain of an object, for the unknown-method message.
   void formatNamespaceChain(Namespace* ns, char* buffer, U32 size)
   {
      U32 used = 0;
      buffer[0] = 0;
      for (; ns; ns = ns->mParent)
      {
         const char* name = ns->mName ? ns->mName : "";
         const S32 written = strFormat(buffer + used, size - used, used ? " -> %s" : "%s", name);
         if (written < 0 || U32(written) >= size - used)
            break;
         used += U32(written);
      }
   }
}

//-----------------------------------------------------------------------------
// The dispatch loop.
//
// A run is the execution of one block's code from one entry: a top level, or
// a function called from script or from the engine. Every run has a record
// (ScriptRun) in a stack indexed by the call depth. A script function called
// from script runs in its caller's dispatch loop: the Call instruction saves
// the caller's place in its record, starts the callee's record and goes on at
// the callee's first instruction; the callee's end takes the caller's record
// back and goes on after the call. Engine functions that run script (and the
// plain paths) enter the interpreter again through CodeBlock::exec, which
// starts a loop of its own. A run's start (beginRun) and end (endRun) do the
// same work whichever way the run began.

namespace
{
   struct ScriptRun
   {
      CodeBlock* block;
      const CodeWord* ops;         // the code or its fused side table
      const F64* floats;           // the constant tables of the run's code
      char* constants;
      U32 constantsSize;
      // The function's name (null for a top level) and namespace are the
      // scope of its frame, frame.scopeName and frame.scopeNamespace, set by
      // whoever starts the run whatever frame it has: a lazy frame's push
      // finds them there.
      InternedString packageName;
      // What the run's start made of it (side by side: a usual call's
      // start sets them with one store).
      U8 runKind;                  // RunKind
      U8 frameKind;                // RunFrame: what the run pushed
      bool toldDebugger;           // the debugger was told of the run's frame
      // A function's run called from a run of the same loop whose end is
      // its lazy frame's pop (a frame of the run's own slots) and the
      // current block's return, unless objects left under construction
      // make more of it (see endCall). Cleared in every run when an abort
      // starts or the trace is switched on (endRunsInFull).
      bool quickEnd;
      bool noCalls;
      U8 resultUse;                // how the caller uses the result (ResultUse)
      // Where an abort puts the stacks and the selected object back. Not
      // kept for a CalledInLoop run: an abort ends every run of its loop,
      // so they all end where the loop's first run began (see endRun).
      U32 entryIntTop;
      U32 entryFloatTop;
      ScriptStringStack::Mark entryStrings;
      SimObject* entryThisObject;
      // The current block when the run began, unless the run is a
      // CalledInLoop one begun by beginCall: then it is the caller's, the
      // run below (the current block is always the block of the innermost
      // run, from its start to its end).
      CodeBlock* previousBlock;
      VariableCache variables;
      AppendInPlace append;
      // The variables of the frame's slots (a function's run through the
      // side table; a slot number is only ever met in such a run) once they
      // exist: a slot's entry, once a variable, stays one while the frame
      // lives. NoSlot's entry stays null: nothing stores there, and the
      // records are static, so zero from the start.
      VariableTable::Entry* slotVariables[CodeFusion::MaxSlots + 1];
      // A function's frame with slots, while nothing asked for its table.
      // Its slots are the run's own (ownSlots) when it has at most
      // OwnSlotCount; a frame with more takes them from the arena, and
      // gives frame.slots back to ownSlots when popped.
      ScriptExecState::LazyFrame frame;
      enum
      {
         OwnSlotCount = 4
      };
      VariableTable::Entry ownSlots[OwnSlotCount] = {VariableTable::Entry(nullptr), VariableTable::Entry(nullptr),
                                                     VariableTable::Entry(nullptr), VariableTable::Entry(nullptr)};

      // Kept while a function called from this run runs in the same loop.
      U32 ip;                      // the instruction after the call
      VariableTable::Entry* variable;
      SimObject* savedThis;        // the object selected before a method call
      U32 callType;

      ScriptRun()
      {
         frame.slotVariables = slotVariables;
         frame.slots = ownSlots;
      }
   };

   ScriptRun gRuns[Interpreter::MaxCallDepth];

   // The runs under way end in full: an abort unwinds them, a trace shows
   // their ends.
   void endRunsInFull()
   {
      for (U32 i = 0; i < gInterp.callDepth; i++)
         gRuns[i].quickEnd = false;
   }

   enum RunKind
   {
      TopLevel,
      Function,     // a function's run that CodeBlock::exec began
      CalledInLoop, // a function's run called from a run of the same loop
   };

   enum RunFrame
   {
      NoFrame,
      TableFrame,   // a frame pushed as a table (or a shared frame)
      LazyFrame,    // run.frame, made a table only when asked for
   };

   // Most functions have a few slots: four stores, needed or not (the array
   // has room for every slot), beat a branch on the count and a call to
   // memset.
   static_assert(CodeFusion::MaxSlots >= 4, "a run's slot variables have room for four");
   CRELIX_LOOP_INLINE void clearSlotVariables(VariableTable::Entry** variables, U32 count)
   {
      variables[0] = nullptr;
      variables[1] = nullptr;
      variables[2] = nullptr;
      variables[3] = nullptr;
      if (count > 4)
         memSet(variables + 4, 0, (count - 4) * sizeof(variables[0]));
   }

   // A run's lazy frame: its slots its own when they are few, else the
   // arena's.
   CRELIX_LOOP_INLINE void pushFrameOfSlots(ScriptRun& run, const InternedString* slotNames, U32 slotCount)
   {
      if (slotCount <= ScriptRun::OwnSlotCount)
         gExecState.pushLazyFrameOwnSlots(run.frame, slotNames, slotCount);
      else
         gExecState.pushLazyFrame(run.frame, run.frame.scopeName, run.frame.scopeNamespace, slotNames, slotCount);
   }
   CRELIX_LOOP_INLINE void popFrameOfSlots(ScriptRun& run)
   {
      if (run.frame.slots == run.ownSlots)
         gExecState.popLazyFrameOwnSlots(run.frame);
      else
      {
         gExecState.popLazyFrame(run.frame);
         run.frame.slots = run.ownSlots;
      }
   }

   // Gives a parameter the value of argument `index`: its waiting number
   // when `numbered` has the index's bit, else its text, kept as a number
   // when the text is one (with the fast paths, `fast`).
   CRELIX_LOOP_INLINE void bindParameter(VariableTable::Entry* parameter, const char** argv, U32 index, U32 numbered,
                                         bool fast)
   {
      ScriptStringStack& strings = gScriptStringStack;
      S32 known;
      U32 knownLength;
      if (numbered & (1u << index))
         parameter->setIntegerTextOf(strings.argumentNumber(index));
      else if (strings.knownInteger(argv[index], known))
      {
         // A number's text is written only if the function reads it.
         if (fast)
            parameter->setIntegerTextOf(known);
         else
            parameter->setIntegerText(argv[index], strings.knownIntegerLength(), known);
      }
      else if (fast && ScriptNumbers::isIntegerText(argv[index], known, knownLength))
         parameter->setIntegerTextOf(known);
      else
         parameter->setText(argv[index]);
   }

   // Binds the parameters from `first` on while they have slots (usually
   // all of them) straight into their slots; returns the first without one,
   // which bindOtherParameters binds with the rest.
   CRELIX_LOOP_INLINE U32 bindSlotParameters(ScriptRun& run, const U8* parameterSlots, U32 first, U32 boundCount,
                                             U32 slotCount, const char** argv, U32 numbered, bool fast)
   {
      for (; first < boundCount; first++)
      {
         const U32 slot = parameterSlots[first];
         if (slot >= slotCount)
            break;
         VariableTable::Entry* const parameter = VariableTable::bindSlotEntry(run.frame.slots + slot);
         bindParameter(parameter, argv, first + 1, numbered, fast);
         run.slotVariables[slot] = parameter;
      }
      return first;
   }

   // The parameters from `first` on that the run start's own loops did
   // not bind: a global, a parameter without a slot (plain code), or (in
   // beginCall's loop) one whose argument is a text. `slotCount` is the
   // lazy frame's (0 for a table frame).
   CRELIX_LOOP_INLINE void bindOtherParameters(ScriptRun& run, const CodeBlock* block, U32 ip, U32 first,
                                               U32 boundCount, U32 slotCount, const char** argv, U32 numbered,
                                               bool fast)
   {
      ScriptExecState& state = gExecState;
      const CodeWord* const code = block->code;
      const U8* const slots = block->frameSlots;
      const bool lazy = run.frameKind == LazyFrame;
      for (U32 i = first; i < boundCount; i++)
      {
         // A slot's name is a local one (the scan gives none to others).
         const U32 slot = lazy ? slots[ip + 6 + i] : U32(CodeFusion::NoSlot);
         const bool inSlot = slot < slotCount;
         InternedString name = nullptr;
         VariableTable::Entry* parameter;
         if (inSlot)
            parameter = VariableTable::bindSlotEntry(run.frame.slots + slot);
         else
         {
            name = identFromWord(code[ip + 6 + i]);
            if (!name)
               continue;
            parameter = name[0] == '$' ? state.mGlobalVars.findOrAdd(name)
                                       : state.getInnermostFrame()->findOrAdd(name);
         }
         bindParameter(parameter, argv, i + 1, numbered, fast);
         if (inSlot)
            run.slotVariables[slot] = parameter;
         else
            run.variables.remember(name, parameter);
      }
   }

   // The end of a run's start, after its frame and parameters: the
   // debugger when `mayTell` (a run with a frame of its own, unless the
   // caller saw that no debugger is there), the current block and file.
   // Returns `ip`.
   CRELIX_LOOP_INLINE U32 finishRunStart(ScriptRun& run, CodeBlock* block, U32 ip, bool mayTell, bool inLoop)
   {
      Interpreter::DebugHooks* hooks = gInterp.debugHooks;
      run.toldDebugger = mayTell && hooks && hooks->isConnected();
      if (run.toldDebugger)
         hooks->pushStackFrame();
      run.quickEnd = inLoop && run.frameKind == LazyFrame && run.frame.slots == run.ownSlots && !run.toldDebugger &&
                     !gExecState.mTraceOn;

      run.previousBlock = CodeBlock::currentCodeBlock;
      CodeBlock::currentCodeBlock = block;
      if (block->name)
      {
         Con::gCurrentFile = block->name;
         Con::gCurrentRoot = block->directory;
      }
      return ip;
   }

   // A run's first steps: the depth, the block's hold, the run's caches.
   CRELIX_LOOP_INLINE void holdRun(ScriptRun& run, CodeBlock* block)
   {
      InterpreterState& interp = gInterp;
      ScriptStringStack& strings = gScriptStringStack;
      interp.callDepth++;
      block->acquire();
      strings.resetScratch();

      run.block = block;
      run.variables.reset();
      run.append.state = AppendInPlace::None;
   }

   // The marks an abort returns the stacks and the selected object to, for
   // a run that is not CalledInLoop.
   CRELIX_LOOP_INLINE void markRunEntry(ScriptRun& run)
   {
      InterpreterState& interp = gInterp;
      // Read first, so that the two are copied as one.
      const U32 intTop = interp.intTop;
      const U32 floatTop = interp.floatTop;
      run.entryIntTop = intTop;
      run.entryFloatTop = floatTop;
      run.entryStrings = gScriptStringStack.runMark();
      run.entryThisObject = gExecState.mThisObject;
   }

   // The work of a run's start: the depth, the block's hold, the stack marks
   // an abort returns to, the frame with its bound parameters, the trace
   // line, the debugger and the current file. The caller has set the run's
   // function name, namespace, package, noCalls and result use. Returns the
   // index of the run's first instruction. Not inlined into the dispatch
   // loop (its registers suffer): beginRun and beginCall below. `inLoop`
   // says the run is a function's called from a run of the dispatch loop
   // with the fast paths on (so a run is below it and frameSelector is -1).
   CRELIX_LOOP_INLINE U32 beginRunBody(ScriptRun& run, CodeBlock* block, U32 ip, U32 argc, const char** argv,
                                       U32 numbered, S32 frameSelector, bool inLoop)
   {
      const InternedString functionName = run.frame.scopeName;
      Namespace* const thisNamespace = run.frame.scopeNamespace;
      const InternedString packageName = run.packageName;
      InterpreterState& interp = gInterp;
      ScriptExecState& state = gExecState;
      ScriptStringStack& strings = gScriptStringStack;

      const bool fast = inLoop || Interpreter::fastPaths();
      if (!inLoop && interp.callDepth == 0)
         interp.stepsLeft = interp.stepLimit;
      holdRun(run, block);
      run.runKind = !argv ? TopLevel : inLoop ? CalledInLoop : Function;
      if (!inLoop)
         markRunEntry(run);

      // With the fast paths on, a function's code runs through its block's
      // fused side table and keeps the variables of its frame slots.
      if (argv && fast)
         block->prepareFusedCode();
      const CodeWord* const code = block->code;
      const CodeWord* const ops = fast && block->fusedOps ? block->fusedOps : code;
      const U8* const slots = block->frameSlots;
      run.ops = ops;

      if (argv)
      {
         // A function call: bind the parameters and start after the header.
         const U32 parameterCount = U32(code[ip + 5]);
         U32 boundCount = argc > 0 ? argc - 1 : 0;
         if (boundCount > parameterCount)
            boundCount = parameterCount;

         if (state.mTraceOn)
         {
            if (numbered)
               strings.writeArgumentTexts(argv, numbered);
            numbered = 0;
            traceEntry(packageName, thisNamespace, functionName, argv, boundCount);
         }

         // A function run through the side table keeps its variables in
         // its frame's slots: the frame is lazy, a table only once asked
         // for. In plain code every local goes by name.
         U32 slotCount = 0;
         U32 first = 0;
         if (ops != code)
         {
            slotCount = slots[ip];
            pushFrameOfSlots(run, block->frameSlotNames + ip, slotCount);
            run.frameKind = LazyFrame;
            clearSlotVariables(run.slotVariables, slotCount);
            first = bindSlotParameters(run, slots + ip + 6, 0, boundCount, slotCount, argv, numbered, fast);
         }
         else
         {
            state.pushFrame(functionName, thisNamespace);
            run.frameKind = TableFrame;
            clearSlotVariables(run.slotVariables, 0);
         }
         bindOtherParameters(run, block, ip, first, boundCount, slotCount, argv, numbered, fast);
         ip = ip + 6 + parameterCount;
         run.floats = block->functionFloats;
         run.constants = block->functionStrings;
         run.constantsSize = block->functionStringsSize;
      }
      else
      {
         run.floats = block->globalFloats;
         run.constants = block->globalStrings;
         run.constantsSize = block->globalStringsSize;
         run.frameKind = NoFrame;
         if (frameSelector < 0)
         {
            state.pushFrame(nullptr, nullptr);
            run.frameKind = TableFrame;
         }
         else if (state.getFrameCount())
         {
            const S32 position = S32(state.getFrameCount()) - frameSelector - 1;
            if (position >= 0)
            {
               state.pushSharedFrame(U32(position));
               run.frameKind = TableFrame;
            }
         }
      }
      return finishRunStart(run, block, ip, frameSelector < 0, inLoop);
   }

   CRELIX_NOINLINE U32 beginRun(ScriptRun& run, CodeBlock* block, U32 ip, U32 argc, const char** argv,
                                U32 numbered, S32 frameSelector)
   {
      return beginRunBody(run, block, ip, argc, argv, numbered, frameSelector, false);
   }

   // The same for a script function called from script in the same loop,
   // when its start is not beginCall's usual one: a copy of the body
   // without the top level's part and without the tests its caller proves
   // (the fast paths, the depth, the arguments).
   CRELIX_NOINLINE U32 beginCallInFull(ScriptRun& run, CodeBlock* block, U32 ip, U32 argc, const char** argv,
                                       U32 numbered)
   {
#if defined(__GNUC__)
      // A call's arguments start with its name.
      if (!argv)
         __builtin_unreachable();
#endif
      return beginRunBody(run, block, ip, argc, argv, numbered, -1, true);
   }

   // The rest of beginCall's start from the first parameter its loop does
   // not bind (see there).
   CRELIX_NOINLINE U32 finishCallStart(ScriptRun& run, U32 ip, U32 first, U32 argc, const char** argv, U32 numbered)
   {
      CodeBlock* const block = run.block;
      const U32 parameterCount = U32(block->code[ip + 5]);
      const U32 boundCount = argc - 1 < parameterCount ? argc - 1 : parameterCount;
      const U32 slotCount = block->frameSlots[ip];
      first = bindSlotParameters(run, block->frameSlots + ip + 6, first, boundCount, slotCount, argv, numbered, true);
      bindOtherParameters(run, block, ip, first, boundCount, slotCount, argv, numbered, true);
      return finishRunStart(run, block, ip + 6 + parameterCount, true, true);
   }

   // A script function's start when called from script in the same loop
   // (the fast paths on, a run below it): what beginRunBody does, in the
   // usual case (fused code made, no trace, no debugger, no more slots than
   // the run's own) without a call, so that it keeps to few registers. The first two parameters, when they have slots and take
   // waiting numbers, are bound here; from the first other one (or the
   // third) on, finishCallStart goes on. Anything else starts in full.
   CRELIX_NOINLINE U32 beginCall(ScriptRun& run, CodeBlock* block, U32 ip, U32 argc, const char** argv,
                                 U32 numbered)
   {
      InterpreterState& interp = gInterp;
      ScriptExecState& state = gExecState;
      ScriptStringStack& strings = gScriptStringStack;
      const CodeWord* const ops = block->fusedOps;
      if (!ops || interp.callsInFull)
         return beginCallInFull(run, block, ip, argc, argv, numbered);
      // The side table's slots are made with it.
      const U8* const slots = block->frameSlots + ip;
      const U32 slotCount = slots[0];
      if (slotCount > ScriptRun::OwnSlotCount)
         return beginCallInFull(run, block, ip, argc, argv, numbered);

      holdRun(run, block);
      run.ops = ops;
      run.floats = block->functionFloats;
      run.constants = block->functionStrings;
      run.constantsSize = block->functionStringsSize;

      const U32 parameterCount = U32(block->code[ip + 5]);
      // A call's arguments start with its name.
      const U32 boundCount = argc - 1 < parameterCount ? argc - 1 : parameterCount;
      // The frame's slots are the run's own (frame.slots is ownSlots while
      // the frame is not pushed).
      state.pushLazyFrameOwnSlots(run.frame, block->frameSlotNames + ip, slotCount);
      // finishCallStart, which the parameters below may go on to, tells
      // the last two again.
      run.runKind = CalledInLoop;
      run.frameKind = LazyFrame;
      run.toldDebugger = false;
      run.quickEnd = true;
      // At most four slots: the four stores clear them.
      static_assert(ScriptRun::OwnSlotCount == 4, "clearSlotVariables clears four slots");
      clearSlotVariables(run.slotVariables, 0);
      // The first two parameters here (most functions have no more), the
      // others in finishCallStart.
      const U32 here = boundCount < 2 ? boundCount : 2;
      for (U32 i = 0; i < here; i++)
      {
         const U32 slot = slots[6 + i];
         VariableTable::Entry* const parameter = run.ownSlots + slot;
         if (slot >= slotCount || !(numbered & (2u << i)) || parameter->isEngineBound())
            return finishCallStart(run, ip, i, argc, argv, numbered);
         VariableTable::bindSlotEntry(parameter)->setIntegerTextOf(strings.argumentNumber(i + 1));
         run.slotVariables[slot] = parameter;
      }
      if (boundCount > 2)
         return finishCallStart(run, ip, 2, argc, argv, numbered);

      // finishRunStart's work, knowing that no debugger is there and that
      // the run ends quickly; the block current before is the caller's,
      // which its record keeps (see previousBlockOf).
      CodeBlock::currentCodeBlock = block;
      if (block->name)
      {
         Con::gCurrentFile = block->name;
         Con::gCurrentRoot = block->directory;
      }
      return ip + 6 + parameterCount;
   }

   // The block current when `run` began: a run called in the same loop
   // was called by the run below it, whose block is current from its start
   // to its end but for its callees' runs.
   CRELIX_LOOP_INLINE CodeBlock* previousBlockOf(const ScriptRun& run)
   {
      return run.runKind == CalledInLoop ? (&run)[-1].block : run.previousBlock;
   }

   // The current block and file go back to those of the run's caller.
   CRELIX_LOOP_INLINE void restoreCurrentBlock(CodeBlock* previousBlock)
   {
      CodeBlock::currentCodeBlock = previousBlock;
      if (previousBlock && previousBlock->name)
      {
         Con::gCurrentFile = previousBlock->name;
         Con::gCurrentRoot = previousBlock->directory;
      }
   }

   // endRun's work for a function's run called from a run of the same loop
   // when none of its rare cases holds: quickEnd (no debugger, a lazy
   // frame of the run's own slots, no abort, no trace), no objects left
   // under construction. The depth stays above zero and the caller takes
   // no result text. False (nothing done) otherwise.
   CRELIX_LOOP_INLINE bool endCall(ScriptRun& run)
   {
      InterpreterState& interp = gInterp;
      ScriptExecState& state = gExecState;
      if (!CRELIX_LIKELY(run.quickEnd && !holdsNewObjects(interp)))
         return false;
      state.popLazyFrameOwnSlots(run.frame);
      // The caller's block: a run under way has one.
      CodeBlock* const callerBlock = (&run)[-1].block;
#if defined(__GNUC__)
      if (!callerBlock)
         __builtin_unreachable();
#endif
      restoreCurrentBlock(callerBlock);
      interp.callDepth--;
      run.block->release();
      return true;
   }

   // The work of a run's end (the stack tops are saved): objects left under
   // construction, the unwinding of an abort, the debugger, the frame, the
   // trace line, the current file, the depth and the block's hold. Returns
   // the run's result text when `wantText`, else "": a caller in the same
   // loop, or a Call instruction that told the run its result's use, takes
   // the result as the current string, where an unwritten number stays so.
   // An abort's unwinding of a run: the stacks return to their depths at
   // entry and the result is the empty text. A run called in the loop goes
   // where its loop's first run began: the runs between end next, each
   // unwinding there in turn, so none is seen in its own place meanwhile.
   CRELIX_NOINLINE void unwindRun(const ScriptRun& run)
   {
      InterpreterState& interp = gInterp;
      const ScriptRun* marked = &run;
      while (marked->runKind == CalledInLoop)
         marked--;
      interp.intTop = marked->entryIntTop;
      interp.floatTop = marked->entryFloatTop;
      gScriptStringStack.unwindTo(marked->entryStrings);
      // A stop inside a method call leaves the call's object selected.
      gExecState.mThisObject = marked->entryThisObject;
   }

   CRELIX_LOOP_INLINE const char* endRun(ScriptRun& run, bool wantText)
   {
      // A function's run called from a run of the same loop, usually.
      if (endCall(run))
         return "";
      InterpreterState& interp = gInterp;
      ScriptExecState& state = gExecState;
      ScriptStringStack& strings = gScriptStringStack;

      // A run that stopped between creating an object and registering it
      // frees the object.
      while (holdsNewObjects(interp))
      {
         if (interp.newObjects.last().pending)
            ScriptObjects::discard(interp.newObjects.last().object);
         interp.newObjects.popBack();
      }
      if (interp.aborting)
         unwindRun(run);

      if (run.toldDebugger)
         interp.debugHooks->popStackFrame();
      if (run.frameKind == LazyFrame)
         popFrameOfSlots(run);
      else if (run.frameKind == TableFrame)
         state.popFrame();

      if (run.runKind == TopLevel)
         run.block->freeGlobalTables();
      else if (state.mTraceOn)
         traceExit(run.packageName, run.frame.scopeNamespace, run.frame.scopeName, strings.currentText());

      restoreCurrentBlock(previousBlockOf(run));

      interp.callDepth--;
      if (interp.callDepth == 0)
         interp.aborting = false;

      const char* result = wantText ? strings.currentText() : "";
      run.block->release();
      return result;
   }

}

static const char* runLoop(ScriptRun* baseRun, U32 ip);

namespace
{
   // How a call's caller uses the result, from the word after the call: a
   // conversion, or anything else, which reads the text. A call is never
   // its code's last instruction (code ends with a return, which the
   // reader of compiled files checks), so that word is always there.
   CRELIX_LOOP_INLINE U8 resultUseAfterCall(CodeWord next)
   {
      // The three conversions and their uses are in the same order.
      static_assert(StringToFloat == StringToInt + 1 && StringToNothing == StringToInt + 2 &&
                       ResultFloat == ResultInt + 1 && ResultNone == ResultInt + 2,
                    "a conversion's use is its distance from StringToInt plus ResultInt");
      const U32 conversion = U32(next) - U32(StringToInt);
      return conversion < 3 ? U8(conversion + ResultInt) : U8(ResultText);
   }
}

const char* CodeBlock::exec(U32 ip, InternedString functionName, Namespace* thisNamespace,
                            U32 argc, const char** argv, bool noCalls, InternedString packageName,
                            S32 frameSelector)
{
   InterpreterState& interp = gInterp;
   ScriptStringStack& strings = gScriptStringStack;
   const U8 resultUse = interp.resultUse;
   interp.resultUse = ResultText;

   // Too deep, or an evaluation that is being stopped (an engine function
   // that runs more script after a stop): nothing runs. The block is held
   // and let go as by any run, so a block that nothing else holds is freed.
   if (interp.callDepth >= Interpreter::MaxCallDepth || interp.aborting)
   {
      if (!interp.aborting)
         abortEvaluation(this, ip, "script calls nested too deeply");
      acquire();
      strings.setText(nullptr);
      const char* empty = strings.currentText();
      release();
      return empty;
   }

   ScriptRun* const run = &gRuns[interp.callDepth];
   run->frame.scopeName = functionName;
   run->frame.scopeNamespace = thisNamespace;
   run->packageName = packageName;
   run->noCalls = noCalls;
   run->resultUse = (resultUse == ResultInt || resultUse == ResultFloat) ? U8(ResultNumberToExec) : resultUse;
   const U32 start = beginRun(*run, this, ip, argc, argv, 0, frameSelector);
   return runLoop(run, start);
}

namespace
{
   // The variable of a select instruction at `at` in a run through the fused
   // table: a frame slot's entry once it exists (nothing else to do: the
   // interpreter keeps the selected variable itself). A name without a slot
   // (a global, typically) has NoSlot, whose variable stays null: it goes by
   // name through the run's cache, inline; a slot's first creation or its
   // use before it exists (a warning, perhaps) goes out of line.
   CRELIX_NOINLINE VariableTable::Entry* selectSlotByName(ScriptRun* run, const U8* slots, const CodeBlock* block, U32 at)
   {
      const CodeWord* const code = block->code;
      const InternedString name = identFromWord(code[at + 1]);
      const U32 slot = slots[at];
      const bool create = U32(code[at]) == SelectVarCreate;
      VariableTable::Entry* found;
      ScriptExecState::LazyFrame& frame = run->frame;
      if (run->frameKind == LazyFrame && !frame.table && slot < frame.slotCount && frame.slotNames[slot] == name)
      {
         // Nothing but the run's slot selects reaches a lazy frame's slots,
         // so a slot whose variable the run does not have has none.
         found = nullptr;
         if (create)
         {
            found = frame.slots + slot;
            VariableTable::reviveSlot(found);
         }
         else if (Con::gWarnUndefinedVariables)
            ScriptExecState::warnUndefined(name);
      }
      else
         found = run->variables.select(name, create);
      run->slotVariables[slot] = found;
      return found;
   }

   // The pushes of a number argument that does not wait for its call's pop
   // (see the ConstSelect...PushArg handlers), out of line, so that the
   // handlers keep nothing across them: the frame opened first, the numbers
   // that wait laid out first, or neither.
   CRELIX_NOINLINE void openFrameAndPushFloat(F64 value)
   {
      gScriptStringStack.openArgumentFrame();
      gScriptStringStack.pushFloatArgument(value);
   }

   CRELIX_NOINLINE void layOutNumbersAndPushFloat(F64 value)
   {
      gScriptStringStack.layOutFramedNumbers();
      gScriptStringStack.pushFloatArgument(value);
   }

   CRELIX_NOINLINE void pushFloatArgument(F64 value)
   {
      gScriptStringStack.pushFloatArgument(value);
   }

   CRELIX_LOOP_INLINE VariableTable::Entry* selectSlotVariable(ScriptRun* run, const U8* slots, const CodeBlock* block, U32 at)
   {
      const U32 slot = slots[at];
      VariableTable::Entry* entry = run->slotVariables[slot];
      if (CRELIX_LIKELY(entry))
         return entry;
      if (slot == CodeFusion::NoSlot)
         return run->variables.select(identFromWord(block->code[at + 1]), U32(block->code[at]) == SelectVarCreate);
      return selectSlotByName(run, slots, block, at);
   }
}

// Runs the run of baseRun from ip until it ends, with the runs of the script
// functions it calls; returns its result text.
static const char* runLoop(ScriptRun* const baseRun, U32 ip)
{
   InterpreterState& interp = gInterp;
   ScriptExecState& state = gExecState;
   ScriptStringStack& strings = gScriptStringStack;

   // The innermost run and its code, in locals while its instructions run.
   ScriptRun* run = baseRun;
   CodeBlock* block = run->block;
   CodeWord* code = block->code;
   const CodeWord* ops = run->ops;
   const U8* slots = block->frameSlots;

   VariableTable::Entry* variable = nullptr;
   // The object whose fields the next field instructions use. Compiled code
   // selects it right before those instructions; anything that may run
   // script (calls, object creation) forgets it, so a stale object is never
   // used.
   SimObject* currentObject = nullptr;
   S64* const ints = interp.intStack;
   F64* const fls = interp.floatStack;
   // The stack tops live in registers while the loop runs; they are written
   // back before anything that may run script (calls, objects, fields) and
   // read again after it.
   U32 intTop = interp.intTop;
   U32 floatTop = interp.floatTop;
#define CRELIX_SAVE_TOPS() (interp.intTop = intTop, interp.floatTop = floatTop)
#define CRELIX_LOAD_TOPS() (intTop = interp.intTop, floatTop = interp.floatTop)

#define CRELIX_STOP(what) do { abortEvaluation(block, ip, what); goto exitRun; } while (0)
#define CRELIX_PUSH_INT(value) do { if (intTop >= Interpreter::StackSize - 1) CRELIX_STOP("integer stack overflow"); ints[++intTop] = (value); } while (0)
#define CRELIX_PUSH_FLOAT(value) do { if (floatTop >= Interpreter::StackSize - 1) CRELIX_STOP("float stack overflow"); fls[++floatTop] = (value); } while (0)
#define CRELIX_NEED_INTS(n) do { if (intTop < (n)) CRELIX_STOP("integer stack underflow"); } while (0)
#define CRELIX_NEED_FLOATS(n) do { if (floatTop < (n)) CRELIX_STOP("float stack underflow"); } while (0)
   // True when a stack top lies outside low .. high: one comparison.
#define CRELIX_OUTSIDE(top, low, high) (U32((top) - (low)) > U32((high) - (low)))
#define CRELIX_STEP() do { if (interp.stepLimit && interp.stepsLeft-- == 0) CRELIX_STOP("step limit reached"); } while (0)
   // A jump instruction's word after it is its target: a taken jump counts a
   // step and goes there, one not taken steps over the word.
#define CRELIX_JUMP_IF(taken) \
   do \
   { \
      if (taken) \
      { \
         CRELIX_STEP(); \
         ip = U32(ops[ip]); \
      } \
      else \
         ip++; \
   } while (0)

   // Dispatch. With GCC and Clang every instruction ends by jumping straight
   // to the next one's handler through a table (one indirect jump per
   // handler predicts far better than one shared jump); elsewhere it is the
   // plain switch. Both run the same handlers.
#if defined(__GNUC__)
   // The plain table treats every opcode after the plain ones as the end
   // of the run; the fused table runs the fused ones.
#define CRELIX_PLAIN_HANDLERS \
      &&op_DefineFunction, \
      &&op_NewObject, \
      &&op_AddNewObject, \
      &&op_EndNewObject, \
      &&op_JumpIfFloatZero, \
      &&op_JumpIfIntZero, \
      &&op_JumpIfFloatNonZero, \
      &&op_JumpIfIntNonZero, \
      &&op_JumpIfIntZeroKeep, \
      &&op_JumpIfIntNonZeroKeep, \
      &&op_Jump, \
      &&op_Return, \
      &&op_FloatEqual, \
      &&op_FloatGreater, \
      &&op_FloatGreaterEqual, \
      &&op_FloatLess, \
      &&op_FloatLessEqual, \
      &&op_FloatNotEqual, \
      &&op_IntXor, \
      &&op_IntMod, \
      &&op_IntBitAnd, \
      &&op_IntBitOr, \
      &&op_IntNot, \
      &&op_FloatNot, \
      &&op_IntComplement, \
      &&op_IntShiftRight, \
      &&op_IntShiftLeft, \
      &&op_IntLogicalAnd, \
      &&op_IntLogicalOr, \
      &&op_FloatAdd, \
      &&op_FloatSub, \
      &&op_FloatMul, \
      &&op_FloatDiv, \
      &&op_FloatNeg, \
      &&op_SelectVar, \
      &&op_SelectVarCreate, \
      &&op_SelectVarByString, \
      &&op_SelectVarByStringCreate, \
      &&op_LoadVarInt, \
      &&op_LoadVarFloat, \
      &&op_LoadVarString, \
      &&op_StoreVarInt, \
      &&op_StoreVarFloat, \
      &&op_StoreVarString, \
      &&op_SelectObject, \
      &&op_SelectNewObject, \
      &&op_SelectField, \
      &&op_SelectFieldIndex, \
      &&op_LoadFieldInt, \
      &&op_LoadFieldFloat, \
      &&op_LoadFieldString, \
      &&op_StoreFieldInt, \
      &&op_StoreFieldFloat, \
      &&op_StoreFieldString, \
      &&op_StringToInt, \
      &&op_StringToFloat, \
      &&op_StringToNothing, \
      &&op_FloatToInt, \
      &&op_FloatToString, \
      &&op_FloatToNothing, \
      &&op_IntToFloat, \
      &&op_IntToString, \
      &&op_IntToNothing, \
      &&op_PushIntConst, \
      &&op_PushFloatConst, \
      &&op_TagStringConst, \
      &&op_PushStringConst, \
      &&op_PushIdentConst, \
      &&op_CallResolve, \
      &&op_Call, \
      &&op_StringAdvance, \
      &&op_StringAdvanceChar, \
      &&op_StringAdvanceComma, \
      &&op_StringAdvanceNul, \
      &&op_StringRewind, \
      &&op_StringDropRewind, \
      &&op_StringCompare, \
      &&op_PushArg, \
      &&op_PushArgFrame, \
      &&op_Breakpoint, \
      &&op_Exit
   static void* const fusedHandlers[] = {
      CRELIX_PLAIN_HANDLERS,
      &&op_SelectSlot,
      &&op_SelectLoadInt,
      &&op_SelectLoadFloat,
      &&op_SelectLoadString,
      &&op_SelectAddFloat,
      &&op_SelectSubFloat,
      &&op_SelectMulFloat,
      &&op_SelectDivFloat,
      &&op_SelectAddToFloat,
      &&op_StoreIntDrop,
      &&op_StoreFloatDrop,
      &&op_SelectStoreIntDrop,
      &&op_SelectStoreFloatDrop,
      &&op_FloatEqualJumpZero,
      &&op_FloatGreaterJumpZero,
      &&op_FloatGreaterEqualJumpZero,
      &&op_FloatLessJumpZero,
      &&op_FloatLessEqualJumpZero,
      &&op_FloatNotEqualJumpZero,
      &&op_FloatEqualJumpNonZero,
      &&op_FloatGreaterJumpNonZero,
      &&op_FloatGreaterEqualJumpNonZero,
      &&op_FloatLessJumpNonZero,
      &&op_FloatLessEqualJumpNonZero,
      &&op_FloatNotEqualJumpNonZero,
      &&op_SelectFloatEqualJumpZero,
      &&op_SelectFloatGreaterJumpZero,
      &&op_SelectFloatGreaterEqualJumpZero,
      &&op_SelectFloatLessJumpZero,
      &&op_SelectFloatLessEqualJumpZero,
      &&op_SelectFloatNotEqualJumpZero,
      &&op_SelectFloatEqualJumpNonZero,
      &&op_SelectFloatGreaterJumpNonZero,
      &&op_SelectFloatGreaterEqualJumpNonZero,
      &&op_SelectFloatLessJumpNonZero,
      &&op_SelectFloatLessEqualJumpNonZero,
      &&op_SelectFloatNotEqualJumpNonZero,
      &&op_ConstSelectAddFloat,
      &&op_ConstSelectSubFloat,
      &&op_ConstSelectMulFloat,
      &&op_ConstSelectDivFloat,
      &&op_ConstSelectAddToFloat,
      &&op_ConstSelectFloatEqualJumpZero,
      &&op_ConstSelectFloatGreaterJumpZero,
      &&op_ConstSelectFloatGreaterEqualJumpZero,
      &&op_ConstSelectFloatLessJumpZero,
      &&op_ConstSelectFloatLessEqualJumpZero,
      &&op_ConstSelectFloatNotEqualJumpZero,
      &&op_ConstSelectFloatEqualJumpNonZero,
      &&op_ConstSelectFloatGreaterJumpNonZero,
      &&op_ConstSelectFloatGreaterEqualJumpNonZero,
      &&op_ConstSelectFloatLessJumpNonZero,
      &&op_ConstSelectFloatLessEqualJumpNonZero,
      &&op_ConstSelectFloatNotEqualJumpNonZero,
      &&op_SelectLoadObject,
      &&op_SelectFieldLoadInt,
      &&op_SelectFieldLoadFloat,
      &&op_SelectFieldLoadString,
      &&op_SelectFieldDropStore,
      &&op_FloatToIntMod,
      &&op_SelectSelectFloatEqualJumpZero,
      &&op_SelectSelectFloatGreaterJumpZero,
      &&op_SelectSelectFloatGreaterEqualJumpZero,
      &&op_SelectSelectFloatLessJumpZero,
      &&op_SelectSelectFloatLessEqualJumpZero,
      &&op_SelectSelectFloatNotEqualJumpZero,
      &&op_SelectSelectFloatEqualJumpNonZero,
      &&op_SelectSelectFloatGreaterJumpNonZero,
      &&op_SelectSelectFloatGreaterEqualJumpNonZero,
      &&op_SelectSelectFloatLessJumpNonZero,
      &&op_SelectSelectFloatLessEqualJumpNonZero,
      &&op_SelectSelectFloatNotEqualJumpNonZero,
      &&op_FloatToStringReturn,
      &&op_SelectLoadStringReturn,
      &&op_SelectObjectFieldLoadInt,
      &&op_SelectObjectFieldLoadFloat,
      &&op_SelectObjectFieldLoadString,
      &&op_FloatStoreObjectField,
      &&op_SelectObjectFieldAddFloat,
      &&op_SelectObjectFieldSubFloat,
      &&op_SelectObjectFieldMulFloat,
      &&op_SelectObjectFieldDivFloat,
      &&op_SelectObjectFieldAddToFloat,
      &&op_SelectObjectFieldSubToFloat,
      &&op_SelectObjectFieldMulToFloat,
      &&op_SelectObjectFieldDivToFloat,
      &&op_SelectSelectObjectFieldAddToFloat,
      &&op_SelectSelectObjectFieldSubToFloat,
      &&op_SelectSelectObjectFieldMulToFloat,
      &&op_SelectSelectObjectFieldDivToFloat,
      &&op_SelectObjectFieldAddAssignFloat,
      &&op_SelectObjectFieldSubAssignFloat,
      &&op_SelectObjectFieldMulAssignFloat,
      &&op_SelectObjectFieldDivAssignFloat,
      &&op_StepSelectSelectFloatEqualJumpNonZero,
      &&op_StepSelectSelectFloatGreaterJumpNonZero,
      &&op_StepSelectSelectFloatGreaterEqualJumpNonZero,
      &&op_StepSelectSelectFloatLessJumpNonZero,
      &&op_StepSelectSelectFloatLessEqualJumpNonZero,
      &&op_StepSelectSelectFloatNotEqualJumpNonZero,
      &&op_StepConstSelectFloatEqualJumpNonZero,
      &&op_StepConstSelectFloatGreaterJumpNonZero,
      &&op_StepConstSelectFloatGreaterEqualJumpNonZero,
      &&op_StepConstSelectFloatLessJumpNonZero,
      &&op_StepConstSelectFloatLessEqualJumpNonZero,
      &&op_StepConstSelectFloatNotEqualJumpNonZero,
      &&op_FloatToIntModStore,
      &&op_FloatToStringPushArg,
      &&op_ConstSelectAddFloatPushArg,
      &&op_ConstSelectSubFloatPushArg,
      &&op_ConstSelectMulFloatPushArg,
      &&op_ConstSelectDivFloatPushArg,
      &&op_SelectLoadStringPushArg,
      &&op_PushStringConstPushArg,
      &&op_ArgFrameConstSelectAddFloatPushArg,
      &&op_ArgFrameConstSelectSubFloatPushArg,
      &&op_ArgFrameConstSelectMulFloatPushArg,
      &&op_ArgFrameConstSelectDivFloatPushArg,
      &&op_ArgFrameSelectLoadStringPushArg,
      &&op_ArgFramePushStringConstPushArg,
      &&op_SelectAddModStore,
      &&op_StepLocalsFloatEqualJumpNonZero,
      &&op_StepLocalsFloatGreaterJumpNonZero,
      &&op_StepLocalsFloatGreaterEqualJumpNonZero,
      &&op_StepLocalsFloatLessJumpNonZero,
      &&op_StepLocalsFloatLessEqualJumpNonZero,
      &&op_StepLocalsFloatNotEqualJumpNonZero,
      &&op_PushIntConstRun,
      &&op_FloatAddToStringReturn,
      &&op_FloatSubToStringReturn,
      &&op_FloatMulToStringReturn,
      &&op_FloatDivToStringReturn,
   };
#undef CRELIX_PLAIN_HANDLERS
   static_assert(sizeof(fusedHandlers) / sizeof(fusedHandlers[0]) == CodeFusion::End, "one handler per opcode");
   // Plain code runs through the same handlers, except that a fused opcode
   // in it (damaged code) ends the run. Filled at the first run.
   static void* plainHandlers[CodeFusion::End];
   if (!plainHandlers[0])
   {
      for (U32 i = 0; i < CodeFusion::End; i++)
         plainHandlers[i] = i < CodeFusion::First ? fusedHandlers[i] : &&op_Exit;
   }
   void* const* handlers = ops == code ? plainHandlers : fusedHandlers;
#define CRELIX_SET_HANDLERS() (handlers = ops == code ? plainHandlers : fusedHandlers)
#define CRELIX_CASE(name) case name: op_##name
#define CRELIX_FUSED_CASE(name) case CodeFusion::name: op_##name
#define CRELIX_NEXT() \
   do \
   { \
      const U32 nextOpcode = U32(ops[ip++]); \
      if (nextOpcode >= CodeFusion::End) \
         goto exitRun; \
      goto* handlers[nextOpcode]; \
   } while (0)
   // A fused handler runs only through the fused table (so it goes on
   // through that table, a constant), and goes on where the scan has proved
   // an instruction starts (or at the table's last word): the word there is
   // an opcode below End (see CodeFusion::build).
#define CRELIX_FUSED_NEXT() \
   do \
   { \
      const CodeWord nextOpcode = ops[ip++]; \
      goto* fusedHandlers[nextOpcode]; \
   } while (0)
#else
#define CRELIX_CASE(name) case name
#define CRELIX_FUSED_CASE(name) case CodeFusion::name
#define CRELIX_NEXT() break
#define CRELIX_FUSED_NEXT() break
#define CRELIX_SET_HANDLERS() ((void)0)
#endif
   // `instruction` is the opcode only where the switch dispatched it (the
   // loop's start, a plain instruction run in place of a fused run, a
   // breakpoint's saved opcode): a handler shared by several opcodes has a
   // label of its own for each, which says which one it is.
#define CRELIX_CASE_OF(name, shared) \
   CRELIX_CASE(name): \
      instruction = name; \
      goto shared
   // Makes the innermost run's code the one the loop runs (a run with the
   // same ops runs the same block's code: nothing to change).
#define CRELIX_ENTER_RUN() \
   do \
   { \
      if (run->ops == ops) \
         break; \
      block = run->block; \
      code = block->code; \
      ops = run->ops; \
      slots = block->frameSlots; \
      CRELIX_SET_HANDLERS(); \
   } while (0)
// A script function's run in this loop (the fast paths on, the depth and
// the abort tested): the caller's place is kept, the callee's record begun
// for `entry`, named NAME, with the result use `use`; its end takes this run
// back and goes on after the call (see exitRun).
#define CRELIX_RUN_IN_LOOP(CALL_TYPE, NAME) \
   do \
   { \
      run->ip = ip; \
      run->variable = variable; \
      run->callType = CALL_TYPE; \
      ScriptRun* const callee = run + 1; \
      callee->frame.scopeName = NAME; \
      callee->frame.scopeNamespace = entry->mNamespace; \
      callee->packageName = entry->mPackage; \
      callee->noCalls = false; \
      callee->resultUse = use; \
      ip = beginCall(*callee, entry->mCode, entry->mFunctionOffset, callArgc, callArgv, numbered); \
      run = callee; \
      CRELIX_ENTER_RUN(); \
      variable = nullptr; \
      currentObject = nullptr; \
      CRELIX_NEXT(); \
   } while (0)
   // A fused handler that finds the plain instructions of its run would
   // stop with an error runs the first of them instead.
#define CRELIX_RUN_PLAIN(start) \
   do \
   { \
      ip = (start) + 1; \
      instruction = U32(code[start]); \
      goto dispatch; \
   } while (0)

   // A fused handler whose fast path does not apply runs the same
   // instructions as the fused runs `opcode` starts (a shorter or more
   // general one at the same place): ip stays one past the run's start.
   // CRELIX_GO_FUSED is the same for a fused opcode named in the code: a
   // jump straight to its handler; CRELIX_GO_PLAIN for a plain one.
#if defined(__GNUC__)
#define CRELIX_RUN_FUSED(opcode) goto* fusedHandlers[opcode]
#define CRELIX_GO_FUSED(name) goto op_##name
#define CRELIX_GO_PLAIN(name) goto op_##name
#else
#define CRELIX_RUN_FUSED(opcode) \
   do \
   { \
      instruction = (opcode); \
      goto dispatch; \
   } while (0)
#define CRELIX_GO_FUSED(name) CRELIX_RUN_FUSED(CodeFusion::name)
#define CRELIX_GO_PLAIN(name) CRELIX_RUN_FUSED(name)
#endif

   // The variable of a select instruction at `at` (see selectSlotVariable).
#define CRELIX_SELECT_AT(at) selectSlotVariable(run, slots, block, (at))

   U32 instruction;
   for (;;)
   {
#if !defined(__GNUC__)
   nextInstruction:
#endif
      instruction = U32(ops[ip++]);
      // Plain code ends a run at any opcode after the plain ones.
      if (ops == code && instruction > Breakpoint)
         goto exitRun;
   dispatch:
      switch (instruction)
      {
         CRELIX_CASE(DefineFunction):
         {
            CRELIX_STEP();
            if (!run->noCalls)
            {
               InternedString fnName = identFromWord(code[ip]);
               InternedString fnNamespace = identFromWord(code[ip + 1]);
               InternedString fnPackage = identFromWord(code[ip + 2]);
               const bool hasBody = code[ip + 3] != 0;
               Con::suspendPackages();
               Namespace* ns = Namespace::find(fnNamespace, fnPackage);
               ns->defineScriptFunction(fnName, block, hasBody ? ip : 0);
               Con::resumePackages();
            }
            ip = U32(code[ip + 4]);
            CRELIX_NEXT();
         }

         CRELIX_CASE(NewObject):
         {
            const InternedString parentName = identFromWord(code[ip]);
            const bool isDatablock = code[ip + 1] != 0;
            const U32 failIndex = U32(code[ip + 2]);
            ip += 3;
            U32 objectArgc;
            const char** objectArgv;
            strings.popArgumentVector(nullptr, objectArgc, objectArgv);
            run->append.popped(strings);
            CRELIX_STEP();
            if (objectArgc > ScriptStringStack::MaxArguments + 1)
               reportTooManyArguments(block, ip - 4, objectArgv[1], objectArgc);
            if (run->noCalls || objectArgc > ScriptStringStack::MaxArguments + 1)
            {
               ip = failIndex;
               CRELIX_NEXT();
            }
            if (interp.newObjects.size() >= Interpreter::MaxObjectNesting)
               CRELIX_STOP("new-expressions nested too deeply");
            CRELIX_SAVE_TOPS();
            SimObject* created = nullptr;
            const bool made = ScriptObjects::create(block, ip - 4, parentName, isDatablock,
                                                    objectArgc, objectArgv, created);
            CRELIX_LOAD_TOPS();
            currentObject = nullptr;
            if (made)
            {
               NewObjectRecord record = { created, failIndex, interp.callDepth, !ScriptObjects::isRegistered(created) };
               interp.newObjects.pushBack(record);
            }
            if (interp.aborting)
               goto exitRun;
            if (!made)
               ip = failIndex;
            CRELIX_NEXT();
         }

         CRELIX_CASE(AddNewObject):
         {
            const bool atRoot = code[ip++] != 0;
            if (!holdsNewObjects(interp))
               CRELIX_STOP("object registration without a new object");
            S32 enclosingId = 0;
            if (!atRoot)
            {
               CRELIX_NEED_INTS(1);
               enclosingId = S32(ints[intTop]);
            }
            NewObjectRecord& record = interp.newObjects.last();
            record.pending = false;
            CRELIX_SAVE_TOPS();
            const S32 id = ScriptObjects::add(block, ip - 2, record.object, atRoot, enclosingId);
            CRELIX_LOAD_TOPS();
            currentObject = nullptr;
            if (id == 0)
            {
               // The object is gone; its sub-objects and its end are skipped.
               ip = interp.newObjects.last().failIndex;
               interp.newObjects.popBack();
            }
            if (interp.aborting)
               goto exitRun;
            if (id == 0)
               CRELIX_NEXT();
            if (atRoot)
            {
               CRELIX_NEED_INTS(1);
               ints[intTop] = id;
            }
            else
               CRELIX_PUSH_INT(id);
            CRELIX_NEXT();
         }

         CRELIX_CASE(EndNewObject):
            if (holdsNewObjects(interp))
            {
               // Damaged code may end an object it never registered.
               if (interp.newObjects.last().pending)
                  ScriptObjects::discard(interp.newObjects.last().object);
               interp.newObjects.popBack();
               currentObject = nullptr;
            }
            if (code[ip++] == 0)
            {
               CRELIX_NEED_INTS(1);
               intTop--;
            }
            CRELIX_NEXT();

         CRELIX_CASE(JumpIfFloatZero):
            CRELIX_NEED_FLOATS(1);
            CRELIX_JUMP_IF(fls[floatTop--] == 0);
            CRELIX_NEXT();

         CRELIX_CASE(JumpIfIntZero):
            CRELIX_NEED_INTS(1);
            CRELIX_JUMP_IF(ints[intTop--] == 0);
            CRELIX_NEXT();

         CRELIX_CASE(JumpIfFloatNonZero):
            CRELIX_NEED_FLOATS(1);
            CRELIX_JUMP_IF(fls[floatTop--] != 0);
            CRELIX_NEXT();

         CRELIX_CASE(JumpIfIntNonZero):
            CRELIX_NEED_INTS(1);
            CRELIX_JUMP_IF(ints[intTop--] != 0);
            CRELIX_NEXT();

         // The keeping jumps leave the tested value for the code they jump
         // to and drop it only when they fall through.
         CRELIX_CASE(JumpIfIntZeroKeep):
         {
            CRELIX_NEED_INTS(1);
            const bool taken = ints[intTop] == 0;
            if (!taken)
               intTop--;
            CRELIX_JUMP_IF(taken);
            CRELIX_NEXT();
         }

         CRELIX_CASE(JumpIfIntNonZeroKeep):
         {
            CRELIX_NEED_INTS(1);
            const bool taken = ints[intTop] != 0;
            if (!taken)
               intTop--;
            CRELIX_JUMP_IF(taken);
            CRELIX_NEXT();
         }

         CRELIX_CASE(Jump):
            CRELIX_JUMP_IF(true);
            CRELIX_NEXT();

         CRELIX_CASE(Return):
            goto returnToCaller;

         CRELIX_CASE_OF(FloatEqual, floatCompare);
         CRELIX_CASE_OF(FloatGreater, floatCompare);
         CRELIX_CASE_OF(FloatGreaterEqual, floatCompare);
         CRELIX_CASE_OF(FloatLess, floatCompare);
         CRELIX_CASE_OF(FloatLessEqual, floatCompare);
         CRELIX_CASE_OF(FloatNotEqual, floatCompare);
         floatCompare:
         {
            CRELIX_NEED_FLOATS(2);
            const F64 left = fls[floatTop];
            const F64 right = fls[floatTop - 1];
            floatTop -= 2;
            bool result;
            switch (instruction)
            {
               case FloatEqual:        result = left == right; break;
               case FloatGreater:      result = left > right; break;
               case FloatGreaterEqual: result = left >= right; break;
               case FloatLess:         result = left < right; break;
               case FloatLessEqual:    result = left <= right; break;
               default:                result = left != right; break;
            }
            CRELIX_PUSH_INT(result ? 1 : 0);
            CRELIX_NEXT();
         }

         CRELIX_CASE_OF(IntXor, intOperation);
         CRELIX_CASE_OF(IntMod, intOperation);
         CRELIX_CASE_OF(IntBitAnd, intOperation);
         CRELIX_CASE_OF(IntBitOr, intOperation);
         CRELIX_CASE_OF(IntShiftRight, intOperation);
         CRELIX_CASE_OF(IntShiftLeft, intOperation);
         CRELIX_CASE_OF(IntLogicalAnd, intOperation);
         CRELIX_CASE_OF(IntLogicalOr, intOperation);
         intOperation:
         {
            CRELIX_NEED_INTS(2);
            const S64 left = ints[intTop];
            const S64 right = ints[intTop - 1];
            S64 result;
            switch (instruction)
            {
               case IntXor:     result = left ^ right; break;
               // -1 would overflow the smallest value; the remainder is 0 anyway.
               case IntMod:     result = (right == 0 || right == -1) ? 0 : left % right; break;
               case IntBitAnd:  result = left & right; break;
               case IntBitOr:   result = left | right; break;
               case IntShiftRight:
               {
                  const U32 count = U32(right) & 0xFF;
                  result = count >= 64 ? (left < 0 ? -1 : 0) : (left >> count);
                  break;
               }
               case IntShiftLeft:
               {
                  const U32 count = U32(right) & 0xFF;
                  result = count >= 64 ? 0 : S64(U64(left) << count);
                  break;
               }
               case IntLogicalAnd: result = (left && right) ? 1 : 0; break;
               default:            result = (left || right) ? 1 : 0; break;
            }
            ints[--intTop] = result;
            CRELIX_NEXT();
         }

         CRELIX_CASE(IntNot):
            CRELIX_NEED_INTS(1);
            ints[intTop] = ints[intTop] == 0 ? 1 : 0;
            CRELIX_NEXT();

         CRELIX_CASE(FloatNot):
         {
            CRELIX_NEED_FLOATS(1);
            const bool zero = fls[floatTop--] == 0;
            CRELIX_PUSH_INT(zero ? 1 : 0);
            CRELIX_NEXT();
         }

         CRELIX_CASE(IntComplement):
            CRELIX_NEED_INTS(1);
            ints[intTop] = ~ints[intTop];
            CRELIX_NEXT();

         CRELIX_CASE(FloatAdd):
            CRELIX_NEED_FLOATS(2);
            fls[floatTop - 1] = fls[floatTop] + fls[floatTop - 1];
            floatTop--;
            CRELIX_NEXT();

         CRELIX_CASE(FloatSub):
            CRELIX_NEED_FLOATS(2);
            fls[floatTop - 1] = fls[floatTop] - fls[floatTop - 1];
            floatTop--;
            CRELIX_NEXT();

         CRELIX_CASE(FloatMul):
            CRELIX_NEED_FLOATS(2);
            fls[floatTop - 1] = fls[floatTop] * fls[floatTop - 1];
            floatTop--;
            CRELIX_NEXT();

         CRELIX_CASE(FloatDiv):
            CRELIX_NEED_FLOATS(2);
            fls[floatTop - 1] = fls[floatTop] / fls[floatTop - 1];
            floatTop--;
            CRELIX_NEXT();

         CRELIX_CASE(FloatNeg):
            CRELIX_NEED_FLOATS(1);
            fls[floatTop] = -fls[floatTop];
            CRELIX_NEXT();

         CRELIX_CASE(SelectVar):
            variable = run->variables.select(identFromWord(code[ip++]), false);
            CRELIX_NEXT();

         CRELIX_CASE(SelectVarCreate):
            variable = run->variables.select(identFromWord(code[ip++]), true);
            CRELIX_NEXT();

         CRELIX_CASE(SelectVarByString):
            state.selectVariable(StringTable->insert(strings.currentText(), false));
            variable = state.mCurrentVariable;
            CRELIX_NEXT();

         CRELIX_CASE(SelectVarByStringCreate):
            state.selectVariableCreate(StringTable->insert(strings.currentText(), false));
            variable = state.mCurrentVariable;
            CRELIX_NEXT();

         CRELIX_CASE(LoadVarInt):
            CRELIX_PUSH_INT(variable ? variableInt(variable) : 0);
            CRELIX_NEXT();

         CRELIX_CASE(LoadVarFloat):
            CRELIX_PUSH_FLOAT(variable ? variableFloat(variable) : 0);
            CRELIX_NEXT();

         CRELIX_CASE(LoadVarString):
            // An integer variable's text is the "%d" form of its number: the
            // string stack knows it as that number.
            // Its text is formatted on the stack, so a text not written yet
            // (a bound parameter's) stays so.
            // An integer stays a number (an argument, say), so no append in
            // place starts from it: that would measure its text.
            if (variable && variable->holdsIntegerText() && Interpreter::fastPaths())
            {
               strings.setKnownInteger(variable->mIntValue);
               run->append.replaced(strings);
            }
            else
            {
               strings.setText(variable ? variable->getText() : nullptr);
               if (variable && variable->mType == VariableTable::Entry::TypeInternalString)
                  run->append.loaded(variable, strings, ip - 1);
               else
                  run->append.replaced(strings);
            }
            CRELIX_NEXT();

         CRELIX_CASE(StoreVarInt):
            CRELIX_NEED_INTS(1);
            if (variable)
               variable->setInt(S32(ints[intTop]));
            CRELIX_NEXT();

         CRELIX_CASE(StoreVarFloat):
            CRELIX_NEED_FLOATS(1);
            if (variable)
               variable->setFloat(F32(fls[floatTop]));
            CRELIX_NEXT();

         CRELIX_CASE(StoreVarString):
            if (variable)
            {
               S32 known;
               if (run->append.canStore(variable, strings, ip - 1, code))
                  variable->setTextAfterPrefix(strings.currentText(), strings.currentLength(), run->append.length);
               else if (Interpreter::fastPaths() && strings.currentInteger(known))
                  variable->setIntegerTextOf(known);
               else if (Interpreter::fastPaths() && strings.knownInteger(strings.currentText(), known))
                  variable->setIntegerText(strings.currentText(), strings.currentLength(), known);
               else
                  variable->setText(strings.currentText(), strings.currentLength());
            }
            run->append.state = AppendInPlace::None;
            CRELIX_NEXT();

         CRELIX_CASE(SelectObject):
         {
            // A text the stack formatted from a number is an id: no parsing.
            currentObject = Interpreter::fastPaths() ? findCurrentObjectFast(strings)
                                                     : ScriptObjects::find(strings.currentText());
            CRELIX_NEXT();
         }

         CRELIX_CASE(SelectNewObject):
            currentObject = holdsNewObjects(interp) ? interp.newObjects.last().object : nullptr;
            CRELIX_NEXT();

         CRELIX_CASE(SelectField):
            interp.currentField = identFromWord(code[ip++]);
            interp.fieldIndex[0] = 0;
            CRELIX_NEXT();

         CRELIX_CASE(SelectFieldIndex):
            strCopyN(interp.fieldIndex, strings.currentText(), sizeof(interp.fieldIndex) - 1);
            interp.fieldIndex[sizeof(interp.fieldIndex) - 1] = 0;
            CRELIX_NEXT();

         CRELIX_CASE(LoadFieldInt):
         {
            S64 value = 0;
            if (currentObject)
            {
               CRELIX_SAVE_TOPS();
               // The field table keeps the numbers of a value until it changes.
               value = S64(U32(Interpreter::fastPaths()
                                  ? ScriptObjects::getFieldInt(currentObject, interp.currentField, interp.fieldIndex)
                                  : ScriptNumbers::textToInt(ScriptObjects::getField(
                                       currentObject, interp.currentField, interp.fieldIndex))));
               CRELIX_LOAD_TOPS();
            }
            CRELIX_PUSH_INT(value);
            CRELIX_NEXT();
         }

         CRELIX_CASE(LoadFieldFloat):
         {
            F64 value = 0;
            if (currentObject)
            {
               CRELIX_SAVE_TOPS();
               value = Interpreter::fastPaths()
                          ? ScriptObjects::getFieldFloat(currentObject, interp.currentField, interp.fieldIndex)
                          : ScriptNumbers::textToFloat(
                               ScriptObjects::getField(currentObject, interp.currentField, interp.fieldIndex));
               CRELIX_LOAD_TOPS();
            }
            CRELIX_PUSH_FLOAT(value);
            CRELIX_NEXT();
         }

         CRELIX_CASE(LoadFieldString):
            if (currentObject)
            {
               CRELIX_SAVE_TOPS();
               strings.setText(ScriptObjects::getField(currentObject, interp.currentField, interp.fieldIndex));
               CRELIX_LOAD_TOPS();
            }
            else
               strings.setText(nullptr);
            CRELIX_NEXT();

         CRELIX_CASE_OF(StoreFieldInt, storeField);
         CRELIX_CASE_OF(StoreFieldFloat, storeField);
         CRELIX_CASE_OF(StoreFieldString, storeField);
         storeField:
            if (instruction == StoreFieldInt)
            {
               CRELIX_NEED_INTS(1);
               strings.setInt(S32(ints[intTop]));
            }
            else if (instruction == StoreFieldFloat)
            {
               CRELIX_NEED_FLOATS(1);
               strings.setFloat(fls[floatTop]);
            }
            if (currentObject)
            {
               CRELIX_SAVE_TOPS();
               ScriptObjects::setField(currentObject, interp.currentField, interp.fieldIndex, strings.currentText());
               CRELIX_LOAD_TOPS();
               currentObject = nullptr;
               if (interp.aborting)
                  goto exitRun;
            }
            CRELIX_NEXT();

         CRELIX_CASE(StringToInt):
            CRELIX_PUSH_INT(S64(U32(textAsInt(strings))));
            CRELIX_NEXT();

         CRELIX_CASE(StringToFloat):
            CRELIX_PUSH_FLOAT(textAsFloat(strings));
            CRELIX_NEXT();

         CRELIX_CASE(StringToNothing):
            CRELIX_NEXT();

         CRELIX_CASE(FloatToInt):
            CRELIX_NEED_FLOATS(1);
            CRELIX_PUSH_INT(floatToS64(fls[floatTop--]));
            CRELIX_NEXT();

         CRELIX_CASE(FloatToString):
            CRELIX_NEED_FLOATS(1);
            strings.setFloat(fls[floatTop--]);
            CRELIX_NEXT();

         CRELIX_CASE(FloatToNothing):
            CRELIX_NEED_FLOATS(1);
            floatTop--;
            CRELIX_NEXT();

         CRELIX_CASE(IntToFloat):
            CRELIX_NEED_INTS(1);
            CRELIX_PUSH_FLOAT(F64(ints[intTop--]));
            CRELIX_NEXT();

         CRELIX_CASE(IntToString):
            CRELIX_NEED_INTS(1);
            strings.setInt(S32(ints[intTop--]));
            CRELIX_NEXT();

         CRELIX_CASE(IntToNothing):
            CRELIX_NEED_INTS(1);
            intTop--;
            CRELIX_NEXT();

         // The constant is read from the table the loop runs, whose pointer
         // the dispatch loads anyway: its word there is the code's (see
         // CodeFusion; a float constant's word may not be, so that one is
         // read from the code).
         CRELIX_CASE(PushIntConst):
            CRELIX_PUSH_INT(S64(U32(ops[ip++])));
            CRELIX_NEXT();

         // The same through the fused table, which the scan has proved holds
         // an instruction (or its last word) after it: no range test.
         CRELIX_FUSED_CASE(PushIntConstRun):
            if (intTop >= Interpreter::StackSize - 1)
               CRELIX_RUN_PLAIN(ip - 1);
            ints[++intTop] = S64(U32(ops[ip]));
            ip++;
            CRELIX_FUSED_NEXT();

         CRELIX_CASE(PushFloatConst):
            CRELIX_PUSH_FLOAT(run->floats[code[ip++]]);
            CRELIX_NEXT();

         CRELIX_CASE(TagStringConst):
         {
            code[ip - 1] = PushStringConst;
            if (block->fusedOps)
               block->fusedOps[ip - 1] = PushStringConst;
            const U32 offset = U32(code[ip]);
            char* constant = run->constants + offset;
            if (constant[0] != 1)
               tagConstant(constant, run->constantsSize - offset);
            strings.setText(constant);
            ip++;
            CRELIX_NEXT();
         }

         CRELIX_CASE(PushStringConst):
         {
            // In a run through the fused table, a constant that is the "%d"
            // form of an integer becomes that integer with its text unwritten
            // (an argument then goes to the callee as the number); every
            // reader writes the same text.
            const char* const constant = run->constants + code[ip++];
            S32 value;
            U32 length;
            if (ops != code && ScriptNumbers::isIntegerText(constant, value, length))
               strings.setInt(value);
            else
               strings.setText(constant);
            CRELIX_NEXT();
         }

         CRELIX_CASE(PushIdentConst):
            strings.setText(identFromWord(code[ip++]));
            CRELIX_NEXT();

         CRELIX_CASE(CallResolve):
         {
            InternedString fnName = identFromWord(code[ip]);
            InternedString fnNamespace = identFromWord(code[ip + 1]);
            Namespace* ns = fnNamespace ? Namespace::find(fnNamespace, nullptr) : Namespace::global();
            NamespaceEntry* entry = ns->lookup(fnName);
            if (!entry)
            {
               Con::printWarning("%s: Unable to find function %s%s%s", block->describePosition(ip - 1),
                                 fnNamespace ? fnNamespace : "", fnNamespace ? "::" : "", fnName);
               U32 ignoredArgc;
               const char** ignoredArgv;
               strings.popArgumentVector(fnName, ignoredArgc, ignoredArgv);
               strings.setText(nullptr);
               ip += 3;
               CRELIX_NEXT();
            }
            code[ip - 1] = Call;
            if (block->fusedOps)
               block->fusedOps[ip - 1] = Call;
            code[ip + 1] = CodeWord(reinterpret_cast<uintptr_t>(entry));
            instruction = Call;
            goto dispatch;
         }

         CRELIX_CASE(Call):
         {
            state.noteCallInProgress(block, ip - 1);
            // ip - 4 is the call's own index from here on.
            ip += 3;

            U32 callArgc;
            const char** callArgv;
            // Arguments pushed as numbers keep their texts unwritten until
            // something reads them: a script function's binding takes the
            // numbers (and never reads the name).
            U32 numbered = strings.popArgumentNumbers(callArgc, callArgv);
            run->append.popped(strings);
            if (!CRELIX_LIKELY(callArgc <= ScriptStringStack::MaxArguments + 1))
            {
               reportTooManyArguments(block, ip - 4, identFromWord(code[ip - 3]), callArgc);
               strings.setText(nullptr);
               CRELIX_NEXT();
            }
            // Read after the pop, so that neither waits in memory across it.
            const U32 callType = U32(code[ip - 1]);
            NamespaceEntry* entry = reinterpret_cast<NamespaceEntry*>(static_cast<uintptr_t>(code[ip - 2]));

            // The usual call: a script function with a body, called by name,
            // run in this loop. A call by name has its entry (CallResolve
            // makes the Call only once it found one), and an entry's offset
            // is set only while it is a script function with a body. Its
            // name is the one the call names (found by it).
            if (CRELIX_LIKELY(callType == FunctionCall && entry->mFunctionOffset && !run->noCalls &&
                              Interpreter::fastPaths() && interp.callDepth < Interpreter::MaxCallDepth &&
                              !interp.aborting))
            {
               CRELIX_STEP();
               CRELIX_SAVE_TOPS();
               // The use of the result goes with the call, so that a
               // function's number result need not become a text.
               const U8 use = resultUseAfterCall(code[ip]);
               CRELIX_RUN_IN_LOOP(FunctionCall, entry->mFunctionName);
            }

            const U32 callIp = ip - 4;
            const InternedString fnName = identFromWord(code[callIp + 1]);
            callArgv[0] = fnName;
            SimObject* savedThis = state.mThisObject;
            // A plain function call that the usual path above did not take.
            if (callType == FunctionCall)
            {
            }
            else if (callType == MethodCall)
            {
               SimObject* object = nullptr;
               if (callArgc < 2)
                  object = nullptr;
               else if ((numbered & 2) && strings.argumentNumber(1) >= 0)
                  object = ScriptObjects::findById(strings.argumentNumber(1));
               else
               {
                  if (numbered & 2)
                  {
                     strings.writeArgumentTexts(callArgv, 2);
                     numbered &= ~2u;
                  }
                  object = Interpreter::fastPaths() ? findObjectFast(strings, callArgv[1])
                                                    : ScriptObjects::find(callArgv[1]);
               }
               if (!object)
               {
                  if (numbered & 2)
                     strings.writeArgumentTexts(callArgv, 2);
                  Con::printWarning("%s: Unable to find object: '%s' attempting to call function '%s'",
                                    block->describePosition(callIp), callArgc > 1 ? callArgv[1] : "", fnName);
                  strings.setText(nullptr);
                  CRELIX_NEXT();
               }
               state.mThisObject = object;
               Namespace* objectNamespace = ScriptObjects::getNamespace(object);
               entry = !objectNamespace          ? nullptr
                       : Interpreter::fastPaths() ? ScriptObjects::findMethod(&code[callIp], objectNamespace, fnName)
                                                  : objectNamespace->lookup(fnName);
            }
            else if (callType == ParentCall)
            {
               entry = (run->frame.scopeNamespace && run->frame.scopeNamespace->mParent)
                       ? run->frame.scopeNamespace->mParent->lookup(fnName) : nullptr;
            }
            else
               entry = nullptr;

            if (!entry || run->noCalls)
            {
               if (!run->noCalls)
               {
                  Con::printWarning("%s: Unknown command %s.", block->describePosition(callIp), fnName);
                  if (callType == MethodCall)
                  {
                     char chain[512];
                     formatNamespaceChain(ScriptObjects::getNamespace(state.mThisObject), chain, sizeof(chain));
                     const char* objectName = ScriptObjects::getName(state.mThisObject);
                     Con::printWarning("  Object %s(%d) %s", objectName ? objectName : "",
                                       ScriptObjects::getId(state.mThisObject), chain);
                  }
               }
               state.mThisObject = savedThis;
               strings.setText(nullptr);
               CRELIX_NEXT();
            }

            CRELIX_STEP();
            CRELIX_SAVE_TOPS();
            // Only a script function with a body has an entry offset (a
            // script function's entry with one always has its block: a
            // definition without a block gets none, and clear() makes the
            // entry invalid as it drops it).
            if (entry->mFunctionOffset)
            {
               // The use of the result goes with the call, so that a
               // function's number result need not become a text.
               if (Interpreter::fastPaths())
               {
                  const U8 use = resultUseAfterCall(code[ip]);
                  if (interp.callDepth < Interpreter::MaxCallDepth && !interp.aborting)
                  {
                     run->savedThis = savedThis;
                     CRELIX_RUN_IN_LOOP(callType, fnName);
                  }
                  interp.resultUse = use;
               }
               if (numbered)
                  strings.writeArgumentTexts(callArgv, numbered);
               entry->mCode->exec(entry->mFunctionOffset, fnName, entry->mNamespace, callArgc, callArgv,
                                  false, entry->mPackage, -1);
               CRELIX_LOAD_TOPS();
               if (interp.resultIsNumber)
               {
                  // The conversion that follows the call is done.
                  interp.resultIsNumber = false;
                  if (!interp.aborting)
                  {
                     const U32 conversion = U32(code[ip++]);
                     if (conversion == StringToFloat)
                        CRELIX_PUSH_FLOAT(interp.resultNumber);
                     else
                        CRELIX_PUSH_INT(S64(U32(S32(interp.resultNumber))));
                  }
               }
            }
            // A function declared without a body runs nothing.
            else if (entry->mType == NamespaceEntry::ScriptFunctionType)
               strings.setText(nullptr);
            // A group marker's counts (-1, -2) admit no call: it gets the
            // wrong-count warnings like any engine function called badly.
            else if (entry->mType >= NamespaceEntry::StringCallbackType ||
                     entry->mType == NamespaceEntry::GroupMarker)
            {
               if (numbered)
                  strings.writeArgumentTexts(callArgv, numbered);
               if (!entry->argCountInRange(S32(callArgc)))
               {
                  const char* where = block->describePosition(callIp);
                  Con::printWarningOfType(ConsoleLogEntry::Script, "%s: %s::%s - wrong number of arguments.", where,
                                          entry->mNamespace->mName ? entry->mNamespace->mName : "", fnName);
                  Con::printWarningOfType(ConsoleLogEntry::Script, "%s: usage: %s", block->describePosition(callIp),
                                          entry->mUsage ? entry->mUsage : "");
                  strings.setText(nullptr);
               }
               else
               {
                  const U32 next = U32(code[ip]);
                  if (callType != FunctionCall && state.mThisObject && state.mThisObject->watchesMethodCalls())
                     state.mThisObject->onEngineMethodCall();
                  switch (entry->mType)
                  {
                     case NamespaceEntry::StringCallbackType:
                     {
                        const char* result = entry->cb.mStringCallback(state.mThisObject, S32(callArgc), callArgv);
                        CRELIX_LOAD_TOPS();
                        if (result == strings.currentText())
                           strings.setLengthFromText();
                        else
                           strings.setText(result);
                        if (strings.currentLength() > Interpreter::MaxTextLength)
                        {
                           strings.resetScratch();
                           CRELIX_STOP("text longer than the script limit");
                        }
                        break;
                     }
                     case NamespaceEntry::IntCallbackType:
                     case NamespaceEntry::BoolCallbackType:
                     {
                        const S32 result = entry->mType == NamespaceEntry::IntCallbackType
                                              ? entry->cb.mIntCallback(state.mThisObject, S32(callArgc), callArgv)
                                              : (entry->cb.mBoolCallback(state.mThisObject, S32(callArgc), callArgv) ? 1 : 0);
                        CRELIX_LOAD_TOPS();
                        if (interp.aborting)
                           break;
                        if (next == StringToInt)
                        {
                           ip++;
                           CRELIX_PUSH_INT(S64(result));
                        }
                        else if (next == StringToFloat)
                        {
                           ip++;
                           CRELIX_PUSH_FLOAT(F64(result));
                        }
                        else if (next == StringToNothing)
                           ip++;
                        else
                           strings.setInt(result);
                        break;
                     }
                     case NamespaceEntry::FloatCallbackType:
                     {
                        const F64 result = entry->cb.mFloatCallback(state.mThisObject, S32(callArgc), callArgv);
                        CRELIX_LOAD_TOPS();
                        if (interp.aborting)
                           break;
                        if (next == StringToInt)
                        {
                           ip++;
                           CRELIX_PUSH_INT(floatToS64(result));
                        }
                        else if (next == StringToFloat)
                        {
                           ip++;
                           CRELIX_PUSH_FLOAT(result);
                        }
                        else if (next == StringToNothing)
                           ip++;
                        else
                           strings.setFloat(result);
                        break;
                     }
                     case NamespaceEntry::VoidCallbackType:
                     {
                        entry->cb.mVoidCallback(state.mThisObject, S32(callArgc), callArgv);
                        CRELIX_LOAD_TOPS();
                        if (next != StringToNothing && !interp.aborting)
                           Con::printWarning("%s: Call to %s in %s uses result of void function call.",
                                             block->describePosition(callIp), fnName,
                                             run->frame.scopeName ? run->frame.scopeName
                                             : (block->name ? block->name : ""));
                        strings.setText(nullptr);
                        break;
                     }
                     default:
                        strings.setText(nullptr);
                        break;
                  }
                  // The result has been taken: the function's scratch buffers
                  // are free again, so a long loop of calls stays in place.
                  strings.resetScratch();
               }
            }
            else
               strings.setText(nullptr);

            if (callType == MethodCall)
               state.mThisObject = savedThis;
            currentObject = nullptr;
            if (interp.aborting)
               goto exitRun;
            CRELIX_NEXT();
         }

         CRELIX_CASE(StringAdvance):
            strings.beginNext();
            run->append.advanced(strings, ip - 1);
            CRELIX_NEXT();

         CRELIX_CASE(StringAdvanceChar):
            strings.beginNextWithChar(char(code[ip++]));
            run->append.advanced(strings, ip - 2);
            CRELIX_NEXT();

         CRELIX_CASE(StringAdvanceComma):
            strings.beginNextWithChar('_');
            run->append.advanced(strings, ~0u);
            CRELIX_NEXT();

         CRELIX_CASE(StringAdvanceNul):
            strings.beginNextWithChar(0);
            run->append.advanced(strings, ~0u);
            CRELIX_NEXT();

         CRELIX_CASE(StringRewind):
            {
               const bool joining = run->append.joining(strings);
               strings.joinBack();
               if (joining)
                  run->append.joined(strings, ip - 1);
            }
            // Joining is how a text grows; one that doubles itself in a loop
            // would take all memory within a few dozen rounds.
            if (strings.currentLength() > Interpreter::MaxTextLength)
               CRELIX_STOP("text longer than the script limit");
            // Under a step budget a long text's join spends a step per
            // JoinStepBytes of it: copying a growing text round after round
            // is work the budget must bound as well.
            if (interp.stepLimit && strings.currentLength() >= JoinStepBytes)
            {
               const U64 cost = strings.currentLength() / JoinStepBytes;
               if (interp.stepsLeft < cost)
               {
                  interp.stepsLeft = 0;
                  CRELIX_STOP("step limit reached");
               }
               interp.stepsLeft -= cost;
            }
            CRELIX_NEXT();

         CRELIX_CASE(StringDropRewind):
            run->append.leaving(strings);
            strings.dropBack();
            CRELIX_NEXT();

         CRELIX_CASE(StringCompare):
            run->append.leaving(strings);
            CRELIX_PUSH_INT(strings.compareBack() ? 1 : 0);
            CRELIX_NEXT();

         // Whole numbers of a call's first arguments may wait for the call's
         // pop (ScriptStringStack::openFrameToPop) when the next instruction
         // in the fused table, which is the one that runs next, is the call
         // or a push run that lets them wait; a breakpoint there, or a run
         // made plain, waits for nothing.
#define CRELIX_OPCODE_MAY_WAIT(opcode) \
   (CRELIX_LIKELY((opcode) == Call) || ((opcode) >= CodeFusion::ConstSelectAddFloatPushArg && (opcode) <= CodeFusion::PushStringConstPushArg))
#define CRELIX_NUMBERS_MAY_WAIT(next) CRELIX_OPCODE_MAY_WAIT(U32(ops[next]))
         // An integer kept as the current string (a field, a call's result)
         // as a call's first argument waits too, its empty frame taken back.
         CRELIX_CASE(PushArg):
         {
            S32 whole;
            if (ops != code && strings.currentInteger(whole))
               strings.pushComputedInteger(whole, CRELIX_NUMBERS_MAY_WAIT(ip));
            else
               strings.pushArgument();
            CRELIX_NEXT();
         }

         CRELIX_CASE(PushArgFrame):
            strings.openArgumentFrame();
            CRELIX_NEXT();

         CRELIX_CASE(Breakpoint):
         {
            state.noteCallInProgress(block, ip - 1);
            U32 line, savedOpcode;
            block->lineForInstruction(ip - 1, line, savedOpcode);
            if (line != 0 && interp.debugHooks)
            {
               CRELIX_SAVE_TOPS();
               interp.debugHooks->executionStopped(block, line);
               CRELIX_LOAD_TOPS();
               currentObject = nullptr;
            }
            if (interp.aborting)
               goto exitRun;
            instruction = savedOpcode;
            if (instruction >= Breakpoint)
               goto exitRun;
            goto dispatch;
         }

         //--------------------------------------------------------------------
         // Fused instructions (see codeFusion.h): each does what the plain run
         // it stands for does, and goes on after that run.

         CRELIX_FUSED_CASE(SelectSlot):
            variable = CRELIX_SELECT_AT(ip - 1);
            ip++;
            CRELIX_FUSED_NEXT();

         CRELIX_FUSED_CASE(SelectLoadInt):
         {
            const U32 start = ip - 1;
            if (intTop >= Interpreter::StackSize - 1)
               CRELIX_RUN_PLAIN(start);
            VariableTable::Entry* const entry = CRELIX_SELECT_AT(start);
            ints[++intTop] = entry ? variableInt(entry) : 0;
            variable = entry;
            ip = start + 3;
            CRELIX_FUSED_NEXT();
         }

         CRELIX_FUSED_CASE(SelectLoadFloat):
         {
            const U32 start = ip - 1;
            if (floatTop >= Interpreter::StackSize - 1)
               CRELIX_RUN_PLAIN(start);
            VariableTable::Entry* const entry = CRELIX_SELECT_AT(start);
            fls[++floatTop] = entry ? variableFloat(entry) : 0;
            variable = entry;
            ip = start + 3;
            CRELIX_FUSED_NEXT();
         }

         CRELIX_FUSED_CASE(SelectLoadString):
         {
            const U32 start = ip - 1;
            VariableTable::Entry* const entry = CRELIX_SELECT_AT(start);
            // As LoadVarString.
            if (entry && entry->holdsIntegerText())
            {
               strings.setKnownInteger(entry->mIntValue);
               run->append.replaced(strings);
            }
            else
            {
               strings.setText(entry ? entry->getText() : nullptr);
               if (entry && entry->mType == VariableTable::Entry::TypeInternalString)
                  run->append.loaded(entry, strings, start + 2);
               else
                  run->append.replaced(strings);
            }
            variable = entry;
            ip = start + 3;
            CRELIX_FUSED_NEXT();
         }

#define CRELIX_SELECT_FLOAT_OPERATION(name, operation) \
   CRELIX_FUSED_CASE(name): \
   { \
      const U32 start = ip - 1; \
      if (CRELIX_OUTSIDE(floatTop, 1, Interpreter::StackSize - 2)) \
         CRELIX_RUN_PLAIN(start); \
      VariableTable::Entry* const entry = CRELIX_SELECT_AT(start); \
      const F64 left = entry ? variableFloat(entry) : 0; \
      fls[floatTop] = left operation fls[floatTop]; \
      variable = entry; \
      ip = start + 4; \
      CRELIX_FUSED_NEXT(); \
   }
         CRELIX_SELECT_FLOAT_OPERATION(SelectAddFloat, +)
         CRELIX_SELECT_FLOAT_OPERATION(SelectSubFloat, -)
         CRELIX_SELECT_FLOAT_OPERATION(SelectMulFloat, *)
         CRELIX_SELECT_FLOAT_OPERATION(SelectDivFloat, /)
#undef CRELIX_SELECT_FLOAT_OPERATION

         CRELIX_FUSED_CASE(SelectAddToFloat):
         {
            const U32 start = ip - 1;
            if (CRELIX_OUTSIDE(floatTop, 1, Interpreter::StackSize - 2))
               CRELIX_RUN_PLAIN(start);
            VariableTable::Entry* const entry = CRELIX_SELECT_AT(start);
            const F64 sum = (entry ? variableFloat(entry) : 0) + fls[floatTop];
            if (entry)
               entry->setFloat(F32(sum));
            floatTop--;
            variable = entry;
            ip = start + 6;
            CRELIX_FUSED_NEXT();
         }

         CRELIX_FUSED_CASE(StoreIntDrop):
            if (intTop < 1)
               CRELIX_RUN_PLAIN(ip - 1);
            if (variable)
               variable->setInt(S32(ints[intTop]));
            intTop--;
            ip++;
            CRELIX_FUSED_NEXT();

         CRELIX_FUSED_CASE(StoreFloatDrop):
            if (floatTop < 1)
               CRELIX_RUN_PLAIN(ip - 1);
            if (variable)
               variable->setFloat(F32(fls[floatTop]));
            floatTop--;
            ip++;
            CRELIX_FUSED_NEXT();

         CRELIX_FUSED_CASE(SelectStoreIntDrop):
         {
            const U32 start = ip - 1;
            if (intTop < 1)
               CRELIX_RUN_PLAIN(start);
            VariableTable::Entry* const entry = CRELIX_SELECT_AT(start);
            if (entry)
               entry->setInt(S32(ints[intTop]));
            intTop--;
            variable = entry;
            ip = start + 4;
            CRELIX_FUSED_NEXT();
         }

         CRELIX_FUSED_CASE(SelectStoreFloatDrop):
         {
            const U32 start = ip - 1;
            if (floatTop < 1)
               CRELIX_RUN_PLAIN(start);
            VariableTable::Entry* const entry = CRELIX_SELECT_AT(start);
            if (entry)
               entry->setFloat(F32(fls[floatTop]));
            floatTop--;
            variable = entry;
            ip = start + 4;
            CRELIX_FUSED_NEXT();
         }

         // A comparison and the jump on its result: the jump is taken when
         // the result is 0 (...JumpZero) or 1 (...JumpNonZero).
#define CRELIX_FLOAT_COMPARE_JUMP(name, comparison, takenWhen) \
   CRELIX_FUSED_CASE(name): \
   { \
      const U32 start = ip - 1; \
      if (floatTop < 2 || intTop >= Interpreter::StackSize - 1) \
         CRELIX_RUN_PLAIN(start); \
      const F64 left = fls[floatTop]; \
      const F64 right = fls[floatTop - 1]; \
      floatTop -= 2; \
      ip = start + 2; \
      CRELIX_JUMP_IF((left comparison right) == takenWhen); \
      CRELIX_FUSED_NEXT(); \
   }
#define CRELIX_SELECT_FLOAT_COMPARE_JUMP(name, comparison, takenWhen) \
   CRELIX_FUSED_CASE(name): \
   { \
      const U32 start = ip - 1; \
      if (CRELIX_OUTSIDE(floatTop, 1, Interpreter::StackSize - 2) || intTop >= Interpreter::StackSize - 1) \
         CRELIX_RUN_PLAIN(start); \
      VariableTable::Entry* const entry = CRELIX_SELECT_AT(start); \
      const F64 left = entry ? variableFloat(entry) : 0; \
      const F64 right = fls[floatTop--]; \
      variable = entry; \
      ip = start + 5; \
      CRELIX_JUMP_IF((left comparison right) == takenWhen); \
      CRELIX_FUSED_NEXT(); \
   }
         CRELIX_FLOAT_COMPARE_JUMP(FloatEqualJumpZero, ==, false)
         CRELIX_FLOAT_COMPARE_JUMP(FloatGreaterJumpZero, >, false)
         CRELIX_FLOAT_COMPARE_JUMP(FloatGreaterEqualJumpZero, >=, false)
         CRELIX_FLOAT_COMPARE_JUMP(FloatLessJumpZero, <, false)
         CRELIX_FLOAT_COMPARE_JUMP(FloatLessEqualJumpZero, <=, false)
         CRELIX_FLOAT_COMPARE_JUMP(FloatNotEqualJumpZero, !=, false)
         CRELIX_FLOAT_COMPARE_JUMP(FloatEqualJumpNonZero, ==, true)
         CRELIX_FLOAT_COMPARE_JUMP(FloatGreaterJumpNonZero, >, true)
         CRELIX_FLOAT_COMPARE_JUMP(FloatGreaterEqualJumpNonZero, >=, true)
         CRELIX_FLOAT_COMPARE_JUMP(FloatLessJumpNonZero, <, true)
         CRELIX_FLOAT_COMPARE_JUMP(FloatLessEqualJumpNonZero, <=, true)
         CRELIX_FLOAT_COMPARE_JUMP(FloatNotEqualJumpNonZero, !=, true)
         CRELIX_SELECT_FLOAT_COMPARE_JUMP(SelectFloatEqualJumpZero, ==, false)
         CRELIX_SELECT_FLOAT_COMPARE_JUMP(SelectFloatGreaterJumpZero, >, false)
         CRELIX_SELECT_FLOAT_COMPARE_JUMP(SelectFloatGreaterEqualJumpZero, >=, false)
         CRELIX_SELECT_FLOAT_COMPARE_JUMP(SelectFloatLessJumpZero, <, false)
         CRELIX_SELECT_FLOAT_COMPARE_JUMP(SelectFloatLessEqualJumpZero, <=, false)
         CRELIX_SELECT_FLOAT_COMPARE_JUMP(SelectFloatNotEqualJumpZero, !=, false)
         CRELIX_SELECT_FLOAT_COMPARE_JUMP(SelectFloatEqualJumpNonZero, ==, true)
         CRELIX_SELECT_FLOAT_COMPARE_JUMP(SelectFloatGreaterJumpNonZero, >, true)
         CRELIX_SELECT_FLOAT_COMPARE_JUMP(SelectFloatGreaterEqualJumpNonZero, >=, true)
         CRELIX_SELECT_FLOAT_COMPARE_JUMP(SelectFloatLessJumpNonZero, <, true)
         CRELIX_SELECT_FLOAT_COMPARE_JUMP(SelectFloatLessEqualJumpNonZero, <=, true)
         CRELIX_SELECT_FLOAT_COMPARE_JUMP(SelectFloatNotEqualJumpNonZero, !=, true)

         // The constant runs: k is the float constant itself, kept by the
         // fusion scan in the table's word after the run's first (see
         // CodeFusion::build), read after the select so that it is not kept
         // across the select's out-of-line path.
#define CRELIX_CONST_SELECT_FLOAT_OPERATION(name, operation) \
   CRELIX_FUSED_CASE(name): \
   { \
      const U32 start = ip - 1; \
      if (floatTop >= Interpreter::StackSize - 2) \
         CRELIX_RUN_PLAIN(start); \
      VariableTable::Entry* const entry = CRELIX_SELECT_AT(start + 2); \
      const F64 left = entry ? variableFloat(entry) : 0; \
      fls[++floatTop] = left operation CodeFusion::floatConstant(ops[start + 1]); \
      variable = entry; \
      ip = start + 6; \
      CRELIX_FUSED_NEXT(); \
   }
         CRELIX_CONST_SELECT_FLOAT_OPERATION(ConstSelectAddFloat, +)
         CRELIX_CONST_SELECT_FLOAT_OPERATION(ConstSelectSubFloat, -)
         CRELIX_CONST_SELECT_FLOAT_OPERATION(ConstSelectMulFloat, *)
         CRELIX_CONST_SELECT_FLOAT_OPERATION(ConstSelectDivFloat, /)
#undef CRELIX_CONST_SELECT_FLOAT_OPERATION

         // The argument pushes: the number goes beside the argument's start
         // (see ScriptStringStack::pushFloatArgument), its text is written
         // only when something reads it. A whole number computed after its
         // frame opened (`f(%a * %b)`) may wait for the call's pop as the
         // first argument of the pushes below does.
         CRELIX_FUSED_CASE(FloatToStringPushArg):
         {
            const U32 start = ip - 1;
            if (floatTop < 1)
               CRELIX_RUN_PLAIN(start);
            const F64 value = fls[floatTop--];
            S32 whole;
            if (ScriptNumbers::isPlainInteger(value, whole))
               strings.pushComputedInteger(whole, CRELIX_NUMBERS_MAY_WAIT(start + 2));
            else
               strings.pushFloatArgument(value);
            ip = start + 2;
            CRELIX_FUSED_NEXT();
         }

         // The pushes of ConstSelect...PushArg, SelectLoadStringPushArg and
         // PushStringConstPushArg from the run's first word `at`, alone or
         // with the frame's opening (`frame`). Whole numbers of a call's
         // first arguments, pushed one right after the other and right
         // before the call, wait for the call's pop, which lays their frame
         // out (ScriptStringStack::openFrameToPop); a push that cannot wait
         // lays out the ones that do first. The next instruction is read
         // from the table: a breakpoint there, or a run made plain, waits
         // for nothing.
#define CRELIX_NUMBER_PUSH(frame, next, isNumber, number, otherwise) \
   do \
   { \
      if (frame) \
      { \
         if (CRELIX_NUMBERS_MAY_WAIT(next) && ScriptStringStack::smDeferNumbers && (isNumber)) \
            strings.openFrameToPop(number); \
         else \
         { \
            strings.openArgumentFrame(); \
            otherwise; \
         } \
      } \
      else if (strings.numbersWaitForPop()) \
      { \
         if (CRELIX_NUMBERS_MAY_WAIT(next) && strings.canAddNumberToPop() && (isNumber)) \
            strings.addNumberToPop(number); \
         else \
         { \
            strings.layOutFramedNumbers(); \
            otherwise; \
         } \
      } \
      else \
         otherwise; \
   } while (0)
   // The same for x op k, which goes on to the next instruction itself: the
   // number's test comes first, what does not wait goes out of line with
   // the value (so that nothing is kept across a call), and the opcode
   // after the run, read for the test, is the one dispatched (nothing on
   // the way writes the table).
#define CRELIX_CONST_SELECT_PUSH(at, frame, operation) \
   do \
   { \
      VariableTable::Entry* const entry = CRELIX_SELECT_AT((at) + 2); \
      const F64 value = (entry ? variableFloat(entry) : 0) operation CodeFusion::floatConstant(ops[(at) + 1]); \
      S32 whole; \
      const bool isWhole = ScriptNumbers::isPlainInteger(value, whole); \
      const U32 following = U32(ops[(at) + 8]); \
      if (frame) \
      { \
         /* A call's only argument: the frame waits and the call runs \
            next, straight. */ \
         if (CRELIX_LIKELY(isWhole && following == Call && ScriptStringStack::smDeferNumbers)) \
         { \
            strings.openFrameToPop(whole); \
            variable = entry; \
            ip = (at) + 9; \
            CRELIX_GO_PLAIN(Call); \
         } \
         if (isWhole && CRELIX_OPCODE_MAY_WAIT(following) && ScriptStringStack::smDeferNumbers) \
            strings.openFrameToPop(whole); \
         else \
            openFrameAndPushFloat(value); \
      } \
      else if (strings.numbersWaitForPop()) \
      { \
         if (isWhole && CRELIX_OPCODE_MAY_WAIT(following) && strings.canAddNumberToPop()) \
            strings.addNumberToPop(whole); \
         else \
            layOutNumbersAndPushFloat(value); \
      } \
      else \
         pushFloatArgument(value); \
      variable = entry; \
      ip = (at) + 9; \
      CRELIX_RUN_FUSED(following); \
   } while (0)
#define CRELIX_SELECT_LOAD_STRING_PUSH(at, frame) \
   do \
   { \
      VariableTable::Entry* const entry = CRELIX_SELECT_AT(at); \
      /* As SelectLoadString, then PushArg. */ \
      if (entry && entry->holdsIntegerText()) \
      { \
         const S32 value = entry->mIntValue; \
         CRELIX_NUMBER_PUSH(frame, (at) + 4, ScriptStringStack::isNumberedArgument(value), value, \
                            strings.pushIntArgument(value)); \
         run->append.replaced(strings); \
      } \
      else \
      { \
         CRELIX_NUMBER_PUSH(frame, (at) + 4, false, 0, ((void)0)); \
         strings.setText(entry ? entry->getText() : nullptr); \
         if (entry && entry->mType == VariableTable::Entry::TypeInternalString) \
            run->append.loaded(entry, strings, (at) + 2); \
         else \
            run->append.replaced(strings); \
         strings.pushArgument(); \
      } \
      variable = entry; \
      ip = (at) + 4; \
   } while (0)
#define CRELIX_STRING_CONST_PUSH(at, frame) \
   do \
   { \
      const char* const constant = run->constants + ops[(at) + 1]; \
      S32 value; \
      U32 length; \
      CRELIX_NUMBER_PUSH(frame, (at) + 3, ScriptNumbers::isIntegerText(constant, value, length), value, \
                         strings.pushTextArgument(constant)); \
      ip = (at) + 3; \
   } while (0)
#define CRELIX_CONST_SELECT_FLOAT_OPERATION_PUSH(name, frameName, operation) \
   CRELIX_FUSED_CASE(name): \
   { \
      const U32 start = ip - 1; \
      if (floatTop >= Interpreter::StackSize - 2) \
      { \
         /* The plain instructions go through the stack: numbers that \
            wait are laid out first. */ \
         if (strings.numbersWaitForPop()) \
            strings.layOutFramedNumbers(); \
         CRELIX_RUN_PLAIN(start); \
      } \
      CRELIX_CONST_SELECT_PUSH(start, false, operation); \
   } \
   CRELIX_FUSED_CASE(frameName): \
   { \
      /* The push's run starts at ip, after the frame's word. */ \
      if (floatTop >= Interpreter::StackSize - 2) \
         CRELIX_RUN_PLAIN(ip - 1); \
      CRELIX_CONST_SELECT_PUSH(ip, true, operation); \
   }
         CRELIX_CONST_SELECT_FLOAT_OPERATION_PUSH(ConstSelectAddFloatPushArg, ArgFrameConstSelectAddFloatPushArg, +)
         CRELIX_CONST_SELECT_FLOAT_OPERATION_PUSH(ConstSelectSubFloatPushArg, ArgFrameConstSelectSubFloatPushArg, -)
         CRELIX_CONST_SELECT_FLOAT_OPERATION_PUSH(ConstSelectMulFloatPushArg, ArgFrameConstSelectMulFloatPushArg, *)
         CRELIX_CONST_SELECT_FLOAT_OPERATION_PUSH(ConstSelectDivFloatPushArg, ArgFrameConstSelectDivFloatPushArg, /)
#undef CRELIX_CONST_SELECT_FLOAT_OPERATION_PUSH

         CRELIX_FUSED_CASE(SelectLoadStringPushArg):
            CRELIX_SELECT_LOAD_STRING_PUSH(ip - 1, false);
            CRELIX_FUSED_NEXT();

         CRELIX_FUSED_CASE(ArgFrameSelectLoadStringPushArg):
            CRELIX_SELECT_LOAD_STRING_PUSH(ip, true);
            CRELIX_FUSED_NEXT();

         CRELIX_FUSED_CASE(PushStringConstPushArg):
            CRELIX_STRING_CONST_PUSH(ip - 1, false);
            CRELIX_FUSED_NEXT();

         CRELIX_FUSED_CASE(ArgFramePushStringConstPushArg):
            CRELIX_STRING_CONST_PUSH(ip, true);
            CRELIX_FUSED_NEXT();
#undef CRELIX_CONST_SELECT_PUSH
#undef CRELIX_SELECT_LOAD_STRING_PUSH
#undef CRELIX_STRING_CONST_PUSH
#undef CRELIX_NUMBER_PUSH
#undef CRELIX_NUMBERS_MAY_WAIT
#undef CRELIX_OPCODE_MAY_WAIT

         CRELIX_FUSED_CASE(ConstSelectAddToFloat):
         {
            const U32 start = ip - 1;
            if (floatTop >= Interpreter::StackSize - 2)
               CRELIX_RUN_PLAIN(start);
            VariableTable::Entry* const entry = CRELIX_SELECT_AT(start + 2);
            const F64 sum = (entry ? variableFloat(entry) : 0) + CodeFusion::floatConstant(ops[start + 1]);
            if (entry)
               entry->setFloat(F32(sum));
            variable = entry;
            ip = start + 8;
            CRELIX_FUSED_NEXT();
         }

#define CRELIX_CONST_SELECT_FLOAT_COMPARE_JUMP(name, comparison, takenWhen) \
   CRELIX_FUSED_CASE(name): \
   { \
      /* The run starts at ip - 1: its words are reached from ip. */ \
      if (floatTop >= Interpreter::StackSize - 2 || intTop >= Interpreter::StackSize - 1) \
         CRELIX_RUN_PLAIN(ip - 1); \
      VariableTable::Entry* const entry = CRELIX_SELECT_AT(ip + 1); \
      const F64 left = entry ? variableFloat(entry) : 0; \
      const F64 constant = CodeFusion::floatConstant(ops[ip]); \
      variable = entry; \
      ip += 6; \
      CRELIX_JUMP_IF((left comparison constant) == takenWhen); \
      CRELIX_FUSED_NEXT(); \
   }
         CRELIX_CONST_SELECT_FLOAT_COMPARE_JUMP(ConstSelectFloatEqualJumpZero, ==, false)
         CRELIX_CONST_SELECT_FLOAT_COMPARE_JUMP(ConstSelectFloatGreaterJumpZero, >, false)
         CRELIX_CONST_SELECT_FLOAT_COMPARE_JUMP(ConstSelectFloatGreaterEqualJumpZero, >=, false)
         CRELIX_CONST_SELECT_FLOAT_COMPARE_JUMP(ConstSelectFloatLessJumpZero, <, false)
         CRELIX_CONST_SELECT_FLOAT_COMPARE_JUMP(ConstSelectFloatLessEqualJumpZero, <=, false)
         CRELIX_CONST_SELECT_FLOAT_COMPARE_JUMP(ConstSelectFloatNotEqualJumpZero, !=, false)
         CRELIX_CONST_SELECT_FLOAT_COMPARE_JUMP(ConstSelectFloatEqualJumpNonZero, ==, true)
         CRELIX_CONST_SELECT_FLOAT_COMPARE_JUMP(ConstSelectFloatGreaterJumpNonZero, >, true)
         CRELIX_CONST_SELECT_FLOAT_COMPARE_JUMP(ConstSelectFloatGreaterEqualJumpNonZero, >=, true)
         CRELIX_CONST_SELECT_FLOAT_COMPARE_JUMP(ConstSelectFloatLessJumpNonZero, <, true)
         CRELIX_CONST_SELECT_FLOAT_COMPARE_JUMP(ConstSelectFloatLessEqualJumpNonZero, <=, true)
         CRELIX_CONST_SELECT_FLOAT_COMPARE_JUMP(ConstSelectFloatNotEqualJumpNonZero, !=, true)
#undef CRELIX_CONST_SELECT_FLOAT_COMPARE_JUMP

         CRELIX_FUSED_CASE(SelectLoadObject):
         {
            const U32 start = ip - 1;
            VariableTable::Entry* const entry = CRELIX_SELECT_AT(start);
            // A load followed by SelectObject, not by an advance, never
            // starts an append in place.
            run->append.replaced(strings);
            if (entry && entry->holdsIntegerText())
            {
               // The text on the stack is the variable's number: an id.
               const S32 id = entry->mIntValue;
               strings.setKnownInteger(id);
               currentObject = id >= 0 ? ScriptObjects::findById(id) : findObjectFast(strings, strings.currentText());
            }
            else
            {
               strings.setText(entry ? entry->getText() : nullptr);
               currentObject = findObjectFast(strings, strings.currentText());
            }
            variable = entry;
            ip = start + 4;
            CRELIX_FUSED_NEXT();
         }

         CRELIX_FUSED_CASE(SelectFieldLoadInt):
         {
            const U32 start = ip - 1;
            if (intTop >= Interpreter::StackSize - 1)
               CRELIX_RUN_PLAIN(start);
            interp.currentField = identFromWord(code[start + 1]);
            interp.fieldIndex[0] = 0;
            ip = start + 3;
            S64 value = 0;
            if (currentObject)
            {
               ScriptObjects::FieldSite& site = ScriptObjects::fieldSite(&code[start]);
               if (ScriptObjects::siteHolds(site, currentObject, interp.currentField) ||
                   ScriptObjects::fillSite(site, currentObject, interp.currentField))
                  value = site.entry ? S64(U32(site.entry->readInt())) : 0;
               else
               {
                  CRELIX_SAVE_TOPS();
                  value = S64(U32(ScriptObjects::getFieldInt(currentObject, interp.currentField, interp.fieldIndex)));
                  CRELIX_LOAD_TOPS();
               }
            }
            ints[++intTop] = value;
            CRELIX_FUSED_NEXT();
         }

         CRELIX_FUSED_CASE(SelectFieldLoadFloat):
         {
            const U32 start = ip - 1;
            if (floatTop >= Interpreter::StackSize - 1)
               CRELIX_RUN_PLAIN(start);
            interp.currentField = identFromWord(code[start + 1]);
            interp.fieldIndex[0] = 0;
            ip = start + 3;
            F64 value = 0;
            if (currentObject)
            {
               ScriptObjects::FieldSite& site = ScriptObjects::fieldSite(&code[start]);
               if (ScriptObjects::siteHolds(site, currentObject, interp.currentField) ||
                   ScriptObjects::fillSite(site, currentObject, interp.currentField))
                  value = site.entry ? site.entry->readFloat() : 0;
               else
               {
                  CRELIX_SAVE_TOPS();
                  value = ScriptObjects::getFieldFloat(currentObject, interp.currentField, interp.fieldIndex);
                  CRELIX_LOAD_TOPS();
               }
            }
            fls[++floatTop] = value;
            CRELIX_FUSED_NEXT();
         }

         CRELIX_FUSED_CASE(FloatToStringReturn):
         {
            if (floatTop < 1)
               CRELIX_RUN_PLAIN(ip - 1);
            // The result is the current string, as after FloatToString (a
            // whole number stays unwritten until read: the caller's current
            // text is the result's, which `return;` there gives). A caller
            // that converts it back to a number takes the number itself.
            const F64 value = fls[floatTop];
            S32 whole;
            if (ScriptNumbers::isPlainInteger(value, whole))
            {
               strings.setInt(whole);
               const U8 use = run->resultUse;
               // A caller in this loop that reads it as a float finds the
               // very bits its conversion would push where they are, and
               // goes on past the conversion.
               if (use == ResultFloat)
               {
                  (run - 1)->ip++;
                  goto returnToCaller;
               }
               floatTop--;
               if (use == ResultInt && intTop < Interpreter::StackSize - 1)
               {
                  ints[++intTop] = S64(U32(whole));
                  (run - 1)->ip++;
               }
               else if (use == ResultNumberToExec)
               {
                  interp.resultIsNumber = true;
                  interp.resultNumber = F64(whole);
               }
               goto returnToCaller;
            }
            floatTop--;
            strings.setFloat(value);
            goto returnToCaller;
         }

         // The operation as the plain one does it, then the return of its
         // result as FloatToStringReturn's run (ip one past its first word,
         // as after its dispatch).
#define CRELIX_FLOAT_OPERATION_RETURN(name, operation) \
   CRELIX_FUSED_CASE(name): \
   { \
      if (floatTop < 2) \
         CRELIX_RUN_PLAIN(ip - 1); \
      F64* const top = fls + floatTop; \
      top[-1] = top[0] operation top[-1]; \
      floatTop--; \
      ip++; \
      CRELIX_GO_FUSED(FloatToStringReturn); \
   }
         CRELIX_FLOAT_OPERATION_RETURN(FloatAddToStringReturn, +)
         CRELIX_FLOAT_OPERATION_RETURN(FloatSubToStringReturn, -)
         CRELIX_FLOAT_OPERATION_RETURN(FloatMulToStringReturn, *)
         CRELIX_FLOAT_OPERATION_RETURN(FloatDivToStringReturn, /)
#undef CRELIX_FLOAT_OPERATION_RETURN

         CRELIX_FUSED_CASE(SelectLoadStringReturn):
         {
            variable = CRELIX_SELECT_AT(ip - 1);
            if (variable && variable->holdsIntegerText())
            {
               const S32 whole = variable->mIntValue;
               strings.setInt(whole);
               // A caller in this loop that converts the result gets the
               // number pushed and goes on past its conversion; one whose
               // stack is full converts the text itself, and stops there.
               const U8 use = run->resultUse;
               if (use == ResultFloat && floatTop < Interpreter::StackSize - 1)
               {
                  fls[++floatTop] = F64(whole);
                  (run - 1)->ip++;
               }
               else if (use == ResultInt && intTop < Interpreter::StackSize - 1)
               {
                  ints[++intTop] = S64(U32(whole));
                  (run - 1)->ip++;
               }
               else if (use == ResultNumberToExec)
               {
                  interp.resultIsNumber = true;
                  interp.resultNumber = F64(whole);
               }
            }
            else
               strings.setText(variable ? variable->getText() : nullptr);
            goto returnToCaller;
         }

         CRELIX_FUSED_CASE(FloatToIntMod):
         {
            const U32 start = ip - 1;
            if (floatTop < 1 || CRELIX_OUTSIDE(intTop, 1, Interpreter::StackSize - 2))
               CRELIX_RUN_PLAIN(start);
            const S64 left = floatToS64(fls[floatTop--]);
            const S64 right = ints[intTop];
            // -1 would overflow the smallest value; the remainder is 0 anyway.
            ints[intTop] = (right == 0 || right == -1) ? 0 : left % right;
            ip = start + 2;
            CRELIX_FUSED_NEXT();
         }

         CRELIX_FUSED_CASE(FloatToIntModStore):
         {
            const U32 start = ip - 1;
            if (floatTop < 1 || CRELIX_OUTSIDE(intTop, 1, Interpreter::StackSize - 2))
               CRELIX_RUN_PLAIN(start);
            const S64 left = floatToS64(fls[floatTop--]);
            const S64 right = ints[intTop--];
            VariableTable::Entry* const entry = CRELIX_SELECT_AT(start + 2);
            if (entry)
               entry->setInt(S32((right == 0 || right == -1) ? 0 : left % right));
            variable = entry;
            ip = start + 6;
            CRELIX_FUSED_NEXT();
         }

         // x = (y + top float) % top integer on locals. When both are in
         // slots with their floats known (so neither is engine-bound),
         // nothing on the way calls out, so nothing is kept in memory across
         // a call, and x is stored with no engine-bound test; when y holds an
         // integer of its float's exact range and the top float is a whole
         // number within 32 bits, the float sum is exact and its truncation
         // the integers' sum: the remainder then waits for neither the float
         // addition nor its conversion. Otherwise the shorter runs do it.
         CRELIX_FUSED_CASE(SelectAddModStore):
         {
            const U32 start = ip - 1;
            if (CRELIX_OUTSIDE(floatTop, 1, Interpreter::StackSize - 2) ||
                CRELIX_OUTSIDE(intTop, 1, Interpreter::StackSize - 2))
               CRELIX_RUN_PLAIN(start);
            VariableTable::Entry* const addend = run->slotVariables[slots[start]];
            VariableTable::Entry* const entry = run->slotVariables[slots[start + 6]];
            if (!CRELIX_LIKELY(addend && entry &&
                               !((addend->mStaleNumbers | entry->mStaleNumbers) & VariableTable::Entry::StaleFloat)))
               CRELIX_RUN_FUSED(CodeFusion::SelectAddFloat);
            const F64 top = fls[floatTop--];
            const S64 whole = floatToS64(top);
            S64 left;
            // An integer variable's float is F32(U32(v)), which is v for
            // 0 <= v < 2^24.
            if (CRELIX_LIKELY(addend->mType == VariableTable::Entry::TypeInternalInt &&
                              U32(addend->mIntValue) < (U32(1) << 24) && F64(S32(whole)) == top))
               left = S64(addend->mIntValue) + S32(whole);
            else
               left = floatToS64(addend->mFloatValue + top);
            const S64 right = ints[intTop--];
            // -1 would overflow the smallest value; the remainder is 0 anyway.
            entry->setUnboundInt(S32((right == 0 || right == -1) ? 0 : left % right));
            variable = entry;
            ip = start + 10;
            CRELIX_FUSED_NEXT();
         }

         // A for loop's step and test: x = x + k, then the test run that
         // follows it (see the runs above).
#define CRELIX_STEP_SELECT_SELECT_FLOAT_COMPARE_JUMP(name, comparison) \
   CRELIX_FUSED_CASE(name): \
   { \
      const U32 start = ip - 1; \
      if (floatTop >= Interpreter::StackSize - 2 || intTop >= Interpreter::StackSize - 1) \
         CRELIX_RUN_PLAIN(start); \
      VariableTable::Entry* const stepped = CRELIX_SELECT_AT(start + 2); \
      const F64 sum = (stepped ? variableFloat(stepped) : 0) + CodeFusion::floatConstant(ops[start + 1]); \
      if (stepped) \
         stepped->setFloat(F32(sum)); \
      VariableTable::Entry* const first = CRELIX_SELECT_AT(start + 8); \
      const F64 right = first ? variableFloat(first) : 0; \
      VariableTable::Entry* const second = CRELIX_SELECT_AT(start + 11); \
      const F64 left = second ? variableFloat(second) : 0; \
      variable = second; \
      ip = start + 16; \
      CRELIX_JUMP_IF(left comparison right); \
      CRELIX_FUSED_NEXT(); \
   }
   // The same on locals. When the three are in slots with their floats
   // known, nothing on the way calls out, so nothing is kept in memory
   // across a call, and the stepped one (not engine-bound, its float being
   // known) is stored with no engine-bound test; the test reads its
   // variables after the step's store (either may be the stepped one).
   // Otherwise they are found as above.
#define CRELIX_STEP_LOCALS_FLOAT_COMPARE_JUMP(name, comparison, general) \
   CRELIX_FUSED_CASE(name): \
   { \
      const U32 start = ip - 1; \
      if (floatTop >= Interpreter::StackSize - 2 || intTop >= Interpreter::StackSize - 1) \
         CRELIX_RUN_PLAIN(start); \
      VariableTable::Entry* const stepped = run->slotVariables[slots[start + 2]]; \
      VariableTable::Entry* const first = run->slotVariables[slots[start + 8]]; \
      VariableTable::Entry* const second = run->slotVariables[slots[start + 11]]; \
      if (!CRELIX_LIKELY(stepped && first && second && \
                         !((stepped->mStaleNumbers | first->mStaleNumbers | second->mStaleNumbers) & \
                           VariableTable::Entry::StaleFloat))) \
         CRELIX_RUN_FUSED(CodeFusion::general); \
      stepped->setUnboundFloat(F32(stepped->mFloatValue + CodeFusion::floatConstant(ops[start + 1]))); \
      const F64 right = first->mFloatValue; \
      const F64 left = second->mFloatValue; \
      variable = second; \
      ip = start + 16; \
      CRELIX_JUMP_IF(left comparison right); \
      CRELIX_FUSED_NEXT(); \
   }
#define CRELIX_STEP_CONST_SELECT_FLOAT_COMPARE_JUMP(name, comparison) \
   CRELIX_FUSED_CASE(name): \
   { \
      const U32 start = ip - 1; \
      if (floatTop >= Interpreter::StackSize - 2 || intTop >= Interpreter::StackSize - 1) \
         CRELIX_RUN_PLAIN(start); \
      VariableTable::Entry* const stepped = CRELIX_SELECT_AT(start + 2); \
      const F64 sum = (stepped ? variableFloat(stepped) : 0) + CodeFusion::floatConstant(ops[start + 1]); \
      if (stepped) \
         stepped->setFloat(F32(sum)); \
      const F64 bound = CodeFusion::floatConstant(ops[start + 9]); \
      VariableTable::Entry* const tested = CRELIX_SELECT_AT(start + 10); \
      const F64 left = tested ? variableFloat(tested) : 0; \
      variable = tested; \
      ip = start + 15; \
      CRELIX_JUMP_IF(left comparison bound); \
      CRELIX_FUSED_NEXT(); \
   }
         CRELIX_STEP_SELECT_SELECT_FLOAT_COMPARE_JUMP(StepSelectSelectFloatEqualJumpNonZero, ==)
         CRELIX_STEP_SELECT_SELECT_FLOAT_COMPARE_JUMP(StepSelectSelectFloatGreaterJumpNonZero, >)
         CRELIX_STEP_SELECT_SELECT_FLOAT_COMPARE_JUMP(StepSelectSelectFloatGreaterEqualJumpNonZero, >=)
         CRELIX_STEP_SELECT_SELECT_FLOAT_COMPARE_JUMP(StepSelectSelectFloatLessJumpNonZero, <)
         CRELIX_STEP_SELECT_SELECT_FLOAT_COMPARE_JUMP(StepSelectSelectFloatLessEqualJumpNonZero, <=)
         CRELIX_STEP_SELECT_SELECT_FLOAT_COMPARE_JUMP(StepSelectSelectFloatNotEqualJumpNonZero, !=)
         CRELIX_STEP_CONST_SELECT_FLOAT_COMPARE_JUMP(StepConstSelectFloatEqualJumpNonZero, ==)
         CRELIX_STEP_CONST_SELECT_FLOAT_COMPARE_JUMP(StepConstSelectFloatGreaterJumpNonZero, >)
         CRELIX_STEP_CONST_SELECT_FLOAT_COMPARE_JUMP(StepConstSelectFloatGreaterEqualJumpNonZero, >=)
         CRELIX_STEP_CONST_SELECT_FLOAT_COMPARE_JUMP(StepConstSelectFloatLessJumpNonZero, <)
         CRELIX_STEP_CONST_SELECT_FLOAT_COMPARE_JUMP(StepConstSelectFloatLessEqualJumpNonZero, <=)
         CRELIX_STEP_CONST_SELECT_FLOAT_COMPARE_JUMP(StepConstSelectFloatNotEqualJumpNonZero, !=)
         CRELIX_STEP_LOCALS_FLOAT_COMPARE_JUMP(StepLocalsFloatEqualJumpNonZero, ==, StepSelectSelectFloatEqualJumpNonZero)
         CRELIX_STEP_LOCALS_FLOAT_COMPARE_JUMP(StepLocalsFloatGreaterJumpNonZero, >, StepSelectSelectFloatGreaterJumpNonZero)
         CRELIX_STEP_LOCALS_FLOAT_COMPARE_JUMP(StepLocalsFloatGreaterEqualJumpNonZero, >=,
                                               StepSelectSelectFloatGreaterEqualJumpNonZero)
         CRELIX_STEP_LOCALS_FLOAT_COMPARE_JUMP(StepLocalsFloatLessJumpNonZero, <, StepSelectSelectFloatLessJumpNonZero)
         CRELIX_STEP_LOCALS_FLOAT_COMPARE_JUMP(StepLocalsFloatLessEqualJumpNonZero, <=,
                                               StepSelectSelectFloatLessEqualJumpNonZero)
         CRELIX_STEP_LOCALS_FLOAT_COMPARE_JUMP(StepLocalsFloatNotEqualJumpNonZero, !=, StepSelectSelectFloatNotEqualJumpNonZero)
#undef CRELIX_STEP_LOCALS_FLOAT_COMPARE_JUMP
#undef CRELIX_STEP_CONST_SELECT_FLOAT_COMPARE_JUMP
#undef CRELIX_STEP_SELECT_SELECT_FLOAT_COMPARE_JUMP

#define CRELIX_SELECT_SELECT_FLOAT_COMPARE_JUMP(name, comparison, takenWhen) \
   CRELIX_FUSED_CASE(name): \
   { \
      const U32 start = ip - 1; \
      if (floatTop >= Interpreter::StackSize - 2 || intTop >= Interpreter::StackSize - 1) \
         CRELIX_RUN_PLAIN(start); \
      VariableTable::Entry* const first = CRELIX_SELECT_AT(start); \
      const F64 right = first ? variableFloat(first) : 0; \
      VariableTable::Entry* const second = CRELIX_SELECT_AT(start + 3); \
      const F64 left = second ? variableFloat(second) : 0; \
      variable = second; \
      ip = start + 8; \
      CRELIX_JUMP_IF((left comparison right) == takenWhen); \
      CRELIX_FUSED_NEXT(); \
   }
         CRELIX_SELECT_SELECT_FLOAT_COMPARE_JUMP(SelectSelectFloatEqualJumpZero, ==, false)
         CRELIX_SELECT_SELECT_FLOAT_COMPARE_JUMP(SelectSelectFloatGreaterJumpZero, >, false)
         CRELIX_SELECT_SELECT_FLOAT_COMPARE_JUMP(SelectSelectFloatGreaterEqualJumpZero, >=, false)
         CRELIX_SELECT_SELECT_FLOAT_COMPARE_JUMP(SelectSelectFloatLessJumpZero, <, false)
         CRELIX_SELECT_SELECT_FLOAT_COMPARE_JUMP(SelectSelectFloatLessEqualJumpZero, <=, false)
         CRELIX_SELECT_SELECT_FLOAT_COMPARE_JUMP(SelectSelectFloatNotEqualJumpZero, !=, false)
         CRELIX_SELECT_SELECT_FLOAT_COMPARE_JUMP(SelectSelectFloatEqualJumpNonZero, ==, true)
         CRELIX_SELECT_SELECT_FLOAT_COMPARE_JUMP(SelectSelectFloatGreaterJumpNonZero, >, true)
         CRELIX_SELECT_SELECT_FLOAT_COMPARE_JUMP(SelectSelectFloatGreaterEqualJumpNonZero, >=, true)
         CRELIX_SELECT_SELECT_FLOAT_COMPARE_JUMP(SelectSelectFloatLessJumpNonZero, <, true)
         CRELIX_SELECT_SELECT_FLOAT_COMPARE_JUMP(SelectSelectFloatLessEqualJumpNonZero, <=, true)
         CRELIX_SELECT_SELECT_FLOAT_COMPARE_JUMP(SelectSelectFloatNotEqualJumpNonZero, !=, true)
#undef CRELIX_SELECT_SELECT_FLOAT_COMPARE_JUMP

         CRELIX_FUSED_CASE(SelectFieldDropStore):
         {
            const U32 start = ip - 1;
            interp.currentField = identFromWord(code[start + 1]);
            interp.fieldIndex[0] = 0;
            run->append.leaving(strings);
            strings.dropBack();
            ip = start + 4;
            if (currentObject)
            {
               // A non-empty text replaces an existing dynamic field in its
               // entry; anything else (a new field, a removal, a persistent
               // field) takes the object's own path.
               ScriptObjects::FieldSite& site = ScriptObjects::fieldSite(&code[start]);
               const char* text = strings.currentText();
               S32 known;
               if (text[0] &&
                   (ScriptObjects::siteHolds(site, currentObject, interp.currentField) ||
                    ScriptObjects::fillSite(site, currentObject, interp.currentField)) &&
                   site.entry)
               {
                  if (strings.knownInteger(text, known))
                     site.entry->storeInteger(text, strings.currentLength(), known);
                  else
                     site.entry->store(text, strings.currentLength());
                  currentObject = nullptr;
               }
               else
               {
                  CRELIX_SAVE_TOPS();
                  ScriptObjects::setField(currentObject, interp.currentField, interp.fieldIndex, text);
                  CRELIX_LOAD_TOPS();
                  currentObject = nullptr;
                  if (interp.aborting)
                     goto exitRun;
               }
            }
            ip = start + 5;
            CRELIX_FUSED_NEXT();
         }

         CRELIX_FUSED_CASE(SelectFieldLoadString):
         {
            const U32 start = ip - 1;
            interp.currentField = identFromWord(code[start + 1]);
            interp.fieldIndex[0] = 0;
            ip = start + 3;
            if (currentObject)
            {
               ScriptObjects::FieldSite& site = ScriptObjects::fieldSite(&code[start]);
               if (ScriptObjects::siteHolds(site, currentObject, interp.currentField) ||
                   ScriptObjects::fillSite(site, currentObject, interp.currentField))
                  strings.setText(site.entry ? site.entry->value() : nullptr);
               else
               {
                  CRELIX_SAVE_TOPS();
                  strings.setText(ScriptObjects::getField(currentObject, interp.currentField, interp.fieldIndex));
                  CRELIX_LOAD_TOPS();
               }
            }
            else
               strings.setText(nullptr);
            CRELIX_FUSED_NEXT();
         }

   // SelectVar x, LoadVarString, SelectObject and SelectField f of the run
   // at `start`: the variable's text on the stack (its number, while it is
   // one), the object it names and the field.
#define CRELIX_SELECT_OBJECT_FIELD(start) \
   do \
   { \
      variable = CRELIX_SELECT_AT(start); \
      run->append.replaced(strings); \
      if (variable && variable->holdsIntegerText()) \
      { \
         const S32 id = variable->mIntValue; \
         strings.setInt(id); \
         currentObject = id >= 0 ? ScriptObjects::findById(id) : findCurrentObjectFast(strings); \
      } \
      else \
      { \
         strings.setText(variable ? variable->getText() : nullptr); \
         currentObject = findObjectFast(strings, strings.currentText()); \
      } \
      interp.currentField = identFromWord(code[(start) + 5]); \
      interp.fieldIndex[0] = 0; \
   } while (0)

         CRELIX_FUSED_CASE(SelectObjectFieldLoadInt):
         {
            const U32 start = ip - 1;
            if (intTop >= Interpreter::StackSize - 1)
               CRELIX_RUN_PLAIN(start);
            CRELIX_SELECT_OBJECT_FIELD(start);
            ip = start + 7;
            S64 value = 0;
            if (currentObject)
            {
               ScriptObjects::FieldSite& site = ScriptObjects::fieldSite(&code[start + 4]);
               if (ScriptObjects::siteHolds(site, currentObject, interp.currentField) ||
                   ScriptObjects::fillSite(site, currentObject, interp.currentField))
                  value = site.entry ? S64(U32(site.entry->readInt())) : 0;
               else
               {
                  CRELIX_SAVE_TOPS();
                  value = S64(U32(ScriptObjects::getFieldInt(currentObject, interp.currentField, interp.fieldIndex)));
                  CRELIX_LOAD_TOPS();
               }
            }
            ints[++intTop] = value;
            CRELIX_FUSED_NEXT();
         }

   // The float of the run's field (0 without an object).
#define CRELIX_OBJECT_FIELD_FLOAT(start, value) \
   do \
   { \
      value = 0; \
      if (currentObject) \
      { \
         ScriptObjects::FieldSite& site = ScriptObjects::fieldSite(&code[(start) + 4]); \
         if (ScriptObjects::siteHolds(site, currentObject, interp.currentField) || \
             ScriptObjects::fillSite(site, currentObject, interp.currentField)) \
            value = site.entry ? site.entry->readFloat() : 0; \
         else \
         { \
            CRELIX_SAVE_TOPS(); \
            value = ScriptObjects::getFieldFloat(currentObject, interp.currentField, interp.fieldIndex); \
            CRELIX_LOAD_TOPS(); \
         } \
      } \
   } while (0)

         CRELIX_FUSED_CASE(SelectObjectFieldLoadFloat):
         {
            const U32 start = ip - 1;
            if (floatTop >= Interpreter::StackSize - 1)
               CRELIX_RUN_PLAIN(start);
            CRELIX_SELECT_OBJECT_FIELD(start);
            ip = start + 7;
            F64 value;
            CRELIX_OBJECT_FIELD_FLOAT(start, value);
            fls[++floatTop] = value;
            CRELIX_FUSED_NEXT();
         }

#define CRELIX_OBJECT_FIELD_FLOAT_OPERATION(name, operation) \
   CRELIX_FUSED_CASE(name): \
   { \
      const U32 start = ip - 1; \
      if (CRELIX_OUTSIDE(floatTop, 1, Interpreter::StackSize - 2)) \
         CRELIX_RUN_PLAIN(start); \
      CRELIX_SELECT_OBJECT_FIELD(start); \
      ip = start + 7; \
      F64 value; \
      CRELIX_OBJECT_FIELD_FLOAT(start, value); \
      fls[floatTop] = value operation fls[floatTop]; \
      ip = start + 8; \
      CRELIX_FUSED_NEXT(); \
   }
         CRELIX_OBJECT_FIELD_FLOAT_OPERATION(SelectObjectFieldAddFloat, +)
         CRELIX_OBJECT_FIELD_FLOAT_OPERATION(SelectObjectFieldSubFloat, -)
         CRELIX_OBJECT_FIELD_FLOAT_OPERATION(SelectObjectFieldMulFloat, *)
         CRELIX_OBJECT_FIELD_FLOAT_OPERATION(SelectObjectFieldDivFloat, /)
#undef CRELIX_OBJECT_FIELD_FLOAT_OPERATION
#undef CRELIX_OBJECT_FIELD_FLOAT

         CRELIX_FUSED_CASE(SelectObjectFieldLoadString):
         {
            const U32 start = ip - 1;
            CRELIX_SELECT_OBJECT_FIELD(start);
            ip = start + 7;
            if (currentObject)
            {
               ScriptObjects::FieldSite& site = ScriptObjects::fieldSite(&code[start + 4]);
               if (ScriptObjects::siteHolds(site, currentObject, interp.currentField) ||
                   ScriptObjects::fillSite(site, currentObject, interp.currentField))
                  strings.setText(site.entry ? site.entry->value() : nullptr);
               else
               {
                  CRELIX_SAVE_TOPS();
                  strings.setText(ScriptObjects::getField(currentObject, interp.currentField, interp.fieldIndex));
                  CRELIX_LOAD_TOPS();
               }
            }
            else
               strings.setText(nullptr);
            CRELIX_FUSED_NEXT();
         }
#undef CRELIX_SELECT_OBJECT_FIELD

         CRELIX_FUSED_CASE(FloatStoreObjectField):
         {
            const U32 start = ip - 1;
            if (floatTop < 1)
               CRELIX_RUN_PLAIN(start);
            // The number's text would lie below the object's, which the
            // store drops again: only the number stays, as the current
            // string (a whole number unwritten until read).
            strings.setFloat(fls[floatTop--]);
            variable = CRELIX_SELECT_AT(start + 2);
            run->append.state = AppendInPlace::None;
            currentObject = objectOfVariable(strings, variable);
            interp.currentField = identFromWord(code[start + 7]);
            interp.fieldIndex[0] = 0;
            ip = start + 10;
            if (currentObject)
            {
               // As SelectFieldDropStore: an existing dynamic field takes the
               // value in its entry (a whole number as the number).
               ScriptObjects::FieldSite& site = ScriptObjects::fieldSite(&code[start + 6]);
               if ((ScriptObjects::siteHolds(site, currentObject, interp.currentField) ||
                    ScriptObjects::fillSite(site, currentObject, interp.currentField)) &&
                   site.entry)
               {
                  S32 whole;
                  if (strings.currentInteger(whole))
                     site.entry->storeNumber(whole);
                  else
                     site.entry->store(strings.currentText(), strings.currentLength());
                  currentObject = nullptr;
               }
               else
               {
                  CRELIX_SAVE_TOPS();
                  ScriptObjects::setField(currentObject, interp.currentField, interp.fieldIndex, strings.currentText());
                  CRELIX_LOAD_TOPS();
                  currentObject = nullptr;
                  if (interp.aborting)
                     goto exitRun;
               }
            }
            ip = start + 11;
            CRELIX_FUSED_NEXT();
         }

   // x.f = x.f op e and x.f op= e: SelectObjectField...Float's run on the top
   // float, then FloatStoreObjectField's on the same variable and field (the
   // scan proves both names the same) or StoreFieldFloat, FloatToNothing (the
   // store into the field still selected); the load's run `first` words into
   // the run (after the load of e when e is a variable y, whose slot entry
   // `operandVariable` declares), the run `length` words from there. Nothing
   // between the load and the store can change which object the variable
   // names nor the field's entry there, so the store writes the entry the load
   // read, and both forms end in the same state. Where e is not `ready` (the
   // float stack at either end, y without a slot entry yet), the variable has
   // no slot entry yet or holds no object's id, the object is gone, or the
   // field is no dynamic field of it, the shorter run it starts with (`part`)
   // runs instead, and the runs after it as they come.
#define CRELIX_OBJECT_FIELD_FLOAT_OPERATION_STORE(name, part, operation, first, length, operandVariable, ready, operand) \
   CRELIX_FUSED_CASE(name): \
   { \
      const U32 start = ip - 1; \
      const U32 at = start + (first); \
      [[maybe_unused]] VariableTable::Entry* const operandVariable; \
      VariableTable::Entry* const entry = run->slotVariables[slots[at]]; \
      SimObject* object = nullptr; \
      SimDynamicFieldTable::Entry* field = nullptr; \
      const InternedString fieldName = identFromWord(code[at + 5]); \
      if ((ready) && entry && entry->holdsIntegerText() && entry->mIntValue >= 0 && \
          (object = ScriptObjects::findById(entry->mIntValue))) \
      { \
         ScriptObjects::FieldSite& site = ScriptObjects::fieldSite(&code[at + 4]); \
         if (ScriptObjects::siteHolds(site, object, fieldName) || ScriptObjects::fillSite(site, object, fieldName)) \
            field = site.entry; \
      } \
      if (!CRELIX_LIKELY(field)) \
      { \
         ip = start + 1; \
         instruction = CodeFusion::part; \
         goto dispatch; \
      } \
      const F64 result = field->readFloat() operation (operand); \
      S32 whole; \
      if (ScriptNumbers::isPlainInteger(result, whole)) \
      { \
         strings.setInt(whole); \
         field->storeNumber(whole); \
      } \
      else \
      { \
         strings.setFloat(result); \
         field->store(strings.currentText(), strings.currentLength()); \
      } \
      variable = entry; \
      run->append.state = AppendInPlace::None; \
      currentObject = nullptr; \
      interp.currentField = fieldName; \
      interp.fieldIndex[0] = 0; \
      ip = at + (length); \
      CRELIX_FUSED_NEXT(); \
   }
#define CRELIX_TOP_READY !CRELIX_OUTSIDE(floatTop, 1, Interpreter::StackSize - 2)
#define CRELIX_VARIABLE_READY (floatTop < Interpreter::StackSize - 2 && operand)
   // The operand on the float stack (after its part's run of `length`), or
   // a variable's slot entry.
#define CRELIX_FIELD_STORE_OF_TOP(name, part, operation, length) \
   CRELIX_OBJECT_FIELD_FLOAT_OPERATION_STORE(name, part, operation, 0, length, noVariable = nullptr, CRELIX_TOP_READY, \
                                             fls[floatTop--])
#define CRELIX_FIELD_STORE_OF_VARIABLE(name, operation) \
   CRELIX_OBJECT_FIELD_FLOAT_OPERATION_STORE(name, SelectLoadFloat, operation, 3, 19, \
                                             operand = run->slotVariables[slots[start]], CRELIX_VARIABLE_READY, \
                                             variableFloat(operand))
         CRELIX_FIELD_STORE_OF_TOP(SelectObjectFieldAddToFloat, SelectObjectFieldAddFloat, +, 19)
         CRELIX_FIELD_STORE_OF_TOP(SelectObjectFieldSubToFloat, SelectObjectFieldSubFloat, -, 19)
         CRELIX_FIELD_STORE_OF_TOP(SelectObjectFieldMulToFloat, SelectObjectFieldMulFloat, *, 19)
         CRELIX_FIELD_STORE_OF_TOP(SelectObjectFieldDivToFloat, SelectObjectFieldDivFloat, /, 19)
         CRELIX_FIELD_STORE_OF_VARIABLE(SelectSelectObjectFieldAddToFloat, +)
         CRELIX_FIELD_STORE_OF_VARIABLE(SelectSelectObjectFieldSubToFloat, -)
         CRELIX_FIELD_STORE_OF_VARIABLE(SelectSelectObjectFieldMulToFloat, *)
         CRELIX_FIELD_STORE_OF_VARIABLE(SelectSelectObjectFieldDivToFloat, /)
         CRELIX_FIELD_STORE_OF_TOP(SelectObjectFieldAddAssignFloat, SelectObjectFieldAddFloat, +, 10)
         CRELIX_FIELD_STORE_OF_TOP(SelectObjectFieldSubAssignFloat, SelectObjectFieldSubFloat, -, 10)
         CRELIX_FIELD_STORE_OF_TOP(SelectObjectFieldMulAssignFloat, SelectObjectFieldMulFloat, *, 10)
         CRELIX_FIELD_STORE_OF_TOP(SelectObjectFieldDivAssignFloat, SelectObjectFieldDivFloat, /, 10)
#undef CRELIX_FIELD_STORE_OF_VARIABLE
#undef CRELIX_FIELD_STORE_OF_TOP
#undef CRELIX_VARIABLE_READY
#undef CRELIX_TOP_READY
#undef CRELIX_OBJECT_FIELD_FLOAT_OPERATION_STORE
#undef CRELIX_SELECT_FLOAT_COMPARE_JUMP
#undef CRELIX_FLOAT_COMPARE_JUMP

         default:
         op_Exit:
            goto exitRun;
      }
   }

   // A return: a function called from this loop usually ends in endCall,
   // which leaves the stacks alone (never the loop's first run, which began
   // through exec); any other end is exitRun's.
returnToCaller:
   if (!endCall(*run))
      goto exitRun;
   run--;
   CRELIX_ENTER_RUN();
   ip = run->ip;
   variable = run->variable;
   if (run->callType == MethodCall)
      state.mThisObject = run->savedThis;
   currentObject = nullptr;
#if defined(__GNUC__)
   CRELIX_NEXT();
#else
   goto nextInstruction;
#endif

exitRun:
   CRELIX_SAVE_TOPS();
   {
      const char* result = endRun(*run, run == baseRun && run->resultUse == ResultText);
      if (run == baseRun)
         return result;
   }
   // A function called from this loop has ended: its caller goes on after
   // the call, as after a call through exec.
   run--;
   CRELIX_ENTER_RUN();
   ip = run->ip;
   variable = run->variable;
   CRELIX_LOAD_TOPS();
   // A number result the caller converts is on its stack already, and ip
   // past the conversion (see the return handlers).
   if (run->callType == MethodCall)
      state.mThisObject = run->savedThis;
   currentObject = nullptr;
   if (interp.aborting)
      goto exitRun;
#if defined(__GNUC__)
   CRELIX_NEXT();
#else
   goto nextInstruction;
#endif

#undef CRELIX_ENTER_RUN
#undef CRELIX_RUN_IN_LOOP
#undef CRELIX_SET_HANDLERS
#undef CRELIX_RUN_PLAIN
#undef CRELIX_FUSED_NEXT
#undef CRELIX_NEXT
#undef CRELIX_FUSED_CASE
#undef CRELIX_CASE
#undef CRELIX_CASE_OF
#undef CRELIX_JUMP_IF
#undef CRELIX_STEP
#undef CRELIX_OUTSIDE
#undef CRELIX_RUN_FUSED
#undef CRELIX_GO_FUSED
#undef CRELIX_GO_PLAIN
#undef CRELIX_NEED_FLOATS
#undef CRELIX_NEED_INTS
#undef CRELIX_PUSH_FLOAT
#undef CRELIX_PUSH_INT
#undef CRELIX_STOP
#undef CRELIX_LOAD_TOPS
#undef CRELIX_SAVE_TOPS
}

//-----------------------------------------------------------------------------

const char* CodeBlock::compileExec(InternedString fileName, const char* script, bool noCalls, S32 frameSelector)
{
   if (!compileText(fileName, script))
   {
      delete this;
      return "";
   }
   return exec(0, fileName, nullptr, 0, nullptr, noCalls, nullptr, frameSelector);
}

void Interpreter::setTrace(bool on)
{
   gExecState.mTraceOn = on;
   gInterp.callsInFull = callsNeedFullPath();
   if (on)
      endRunsInFull();
}
