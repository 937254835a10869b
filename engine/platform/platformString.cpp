// String, character and formatting helpers over the C runtime.
#include "platform/platformString.h"
#include "platform/platformMemory.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

char *strCat(char *destination, const char *source)
{
   return std::strcat(destination, source);
}

// The count limits the characters taken from source, not the size of destination: strncat then
// adds a null, so destination needs room for its present length plus count plus 1.
char *strCatN(char *destination, const char *source, dsize_t count)
{
   return std::strncat(destination, source, count);
}

char *strCopy(char *destination, const char *source)
{
   return std::strcpy(destination, source);
}

// When source is shorter than count the rest is filled with nulls; when it has count or more
// characters no terminator is written. Copying "abcd" with a count of 4 leaves four letters and no
// null.
char *strCopyN(char *destination, const char *source, dsize_t count)
{
   return std::strncpy(destination, source, count);
}

dsize_t strLength(const char *text)
{
   return std::strlen(text);
}

// Writing starts at the front of buffer, so earlier contents are replaced, not extended. With size
// 6, the texts "abc" and "def" give "abcde": the sixth byte is kept for the null.
char *strCatList(char *buffer, dsize_t size, const char *text, ...)
{
   // A buffer of no bytes has no room even for the terminator written at the end.
   if (size == 0)
      return buffer;
   dsize_t used = 0;
   va_list arguments;
   va_start(arguments, text);
   for (const char *piece = text; piece; piece = va_arg(arguments, const char *))
   {
      // Once the buffer is full, later texts are still stepped over up to the null argument, but
      // nothing more is copied.
      while (*piece && used + 1 < size)
         buffer[used++] = *piece++;
   }
   va_end(arguments);
   buffer[used] = 0;
   return buffer;
}

char *strDuplicate(const char *text, const char *sourceFile, U32 line)
{
   (void)sourceFile;
   (void)line;
   // One byte more than the length is allocated and copied, so the terminator comes along with the
   // text.
   dsize_t length = std::strlen(text);
   char *copy = static_cast<char *>(memoryAlloc(U32(length + 1), true));
   std::memcpy(copy, text, length + 1);
   return copy;
}

S32 strCompare(const char *a, const char *b)
{
   return std::strcmp(a, b);
}

// Stops at the first unequal unit or at the shared end, and returns the difference of the two
// 16-bit units. Units are compared as stored, so surrogate pairs get no special order.
S32 strCompareWide(const UTF16 *a, const UTF16 *b)
{
   while (*a && *a == *b)
   {
      a++;
      b++;
   }
   return S32(*a) - S32(*b);
}

namespace
{
   // Done by hand instead of with tolower so that the C locale has no influence; bytes above 127
   // pass through unchanged.
   inline U8 lowerAscii(U8 c)
   {
      return (c >= 'A' && c <= 'Z') ? U8(c + ('a' - 'A')) : c;
   }
}

S32 strCompareNoCase(const char *a, const char *b)
{
   // The largest dsize_t serves as "no limit": the terminator ends the comparison long before the
   // count runs out.
   return strCompareNNoCase(a, b, dsize_t(-1));
}

S32 strCompareN(const char *a, const char *b, dsize_t count)
{
   return std::strncmp(a, b, count);
}

S32 strCompareNNoCase(const char *a, const char *b, dsize_t count)
{
   const U8 *x = reinterpret_cast<const U8 *>(a);
   const U8 *y = reinterpret_cast<const U8 *>(b);
   for (; count; count--, x++, y++)
   {
      U8 cx = lowerAscii(*x);
      U8 cy = lowerAscii(*y);
      // Testing cx alone for the end is enough, because the bytes are known to be equal at that
      // point. "Ab" against "aC" stops at the second letter and returns 'b' - 'c', which is -1.
      if (cx != cy || !cx)
         return S32(cx) - S32(cy);
   }
   return 0;
}

char *strUpper(char *text)
{
   for (char *c = text; *c; c++)
   {
      if (*c >= 'a' && *c <= 'z')
         *c = char(*c - ('a' - 'A'));
   }
   return text;
}

char *strLower(char *text)
{
   for (char *c = text; *c; c++)
      *c = char(lowerAscii(U8(*c)));
   return text;
}

// Searching for character 0 finds the terminator; a character that is absent gives null.
char *strFindChar(char *text, S32 character)
{
   return std::strchr(text, character);
}

const char *strFindChar(const char *text, S32 character)
{
   return std::strchr(text, character);
}

char *strFindLastChar(char *text, S32 character)
{
   return std::strrchr(text, character);
}

const char *strFindLastChar(const char *text, S32 character)
{
   return std::strrchr(text, character);
}

// Returns the index of the first byte that is in characters, or the whole length when there is
// none, so the result can index text without a check.
dsize_t strSpanNot(const char *text, const char *characters)
{
   return std::strcspn(text, characters);
}

char *strFind(char *text, const char *pattern)
{
   return std::strstr(text, pattern);
}

const char *strFind(const char *text, const char *pattern)
{
   return std::strstr(text, pattern);
}

// The first call passes the text and later ones null to continue in it. Each delimiter found is
// overwritten with a null, so text must be writable.
char *strTokenize(char *text, const char *delimiters)
{
   return std::strtok(text, delimiters);
}

S32 strToInt(const char *text)
{
   return S32(std::atoi(text));
}

F32 strToFloat(const char *text)
{
   return F32(std::atof(text));
}

bool strToBool(const char *text)
{
   if (strCompareNoCase(text, "true") == 0)
      return true;
   // Text with no leading number reads as 0, so "yes" is false while "0.5" and "-1" are true.
   return std::atof(text) != 0.0;
}

bool charIsAlnum(S32 character)
{
   // The mask brings a sign-extended char back into the range the C runtime accepts: -23 becomes
   // 233. The other class tests need it for the same reason.
   return std::isalnum(character & 0xFF) != 0;
}

bool charIsAlpha(S32 character)
{
   return std::isalpha(character & 0xFF) != 0;
}

bool charIsSpace(S32 character)
{
   return std::isspace(character & 0xFF) != 0;
}

bool charIsDigit(S32 character)
{
   return std::isdigit(character & 0xFF) != 0;
}

S32 strPrintf(const char *format, ...)
{
   va_list arguments;
   va_start(arguments, format);
   S32 result = std::vprintf(format, arguments);
   va_end(arguments);
   return result;
}

S32 strFormat(char *buffer, dsize_t size, const char *format, ...)
{
   va_list arguments;
   va_start(arguments, format);
   S32 result = strFormatV(buffer, size, format, arguments);
   va_end(arguments);
   return result;
}

S32 strFormatV(char *buffer, dsize_t size, const char *format, va_list arguments)
{
   if (size == 0)
      return 0;
   // The result is the length the full text would have had, so a result of size or more means it
   // was cut: "hello" into 4 bytes stores "hel" and returns 5.
   return std::vsnprintf(buffer, size, format, arguments);
}

const char *formatTempString(const char *format, ...)
{
   // A result of this function must not be passed back in as an argument, because the source and
   // the output would then overlap.
   static char buffer[4096];
   va_list arguments;
   va_start(arguments, format);
   std::vsnprintf(buffer, sizeof(buffer), format, arguments);
   va_end(arguments);
   return buffer;
}

namespace
{
   // Conversions that store through a pointer argument: every '%' that is not
   // "%%" and not an assignment-suppressed "%*".
   U32 countStoringConversions(const char *format)
   {
      // For "%d %*s %% %f" the count is 2: the suppressed %*s and the literal percent take no
      // pointer.
      U32 count = 0;
      for (const char *c = format; *c; c++)
      {
         if (*c != '%')
            continue;
         if (c[1] == '%')
         {
            // Steps over the second percent sign, which would otherwise be taken for the start of
            // a conversion: "%%d" stores nothing.
            c++;
            continue;
         }
         if (c[1] != '*')
            count++;
      }
      return count;
   }
}

S32 strScan(const char *text, const char *format, ...)
{
   static const U32 MaxConversions = 20;
   if (countStoringConversions(format) > MaxConversions)
      return 0;
   va_list arguments;
   va_start(arguments, format);
   S32 result = std::vsscanf(text, format, arguments);
   va_end(arguments);
   return result;
}

void sortArray(void *base, dsize_t count, dsize_t elementSize, S32 (*compare)(const void *, const void *))
{
   // Elements that compare equal may end up in any order, since qsort is not stable.
   if (count > 1)
      std::qsort(base, count, elementSize, compare);
}
