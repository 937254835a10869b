// The interpreter's text stack, its argument frames and the result buffers
// that engine functions fill.
//
// The current string lies at buffer + start; older strings still needed (the
// left side of a concatenation, the arguments of a pending call) lie below it
// in the same buffer, remembered by their start offsets. Engine functions take
// result buffers from the same store (Con::allocReturnBuffer,
// Con::allocScratchBuffer), so most results never leave it.
//
// Invariants a caller must know:
// - A pointer handed out (a string of the stack, an argument of argv, a
//   scratch or return buffer) stays valid for the statement that owns it,
//   even when the buffer grows: growth moves the contents to a larger block
//   but keeps the old block alive until releaseRetiredBlocks, which the main
//   loop calls between events, when no statement is running.
// - A run of script code that starts while other text is live (a callback
//   from an engine function into script) begins with a RunGuard: its strings
//   scratch buffers and argument vectors are placed apart from everything the
//   outer statement still holds, and the outer state comes back when the
//   guard ends.
// - An integer set as the current string (setInt, setFloat of a whole
//   number, setKnownInteger) is kept as that number: its text is written
//   when something first reads it (currentText, currentLength, a nesting, an
//   argument frame, a result buffer, a run guard). Every reader
//   sees the text setInt would have written; currentInteger lets a reader
//   that wants the number take it without the text.
// - So is such an integer pushed as an argument (up to nine digits): its
//   text is written into room kept for it when a string below is read (a
//   join, drop or compare back to it) or when its frame is popped by
//   popArgumentVector. popArgumentNumbers hands the numbers over instead;
//   its caller writes the texts (writeArgumentTexts) before anything reads
//   argv or changes the stack.
// - A frame opened with numeric arguments by openFrameToPop and
//   addNumberToPop is popped by the next operation on the stack (or laid
//   out by layOutFramedNumbers); the pop leaves the current string as the
//   steps it stands for would have, and the arguments' rooms and argv are
//   laid out only if its caller asks for their texts (writeArgumentTexts).
// - Main thread only.
#pragma once
#include "console/console.h"
#include "console/scriptNumbers.h"
#include "platform/types.h"

#include <cstring>

class ScriptStringStack
{
public:
   enum
   {
      InitialBufferSize = 10240,
      InitialReturnBufferSize = 4096,
      // Script arguments after the function name that a call passes (the
      // widest engine function takes 21). A pop of a frame with more gives
      // the true argc but only these in argv: its call must not run.
      MaxArguments = 30,
      ArgumentFrameGap = 512,     // room left for the current string by openArgumentFrame
      LargeResult = 512,          // results above this come from the return buffer
   };

   ScriptStringStack();
   ~ScriptStringStack();

   // The current string ---------------------------------------------------

   void setText(const char *text);
   // Inline into the dispatch loop: kept as the number (see the invariants
   // above).
   CRELIX_LOOP_INLINE void setInt(S32 value)
   {
      ensure(mStart + 32, mStart + 2080);
      mPendingValue = value;
      mPending = PendingText;
      if (!smDeferNumbers)
         writePendingText();
   }
   // Inline too: a whole number is kept as the integer.
   CRELIX_LOOP_INLINE void setFloat(F64 value)
   {
      S32 whole;
      if (ScriptNumbers::isPlainInteger(value, whole))
         setInt(whole);
      else
         setFractionText(value);
   }
   // The same as setText for a text that is the "%d" form of value (its
   // caller knows): the stack knows it as that number, as after setInt.
   void setIntegerText(const char *text, S32 value);
   // The same as setInt (kept for the loads of integer variables).
   void setKnownInteger(S32 value) { setInt(value); }
   const char *currentText() const
   {
      writePending();
      return mBuffer + mStart;
   }
   U32 currentLength() const
   {
      writePending();
      return mLength;
   }
   // True, with its value, when the current string is an integer set by
   // setInt (or setFloat of a whole number) whose text is not written yet:
   // the text would be that value's "%d" form.
   bool currentInteger(S32 &value) const
   {
      value = mPendingValue;
      return mPending == PendingText;
   }
   // The last two integers whose text the stack wrote as the current string
   // (set by setInt, or by setFloat for a value that prints as an integer,
   // and then read as text) are remembered with
   // their texts: a text equal to one of those is known to read as that
   // number, atoi and atof alike, without parsing. Any text may be asked
   // about.
   bool knownInteger(const char *text, S32 &value) const
   {
      return isKnown(0, text, value) || isKnown(1, text, value);
   }
   // The length of the text that knownInteger last recognised.
   U32 knownIntegerLength() const { return mKnown[mLastKnown].length; }
   // Recomputes the length after a caller wrote into currentText() (a result
   // written through a return buffer of at most LargeResult bytes).
   void setLengthFromText();

   // Nesting of strings -----------------------------------------------------

   // Inline: the interpreter nests a string for every operand and argument.
   void beginNext()
   {
      writePending();
      pushStart(mStart);
      mStart += mLength;
      mLength = 0;
   }
   void beginNextWithChar(char character)
   {
      writePending();
      pushStart(mStart);
      ensure(mStart + mLength + 2, mStart + mLength + 2050);
      mBuffer[mStart + mLength] = character;
      mBuffer[mStart + mLength + 1] = 0;
      mStart += mLength + 1;
      mLength = 0;
   }
   // The integers that an argument can be pushed as: at most nine digits.
   static bool isNumberedArgument(S32 value) { return value > -1000000000 && value < 1000000000; }
   // Inline: every argument of a call is pushed.
   void pushArgument()
   {
      if (mPending == PendingText && isNumberedArgument(mPendingValue))
      {
         pushNumberedArgument(mPendingValue);
         return;
      }
      beginNextWithChar(0);
   }
   // The same as setInt(value) and then pushArgument, and as setFloat(value)
   // and then pushArgument: what a fused argument push does in one step,
   // with the number put straight beside its start.
   CRELIX_LOOP_INLINE void pushIntArgument(S32 value)
   {
      if (smDeferNumbers && isNumberedArgument(value))
      {
         ensure(mStart + 32, mStart + 2080);
         pushNumberedArgument(value);
         return;
      }
      setInt(value);
      pushArgument();
   }
   // The same as setText(text) and then pushArgument: a text that is the
   // "%d" form of an integer goes on as that number.
   CRELIX_LOOP_INLINE void pushTextArgument(const char *text)
   {
      S32 value;
      U32 length;
      if (smDeferNumbers && ScriptNumbers::isIntegerText(text, value, length))
      {
         ensure(mStart + 32, mStart + 2080);
         pushNumberedArgument(value);
         return;
      }
      setText(text);
      pushArgument();
   }
   CRELIX_LOOP_INLINE void pushFloatArgument(F64 value)
   {
      S32 whole;
      if (ScriptNumbers::isPlainInteger(value, whole))
      {
         pushIntArgument(whole);
         return;
      }
      setFractionText(value);
      beginNextWithChar(0);
   }
   // The same as pushIntArgument for an argument computed after its frame
   // opened, where the next operation on the stack is the frame's pop or
   // addNumberToPop when `mayWait` (its caller knows): a number that is the
   // innermost frame's first argument waits for the pop, the frame taken
   // back (reopenFrameToPop).
   void pushComputedInteger(S32 value, bool mayWait);
   void joinBack();
   void dropBack();
   bool compareBack();

   // Argument frames --------------------------------------------------------

   // Inline: every call opens one.
   void openArgumentFrame()
   {
      if (mFrameCount == mFrameCapacity)
         growFrames();
      // The current string stays intact below the arguments, as it is: a
      // pending number (at most eleven characters) is written only if it
      // is read once the frame is gone.
      Frame &frame = mFrames[mFrameCount++];
      frame.startDepth = mStartDepth;
      frame.pendingBelow = mPending;
      frame.pendingValue = mPendingValue;
      pushStart(mStart);
      // The arguments begin past the current string: the usual gap, or more
      // when the string is longer.
      mStart += (mPending || mLength < ArgumentFrameGap) ? U32(ArgumentFrameGap) : mLength + 1;
      mPending = NotPending;
      ensure(mStart + 1, mStart + 2048);
      mLength = 0;
      mBuffer[mStart] = 0;
   }
   // The same as openArgumentFrame and then pushIntArgument(value) for an
   // integer of at most nine digits, when the next operation on the stack
   // is the frame's pop or addNumberToPop (its caller knows): the frame is
   // laid out where openArgumentFrame and the pushes would have put it
   // when, after the pop, writeArgumentTexts asks for it, so every byte,
   // pointer and number is then as after those steps. addNumberToPop is the same as pushIntArgument for such a
   // frame, while fewer than MaxNumbersToPop wait; layOutFramedNumbers
   // opens the frame and pushes the numbers, as they would have been.
   enum
   {
      MaxNumbersToPop = 4
   };
   // The numbers wait where their pop hands them over (argumentNumber).
   CRELIX_LOOP_INLINE void openFrameToPop(S32 value)
   {
      mArgumentNumbers[1] = value;
      mNumbersToPopCount = 1;
   }
   // The same as pushIntArgument(value) as the first argument of the
   // innermost frame, opened by openArgumentFrame with nothing pushed on it
   // since (an argument computed after the frame opened), when the next
   // operation on the stack is the frame's pop or addNumberToPop: the
   // frame is taken back, the current string below it as it was, and the
   // number waits as after openFrameToPop. False, and nothing changed, when
   // the innermost frame holds an argument already (or there is none).
   bool reopenFrameToPop(S32 value);
   bool numbersWaitForPop() const { return mNumbersToPopCount != 0; }
   bool canAddNumberToPop() const { return mNumbersToPopCount < MaxNumbersToPop; }
   CRELIX_LOOP_INLINE void addNumberToPop(S32 value) { mArgumentNumbers[++mNumbersToPopCount] = value; }
   void layOutFramedNumbers();
   // argv points to the stack's argument vector of the current run; it stays
   // valid until the next pop in the same run (a nested run has its own).
   // argc counts every argument of the frame; when that is more than
   // MaxArguments, argv holds only the first MaxArguments of them.
   void popArgumentVector(const char *name, U32 &argc, const char **&argv);
   // The same without writing the texts of arguments pushed as numbers,
   // and without the name: argv[0] is the caller's to set (a script
   // function's start never reads it). Bit i of the result is set when
   // argument i is an argument pushed as a number, whose
   // value is argumentNumber(i); argv[i] and its text (in room at argv[i])
   // are written by writeArgumentTexts, which must come before anything
   // reads argv[i] and before the stack changes. A caller that takes every
   // numbered argument as its number (a script function's parameters)
   // need not call it: a frame of numbers that waited for the pop
   // (openFrameToPop) is then never laid out. Inline: every script call
   // pops one.
   CRELIX_LOOP_INLINE U32 popArgumentNumbers(U32 &argc, const char **&argv);
   S32 argumentNumber(U32 index) const { return mArgumentNumbers[index]; }
   void writeArgumentTexts(const char **argv, U32 numbered);

   // Result buffers ---------------------------------------------------------

   char *returnBuffer(U32 size);
   char *scratchBuffer(U32 size);
   void resetScratch() { mScratchOffset = 0; }

   // Runs -------------------------------------------------------------------

   // Saves the stack's state and moves the current string above everything
   // the running statement still holds (its current string, the arguments of
   // the call in progress, its scratch and return buffers). The destructor
   // puts the state back.
   class RunGuard
   {
   public:
      explicit RunGuard(ScriptStringStack &stack);
      ~RunGuard();
      RunGuard(const RunGuard &) = delete;
      RunGuard &operator=(const RunGuard &) = delete;

   private:
      ScriptStringStack &mStack;
      U32 mStart, mLength, mScratchOffset, mLiveTop, mStartDepth, mFrameCount;
   };

   // A position of the stack to come back to when an evaluation is stopped
   // part-way: the strings and frames opened after it are dropped.
   struct Mark
   {
      U32 start, length, startDepth, frameCount;
   };
   Mark mark() const
   {
      writePending();
      Mark m = { mStart, mLength, mStartDepth, mFrameCount };
      return m;
   }
   void restore(const Mark &m)
   {
      mStart = m.start;
      mLength = m.length;
      mStartDepth = m.startDepth;
      mFrameCount = m.frameCount;
      mPending = NotPending;
      mNumbersToPopCount = 0;
      mNumbersToLayOut = 0;
   }
   // The same for a run, which comes back to its mark only to end with the
   // empty text: the current string at the mark is not written for it.
   Mark runMark() const
   {
      Mark m = { mStart, 0, mStartDepth, mFrameCount };
      return m;
   }
   void unwindTo(const Mark &m)
   {
      restore(m);
      setText(nullptr);
   }

   // Frees the blocks that growth left behind. Only where no statement is
   // running: between events of the main loop and at shut-down.
   void releaseRetiredBlocks();

   // Whether setInt keeps the number (on with the interpreter's fast paths,
   // see Interpreter::setFastPaths) or writes its text at once.
   static bool smDeferNumbers;

   // Inspection, for tests and the debugger ---------------------------------

   U32 getBufferSize() const { return mBufferSize; }
   U32 getReturnBufferSize() const { return mReturnBufferSize; }
   U32 getStart() const { return mStart; }
   U32 getStartDepth() const { return mStartDepth; }
   U32 getFrameCount() const { return mFrameCount; }
   U32 getScratchOffset() const { return mScratchOffset; }
   U32 getRunDepth() const { return mRunDepth; }
   const char *getBuffer() const;

private:
   struct RetiredBlock
   {
      RetiredBlock *next;
      char *memory;
   };

   // Writes the text of a pending integer (setInt made room for it).
   void writePending() const
   {
      if (mPending != NotPending)
         writePendingText();
   }
   void setFractionText(F64 value);
   void writePendingText() const;
   __attribute__((noinline)) void formatPendingText(S32 value) const;
   void growBuffer(U32 newSize);
   void growReturnBuffer(U32 newSize);
   void ensure(U32 size, U32 grownSize)
   {
      if (mBufferSize < size)
         growBuffer(grownSize);
   }
   CRELIX_LOOP_INLINE void pushStart(U32 value)
   {
      if (mStartDepth == mStartCapacity)
         growStarts();
      mStartNumbers[mStartDepth].numbered = 0;
      mStartOffsets[mStartDepth++] = value;
   }
   // An integer whose text nothing read goes on as the number, in room for
   // its text (its setter left room enough), with a terminator at the room's
   // end as after a written text.
   CRELIX_LOOP_INLINE void pushNumberedArgument(S32 value)
   {
      if (mStartDepth == mStartCapacity)
         growStarts();
      mStartNumbers[mStartDepth] = { value, 1 };
      mStartOffsets[mStartDepth++] = mStart;
      mPending = NotPending;
      mBuffer[mStart] = 0;
      mBuffer[mStart + NumberRoom - 1] = 0;
      mStart += NumberRoom;
      mBuffer[mStart] = 0;
      mLength = 0;
   }
   // The text of the string at depth, when it is an argument pushed as a
   // number.
   void writeNumberedText(U32 depth);
   void growStarts();
   void growFrames();
   bool canPopStart() const;
   void noteLive(U32 top)
   {
      if (top > mLiveTop)
         mLiveTop = top;
   }
   void retire(char *memory);
   const char **argumentVectorForRun();

   // Only texts of at most nine digits, which atoi reads exactly.
   struct KnownNumber
   {
      S32 value;
      U32 length;
      char text[12];
   };
   void rememberInteger(S32 value) const;
   // The current text, that of value, as the newer of the two known numbers.
   void addKnownInteger(S32 value) const;
   bool isKnown(U32 index, const char *text, S32 &value) const
   {
      // Inline: the texts are a few bytes and most differ at the first.
      for (const char *known = mKnown[index].text; *text == *known; text++, known++)
      {
         if (!*text)
         {
            value = mKnown[index].value;
            mLastKnown = index;
            return true;
         }
      }
      return false;
   }

   char *mBuffer;
   U32 mBufferSize;
   mutable KnownNumber mKnown[2];
   mutable U32 mNextKnown;   // the entry the next new number replaces: the one used less lately
   mutable U32 mLastKnown;   // the entry knownInteger last matched
   const char *mArgv[MaxArguments + 1];
   // Beside each start: the number of an argument pushed as one (see
   // pushArgument), and what the last popArgumentNumbers handed over.
   enum
   {
      NumberRoom = 12   // "-999999999" and its terminator, and the one after
   };
   struct StartNumber
   {
      S32 value;
      U32 numbered;
   };
   // Where the arguments of a popped frame end when one starts above the
   // current string's terminator (see popArgumentNumbers).
   U32 argumentsEndPastText(const U32 *starts, const StartNumber *numbers, U32 count, U32 highest, U32 end) const;
   StartNumber *mStartNumbers;
   S32 mArgumentNumbers[MaxArguments + 1];
   // How many numbers openFrameToPop and addNumberToPop left in
   // mArgumentNumbers for their pop.
   U32 mNumbersToPopCount;
   U32 popFramedNumbers(U32 &argc);
   // A frame of such numbers popped but not laid out yet: their count (0
   // when the last pop laid out its frame) and the length of the string
   // below it when popped. writeArgumentTexts lays it out.
   U32 mNumbersToLayOut;
   U32 mLengthBelowNumbers;
   void layOutPoppedNumbers(const char **argv);
   // An argument frame: the start depth before it, and the current string
   // below it when that is a pending number (see openArgumentFrame).
   struct Frame
   {
      U32 startDepth;
      U8 pendingBelow;
      S32 pendingValue;
   };
   enum : U8
   {
      NotPending,
      PendingText,        // the current string is mPendingValue's text
      PendingBelowFrame,  // the bytes at the current start are mPendingValue's text,
                          // the current string is empty (a popped frame's string below)
   };
   Frame *mFrames;
   U32 mFrameCapacity;
   U32 *mStartOffsets;
   U32 mStartCapacity;
   U32 mFrameCount;
   U32 mStart;
   mutable U32 mLength;      // not up to date while PendingText
   mutable U8 mPending;      // NotPending, PendingText or PendingBelowFrame
   S32 mPendingValue;
   U32 mStartDepth;
   U32 mScratchOffset;
   U32 mReturnBufferSize;
   char *mReturnBuffer;

   // Highest byte (exclusive) that a pointer handed out since the current run
   // began may reach: popped arguments and buffers carved at the start.
   U32 mLiveTop;
   U32 mRunDepth;
   const char ***mRunArgv;      // argument vectors of nested runs, by depth
   const char **mRunArgvCurrent; // the current run's: mArgv or mRunArgv[mRunDepth - 1]
   U32 mRunArgvCount;
   U32 mRunArgvCapacity;
   RetiredBlock *mRetired;
};

inline U32 ScriptStringStack::popArgumentNumbers(U32 &argc, const char **&argv)
{
   argv = mRunArgvCurrent;
   if (mNumbersToPopCount)
      return popFramedNumbers(argc);
   mNumbersToLayOut = 0;
   writePending();
   if (!mFrameCount)
   {
      argc = 1;
      return 0;
   }
   mFrameCount--;
   const Frame &frame = mFrames[mFrameCount];
   U32 first = frame.startDepth + 1;
   // Damaged code may have popped below the frame's own strings: no arguments.
   U32 count = mStartDepth > first ? mStartDepth - first : 0;
   const U32 given = count;
   if (count > MaxArguments)
      count = MaxArguments;
   const U32 *starts = mStartOffsets + first;
   const StartNumber *numbers = mStartNumbers + first;
   U32 highest = 0;
   U32 numbered = 0;
   for (U32 i = 0; i < count; i++)
   {
      const U32 start = starts[i];
      argv[i + 1] = mBuffer + start;
      if (numbers[i].numbered)
      {
         numbered |= 2u << i;
         mArgumentNumbers[i + 1] = numbers[i].value;
      }
      highest = start > highest ? start : highest;
   }
   argc = given + 1;
   // The arguments stay live while the call runs, and the scratch buffers
   // that the called function takes go above them. (Compiled code leaves the
   // current string on top of them; damaged code may not.)
   U32 argumentsEnd = mStart + mLength + 1;
   // An argument that starts at or below the current string's terminator
   // ends there at the latest; only one above it (damaged code) is
   // measured, or its whole room when it is a number.
   if (count && (highest > mStart + mLength || mBuffer[mStart + mLength] != 0))
      argumentsEnd = argumentsEndPastText(starts, numbers, count, highest, argumentsEnd);
   noteLive(argumentsEnd);
   mStartDepth = first - 1;
   mStart = mStartOffsets[first - 1];
   mLength = 0;
   // The string below the frame is there again, as bytes only: the current
   // string is empty.
   if (frame.pendingBelow)
   {
      mPending = PendingBelowFrame;
      mPendingValue = frame.pendingValue;
   }
   if (mStart + mScratchOffset < argumentsEnd)
      mScratchOffset = argumentsEnd - mStart;
   return numbered;
}

// The pop of a frame that openFrameToPop left to it: the frame's start and
// the current string as openArgumentFrame, pushIntArgument and
// popArgumentNumbers would leave them (the string below the frame is not
// written: a pending number stays so). The arguments' rooms and argv wait
// for writeArgumentTexts, which a script function's binding never calls.
CRELIX_LOOP_INLINE U32 ScriptStringStack::popFramedNumbers(U32 &argc)
{
   const U32 count = mNumbersToPopCount;
   mNumbersToPopCount = 0;
   mNumbersToLayOut = count;
   mLengthBelowNumbers = mLength;
   mLength = 0;
   if (mPending)
      mPending = PendingBelowFrame;
   argc = count + 1;
   // The bits of arguments 1 to count.
   static constexpr U32 numberedMasks[MaxNumbersToPop + 1] = { 0, 2, 6, 14, 30 };
   return numberedMasks[count];
}

// The one process-wide instance.
extern ScriptStringStack gScriptStringStack;
