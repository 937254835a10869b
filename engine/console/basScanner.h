// The scanner of the keyword-block grammar of ".bas" files, and its error
// report. It keeps its own text, position and line apart from the main
// grammar's scanner, so the two never disturb each other.
//
// Differences from the main scanner: "rem" followed by a blank or a tab
// starts a comment to the end of the line, as "//" does, and there is no
// "/*" comment; the keywords are or break return else while if then do begin
// (the same as do) end for continue function sub (the same as function) new
// datablock case switch$ switch default package true false, with cfor, to and
// step reserved; "namespace" is an identifier; floats need digits before the
// point or the exponent (.5 is '.' then 5, E+5 an identifier, '+' and 5).
//
// syntaxError prints "%s Line: %d - Syntax error." (or "Syntax error in
// input." without a file name) and raises the compiler's syntax-error flag.
#pragma once
#include "platform/types.h"

namespace BasScanner
{
   S32 lex();

   void syntaxError(const char* reason);
}

// The grammar's entry points, as the console's grammar table holds them.
namespace BasParser
{
   const char* getCurrentFile();
   S32 getCurrentLine();
   S32 parse();
   void restart(void* input);
   void setScanBuffer(const char* text, const char* fileName);
   // Registers the grammar for ".bas" files (console start-up).
   void registerGrammar();
}
