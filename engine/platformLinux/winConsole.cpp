#include "platformLinux/winConsole.h"
#include "console/console.h"
#include "platform/gameInterface.h"
#include "platform/platformString.h"

#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

WinConsole *WindowsConsole = nullptr;

//------------------------------------------------------------------------------
// The terminal's settings: saved when raw mode starts and put back by every
// way out of it, a fatal signal included (restoring is signal-safe). A stop
// from the terminal (ctrl-z) hands the terminal back while the engine is
// stopped and takes raw mode again when it continues.

namespace
{
   struct termios savedTerminal;
   struct termios rawTerminal;
   volatile sig_atomic_t terminalRaw = 0;
   struct sigaction previousStopAction;
   bool exitHookInstalled = false;

   const int FatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT};
   struct sigaction previousFatalActions[sizeof(FatalSignals) / sizeof(FatalSignals[0])];

   void restoreTerminal()
   {
      if (terminalRaw)
      {
         tcsetattr(STDIN_FILENO, TCSANOW, &savedTerminal);
         terminalRaw = 0;
      }
   }

   void restoreFatalHandlers()
   {
      for (U32 i = 0; i < sizeof(FatalSignals) / sizeof(FatalSignals[0]); i++)
         sigaction(FatalSignals[i], &previousFatalActions[i], nullptr);
   }

   void onFatalSignal(int signal)
   {
      restoreTerminal();
      // The signal's own action then runs as it would have without us.
      struct sigaction action = {};
      action.sa_handler = SIG_DFL;
      sigemptyset(&action.sa_mask);
      sigaction(signal, &action, nullptr);
      raise(signal);
   }

   void onStopSignal(int)
   {
      int savedErrno = errno;
      bool wasRaw = terminalRaw != 0;
      if (wasRaw)
      {
         tcsetattr(STDIN_FILENO, TCSANOW, &savedTerminal);
         terminalRaw = 0;
      }
      // Stop as the signal's own action would, right here; execution goes on
      // from here when the engine is continued.
      struct sigaction stop = {};
      struct sigaction handler;
      stop.sa_handler = SIG_DFL;
      sigemptyset(&stop.sa_mask);
      sigaction(SIGTSTP, &stop, &handler);
      sigset_t unblock;
      sigemptyset(&unblock);
      sigaddset(&unblock, SIGTSTP);
      sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
      raise(SIGTSTP);
      sigaction(SIGTSTP, &handler, nullptr);
      if (wasRaw && tcsetattr(STDIN_FILENO, TCSANOW, &rawTerminal) == 0)
         terminalRaw = 1;
      errno = savedErrno;
   }

   bool enterRawMode()
   {
      if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &savedTerminal) != 0)
         return false;
      struct termios raw = savedTerminal;
      // Keys arrive one by one and unechoed; the interrupt keys still work.
      raw.c_lflag &= ~tcflag_t(ICANON | ECHO);
      raw.c_iflag &= ~tcflag_t(ICRNL | IXON);
      raw.c_cc[VMIN] = 0;
      raw.c_cc[VTIME] = 0;
      if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) != 0)
         return false;
      rawTerminal = raw;
      terminalRaw = 1;

      struct sigaction action = {};
      action.sa_handler = onFatalSignal;
      sigemptyset(&action.sa_mask);
      for (U32 i = 0; i < sizeof(FatalSignals) / sizeof(FatalSignals[0]); i++)
         sigaction(FatalSignals[i], &action, &previousFatalActions[i]);
      action.sa_handler = onStopSignal;
      action.sa_flags = SA_RESTART;
      sigaction(SIGTSTP, &action, &previousStopAction);
      if (!exitHookInstalled)
      {
         exitHookInstalled = true;
         atexit(restoreTerminal);
      }
      return true;
   }

   void leaveRawMode()
   {
      if (!terminalRaw)
         return;
      restoreTerminal();
      restoreFatalHandlers();
      sigaction(SIGTSTP, &previousStopAction, nullptr);
   }

   /// Appends text to an echo buffer of LineBytes * 4 bytes, cutting what
   /// does not fit.
   const U32 EchoBytes = WinConsole::LineBytes * 4;

   void appendEcho(char *echo, U32 &length, const char *text, U32 count)
   {
      if (count > EchoBytes - 1 - length)
         count = EchoBytes - 1 - length;
      memCopy(echo + length, text, count);
      length += count;
      echo[length] = 0;
   }

   void appendEcho(char *echo, U32 &length, const char *text)
   {
      appendEcho(echo, length, text, U32(strLength(text)));
   }

   bool isContinuationByte(char byte)
   {
      return (U8(byte) & 0xC0) == 0x80;
   }
}

//------------------------------------------------------------------------------
// Life and the script function

WinConsole::WinConsole()
   : mEnabled(false), mOutput(STDOUT_FILENO), mInput(STDIN_FILENO), mEvent(),
     mInputLine{}, mInputLength(0), mHistory{}, mHistoryIndex(0), mTerminal(false), mInputEnded(false),
     mEchoBefore(false), mEscapeLength(0), mEscape{}, mDiscarding(false)
{
   Con::addConsumer(logLine);
}

WinConsole::~WinConsole()
{
   Con::removeConsumer(logLine);
   enable(false);
}

void WinConsole::create()
{
   if (!WindowsConsole)
      WindowsConsole = new WinConsole;
}

void WinConsole::destroy()
{
   delete WindowsConsole;
   WindowsConsole = nullptr;
}

bool WinConsole::isEnabled()
{
   return WindowsConsole && WindowsConsole->mEnabled;
}

void WinConsole::enable(bool enabled)
{
   if (enabled == mEnabled)
      return;
   mEnabled = enabled;
   if (!enabled)
   {
      // The terminal is handed back as it was found, and the console's lines
      // go to standard output plainly again.
      leaveRawMode();
      mTerminal = false;
      Con::setStdoutEcho(mEchoBefore);
      return;
   }

   mEchoBefore = Con::getStdoutEcho();
   Con::setStdoutEcho(false);
   mTerminal = enterRawMode();
   mInputEnded = false;
   mEscapeLength = 0;
   mDiscarding = false;

   const char *title = Con::getVariableString("$Con::WindowTitle");
   if (title[0] && isatty(mOutput))
      printf("\033]0;%.511s\007", title);
   printPrompt();
}

void WinConsole::printPrompt()
{
   if (mTerminal)
      printf("%s", Con::getVariableString("$Con::Prompt"));
}

ConsoleFunction(enableWinConsole, void, 2, 2, "enableWinConsole(bool);")
{
   WinConsole::create();
   WindowsConsole->enable(strToBool(argv[1]));
}

//------------------------------------------------------------------------------
// Output

void WinConsole::writeOutput(const char *text, U32 length)
{
   while (length > 0)
   {
      ssize_t written = write(mOutput, text, length);
      if (written < 0 && errno == EINTR)
         continue;
      if (written <= 0)
         return;
      text += written;
      length -= U32(written);
   }
}

void WinConsole::printf(const char *format, ...)
{
   char buffer[4096];
   va_list args;
   va_start(args, format);
   strFormatV(buffer, sizeof(buffer), format, args);
   va_end(args);
   for (char *c = buffer; *c; c++)
      if (*c == '\t')
         *c = '^';
   Con::stripColorCodes(buffer);
   writeOutput(buffer, U32(strLength(buffer)));
}

void WinConsole::logLine(S32 level, const char *line)
{
   (void)level;
   WinConsole *console = WindowsConsole;
   if (!console || !console->mEnabled)
      return;
   console->mInputLine[console->mInputLength] = 0;
   // Carriage return first: the output overwrites the line being typed,
   // which is then drawn again behind a new prompt. A terminal also clears
   // the rest of that line, so no piece of a longer prompt stays behind.
   const char *clear = console->mTerminal ? "\033[K" : "";
   console->printf("%c%s%s\n%s%s", '\r', clear, line, console->mTerminal ? Con::getVariableString("$Con::Prompt") : "",
                   console->mTerminal ? console->mInputLine : "");
}

//------------------------------------------------------------------------------
// Input

void WinConsole::process()
{
   if (!mEnabled || mInputEnded)
      return;
   struct pollfd waiting = {mInput, POLLIN, 0};
   if (poll(&waiting, 1, 0) <= 0 || !(waiting.revents & (POLLIN | POLLHUP)))
      return;
   char bytes[LineBytes];
   ssize_t got = read(mInput, bytes, sizeof(bytes));
   if (got < 0 && (errno == EINTR || errno == EAGAIN))
      return;
   if (got <= 0)
   {
      // End of input (or a terminal that has gone): nothing more to read. A
      // last line without its line feed still runs.
      mInputEnded = true;
      if (!mTerminal && mInputLength > 0)
         readPlainLines("\n", 1);
      return;
   }

   if (!mTerminal)
   {
      readPlainLines(bytes, U32(got));
      return;
   }
   char echo[EchoBytes];
   U32 echoLength = 0;
   echo[0] = 0;
   for (ssize_t i = 0; i < got; i++)
      handleByte(bytes[i], echo, echoLength);
   if (echoLength)
      printf("%s", echo);
}

void WinConsole::handleByte(char byte, char *echo, U32 &echoLength)
{
   if (mEscapeLength > 0 || byte == '\033')
   {
      mEscape[mEscapeLength++] = byte;
      handleEscape(echo, echoLength);
      return;
   }
   switch (byte)
   {
   case 8:
   case 127:   // the backspace key of most terminals
      if (mInputLength > 0)
      {
         appendEcho(echo, echoLength, "\b \b");
         // A character of several bytes goes as a whole.
         do
            mInputLength--;
         while (mInputLength > 0 && isContinuationByte(mInputLine[mInputLength]));
      }
      break;
   case 9:
      complete(true, echo, echoLength);
      break;
   case 10:
   case 13:
      finishLine(echo, echoLength);
      break;
   default:
      if (mInputLength < LineBytes - 1)
      {
         mInputLine[mInputLength++] = byte;
         appendEcho(echo, echoLength, &byte, 1);
      }
      break;
   }
}

void WinConsole::handleEscape(char *echo, U32 &echoLength)
{
   // Keys without a character arrive as escape sequences: ESC [ A (or
   // ESC O A) up, B down, ESC [ Z shift-tab. A sequence ends at its first
   // letter or '~'; the other keys change nothing.
   if (mEscapeLength < 2)
      return;
   if (mEscape[1] != '[' && mEscape[1] != 'O')
   {
      mEscapeLength = 0;
      return;
   }
   char last = mEscape[mEscapeLength - 1];
   bool ended = (last >= 'A' && last <= 'Z') || (last >= 'a' && last <= 'z') || last == '~';
   if (mEscapeLength == 2 || !ended)
   {
      if (mEscapeLength >= sizeof(mEscape))
         mEscapeLength = 0;
      return;
   }
   if (mEscapeLength == 3)
   {
      if (last == 'A')
         historyUp(echo, echoLength);
      else if (last == 'B')
         historyDown(echo, echoLength);
      else if (last == 'Z')
         complete(false, echo, echoLength);
   }
   mEscapeLength = 0;
}

void WinConsole::eraseShownInput(char *echo, U32 &echoLength)
{
   // One backspace-space-backspace per character shown.
   for (S32 i = 0; i < mInputLength; i++)
      if (!isContinuationByte(mInputLine[i]))
         appendEcho(echo, echoLength, "\b \b");
}

void WinConsole::showInput(char *echo, U32 &echoLength)
{
   appendEcho(echo, echoLength, mInputLine, U32(mInputLength));
}

void WinConsole::historyUp(char *echo, U32 &echoLength)
{
   mHistoryIndex = mHistoryIndex == 0 ? HistoryLines - 1 : mHistoryIndex - 1;
   if (!mHistory[mHistoryIndex][0])
   {
      mHistoryIndex = mHistoryIndex == HistoryLines - 1 ? 0 : mHistoryIndex + 1;
      return;
   }
   eraseShownInput(echo, echoLength);
   strCopy(mInputLine, mHistory[mHistoryIndex]);
   mInputLength = S32(strLength(mInputLine));
   showInput(echo, echoLength);
}

void WinConsole::historyDown(char *echo, U32 &echoLength)
{
   if (mHistory[mHistoryIndex][0])
      mHistoryIndex = mHistoryIndex == HistoryLines - 1 ? 0 : mHistoryIndex + 1;
   eraseShownInput(echo, echoLength);
   strCopy(mInputLine, mHistory[mHistoryIndex]);
   mInputLength = S32(strLength(mInputLine));
   showInput(echo, echoLength);
}

void WinConsole::complete(bool forward, char *echo, U32 &echoLength)
{
   eraseShownInput(echo, echoLength);
   mInputLine[mInputLength] = 0;
   // The completion may fill the whole line buffer.
   mInputLength = Con::tabComplete(mInputLine, mInputLength, LineBytes, forward);
   if (mInputLength < 0)
      mInputLength = 0;
   if (mInputLength > LineBytes - 1)
      mInputLength = LineBytes - 1;
   mInputLine[mInputLength] = 0;
   showInput(echo, echoLength);
}

void WinConsole::finishLine(char *echo, U32 &echoLength)
{
   appendEcho(echo, echoLength, "\r\n");
   printf("%s", echo);
   echoLength = 0;
   echo[0] = 0;

   mInputLine[mInputLength] = 0;
   postLine(mInputLine);
   // The index stays within the history: it names the slot the next line
   // takes, and the oldest slot is overwritten when all ten are full.
   strCopy(mHistory[mHistoryIndex], mInputLine);
   mHistoryIndex = (mHistoryIndex + 1) % HistoryLines;
   printPrompt();
   mInputLength = 0;
   mInputLine[0] = 0;
}

void WinConsole::readPlainLines(const char *bytes, U32 count)
{
   for (U32 i = 0; i < count; i++)
   {
      char byte = bytes[i];
      if (byte == '\n')
      {
         if (mDiscarding)
            Con::printWarning("WinConsole: a line longer than %d characters was not run.", LineBytes - 1);
         else
         {
            if (mInputLength > 0 && mInputLine[mInputLength - 1] == '\r')
               mInputLength--;
            mInputLine[mInputLength] = 0;
            postLine(mInputLine);
         }
         mDiscarding = false;
         mInputLength = 0;
      }
      else if (mInputLength < LineBytes - 1)
         mInputLine[mInputLength++] = byte;
      else
         mDiscarding = true;   // run no part of a cut line
   }
}

void WinConsole::postLine(const char *text)
{
   mEvent.setText(text);
   if (Game)
      Game->postEvent(mEvent);
}
