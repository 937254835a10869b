/*
 * Loads a stream into one owned buffer and cuts it into tokens by moving a single cursor forward.
 * openFile fills the buffer; each nextToken call then advances mPosition and leaves its text in
 * mToken, which the next scan overwrites. Quoted parts go to scanQuoted, which adds to the same
 * token. seekTo and stepBack move the cursor and run nextToken again, so they replace the current
 * token too.
 */
#include "core/tokenizer.h"

#include "console/console.h"
#include "core/stream.h"
#include "platform/platformMemory.h"
#include "platform/platformString.h"

namespace
{
   inline bool isLineBreak(char c)
   {
      return c == '\r' || c == '\n';
   }
}

Tokenizer::Tokenizer()
{
   mBuffer = nullptr;
   clear();
}

Tokenizer::~Tokenizer()
{
   memoryFree(mBuffer);
   mBuffer = nullptr;
   clear();
}

// Drops the buffer pointer without freeing it, so a caller that may own a buffer must call
// memoryFree first, as openFile and the destructor do.
void Tokenizer::clear()
{
   mName[0] = 0;
   mBuffer = nullptr;
   mBufferSize = 0;
   mPosition = 0;
   mLine = 0;
   mPreviousTokenStart = 0;
   mCurrentTokenStart = 0;
   mToken[0] = 0;
}

bool Tokenizer::openFile(Stream &stream, const char *name)
{
   memoryFree(mBuffer);
   clear();
   if (name)
      strCopyN(mName, name, NameSize - 1)[NameSize - 1] = 0;

   const U32 size = stream.getSize();
   // For this size, size + 1 would wrap to 0 and leave no room for the text or its terminator.
   if (size == U32_MAX)
      return false;
   // A read that brings fewer bytes than the size claims would leave the
   // rest of the buffer unset: such a stream is refused.
   char *buffer = static_cast<char *>(memoryAlloc(size + 1, true));
   const U32 before = stream.getPosition();
   if (size > 0 && (!stream.readBytes(size, buffer) || stream.getPosition() - before != size ||
                    (stream.getStatus() != Stream::Ok && stream.getStatus() != Stream::EndOfStream)))
   {
      memoryFree(buffer);
      return false;
   }
   buffer[size] = 0;
   mBuffer = buffer;
   mBufferSize = size;
   return true;
}

void Tokenizer::reset()
{
   mPosition = 0;
   mLine = 0;
   mPreviousTokenStart = 0;
   mCurrentTokenStart = 0;
   mToken[0] = 0;
}

// Entered with the cursor on the opening quote. It appends to what nextToken has gathered: for
// ab"c d" it starts with length 2 and ends with length 5, the token abc d.
bool Tokenizer::scanQuoted(U32 &length)
{
   const U32 quoteLine = mLine;
   mPosition++;
   while (mPosition < mBufferSize)
   {
      const char c = mBuffer[mPosition];
      if (c == '"')
      {
         mPosition++;
         return true;
      }
      if (isLineBreak(c))
      {
         Con::printError("End of line reached before end of quote.  Quote started: (%s: %d)",
                         mName, quoteLine);
         return false;
      }
      // Characters past the limit are dropped but still consumed, so the cursor reaches the
      // closing quote of an overlong text.
      if (length < MaxTokenLength)
         mToken[length++] = c;
      mPosition++;
   }
   Con::printError("End of file before quote closed.  Quote started: (%s: %d)", mName, quoteLine);
   return false;
}

bool Tokenizer::nextToken(bool crossLines, bool mustExist)
{
   // Both starts are cursor positions before any leading blanks; scanning again from one of them
   // finds the same token.
   mPreviousTokenStart = mCurrentTokenStart;
   mCurrentTokenStart = mPosition;
   U32 length = 0;
   bool failed = false;

   while (mPosition < mBufferSize)
   {
      const char c = mBuffer[mPosition];
      if (c == ' ' || c == '\t')
      {
         mPosition++;
         if (length > 0)
            break;
      }
      else if (isLineBreak(c))
      {
         // The break stays unread. With crossLines false, further calls stop here as well until
         // one is allowed to cross.
         if (!crossLines || length > 0)
            break;
         while (mPosition < mBufferSize && isLineBreak(mBuffer[mPosition]))
            mPosition++;
         mLine++;
      }
      else if (c == '/' && mPosition + 1 < mBufferSize && mBuffer[mPosition + 1] == '/')
      {
         while (mPosition < mBufferSize && !isLineBreak(mBuffer[mPosition]))
            mPosition++;
         if (length > 0)
            break;
      }
      else if (c == '"')
      {
         failed = !scanQuoted(length);
         break;
      }
      else
      {
         if (length < MaxTokenLength)
            mToken[length++] = c;
         mPosition++;
      }
   }
   mToken[length] = 0;

   // scanQuoted has already reported the error, so the mustExist message is not added to it.
   if (failed)
      return false;
   if (mustExist && length == 0)
      Con::printError("Error parsing: %s at or around line: %d", mName, mLine);
   if (mPosition >= mBufferSize)
      return false;
   return length > 0;
}

bool Tokenizer::tokenEquals(const char *text) const
{
   return strCompareNoCase(mToken, text) == 0;
}

void Tokenizer::seekTo(U32 position)
{
   mPosition = position < mBufferSize ? position : mBufferSize;
   nextToken(true, false);
}

void Tokenizer::stepBack()
{
   seekTo(mPreviousTokenStart);
}
