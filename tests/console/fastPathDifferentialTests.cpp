// The interpreter's fast paths against its plain paths: every script here and
// every script of the fuzz corpora runs once each way, each run in a child
// process forked from the same state, and the two runs must print exactly
// the same lines (level and text) and give the same result. Each run sets
// the paths itself, so these tests are not among the console tests repeated
// with the fast paths off (see tests/CMakeLists.txt).
#include "consoleTestEnvironment.h"
#include "console/codeBlock.h"
#include "console/codeInterpreter.h"
#include "console/console.h"
#include "console/consoleInternal.h"
#include "console/scriptExecState.h"
#include "console/simBase.h"
#include "core/memStream.h"
#include "core/stringTable.h"
#include "testing/testData.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
   int gOutput = -1;   // the child's end of the pipe

   void writeAll(const std::string &text)
   {
      const char *at = text.data();
      size_t left = text.size();
      while (left > 0)
      {
         const ssize_t written = write(gOutput, at, left);
         if (written <= 0)
            return;
         at += written;
         left -= size_t(written);
      }
   }

   void forward(S32 level, const char *text)
   {
      writeAll(std::to_string(level) + ":" + text + "\n");
   }

   // What the debugger shows of the frames, outermost first: each one's
   // scope, whether it shares another's variables, the line of its call in
   // progress and its variables with their texts, by name.
   std::string describeFrames()
   {
      std::string text;
      for (U32 i = 0; i < gExecState.getFrameCount(); i++)
      {
         VariableTable *frame = gExecState.getFrame(i);
         U32 line = 0;
         U32 savedOpcode;
         if (frame->mCode)
            frame->mCode->lineForInstruction(frame->mInstructionIndex, line, savedOpcode);
         std::vector<std::string> variables;
         frame->forEach([&](VariableTable::Entry *entry) {
            variables.push_back(std::string(entry->mName) + "=" + entry->getText());
         });
         std::sort(variables.begin(), variables.end());
         const Namespace *ns = frame->mScopeNamespace;
         text += "frame " + std::to_string(i) + " " + (ns && ns->mName ? ns->mName : "") + "::" +
                 (frame->mScopeName ? frame->mScopeName : "") + (frame->ownsHashData() ? "" : " shared") +
                 " line " + std::to_string(line) + " count " + std::to_string(frame->getCount()) + ":";
         for (const std::string &variable : variables)
            text += " " + variable;
         text += "\n";
      }
      return text;
   }

   // Reports every stop at a breakpoint and continues; with the global
   // $diffBreakShowsFrames set, also the frames as the debugger lists them.
   class BreakpointRecorder : public Interpreter::DebugHooks
   {
   public:
      bool isConnected() override { return true; }
      void pushStackFrame() override { writeAll("push frame\n"); }
      void popStackFrame() override { writeAll("pop frame\n"); }
      void executionStopped(CodeBlock *, U32 line) override
      {
         writeAll("stopped at " + std::to_string(line) + "\n");
         if (Con::getVariableString("$diffBreakShowsFrames")[0] == '1')
            writeAll(describeFrames());
      }
   };

   enum class Source
   {
      Text,           // script text, compiled and run
      TextWithBreaks, // the same with a breakpoint on every line
      BreaksLater,    // definitions run, then calls with a breakpoint on every
                      // line of the definitions, then the calls again without
      Compiled,       // a compiled file after its version word
      Sequence,       // several evaluations, the interpreter's state after each
   };

   std::string describeInterpreter();

   void runInChild(Source source, const std::string &input)
   {
      Sim::init();
      Interpreter::setStepLimit(200000);
      Con::addConsumer(forward);
      std::string result;
      if (source == Source::Compiled)
      {
         MemStream stream(U32(input.size()), const_cast<char *>(input.data()), true, false);
         CodeBlock *block = new CodeBlock();
         if (block->read(StringTable->insert("differential/run.cs"), stream))
         {
            // The top level too runs its fused code (a function's runs do
            // once it is called).
            if (Interpreter::fastPaths())
               block->prepareFusedCode();
            result = block->exec(0, nullptr, nullptr, 0, nullptr, false, nullptr, -1);
         }
         else
            delete block;
      }
      else if (source == Source::BreaksLater)
      {
         // The input is the definitions, a line "//calls" and the calls.
         const size_t split = input.find("//calls\n");
         CodeBlock *definitions = new CodeBlock();
         BreakpointRecorder recorder;
         if (split != std::string::npos &&
             definitions->compileText(StringTable->insert("differential/run.cs"), input.substr(0, split).c_str()))
         {
            definitions->acquire();
            const std::string calls = input.substr(split);
            result = definitions->exec(0, nullptr, nullptr, 0, nullptr, false, nullptr, -1);
            result += "|" + std::string(Con::evaluateText(calls.c_str()));
            definitions->breakOnAllLines();
            Interpreter::setDebugHooks(&recorder);
            result += "|" + std::string(Con::evaluateText(calls.c_str()));
            definitions->restoreAllInstructions();
            result += "|" + std::string(Con::evaluateText(calls.c_str()));
            Interpreter::setDebugHooks(nullptr);
            definitions->release();
         }
         else
            delete definitions;
      }
      else if (source == Source::Sequence)
      {
         size_t at = 0;
         while (at < input.size())
         {
            size_t end = input.find("//next\n", at);
            if (end == std::string::npos)
               end = input.size();
            result += std::string(Con::evaluateText(input.substr(at, end - at).c_str())) + "|";
            writeAll(describeInterpreter());
            at = end + 7;
         }
      }
      else
      {
         CodeBlock *block = new CodeBlock();
         BreakpointRecorder recorder;
         if (!block->compileText(StringTable->insert("differential/run.cs"), input.c_str()))
            delete block;
         else
         {
            if (Interpreter::fastPaths())
               block->prepareFusedCode();
            if (source == Source::TextWithBreaks)
            {
               block->breakOnAllLines();
               Interpreter::setDebugHooks(&recorder);
            }
            result = block->exec(0, nullptr, nullptr, 0, nullptr, false, nullptr, -1);
            Interpreter::setDebugHooks(nullptr);
         }
      }
      writeAll("result:" + result + "\n");
   }

   // What one run printed, and how its process ended.
   std::string runOnce(Source source, const std::string &input, bool fastPaths)
   {
      int pipeEnds[2];
      if (pipe(pipeEnds) != 0)
         return "no pipe";
      std::fflush(nullptr);
      const pid_t child = fork();
      if (child == 0)
      {
         close(pipeEnds[0]);
         gOutput = pipeEnds[1];
         Interpreter::setFastPaths(fastPaths);
         runInChild(source, input);
         _exit(0);
      }
      close(pipeEnds[1]);
      std::string output;
      char buffer[4096];
      for (;;)
      {
         const ssize_t got = read(pipeEnds[0], buffer, sizeof(buffer));
         if (got <= 0)
            break;
         output.append(buffer, size_t(got));
      }
      close(pipeEnds[0]);
      int status = 0;
      waitpid(child, &status, 0);
      output += "exit:" + std::to_string(status) + "\n";
      return output;
   }

   void expectSameBothWays(Source source, const std::string &input, const std::string &what)
   {
      const std::string fast = runOnce(source, input, true);
      const std::string plain = runOnce(source, input, false);
      EXPECT_EQ(fast, plain) << what;
      EXPECT_NE(fast.find("exit:0\n"), std::string::npos) << what << "\n" << fast;
   }

   std::string readFile(const std::string &path)
   {
      std::ifstream file(path, std::ios::binary);
      std::ostringstream text;
      text << file.rdbuf();
      return text.str();
   }

   // The files of a folder with that extension, sorted.
   std::vector<std::string> filesIn(const std::string &folder, const std::string &extension)
   {
      std::vector<std::string> files;
      if (DIR *dir = opendir(folder.c_str()))
      {
         while (dirent *entry = readdir(dir))
         {
            const std::string name = entry->d_name;
            if (name.size() > extension.size() &&
                name.compare(name.size() - extension.size(), extension.size(), extension) == 0)
               files.push_back(folder + "/" + name);
         }
         closedir(dir);
      }
      std::sort(files.begin(), files.end());
      return files;
   }

   class FastPathDifferential : public ::testing::Test
   {
   protected:
      void SetUp() override
      {
         consoleTest::start();
      }
   };

   // Each script prints what it computes; the fast paths must not change a
   // byte of it.
   const char *const GuardScripts[] = {
      // eval creating and reading a function's locals, both ways round
      "function evalLocals(%a) { eval(\"%made = %a * 2;\"); %x = 3; eval(\"echo(%x + %made);\");"
      "  echo(%made); %made++; eval(\"echo(%made);\"); return %x; }"
      "echo(evalLocals(21));",
      // arrays built from a local index, read by name through eval
      "function arrays() { for (%i = 0; %i < 4; %i++) %a[%i] = %i * 10;"
      "  echo(%a2 @ \"/\" @ %a[3]); eval(\"echo(%a1);\"); %k = 2; eval(\"echo(%a[%k]);\"); }"
      "arrays();",
      // unassigned locals and globals with the warning on
      "$Con::warnUndefinedVariables = 1;"
      "function unassigned(%p) { echo(%q @ \"|\" @ %p); %r = %r + 1; echo(%r); echo($noSuchGlobal); }"
      "unassigned(); unassigned(7); $Con::warnUndefinedVariables = 0;",
      // trace lines of nested calls, with numbers and texts as arguments
      "function inner(%a, %b) { return %a @ %b; } function outer(%n) { return inner(%n + 1, \"x\") * 2; }"
      "trace(1); echo(outer(4)); echo(outer(\"5.5\")); trace(0);",
      // recursion into the depth limit
      "function deep(%n) { return deep(%n + 1); } echo(deep(0)); echo(\"after\");",
      "function count(%n) { if (%n <= 0) return 0; return 1 + count(%n - 1); } echo(count(500));",
      // the step limit
      "function spin() { for (%i = 0; 1; %i++) %j = %i; } spin(); echo(\"never\");",
      // a deleted object read through the variable that held it
      "%o = new ScriptObject() { x = 5; }; echo(%o.x); %o.delete(); echo(%o.x + 1); echo(%o.x);",
      "function deleted() { %o = new ScriptObject() { x = 5; }; %id = %o; %o.delete(); echo(%o.x);"
      "  %o = %id; echo(%o.x * 2); %o.x = 3; echo(%o.x); } deleted();",
      // fields whose texts are not plain numbers
      "function fields() { %o = new ScriptObject() { a = \"12abc\"; b = \"1e3\"; c = \" 5\"; d = 2e9; e = \"-0\"; };"
      "  echo(%o.a + 1); echo(%o.a * 1.5); echo(%o.a | 0); echo(%o.b + 1); echo(%o.b | 0); echo(%o.c + 1);"
      "  echo(%o.c | 0); echo(%o.d + 1); echo(%o.d | 0); echo(%o.d); echo(%o.e + 0); echo(%o.e @ \"\");"
      "  %o.d = %o.d * 2; echo(%o.d); %o.d = 12; echo(%o.d + 1); %o.a[1] = 7; echo(%o.a[1] + %o.a1);"
      "  %o.delete(); } fields();",
      // ids as numbers, texts and names; negative and odd-looking ones
      "function ids() { %o = new ScriptObject(IdTarget) { v = 4; }; %n = %o + 0; %t = %o @ \"\";"
      "  echo(%n.v @ %t.v @ IdTarget.v); %m = -1; echo(%m.v); %z = 0; echo(%z.v); %big = 2147483647;"
      "  echo(%big.v); %f = %n + 0.5; echo(%f.v); %s = \"0\" @ %n; echo(%s.v); %p = %n @ \"/x\"; echo(%p.v);"
      "  %o.delete(); } ids();",
      // method calls on numeric and textual ids; %this as a number
      "function Counter::add(%this, %v) { %this.total = %this.total + %v; return %this + 0; }"
      "function methods() { %o = new ScriptObject() { class = Counter; total = 1; };"
      "  for (%i = 0; %i < 5; %i++) %r = %o.add(%i); echo(%o.total); echo(%r == %o);"
      "  %t = %o @ \"\"; %t.add(10); echo(%o.total); %o.noSuchMethod(); %o.delete(); %o.add(1); } methods();",
      // the object selected for engine methods after plain calls made at a
      // depth where an earlier script method call left its caller's object
      "function ThisA::m(%this) { return 1; } function ThisA::touch(%this, %o) { %o.m(); return 0; }"
      "function ThisB::m(%this) { return 2; } function thisNothing() { return 1; }"
      "function ThisB::getId(%this) { thisNothing(); %n = thisNothing() + 1; return Parent::getId(%this) - %this; }"
      "function ThisB::name(%this) { %o = thisNothing(); return Parent::getName(%this) @ %o; }"
      "function thisSites() { %a = new ScriptObject(ThisNamedA) { class = ThisA; };"
      "  %b = new ScriptObject(ThisNamedB) { class = ThisB; }; %a.touch(%b);"
      "  echo(%b.getId() SPC %b.name()); echo(%b.getId() SPC %b.name() SPC %a.touch(%b));"
      "  %a.delete(); %b.delete(); } thisSites();",
      // one method call meeting objects of other classes, a class without
      // the method, a redefinition and a package over the method
      "function SiteA::m(%this) { return \"A\" @ %this.v; } function SiteB::m(%this) { return \"B\" @ %this.v; }"
      "package SiteP { function SiteB::m(%this) { return \"PB\" @ %this.v; } };"
      "function callM(%o) { return %o.m(); }"
      "function methodSites() { %a = new ScriptObject() { class = SiteA; v = 1; };"
      "  %b = new ScriptObject() { class = SiteB; v = 2; }; %c = new ScriptObject() { v = 3; };"
      "  for (%k = 0; %k < 2; %k++) echo(callM(%a) SPC callM(%b) SPC callM(%a) SPC callM(%a) SPC callM(%c));"
      "  eval(\"function SiteA::m(%this) { return 7 @ %this.v; }\"); echo(callM(%a) SPC callM(%a));"
      "  activatePackage(SiteP); echo(callM(%b) SPC callM(%b)); deactivatePackage(SiteP); echo(callM(%b) SPC callM(%b));"
      "  %d = new ScriptObject(SiteNamed) { class = SiteA; v = 4; }; echo(callM(%d) SPC callM(%d));"
      "  eval(\"function SiteNamed::m(%this) { return \\\"N\\\" @ %this.v; }\"); echo(callM(%d) SPC callM(%a));"
      "  %a.delete(); %b.delete(); %c.delete(); %d.delete(); } methodSites();",
      // numbers in variables read as texts after each kind of change
      "function numbers() { %i = 7; echo(%i @ \"\"); %i++; echo(%i @ \"\"); %i = 1.5; echo(%i @ \"\");"
      "  %i = %i * 2; echo(%i); %i = \"12\"; echo(%i + 1); %i = -2147483648; echo(%i @ \"\"); %i--; echo(%i);"
      "  %j = 1e10; echo(%j); %j = %j / 3; echo(%j); $g = 5; $g++; echo($g @ \"\"); } numbers();",
      // locals of one call are gone in the next call at the same depth
      "$Con::warnUndefinedVariables = 1;"
      "function setsLocals(%p) { %leak = 5; %t = \"12abc\"; %p = %p + 1; return %p; }"
      "function readsLocals(%q) { echo(%leak @ \"|\" @ %t @ \"|\" @ %p @ \"|\" @ %q); %leak = %leak + 1; return %leak; }"
      "echo(setsLocals(1)); echo(readsLocals()); echo(setsLocals(2)); echo(readsLocals(7));"
      "function deepLocals(%n) { %mine = %n; if (%n > 0) deepLocals(%n - 1); echo(%mine @ %other); %other = %n; }"
      "deepLocals(3); deepLocals(2); $Con::warnUndefinedVariables = 0;",
      // numeric parameters read as numbers, as texts, appended to and passed on
      "function params(%a, %b, %c) { %a = %a @ \"x\"; %b = %b + 1; echo(%a @ %b @ %c); return params2(%c, %b); }"
      "function params2(%d, %e) { %d = %d @ %d; echo(%d SPC %e SPC strlen(%d)); return %e * 2; }"
      "echo(params(12, -3, 99)); echo(params(0, 007, \"5\")); echo(params(1 + 1, 2.5, 123456789));",
      // every float comparison on both kinds of jump, on locals, constants,
      // globals, texts that are not numbers and parameters never passed
      "function compares(%a, %b, %unused) { %n = 0;"
      "  if (%a == %b) %n = %n + 1; if (%a != %b) %n = %n + 2; if (%a < %b) %n = %n + 4;"
      "  if (%a <= %b) %n = %n + 8; if (%a > %b) %n = %n + 16; if (%a >= %b) %n = %n + 32;"
      "  if (!(%a < %b)) %n = %n + 64; while (%a < %b && %n < 1000) %n = %n + 100;"
      "  if (%unused < 1) %n = %n + 1000; if (1 < %unused) %n = %n + 2000; if ($g < %a) %n = %n + 4000;"
      "  if (%a * 2 > %b - 1) %n = %n + 8000; return %n; }"
      "$g = 1; echo(compares(1, 2) SPC compares(2, 1) SPC compares(3, 3) SPC compares(\"12abc\", 12));"
      "echo(compares(-0, 0) SPC compares(1e30, 1e30 * 10) SPC compares(\"x\", \"y\") SPC compares());",
      // increments, stores and arithmetic on locals of every kind
      "function arith(%p) { %u++; %s = \"12abc\"; %s++; %f = 2.5; %f += 1.25; %d = %p / 0; %m = %p % 3;"
      "  %i = 7; %i -= 2; %i *= 3; %i /= 4; %q = %p; %q--; %b = %p | 0; %x = %unused + %p * %p - %p / 2;"
      "  %t = %p; %t = %t @ 1; %t++; $gl = %p; $gl++; $gl += %p; %k = $gl * %p;"
      "  echo((%p * 1.5 + 7) % 4 SPC (%p + 0.5) % 0 SPC (%p - 0.5) % -1 SPC (%p * 1e20) % 7 SPC (%p / 0) % 3);"
      "  echo(%u SPC %s SPC %f SPC %d SPC %m SPC %i SPC %q SPC %b SPC %x SPC %t SPC $gl SPC %k); return %p * 2 - 1; }"
      "echo(arith(5)); echo(arith(\"3.5\")); echo(arith()); echo(arith(-2147483648));",
      // more locals than a function has slots, a parameter named twice, and
      // locals made by eval between reads of them
      "function many(%a, %a) { %v0 = 0; %v1 = 1; %v2 = 2; %v3 = 3; %v4 = 4; %v5 = 5; %v6 = 6; %v7 = 7; %v8 = 8;"
      "  %v9 = 9; %v10 = 10; %v11 = 11; %v12 = 12; %v13 = 13; %v14 = 14; %v15 = 15; %v16 = 16; %v17 = 17;"
      "  %v18 = 18; %v19 = 19; %v20 = 20; %v21 = 21; %v22 = 22; %v23 = 23; %v24 = 24; %v25 = 25; %v26 = 26;"
      "  %v27 = 27; %v28 = 28; %v29 = 29; %v30 = 30; %v31 = 31; %v32 = 32; %v33 = 33; %v34 = %v33 + %v0 + %a;"
      "  echo(%late + 1); eval(\"%late = 41;\"); echo(%late + 1); %late++; eval(\"echo(%late);\");"
      "  for (%i = 0; %i < 3; %i++) %v34 = %v34 + %v1 + %v32; return %v34 SPC %v33 SPC %a; }"
      "echo(many(1, 2)); echo(many(7));",
      // a parameter without a slot (a global) between parameters with
      // slots, and too few arguments
      "function gparam(%a, $gparam, %c) { echo(%a SPC $gparam SPC %c); %a++; return %a + $gparam + %c; }"
      "$gparam = 9; echo(gparam(1, 2, 3) SPC $gparam); echo(gparam(\"4x\", 5.5) SPC $gparam); echo(gparam(7));",
      // fields read through variables holding ids as integers, floats, texts,
      // names, nothing and negative numbers, with and without an index
      "function objectFields() { %o = new ScriptObject(FieldsByName) { a = 1; b = \"2x\"; a1 = 3; };"
      "  %f = %o * 1.0; %s = %o @ \"\"; %n = -5; %name = \"FieldsByName\";"
      "  echo(%o.a SPC %f.a SPC %s.a SPC %name.a SPC %nothing.a SPC %n.a SPC %o.a[1] SPC (%o.b + 1) SPC (%o.b | 0));"
      "  echo(%o.a * %o.b - %f.a1 SPC %s.b @ %name.b); %o.delete(); echo(%o.a + 1 SPC %s.a); } objectFields();",
      // one field instruction meeting many objects in turn: fields added and
      // removed between its runs, a name that is a persistent field of one
      // class and a dynamic one of another, objects deleted and others made
      // in their place, a table grown past its small list, and stores of
      // integers, fractions, large numbers, texts and nothing
      "function siteRead(%o) { return %o.x SPC %o.y + 1 SPC (%o.y | 0) SPC %o.z @ \"|\" SPC %o.class; }"
      "function siteObjects() {"
      "  for (%k = 0; %k < 6; %k++) { %list[%k] = new ScriptObject() { x = %k; y = \"12abc\"; };"
      "    %sets[%k] = new SimSet() { class = \"set\" @ %k; x = 2e9; y = \" 5\"; }; }"
      "  for (%r = 0; %r < 3; %r++) for (%k = 0; %k < 6; %k++) {"
      "    %o = %list[%k]; %o.x = %o.x + %r; %o.f = %o.x / 3; echo(siteRead(%o) SPC %o.f);"
      "    if (%r == 1) { %o.z = %k; %o.y = \"\"; } if (%r == 2) %o.y = 3000000000;"
      "    %o = %sets[%k]; echo(siteRead(%o)); %o.x = %o.x * 2; %o.y = \"1e3\"; }"
      "  %o = %list[0]; for (%r = 0; %r < 5; %r++) { echo(%o.v @ \"|\" @ %o.y @ \"|\" @ (%o.y + 1) @ \"|\" @ (%o.v | 0));"
      "    if (%r == 0) %o.v = 5; if (%r == 1) %o.y = \"\"; if (%r == 2) %o.y = 7; if (%r == 3) %o.v = \"\"; }"
      "  for (%k = 0; %k < 3; %k++) { %o = new ScriptObject() { a = 1; b = 2; }; echo(siteRead(%o)); %o.delete();"
      "    %o = new ScriptObject() { q = 3; y = 4; }; echo(siteRead(%o)); %o.delete(); }"
      "  for (%k = 0; %k < 6; %k++) { %id = %list[%k]; %id.delete();"
      "    %list[%k] = new ScriptObject() { w = %k * 3; x = \"n\" @ %k; };"
      "    echo(siteRead(%id) SPC siteRead(%list[%k]) SPC %list[%k].w); }"
      "  %g = new ScriptObject() { f0 = 0; f1 = 1; f2 = 2; f3 = 3; f4 = 4; f5 = 5; f6 = 6; f7 = 7; f8 = 8; x = 9; };"
      "  for (%r = 0; %r < 3; %r++) { echo(siteRead(%g) SPC %g.f8); %g.f8 = %g.f8 + %g.x; %g.f0 = \"\"; %g.x = -0; }"
      "  for (%k = 0; %k < 6; %k++) { %list[%k].delete(); %sets[%k].delete(); } %g.delete(); echo(siteRead(%g)); }"
      "siteObjects();",
      // building texts in loops, appending to numbers
      "function texts() { %s = 1; for (%i = 0; %i < 20; %i++) %s = %s @ %i; echo(%s);"
      "  %n = 5; %n = %n @ \"x\"; echo(%n); } texts();",
      // frame slots: a large text in every frame of a recursion, locals made
      // and read by eval and by name, parameters handed back as they came
      "function big(%n) { %s = \"\"; for (%i = 0; %i < 40; %i++) %s = %s @ \"0123456789\";"
      "  if (%n > 0) big(%n - 1); echo(%n SPC strlen(%s)); %t = %n; return %t; }"
      "function byEval(%p) { eval(\"%q = %p + 1; %w = 5;\"); echo(%q SPC %w SPC %p); %q = %q @ %p;"
      "  eval(\"echo(%q);\"); %rq = 9; %k = \"q\"; echo(%r[%k] SPC %r[1]); %r1 = 4; echo(%r[1]); backtrace(); return %p; }"
      "function back(%n) { return %n; }"
      "echo(big(3)); echo(byEval(4)); echo(byEval(\"4x\"));"
      "echo(back(12) @ back(-0) @ back(\"007\") @ back(2147483647) @ back(1e10) @ back(-1000000000) + 1);",
      // number results taken as floats, as integers, dropped, as texts, traced
      "function r(%x) { return %x * 1; } function rs(%x) { return %x @ \"\"; } function none(%x) { %y = %x * 2; }"
      "echo((r(5) + 1) SPC (r(-1) >> 1) SPC (r(-0) + 0) SPC r(-0) SPC (r(999999) + 1) SPC (r(1000000) + 1) SPC (r(2.5) | 0));"
      "echo((r(1e10) | 0) SPC (r(0.1) + 0.2) SPC (r(\"12abc\") + 1) SPC (r(-2147483648) | 0) SPC (rs(7) + 1) SPC (none(3) + 1));"
      "r(3); rs(4); trace(1); echo(r(6) + 1); r(7); trace(0); echo(r(r(r(2))) * 2); %v = r(8); echo(%v);"
      "function p(%n) { return %n; } function pf(%n) { %n = %n * 1; return %n; }"
      "echo((p(5) + 1) SPC (p(-1) >> 1) SPC (p(\"12abc\") + 1) SPC (p(2147483647) | 0) SPC (p(-2147483648) + 0) SPC (p() + 1));"
      "echo((pf(2.5) + 1) SPC (pf(7) | 0) SPC (p(\"007\") + 1) SPC (p(\" 5\") | 0)); p(3); trace(1); echo(p(4) + 1); trace(0);"
      "$Con::warnUndefinedVariables = 1; function pu() { return %never; } echo(pu() + 1); pu(); $Con::warnUndefinedVariables = 0;",
      // a number result converted by its caller is still the current text,
      // which the caller's `return;` gives
      "function w(%x) { return %x * 1; } function wl(%x) { return %x; }"
      "function after(%x) { if (w(%x) > 3) return; return \"no\"; } function afterInt(%x) { if ((w(%x) | 0) > 3) return; return \"no\"; }"
      "function afterLeaf(%x) { if (wl(%x) > 3) return; return \"no\"; } function afterLeafInt(%x) { if ((wl(%x) % 7) > 3) return; return \"no\"; }"
      "echo(\"[\" @ after(5) @ \"][\" @ after(4.5) @ \"][\" @ afterInt(6) @ \"][\" @ afterLeaf(9) @ \"][\" @ afterLeafInt(12)"
      "  @ \"][\" @ afterLeaf(\"12abc\") @ \"][\" @ after(2) @ \"][\" @ afterLeaf(-0) @ \"]\");",
      // a number result returned onto a full stack: the caller's conversion
      // stops there, a float and an integer taken from a variable, an
      // integer from a computed float
      "function leafC(%x) { return %x; } function leafK(%x) { return %x * 1; }"
      "function fillC(%n) { if (%n <= 0) return ((leafC(%n) + 0.125) + 0.25) + 0.5; return (fillC(%n - 1) + 0.25) + 0.5; }"
      "for (%d = 505; %d < 520; %d++) echo(%d SPC fillC(%d));",
      "function leafC(%x) { return %x; }"
      "function fillI(%n) { if (%n <= 0) return ((leafC(%n) | 4) | 1) | 2; return (fillI(%n - 1) | 1) | 2; }"
      "for (%d = 505; %d < 520; %d++) echo(%d SPC fillI(%d));",
      "function leafK(%x) { return %x * 1; }"
      "function fillK(%n) { if (%n <= 0) return ((leafK(%n) | 4) | 1) | 2; return (fillK(%n - 1) | 1) | 2; }"
      "for (%d = 505; %d < 520; %d++) echo(%d SPC fillK(%d));",
      // numbers stored into fields over texts that are no plain numbers, a
      // long text kept on the heap and nothing; read back as texts, as
      // numbers and by the engine (getFieldValue, the field list, dump)
      "function numberStores() {"
      "  %o = new ScriptObject() { a = \"12abc\"; b = \"1e3\"; c = \" 5\"; d = 2e9; e = \"-0\"; f = \"0x10\"; h = \"x\";"
      "    long = \"a text longer than an entry holds\"; };"
      "  %o.a = %o.a + 1; %o.b = %o.b * 2; %o.c = %o.c - 0.5; %o.d = %o.d * 2; %o.e = %o.e * -1; %o.f = %o.f + 16;"
      "  %o.g = %o.g + 1; %o.h = 1 / 3; %o.n = 7 * 1; %o.i = -2147483648 * 1; %o.j = 2147483647 + 0; %o.k = 0 * -1;"
      "  %o.l = 1e6 * 1; %o.m = 999999 + 1; %o.long = %o.long + 5;"
      "  echo(%o.a SPC %o.b SPC %o.c SPC %o.d SPC %o.e SPC %o.f SPC %o.g SPC %o.h SPC %o.n SPC %o.i SPC %o.j SPC %o.k SPC %o.l SPC %o.m SPC %o.long);"
      "  %o.x = 4 * 1; %o.y = %o.x * 2;"
      // (the field list's order follows where the names are interned, so it
      // is searched, not indexed)
      "  %found = \"\"; for (%q = 0; %q < %o.getDynamicFieldCount(); %q++) { %df = %o.getDynamicField(%q);"
      "    if (%df $= \"x\t4\" || %df $= \"l\t1e+06\") %found = %found @ getField(%df, 0); }"
      "  echo(%o.getFieldValue(\"x\") SPC %o.getFieldValue(\"y\") SPC %o.getDynamicFieldCount() SPC strlen(%found) SPC %o.getDynamicField(99));"
      "  %o.dump();"
      "  for (%r = 0; %r < 3; %r++) { %o.n = %o.n + %r; %o.a = %o.n * 1; %o.long = \"another long text, on the heap again\";"
      "    echo(%o.getFieldValue(\"n\") @ \"|\" @ %o.a @ \"|\" @ (%o.a | 0) @ \"|\" @ (%o.n + 0.5) @ \"|\" @ %o.long); %o.long = %r * 3; }"
      "  %o.n = 12345678901234 * 1; echo(%o.n SPC (%o.n | 0) SPC %o.long SPC %o.getFieldValue(\"long\"));"
      "  %o.n = \"\"; %o.p = %o.n + 0; echo(%o.getDynamicFieldCount() SPC %o.p); %o.delete(); } numberStores();",
      // field reads and numeric stores through ids held as integers, floats,
      // texts, names, negative numbers, nothing and a deleted object's id
      "function idKinds() { %o = new ScriptObject(LazyTarget) { v = 2; };"
      "  %i = %o + 0; %f = %o * 1.0; %f2 = %o + 0.5; %t = %o @ \"\"; %n = \"LazyTarget\"; %neg = -3; %z = 0; %e = \"\";"
      "  %i.v = %i.v + 1; echo(%o.v); %f.v = %f.v * 2; echo(%o.v); %t.v = %t.v + 1; echo(%o.v); %n.v = %n.v * 3;"
      "  echo(%o.v); %neg.v = %neg.v + 1; %z.v = 1 * 2; %e.v = 3 * 1; echo(%o.v); %f2.v = 4 * 1; %nothing.v = 5 * 1;"
      "  echo(%o.v SPC %i.v SPC %f.v SPC %t.v SPC %n.v SPC %neg.v SPC %z.v SPC %e.v SPC %f2.v SPC %nothing.v SPC (%t.v | 0) SPC %n.v @ \"!\");"
      "  %o.delete(); %i.v = %i.v + 1; echo(%i.v SPC %t.v SPC %n.v SPC (%i.v * 2) SPC (%f.v | 0)); } idKinds();",
      // the current text after a field store or load is what `return;` gives
      "function retStore(%o) { %o.x = %o.y * 2; return; } function retFraction(%o) { %o.x = %o.y / 3; return; }"
      "function retLoad(%o) { %q = %o.y + 1; return; } function retText(%o) { %q = %o.y; return; }"
      "function retSelect(%o) { %q = %o.y * 1; return; } function retInt(%o) { %q = %o.y | 0; return; }"
      "function rets(%o) { return \"[\" @ retStore(%o) @ \"][\" @ retFraction(%o) @ \"][\" @ retLoad(%o) @ \"][\" @ retText(%o)"
      "  @ \"][\" @ retSelect(%o) @ \"][\" @ retInt(%o) @ \"]\" SPC (retSelect(%o) + 1) SPC (retStore(%o) | 0); }"
      "%a = new ScriptObject(RetTarget) { y = 21; }; echo(rets(%a)); echo(rets(%a @ \"\")); echo(rets(\"RetTarget\"));"
      "echo(rets(%a * 1.0)); trace(1); retStore(%a); retSelect(%a); trace(0); %a.delete(); echo(rets(%a)); echo(rets(-4));",
      // arithmetic with a field on either side, in every order
      "function fieldOps(%o, %a) { return (%o.x - %a) SPC (%o.x / %a) SPC (%a - %o.x) SPC (%a / %o.x) SPC (%o.x - %o.y)"
      "  SPC (%o.y / %o.x) SPC (%o.x * %o.b) SPC (%o.b + %a) SPC (%o.b - %o.nothing) SPC (%o.x / %o.zero) SPC (%o.y - %o.y * %o.x); }"
      "%f = new ScriptObject(OpsTarget) { x = 7; y = \"2.5\"; b = \"12abc\"; zero = 0; };"
      "echo(fieldOps(%f, 2)); echo(fieldOps(%f, \"3x\")); echo(fieldOps(\"OpsTarget\", \"\")); echo(fieldOps(%f @ \"\", -0.5));"
      "%f.delete(); echo(fieldOps(%f, 2));",
      // script calls made in the dispatch loop (see CodeBlock::exec): the
      // depth limit reached from script, from an engine function that calls
      // script, from methods and with an engine call in every third frame
      "function deepCall(%n) { $deepest = %n; return call(\"deepCall\", %n + 1); } echo(deepCall(0));",
      "function DeepM::m(%this, %n) { $deepest = %n; return %this.m(%n + 1) + 1; }"
      "%o = new ScriptObject() { class = DeepM; }; echo(%o.m(0));",
      "function deepMixed(%n) { $deepest = %n; if (%n % 3 == 0) return eval(\"return deepMixed(\" @ %n + 1 @ \");\");"
      "  return deepMixed(%n + 1) @ \"x\"; } echo(deepMixed(0));",
      // the step limit and an error stopping deep inside nested calls, with
      // objects under construction and methods in between
      "function Spinner::spin(%this, %n) { if (%n > 0) return %this.spin(%n - 1) + 1; for (%i = 0; 1; %i++) %j = %i; }"
      "function startSpin() { %o = new ScriptObject(SpinObj) { class = Spinner; v = spinValue(); }; return %o; }"
      "function spinValue() { %p = new ScriptObject() { class = Spinner; }; return %p.spin(30); } echo(startSpin());",
      "function tooDeepIn(%n) { %o = new ScriptObject() { v = %n; w = tooDeepIn(%n + 1); }; return %o; } echo(tooDeepIn(0));",
      // trace lines and backtraces of nested calls: functions, methods,
      // parent calls, packages and engine calls in between
      "function TraceBase::m(%this, %a) { backtrace(); return %a + 1; }"
      "function TraceKid::m(%this, %a) { return Parent::m(%this, %a * 2) @ \"k\"; }"
      "function tracePlain(%x) { return %x * 3; }"
      "package TracePack { function tracePlain(%x) { return Parent::tracePlain(%x) + 100; } };"
      "function traceAll(%o) { %r = %o.m(3) SPC tracePlain(2) SPC call(\"tracePlain\", 5); backtrace(); return %r; }"
      "%o = new ScriptObject() { class = TraceKid; superClass = TraceBase; };"
      "trace(1); echo(traceAll(%o)); activatePackage(TracePack); echo(traceAll(%o)); deactivatePackage(TracePack);"
      "trace(0); echo(traceAll(%o)); %o.delete();",
      // %this and the selected object after method calls nested in method
      // calls, one of them deleting its object, one with no such method
      "function NestA::m(%this, %b) { %r = %b.n(%this); return %this.v @ %r @ %this.v; }"
      "function NestB::n(%this, %a) { %x = %a.v; %this.v++; return %this.v @ %x; }"
      "function NestB::gone(%this) { %this.delete(); return 7; }"
      "function nested() { %a = new ScriptObject() { class = NestA; v = 1; }; %b = new ScriptObject() { class = NestB; v = 5; };"
      "  echo(%a.m(%b) SPC %a.m(%b) SPC %b.v); echo(%b.gone() SPC %a.v SPC isObject(%b)); echo(%a.m(%b)); %a.noSuch();"
      "  echo(%a.v); %a.delete(); } nested();",
      // a function redefined while it runs, by itself and by its callee; a
      // function whose block nothing else holds once it is redefined
      "function redef(%n) { eval(\"function redef(%n) { return \\\"new\\\" @ %n; }\"); %x = 5; return \"old\" @ %n @ %x SPC redef(%n + 1) SPC %x; }"
      "echo(redef(1)); echo(redef(2));"
      "function redefBy() { return \"first\"; } function callsRedef(%k) { %a = redefBy(); redefiner(%k); return %a SPC redefBy(); }"
      "function redefiner(%k) { eval(\"function redefBy() { return \\\"then\" @ %k @ \"\\\"; }\"); }"
      "echo(callsRedef(1)); echo(callsRedef(2));"
      "eval(\"function once(%n) { eval(\\\"function once(%n) { return 2 * %n; }\\\"); %q = 9; return 1 + %n + %q; }\");"
      "echo(once(1)); echo(once(1));",
      // callees in other code blocks calling back, warnings placed in each
      // block, and eval reading the locals of the function it runs in
      "eval(\"function otherBlock(%n) { %here = %n * 2; noSuchInOther(); if (%n > 0) return mainBlock(%n - 1) + %here; return %here; }\");"
      "function mainBlock(%n) { %mine = %n; noSuchInMain(); %r = otherBlock(%n); eval(\"echo(%mine SPC %r);\"); return %r + %mine; }"
      "echo(mainBlock(3)); echo(otherBlock(2));",
      // returns of every kind, used as texts, floats, integers, conditions
      // and dropped
      "function rInt() { return 5; } function rFloat() { return 2.5; } function rText() { return \"s\" @ 1; }"
      "function rNone() { return; } function rEnd() { %x = 1; } function rLoop() { for (%i = 0; %i < 10; %i++) if (%i == 3) return %i; }"
      "function rEngine() { return strlen(\"abcd\"); } function rCall() { return rInt(); } function rCmp(%a) { return %a < 2; }"
      "function rVar() { %v = \"t\" @ 2; return %v; } function rGlobal() { $rg = 9; return $rg; } function rObject() { return new ScriptObject(); }"
      "function rBare() { %s = \"left\"; %t = %s @ \"over\"; return; } function rVoid() { echo(\"v\"); }"
      "echo(rInt() SPC rFloat() SPC rText() SPC rNone() SPC rEnd() SPC rLoop() SPC rEngine() SPC rCall() SPC rCmp(1) SPC rVar() SPC rGlobal() SPC rBare() SPC rVoid());"
      "echo((rInt() + 1) SPC (rFloat() | 0) SPC (rText() + 1) SPC (rNone() + 1) SPC (rEnd() * 2) SPC (rLoop() / 2) SPC (rEngine() - 1) SPC (rCall() % 3));"
      "echo((rCmp(3) + 1) SPC (rVar() | 0) SPC (rGlobal() * 1.5) SPC (rBare() @ \"|\"));"
      "if (rCmp(1)) echo(\"yes\"); if (!rCmp(5)) echo(\"no\"); while (rLoop() < 3) echo(\"never\");"
      "rInt(); rFloat(); rText(); rNone(); rEnd(); rLoop(); rEngine(); rCall(); rVar(); rGlobal(); rBare(); %ob = rObject(); echo(isObject(%ob)); %ob.delete();",
      // many locals in every frame of a recursion through another block
      "function wide(%n, %p) { %a = %n; %b = %a + 1; %c = %b @ \"c\"; %d = %p; %e = %d * 2; %f = %e - %n; %g = %f; %h = %g @ %a;"
      "  if (%n > 0) %r = wide(%n - 1, %e); else %r = \"end\"; return %h SPC %c SPC %r; }"
      "eval(\"function wideOther(%n) { return wide(%n, 1) @ \\\"|\\\" @ %n; }\"); echo(wideOther(40)); echo(strlen(wideOther(300)));",
      // a call's dropped result is still the current text that `return;` gives
      "function twice(%x) { return %x * 2; } function twiceText(%x) { return %x @ \"\"; }"
      "function Adder::add(%this, %v) { %this.total = %this.total + %v; }"
      "function dropped(%x) { twice(%x); return; } function droppedText(%x) { twiceText(%x); return; }"
      "function droppedMethod(%o) { %o.add(3); return; } function asNumber(%x) { %y = twice(%x) + 1; return; }"
      "function asInteger(%x) { %y = twice(%x) | 0; return; } function passed(%x) { %y = twice(twice(%x) + 1) * 1; return; }"
      "%d = new ScriptObject() { class = Adder; total = 4; };"
      "echo(dropped(4) SPC dropped(2.5) SPC droppedText(7) SPC droppedMethod(%d) SPC (dropped(3) + 1) SPC droppedMethod(%d));"
      "echo(asNumber(5) SPC asNumber(0.25) SPC asInteger(-3) SPC passed(2) SPC passed(\"1x\")); %d.delete();",
      // arguments that are integers whose texts nothing read yet: bound by
      // script functions (a global as a parameter, more arguments than
      // parameters, fewer), read by engine functions and engine methods,
      // the objects of method calls (ids as numbers, negative, zero, of a
      // deleted object), traced, nested in other calls' arguments, passed
      // on through call and eval, and at the depth limit
      "function argsTo(%a, %b, $argG, %d) { return %a SPC %b SPC $argG SPC %d SPC (%a + %b) SPC strlen(%a @ %b); }"
      "function ArgObj::m(%this, %x) { return %this.v + %x SPC %this; }"
      "function args() { %i = 5; %j = -7; %k = 123456789; %big = 2000000000; %o = new ScriptObject() { class = ArgObj; v = 3; };"
      "  echo(argsTo(%i, %j, %k, %big)); echo(argsTo(%i + 1, %j * 2, %i - %j, 1e3, 9)); echo(argsTo(%k * 1, -%k, 0 - 0, -0));"
      "  echo(strlen(%k) SPC firstWord(%i) SPC getSubStr(%k, %i, 2) SPC mAbs(%j) SPC %o.m(%i) SPC (%o.getId() == %o) SPC %o.getId(%i));"
      "  %n = %o + 0; echo(%n.m(%j) SPC %n.getName()); %neg = -1; %neg.m(1); %zero = 0; %zero.m(%zero); %id = %o + 0; %o.delete(); %id.m(2);"
      "  echo(argsTo(argsTo(%i, %j), %i, argsTo(1, 2, 3, 4), %j)); trace(1); echo(argsTo(%i, %j, %k));"
      "  %p = new ScriptObject() { class = ArgObj; v = 1; }; echo(%p.m(%k)); echo(%p.m(%p)); trace(0); %p.delete();"
      "  echo(call(\"argsTo\", %i, %j)); echo(eval(\"return argsTo(\" @ %i @ \", \" @ %j @ \");\")); return argsTo(%i) @ $argG; }"
      "echo(args());"
      "function argsDeep(%n, %m) { $deepest = %n; return argsDeep(%n + 1, %m - 1); } echo(argsDeep(0, 0));",
      // a field stored back into itself (x.f = x.f op e) through ids held as
      // integers, texts, floats and names, a global and %this; fields that
      // are absent, persistent, texts, large, negative zero, removed between
      // runs; one site meeting objects in turn, one deleted by the operand's
      // call; what `return;` and a trace give after the store
      "function selfOps(%o, %e) { %o.n = %o.n + %e; %o.n = %o.n - 0.5; %o.n = %o.n * %e; %o.n = %o.n / 3; return; }"
      "function SelfM::bump(%this, %v) { %this.n = %this.n + %v; } function selfGone(%o) { %o.delete(); return 1; }"
      "function selfAssign(%o, %e) { %o.n += %e; %o.n -= 0.5; %o.n *= %e; %o.n /= 3; %o.absent2 += 1; return; }"
      "function SelfM::add(%this, %v) { %this.n += %v * 1; }"
      "function selfAll() { %o = new ScriptObject(SelfNamed) { n = 1; t = \"12abc\"; big = 2e9; z = \"-0\"; class = SelfM; };"
      "  %s = %o @ \"\"; %name = \"SelfNamed\"; %f = %o * 1.0;"
      "  echo(\"[\" @ selfOps(%o, 2) @ \"]\" SPC %o.n); echo(\"[\" @ selfOps(%s, 3) @ \"]\" SPC %o.n);"
      "  echo(\"[\" @ selfOps(%name, -1) @ \"]\" SPC %o.n); echo(\"[\" @ selfOps(%f, 0) @ \"]\" SPC %o.n); selfOps(%nothing, 1);"
      "  %o.t = %o.t + 1; %o.big = %o.big * 2; %o.z = %o.z * -1; %o.absent = %o.absent + 4; %o.n = %o.n / 0;"
      "  echo(%o.t SPC %o.big SPC %o.z SPC %o.absent SPC %o.n SPC %o.getDynamicFieldCount());"
      "  %o.n = \"\"; %o.n = %o.n + 7; %o.n = %o.n - 2147483647; %o.n = %o.n - 2; echo(%o.n SPC %o.getFieldValue(\"n\"));"
      "  %o.bump(2); echo(\"[\" @ %o.bump(0.25) @ \"]\" SPC %o.n); trace(1); %o.bump(1); trace(0); $selfStep = 3;"
      "  %o.n = %o.n * $selfStep; $Con::warnUndefinedVariables = 1; %o.n = %o.n - %never; $Con::warnUndefinedVariables = 0;"
      "  %q = \"2x\"; %o.n = %o.n / %q; %o.k = 5; %o.k = %o.k + %o; echo(%o.n SPC (%o.k - %o));"
      "  $selfG = %o; $selfG.n = $selfG.n + 100; echo($selfG.n); %o.superClass = %o.superClass + 1; echo(%o.superClass);"
      "  for (%k = 0; %k < 3; %k++) %list[%k] = new ScriptObject() { n = %k; };"
      "  for (%r = 0; %r < 2; %r++) for (%k = 0; %k < 3; %k++) { %x = %list[%k]; %x.n = %x.n + (%r * 10 + %k); echo(%x.n); }"
      "  %x.n = %x.n + selfGone(%x); echo(%x.n SPC isObject(%x)); %x = %list[0]; %x.n = %x.n + 1; echo(%x.n);"
      "  %x.n += selfGone(%x); echo(%x.n); %x = %list[1]; echo(\"[\" @ selfAssign(%x, 2) @ \"]\" SPC %x.n SPC %x.absent2);"
      "  echo(\"[\" @ selfAssign(%x @ \"\", -3) @ \"]\" SPC %x.n); echo(\"[\" @ selfAssign(%x * 1.0, 0) @ \"]\" SPC %x.n);"
      "  selfAssign(%nothing, 1); %o.add(4); echo(\"[\" @ %o.add(0.5) @ \"]\" SPC %o.n); %x.t = \"12abc\"; %x.t += 1; echo(%x.t);"
      "  %list[0].delete(); %list[1].delete(); %o.delete(); %o.n = %o.n + 1; echo(%o.n); } selfAll();",
      // a function that sets no text gives the text that lay below its call's
      // frame: a number left by a field store, a result, a loop's sum
      "function twice(%x) { return %x * 2; } function emptyFn(%a) { %k = 1; } function Toucher::touch(%this) { %k = 2; } function leftField(%o) { %o.v = 21 * 2; emptyFn(); return; }"
      "function leftResult(%o) { %o.v = twice(5) + 1; %o.touch(); return; } function leftNested(%o) { emptyFn(emptyFn(%o.v * 3)); return; }"
      "function leftLoop(%o) { for (%i = 0; %i < 3; %i++) { %o.v = %o.v + %i; %o.touch(); } return; }"
      "%t = new ScriptObject() { class = Toucher; v = 1; };"
      "echo(\"[\" @ leftField(%t) @ \"][\" @ leftResult(%t) @ \"][\" @ leftNested(%t) @ \"][\" @ leftLoop(%t) @ \"]\");"
      "echo(strlen(leftResult(%t)) SPC (leftLoop(%t) + 1));"
      "trace(1); leftField(%t); leftResult(%t); leftNested(%t); leftLoop(%t); trace(0); %t.delete();",
      // constants that are integers (and some that only look like them):
      // arguments of script functions, engine functions and methods,
      // objects of method calls, texts joined, compared, measured, stored,
      // switched on, traced and returned
      "function constArgs(%a, %b) { return %a SPC %b SPC (%a + %b) SPC strlen(%a) SPC (%a $= \"5\") SPC (%b | 0); }"
      "function ConstObj::m(%this, %x) { return %this.v SPC %x SPC (%x * 2); }"
      "function constants() { echo(constArgs(5, -7)); echo(constArgs(0, 123456789)); echo(constArgs(1234567890, 2147483648));"
      "  echo(constArgs(\"007\", \"-0\")); echo(constArgs(\" 5\", \"5 \")); echo(constArgs(\"1e3\", \"+5\")); echo(constArgs(-2147483648, \"-\"));"
      "  echo(constArgs(-999999999, 999999999)); %x = 42; echo(%x @ \"|\" @ strlen(%x) @ \"|\" @ (%x $= \"42\")); %y = \"17\"; echo(%y + 1);"
      "  echo(5 @ 6); echo(\"12\" $= 12); echo(strcmp(3, \"3\")); echo(getWord(\"a b c\", 1) @ getSubStr(\"abcdef\", 2, 3));"
      "  switch$ (%x) { case \"42\": echo(\"s42\"); default: echo(\"other\"); } switch (7) { case 7: echo(\"n7\"); }"
      "  %o = new ScriptObject(ConstNamed) { class = ConstObj; v = 2; }; echo(%o.m(9) SPC ConstNamed.m(-3) SPC \"ConstNamed\".m(0));"
      "  echo(ConstObj::m(5, 6)); %n = %o.getId(); echo(%n.m(1) SPC (%n - %o)); \"99999\".m(1); \"-1\".m(2); \"0\".m(3);"
      "  trace(1); echo(constArgs(3, 4)); echo(%o.m(8)); trace(0); %o.delete(); echo(%n.m(1) @ \"|\"); return 12; }"
      "echo(constants() + 1); echo(constants() @ \"x\"); echo(strlen(constants()));",
      // arguments pushed in one step (a number computed from a variable and
      // a constant, any number, a variable, a string constant), of every
      // kind of float and text; read by the callee as texts, numbers,
      // integers and in string compares, by engine functions, by echo, through
      // call and eval, traced and joined
      "function argText(%a, %b) { return %a @ \"|\" @ %b; } function argNumbers(%a) { return (%a + 0) SPC (%a | 0) SPC (%a * 2); }"
      "function argCompare(%a, %b) { return (%a $= %b) @ (%a == %b) @ (%a $= \"0\") @ (%a $= \"-0\") @ (%a $= \"1\"); }"
      "function argShow(%a) { echo(%a); echo(strlen(%a) SPC getWord(%a @ \" w\", 0) SPC firstWord(%a) SPC mFloor(%a)); return %a; }"
      "function argKinds(%x, %z) {"
      "  echo(argText(%x - 0.9, %x + 0.5) SPC argText(%z * -1, %x * 1e10) SPC argText(%z / 0, %x / 0) SPC argText(-%x / 0, %x + 16777216));"
      "  echo(argText(%x * 2147483648, %x * 1e-40) SPC argText(%x - 1, %x * 999999) SPC argText(%x * 1e6, %x * -999999999) SPC argText(%x / 3, 16777217 * %x));"
      "  echo(argNumbers(%x - 0.9) SPC argNumbers(%x * 1e10) SPC argNumbers(%x * 2147483648) SPC argNumbers(%z * -1) SPC argNumbers(%x + 16777216));"
      "  echo(argNumbers(%x / 0) SPC argNumbers(%z / 0) SPC argNumbers(%x * 1e-40) SPC argNumbers(%x / 3) SPC argNumbers(%x * 1000000000));"
      "  echo(argCompare(%z * -1, %z) SPC argCompare(%x - 1, 0) SPC argCompare(%x * 1, \"1\") SPC argCompare(%x / 0, %z / 0) SPC argCompare(%x * 1e10, 1e10));"
      "  echo(argShow(%x - 0.9) SPC argShow(%z * -1) SPC argShow(%x * 1e10) SPC argShow(%x + 16777216) SPC argShow(%x * 1e-40) SPC argShow(%x + 41));"
      "  echo(strlen(%x * 1e10) SPC getSubStr(%x / 3, 1, 3) SPC strlen(%z * -1) SPC mAbs(%x - 3) SPC firstWord(%x * 2147483648) SPC strlen(%x + 99));"
      "  echo(call(\"argText\", %x - 0.9, %x + 1) SPC call(\"argNumbers\", %x * 1e10) SPC eval(\"return argText(\" @ (%x - 0.9) @ \", \" @ (%x + 1) @ \");\"));"
      "  echo((%x - 1) @ argText(%x + 1, %x + 2) @ (%x * 1e10) SPC argText(argText(%x - 1, %x / 3), argNumbers(%x + 2)));"
      "  trace(1); argText(%x - 0.9, %x + 1); argText(%z * -1, %x * 2147483648); argShow(%x - 1); trace(0); }"
      "argKinds(1, 0); argKinds(2.5, \"\"); argKinds(\"12abc\", -0); argKinds(-1e-39, 1);"
      "function argVars() { %int = 7; %neg = -999999999; %big = 2000000000; %fr = 0.25; %txt = \"12abc\"; %itxt = \"42\"; %zero = \"-0\"; %lead = \"007\";"
      "  %g = 1e10; $argGlobal = 5; %f = 1 / 3; %i = %int + 0;"
      "  echo(argText(%int, %neg) SPC argText(%big, %fr) SPC argText(%txt, %itxt) SPC argText(%zero, %lead) SPC argText(%g, $argGlobal) SPC argText(%f, %unset));"
      "  echo(argNumbers(%int) SPC argNumbers(%big) SPC argNumbers(%txt) SPC argNumbers(%zero) SPC argNumbers(%lead) SPC argNumbers(%unset) SPC argNumbers(%i));"
      "  echo(argCompare(%int, \"7\") SPC argCompare(%zero, 0) SPC argCompare(%lead, 7) SPC argCompare(%itxt, 42) SPC argCompare(%i, %int));"
      "  echo(argShow(%int) SPC argShow(%neg) SPC argShow(%big) SPC argShow(%lead) SPC argShow(%unset) SPC strlen(%neg) SPC getSubStr(%big, 2, 3));"
      "  echo(call(\"argText\", %int, %neg) SPC eval(\"return argText(%int, %txt);\") SPC argText(argText(%int, %neg), %big));"
      "  trace(1); argText(%int, %neg); argNumbers(%lead); trace(0); }"
      "argVars();"
      "function argConsts() { echo(argText(\"1\", \"-1\") SPC argText(\"0\", \"-0\") SPC argText(\"007\", \"+5\") SPC argText(\" 5\", \"123456789\"));"
      "  echo(argText(\"1234567890\", \"-123456789\") SPC argText(\"abc\", \"\") SPC argText(\"1e3\", \"0x10\") SPC argText(\"5 \", \"05\"));"
      "  echo(argNumbers(\"1\") SPC argNumbers(\"-0\") SPC argNumbers(\"1234567890\") SPC argNumbers(\"1e3\") SPC argNumbers(\"007\"));"
      "  echo(argCompare(\"0\", 0) SPC argCompare(\"-0\", \"-0\") SPC argCompare(\"1\", \"1.0\") SPC argShow(\"99\") SPC strlen(\"123456789\") SPC mAbs(\"-5\"));"
      "  echo(call(\"argText\", \"3\", \"x\") SPC eval(\"return argText(\\\"4\\\", 5);\") SPC argText(argText(\"1\", \"2\"), \"3\"));"
      "  trace(1); argText(\"1\", \"-0\"); argShow(\"12\"); trace(0); }"
      "argConsts();"
      "function ArgTarget::add(%this, %v) { %this.t = %this.t + %v; return %this.t SPC %this SPC (%this == %this.getId()); }"
      "function argMethods() { %o = new ScriptObject() { class = ArgTarget; t = 0; }; %id = %o.getId(); %n = %id * 1; %s = %id @ \"\";"
      "  echo(%o.add(1) SPC %o.add(\"2\") SPC %o.add(%id - %id + 0.5) SPC %n.add(\"-0\") SPC %s.add(1) SPC %o.add(\"1e3\"));"
      "  %neg = -1; %neg.add(1); %zero = 0; %zero.add(2); %big = 2000000000; %big.add(3); %o.delete(); %id.add(4); %n.add(5); }"
      "argMethods();",
      // a call's only argument, a number from a variable and a constant,
      // right before the call (its frame laid out by the call): whole and not,
      // to script and engine functions, with every kind of current string
      // below the frame (a short text, one longer than the frame's gap, a
      // field's unwritten number, a popped frame's), returned by a callee
      // that sets no text, read by eval, traced, at the depth limit
      "function oneArg(%a) { return %a SPC (%a + 1) SPC strlen(%a) SPC (%a $= \"4\"); } function oneNoText(%a) { %k = 1; }"
      "function oneEval(%a) { return eval(\"return %a * 2;\"); } function oneNested(%a) { return oneArg(%a + 1) @ \"|\" @ oneArg(%a / 2); }"
      "function oneBelow(%x, %o) { %q = \"short\"; oneNoText(%x - 1); %r = \"[\" @ oneLeft(%x) @ \"]\"; %o.v = 6 * 7; oneNoText(%x + 1);"
      "  %r = %r @ oneField(%o, %x); %q = $long; oneNoText(%x * 2); return %r; }"
      "function oneLeft(%x) { %q = \"ab\" @ %x; oneNoText(%x - 1); return; } function oneField(%o, %x) { %o.v = %x * 3; oneNoText(%x - 1); return; }"
      "function oneLong(%x) { %q = $long; oneNoText(%x - 1); return; } function onePopped(%x) { oneNoText(%x - 1); oneNoText(%x - 2); return; }"
      "function oneKinds(%x) { echo(oneArg(%x - 1) SPC oneArg(%x * 2) SPC oneArg(%x / 3) SPC oneArg(%x - 0.5) SPC oneArg(%x * 1e9) SPC oneArg(%x * -1));"
      "  echo(strlen(%x - 1) SPC mAbs(%x - 10) SPC mFloor(%x / 3) SPC getWord(\"a b c d e f\", %x - 3) SPC oneEval(%x + 1) SPC oneNested(%x - 1));"
      "  %o = new ScriptObject() { v = 1; }; echo(oneBelow(%x, %o) SPC %o.v); echo(\"[\" @ oneLeft(%x) @ \"][\" @ oneField(%o, %x) @ \"][\" @ strlen(oneLong(%x))"
      "    @ \"][\" @ onePopped(%x) @ \"]\" SPC (oneField(%o, %x) + 1) SPC (onePopped(%x) + 1)); %o.delete(); }"
      "$long = \"\"; for (%i = 0; %i < 70; %i++) $long = $long @ \"0123456789\";"
      "oneKinds(5); oneKinds(0); oneKinds(\"12abc\"); oneKinds(\"\"); oneKinds(0.5); oneKinds(-1e-30); oneKinds(1e6);"
      "trace(1); echo(oneArg(4 - 1)); %t = 7; oneKinds(%t); trace(0);"
      "function oneDeep(%n) { $oneDeepest = %n; return oneDeep(%n + 1); } echo(oneDeep(0)); echo($oneDeepest);",
      // method calls on objects by name, id and id text; through a parent
      // namespace and a package activated between calls; %this reassigned,
      // the object renamed, given another class field or deleted inside its
      // own method; results that are numbers read as texts and texts read
      // as numbers; too few and too many arguments; traced
      "function GuardBase::who(%this) { return \"base\" @ %this.v; } function GuardKid::who(%this) { return \"kid\" @ Parent::who(%this); }"
      "function GuardKid::num(%this, %k) { return %this.v * %k; } function GuardKid::text(%this) { return %this.v @ \"abc\"; }"
      "function GuardKid::self(%this) { return %this; } function GuardKid::pack(%this) { activatePackage(GuardPack); return %this.who(); }"
      "function GuardKid::swap(%this, %other) { %first = %this.v; %this = %other; return %first SPC %this.v SPC %this.who() SPC %this.num(2); }"
      "function GuardKid::gone(%this) { %this.delete(); return %this.v @ \"|\" @ %this.who() @ \"|\" @ isObject(%this); }"
      "function GuardKid::rename(%this, %name) { %this.setName(%name); %this.class = GuardBase; return %this.getName() SPC %this.who(); }"
      "package GuardPack { function GuardKid::who(%this) { return \"packed\" @ Parent::who(%this); } };"
      "function methodGuards() { %a = new ScriptObject(GuardNamed) { class = GuardKid; superClass = GuardBase; v = 3; };"
      "  %b = new ScriptObject() { class = GuardKid; superClass = GuardBase; v = 5; }; %n = %a + 0; %t = %a @ \"\"; %s = \"GuardNamed\";"
      "  echo(%a.who() SPC GuardNamed.who() SPC %s.who() SPC %n.who() SPC %t.who() SPC GuardKid::who(%b));"
      "  echo(%a.num(2) @ \"x\" SPC (%a.text() + 1) SPC (%a.num(1.5) @ \"\") SPC %a.text() * 2 SPC strlen(%a.num(4)) SPC (%a.num(2) $= \"6\"));"
      "  %self = %a.self(); echo(%self.who() SPC %self.num(%b.num(1)) SPC (%a.self() == %a));"
      "  echo(%a.swap(%b) SPC %a.v SPC %b.v SPC %a.who());"
      "  for (%i = 0; %i < 3; %i++) { echo(%b.who() SPC %a.num(%i)); if (%i == 1) echo(%b.pack()); } deactivatePackage(GuardPack); echo(%b.who());"
      "  echo(%a.rename(GuardRenamed) SPC GuardRenamed.who() SPC isObject(GuardNamed) SPC %a.who());"
      "  %id = %b.getId(); echo(%b.gone()); echo(%id.who() @ \"|\" @ %b.num(1)); %e = \"\"; %e.who(); %z = 0; %z.who(); %m = -5; %m.who();"
      "  %a.num(); echo(%a.num(7, 8)); trace(1); echo(%a.who() SPC %a.num(3)); trace(0); %a.delete(); }"
      "methodGuards();",
      // a call's first arguments that are whole numbers (variables, constants,
      // numbers from a variable and a constant) waiting for the call's pop,
      // up to more than wait at once, and followed by ones that cannot wait
      // (a text, a fraction, an expression); to script functions, methods
      // (the object among them) and engine functions
      "function manyTo(%a, %b, %c, %d, %e, %f) { return %a SPC %b SPC %c SPC %d SPC %e SPC %f SPC (%a + %b) SPC strlen(%a @ %c); }"
      "function ManyObj::m(%this, %x, %y) { %this.t = %this.t + %x; return %this.t SPC %x SPC %y SPC (%this == %this.getId()); }"
      "function many(%i, %t) { %j = %i * 2; %big = 2000000000; %o = new ScriptObject() { class = ManyObj; t = 0; }; %id = %o.getId();"
      "  echo(manyTo(%i, %j) SPC manyTo(%i, 1, %j - 1) SPC manyTo(%i, \"2\", %i + 1, %j) SPC manyTo(1, 2, 3, 4, 5) SPC manyTo(%i, %j, %i, %j, %i, %j));"
      "  echo(manyTo(%i, %t) SPC manyTo(%t, %i) SPC manyTo(%i, \"x\", %j) SPC manyTo(%i, %j / 4, %j) SPC manyTo(%i, %i * %j, %j) SPC manyTo(%big, %i));"
      "  echo(manyTo(%i, \"007\", \"-0\") SPC manyTo(%i - 1, %i * 1e9, 5) SPC manyTo(\"1\", %unset, %i) SPC manyTo(%i, %j, 1e3, %i));"
      "  echo(%o.m(1) SPC %o.m(%i, 2) SPC %o.m(\"3\", %j - 1) SPC %o.m(%t, 1) SPC %o.m(%i / 4) SPC %id.m(1, %j) SPC (%id + 0).m(2));"
      "  echo(getSubStr(\"abcdefgh\", 1, 3) SPC getSubStr(\"abcdefgh\", %i, %j - %i) SPC mAbs(-3) SPC strlen(12345) SPC getWord(\"a b c\", %i - %i));"
      "  trace(1); manyTo(%i, 1, %j - 1); %o.m(1, 2); trace(0); %o.delete(); %id.m(1); echo(%id.m(2, 3) @ \"|\"); }"
      "many(3, \"t\"); many(0, 7); many(-2, \"\"); many(0.5, 1); many(\"12abc\", 2); many(999999999, 1);",
      // calls whose arguments all waited as numbers, taken by the callee's
      // parameters without their texts: fewer parameters than arguments and
      // more, none, a global parameter; right before an engine function
      // whose frame holds texts and numbers; through call() and eval; to a
      // method; traced, with trace turned on and off inside the callee
      "function lzTwo(%a, %b) { return %a SPC %b; } function lzOne(%a) { return %a; } function lzNone() { return \"none\"; }"
      "function lzGlobal(%a, $lzG, %c) { return %a SPC $lzG SPC %c; } function LzObj::m(%this, %a, %b) { return (%this == %this.getId()) SPC %a SPC %b; }"
      "function lzTrace(%a, %b) { trace(!$lzTraced); return %a SPC lzOne(%b) SPC getSubStr(\"abcdef\", %a, %b); }"
      "function lazyArgv(%x) { $lzG = \"g\";"
      "  echo(lzTwo(%x, %x + 1) SPC getSubStr(\"abcdefgh\", %x, 2) SPC lzOne(%x - 1, %x + 1, 7) SPC lzNone(%x, 1) SPC lzTwo(%x) SPC $lzG);"
      "  echo(lzGlobal(%x - 1, %x, %x + 1) SPC $lzG SPC lzGlobal(%x) SPC $lzG SPC getWord(\"a b c d e\", %x - 1) SPC mAbs(%x - 9));"
      "  echo(lzOne(%x) @ getSubStr(\"abcdefgh\", 1, %x) @ lzTwo(1, 2) @ strlen(lzOne(%x * 1000)) @ lzTwo(%x, \"t\") @ lzTwo(%x, 0.5));"
      "  echo(call(\"lzTwo\", %x, 2) SPC lzTwo(call(\"lzOne\", %x + 1), 3) SPC eval(\"return lzTwo(\" @ %x @ \", 4);\"));"
      "  %o = new ScriptObject() { class = LzObj; }; echo(%o.m(%x, 1) SPC %o.m(%x) SPC %o.m(1, 2, 3) SPC lzOne(%o.m(%x, %x)) SPC getSubStr(\"abc\", 1, %x)); %o.delete();"
      "  $lzTraced = 0; echo(lzTrace(%x, 2) SPC lzTrace(1, %x)); trace(1); $lzTraced = 1; lzTwo(%x, %x - 1); lzOne(%x, 9); echo(lzTrace(%x, 1)); trace(0); }"
      "lazyArgv(1); lazyArgv(4); lazyArgv(-3); lazyArgv(0);",
      // a call's first argument computed after its frame opened (`f(%a * %b)`),
      // a whole number, waiting for the call's pop with the numbers after it:
      // alone, before numbers, texts and fractions; from nested calls, eval
      // and negation; to script functions, engine functions and methods (the
      // object computed too); below the frame a short text, a long one, a
      // field's unwritten number, a popped frame's number; traced; at the
      // depth limit
      "function cfShow(%a, %b, %c) { return %a SPC %b SPC %c SPC (%a + 1) SPC strlen(%a); } function cfOne(%x) { return %x * 2; }"
      "function CfObj::m(%this, %a, %b) { return (%this == %this.getId()) SPC %a SPC %b; } function cfNoText(%a) { %k = 1; }"
      "function cfLeft(%x) { %q = \"ab\" @ %x; cfNoText(%x * %x); return; } function cfLong(%x) { %q = $cfLong; cfNoText(%x * %x); return; }"
      "function cfPopped(%x) { cfNoText(%x - 1); cfNoText(%x * %x); return; } function cfField(%o, %x) { %o.v = %x * 3; cfNoText(%x * %x); return; }"
      "function computedFirst(%x, %y) {"
      "  echo(cfShow(%x * %y) SPC cfShow(%x * %y, %x) SPC cfShow(%x * %y, 2, %y - 1) SPC cfShow(%x * %y, \"t\", 3) SPC cfShow(%x * %y, %x / 4) SPC cfShow(%x / %y, 1));"
      "  echo(cfShow(cfOne(%x) + 1, %y) SPC cfShow(cfOne(%x) * cfOne(%y)) SPC cfShow(-%x) SPC cfShow(%x * 1e9, %y) SPC cfShow((%x + %y) * 2, (%x - %y) * 3));"
      "  echo(strlen(%x * %y) SPC mAbs(%x * -%y) SPC getWord(\"a b c d e f\", %x * %y - %x * %y) SPC getSubStr(\"abcdefgh\", %x * 1, %y * 1));"
      "  %o = new ScriptObject() { class = CfObj; v = 1; }; echo(%o.m(%x * %y, %x) SPC (%o + 0).m(1) SPC (%o * 1).m(%x * %y) SPC (%x * 0 - 1).m(2));"
      "  echo(\"[\" @ cfLeft(%x) @ \"][\" @ cfField(%o, %x) @ \"][\" @ strlen(cfLong(%x)) @ \"][\" @ cfPopped(%x) @ \"]\" SPC %o.v);"
      "  echo(eval(\"return cfShow(\" @ %x @ \" * \" @ %y @ \");\") SPC call(\"cfShow\", %x * %y, 2) SPC cfShow(eval(\"return 3;\") * %x));"
      "  trace(1); cfShow(%x * %y, %x); %o.m(%x * 2); echo(cfShow(%x * %y)); trace(0); %o.delete(); }"
      "$cfLong = \"\"; for (%i = 0; %i < 70; %i++) $cfLong = $cfLong @ \"0123456789\";"
      "computedFirst(3, 4); computedFirst(0, 7); computedFirst(-2, 0.5); computedFirst(\"12abc\", 2); computedFirst(1e5, 1e5); computedFirst(0.25, 8);"
      "function cfDeep(%n, %m) { $cfDeepest = %n; return cfDeep(%n * %m + 1, %m); } echo(cfDeep(0, 1)); echo($cfDeepest);",
      // a call's first argument that is an integer kept as the current
      // string (a field, a call's result), waiting for the call's pop:
      // fields holding integers, texts, "12abc", 2e9, nothing; results of
      // script and engine functions; before numbers and texts; to script
      // functions, engine functions and methods (the object from a field);
      // traced; at the top level, which runs its plain code
      "function pfShow(%a, %b, %c) { return %a SPC %b SPC %c SPC (%a + 1) SPC strlen(%a); } function pfNum(%x) { return %x * 2; }"
      "function PfObj::m(%this, %a) { return (%this == %this.getId()) SPC %a SPC %this.x; } function pfText(%x) { return %x @ \"t\"; }"
      "function pushedFirst(%o) {"
      "  echo(pfShow(%o.x) SPC pfShow(%o.x, 1) SPC pfShow(%o.x, 2, 3) SPC pfShow(%o.x, \"t\") SPC pfShow(%o.t) SPC pfShow(%o.big, 1) SPC pfShow(%o.none, 1));"
      "  echo(pfShow(pfNum(%o.x), 4) SPC pfShow(pfNum(pfNum(%o.x))) SPC pfShow(pfText(%o.x), 1) SPC pfShow(strlen(%o.t), 5) SPC pfShow(getWordCount(\"a b c\"), 6));"
      "  echo(pfShow(%o.x, %o.t, pfNum(2)) SPC pfShow(pfNum(%o.x), %o.x @ \"s\") SPC pfShow(%o.x, %o.x + 1, %o.x) SPC pfShow(pfNum(1), -%o.x));"
      "  echo(strlen(%o.x) SPC mAbs(%o.x) SPC getSubStr(\"abcdefgh\", %o.x, 2) SPC getWord(\"a b c d e f g h\", pfNum(%o.x)));"
      "  echo(%o.child.m(%o.x) SPC %o.child.m(pfNum(1)) SPC %o.x.m(1) SPC call(\"pfShow\", %o.x, 2) SPC eval(\"return pfShow(%o.x);\"));"
      "  trace(1); pfShow(%o.x, 1); pfShow(pfNum(%o.x)); %o.child.m(%o.x); trace(0); }"
      "function pfRun(%x, %t) { %c = new ScriptObject() { class = PfObj; x = 9; }; %o = new ScriptObject() { x = %x; t = %t; big = 2000000000; child = %c; };"
      "  pushedFirst(%o); %o.x = -%x; pushedFirst(%o); %c.delete(); %o.delete(); }"
      "pfRun(3, \"12abc\"); pfRun(0, \"\"); pfRun(2.5, 7); pfRun(999999999, \"x\");"
      "$pf = new ScriptObject() { x = 4; }; echo(pfShow($pf.x, 1) SPC pfShow(pfNum($pf.x))); $pf.delete();",
      // x = (y + e) % k on locals: y an integer inside and outside its
      // float's exact range (negative ones have the float of their unsigned
      // form), a fraction, a text, unassigned, the same variable as x or
      // not; e whole, a fraction, negative, past 32 bits, not a number,
      // infinite, -0; k 0, -1, negative, from a variable; x unassigned or a
      // text; locals past the slots and made by eval; the results read as
      // texts, integers and floats; and the for loop's step on locals of
      // every kind (an integer counter, a text bound, an unassigned one)
      "$Con::warnUndefinedVariables = 1;"
      "function sumRemainders(%n) {"
      "  %s = 0; for (%i = 0; %i < %n; %i++) %s = (%s + %i * 3) % 7; echo(%s SPC %i);"
      "  %nan = %n / 0 - %n / 0; %inf = %n / 0; %mz = -0; %big = 2147483648; %low = -2147483648; %far = 1e10;"
      "  %ys = \"0 1 -1 -5 16777215 16777216 16777217 2147483647 -2147483648 2.5 -2.5 12abc x\";"
      "  for (%yi = 0; %yi < getWordCount(%ys); %yi++) { %y = getWord(%ys, %yi);"
      "    for (%kind = 0; %kind < 3; %kind++) { %line = %y @ \" \" @ %kind @ \":\";"
      "    %es = \"3 0.5 -0.5 -7 big low far nan inf mz\";"
      "    for (%ei = 0; %ei < getWordCount(%es); %ei++) { %e = getWord(%es, %ei);"
      "      if (%kind == 0) %a = %y | 0; else if (%kind == 1) %a = %y * 1; else %a = %y; %d = %e; if (%e $= \"big\") %d = %big; else if (%e $= \"low\") %d = %low; else if (%e $= \"far\") %d = %far;"
      "      else if (%e $= \"nan\") %d = %nan; else if (%e $= \"inf\") %d = %inf; else if (%e $= \"mz\") %d = %mz; else %d = %d * 1;"
      "      %r1 = (%a + %d) % 1000003; %r2 = (%a + %d) % 0; %r3 = (%a + %d) % -1; %r4 = (%a + %d) % %n; %m = -3; %r5 = (%a + %d) % %m;"
      "      %a = (%a + %d) % 97;"
      "      %line = %line SPC %r1 @ \"/\" @ %r2 @ \"/\" @ %r3 @ \"/\" @ %r4 @ \"/\" @ %r5 @ \"/\" @ %a @ \"/\" @ (%a + 0.5) @ \"/\" @ (%a | 0);"
      "    }"
      "    echo(%line); }"
      "  }"
      "  return %s; }"
      "function remainderKinds(%n, %t) {"
      "  %x = \"text\"; %x = (%x + 2) % 5; %fresh = (%unset + 2) % 5; %unset2 = (%unset2 + 1) % 3;"
      "  %t = (%t + 1) % 4; echo(%x SPC %fresh SPC %unset2 SPC %t);"
      "  eval(\"%made = 40;\"); %made = (%made + %n) % 9; %p = 1; for (%q = 0; %q < 3; %q++) { %p = (%p + %q) % 5; eval(\"%p = %p @ 1;\"); }"
      "  echo(%made SPC %p SPC %q);"
      "  for (%c = 0; %c < \"3x\"; %c++) %cc = (%cc + 1) % 100; for (%c2 = %c2; %c2 <= %n; %c2++) %cc = (%cc + %c2) % 100;"
      "  for (%k = 16777213; %k < 16777216; %k++) %kk = (%kk + %k) % 1000; echo(%cc SPC %c SPC %c2 SPC %k SPC %kk); }"
      "function manyLocals(%n) { %l0 = 0; %l1 = 1; %l2 = 2; %l3 = 3; %l4 = 4; %l5 = 5; %l6 = 6; %l7 = 7; %l8 = 8; %l9 = 9;"
      "  %l10 = 0; %l11 = 1; %l12 = 2; %l13 = 3; %l14 = 4; %l15 = 5; %l16 = 6; %l17 = 7; %l18 = 8; %l19 = 9;"
      "  %l20 = 0; %l21 = 1; %l22 = 2; %l23 = 3; %l24 = 4; %l25 = 5; %l26 = 6; %l27 = 7; %l28 = 8; %l29 = 9;"
      "  for (%past = 0; %past < %n; %past++) %beyond = (%beyond + %past * 5) % 11;"
      "  return %beyond SPC %past SPC %l29; }"
      "echo(sumRemainders(6)); remainderKinds(6, \"12abc\"); remainderKinds(\"2\", 3.5);"
      "echo(manyLocals(9));"
      "$Con::warnUndefinedVariables = 0;",
      // a result computed from the two floats on top and returned (return
      // f(a) op g(b)): whole, fractional, -0, large, infinite and NaN
      // results, read as texts, integers and floats, dropped, traced
      "function opHalf(%x) { return %x / 2; }"
      "function opAdd(%a, %b) { return opHalf(%a) + opHalf(%b); } function opSub(%a, %b) { return opHalf(%a) - opHalf(%b); }"
      "function opMul(%a, %b) { return opHalf(%a) * opHalf(%b); } function opDiv(%a, %b) { return opHalf(%a) / opHalf(%b); }"
      "function opAll(%a, %b) { return opAdd(%a, %b) SPC opSub(%a, %b) SPC opMul(%a, %b) SPC opDiv(%a, %b) SPC"
      "  (opAdd(%a, %b) + 1) SPC (opSub(%a, %b) | 0) SPC (opMul(%a, %b) * 1.5) SPC strlen(opDiv(%a, %b)); }"
      "function opFib(%n) { if (%n < 2) return %n; return opFib(%n - 1) + opFib(%n - 2); }"
      "$ops = \"4 2 3 -3 0 5 1e7 2e9 x 0.1\";"
      "for ($i = 0; $i < getWordCount($ops); $i++) for ($j = 0; $j < getWordCount($ops); $j++)"
      "  echo(opAll(getWord($ops, $i), getWord($ops, $j)));"
      "opAdd(1, 2); echo(opFib(12) SPC opFib(12) / 7); trace(1); echo(opDiv(3, 0)); echo(opFib(3)); trace(0);",
   };

   // Scripts of several evaluations (separated by lines "//next"); after
   // each the interpreter's depths and selections are printed, so a stop
   // that unwinds wrongly shows in the next evaluation.
   const char *const SequenceScripts[] = {
      "function deepCall(%n) { $deepest = %n; %t = %n @ \"t\"; return deepCall(%n + 1) @ %t; } echo(deepCall(0));\n//next\n"
      "echo($deepest); echo(deepCall(1000)); echo($deepest);\n//next\n"
      "function deepEngine(%n) { $deepest = %n; return call(\"deepEngine\", %n + 1); } echo(deepEngine(0));\n//next\n"
      "echo($deepest); function NestDeep::m(%this, %n) { $deepest = %n; return %this.m(%n + 1); }"
      "function NestDeep::ok(%this) { return %this.getId() - %this; }"
      "$nd = new ScriptObject() { class = NestDeep; }; echo($nd.m(0));\n//next\necho($deepest); echo($nd.ok());",
      "function Spinner::spin(%this, %n) { if (%n > 0) return %this.spin(%n - 1) + 1; for (%i = 0; 1; %i++) %j = %i; }"
      "function spinIn(%n) { %o = new ScriptObject() { class = Spinner; }; $spun = %o; return %o.spin(%n) @ \"x\"; }"
      "echo(spinIn(20));\n//next\necho(isObject($spun)); echo(spinIn(0));\n//next\n"
      "function makeIn() { return new ScriptObject(Made) { v = spinIn(5); }; } echo(makeIn());\n//next\n"
      "echo(isObject(Made)); echo(\"done\");",
      // for loops of every test shape after their step: variables and
      // constants as bounds, steps of every sign and size, texts, globals,
      // unassigned variables and locals made or changed by eval in the loop,
      // a step that 32 bits cannot take; remainders stored in variables
      "$Con::warnUndefinedVariables = 1;"
      "function loopShapes(%n, %t) { %c = 0;"
      "  for (%i = 0; %i < %n; %i++) %c++; for (%i = %n; %i > 0; %i += -1.5) %c = %c + %i;"
      "  for (%i = 0; %i <= %n; %i += 2) %c = %c + %i; for (%i = 0; %i >= -3; %i += -1) %c++;"
      "  for (%i = 0; %i != 3; %i++) %c++; for (%i = 0.5; %i == 0.5; %i++) %c++; for (%i = 1; %i == %one; %i++) %c++;"
      "  for (%i = 0; %i < 4; %i++) %c = %c + 0.25; for (%i = 0; %i > -4; %i += -1) %c++; for (%i = 10; %i >= 8; %i += -1) %c++;"
      "  for (%i = 0; %i < $loopBound; %i++) %c++; for (%t = %t; %t < 15; %t++) %c++; for (%u = %u; %u < 2; %u++) %c++;"
      "  %e = (%n | 0) & 7; for (%i = 0; %i != %e; %i++) %c++; for (%i = 0; %i <= %e; %i++) %c++; for (%i = 9; %i >= %e; %i += -2) %c++;"
      "  %lim = 2; for (%i = 0; %i < %lim; %i++) { if (%i == 1) eval(\"%lim = 4;\"); %c++; }"
      "  eval(\"%made = 2;\"); for (%i = 0; %i < %made; %i++) { %c++; eval(\"echo(%i SPC %made);\"); }"
      "  for (%k = 2147483646; %k < 2147483650.0; %k++) { %kc++; if (%kc > 50) break; } for (%k = 0; %k < 0.1000000001; %k += 0.1) %kc++; %b = 0.1; for (%k = 0; %k < %b; %k += 0.1) %kc++;"
      "  for (%j = 0; %j < 3; %j++) { %m = (%n * %j + 0.5) % 3; %z = (%n / 0) % 3; %w = (%n * -1e12) % 1000; %v = %j % %j;"
      "    %q = (%n * 7) % -1; echo(%m SPC %z SPC %w SPC %v SPC %q); }"
      "  echo(%c SPC %i SPC %t SPC %u SPC %k SPC %e SPC %kc); return %c; }"
      "$loopBound = 3; echo(loopShapes(4, \"12abc\")); echo(loopShapes(2.5, 7)); echo(loopShapes(\"x\")); echo(loopShapes(-2147483648, 14.5));"
      "$Con::warnUndefinedVariables = 0;",
      // the step limit stopping a loop whose step and test are one run
      "function spinStep() { for (%i = 0; %i < 1e9; %i++) %j = %i % 5; } spinStep(); echo(\"never\");",
      // a function that sets no text returns what the string stack holds
      // after its caller's join, stored at the top level and in globals
      "function setsNoText(%a) { %k = 1; } function leftText(%o) { %q = \"ab\" @ %o; setsNoText(); return; }"
      "%r = leftText(77); echo(\"[\" @ %r @ \"|\" @ strlen(%r) @ \"]\"); $r = leftText(\"xy\"); echo($r @ \"|\" @ strlen($r));"
      "echo(leftText(7)); echo(strlen(leftText(77)));",
   };

   // Scripts that ask for the frames of running functions by name and by
   // position (eval in a frame, arrays and names made from texts, locals set
   // by the engine, back traces, the debugger's frame view, trace lines,
   // warnings of unassigned variables), at every depth and while the frames
   // of the calls around them have been asked for or not.
   const char *const FrameScripts[] = {
      // eval reading and creating the locals of every frame from the
      // innermost one (the last selectors reach the top level, then none);
      // the frames' own reads of them afterwards
      R"cs(function evalDepth(%n, %top) {
         %mine = %n * 10;
         if (%n < %top) %r = evalDepth(%n + 1, %top);
         else for (%d = 0; %d <= %top + 2; %d++) {
            echo(%d @ ": " @ diffEvalInFrame(%d, "return %mine SPC %made SPC %n;"));
            diffEvalInFrame(%d, "%made = " @ %d @ "; %mine++; %n = %n @ \"e\";");
         }
         return %mine SPC %made SPC %n SPC %r;
      }
      %mine = "top"; echo(evalDepth(0, 3)); echo(%mine SPC %made);
      function again(%n, %s) { %x = %n * 2; if (%n > 0) return again(%n - 1, %s @ %n) @ %x; diffShowFrames(); return %x; }
      echo(again(3, "s")); echo(evalDepth(1, 1));)cs",
      // the first frame asked for at each depth in turn, by a shared frame
      // made while deeper frames exist, and by code run in that frame that
      // calls functions of its own
      R"cs(function shared(%n, %at) {
         %v = "v" @ %n;
         if (%n > 0) return shared(%n - 1, %at) @ "<" @ %v;
         %seen = diffEvalInFrame(%at, "%w = %v @ \"w\"; return %v SPC showFromEval(%v);");
         diffShowFrames();
         return %seen;
      }
      function showFromEval(%p) { %inner = %p; diffShowFrames(); return %inner @ "!"; }
      for (%k = 0; %k < 5; %k++) echo(shared(3, %k));)cs",
      // arrays of a recursive function: an index made a name in frames
      // asked for by name deepest first, then outer ones; names made by eval
      R"cs($Con::warnUndefinedVariables = 1;
      function arrays(%n) {
         %here = %n;
         if (%n > 0) %below = arrays(%n - 1);
         %a[%n] = %n * 2; %s = "";
         for (%i = 0; %i <= 3; %i++) %s = %s @ %a[%i] @ ",";
         eval("%b" @ %n @ " = %here;");
         echo(%n @ ":" @ %s @ %b0 @ %b1 @ %b2 @ %here);
         return %s @ %below;
      }
      echo(arrays(3));
      function deepArray(%n) { %here = %n; if (%n > 0) return deepArray(%n - 1) SPC %here @ %a[0];
         %a[%n] = "deep"; return %a0 @ %a[0] @ %here; }
      echo(deepArray(4)); $Con::warnUndefinedVariables = 0;)cs",
      // back traces from deep inside functions, methods and packaged ones
      R"cs(function BtObj::m(%this, %n) { %mine = %n; if (%n > 0) return %this.m(%n - 1); backtrace(); return bt2(%mine); }
      function bt2(%x) { backtrace(); return "done" @ %x; }
      package BtPack { function bt2(%x) { backtrace(); return Parent::bt2(%x) @ "!"; } };
      %o = new ScriptObject() { class = BtObj; }; echo(%o.m(3)); activatePackage(BtPack); echo(%o.m(1));
      deactivatePackage(BtPack); echo(bt2(5)); %o.delete();)cs",
      // unassigned locals read with the warning on, in frames made tables
      // before, at and after the read, and parameters never passed
      R"cs($Con::warnUndefinedVariables = 1;
      function undef(%p, %q) {
         echo(%u); %v = %u + 1;
         if (%p > 1) { eval("echo(%w SPC %v);"); echo(%x); %x = 1; }
         echo(%x SPC %q SPC %v);
         if (%p > 0) undef(%p - 1);
         echo(%y @ %q); %y = 2; return %y + %u;
      }
      undef(2); undef(0, 5); echo(undef(3, "q")); $Con::warnUndefinedVariables = 0;)cs",
      // locals set by the engine in the innermost frame (nextToken), with
      // and without the function's own reads of them before
      R"cs(function tokens(%text) {
         %tok = "none";
         while (%text !$= "") { %text = nextToken(%text, "tok", " "); echo(%tok @ "/" @ %rest); }
         %left = nextToken("a b", "rest", " "); echo(%rest SPC %left);
         return %tok;
      }
      function tokensDeep(%n) { if (%n > 0) return tokensDeep(%n - 1) @ %n; return tokens("x y z"); }
      echo(tokensDeep(2));)cs",
      // frames of many slots, deep enough to take their slots from several
      // blocks of the arena, and back: each frame keeps its own variables,
      // shown and evaluated in at the bottom; then into the depth limit
      R"cs(function wide(%n, %stop) {
         %a = %n; %b = %n + 1; %c = %a @ "c"; %d = %b * 2; %e = %n; %f = %e; %g = %f; %h = %g; %i = %h; %j = %i;
         %k = %j; %l = %k; %m = %l; %o = %m; %p = %o; %q = %p; %r = %q; %s = %r; %t = %s; %u = %t; %v = %u;
         if (%n < %stop) %w = wide(%n + 1, %stop);
         else if (%stop < 900) { echo(diffEvalInFrame(250, "return %c SPC %v;")); diffEvalInFrame(100, "%x = 1;"); }
         if (%a != %n || %v != %n || %c !$= (%n @ "c") || %d != (%n + 1) * 2) echo("wrong at " @ %n);
         return %n + %w + %x;
      }
      echo(wide(0, 300)); echo(wide(0, 300)); echo(wide(5, 10)); echo(wide(0, 2000));)cs",
      // a method the engine calls (onAdd) above functions whose frames no one
      // asked for, the innermost of them having made no call yet
      R"cs(function FrameObj::onAdd(%this) { %seen = %this.v; backtrace(); diffShowFrames(); }
      function makes(%n) { %mine = %n; if (%n > 0) return makes(%n - 1) @ %mine;
         %o = new ScriptObject() { class = FrameObj; v = %mine; }; %o.delete(); return %mine; }
      function callsFirst(%n) { %x = strlen(%n); return makes(%n) @ %x; }
      echo(callsFirst(2)); echo(makes(1));)cs",
      // trace lines of a recursion, their indentation counting every frame,
      // with frames made tables in the middle of it
      R"cs(function traced(%n) { if (%n == 2) eval("%made = 1;"); if (%n > 0) return traced(%n - 1) + %n; return 0; }
      trace(1); echo(traced(4)); trace(0);)cs",
   };

   std::string describeInterpreter()
   {
      const SimObject *thisObject = gExecState.mThisObject;
      return "state: ints " + std::to_string(Interpreter::intStackDepth()) + " floats " +
             std::to_string(Interpreter::floatStackDepth()) + " depth " + std::to_string(Interpreter::callDepth()) +
             " frames " + std::to_string(gExecState.getFrameCount()) + " this " +
             (thisObject ? std::to_string(thisObject->getId()) : std::string("none")) + "\n";
   }
}

// The debugger's views of the frames, for the guard scripts: the frame
// stack, and an evaluation in the frame `selector` frames out from the
// innermost (0), as the debugger evaluates an expression there.
ConsoleFunction(diffShowFrames, void, 1, 1, "diffShowFrames()")
{
   Con::printNormal("%s", describeFrames().c_str());
}

ConsoleFunction(diffEvalInFrame, const char *, 3, 3, "diffEvalInFrame(selector, script)")
{
   CodeBlock *block = new CodeBlock();
   return block->compileExec(nullptr, argv[2], false, S32(strtol(argv[1], nullptr, 10)));
}

TEST_F(FastPathDifferential, GuardScriptsPrintTheSameBothWays)
{
   for (const char *script : GuardScripts)
      expectSameBothWays(Source::Text, script, script);
}

TEST_F(FastPathDifferential, FramesAskedForByNameOrPositionAreTheSameBothWays)
{
   for (const char *script : FrameScripts)
      expectSameBothWays(Source::Text, script, script);
   // The scripts do reach the frames: frames shown, shared and evaluated in.
   const std::string fast = runOnce(Source::Text, FrameScripts[1], true);
   EXPECT_NE(fast.find("frame 4 ::shared line"), std::string::npos) << fast;
   EXPECT_NE(fast.find(" shared line"), std::string::npos) << fast;
   EXPECT_NE(fast.find("%w=v"), std::string::npos) << fast;
}

TEST_F(FastPathDifferential, EvaluationsStoppedInNestedCallsLeaveTheSameStateBothWays)
{
   for (const char *script : SequenceScripts)
      expectSameBothWays(Source::Sequence, script, script);
   // Each stop is unwound completely: nothing is left on the stacks.
   const std::string fast = runOnce(Source::Sequence, SequenceScripts[0], true);
   EXPECT_NE(fast.find("script calls nested too deeply"), std::string::npos) << fast;
   EXPECT_EQ(fast.find("state: ints 0 floats 0 depth 0 frames 0 this none\n"), fast.find("state:")) << fast;
}

TEST_F(FastPathDifferential, BreakpointsStopAtTheSameLinesBothWays)
{
   const std::string script = "function stepped(%n)\n{\n   %sum = 0;\n   for (%i = 0; %i < %n; %i++)\n"
                              "      %sum = %sum + %i;\n   return %sum;\n}\necho(stepped(3));\n"
                              "%o = new ScriptObject() { x = 2; };\necho(%o.x * 3);\n";
   expectSameBothWays(Source::TextWithBreaks, script, script);
   const std::string both = runOnce(Source::TextWithBreaks, script, true);
   EXPECT_NE(both.find("stopped at 5\n"), std::string::npos) << both;
   // Breakpoints in callees: functions and methods called from functions.
   const std::string nested = "function leaf(%x)\n{\n   return %x + 1;\n}\nfunction BreakObj::m(%this, %x)\n{\n"
                              "   %y = leaf(%x);\n   return leaf(%y) * 2;\n}\n"
                              "%o = new ScriptObject() { class = BreakObj; };\necho(%o.m(1));\necho(leaf(%o.m(2)));\n";
   expectSameBothWays(Source::TextWithBreaks, nested, nested);
   const std::string inCallee = runOnce(Source::TextWithBreaks, nested, true);
   EXPECT_NE(inCallee.find("stopped at 3\n"), std::string::npos) << inCallee;
}

// Breakpoints set after a function has run (and so runs its fused code)
// stop where they would in plain code, and the code runs as before once
// they are gone.
TEST_F(FastPathDifferential, BreakpointsSetAfterTheFirstCallsStopAtTheSameLinesBothWays)
{
   const std::string script = "function looped(%n)\n{\n   %sum = 0;\n   for (%i = 0;\n        %i < %n;\n        %i++)\n"
                              "      %sum = %sum +\n         %i * 2;\n   if (%sum >\n       3)\n      %sum--;\n"
                              "   %x = %sum; %y = %x\n      / 2; return %y;\n}\n"
                              "function outer(%n) { return looped(%n) + looped(\n   %n + 1); }\n"
                              "//calls\necho(outer(2));\necho(looped(4));\n";
   expectSameBothWays(Source::BreaksLater, script, script);
   const std::string fast = runOnce(Source::BreaksLater, script, true);
   EXPECT_NE(fast.find("stopped at 11\n"), std::string::npos) << fast;
   EXPECT_NE(fast.find("stopped at 8\n"), std::string::npos) << fast;
}

// The debugger's frame list at stops in functions whose frames nothing
// else asked for: their calls in progress, as the stops and the calls
// recorded them.
TEST_F(FastPathDifferential, FramesAtBreakpointsAreTheSameBothWays)
{
   const std::string script = "function leaf(%x)\n{\n   return %x + 1;\n}\nfunction middle(%n)\n{\n"
                              "   return leaf(%n) +\n      leaf(%n * 2);\n}\nfunction top(%n)\n{\n"
                              "   if (%n > 0)\n      return top(%n - 1) + middle(%n);\n   return middle(10);\n}\n"
                              "//calls\n$diffBreakShowsFrames = 1; echo(top(2)); $diffBreakShowsFrames = 0;\n";
   expectSameBothWays(Source::BreaksLater, script, script);
   const std::string fast = runOnce(Source::BreaksLater, script, true);
   EXPECT_NE(fast.find("::leaf line 3"), std::string::npos) << fast;
   EXPECT_NE(fast.find("::middle line 8"), std::string::npos) << fast;
}

TEST_F(FastPathDifferential, FuzzCorpusScriptsPrintTheSameBothWays)
{
   const std::string corpus = testData::path("../fuzz/corpus/");
   std::vector<std::string> files = filesIn(corpus + "scriptEval", ".cs");
   const std::vector<std::string> compilerFiles = filesIn(corpus + "scriptCompiler", ".cs");
   files.insert(files.end(), compilerFiles.begin(), compilerFiles.end());
   ASSERT_GE(files.size(), 5u);
   for (const std::string &file : files)
      expectSameBothWays(Source::Text, readFile(file), file);
}

TEST_F(FastPathDifferential, FuzzCorpusCompiledFilesRunTheSameBothWays)
{
   const std::vector<std::string> files = filesIn(testData::path("../fuzz/corpus/compiledRun"), ".bin");
   ASSERT_GE(files.size(), 3u);
   for (const std::string &file : files)
      expectSameBothWays(Source::Compiled, readFile(file), file);
}

// Integer constants pushed onto an all but full integer stack (the plain
// push then stops the evaluation): the same both ways, at each depth around
// the stack's end, and the next evaluation runs as before.
TEST_F(FastPathDifferential, IntegerConstantsPushedOverAFullIntegerStackStopTheSameBothWays)
{
   for (U32 depth : {1020u, 1021u, 1022u, 1023u, 1024u})
   {
      // The right operand first: each 1 waits on the stack for the
      // operations nested on its left, and the innermost pushes two; every
      // push is a constant's.
      std::string script = "function deepInts(%x) { return %x + ";
      for (U32 i = 0; i < depth; i++)
         script += "(";
      script += "1";
      for (U32 i = 0; i < depth; i++)
         script += " | 2)";
      script += "; } echo(deepInts(2));\n//next\necho(deepInts(4) SPC (3 | 4));";
      expectSameBothWays(Source::Sequence, script, "integer stack " + std::to_string(depth));
   }
}

// Numbers waiting for their call's pop when the next argument's push finds
// the float stack all but full (its plain instructions then stop the
// evaluation): the same both ways, and the next evaluation's calls get
// their own arguments.
TEST_F(FastPathDifferential, ArgumentsPushedOverAFullFloatStackStopTheSameBothWays)
{
   for (U32 depth : {1019u, 1020u, 1021u, 1022u})
   {
      std::string script = "function deepTo(%a, %b) { return %a SPC %b; } function deepIn(%o, %x) { return ";
      for (U32 i = 0; i < depth; i++)
         script += "(";
      script += "strlen(deepTo(%o, %x - 1))";
      for (U32 i = 0; i < depth; i++)
         script += ") + 1";
      script += "; } function deepAfter(%o, %x) { return deepTo(%o, %x - 1) SPC deepTo(7, 8); }"
                "echo(deepIn(5, 3));\n//next\necho(deepAfter(5, 3));";
      expectSameBothWays(Source::Sequence, script, "float stack " + std::to_string(depth));
   }
}
