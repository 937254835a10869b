// Splits a whole text held in memory into tokens separated by white space.
//
// A double-quoted run is one token (its quotes dropped, its spaces kept, and
// it may follow letters of the same token); "//" starts a comment that runs
// to the end of the line. Tokens are read within the current line or across
// line breaks; a run of consecutive line breaks counts as one line.
//
// A malformed quote or a missing token where one must exist is reported as a
// console error naming the text and line, and nextToken returns false; the
// scan never reads outside the buffer. Tokens longer than MaxTokenLength are
// cut to that length.
#pragma once
#include "platform/types.h"

class Stream;

class Tokenizer
{
public:
   enum
   {
      NameSize = 1024,
      TokenBufferSize = 1024,
      MaxTokenLength = TokenBufferSize - 1,
   };

   Tokenizer();
   ~Tokenizer();

   // Reads the whole stream into the tokenizer's own buffer and starts at its
   // first byte. The name, when given, appears in messages. False when the
   // stream cannot be read.
   bool openFile(Stream &stream, const char *name = nullptr);

   // Back to the first byte: position, line and token starts 0, token empty.
   void reset();

   // Scans the next token. crossLines lets the scan pass line breaks before
   // the token; mustExist reports a missing token. False at the end of the
   // text (even when a token was read just before it), otherwise whether a
   // token was found.
   bool nextToken(bool crossLines, bool mustExist);

   const char *currentToken() const { return mToken; }
   bool tokenEquals(const char *text) const;
   bool atEnd() const { return mPosition >= mBufferSize; }
   U32 getLine() const { return mLine; }
   U32 getPosition() const { return mPosition; }

   // Moves there and scans a token across lines.
   void seekTo(U32 position);
   // Scans the token before the current one again.
   void stepBack();

private:
   void clear();
   bool scanQuoted(U32 &length);

   char mName[NameSize];
   char *mBuffer;
   U32 mBufferSize;
   U32 mPosition;
   U32 mLine;
   U32 mPreviousTokenStart;
   U32 mCurrentTokenStart;
   char mToken[TokenBufferSize];

   Tokenizer(const Tokenizer &) = delete;
   Tokenizer &operator=(const Tokenizer &) = delete;
};
