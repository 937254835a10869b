// The scanner of the ".bas" grammar (basScanner.h). Token rules as the main
// scanner's (scriptScanner.cpp) except for comments, keywords and floats; the
// shared scans are ScanText's (scanText.h).
#include "console/basScanner.h"
#include "console/scanText.h"
#include "console/ast.h"
#include "console/console.h"
#include "console/scriptNumbers.h"
#include "core/stringTable.h"
#include "console/basParserTokens.h"

namespace
{
   // Cuts script text into tokens, one for each call of lex, which looks at the character under
   // the scan position and hands over to a helper for words, numbers, quoted literals, variables
   // or operators. The helper leaves the token's value in BASlval and returns its kind; 0 stands
   // for the end of the text. Position, line and file name live in this one scan object, which the
   // console's entry points also use, so a text has to be set before lex runs.
   ScanText scan;

   // The value is read before scan.token gets the new end, while the position still stands on the
   // offending character.
   S32 illegalToken(U32 end)
   {
      BASlval.i = U8(scan.text[scan.scanPosition]);
      return scan.token(TokIllegalToken, end);
   }

   // Each longer spelling stands ahead of the shorter one it begins with, so that a search from
   // the top meets "<<=" before "<<".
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

   // An operator at start, or an illegal token of one character.
   S32 scanOperator(U32 start)
   {
      S32 kind = scan.scanOperator(start, operators, sizeof(operators) / sizeof(operators[0]),
                                   "?[]()+-*/<>|.!:;{},&%^~=", TokIllegalToken);
      // An illegal token carries its character, a kind below 256 carries itself, and a larger kind
      // carries 0, so no value of an earlier token stays in BASlval.
      BASlval.i = kind == TokIllegalToken ? U8(scan.text[start]) : kind < 256 ? kind : 0;
      return kind;
   }

   const ScanText::Keyword keywords[] = {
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

   // Numbers beginning at a digit.
   S32 scanNumber(U32 start)
   {
      ScanText::Number number = scan.number(start);
      if (number.isFloat)
      {
         BASlval.f = ScriptNumbers::textToFloat(scan.copyWord(start, number.end));
         return scan.token(TokFloatLiteral, number.end);
      }
      BASlval.i = number.value;
      return scan.token(TokIntLiteral, number.end);
   }

   S32 scanWord(U32 start)
   {
      U32 end = scan.nameEnd(start + 1);
      U32 length = end - start;

      // The concatenation words carry the character they put between texts.
      if (S32 joiner = scan.concatJoiner(start, length); joiner >= 0)
      {
         BASlval.i = joiner;
         return scan.token(TokOpConcat, end);
      }

      // This test comes before the keyword table, which would take "switch" alone and leave the
      // '$' to the next token. The end + 1 takes the sign in.
      if (scan.wordIs(start, length, "switch") && scan.at(end) == '$')
      {
         BASlval.i = scan.lineNumber;
         return scan.token(TokKwSwitchStr, end + 1);
      }
      S32 keyword = scan.keywordToken(start, length, keywords, sizeof(keywords) / sizeof(keywords[0]));
      if (keyword >= 0)
      {
         BASlval.i = scan.lineNumber;
         return scan.token(keyword, end);
      }
      if (S32 truth = scan.truthValue(start, length); truth >= 0)
      {
         BASlval.i = truth;
         return scan.token(TokIntLiteral, end);
      }

      BASlval.s = scan.name(start, end);
      return scan.token(TokIdentifier, end);
   }

   // $name or %name; the sigil is already known to be followed by a letter.
   S32 scanVariable(U32 start)
   {
      U32 end = scan.variableEnd(start);
      BASlval.s = scan.name(start, end);
      return scan.token(TokVariable, end);
   }

   // A quoted literal; an unterminated one leaves its quote as an illegal
   // token.
   S32 scanLiteral(U32 start, char quote)
   {
      // No scan.token call follows a good literal, so this relies on scan.literal to move the
      // position past it. Null with scan.ended set gives the end of input; any other null consumes
      // the quote alone, and scanning goes on right after it.
      char* literal = scan.literal(start);
      if (!literal)
         return scan.ended ? 0 : illegalToken(start + 1);
      BASlval.str = literal;
      return quote == '"' ? TokStringLiteral : TokTagLiteral;
   }
}

namespace BasScanner
{

// Blanks and comments go round the loop, a break from the switch leads to scanOperator, and the
// other cases return. While scan.ended is set, further calls return 0 without reading the text.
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
            break;

         case '"':
         case '\'':
            return scanLiteral(start, c);

         case '@':
            BASlval.i = 0;
            return scan.token(TokOpConcat, start + 1);

         case '%':
         case '$':
            // A sign followed by a digit takes the whole run of name characters as one illegal
            // token: "7 %5" gives 7 and an illegal token, while "7 % 5" reaches the operator scan.
            if (isScanLetter(next))
               return scanVariable(start);
            if (isScanDigit(next))
               return illegalToken(scan.nameEnd(start + 2));
            break;

         // The character after "rem" decides: "remark" goes to scanWord, and so does a "rem" with
         // the line break directly behind it.
         case 'r':
            // "rem" and a blank or tab: a comment to the end of the line.
            if (next == 'e' && scan.at(start + 2) == 'm' && (scan.at(start + 3) == ' ' || scan.at(start + 3) == '\t'))
            {
               scan.skipLine(start + 4);
               continue;
            }
            return scanWord(start);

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

// The reason is not printed. The line is the one the scanner has reached, which can be past the
// faulty token when the parser has read ahead.
void syntaxError(const char* reason)
{
   (void)reason;
   Compiler::syntaxError = true;
   if (scan.fileName)
      Con::printError("%s Line: %d - Syntax error.", scan.fileName, scan.lineNumber);
   else
      Con::printError("Syntax error in input.");
}

}

namespace BasParser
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
      scan.set(text, fileName);
   }

   void registerGrammar()
   {
      Con::addScriptParser("bas", getCurrentFile, getCurrentLine, parse, restart, setScanBuffer, false);
   }
}
