/*
 * Walks three bounded streams and sizes, then fills, one block from them. Stream reads, skips and
 * copies all go through take, which alone advances a cursor and records an overrun. Block copies
 * and reservations move the destination and the byte count by the same amount, so two passes
 * making the same calls arrive at the same layout. The order is setRead with clearDestination, a
 * counting pass, allocateDestination, setRead without it, then the same pass again. Writing
 * appends to three growable arrays of its own and shares only the guard counters and the mode with
 * reading.
 */
#include "ts/tsShapeAlloc.h"

#include "platform/platformAssert.h"
#include "platform/platformMemory.h"

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "shape arrays are copied as they lie in the little-endian file");

TSShapeAlloc gShapeAlloc;

namespace
{
   // Built byte by byte, so the cursor need not be aligned to 4.
   U32 loadLittle32(const U8 *bytes)
   {
      return U32(bytes[0]) | (U32(bytes[1]) << 8) | (U32(bytes[2]) << 16) | (U32(bytes[3]) << 24);
   }

   // Grows a write array to hold count + n elements.
   void *growWriteArray(void *storage, U32 *count, U32 *capacity, U32 n, U32 elementSize)
   {
      // The sum is taken in 64 bits, so a count near the 32-bit limit cannot wrap and look as if
      // it fitted.
      if (*count + U64(n) > *capacity)
      {
         // Grows from the old capacity to the next multiple of 1024 above it plus n: capacity 0
         // and n 1 give 1024, capacity 1024 and n 1 give 2048. An exact multiple also moves up, so
         // 0 and 1024 give 2048.
         const U64 grown = (U64(*capacity + U64(n)) / 1024 + 1) * 1024;
         AssertFatal(grown * elementSize <= U32_MAX, "TSShapeAlloc: write array too large");
         void *bigger = memoryAlloc(U32(grown * elementSize), true);
         if (storage)
         {
            memCopy(bigger, storage, dsize_t(*count) * elementSize);
            memoryFree(storage);
         }
         storage = bigger;
         *capacity = U32(grown);
      }
      *count += n;
      return storage;
   }
}

TSShapeAlloc::TSShapeAlloc() = default;

// Only the write arrays are owned here; the block belongs to whoever called allocateDestination.
TSShapeAlloc::~TSShapeAlloc()
{
   memoryFree(mWrite32);
   memoryFree(mWrite16);
   memoryFree(mWrite8);
}

void TSShapeAlloc::setRead(const U8 *start32, const U8 *end32, const U8 *start16, const U8 *end16,
                           const U8 *start8, const U8 *end8, bool clearDestination)
{
   mCursor32 = start32;
   mEnd32 = end32;
   mCursor16 = start16;
   mEnd16 = end16;
   mCursor8 = start8;
   mEnd8 = end8;
   mGuard32 = 0;
   mGuard16 = 0;
   mGuard8 = 0;
   mLastGuard32 = 0;
   mLastGuard16 = 0;
   mLastGuard8 = 0;
   mMultiplier = 1;
   mMode = ReadMode;
   mFailed = false;
   // Without the flag, the destination stays where allocateDestination left it, at the start of
   // the block, with the count already 0.
   if (clearDestination)
   {
      mDestination = nullptr;
      mByteCount = 0;
   }
}

U8 *TSShapeAlloc::allocateDestination()
{
   AssertFatal(mByteCount <= U32_MAX, "TSShapeAlloc::allocateDestination - block too large");
   // Never a null block, so that the second pass always copies.
   mDestination = static_cast<U8 *>(memoryAlloc(U32(mByteCount ? mByteCount : 16), true));
   AssertFatal((reinterpret_cast<uintptr_t>(mDestination) & 15) == 0,
               "TSShapeAlloc::allocateDestination - block not 16-byte aligned");
   // The filling pass counts from 0 again, so that alignBlock pads at the same offsets as the
   // counting pass did.
   mByteCount = 0;
   // The caller must keep this pointer, because mDestination moves on as the block fills.
   return mDestination;
}

// A failed take leaves the cursor in place, so a later, smaller one may still succeed; the flag
// stays set until the next setRead, which lets callers test it once per part. The multiplication
// cannot overflow, since fits has already held n to the bytes left.
const U8 *TSShapeAlloc::take(const U8 *&cursor, const U8 *end, S64 n, S64 width)
{
   if (!fits(cursor, end, n, width))
   {
      mFailed = true;
      return nullptr;
   }
   const U8 *at = cursor;
   cursor += n * width;
   return at;
}

U32 TSShapeAlloc::readU32()
{
   const U8 *at = take(mCursor32, mEnd32, 1, 4);
   return at ? loadLittle32(at) : 0;
}

F32 TSShapeAlloc::readF32()
{
   const U32 bits = readU32();
   F32 value;
   // Carries the bit pattern over unchanged; a cast would convert the integer's value instead.
   memCopy(&value, &bits, 4);
   return value;
}

U16 TSShapeAlloc::readU16()
{
   const U8 *at = take(mCursor16, mEnd16, 1, 2);
   return at ? U16(at[0] | (at[1] << 8)) : 0;
}

U8 TSShapeAlloc::readU8()
{
   const U8 *at = take(mCursor8, mEnd8, 1, 1);
   return at ? *at : 0;
}

void TSShapeAlloc::copyToShape32(void *place, S64 n)
{
   const U8 *at = take(mCursor32, mEnd32, n, 4);
   if (at && n > 0)
      memCopy(place, at, dsize_t(n) * 4);
}

void TSShapeAlloc::copyToShape16(void *place, S64 n)
{
   const U8 *at = take(mCursor16, mEnd16, n, 2);
   if (at && n > 0)
      memCopy(place, at, dsize_t(n) * 2);
}

const U8 *TSShapeAlloc::skip32(S64 n)
{
   return take(mCursor32, mEnd32, n, 4);
}

const U8 *TSShapeAlloc::skip16(S64 n)
{
   return take(mCursor16, mEnd16, n, 2);
}

const U8 *TSShapeAlloc::skip8(S64 n)
{
   return take(mCursor8, mEnd8, n, 1);
}

void *TSShapeAlloc::copyToBlock(const U8 *&cursor, const U8 *end, S64 n, S64 width, bool wantPointer)
{
   const U8 *source = take(cursor, end, n, width);
   if (!source)
      return nullptr;
   // With multiplier 0, 6 values of width 4 move the cursor 24 bytes but the block 0. While
   // filling, the result is still the current destination, so a pointer that is not null does not
   // prove that data was stored there.
   const dsize_t bytes = dsize_t(n * width) * mMultiplier;
   void *result;
   if (mDestination)
   {
      result = mDestination;
      if (bytes)
         memCopy(mDestination, source, bytes);
      mDestination += bytes;
   }
   else
      result = wantPointer ? const_cast<U8 *>(source) : nullptr;
   // Grows in both passes, since alignBlock works out its padding from this count and not from the
   // address.
   mByteCount += bytes;
   return result;
}

void *TSShapeAlloc::copyToBlock32(S64 n, bool wantPointer)
{
   return copyToBlock(mCursor32, mEnd32, n, 4, wantPointer);
}

void *TSShapeAlloc::copyToBlock16(S64 n, bool wantPointer)
{
   return copyToBlock(mCursor16, mEnd16, n, 2, wantPointer);
}

void *TSShapeAlloc::copyToBlock8(S64 n, bool wantPointer)
{
   return copyToBlock(mCursor8, mEnd8, n, 1, wantPointer);
}

void *TSShapeAlloc::reserveBytes(S64 bytes)
{
   // A negative count, still negative after scaling to bytes, is caught here before it could turn
   // into a huge unsigned size.
   if (bytes < 0 || bytes > S64(U32_MAX))
   {
      mFailed = true;
      return nullptr;
   }
   // Null while counting and null on failure look the same to the caller; only failed() tells them
   // apart.
   void *result = mDestination;
   const dsize_t room = dsize_t(bytes) * mMultiplier;
   if (mDestination)
      mDestination += room;
   mByteCount += room;
   return result;
}

void *TSShapeAlloc::reserveAligned(dsize_t bytes, dsize_t alignment)
{
   alignBlock(alignment);
   return reserveBytes(S64(bytes));
}

void TSShapeAlloc::alignBlock(dsize_t alignment)
{
   // The mask works only for powers of two. At count 13 and alignment 8, over is 5 and 3 bytes are
   // reserved, giving 16. Under multiplier 0 the padding shrinks to nothing too.
   const dsize_t over = mByteCount & (alignment - 1);
   if (over)
      reserveBytes(S64(alignment - over));
}

bool TSShapeAlloc::checkGuards()
{
   mLastGuard32 = readU32();
   mLastGuard16 = readU16();
   mLastGuard8 = readU8();
   // A read past the end yields 0, which would match the very first guard, so the result also
   // requires that nothing has failed. The counters advance even after a mismatch.
   const bool matched = mLastGuard32 == mGuard32 && mLastGuard16 == mGuard16 && mLastGuard8 == mGuard8;
   mGuard32++;
   mGuard16++;
   mGuard8++;
   return matched && !mFailed;
}

// The guard counters are the ones reading uses, so starting to write in the middle of a read would
// spoil its later guard checks.
void TSShapeAlloc::setWrite()
{
   mCount32 = 0;
   mCount16 = 0;
   mCount8 = 0;
   mGuard32 = 0;
   mGuard16 = 0;
   mGuard8 = 0;
   mMode = WriteMode;
}

U32 *TSShapeAlloc::append32(U32 n)
{
   // The position is kept as an index because growing may move the array. For the same reason, a
   // pointer returned earlier must not be used after a later append.
   const U32 at = mCount32;
   mWrite32 = static_cast<U32 *>(growWriteArray(mWrite32, &mCount32, &mCapacity32, n, 4));
   return mWrite32 + at;
}

U16 *TSShapeAlloc::append16(U32 n)
{
   const U32 at = mCount16;
   mWrite16 = static_cast<U16 *>(growWriteArray(mWrite16, &mCount16, &mCapacity16, n, 2));
   return mWrite16 + at;
}

U8 *TSShapeAlloc::append8(U32 n)
{
   const U32 at = mCount8;
   mWrite8 = static_cast<U8 *>(growWriteArray(mWrite8, &mCount8, &mCapacity8, n, 1));
   return mWrite8 + at;
}

void TSShapeAlloc::copyFrom32(const void *source, U32 n)
{
   // With n 0 nothing is touched, so the source may then be null.
   if (n)
      memCopy(append32(n), source, dsize_t(n) * 4);
}

void TSShapeAlloc::copyFrom16(const void *source, U32 n)
{
   if (n)
      memCopy(append16(n), source, dsize_t(n) * 2);
}

void TSShapeAlloc::copyFrom8(const void *source, U32 n)
{
   if (n)
      memCopy(append8(n), source, n);
}

// Each call needs one checkGuards at the same place in the reading order, as that takes one value
// from each stream.
void TSShapeAlloc::writeGuards()
{
   writeGuard32();
   writeGuard16();
   writeGuard8();
}
