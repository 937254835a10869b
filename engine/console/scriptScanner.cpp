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
#include "console/scriptScanner.h"
#include "console/ast.h"
#include "console/console.h"
#include "console/escapeSequences.h"
#include "console/scriptNumbers.h"
#include "core/stringTable.h"
#include "core/tVector.h"
#include "platform/platformMemory.h"
#include "platform/platformString.h"
#include "console/scriptParserTokens.h"
#include <cstdarg>

namespace
{
   const char* scanText = "";
   U32 scanLength = 0;
   const char* scanFileName = nullptr;
   U32 scanPosition = 0;      // start of the next token
   U32 readPosition = 0;      // end of the text read so far
   S32 lineNumber = 1;
   bool scanEnded = false;

   U32 scriptErrorHash = 1;

   const U32 MaxRead = 8192;

   // The character at index i, reading on (a line at a time) when needed; 0
   // past the end of the text.
   inline char at(U32 i)
   {
      if (i >= scanLength)
         return 0;
      while (i >= readPosition)
      {
         U32 end = readPosition;
         U32 limit = readPosition + MaxRead < scanLength ? readPosition + MaxRead : scanLength;
         while (end < limit && scanText[end++] != '\n')
            ;
         readPosition = end;
      }
      return scanText[i];
   }

   inline bool isLetter(char c)
   {
      return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
   }

   inline bool isDigit(char c)
   {
      return c >= '0' && c <= '9';
   }

   inline bool isNameChar(char c)
   {
      return isLetter(c) || isDigit(c);
   }

   inline bool isHexDigit(char c)
   {
      return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
   }

   // A NUL-terminated copy of part of the text, for interning and numbers.
   Vector<char>& wordBuffer()
   {
      static Vector<char> buffer;
      return buffer;
   }

   const char* copyWord(U32 start, U32 end)
   {
      Vector<char>& buffer = wordBuffer();
      buffer.resize(end - start + 2);
      memCopy(buffer.address(), scanText + start, end - start);
      buffer[end - start] = 0;
      return buffer.address();
   }

   S32 token(S32 kind, U32 end)
   {
      scanPosition = end;
      return kind;
   }

   S32 operatorToken(S32 kind, U32 end)
   {
      CMDlval.i = kind < 256 ? kind : 0;
      return token(kind, end);
   }

   S32 illegalToken(U32 end)
   {
      CMDlval.i = U8(scanText[scanPosition]);
      return token(TokIllegalToken, end);
   }

   struct Operator
   {
      const char* text;
      S32 token;
   };

   // The operators of two and three characters, each longer one before the
   // shorter ones it begins with.
   const Operator operators[] = {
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
      char c = at(start);
      for (const Operator& op : operators)
      {
         if (op.text[0] != c)
            continue;
         U32 length = 1;
         while (op.text[length] && at(start + length) == op.text[length])
            length++;
         if (!op.text[length])
            return operatorToken(op.token, start + length);
      }
      for (const char* single = singleOperators; *single; single++)
         if (*single == c)
            return operatorToken(c, start + 1);
      return illegalToken(start + 1);
   }

   struct Keyword
   {
      const char* text;
      U32 length;
      S32 token;
   };

   const Keyword keywords[] = {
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

   template <U32 N> bool wordIs(U32 start, U32 length, const char (&text)[N])
   {
      return length == N - 1 && memCompare(scanText + start, text, N - 1) == 0;
   }

   bool wordIs(U32 start, U32 length, const Keyword& keyword)
   {
      return length == keyword.length && scanText[start] == keyword.text[0] &&
             memCompare(scanText + start, keyword.text, length) == 0;
   }

   // Decimal and hexadecimal integers are held in 32 bits; larger literals
   // saturate rather than wrap.
   S32 decimalValue(U32 start, U32 end)
   {
      S64 value = 0;
      for (U32 i = start; i < end; i++)
      {
         value = value * 10 + (scanText[i] - '0');
         if (value > S32_MAX)
            return S32_MAX;
      }
      return S32(value);
   }

   S32 hexValue(U32 start, U32 end)
   {
      U64 value = 0;
      for (U32 i = start; i < end; i++)
      {
         char c = scanText[i];
         U32 digit = isDigit(c) ? U32(c - '0') : U32((c | 0x20) - 'a' + 10);
         value = value * 16 + digit;
         if (value > U32_MAX)
            return S32(U32_MAX);
      }
      return S32(U32(value));
   }

   S32 floatToken(U32 start, U32 end)
   {
      CMDlval.f = ScriptNumbers::textToFloat(copyWord(start, end));
      return token(TokFloatLiteral, end);
   }

   // Numbers beginning at a digit or at a '.' followed by a digit.
   S32 scanNumber(U32 start)
   {
      if (at(start) == '0' && (at(start + 1) == 'x' || at(start + 1) == 'X') && isHexDigit(at(start + 2)))
      {
         U32 end = start + 2;
         while (isHexDigit(at(end)))
            end++;
         CMDlval.i = hexValue(start + 2, end);
         return token(TokIntLiteral, end);
      }

      U32 intEnd = start;
      while (isDigit(at(intEnd)))
         intEnd++;
      U32 numberEnd = intEnd;
      bool isFloat = false;
      if (at(intEnd) == '.' && isDigit(at(intEnd + 1)))
      {
         numberEnd = intEnd + 1;
         while (isDigit(at(numberEnd)))
            numberEnd++;
         isFloat = true;
      }
      if (at(numberEnd) == 'e' || at(numberEnd) == 'E')
      {
         U32 exponent = numberEnd + 1;
         if (at(exponent) == '+' || at(exponent) == '-')
            exponent++;
         if (isDigit(at(exponent)))
         {
            while (isDigit(at(exponent)))
               exponent++;
            numberEnd = exponent;
            isFloat = true;
         }
      }
      if (isFloat)
         return floatToken(start, numberEnd);
      CMDlval.i = decimalValue(start, intEnd);
      return token(TokIntLiteral, intEnd);
   }

   S32 scanWord(U32 start)
   {
      U32 end = start + 1;
      while (isNameChar(at(end)))
         end++;
      U32 length = end - start;

      // An exponent alone (e+5) is a float, longer than the identifier "e".
      if (length == 1 && (scanText[start] == 'e' || scanText[start] == 'E') &&
          (at(end) == '+' || at(end) == '-') && isDigit(at(end + 1)))
      {
         U32 exponent = end + 1;
         while (isDigit(at(exponent)))
            exponent++;
         return floatToken(start, exponent);
      }

      // The concatenation words carry the character they put between texts.
      S32 joiner = -1;
      if (wordIs(start, length, "NL"))
         joiner = '\n';
      else if (wordIs(start, length, "TAB"))
         joiner = '\t';
      else if (wordIs(start, length, "SPC"))
         joiner = ' ';
      if (joiner >= 0)
      {
         CMDlval.i = joiner;
         return token(TokOpConcat, end);
      }

      if (wordIs(start, length, "switch") && at(end) == '$')
      {
         CMDlval.i = lineNumber;
         return token(TokKwSwitchStr, end + 1);
      }
      for (const Keyword& keyword : keywords)
      {
         if (wordIs(start, length, keyword))
         {
            CMDlval.i = lineNumber;
            return token(keyword.token, end);
         }
      }
      if (wordIs(start, length, "true") || wordIs(start, length, "false"))
      {
         CMDlval.i = scanText[start] == 't' ? 1 : 0;
         return token(TokIntLiteral, end);
      }

      CMDlval.s = StringTable->insert(copyWord(start, end));
      return token(TokIdentifier, end);
   }

   // $name or %name; the sigil is already known to be followed by a letter.
   S32 scanVariable(U32 start)
   {
      U32 end = start + 2;
      while (isNameChar(at(end)) || at(end) == ':')
         end++;
      while (scanText[end - 1] == ':')
         end--;
      CMDlval.s = StringTable->insert(copyWord(start, end));
      return token(TokVariable, end);
   }

   // A quoted literal; an unterminated one leaves its quote as an illegal
   // token.
   S32 scanLiteral(U32 start, char quote)
   {
      U32 end = start + 1;
      for (;;)
      {
         char c = at(end);
         if (c == quote)
            break;
         if (c == 0 || c == '\n' || c == '\r')
            return illegalToken(start + 1);
         if (c == '\\')
         {
            char escaped = at(end + 1);
            if (escaped == 0 || escaped == '\n' || escaped == '\r')
               return illegalToken(start + 1);
            end++;
         }
         end++;
      }

      // Room for the byte that may be put in front of a leading colour code.
      Vector<char>& buffer = wordBuffer();
      U32 length = end - start - 1;
      buffer.resize(length + 2);
      memCopy(buffer.address(), scanText + start + 1, length);
      buffer[length] = 0;
      scanPosition = end + 1;
      if (!Con::collapseEscapeSequences(buffer.address()))
      {
         scanEnded = true;
         return 0;
      }
      CMDlval.str = Compiler::copyToSyntaxTree(buffer.address());
      return quote == '"' ? TokStringLiteral : TokTagLiteral;
   }

   S32 skipBlockComment(U32 start)
   {
      U32 i = start + 2;
      for (;;)
      {
         char c = at(i);
         if (c == 0)
         {
            scanPosition = i;
            ScriptScanner::scriptError("unexpected end of file found in comment");
            scanEnded = true;
            return 0;
         }
         if (c == '*' && at(i + 1) == '/')
         {
            scanPosition = i + 2;
            return 1;
         }
         if (c == '\n')
            lineNumber++;
         i++;
      }
   }

   // Builds the text around the read position with ## on both sides of the
   // character the scanner stopped at.
   void buildErrorContext(char* out, U32 size)
   {
      const char* text = scanText;
      U32 p = readPosition < scanLength ? readPosition : scanLength;

      U32 back = 0;
      while (back < p && back < 1014)
      {
         if (text[p - back - 1] == '\n' && back >= 256)
            break;
         back++;
      }
      U32 forward = 0;
      while (p + forward < scanLength && forward < 512 && back + forward < 1016)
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
            if (c == '\r' && (i + 1 >= scanLength || text[i + 1] != '\n'))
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
   scanText = text ? text : "";
   scanLength = U32(strLength(scanText));
   scanFileName = fileName;
   scanPosition = 0;
   readPosition = 0;
   lineNumber = 1;
   scanEnded = false;
}

void restart(void*)
{
   // Whatever was read ahead is dropped; scanning goes on where reading was.
   scanPosition = readPosition;
   scanEnded = false;
}

const char* currentFile()
{
   return scanFileName;
}

S32 currentLine()
{
   return lineNumber;
}

S32 lex()
{
   while (!scanEnded)
   {
      U32 start = scanPosition;
      char c = at(start);
      char next = at(start + 1);
      switch (c)
      {
         case 0:
            scanEnded = true;
            return 0;

         case ' ': case '\t': case '\v': case '\f': case '\r':
            scanPosition++;
            continue;
         case '\n':
            lineNumber++;
            scanPosition++;
            continue;

         case '/':
            if (next == '/')
            {
               U32 end = start + 2;
               while (at(end) && at(end) != '\n')
                  end++;
               scanPosition = end;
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
            return token(TokOpConcat, start + 1);

         case '%':
         case '$':
            if (isLetter(next))
               return scanVariable(start);
            if (isDigit(next))
            {
               U32 end = start + 2;
               while (isNameChar(at(end)))
                  end++;
               return illegalToken(end);
            }
            break;

         case '.':
            if (isDigit(next))
               return scanNumber(start);
            break;

         default:
            if (isDigit(c))
               return scanNumber(start);
            if (isLetter(c))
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

   if (!scanFileName)
   {
      Con::printErrorOfType(ConsoleLogEntry::Script, "%s", message);
      return;
   }
   Con::printError("%s Line: %d - %s", scanFileName, lineNumber, message);

   char context[1024];
   buildErrorContext(context, sizeof(context));
   Con::printWarningOfType(ConsoleLogEntry::Script, ">>> Advanced script error report.  Line %d.", lineNumber);
   Con::printWarningOfType(ConsoleLogEntry::Script, ">>> Some error context, with ## on sides of error halt:");
   Con::printError("%s", context);
   Con::printWarningOfType(ConsoleLogEntry::Script, ">>> Error report complete.\n");

   char errorText[4096];
   const char* previous = Con::getVariableString("$ScriptError");
   if (previous && previous[0])
      strFormat(errorText, sizeof(errorText), "%s\n%s Line: %d - Syntax error.", previous, scanFileName, lineNumber);
   else
      strFormat(errorText, sizeof(errorText), "%s Line: %d - Syntax error.", scanFileName, lineNumber);
   Con::setVariableString("$ScriptError", errorText);
   Con::setVariableInt("$ScriptErrorHash", S32(scriptErrorHash++));
}

}

namespace ScriptParser
{
   const char* getCurrentFile()
   {
      return ScriptScanner::currentFile();
   }

   S32 getCurrentLine()
   {
      return ScriptScanner::currentLine();
   }

   void restart(void* input)
   {
      ScriptScanner::restart(input);
   }

   void setScanBuffer(const char* text, const char* fileName)
   {
      ScriptScanner::setScanBuffer(text, fileName);
   }
}
