// The scanner of the main script grammar and the parser's error report.
//
// Token rules, in priority order (the longest match wins; on equal length the
// earlier rule):
//   1. blanks, tabs, vertical tabs, form feeds and carriage returns are
//      skipped; a line feed is skipped and counts a line
//   2. // to the end of the line, and /* to the next */, are comments
//   3. "..." and '...' literals (a backslash escapes the next character; no
//      line breaks), their escape sequences collapsed
//   4. the operators of two and three characters
//   5. NL, TAB, SPC and @: concatenation, joining with 10, 9, 32 or nothing
//   6. single-character operators
//   7. keywords (case-sensitive); true and false are the integers 1 and 0
//   8. $name and %name variables (letters, digits, '_' and ':', without
//      trailing colons)
//   9. identifiers
//  10. integers: decimal, or 0x and hex digits
//  11. floats: digits '.' digits, with an optional exponent, or an exponent
//      alone (e+5), so 1. is the integer 1 followed by '.'
//  12. anything else is an illegal token, which no production accepts
//
// The scanner reads the text one line at a time (at most 8192 characters per
// read); the error report shows the source around the point the reads reached.
// The cursor and the scans shared with the ".bas" grammar are in scanText.h;
// this file holds the token numbers, value slot, keywords, comments, floats
// and error report of this grammar.
#include "console/scriptScanner.h"
#include "console/scanText.h"
#include "console/ast.h"
#include "console/console.h"
#include "console/scriptNumbers.h"
#include "core/stringTable.h"
#include "platform/platformString.h"
#include "console/scriptParserTokens.h"
#include <cstdarg>

namespace
{
   ScanText scan;

   U32 scriptErrorHash = 1;

   S32 illegalToken(U32 end)
   {
      CMDlval.i = U8(scan.text[scan.scanPosition]);
      return scan.token(TokIllegalToken, end);
   }

   const ScanText::Operator operators[] = {
      { "<<=", TokOpShlAssign }, { ">>=", TokOpShrAssign }, { "!$=", TokOpStrNe },
      { "==", TokOpEq }, { "!=", TokOpNe }, { ">=", TokOpGe }, { "<=", TokOpLe },
      { "&&", TokOpAnd }, { "||", TokOpOr }, { "::", TokOpColonColon },
      { "--", TokOpMinusMinus }, { "++", TokOpPlusPlus }, { "$=", TokOpStrEq },
      { "<<", TokOpShl }, { ">>", TokOpShr }, { "+=", TokOpPlusAssign },
      { "-=", TokOpMinusAssign }, { "*=", TokOpMulAssign }, { "/=", TokOpDivAssign },
      { "%=", TokOpModAssign }, { "&=", TokOpAndAssign }, { "^=", TokOpXorAssign },
      { "|=", TokOpOrAssign },
   };

   // The characters that are operators on their own.
   const char singleOperators[] = "?[]()+-*/<>|.!:;{},&%^~=";

   // An operator at start, or an illegal token of one character.
   S32 scanOperator(U32 start)
   {
      S32 kind = scan.scanOperator(start, operators, sizeof(operators) / sizeof(operators[0]),
                                   singleOperators, TokIllegalToken);
      CMDlval.i = kind == TokIllegalToken ? U8(scan.text[start]) : kind < 256 ? kind : 0;
      return kind;
   }

   const ScanText::Keyword keywords[] = {
      { "or", 2, TokKwOr },
      { "break", 5, TokKwBreak },
      { "return", 6, TokKwReturn },
      { "else", 4, TokKwElse },
      { "while", 5, TokKwWhile },
      { "do", 2, TokKwDo },
      { "if", 2, TokKwIf },
      { "for", 3, TokKwFor },
      { "continue", 8, TokKwContinue },
      { "function", 8, TokKwFunction },
      { "new", 3, TokKwNew },
      { "datablock", 9, TokKwDatablock },
      { "case", 4, TokKwCase },
      { "switch", 6, TokKwSwitch },
      { "default", 7, TokKwDefault },
      { "package", 7, TokKwPackage },
      { "namespace", 9, TokKwNamespace },
   };

   S32 floatToken(U32 start, U32 end)
   {
      CMDlval.f = ScriptNumbers::textToFloat(scan.copyWord(start, end));
      return scan.token(TokFloatLiteral, end);
   }

   // Numbers beginning at a digit or at a '.' followed by a digit.
   S32 scanNumber(U32 start)
   {
      ScanText::Number number = scan.number(start);
      if (number.isFloat)
         return floatToken(start, number.end);
      CMDlval.i = number.value;
      return scan.token(TokIntLiteral, number.end);
   }

   S32 scanWord(U32 start)
   {
      U32 end = scan.nameEnd(start + 1);
      U32 length = end - start;

      // An exponent alone (e+5) is a float, longer than the identifier "e".
      if (length == 1 && (scan.text[start] == 'e' || scan.text[start] == 'E') &&
          (scan.at(end) == '+' || scan.at(end) == '-') && isScanDigit(scan.at(end + 1)))
      {
         U32 exponent = end + 1;
         while (isScanDigit(scan.at(exponent)))
            exponent++;
         return floatToken(start, exponent);
      }

      // The concatenation words carry the character they put between texts.
      if (S32 joiner = scan.concatJoiner(start, length); joiner >= 0)
      {
         CMDlval.i = joiner;
         return scan.token(TokOpConcat, end);
      }

      if (scan.wordIs(start, length, "switch") && scan.at(end) == '$')
      {
         CMDlval.i = scan.lineNumber;
         return scan.token(TokKwSwitchStr, end + 1);
      }
      S32 keyword = scan.keywordToken(start, length, keywords, sizeof(keywords) / sizeof(keywords[0]));
      if (keyword >= 0)
      {
         CMDlval.i = scan.lineNumber;
         return scan.token(keyword, end);
      }
      if (S32 truth = scan.truthValue(start, length); truth >= 0)
      {
         CMDlval.i = truth;
         return scan.token(TokIntLiteral, end);
      }

      CMDlval.s = scan.name(start, end);
      return scan.token(TokIdentifier, end);
   }

   // $name or %name; the sigil is already known to be followed by a letter.
   S32 scanVariable(U32 start)
   {
      U32 end = scan.variableEnd(start);
      CMDlval.s = scan.name(start, end);
      return scan.token(TokVariable, end);
   }

   // A quoted literal; an unterminated one leaves its quote as an illegal
   // token.
   S32 scanLiteral(U32 start, char quote)
   {
      char* literal = scan.literal(start);
      if (!literal)
         return scan.ended ? 0 : illegalToken(start + 1);
      CMDlval.str = literal;
      return quote == '"' ? TokStringLiteral : TokTagLiteral;
   }
   S32 skipBlockComment(U32 start)
   {
      U32 i = start + 2;
      for (;;)
      {
         char c = scan.at(i);
         if (c == 0)
         {
            scan.scanPosition = i;
            ScriptScanner::scriptError("unexpected end of file found in comment");
            scan.ended = true;
            return 0;
         }
         if (c == '*' && scan.at(i + 1) == '/')
         {
            scan.scanPosition = i + 2;
            return 1;
         }
         if (c == '\n')
            scan.lineNumber++;
         i++;
      }
   }

   // Builds the text around the read position with ## on both sides of the
   // character the scanner stopped at.
   void buildErrorContext(char* out, U32 size)
   {
      const char* text = scan.text;
      U32 p = scan.readPosition < scan.length ? scan.readPosition : scan.length;

      U32 back = 0;
      while (back < p && back < 1014)
      {
         if (text[p - back - 1] == '\n' && back >= 256)
            break;
         back++;
      }
      U32 forward = 0;
      while (p + forward < scan.length && forward < 512 && back + forward < 1016)
      {
         if (text[p + forward] == '\n' && forward >= 256)
            break;
         forward++;
      }

      U32 n = 0;
      auto put = [&](char c) { if (n + 1 < size) out[n++] = c; };
      auto putRange = [&](U32 from, U32 to)
      {
         for (U32 i = from; i < to; i++)
         {
            char c = text[i];
            // A carriage return of its own ends a line too.
            if (c == '\r' && (i + 1 >= scan.length || text[i + 1] != '\n'))
               c = '\n';
            put(c);
         }
      };
      putRange(p - back, p);
      put('#');
      put('#');
      if (forward > 0)
         putRange(p, p + 1);
      put('#');
      put('#');
      if (forward > 1)
         putRange(p + 1, p + forward);
      out[n] = 0;
   }
}

namespace ScriptScanner
{

void setScanBuffer(const char* text, const char* fileName)
{
   scan.set(text, fileName);
}

S32 lex()
{
   while (!scan.ended)
   {
      U32 start = scan.scanPosition;
      char c = scan.at(start);
      char next = scan.at(start + 1);
      if (scan.skipBlank(c))
         continue;
      switch (c)
      {
         case 0:
            scan.ended = true;
            return 0;

         case '/':
            if (next == '/')
            {
               scan.skipLine(start + 2);
               continue;
            }
            if (next == '*')
            {
               if (!skipBlockComment(start))
                  return 0;
               continue;
            }
            break;

         case '"':
         case '\'':
            return scanLiteral(start, c);

         case '@':
            CMDlval.i = 0;
            return scan.token(TokOpConcat, start + 1);

         case '%':
         case '$':
            if (isScanLetter(next))
               return scanVariable(start);
            if (isScanDigit(next))
               return illegalToken(scan.nameEnd(start + 2));
            break;

         case '.':
            if (isScanDigit(next))
               return scanNumber(start);
            break;

         default:
            if (isScanDigit(c))
               return scanNumber(start);
            if (isScanLetter(c))
               return scanWord(start);
            break;
      }
      return scanOperator(start);
   }
   return 0;
}

void scriptError(const char* format, ...)
{
   Compiler::syntaxError = true;

   char message[1024];
   va_list args;
   va_start(args, format);
   strFormatV(message, sizeof(message), format, args);
   va_end(args);

   if (!scan.fileName)
   {
      Con::printErrorOfType(ConsoleLogEntry::Script, "%s", message);
      return;
   }
   Con::printError("%s Line: %d - %s", scan.fileName, scan.lineNumber, message);

   char context[1024];
   buildErrorContext(context, sizeof(context));
   Con::printWarningOfType(ConsoleLogEntry::Script, ">>> Advanced script error report.  Line %d.", scan.lineNumber);
   Con::printWarningOfType(ConsoleLogEntry::Script, ">>> Some error context, with ## on sides of error halt:");
   Con::printError("%s", context);
   Con::printWarningOfType(ConsoleLogEntry::Script, ">>> Error report complete.\n");

   char errorText[4096];
   const char* previous = Con::getVariableString("$ScriptError");
   if (previous && previous[0])
      strFormat(errorText, sizeof(errorText), "%s\n%s Line: %d - Syntax error.", previous, scan.fileName, scan.lineNumber);
   else
      strFormat(errorText, sizeof(errorText), "%s Line: %d - Syntax error.", scan.fileName, scan.lineNumber);
   Con::setVariableString("$ScriptError", errorText);
   Con::setVariableInt("$ScriptErrorHash", S32(scriptErrorHash++));
}

}

namespace ScriptParser
{
   const char* getCurrentFile()
   {
      return scan.fileName;
   }

   S32 getCurrentLine()
   {
      return scan.lineNumber;
   }

   void restart(void*)
   {
      scan.restart();
   }

   void setScanBuffer(const char* text, const char* fileName)
   {
      ScriptScanner::setScanBuffer(text, fileName);
   }
}
