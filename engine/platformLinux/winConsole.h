// WinConsole: the terminal the engine was started from, as its console
// window. Once script enables it ("enableWinConsole"), every console line is
// shown above the line being typed, and each typed line becomes a console
// event that the game runs as script.
//
// On a terminal, standard input is switched to raw mode (no echo, keys one
// by one) for line editing, a ten-line history (up and down arrows) and tab
// completion; the terminal's own settings come back when the console is
// disabled or destroyed, when the process exits and on a fatal signal.
// When standard input is not a terminal (a pipe, a file), lines are read
// plainly, without echo or editing, until its end. Main thread only.
#pragma once
#include "platform/event.h"
#include "platform/types.h"

class WinConsole
{
public:
   enum
   {
      LineBytes = 512,
      HistoryLines = 10,
   };

   static void create();
   static void destroy();
   static bool isEnabled();

   void enable(bool enabled);
   /// Formats (at most 4095 characters), shows tabs as '^', removes colour
   /// codes and writes the text to standard output.
   void printf(const char *format, ...);
   /// Reads what was typed since the last pass; posts finished lines.
   void process();

   /// Console output consumer: the line above the input being typed.
   static void logLine(S32 level, const char *line);

private:
   WinConsole();
   ~WinConsole();

   bool mEnabled;
   int mOutput;
   int mInput;
   ConsoleEvent mEvent;
   char mInputLine[LineBytes];
   S32 mInputLength;
   char mHistory[HistoryLines][LineBytes];
   S32 mHistoryIndex;

   // The terminal side.
   bool mTerminal;         ///< standard input is a terminal in raw mode
   bool mInputEnded;       ///< standard input reached its end
   bool mEchoBefore;       ///< the plain standard-output echo before enabling
   U32 mEscapeLength;      ///< bytes of an escape sequence read so far
   char mEscape[8];
   bool mDiscarding;       ///< plain reading: dropping a line too long to run

   void handleByte(char byte, char *echo, U32 &echoLength);
   /// "$Con::Prompt", when a person types at a terminal (piped input gets
   /// none).
   void printPrompt();
   void handleEscape(char *echo, U32 &echoLength);
   void historyUp(char *echo, U32 &echoLength);
   void historyDown(char *echo, U32 &echoLength);
   void complete(bool forward, char *echo, U32 &echoLength);
   void finishLine(char *echo, U32 &echoLength);
   void eraseShownInput(char *echo, U32 &echoLength);
   void showInput(char *echo, U32 &echoLength);
   void readPlainLines(const char *bytes, U32 count);
   void postLine(const char *text);
   void writeOutput(const char *text, U32 length);
};

/// The one console object, from platform start-up to shut-down.
extern WinConsole *WindowsConsole;
