// TSShapeAlloc: the reader (and, for meshes, the writer) of the three streams
// of 32-, 16- and 8-bit values that a shape file keeps in its buffer, and the
// sizer and filler of a shape's one memory block.
//
// Reading runs the same assembly code twice: first with no destination, when
// every copy only adds to a byte count, then with a block of exactly that
// size (allocateDestination), when the copies really happen. A multiplier of
// 0 lets the data of a dropped mesh be read past without being counted or
// copied. Guards are one value taken from each stream at once; the n-th
// holds n (the 16-bit one modulo 65536, the 8-bit one modulo 256).
//
// Every read is bounded by its stream's end: a read, copy or skip that does
// not fit in what is left of its stream moves nothing, returns zeros or null
// and sets the failure flag, which the caller tests (failed()) at the end of
// each part. Copies are raw bytes (the file is little-endian, as is every
// host this engine builds for). Block offsets are kept aligned by the
// caller through alignBlock, which the block's 16-byte alignment makes true
// of the pointers too.
//
// There is one global TSShapeAlloc; shapes are read one at a time on the
// main thread.
#pragma once
#include "platform/types.h"

class TSShapeAlloc
{
public:
   TSShapeAlloc();
   ~TSShapeAlloc();

   // Reading ------------------------------------------------------------------

   // Each stream runs from its start up to (not including) its end. The
   // guard counters, last guard values and the failure flag are reset, the
   // multiplier becomes 1 and the mode reading; clearDestination also drops
   // the destination and zeroes the byte count (the second pass keeps both).
   void setRead(const U8 *start32, const U8 *end32, const U8 *start16, const U8 *end16, const U8 *start8,
                const U8 *end8, bool clearDestination);
   // Allocates the counted bytes as the destination (the caller owns and
   // frees it with memoryFree) and sets the byte count to 0.
   U8 *allocateDestination();

   U32 readU32();
   S32 readS32() { return S32(readU32()); }
   F32 readF32();
   U16 readU16();
   U8 readU8();

   // n values from the cursor straight into place (not the block).
   void copyToShape32(void *place, S64 n);
   void copyToShape16(void *place, S64 n);

   // The cursor, which then moves on n values; nothing copied or counted.
   const U8 *skip32(S64 n);
   const U8 *skip16(S64 n);
   const U8 *skip8(S64 n);

   // Result: the destination; with no destination and wantPointer, the
   // cursor (a pointer into the file's buffer); else null. Copies n x
   // multiplier values to the destination when it exists, then advances the
   // cursor by n and the byte count by n x multiplier x width.
   void *copyToBlock32(S64 n, bool wantPointer = false);
   void *copyToBlock16(S64 n, bool wantPointer = false);
   void *copyToBlock8(S64 n, bool wantPointer = false);

   // Result: the destination (null while counting), which then moves on n x
   // multiplier values; the byte count grows to match; nothing is read.
   void *reserveBlock32(S64 n) { return reserveBytes(n * 4); }
   void *reserveBlock16(S64 n) { return reserveBytes(n * 2); }
   void *reserveBlock8(S64 n) { return reserveBytes(n); }
   // Room for bytes with the given alignment (a power of two), for records
   // whose size is the host's (pointers, mesh objects).
   void *reserveAligned(dsize_t bytes, dsize_t alignment);

   // Reserves 8-bit units until the byte count is a multiple of 4 (or of
   // the alignment).
   void alignBlock32() { alignBlock(4); }
   void alignBlock(dsize_t alignment);

   // Reads one guard from each stream and compares each with its counter;
   // true when all three matched.
   bool checkGuards();

   void setMultiplier(U32 multiplier) { mMultiplier = multiplier; }
   U32 getMultiplier() const { return mMultiplier; }
   U8 *getDestination() const { return mDestination; }
   dsize_t getByteCount() const { return mByteCount; }
   bool failed() const { return mFailed; }
   void fail() { mFailed = true; }

   // Whether n values of the width are left in the stream (0 <= n).
   bool fits32(S64 n) const { return fits(mCursor32, mEnd32, n, 4); }
   bool fits16(S64 n) const { return fits(mCursor16, mEnd16, n, 2); }
   bool fits8(S64 n) const { return fits(mCursor8, mEnd8, n, 1); }
   const U8 *getCursor8() const { return mCursor8; }
   const U8 *getEnd8() const { return mEnd8; }

   U32 getLastGuard32() const { return mLastGuard32; }
   U16 getLastGuard16() const { return mLastGuard16; }
   U8 getLastGuard8() const { return mLastGuard8; }

   // Writing ------------------------------------------------------------------

   // Empties the three write arrays (keeping their storage) and the guard
   // counters; the mode becomes writing.
   void setWrite();
   // Room for n more values at the end of the array; returns the first.
   U32 *append32(U32 n);
   U16 *append16(U32 n);
   U8 *append8(U32 n);
   void write32(U32 value) { *append32(1) = value; }
   void write16(U16 value) { *append16(1) = value; }
   void write8(U8 value) { *append8(1) = value; }
   void copyFrom32(const void *source, U32 n);
   void copyFrom16(const void *source, U32 n);
   void copyFrom8(const void *source, U32 n);
   void writeGuard32() { write32(mGuard32++); }
   void writeGuard16() { write16(mGuard16++); }
   void writeGuard8() { write8(mGuard8++); }
   void writeGuards();

   const U32 *getWords32() const { return mWrite32; }
   const U16 *getWords16() const { return mWrite16; }
   const U8 *getWords8() const { return mWrite8; }
   U32 getCount32() const { return mCount32; }
   U32 getCount16() const { return mCount16; }
   U32 getCount8() const { return mCount8; }
   U32 getCapacity32() const { return mCapacity32; }
   U32 getCapacity16() const { return mCapacity16; }
   U32 getCapacity8() const { return mCapacity8; }

   enum Mode
   {
      ReadMode = 0,
      WriteMode = 1,
   };
   Mode getMode() const { return mMode; }

private:
   static bool fits(const U8 *cursor, const U8 *end, S64 n, S64 width)
   {
      return n >= 0 && n <= S64(end - cursor) / width;
   }
   const U8 *take(const U8 *&cursor, const U8 *end, S64 n, S64 width);
   void *copyToBlock(const U8 *&cursor, const U8 *end, S64 n, S64 width, bool wantPointer);
   void *reserveBytes(S64 bytes);

   TSShapeAlloc(const TSShapeAlloc &) = delete;
   TSShapeAlloc &operator=(const TSShapeAlloc &) = delete;

   const U8 *mCursor32 = nullptr, *mEnd32 = nullptr;
   const U8 *mCursor16 = nullptr, *mEnd16 = nullptr;
   const U8 *mCursor8 = nullptr, *mEnd8 = nullptr;

   U32 *mWrite32 = nullptr;
   U16 *mWrite16 = nullptr;
   U8 *mWrite8 = nullptr;
   U32 mCount32 = 0, mCount16 = 0, mCount8 = 0;
   U32 mCapacity32 = 0, mCapacity16 = 0, mCapacity8 = 0;

   U32 mGuard32 = 0;
   U16 mGuard16 = 0;
   U8 mGuard8 = 0;
   U32 mLastGuard32 = 0;
   U16 mLastGuard16 = 0;
   U8 mLastGuard8 = 0;

   U8 *mDestination = nullptr;
   dsize_t mByteCount = 0;
   U32 mMultiplier = 1;
   Mode mMode = ReadMode;
   bool mFailed = false;
};

extern TSShapeAlloc gShapeAlloc;
