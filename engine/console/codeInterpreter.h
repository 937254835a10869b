// The script interpreter's process-wide state and its guards.
//
// CodeBlock::exec (codeInterpreter.cpp) runs compiled script on three stacks:
// integers, floats and the script string stack. Nested calls share them. Every
// stack, the field index text, the trace line, the call depth and the length
// of a joined text are bounded: a script that would overflow one gets a
// console error and its whole evaluation stops (every nested run returns at
// once, the stacks go back to the depths they had when the evaluation
// began), the engine goes on.
//
// The remote script debugger reaches the interpreter only through the hooks
// below, which it installs when it starts.
#pragma once
#include "platform/types.h"

class CodeBlock;

namespace Interpreter
{
   enum
   {
      StackSize = 1024,        // entries of the integer and float stacks; entry 0 unused
      FieldIndexSize = 256,    // bytes of the field index text, with its terminator
      TraceLineSize = 1024,    // bytes of one trace line
      MaxCallDepth = 1024,     // nested runs of CodeBlock::exec
      MaxObjectNesting = 1024, // objects under construction at once
      MaxTextLength = 64 << 20 // bytes of one text built by concatenation
   };

   // Depths of the two numeric stacks (0 when empty) and of nested runs.
   U32 intStackDepth();
   U32 floatStackDepth();
   U32 callDepth();

   // A budget of steps (taken jumps, calls, function definitions, object
   // creations, and a step per 16 KB of each join that makes a text of that
   // length) for every later evaluation; an evaluation that spends it
   // stops with an error. 0 means no limit. Used by tools that run untrusted
   // text, such as the fuzzer.
   void setStepLimit(U64 steps);

   // True while an evaluation is being stopped after an error.
   bool isAborting();

   // Switches the trace lines of script calls on or off
   // (gExecState.mTraceOn, which script changes only through this): calls
   // under way when it goes on show their ends too.
   void setTrace(bool on);

   // The interpreter's fast paths (numbers kept beside their texts, objects
   // found by id without parsing, cached field numbers, ...) give exactly
   // the results, texts and messages of the plain paths; turning them off
   // exists for differential testing. On by default; an environment
   // variable CRELIX_SCRIPT_PLAIN set to a non-empty value at start-up turns
   // them off.
   void setFastPaths(bool on);
   extern bool gFastPaths;   // read through fastPaths()
   inline bool fastPaths() { return gFastPaths; }

   // What the remote debugger is told of running script.
   class DebugHooks
   {
   public:
      virtual ~DebugHooks() {}
      // True while a debugger client is connected.
      virtual bool isConnected() = 0;
      // After a call frame is pushed and before it is popped.
      virtual void pushStackFrame() = 0;
      virtual void popStackFrame() = 0;
      // At a breakpoint that maps to a line; returns when the user continues.
      virtual void executionStopped(CodeBlock* block, U32 line) = 0;
   };

   void setDebugHooks(DebugHooks* hooks);
   DebugHooks* debugHooks();
   // The hooks' client came or went: calls go the full way (telling the
   // debugger of every frame) only while a client is connected.
   void debugConnectionChanged();
   // Whether calls now go the full way (the trace, a connected debugger).
   bool callsGoInFull();

   // The network's tagged-string table: interns a text and returns its tag
   // id. Installed by the networking layer; until then tag literals keep
   // their text and get no id.
   typedef U32 (*TagInterner)(const char* text);
   void setTagInterner(TagInterner interner);
}
