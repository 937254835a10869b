/*
 * Serves one remote script debugging client. process accepts the client and lets checkDebugRecv
 * cut its bytes into lines for processLineBuffer, which checks the password and then runs
 * commands. The interpreter calls in from the other side: executionStopped decides whether a stop
 * counts, and breakProcess then holds the script and reads commands itself until one of them, or a
 * lost client, clears mProgramPaused. Breakpoints live in one linked list and are also set in the
 * code blocks; addCodeBlock and removeCodeBlock keep the two in step. mBreakOnNextStatement and
 * mStackPopBreakIndex carry a step across statements and frames.
 */
#include "console/telnetDebugger.h"
#include "console/console.h"
#include "console/consoleRegistration.h"
#include "console/namespace.h"
#include "console/scriptExecState.h"
#include "console/variableTable.h"
#include "core/stringTable.h"
#include "platform/event.h"
#include "platform/gameInterface.h"
#include "platform/platformMemory.h"
#include "platform/platformTime.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
   TelnetDebugger *theDebugger = nullptr;

   // Room for any one field of a command line.
   const U32 FieldBytes = TelnetDebugger::MaxCommandSize + 1;
}

void TelnetDebugger::create()
{
   if (!theDebugger)
      theDebugger = new TelnetDebugger;
}

void TelnetDebugger::destroy()
{
   delete theDebugger;
   theDebugger = nullptr;
}

TelnetDebugger *TelnetDebugger::get()
{
   return theDebugger;
}

TelnetDebugger::TelnetDebugger()
   : mDebuggerPort(-1), mListenSocket(InvalidSocket), mClientSocket(InvalidSocket), mClientAddress(),
     mDebuggerPassword{}, mState(NotConnected), mLineBuffer{}, mCurPos(0), mWaitForClient(false), mBreakpoints(nullptr),
     mProgramPaused(false), mBreakOnNextStatement(false), mStackPopBreakIndex(-1)
{
   // processConsoleLine is static and reaches the debugger through theDebugger, which is still
   // null while this constructor runs, so console lines printed in the meantime are not forwarded.
   Con::addConsumer(processConsoleLine);
   Interpreter::setDebugHooks(this);
   CodeBlock::debugger = this;
   Con::evaluateFormatted("$dbgVersion = %d;", S32(ProtocolVersion));
}

TelnetDebugger::~TelnetDebugger()
{
   Con::removeConsumer(processConsoleLine);
   // Both hooks are withdrawn only if they still point at this object, so that another debugger
   // installed since then keeps its own.
   if (Interpreter::debugHooks() == this)
      Interpreter::setDebugHooks(nullptr);
   if (CodeBlock::debugger == this)
      CodeBlock::debugger = nullptr;
   // Each breakpoint is also set in a code block, so the list is taken down properly instead of
   // just being freed.
   removeAllBreakpoints();
   if (mListenSocket != InvalidSocket)
      Net::closeSocket(mListenSocket);
   if (mClientSocket != InvalidSocket)
      Net::closeSocket(mClientSocket);
}

//------------------------------------------------------------------------------
// Connection

void TelnetDebugger::setDebugParameters(S32 port, const char *password, bool waitForClient)
{
   // The old port closes first, so a call with port 0 or -1 turns listening off. A client that is
   // already connected keeps its connection.
   if (mListenSocket != InvalidSocket)
   {
      Net::closeSocket(mListenSocket);
      mListenSocket = InvalidSocket;
   }
   mDebuggerPort = port;
   if (port != 0 && port != -1)
   {
      mListenSocket = Net::openSocket();
      if (mListenSocket != InvalidSocket)
      {
         Net::bindAddress(mListenSocket, port);
         Net::listen(mListenSocket, 4);
         // process polls accept on every call, so this socket must not block.
         Net::setBlocking(mListenSocket, false);
      }
   }
   // strncpy adds no terminator when it fills all 32 characters, hence the next line. A longer
   // password is kept as its first 32 characters, and the client must then send exactly those.
   // Null becomes the empty password.
   strncpy(mDebuggerPassword, password ? password : "", PasswordLength);
   mDebuggerPassword[PasswordLength] = 0;
   mWaitForClient = waitForClient;

   if (mWaitForClient && mListenSocket != InvalidSocket)
   {
      // With mWaitForClient set, the right password leads only to Initialize. The loop therefore
      // goes on until the client sends CONTINUE or STEPIN, which gives it time to set breakpoints
      // before the calling script runs on.
      while (mState != Connected)
      {
         Platform::sleep(10);
         process();
      }
   }
}

void TelnetDebugger::setState(State state)
{
   // Written before the interpreter is told, so that isConnected already answers for the new
   // state.
   mState = state;
   // Script calls tell the debugger of their frames only while a client is
   // connected.
   Interpreter::debugConnectionChanged();
}

void TelnetDebugger::adoptClient(NetSocket socket, State state)
{
   // Leaves out what process does on accepting: no address is recorded and the blocking mode stays
   // as the caller set it. The line buffer is emptied so that leftover bytes do not join the first
   // line.
   mClientSocket = socket;
   setState(state);
   mCurPos = 0;
}

void TelnetDebugger::process()
{
   if (mListenSocket != InvalidSocket)
   {
      NetAddress address;
      NetSocket socket = Net::accept(mListenSocket, &address);
      if (socket != InvalidSocket)
      {
         // A client held while its address waits gives way to one that may
         // try at once.
         const U32 now = Platform::getRealMilliseconds();
         if (mClientSocket != InvalidSocket && mState == PasswordTry && mThrottle.waitFor(mClientAddress, now) &&
             !mThrottle.waitFor(address, now))
            disconnect();
         // There is room for one client. While one is held, a newcomer is closed at once without a
         // reply.
         if (mClientSocket == InvalidSocket)
         {
            Con::printNormal("Debugger connection from %i.%i.%i.%i", address.netNum[0], address.netNum[1],
                             address.netNum[2], address.netNum[3]);
            setState(PasswordTry);
            mClientSocket = socket;
            mClientAddress = address;
            mCurPos = 0;
            // checkDebugRecv reads until it is told WouldBlock; on a blocking socket its last read
            // would stall the whole program.
            Net::setBlocking(socket, false);
         }
         else
            Net::closeSocket(socket);
      }
   }
   if (mClientSocket != InvalidSocket)
   {
      if (mState == PasswordTry && mThrottle.waitFor(mClientAddress, Platform::getRealMilliseconds()))
         return;
      checkDebugRecv();
      if (mClientSocket == InvalidSocket)
         removeAllBreakpoints();
   }
}

// Works with or without a client. Clearing mProgramPaused also releases a script held in
// breakProcess, and clearing mCurPos drops a half received line that would otherwise be joined to
// the next client's password. The listening socket stays open.
void TelnetDebugger::disconnect()
{
   if (mClientSocket != InvalidSocket)
      Net::closeSocket(mClientSocket);
   mClientSocket = InvalidSocket;
   removeAllBreakpoints();
   setState(NotConnected);
   mProgramPaused = false;
   mCurPos = 0;
}

// Without a client the text is dropped, so callers need not test for one. breakProcess relies on
// this when it calls debugContinue after losing the client.
void TelnetDebugger::send(const char *text)
{
   if (mClientSocket != InvalidSocket)
      Net::send(mClientSocket, reinterpret_cast<const U8 *>(text), S32(strlen(text)));
}

void TelnetDebugger::sendf(const char *format, ...)
{
   // The text is limited to 4095 characters. Lists of open length, such as the file list or the
   // call stack, go out piece by piece through send instead.
   char buffer[MaxCommandSize * 2];
   va_list args;
   va_start(args, format);
   vsnprintf(buffer, sizeof(buffer), format, args);
   va_end(args);
   send(buffer);
}

// Handles every whole line already buffered, then reads more, until the socket has nothing left.
// Lines that arrive together are all run before the script resumes: after CONTINUE and BRKNEXT in
// one packet, the pause is already over when BRKNEXT is looked at, so it takes effect.
void TelnetDebugger::checkDebugRecv()
{
   for (;;)
   {
      // Whole lines first.
      for (;;)
      {
         S32 start = 0;
         // Line ends at the front are skipped, so the LF of a CR LF pair does not count as a
         // second, empty line, and blank lines are ignored. Zero bytes at the front go the same
         // way.
         while (start < mCurPos && (mLineBuffer[start] == 0 || mLineBuffer[start] == '\r' || mLineBuffer[start] == '\n'))
            start++;
         if (start)
         {
            memmove(mLineBuffer, mLineBuffer + start, size_t(mCurPos - start));
            mCurPos -= start;
         }
         S32 end = -1;
         for (S32 i = 0; i < mCurPos; i++)
         {
            // The line is handled as a C string from here on, and a zero inside it would cut it
            // short.
            if (mLineBuffer[i] == 0)
               mLineBuffer[i] = '_';
            else if (mLineBuffer[i] == '\r' || mLineBuffer[i] == '\n')
            {
               mLineBuffer[i] = '\n';
               end = i;
               break;
            }
         }
         if (end < 0)
            break;
         // The line is copied out and removed from the buffer before it runs, because running it
         // can disconnect and reset mCurPos. The end is at index 2047 at most, so the terminator
         // still fits.
         char line[MaxCommandSize + 1];
         memcpy(line, mLineBuffer, size_t(end + 1));
         line[end + 1] = 0;
         memmove(mLineBuffer, mLineBuffer + end + 1, size_t(mCurPos - end - 1));
         mCurPos -= end + 1;
         processLineBuffer(line);
         // The command may have dropped the client, a wrong password for one; there is nothing
         // left to read from.
         if (mClientSocket == InvalidSocket)
            return;
      }

      // The buffer is full and holds no line end, so the line can never be completed. A read with
      // no room left could not make progress either.
      if (mCurPos >= MaxCommandSize)
      {
         disconnect();
         return;
      }
      S32 count = 0;
      NetError error = Net::recv(mClientSocket, reinterpret_cast<U8 *>(mLineBuffer + mCurPos),
                                 MaxCommandSize - mCurPos, &count);
      if (error == WouldBlock)
         return;
      // A read of zero bytes without an error means that the client closed its end.
      if (error != NoError || count == 0)
      {
         disconnect();
         return;
      }
      mCurPos += count;
   }
}

//------------------------------------------------------------------------------
// Commands

void TelnetDebugger::processLineBuffer(const char *line)
{
   if (mState == PasswordTry)
   {
      // Only the LF is taken off, so spaces count as part of the password. The lengths are
      // compared as well, because strncmp over the sent length alone would accept any beginning of
      // the password.
      size_t length = strlen(line);
      if (length && line[length - 1] == '\n')
         length--;
      // An empty password admits nobody.
      if (mDebuggerPassword[0] && length == strlen(mDebuggerPassword) && !strncmp(line, mDebuggerPassword, length))
      {
         mThrottle.succeeded(mClientAddress);
         send("PASS Connected.\r\n");
         setState(mWaitForClient ? Initialize : Connected);
      }
      else
      {
         // The failure is recorded against the address and not the connection, so connecting again
         // does not shorten the wait.
         mThrottle.failed(mClientAddress, Platform::getRealMilliseconds());
         send("PASS WrongPassword.\r\n");
         disconnect();
      }
      return;
   }

   // Fields are never longer than the line itself.
   char *a = static_cast<char *>(memoryAlloc(FieldBytes, true));
   char *b = static_cast<char *>(memoryAlloc(FieldBytes, true));
   char *c = static_cast<char *>(memoryAlloc(FieldBytes, true));
   S32 x = 0, y = 0;

   // The first pattern that fills all its fields wins. Matching a prefix is not enough: BRKCLRALL
   // also begins with BRKCLR, but reads only ALL as the file and finds no number, so sscanf
   // returns 1 instead of 2 and the later comparison gets the line. Commands without fields are
   // compared together with their LF.
   if (sscanf(line, "CEVAL %2048[^\n]", a) == 1)
   {
      // The text is posted as an event and not run here, so during a break it waits until the
      // program goes on. Without a Game it is dropped.
      ConsoleEvent event;
      event.setText(a);
      if (Game)
         Game->postEvent(event);
   }
   else if (sscanf(line, "BRKVARSET %2048s %d %2048[^\n]", a, &x, b) == 3)
      send("addVariableBreakpoint\r\n");
   else if (sscanf(line, "BRKVARCLR %2048s", a) == 1)
      send("removeVariableBreakpoint\r\n");
   else if (sscanf(line, "BRKSET %2048s %d %2048s %d %2048[^\n]", a, &x, b, &y, c) == 5)
      addBreakpoint(a, x, strToBool(b), y, c);
   else if (sscanf(line, "BRKCLR %2048s %d", a, &x) == 2)
      removeBreakpoint(a, x);
   else if (!strcmp(line, "BRKCLRALL\n"))
      removeAllBreakpoints();
   else if (!strcmp(line, "BRKNEXT\n"))
      debugBreakNext();
   else if (!strcmp(line, "CONTINUE\n"))
      debugContinue();
   else if (!strcmp(line, "STEPIN\n"))
      debugStepIn();
   else if (!strcmp(line, "STEPOVER\n"))
      debugStepOver();
   else if (!strcmp(line, "STEPOUT\n"))
      debugStepOut();
   else if (sscanf(line, "EVAL %2048s %d %2048[^\n]", a, &x, b) == 3)
      evaluateExpression(a, x, b);
   else if (!strcmp(line, "FILELIST\n"))
      dumpFileList();
   else if (sscanf(line, "BREAKLIST %2048s", a) == 1)
      dumpBreakableList(a);
   else
      send("DBGERR Invalid command!\r\n");

   memoryFree(a);
   memoryFree(b);
   memoryFree(c);
}

void TelnetDebugger::dumpFileList()
{
   send("FILELISTOUT ");
   for (CodeBlock *block = CodeBlock::codeBlockList; block; block = block->nextFile)
   {
      send(block->name ? block->name : "");
      if (block->nextFile)
         send(" ");
   }
   send("\r\n");
}

void TelnetDebugger::dumpBreakableList(const char *fileName)
{
   CodeBlock *block = CodeBlock::findByName(StringTable->insert(fileName));
   if (!block)
   {
      send("DBGERR No such file!\r\n");
      return;
   }
   char buffer[64];
   // The list holds pairs of numbers, so 6 values are announced as 3 and followed by three pairs.
   // Each pair is sent separately, since their number has no limit.
   sendf("BREAKLISTOUT %s %d", fileName, S32(block->breakableLineListSize / 2));
   for (U32 i = 0; i + 1 < block->breakableLineListSize; i += 2)
   {
      snprintf(buffer, sizeof(buffer), " %u %u", block->breakableLineList[i], block->breakableLineList[i + 1]);
      send(buffer);
   }
   send("\r\n");
}

void TelnetDebugger::evaluateExpression(const char *tag, S32 frame, const char *expression)
{
   // The frame is brought into range instead of being refused: with 3 frames, 7 becomes 2 and -1
   // becomes 0. With no frames at all it ends up as 0.
   S32 depth = S32(gExecState.getFrameCount());
   if (frame >= depth)
      frame = depth - 1;
   if (frame < 0)
      frame = 0;

   // The words around the expression need 9 bytes with the terminator, so 16 is enough.
   size_t length = strlen(expression) + 16;
   char *script = static_cast<char *>(memoryAlloc(U32(length), true));
   snprintf(script, length, "return %s;", expression);
   CodeBlock *block = new CodeBlock;
   const char *result = block->compileExec(nullptr, script, false, frame);
   memoryFree(script);
   // An empty or null result is sent as a pair of quotes, so that the reply always has its third
   // field.
   sendf("EVALOUT %s %s\r\n", tag, result && result[0] ? result : "\"\"");
}

//------------------------------------------------------------------------------
// Breakpoints

TelnetDebugger::Breakpoint **TelnetDebugger::findBreakpoint(InternedString fileName, U32 line)
{
   // File names are interned, so comparing pointers is enough. The result is the address of the
   // pointer that leads to the breakpoint, the list head included, which lets removeBreakpointAt
   // unlink it without searching for its predecessor.
   for (Breakpoint **link = &mBreakpoints; *link; link = &(*link)->next)
      if ((*link)->fileName == fileName && (*link)->lineNumber == line)
         return link;
   return nullptr;
}

void TelnetDebugger::removeBreakpointAt(Breakpoint **link)
{
   // Once unlinked, the same link leads to the following breakpoint. Loops that remove must
   // therefore look at the link again and not advance it. The code is null while the file is not
   // loaded, and then there is nothing to clear in a block.
   Breakpoint *breakpoint = *link;
   *link = breakpoint->next;
   if (breakpoint->code)
      breakpoint->code->clearBreakAtLine(breakpoint->lineNumber);
   memoryFree(breakpoint->testExpression);
   delete breakpoint;
}

void TelnetDebugger::addBreakpoint(const char *fileName, S32 line, bool clear, S32 passCount, const char *condition)
{
   InternedString file = StringTable->insert(fileName);
   U32 lineNumber = line > 0 ? U32(line) : 0;
   if (Breakpoint **existing = findBreakpoint(file, lineNumber))
   {
      // Setting a breakpoint twice on one line replaces its condition, pass count and clear flag
      // and starts its count again, so a line never has two.
      Breakpoint *breakpoint = *existing;
      memoryFree(breakpoint->testExpression);
      breakpoint->testExpression = strDuplicate(condition);
      breakpoint->passCount = passCount;
      breakpoint->clearOnHit = clear;
      breakpoint->curCount = 0;
      return;
   }

   CodeBlock *code = CodeBlock::findByName(file);
   if (code)
   {
      U32 used = code->firstBreakableLineFrom(lineNumber);
      // Zero means that no statement follows the line in this file; the client is told to forget
      // the breakpoint.
      if (used == 0)
      {
         sendf("BRKCLR %s %d\r\n", fileName, line);
         return;
      }
      if (used != lineNumber)
      {
         if (findBreakpoint(file, used))
         {
            sendf("BRKCLR %s %d\r\n", fileName, line);
            return;
         }
         sendf("BRKMOV %s %d %d\r\n", fileName, line, S32(used));
      }
      lineNumber = used;
      code->setBreakAtLine(lineNumber);
   }

   // Without a loaded block the breakpoint is kept under the line asked for, with code null, until
   // addCodeBlock binds it.
   Breakpoint *breakpoint = new Breakpoint;
   breakpoint->fileName = file;
   breakpoint->code = code;
   breakpoint->lineNumber = lineNumber;
   breakpoint->passCount = passCount;
   breakpoint->curCount = 0;
   breakpoint->testExpression = strDuplicate(condition);
   breakpoint->clearOnHit = clear;
   breakpoint->next = mBreakpoints;
   mBreakpoints = breakpoint;
}

void TelnetDebugger::removeBreakpoint(const char *fileName, S32 line)
{
   // A negative line would turn into a huge unsigned one. A breakpoint that was moved is found
   // only under the line it moved to.
   if (line < 0)
      return;
   if (Breakpoint **link = findBreakpoint(StringTable->insert(fileName), U32(line)))
      removeBreakpointAt(link);
}

void TelnetDebugger::removeAllBreakpoints()
{
   while (mBreakpoints)
      removeBreakpointAt(&mBreakpoints);
}

void TelnetDebugger::addCodeBlock(CodeBlock *code)
{
   // Blocks without a name, such as evaluated text, cannot hold breakpoints by file, and no client
   // is told of them.
   if (!passedPassword() || !code->name)
      return;
   sendf("LOAD %s\r\n", code->name);

   // Binds the breakpoints waiting for this file, and those of an earlier block with the same
   // name, to the new block. Their lines are worked out afresh, as the text may have changed.
   for (Breakpoint **link = &mBreakpoints; *link;)
   {
      Breakpoint *breakpoint = *link;
      if (breakpoint->fileName != code->name)
      {
         link = &breakpoint->next;
         continue;
      }
      breakpoint->code = code;
      U32 used = code->firstBreakableLineFrom(breakpoint->lineNumber);
      if (used == breakpoint->lineNumber)
      {
         code->setBreakAtLine(used);
         link = &breakpoint->next;
         continue;
      }
      if (used == 0 || findBreakpoint(code->name, used))
      {
         sendf("BRKCLR %s %d\r\n", code->name, S32(breakpoint->lineNumber));
         // Nothing was set in the new block for this one.
         breakpoint->code = nullptr;
         // The link now leads to the next breakpoint, so the loop goes on without advancing.
         removeBreakpointAt(link);
         continue;
      }
      sendf("BRKMOV %s %d %d\r\n", code->name, S32(breakpoint->lineNumber), S32(used));
      breakpoint->lineNumber = used;
      code->setBreakAtLine(used);
      link = &breakpoint->next;
   }
   // A block that arrives during a step needs its stops too, or the step would run straight
   // through it.
   if (mBreakOnNextStatement)
      code->breakOnAllLines();
}

void TelnetDebugger::removeCodeBlock(CodeBlock *code)
{
   // The breakpoint outlives its block and only loses the pointer, which would otherwise dangle.
   // If the file is loaded again, addCodeBlock binds it anew.
   for (Breakpoint *breakpoint = mBreakpoints; breakpoint; breakpoint = breakpoint->next)
      if (breakpoint->code == code)
         breakpoint->code = nullptr;
}

//------------------------------------------------------------------------------
// Stopping and stepping

void TelnetDebugger::setBreakOnNextStatement(bool enabled)
{
   if (enabled)
   {
      for (CodeBlock *block = CodeBlock::codeBlockList; block; block = block->nextFile)
         block->breakOnAllLines();
      mBreakOnNextStatement = true;
      return;
   }
   // Restoring the instructions also takes out the real breakpoints, so they are set again from
   // the list afterwards.
   for (CodeBlock *block = CodeBlock::codeBlockList; block; block = block->nextFile)
      block->restoreAllInstructions();
   for (Breakpoint *breakpoint = mBreakpoints; breakpoint; breakpoint = breakpoint->next)
      if (breakpoint->code)
         breakpoint->code->setBreakAtLine(breakpoint->lineNumber);
   mBreakOnNextStatement = false;
}

void TelnetDebugger::executionStopped(CodeBlock *code, U32 lineNumber)
{
   // Script run while the program is paused, by EVAL or by a breakpoint condition, must not stop
   // in turn.
   if (mProgramPaused)
      return;
   // A step ends at whatever statement comes first. It is switched off before the pause so that
   // the client's next command decides afresh, and a breakpoint on the same line does not count
   // this pass.
   if (mBreakOnNextStatement)
   {
      setBreakOnNextStatement(false);
      breakProcess();
      return;
   }
   Breakpoint **link = code->name ? findBreakpoint(code->name, lineNumber) : nullptr;
   if (!link)
      return;

   // Counts as paused while the condition runs, so that breakpoints in functions it calls are
   // passed over.
   mProgramPaused = true;
   Con::evaluateFormatted("$Debug::result = %s;", (*link)->testExpression);
   if (Con::getVariableBool("$Debug::result"))
   {
      // The condition may have changed the list: look the breakpoint up again.
      link = findBreakpoint(code->name, lineNumber);
      // Only passes with a true condition count. A pass count of 3 stops at the third, sixth and
      // ninth of them; 0 or 1 stops each time.
      if (link && ++(*link)->curCount >= (*link)->passCount)
      {
         (*link)->curCount = 0;
         if ((*link)->clearOnHit)
            removeBreakpointAt(link);
         breakProcess();
      }
   }
   mProgramPaused = false;
}

void TelnetDebugger::breakProcess()
{
   sendBreak();
   mProgramPaused = true;
   while (mProgramPaused)
   {
      Platform::sleep(10);
      checkDebugRecv();
      // Nobody is left to resume the script, so it must go on by itself. debugContinue also drops
      // a step that was under way.
      if (mClientSocket == InvalidSocket)
      {
         mProgramPaused = false;
         removeAllBreakpoints();
         debugContinue();
         return;
      }
   }
}

void TelnetDebugger::sendBreak()
{
   send("BREAK");
   char buffer[MaxCommandSize * 2 + 32];
   S32 depth = S32(gExecState.getFrameCount());
   // The innermost frame is the last one, hence the countdown.
   for (S32 i = depth - 1; i >= 0; i--)
   {
      VariableTable *frame = gExecState.getFrame(U32(i));
      CodeBlock *code = frame->mCode;
      const char *file = code && code->name && code->name[0] ? code->name : "<none>";
      U32 line = 0;
      if (code)
      {
         U32 savedOpcode;
         code->lineForInstruction(frame->mInstructionIndex, line, savedOpcode);
      }
      char scope[MaxCommandSize];
      Namespace *ns = frame->mScopeNamespace;
      const char *package = ns && ns->mParent && ns->mParent->mPackage ? ns->mParent->mPackage : "";
      const char *space = ns && ns->mName ? ns->mName : "";
      // A function bar in namespace Foo of package P reads P::Foo::bar, without a package
      // Foo::bar, and outside a namespace just bar.
      strCatList(scope, sizeof(scope), package, package[0] ? "::" : "", space, space[0] ? "::" : "",
                 frame->mScopeName ? frame->mScopeName : "<none>", nullptr);
      snprintf(buffer, sizeof(buffer), " %s %u %s", file, line, scope);
      send(buffer);
   }
   send("\r\n");
}

void TelnetDebugger::debugBreakNext()
{
   // While the program is paused this does nothing; the step commands are meant for that.
   if (mState == Connected && !mProgramPaused)
      setBreakOnNextStatement(true);
}

void TelnetDebugger::debugContinue()
{
   // The first CONTINUE after a waited for connection only ends the wait in setDebugParameters; no
   // RUNNING is sent for it.
   if (mState == Initialize)
   {
      setState(Connected);
      return;
   }
   setBreakOnNextStatement(false);
   mStackPopBreakIndex = -1;
   mProgramPaused = false;
   send("RUNNING\r\n");
}

void TelnetDebugger::debugStepIn()
{
   // With no frame index set, pushStackFrame leaves the stops in place, so the next statement
   // stops even inside a called function.
   setBreakOnNextStatement(true);
   mStackPopBreakIndex = -1;
   mProgramPaused = false;
   if (mState == Initialize)
      setState(Connected);
   else
      send("RUNNING\r\n");
}

void TelnetDebugger::debugStepOver()
{
   if (mState != Connected)
      return;
   setBreakOnNextStatement(true);
   // Remembers the present depth, so that deeper frames run without stops. Stepping at depth 3
   // keeps 3; pushStackFrame switches the stops off at depth 4 and popStackFrame brings them back
   // when that frame ends.
   mStackPopBreakIndex = S32(gExecState.getFrameCount());
   mProgramPaused = false;
   send("RUNNING\r\n");
}

void TelnetDebugger::debugStepOut()
{
   if (mState != Connected)
      return;
   setBreakOnNextStatement(false);
   // Stops stay off until the present frame ends: from depth 3 the index is 2, which popStackFrame
   // reaches at depth 3. The outermost frame has no caller to stop in, so from there the script
   // simply runs on.
   mStackPopBreakIndex = S32(gExecState.getFrameCount()) - 1;
   if (mStackPopBreakIndex == 0)
      mStackPopBreakIndex = -1;
   mProgramPaused = false;
   send("RUNNING\r\n");
}

void TelnetDebugger::pushStackFrame()
{
   // Only step over has both the stops and an index set at this point; step in keeps its index at
   // -1.
   S32 depth = S32(gExecState.getFrameCount());
   if (mState != NotConnected && mBreakOnNextStatement && mStackPopBreakIndex >= 0 && mStackPopBreakIndex < depth)
      setBreakOnNextStatement(false);
}

void TelnetDebugger::popStackFrame()
{
   // The depth still includes the frame that is ending, so depth - 1 is the depth of its caller.
   S32 depth = S32(gExecState.getFrameCount());
   if (mState != NotConnected && mStackPopBreakIndex >= 0 && mStackPopBreakIndex >= depth - 1)
      setBreakOnNextStatement(true);
}

void TelnetDebugger::processConsoleLine(S32, const char *text)
{
   // Console output is held back until the password has been given. The text goes out by itself
   // and not through sendf, so its length has no limit.
   if (!theDebugger || !theDebugger->passedPassword())
      return;
   theDebugger->send("COUT ");
   theDebugger->send(text);
   theDebugger->send("\r\n");
}

//------------------------------------------------------------------------------
// Script functions

ConsoleFunction(dbgSetParameters, void, 3, 4,
                "(int port, string password, bool waitForClient)Open a debug server port on the specified port, "
                "requiring the specified password, and optionally waiting for the debug client to connect.")
{
   // The counts include the function name in argv[0], so the optional third argument is there only
   // when argc is 4.
   if (TelnetDebugger *debugger = TelnetDebugger::get())
      debugger->setDebugParameters(atoi(argv[1]), argv[2], argc > 3 && strToBool(argv[3]));
}

ConsoleFunction(dbgIsConnected, bool, 1, 1,
                "()Returns true if a script debugging client is connected else return false.")
{
   TelnetDebugger *debugger = TelnetDebugger::get();
   // A client that has given its password but has not yet ended the wait is not reported as
   // connected.
   return debugger && debugger->getState() == TelnetDebugger::Connected;
}

ConsoleFunction(dbgDisconnect, void, 1, 1, "()Forcibly disconnects any attached script debugging client.")
{
   if (TelnetDebugger *debugger = TelnetDebugger::get())
      debugger->disconnect();
}
