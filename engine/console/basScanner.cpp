// The scanner of the ".bas" grammar (basScanner.h). Token rules as the main
// scanner's (scriptScanner.cpp) except for comments, keywords and floats.
#include "console/basScanner.h"
#include "console/ast.h"
#include "console/console.h"
#include "console/escapeSequences.h"
#include "console/scriptNumbers.h"
#include "core/stringTable.h"
#include "core/tVector.h"
#include "platform/platformMemory.h"
#include "platform/platformString.h"
#include "console/basParserTokens.h"

namespace
{
   const char* scanText = "";
   U32 scanLength = 0;
   const char* scanFileName = nullptr;
   U32 scanPosition = 0;      // start of the next token
   U32 readPosition = 0;      // end of the text read so far
   S32 lineNumber = 1;
   bool scanEnded = false;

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
      BASlval.i = kind < 256 ? kind : 0;
      return token(kind, end);
   }

   S32 illegalToken(U32 end)
   {
      BASlval.i = U8(scanText[scanPosition]);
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
      { "if", 2, TokKwIf },
      { "then", 4, TokKwThen },
      { "do", 2, TokKwDo },
      { "begin", 5, TokKwDo },
      { "end", 3, TokKwEnd },
      { "for", 3, TokKwFor },
      { "continue", 8, TokKwContinue },
      { "function", 8, TokKwFunction },
      { "sub", 3, TokKwFunction },
      { "new", 3, TokKwNew },
      { "datablock", 9, TokKwDatablock },
      { "case", 4, TokKwCase },
      { "switch", 6, TokKwSwitch },
      { "default", 7, TokKwDefault },
      { "package", 7, TokKwPackage },
      { "cfor", 4, TokKwReserved },
      { "to", 2, TokKwReserved },
      { "step", 4, TokKwReserved },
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
      BASlval.f = ScriptNumbers::textToFloat(copyWord(start, end));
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
         BASlval.i = hexValue(start + 2, end);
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
      BASlval.i = decimalValue(start, intEnd);
      return token(TokIntLiteral, intEnd);
   }

   S32 scanWord(U32 start)
   {
      U32 end = start + 1;
      while (isNameChar(at(end)))
         end++;
      U32 length = end - start;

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
         BASlval.i = joiner;
         return token(TokOpConcat, end);
      }

      if (wordIs(start, length, "switch") && at(end) == '$')
      {
         BASlval.i = lineNumber;
         return token(TokKwSwitchStr, end + 1);
      }
      for (const Keyword& keyword : keywords)
      {
         if (wordIs(start, length, keyword))
         {
            BASlval.i = lineNumber;
            return token(keyword.token, end);
         }
      }
      if (wordIs(start, length, "true") || wordIs(start, length, "false"))
      {
         BASlval.i = scanText[start] == 't' ? 1 : 0;
         return token(TokIntLiteral, end);
      }

      BASlval.s = StringTable->insert(copyWord(start, end));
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
      BASlval.s = StringTable->insert(copyWord(start, end));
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
      BASlval.str = Compiler::copyToSyntaxTree(buffer.address());
      return quote == '"' ? TokStringLiteral : TokTagLiteral;
   }

}

namespace BasScanner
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
            break;

         case '"':
         case '\'':
            return scanLiteral(start, c);

         case '@':
            BASlval.i = 0;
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

         case 'r':
            // "rem" and a blank or tab: a comment to the end of the line.
            if (next == 'e' && at(start + 2) == 'm' && (at(start + 3) == ' ' || at(start + 3) == '\t'))
            {
               U32 end = start + 4;
               while (at(end) && at(end) != '\n')
                  end++;
               scanPosition = end;
               continue;
            }
            return scanWord(start);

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

void syntaxError(const char* reason)
{
   (void)reason;
   Compiler::syntaxError = true;
   if (scanFileName)
      Con::printError("%s Line: %d - Syntax error.", scanFileName, lineNumber);
   else
      Con::printError("Syntax error in input.");
}

}

namespace BasParser
{
   const char* getCurrentFile()
   {
      return BasScanner::currentFile();
   }

   S32 getCurrentLine()
   {
      return BasScanner::currentLine();
   }

   void restart(void* input)
   {
      BasScanner::restart(input);
   }

   void setScanBuffer(const char* text, const char* fileName)
   {
      BasScanner::setScanBuffer(text, fileName);
   }

   void registerGrammar()
   {
      Con::addScriptParser("bas", getCurrentFile, getCurrentLine, parse, restart, setScanBuffer, false);
   }
}
