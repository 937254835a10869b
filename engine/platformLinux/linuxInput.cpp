// The input module on Linux. No input manager reads devices directly yet:
// keyboard and mouse come only through the window, so input is never active
// and switching it changes nothing.
#include "platform/platformInput.h"

bool Input::isActive()
{
   return false;
}

void Input::activate()
{
}

void Input::deactivate()
{
}
