#include "core/unicode.h"
#include "core/scratchArena.h"
#include "platform/platformMemory.h"
#include "platform/platformString.h"
#include "platform/profiler.h"

#include <new>

namespace
{
   /// Sequence length announced by a lead byte, indexed by byte / 2; 0 for
   /// continuation bytes and for 0xFE and 0xFF.
   const U8 LeadByteLengths[128] = {
      1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,   // 0x00..0x1F
      1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,   // 0x20..0x3F
      1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,   // 0x40..0x5F
      1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,   // 0x60..0x7F
      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,   // 0x80..0x9F
      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,   // 0xA0..0xBF
      2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2,   // 0xC0..0xDF
      3, 3, 3, 3, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 6, 0,   // 0xE0..0xFF
   };

   /// Payload bits of a byte by sequence length; index 0 is a continuation.
   const U8 PayloadMasks[7] = {0x3F, 0x7F, 0x1F, 0x0F, 0x07, 0x03, 0x01};

   U32 leadByteLength(U8 byte)
   {
      return LeadByteLengths[byte >> 1];
   }

   bool isContinuation(U8 byte)
   {
      return byte >= 0x80 && byte < 0xC0;
   }

   bool isHighSurrogate(UTF16 unit)
   {
      return (unit >> 10) == (0xD800 >> 10);
   }

   bool isLowSurrogate(UTF16 unit)
   {
      return (unit >> 10) == (0xDC00 >> 10);
   }

   /// The lead byte of an n-byte sequence: the payload mask's complement
   /// shifted left by one.
   U8 leadByteFor(U32 length)
   {
      return U8((~U32(PayloadMasks[length])) << 1);
   }

   /// Working memory of a whole-string conversion: scratch memory when the
   /// arena has room, else the heap, so a text of any length converts.
   class ConversionBuffer
   {
   public:
      explicit ConversionBuffer(U32 size)
         : mHeap(nullptr)
      {
         if (ScratchArena::isInitialized() && size + ScratchArena::Alignment <= ScratchArena::getFreeBytes())
            mScratch = new (mScratchStorage) ScratchBlock(size);
         else
         {
            mScratch = nullptr;
            mHeap = memoryAlloc(size, true);
         }
      }
      ~ConversionBuffer()
      {
         if (mScratch)
            mScratch->~ScratchBlock();
         memoryFree(mHeap);
      }
      void *getAddress() const { return mScratch ? mScratch->getAddress() : mHeap; }

   private:
      alignas(ScratchBlock) U8 mScratchStorage[sizeof(ScratchBlock)];
      ScratchBlock *mScratch;
      void *mHeap;

      ConversionBuffer(const ConversionBuffer &) = delete;
      ConversionBuffer &operator=(const ConversionBuffer &) = delete;
   };
}

U32 validateCodepoint(U32 codepoint)
{
   if ((codepoint >= 0xD800 && codepoint <= 0xDFFF) || codepoint > 0xFFFF)
      return ReplacementCharacter;
   return codepoint;
}

U32 oneUTF8toUTF32(const UTF8 *text, U32 *used)
{
   PROFILE_SCOPE(oneUTF8toUTF32);
   U32 scratch;
   if (!used)
      used = &scratch;

   const U8 *bytes = reinterpret_cast<const U8 *>(text);
   if (bytes[0] < 0x80)
   {
      *used = 1;
      return bytes[0];
   }
   U32 length = leadByteLength(bytes[0]);
   if (length == 0)
   {
      *used = 1;
      return ReplacementCharacter;
   }
   U32 value = bytes[0] & PayloadMasks[length];
   for (U32 i = 1; i < length; i++)
   {
      // A non-continuation byte (the terminator too) ends the sequence here,
      // so the text is never read past its end.
      if (!isContinuation(bytes[i]))
      {
         *used = 1;
         return ReplacementCharacter;
      }
      value = (value << 6) | (bytes[i] & PayloadMasks[0]);
   }
   *used = length;
   return validateCodepoint(value);
}

U32 oneUTF16toUTF32(const UTF16 *units, U32 *used)
{
   PROFILE_SCOPE(oneUTF16toUTF32);
   U32 scratch;
   if (!used)
      used = &scratch;

   UTF16 unit = units[0];
   if (isHighSurrogate(unit))
   {
      // A pair is a character above U+FFFF, which the engine does not keep.
      *used = isLowSurrogate(units[1]) ? 2 : 1;
      return ReplacementCharacter;
   }
   *used = 1;
   return isLowSurrogate(unit) ? ReplacementCharacter : unit;
}

U32 oneUTF32toUTF8(U32 codepoint, UTF8 *destination)
{
   PROFILE_SCOPE(oneUTF32toUTF8);
   codepoint = validateCodepoint(codepoint);
   U8 *out = reinterpret_cast<U8 *>(destination);
   U32 length = codepoint < 0x80 ? 1 : codepoint < 0x800 ? 2 : 3;
   for (U32 i = length - 1; i > 0; i--)
   {
      out[i] = U8(0x80 | (codepoint & PayloadMasks[0]));
      codepoint >>= 6;
   }
   out[0] = U8(leadByteFor(length) | (codepoint & PayloadMasks[length]));
   return length;
}

U32 convertUTF8toUTF16(const UTF8 *text, UTF16 *destination, U32 capacity)
{
   PROFILE_SCOPE(convertUTF8toUTF16);
   if (capacity == 0)
      return 0;
   U32 written = 0;
   while (*text && written < capacity - 1)
   {
      U32 used;
      destination[written++] = UTF16(oneUTF8toUTF32(text, &used));
      text += used;
   }
   destination[written] = 0;
   return written;
}

U32 convertUTF16toUTF8(const UTF16 *text, UTF8 *destination, U32 capacity)
{
   PROFILE_SCOPE(convertUTF16toUTF8);
   if (capacity == 0)
      return 0;
   U32 written = 0;
   // A character takes at most 3 bytes: one is written only while they fit
   // with the terminator after them.
   while (*text && written + 3 < capacity)
   {
      U32 used;
      written += oneUTF32toUTF8(oneUTF16toUTF32(text, &used), destination + written);
      text += used;
   }
   if (written > capacity - 1)
      written = capacity - 1;
   destination[written] = 0;
   return written;
}

UTF16 *convertUTF8toUTF16_create(const UTF8 *text)
{
   PROFILE_SCOPE(convertUTF8toUTF16_create);
   U32 length = U32(strLength(text));
   ConversionBuffer buffer(2 * length + 2);
   UTF16 *units = static_cast<UTF16 *>(buffer.getAddress());
   U32 count = convertUTF8toUTF16(text, units, length + 1);
   UTF16 *result = static_cast<UTF16 *>(memoryAlloc((count + 1) * U32(sizeof(UTF16)), true));
   memCopy(result, units, (count + 1) * sizeof(UTF16));
   return result;
}

UTF8 *convertUTF16toUTF8_create(const UTF16 *text)
{
   PROFILE_SCOPE(convertUTF16toUTF8_create);
   U32 units = utf16Length(text);
   ConversionBuffer buffer(3 * units + 1);
   UTF8 *bytes = static_cast<UTF8 *>(buffer.getAddress());
   U32 count = convertUTF16toUTF8(text, bytes, 3 * units + 1);
   UTF8 *result = static_cast<UTF8 *>(memoryAlloc(count + 1, true));
   memCopy(result, bytes, count + 1);
   return result;
}

U32 utf16Length(const UTF16 *text)
{
   U32 length = 0;
   while (text[length])
      length++;
   return length;
}

const UTF8 *utf8CodepointAt(const UTF8 *text, U32 n)
{
   const U8 *bytes = reinterpret_cast<const U8 *>(text);
   U32 counted = 0;
   while (*bytes)
   {
      if (!isContinuation(*bytes))
      {
         if (counted == n)
            break;
         counted++;
      }
      bytes++;
   }
   return reinterpret_cast<const UTF8 *>(bytes);
}

U32 utf8PrefixLength(const UTF8 *text, U32 maxBytes)
{
   const U8 *bytes = reinterpret_cast<const U8 *>(text);
   U32 length = 0;
   while (length < maxBytes && bytes[length])
      length++;
   // A cut inside the text moves back over the continuation bytes to the
   // start of the character they belong to.
   if (length == maxBytes && bytes[length] && isContinuation(bytes[length]))
   {
      while (length > 0 && isContinuation(bytes[length]))
         length--;
   }
   return length;
}

// Strict UTF-8: no stray continuation bytes, overlong forms, surrogates
// or code points past U+10FFFF.
bool isValidUTF8(const char *text)
{
   const U8 *at = reinterpret_cast<const U8 *>(text);
   while (*at)
   {
      const U8 lead = *at;
      U32 length = 0, codepoint = 0;
      if (lead < 0x80)
      {
         at++;
         continue;
      }
      if ((lead & 0xE0) == 0xC0)
         length = 2, codepoint = lead & 0x1F;
      else if ((lead & 0xF0) == 0xE0)
         length = 3, codepoint = lead & 0x0F;
      else if ((lead & 0xF8) == 0xF0)
         length = 4, codepoint = lead & 0x07;
      else
         return false;
      for (U32 i = 1; i < length; i++)
      {
         if ((at[i] & 0xC0) != 0x80)
            return false;
         codepoint = (codepoint << 6) | (at[i] & 0x3F);
      }
      static const U32 smallest[5] = {0, 0, 0x80, 0x800, 0x10000};
      if (codepoint < smallest[length] || codepoint > 0x10FFFF || (codepoint >= 0xD800 && codepoint <= 0xDFFF))
         return false;
      at += length;
   }
   return true;
}
