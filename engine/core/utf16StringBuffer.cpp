/*
 * Edits a 0-terminated array of UTF-16 units in place and converts to and from UTF-8 at its edges.
 * Appends and inserts meet in insertUnits, which opens a gap and fills it, while removeRange
 * closes one. Both mark the cached UTF-8 form stale, and getUTF8 rebuilds it on the next call. The
 * other UTF-8 exports convert straight from the units and leave that cache alone.
 */
#include "core/utf16StringBuffer.h"
#include "core/unicode.h"
#include "platform/platformMemory.h"
#include "platform/platformString.h"

UTF16StringBuffer::UTF16StringBuffer()
   : mStale(true)
{
   makeEmpty();
}

UTF16StringBuffer::UTF16StringBuffer(const UTF8 *text)
   : mStale(true)
{
   setUTF8(text);
}

UTF16StringBuffer::UTF16StringBuffer(const UTF16StringBuffer &other)
   : mStale(true)
{
   assign(other);
}

UTF16StringBuffer &UTF16StringBuffer::operator=(const UTF16StringBuffer &other)
{
   if (this != &other)
      assign(other);
   return *this;
}

void UTF16StringBuffer::makeEmpty()
{
   mUnits.clear();
   mUnits.pushBack(0);
   mStale = true;
}

// Compares count with the units left instead of adding it to index, so a huge count cannot wrap:
// with length 5, index 3 and count U32_MAX the result is 2.
U32 UTF16StringBuffer::clampCount(U32 index, U32 count) const
{
   U32 length = getLength();
   if (index >= length)
      return 0;
   return count < length - index ? count : length - index;
}

void UTF16StringBuffer::setUTF8(const UTF8 *text)
{
   makeEmpty();
   if (!text || !*text)
   {
      mUnits.compact();
      return;
   }
   // A UTF-8 text never has more characters than bytes.
   U32 length = U32(strLength(text));
   // Sized for the worst case, then cut to fit: one character of two bytes reserves 3 units,
   // converts to 1 and ends with 2, terminator included.
   mUnits.resize(length + 1);
   U32 count = convertUTF8toUTF16(text, mUnits.address(), length + 1);
   mUnits.resize(count + 1);
   mUnits.compact();
}

void UTF16StringBuffer::setUTF16(const UTF16 *units)
{
   makeEmpty();
   if (units)
      appendUnits(units, utf16Length(units));
   mUnits.compact();
}

void UTF16StringBuffer::assign(const UTF16StringBuffer &other)
{
   mUnits = other.mUnits;
   // The UTF-8 form is not copied along; it still belongs to the old text until getUTF8 converts
   // again.
   mStale = true;
}

void UTF16StringBuffer::appendUnits(const UTF16 *units, U32 count)
{
   insertUnits(getLength(), units, count);
}

void UTF16StringBuffer::appendUTF16(const UTF16 *units)
{
   appendUnits(units, utf16Length(units));
}

void UTF16StringBuffer::appendBuffer(const UTF16StringBuffer &other)
{
   // Copied first: the other buffer may be this one.
   UTF16StringBuffer copy(other);
   appendUnits(copy.getUTF16(), copy.getLength());
}

void UTF16StringBuffer::appendUTF8(const UTF8 *text)
{
   insertUTF8(getLength(), text);
}

// units must not point into this buffer, because the resize can move the storage and the shift
// overwrites part of it. insertBuffer and appendBuffer pass a copy for that reason.
void UTF16StringBuffer::insertUnits(U32 index, const UTF16 *units, U32 count)
{
   mStale = true;
   if (count == 0)
      return;
   U32 length = getLength();
   if (index > length)
      index = length;
   mUnits.resize(mUnits.size() + count);
   // Taken only after the resize, since an address from before it may no longer be valid.
   UTF16 *base = mUnits.address();
   // The units from index on, terminator included, move up by count.
   memMove(base + index + count, base + index, (length + 1 - index) * sizeof(UTF16));
   memCopy(base + index, units, count * sizeof(UTF16));
}

void UTF16StringBuffer::insertUTF16(U32 index, const UTF16 *units)
{
   insertUnits(index, units, utf16Length(units));
}

void UTF16StringBuffer::insertBuffer(U32 index, const UTF16StringBuffer &other)
{
   UTF16StringBuffer copy(other);
   insertUnits(index, copy.getUTF16(), copy.getLength());
}

void UTF16StringBuffer::insertUTF8(U32 index, const UTF8 *text)
{
   if (!text)
      return;
   UTF16 *units = convertUTF8toUTF16_create(text);
   insertUnits(index, units, utf16Length(units));
   memoryFree(units);
}

void UTF16StringBuffer::removeRange(U32 index, U32 count)
{
   mStale = true;
   count = clampCount(index, count);
   if (count == 0)
      return;
   UTF16 *base = mUnits.address();
   // The tail moves down with its terminator. Removing 2 units at index 1 from abcd (size 5) moves
   // 5 - 1 - 2 = 2 units, d and the 0, and leaves ad.
   memMove(base + index, base + index + count, (mUnits.size() - index - count) * sizeof(UTF16));
   mUnits.resize(mUnits.size() - count);
   mUnits.compact();
}

UTF16StringBuffer UTF16StringBuffer::substring(U32 index, U32 count) const
{
   UTF16StringBuffer result;
   count = clampCount(index, count);
   if (count > 0)
      result.appendUnits(mUnits.address() + index, count);
   return result;
}

UTF8 *UTF16StringBuffer::copyRangeToNewUTF8(U32 index, U32 count) const
{
   return substring(index, count).createUTF8Copy();
}

UTF16 UTF16StringBuffer::unitAt(U32 index) const
{
   return index < mUnits.size() ? mUnits[index] : 0;
}

const UTF8 *UTF16StringBuffer::getUTF8()
{
   if (mStale)
   {
      // Three bytes for each unit before the terminator, plus one for the final 0: two units give
      // size() 3 and 3 * 3 - 2 = 7 bytes.
      U32 size = 3 * mUnits.size() - 2;
      mUTF8.resize(size);
      U32 written = convertUTF16toUTF8(mUnits.address(), mUTF8.address(), size);
      mUTF8.resize(written + 1);
      mStale = false;
   }
   return mUTF8.address();
}

U32 UTF16StringBuffer::copyToUTF8(UTF8 *destination, U32 size) const
{
   return convertUTF16toUTF8(mUnits.address(), destination, size);
}

void UTF16StringBuffer::copyToUTF16(UTF16 *destination, U32 count) const
{
   if (count == 0)
      return;
   if (count > mUnits.size())
      count = mUnits.size();
   memCopy(destination, mUnits.address(), count * sizeof(UTF16));
   // Needed when count cuts the text short: abc copied with count 3 gives ab and a 0. When the
   // whole text fits, this rewrites its own terminator.
   destination[count - 1] = 0;
}

UTF8 *UTF16StringBuffer::createUTF8Copy() const
{
   return convertUTF16toUTF8_create(mUnits.address());
}
