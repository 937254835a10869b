// The remote script debugger: one client at a time connects over TCP, gives
// the password, sets breakpoints in script files, stops running script at a
// breakpoint or statement by statement, reads the call stack, evaluates
// expressions in any frame and receives the console output.
//
// It is off until script opens a port with dbgSetParameters. The protocol is
// plain text and unencrypted; a connected client runs any script it likes
// (EVAL, CEVAL), which is its job, so the password is the only guard: an
// empty password admits nobody. A wrong password makes its address wait
// (LoginThrottle) before its next check: a client from there is held
// unread until the wait ends, and gives way to a client from an address
// that does not wait.
//
// Line protocol (every line ends in LF; CR counts as LF; a 0 byte reads as
// '_'; a line of 2048 bytes without an end disconnects):
//   client: the password, then commands:
//     CEVAL <text>                              run text as a console line (main loop)
//     BRKVARSET <var> <n> <text> | BRKVARCLR <var>   acknowledged, not supported
//     BRKSET <file> <line> <clear> <pass> <cond>   breakpoint (cond is required)
//     BRKCLR <file> <line> | BRKCLRALL
//     BRKNEXT | CONTINUE | STEPIN | STEPOVER | STEPOUT
//     EVAL <tag> <frame> <expression>           frame 0 is the innermost
//     FILELIST | BREAKLIST <file>
//   engine: PASS Connected. | PASS WrongPassword. | COUT <text> | LOAD <file>
//     BRKMOV <file> <asked> <used> | BRKCLR <file> <line>
//     BREAK {<file> <line> <scope>} (innermost first) | RUNNING
//     EVALOUT <tag> <result> | FILELISTOUT <files> | BREAKLISTOUT <file> <n> {<skip> <run>}
//     DBGERR Invalid command! | DBGERR No such file!
//
// While the program is paused at a break the main loop does not run: the
// debugger serves its client from inside the interpreter until it resumes.
#pragma once
#include "console/codeBlock.h"
#include "console/codeInterpreter.h"
#include "console/loginThrottle.h"
#include "platform/platformNet.h"
#include "platform/platformString.h"
#include "platform/types.h"

class TelnetDebugger : public Interpreter::DebugHooks, public CodeBlockListener
{
public:
   enum
   {
      ProtocolVersion = 2,
      PasswordLength = 32,
      MaxCommandSize = 2048,
   };

   enum State
   {
      NotConnected = 0,
      PasswordTry = 1,
      Initialize = 2,
      Connected = 3,
   };

   static void create();
   static void destroy();
   static TelnetDebugger *get();

   void setDebugParameters(S32 port, const char *password, bool waitForClient);
   void process();
   void disconnect();

   S32 getState() const { return mState; }
   LoginThrottle &loginThrottle() { return mThrottle; }

   // Interpreter::DebugHooks
   bool isConnected() override { return mState == Connected; }
   void pushStackFrame() override;
   void popStackFrame() override;
   void executionStopped(CodeBlock *code, U32 lineNumber) override;

   // CodeBlockListener
   void addCodeBlock(CodeBlock *code) override;
   void removeCodeBlock(CodeBlock *code) override;

   /// One line, with its LF, as the client sent it (public for the fuzzer).
   void processLineBuffer(const char *line);
   /// Takes a client socket as if it had just connected (for the fuzzer).
   void adoptClient(NetSocket socket, State state);

   static void processConsoleLine(S32 level, const char *text);

private:
   /// Every change of the connection state goes through here.
   void setState(State state);

   struct Breakpoint
   {
      InternedString fileName;
      CodeBlock *code;
      U32 lineNumber;
      S32 passCount;
      S32 curCount;
      char *testExpression;
      bool clearOnHit;
      Breakpoint *next;
   };

   TelnetDebugger();
   ~TelnetDebugger() override;

   void send(const char *text);
   void sendf(const char *format, ...) CRELIX_PRINTF_FORMAT(2, 3);
   void checkDebugRecv();
   bool passedPassword() const { return mState == Initialize || mState == Connected; }

   void setBreakOnNextStatement(bool enabled);
   void breakProcess();
   void sendBreak();
   void debugBreakNext();
   void debugContinue();
   void debugStepIn();
   void debugStepOver();
   void debugStepOut();

   void addBreakpoint(const char *fileName, S32 line, bool clear, S32 passCount, const char *condition);
   void removeBreakpoint(const char *fileName, S32 line);
   void removeAllBreakpoints();
   Breakpoint **findBreakpoint(InternedString fileName, U32 line);
   void removeBreakpointAt(Breakpoint **link);
   void evaluateExpression(const char *tag, S32 frame, const char *expression);
   void dumpFileList();
   void dumpBreakableList(const char *fileName);

   S32 mDebuggerPort;
   NetSocket mListenSocket;
   NetSocket mClientSocket;
   NetAddress mClientAddress;
   LoginThrottle mThrottle;
   char mDebuggerPassword[PasswordLength + 1];
   S32 mState;
   char mLineBuffer[MaxCommandSize];
   S32 mCurPos;
   bool mWaitForClient;
   Breakpoint *mBreakpoints;
   bool mProgramPaused;
   bool mBreakOnNextStatement;
   S32 mStackPopBreakIndex;

   TelnetDebugger(const TelnetDebugger &) = delete;
   TelnetDebugger &operator=(const TelnetDebugger &) = delete;
};
