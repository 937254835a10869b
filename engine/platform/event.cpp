/*
 * Fills a console record so that its size covers only the bytes in use.
 */
#include "platform/event.h"
#include "platform/platformMemory.h"
#include "platform/platformString.h"

void ConsoleEvent::setText(const char *text)
{
   U32 length = text ? strLength(text) : 0;
   if (length > MaxText - 1)
      length = MaxText - 1;
   if (length)
      memCopy(data, text, length);
   data[length] = 0;
   // Header, text and the 0: "quit" gives 4 + 4 + 1 = 9.
   size = U16(4 + length + 1);
}
