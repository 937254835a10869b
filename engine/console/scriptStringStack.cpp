#include "console/scriptStringStack.h"
#include "console/console.h"
#include "console/scriptNumbers.h"
#include "platform/platformMemory.h"
#include "platform/platformString.h"

#include <cstring>

ScriptStringStack gScriptStringStack;

namespace
{
   // The first blocks live in static storage so that the stack works from
   // static initialisation on, before the engine heap is set up.
   char gInitialBuffer[ScriptStringStack::InitialBufferSize];
   char gInitialReturnBuffer[ScriptStringStack::InitialReturnBufferSize];
   // Only one stack (the process-wide one, built first) may use them.
   bool gInitialBlocksTaken = false;

   bool isStaticBlock(const char *memory)
   {
      return memory == gInitialBuffer || memory == gInitialReturnBuffer;
   }
}

ScriptStringStack::ScriptStringStack()
{
   bool useStatic = !gInitialBlocksTaken;
   gInitialBlocksTaken = true;
   mBuffer = useStatic ? gInitialBuffer : static_cast<char *>(memoryAlloc(InitialBufferSize, true));
   mBufferSize = InitialBufferSize;
   mBuffer[0] = 0;
   for (KnownNumber &known : mKnown)
   {
      known.value = 0;
      known.length = 1;
      memSet(known.text, 0, sizeof(known.text));
      known.text[0] = '0';
   }
   mNextKnown = 0;
   mLastKnown = 0;
   mPending = NotPending;
   mPendingValue = 0;
   mNumbersToPopCount = 0;
   mNumbersToLayOut = 0;
   mLengthBelowNumbers = 0;
   for (U32 i = 0; i <= MaxArguments; i++)
      mArgv[i] = "";
   mFrames = 0;
   mFrameCapacity = 0;
   mStartOffsets = 0;
   mStartNumbers = 0;
   mStartCapacity = 0;
   mFrameCount = 0;
   mStart = 0;
   mLength = 0;
   mStartDepth = 0;
   mScratchOffset = 0;
   mReturnBufferSize = InitialReturnBufferSize;
   mReturnBuffer = useStatic ? gInitialReturnBuffer : static_cast<char *>(memoryAlloc(InitialReturnBufferSize, true));
   mLiveTop = 0;
   mRunDepth = 0;
   mRunArgvCurrent = mArgv;
   mRunArgv = 0;
   mRunArgvCount = 0;
   mRunArgvCapacity = 0;
   mRetired = 0;
}

ScriptStringStack::~ScriptStringStack()
{
   releaseRetiredBlocks();
   if (!isStaticBlock(mBuffer))
      memoryFree(mBuffer);
   if (!isStaticBlock(mReturnBuffer))
      memoryFree(mReturnBuffer);
   memoryFree(mFrames);
   memoryFree(mStartOffsets);
   memoryFree(mStartNumbers);
   for (U32 i = 0; i < mRunArgvCount; i++)
      memoryFree(mRunArgv[i]);
   memoryFree(mRunArgv);
}

//-----------------------------------------------------------------------------
// Growth. The old block is kept (retired) rather than freed: pointers into it
// that callers still hold keep reading the bytes they were given.

void ScriptStringStack::retire(char *memory)
{
   if (isStaticBlock(memory))
      return;
   RetiredBlock *block = static_cast<RetiredBlock *>(memoryAlloc(sizeof(RetiredBlock), false));
   block->memory = memory;
   block->next = mRetired;
   mRetired = block;
}

void ScriptStringStack::releaseRetiredBlocks()
{
   while (mRetired)
   {
      RetiredBlock *next = mRetired->next;
      memoryFree(mRetired->memory);
      memoryFree(mRetired);
      mRetired = next;
   }
}

void ScriptStringStack::growBuffer(U32 newSize)
{
   if (newSize <= mBufferSize)
      return;
   // Geometric growth bounds the retired blocks by the size of the live one.
   if (newSize < mBufferSize * 2)
      newSize = mBufferSize * 2;
   char *grown = static_cast<char *>(memoryAlloc(newSize, true));
   memCopy(grown, mBuffer, mBufferSize);
   retire(mBuffer);
   mBuffer = grown;
   mBufferSize = newSize;
}

void ScriptStringStack::growReturnBuffer(U32 newSize)
{
   if (newSize <= mReturnBufferSize)
      return;
   // Geometric growth here too: a run whose results grow a little at a time
   // would otherwise retire a block for every few kilobytes of growth.
   if (newSize < mReturnBufferSize * 2)
      newSize = mReturnBufferSize * 2;
   char *grown = static_cast<char *>(memoryAlloc(newSize, true));
   retire(mReturnBuffer);
   mReturnBuffer = grown;
   mReturnBufferSize = newSize;
}

void ScriptStringStack::growStarts()
{
   mStartCapacity = mStartCapacity ? mStartCapacity * 2 : 1024;
   mStartOffsets = static_cast<U32 *>(memoryRealloc(mStartCapacity * sizeof(U32), mStartOffsets));
   mStartNumbers = static_cast<StartNumber *>(memoryRealloc(mStartCapacity * sizeof(StartNumber), mStartNumbers));
}

void ScriptStringStack::writeNumberedText(U32 depth)
{
   mStartNumbers[depth].numbered = 0;
   ScriptNumbers::formatInt(mBuffer + mStartOffsets[depth], mStartNumbers[depth].value);
}

//-----------------------------------------------------------------------------
// The current string

void ScriptStringStack::setText(const char *text)
{
   mPending = NotPending;
   if (!text)
   {
      mLength = 0;
      mBuffer[mStart] = 0;
      return;
   }
   U32 length = U32(strLength(text));
   // The text may lie in this buffer (a result above the current start) or in
   // a block retired by the growth below; both stay readable.
   ensure(mStart + length + 2, mStart + length + 2050);
   memMove(mBuffer + mStart, text, length + 1);
   mLength = length;
}

void ScriptStringStack::writePendingText() const
{
   if (mPending == PendingBelowFrame)
   {
      // The bytes as they lay below the frame; the current string stays
      // empty.
      mPending = NotPending;
      ScriptNumbers::formatInt(mBuffer + mStart, mPendingValue);
      mLength = 0;
      return;
   }
   mPending = NotPending;
   const S32 value = mPendingValue;
   const U32 index = mKnown[0].value == value ? 0 : mKnown[1].value == value ? 1 : 2;
   if (index == 2)
   {
      formatPendingText(value);
      return;
   }
   // A known number's text is copied whole (setInt left room for it); the
   // other entry is the one a new number replaces.
   mNextKnown = index ^ 1;
   const KnownNumber &known = mKnown[index];
   std::memcpy(mBuffer + mStart, known.text, sizeof(known.text));
   mLength = known.length;
}

void ScriptStringStack::setIntegerText(const char *text, S32 value)
{
   setText(text);
   rememberInteger(value);
}

void ScriptStringStack::setFractionText(F64 value)
{
   mPending = NotPending;
   ensure(mStart + 32, mStart + 2080);
   mLength = ScriptNumbers::formatFloat(mBuffer + mStart, value);
}

// Apart from writePendingText so that its copy of a known text needs no
// registers saved.
void ScriptStringStack::formatPendingText(S32 value) const
{
   mLength = ScriptNumbers::formatInt(mBuffer + mStart, value);
   if (value <= -1000000000 || value >= 1000000000)
      return;
   // Not known (writePendingText asked): it replaces the older entry.
   addKnownInteger(value);
}

void ScriptStringStack::rememberInteger(S32 value) const
{
   if (value <= -1000000000 || value >= 1000000000)
      return;
   // A number already known has this very text.
   if (mKnown[0].value == value || mKnown[1].value == value)
   {
      mNextKnown = mKnown[0].value == value ? 1 : 0;
      return;
   }
   addKnownInteger(value);
}

void ScriptStringStack::addKnownInteger(S32 value) const
{
   // The text is at most "-999999999" and its terminator; ensure left room
   // for all of the copied bytes. A copy of fixed size: two moves.
   KnownNumber &known = mKnown[mNextKnown];
   mNextKnown ^= 1;
   std::memcpy(known.text, mBuffer + mStart, sizeof(known.text));
   known.value = value;
   known.length = mLength;
}

const char *ScriptStringStack::getBuffer() const
{
   // Every string as it lies in the buffer: the current one, those kept
   // below open argument frames and the arguments pushed as numbers.
   writePending();
   for (U32 depth = 0; depth < mStartDepth; depth++)
   {
      if (mStartNumbers[depth].numbered)
      {
         mStartNumbers[depth].numbered = 0;
         ScriptNumbers::formatInt(mBuffer + mStartOffsets[depth], mStartNumbers[depth].value);
      }
   }
   for (U32 i = 0; i < mFrameCount; i++)
   {
      Frame &frame = mFrames[i];
      if (frame.pendingBelow)
      {
         ScriptNumbers::formatInt(mBuffer + mStartOffsets[frame.startDepth], frame.pendingValue);
         frame.pendingBelow = NotPending;
      }
   }
   return mBuffer;
}

void ScriptStringStack::setLengthFromText()
{
   mPending = NotPending;
   mLength = U32(strLength(mBuffer + mStart));
}

//-----------------------------------------------------------------------------
// Nesting

bool ScriptStringStack::canPopStart() const
{
   // Never below the start that the innermost argument frame saved: only
   // damaged code would ask, and the frame must stay whole.
   if (mFrameCount)
      return mStartDepth > mFrames[mFrameCount - 1].startDepth + 1;
   return mStartDepth > 0;
}

void ScriptStringStack::joinBack()
{
   writePending();
   if (!canPopStart())
      return;
   U32 later = mStart;
   mStart = mStartOffsets[--mStartDepth];
   if (mStartNumbers[mStartDepth].numbered)
      writeNumberedText(mStartDepth);
   // The two texts lie back to back (with a joining character between), so
   // the length is known; a terminator between them (a join without a
   // character) cuts the text there, and then it is measured.
   if (later > mStart && mBuffer[later - 1] == 0)
      mLength = U32(strLength(mBuffer + mStart));
   else
      mLength = later - mStart + mLength;
}

void ScriptStringStack::dropBack()
{
   if (!canPopStart())
      return;
   // The dropped string is never read: a pending number is not written.
   mPending = NotPending;
   mBuffer[mStart] = 0;
   mStart = mStartOffsets[--mStartDepth];
   if (mStartNumbers[mStartDepth].numbered)
      writeNumberedText(mStartDepth);
   mLength = U32(strLength(mBuffer + mStart));
}

bool ScriptStringStack::compareBack()
{
   writePending();
   if (!canPopStart())
      return false;
   U32 later = mStart;
   mStart = mStartOffsets[--mStartDepth];
   if (mStartNumbers[mStartDepth].numbered)
      writeNumberedText(mStartDepth);
   bool equal = strCompareNoCase(mBuffer + mStart, mBuffer + later) == 0;
   mLength = 0;
   mBuffer[mStart] = 0;
   return equal;
}

//-----------------------------------------------------------------------------
// Argument frames

void ScriptStringStack::growFrames()
{
   mFrameCapacity = mFrameCapacity ? mFrameCapacity * 2 : 1024;
   mFrames = static_cast<Frame *>(memoryRealloc(mFrameCapacity * sizeof(Frame), mFrames));
}

const char **ScriptStringStack::argumentVectorForRun()
{
   // Every run has an argument vector of its own: an engine function that
   // calls back into script keeps its argv while the nested calls pop theirs.
   if (mRunDepth == 0)
      return mArgv;
   while (mRunArgvCount < mRunDepth)
   {
      if (mRunArgvCount == mRunArgvCapacity)
      {
         mRunArgvCapacity = mRunArgvCapacity ? mRunArgvCapacity * 2 : 16;
         mRunArgv = static_cast<const char ***>(memoryRealloc(mRunArgvCapacity * sizeof(const char **), mRunArgv));
      }
      mRunArgv[mRunArgvCount++] = static_cast<const char **>(memoryAlloc((MaxArguments + 1) * sizeof(const char *), true));
   }
   return mRunArgv[mRunDepth - 1];
}

U32 ScriptStringStack::argumentsEndPastText(const U32 *starts, const StartNumber *numbers, U32 count, U32 highest,
                                            U32 end) const
{
   // The first argument that starts highest.
   U32 index = 0;
   while (index + 1 < count && starts[index] != highest)
      index++;
   const U32 argumentEnd = numbers[index].numbered ? highest + NumberRoom : highest + U32(strLength(mBuffer + highest)) + 1;
   return argumentEnd > end ? argumentEnd : end;
}

void ScriptStringStack::pushComputedInteger(S32 value, bool mayWait)
{
   if (mayWait && smDeferNumbers && isNumberedArgument(value) && reopenFrameToPop(value))
      return;
   pushIntArgument(value);
}

bool ScriptStringStack::reopenFrameToPop(S32 value)
{
   if (!mFrameCount)
      return false;
   const Frame &frame = mFrames[mFrameCount - 1];
   const U32 below = mStartOffsets[frame.startDepth];
   // The frame's arguments start the gap or more past the string below
   // (only damaged code could leave the current start elsewhere).
   if (frame.startDepth + 1 != mStartDepth || mStart < below || mStart - below < U32(ArgumentFrameGap))
      return false;
   const U32 distance = mStart - below;
   mFrameCount--;
   mStartDepth = frame.startDepth;
   mPending = frame.pendingBelow;
   mPendingValue = frame.pendingValue;
   // Only the frame's place depends on the length below: past the gap,
   // or past a longer text.
   mLength = distance == U32(ArgumentFrameGap) ? 0 : distance - 1;
   mStart = below;
   openFrameToPop(value);
   return true;
}

void ScriptStringStack::layOutFramedNumbers()
{
   const U32 count = mNumbersToPopCount;
   mNumbersToPopCount = 0;
   openArgumentFrame();
   for (U32 i = 1; i <= count; i++)
      pushIntArgument(mArgumentNumbers[i]);
}

// Where popArgumentNumbers would have put the arguments of a frame of numbers
// that waited for it: past the string below (the usual gap, or more for a
// longer text), each in its room with the room's terminators, the frame's end
// live, the scratch buffers above it.
void ScriptStringStack::layOutPoppedNumbers(const char **argv)
{
   const U32 count = mNumbersToLayOut;
   mNumbersToLayOut = 0;
   const U32 below = mLengthBelowNumbers;
   U32 at = (mPending || below < ArgumentFrameGap) ? mStart + U32(ArgumentFrameGap) : mStart + below + 1;
   ensure(at + MaxNumbersToPop * NumberRoom + 32, at + MaxNumbersToPop * NumberRoom + 2080);
   for (U32 i = 1; i <= count; i++)
   {
      mBuffer[at] = 0;
      mBuffer[at + NumberRoom - 1] = 0;
      argv[i] = mBuffer + at;
      at += NumberRoom;
   }
   mBuffer[at] = 0;
   const U32 argumentsEnd = at + 1;
   noteLive(argumentsEnd);
   if (mStart + mScratchOffset < argumentsEnd)
      mScratchOffset = argumentsEnd - mStart;
}

void ScriptStringStack::popArgumentVector(const char *name, U32 &argc, const char **&argv)
{
   const U32 numbered = popArgumentNumbers(argc, argv);
   argv[0] = name;
   if (numbered)
      writeArgumentTexts(argv, numbered);
}

void ScriptStringStack::writeArgumentTexts(const char **argv, U32 numbered)
{
   if (mNumbersToLayOut)
      layOutPoppedNumbers(argv);
   for (U32 i = 1; numbered >> i; i++)
      if (numbered & (1u << i))
         ScriptNumbers::formatInt(const_cast<char *>(argv[i]), mArgumentNumbers[i]);
}

//-----------------------------------------------------------------------------
// Result buffers

char *ScriptStringStack::returnBuffer(U32 size)
{
   // The caller may write over the current string: it holds its text first.
   writePending();
   if (size <= LargeResult)
   {
      ensure(mStart + size, mStart + size + 2048);
      noteLive(mStart + size);
      return mBuffer + mStart;
   }
   if (mReturnBufferSize < size)
      growReturnBuffer(size + 2048);
   return mReturnBuffer;
}

char *ScriptStringStack::scratchBuffer(U32 size)
{
   writePending();
   U32 offset = mStart + mScratchOffset;
   ensure(offset + size, offset + size + 2048);
   mScratchOffset += size;
   noteLive(offset + size);
   return mBuffer + offset;
}

//-----------------------------------------------------------------------------
// Runs

ScriptStringStack::RunGuard::RunGuard(ScriptStringStack &stack) : mStack(stack)
{
   stack.writePending();
   mStart = stack.mStart;
   mLength = stack.mLength;
   mScratchOffset = stack.mScratchOffset;
   mLiveTop = stack.mLiveTop;
   mStartDepth = stack.mStartDepth;
   mFrameCount = stack.mFrameCount;

   stack.mRunDepth++;
   stack.mRunArgvCurrent = stack.argumentVectorForRun();

   U32 top = stack.mLiveTop;
   if (stack.mStart + stack.mLength + 1 > top)
      top = stack.mStart + stack.mLength + 1;
   if (stack.mStart + stack.mScratchOffset > top)
      top = stack.mStart + stack.mScratchOffset;
   stack.ensure(top + 1, top + 2048);
   stack.mStart = top;
   stack.mLength = 0;
   stack.mBuffer[top] = 0;
   stack.mScratchOffset = 0;
   stack.mLiveTop = top;
}

ScriptStringStack::RunGuard::~RunGuard()
{
   mStack.mStart = mStart;
   mStack.mLength = mLength;
   mStack.mPending = NotPending;
   mStack.mScratchOffset = mScratchOffset;
   mStack.mLiveTop = mLiveTop;
   // A run that stopped early (an error inside a call) may leave strings or
   // frames behind; they belong to the run and go with it.
   mStack.mStartDepth = mStartDepth;
   mStack.mFrameCount = mFrameCount;
   mStack.mRunDepth--;
   mStack.mRunArgvCurrent = mStack.mRunDepth ? mStack.mRunArgv[mStack.mRunDepth - 1] : mStack.mArgv;
}

//-----------------------------------------------------------------------------
// Helpers for engine functions

char *Con::allocReturnBuffer(U32 size)
{
   return gScriptStringStack.returnBuffer(size);
}

char *Con::allocScratchBuffer(U32 size)
{
   return gScriptStringStack.scratchBuffer(size);
}

char *Con::intToScratchString(S32 value)
{
   char *buffer = gScriptStringStack.scratchBuffer(ScriptNumbers::NumberTextSize);
   ScriptNumbers::formatInt(buffer, value);
   return buffer;
}

char *Con::floatToScratchString(F64 value)
{
   char *buffer = gScriptStringStack.scratchBuffer(ScriptNumbers::NumberTextSize);
   ScriptNumbers::formatFloat(buffer, value);
   return buffer;
}
