// The clipboard on Linux. Until the engine has a connection to the display
// server there is no clipboard to open: reading gives "" and setting fails,
// as on a desktop whose clipboard does not open.
#include "platform/platformClipboard.h"

const char *Platform::getClipboard()
{
   return "";
}

bool Platform::setClipboard(const char *)
{
   return false;
}
