// The scanner of the main script grammar, and the parser's error report.
//
// setScanBuffer points the scanner at a text (which ends at its first NUL)
// with a file name for messages; lex() then returns one token at a time with
// its value in the parser's value slot, and 0 at the end of the text. The
// scanner is not re-entrant: one parse runs at a time, on the main thread.
//
// scriptError prints a syntax error with the source around the scanner's read
// position, sets "$ScriptError" and "$ScriptErrorHash", and raises the
// compiler's syntax-error flag.
#pragma once
#include "platform/types.h"

namespace ScriptScanner
{
   void setScanBuffer(const char* text, const char* fileName);

   S32 lex();

   void scriptError(const char* format, ...);
}

// The main grammar's entry points, as the console's grammar table holds them.
namespace ScriptParser
{
   const char* getCurrentFile();
   S32 getCurrentLine();
   // 0 when the whole text parsed; the statements reduced so far are in the
   // compiler's statement list either way.
   S32 parse();
   void restart(void* input);
   void setScanBuffer(const char* text, const char* fileName);
}
