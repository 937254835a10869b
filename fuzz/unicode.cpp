// Fuzzes the UTF-8 and UTF-16 conversions with any bytes, read both as UTF-8
// text and as UTF-16 units, into destinations of every small capacity, and
// drives the edit buffer with inserts and removals at the positions the
// bytes pick.
#include "core/unicode.h"
#include "core/utf16StringBuffer.h"
#include "platform/platformMemory.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   std::vector<char> text(data, data + size);
   text.push_back(0);
   std::vector<UTF16> units(size / 2 + 1, 0);
   std::memcpy(units.data(), data, (size / 2) * 2);

   const U32 capacity = size ? data[0] % 32 : 0;
   std::vector<UTF16> wide(capacity + 1);
   std::vector<char> narrow(capacity + 1);
   convertUTF8toUTF16(text.data(), wide.data(), capacity);
   convertUTF16toUTF8(units.data(), narrow.data(), capacity);

   UTF16 *created = convertUTF8toUTF16_create(text.data());
   UTF8 *back = convertUTF16toUTF8_create(created);
   memoryFree(created);
   memoryFree(back);
   back = convertUTF16toUTF8_create(units.data());
   memoryFree(back);
   utf8CodepointAt(text.data(), capacity);

   UTF16StringBuffer buffer(text.data());
   for (size_t i = 0; i + 2 < size; i += 3)
   {
      if (data[i] & 1)
         buffer.insertUTF8(data[i + 1], text.data() + i);
      else
         buffer.removeRange(data[i + 1], data[i + 2]);
      buffer.getUTF8();
   }
   return 0;
}
