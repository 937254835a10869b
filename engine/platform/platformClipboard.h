// The desktop's clipboard, as text.
//
// A clipboard that holds no text, or that does not open, reads as "" and
// refuses to be set (false); nothing is reported on the console.
#pragma once
#include "platform/types.h"

namespace Platform
{
   /// The clipboard's text, in a console return buffer; "" when there is none.
   const char *getClipboard();
   /// Replaces the clipboard's content with the text; false for no text or
   /// when the clipboard does not open.
   bool setClipboard(const char *text);
}
