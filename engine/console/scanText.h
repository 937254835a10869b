// The text under a script scanner: the characters, the token position, the
// line count, and the scans the grammars share (words, integers, variables,
// quoted literals, operators from a table).
//
// Each grammar's scanner owns one ScanText and keeps to itself what differs:
// its token numbers, its parser value slot, keywords, comments and floats.
// set() points it at a text that ends at its first NUL and must outlive the
// scan. at() reads on a line at a time (at most MaxRead characters per read),
// so readPosition is how far the reads reached, which the error reports show.
// The word buffer behind copyWord() is shared and holds only the last copy.
#pragma once
#include "core/stringTable.h"
#include "platform/types.h"

inline bool isScanLetter(char c)
{
   return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

inline bool isScanDigit(char c)
{
   return c >= '0' && c <= '9';
}

inline bool isScanNameChar(char c)
{
   return isScanLetter(c) || isScanDigit(c);
}

inline bool isScanHexDigit(char c)
{
   return isScanDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

class ScanText
{
public:
   static const U32 MaxRead = 8192;

   struct Operator
   {
      const char* text;
      S32 token;
   };

   struct Keyword
   {
      const char* text;
      U32 length;
      S32 token;
   };

   // A number's extent: a float's text is start to end; an integer's value
   // is held in 32 bits, saturating rather than wrapping.
   struct Number
   {
      U32 end;
      bool isFloat;
      S32 value;
   };

   const char* text = "";
   U32 length = 0;
   const char* fileName = nullptr;
   U32 scanPosition = 0;      // start of the next token
   U32 readPosition = 0;      // end of the text read so far
   S32 lineNumber = 1;
   bool ended = false;

   void set(const char* newText, const char* newFileName);
   // Whatever was read ahead is dropped; scanning goes on where reading was.
   void restart();

   // The character at index i, reading on when needed; 0 past the end.
   inline char at(U32 i)
   {
      if (i >= length)
         return 0;
      while (i >= readPosition)
         readLine();
      return text[i];
   }

   // Moves the token position to end and returns kind.
   S32 token(S32 kind, U32 end)
   {
      scanPosition = end;
      return kind;
   }

   // Skips c, the character at the token position, when it is a blank, tab,
   // vertical tab, form feed or carriage return, or a line feed (counting
   // the line); false for any other character.
   bool skipBlank(char c);
   // Moves the token position from index from to the next line feed (which
   // is left to be counted) or the end of the text.
   void skipLine(U32 from);
   // The end of the letters, digits and '_' from index from on.
   U32 nameEnd(U32 from);

   // A NUL-terminated copy of text[start, end), for interning and numbers.
   const char* copyWord(U32 start, U32 end);

   // The interned text[start, end).
   InternedString name(U32 start, U32 end);

   bool wordIs(U32 start, U32 wordLength, const char* word) const;
   // 1 for the word true, 0 for false, -1 for any other word.
   S32 truthValue(U32 start, U32 wordLength) const;
   // The keyword's token, or -1 when the word is none of the table's.
   S32 keywordToken(U32 start, U32 wordLength, const Keyword* table, U32 count) const;
   // The character NL, TAB or SPC puts between texts, or -1 for other words.
   S32 concatJoiner(U32 start, U32 wordLength) const;

   // A number beginning at a digit or at a '.' followed by a digit: 0x and
   // hex digits, or decimal digits with an optional '.' digits fraction and
   // an optional exponent.
   Number number(U32 start);
   // The end of $name or %name whose sigil is at start and followed by a
   // letter: letters, digits, '_' and ':', without trailing colons.
   U32 variableEnd(U32 start);
   // The quoted literal opened at start (a backslash escapes the next
   // character; no line breaks), its escape sequences collapsed, copied into
   // the syntax tree, with the token position past its closing quote.
   // nullptr when it is unterminated (the position unmoved) or when an escape
   // sequence is malformed (the scan ended).
   char* literal(U32 start);
   // The operator at start: the longest match in the table (each longer
   // operator listed before the shorter ones it begins with), else a
   // character of singles as its own token, else illegal for one character.
   // The token position moves past it.
   S32 scanOperator(U32 start, const Operator* table, U32 count, const char* singles, S32 illegal);

private:
   void readLine();
};
