// Escape sequences of quoted script literals.
#include "console/escapeSequences.h"
#include "platform/platformMemory.h"
#include "platform/platformString.h"

namespace
{
   // Colour codes \c0 to \c9 skip the bytes that are also line breaks and tab.
   const U8 colourCodes[10] = { 1, 2, 3, 4, 5, 6, 7, 11, 12, 14 };

   // Gives -1 for a character that is no hex digit, the terminator included, which is how a \x cut
   // short by the end of the text is noticed.
   S32 hexValue(char c)
   {
      if (c >= '0' && c <= '9')
         return c - '0';
      if (c >= 'a' && c <= 'f')
         return c - 'a' + 10;
      if (c >= 'A' && c <= 'F')
         return c - 'A' + 10;
      return -1;
   }
}

namespace Con
{

// Works in place because out never passes in: no escape writes more than it reads, as when the
// four characters \x41 become one.
bool collapseEscapeSequences(char* text)
{
   char* out = text;
   const char* in = text;
   while (*in)
   {
      if (*in != '\\')
      {
         *out++ = *in++;
         continue;
      }
      in++;
      switch (*in)
      {
         case 'n':
            *out++ = '\n';
            in++;
            break;
         case 'r':
            *out++ = '\r';
            in++;
            break;
         case 't':
            *out++ = '\t';
            in++;
            break;
         case 'x':
         {
            S32 high = hexValue(in[1]);
            // The second digit is read only after a valid first one, so a text ending right after
            // \x is not read past its terminator. For \x41 the digits 4 and 1 give 65.
            S32 low = high < 0 ? -1 : hexValue(in[2]);
            if (low < 0)
            {
               *out = 0;
               return false;
            }
            *out++ = char(high * 16 + low);
            in += 3;
            break;
         }
         case 'c':
         {
            char code = in[1];
            if (code >= '0' && code <= '9')
               *out++ = char(colourCodes[code - '0']);
            else if (code == 'r')
               *out++ = 15;
            else if (code == 'p')
               *out++ = 16;
            else if (code == 'o')
               *out++ = 17;
            else
            {
               *out = 0;
               return false;
            }
            in += 2;
            break;
         }
         case 0:
            // A backslash that ends the text stands for nothing.
            break;
         default:
            *out++ = *in++;
            break;
      }
   }
   *out = 0;

   // A first byte 1 would read as a network tag: keep it apart with a 2.
   if (text[0] == 1)
   {
      // The + 1 below moves the terminator along. Only a raw leading byte 1 can need the spare
      // byte, since \c0 or \x01 has already shortened the text.
      dsize_t length = strLength(text);
      memMove(text + 1, text, length + 1);
      text[0] = 2;
   }
   return true;
}

void expandEscapeSequences(char* destination, const char* source, U32 size)
{
   // Without this, size - 1 would wrap and there would be no room for the terminator.
   if (size == 0)
      return;
   static const char hexDigits[] = "0123456789ABCDEF";
   char* out = destination;
   char* end = destination + size - 1;
   // Bytes are read unsigned, so those from 128 up do not pass the c < 32 test as negative numbers
   // and are copied unchanged.
   for (const U8* in = reinterpret_cast<const U8*>(source); *in; in++)
   {
      char escape[4];
      U32 length = 0;
      U8 c = *in;
      switch (c)
      {
         case '"':
         case '\'':
         case '\\':
            escape[length++] = '\\';
            escape[length++] = char(c);
            break;
         case '\r': escape[length++] = '\\'; escape[length++] = 'r'; break;
         case '\n': escape[length++] = '\\'; escape[length++] = 'n'; break;
         case '\t': escape[length++] = '\\'; escape[length++] = 't'; break;
         default:
         {
            S32 colour = -1;
            // The colour table is searched before the general control-code test because its bytes
            // are below 32 too: 11 becomes \c7, while 16 is not in it and becomes \x10.
            for (S32 i = 0; i < 10; i++)
               if (colourCodes[i] == c)
                  colour = i;
            if (colour >= 0)
            {
               escape[length++] = '\\';
               escape[length++] = 'c';
               escape[length++] = char('0' + colour);
            }
            else if (c == 15)
            {
               escape[length++] = '\\';
               escape[length++] = 'c';
               escape[length++] = 'r';
            }
            else if (c < 32)
            {
               escape[length++] = '\\';
               escape[length++] = 'x';
               escape[length++] = hexDigits[c >> 4];
               escape[length++] = hexDigits[c & 15];
            }
            else
               escape[length++] = char(c);
            break;
         }
      }
      // An escape is written whole or not at all, as half of one would collapse to something else
      // or fail. With size 4, an a and a line break fill the three usable bytes and what follows
      // is dropped.
      if (out + length > end)
         break;
      for (U32 i = 0; i < length; i++)
         *out++ = escape[i];
   }
   *out = 0;
}

}
