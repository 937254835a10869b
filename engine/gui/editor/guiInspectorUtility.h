// Small helpers the inspector's rows and type editors share: setting a
// field of a control being built, taking a profile only where it exists,
// formatting command texts of any length, escaping a value for a quoted
// script literal and sorting names Z before A.
#pragma once
#include "console/simObject.h"
#include "core/tVector.h"
#include "platform/platformString.h"
#include "platform/types.h"

#include <string>

namespace inspector
{
   void setField(SimObject *object, const char *name, const char *value);
   /// Sets the control's "profile" when a profile of that name exists.
   void setProfileIfFound(SimObject *control, const char *profileName);
   std::string format(const char *pattern, ...) CRELIX_PRINTF_FORMAT(1, 2);
   /// The text as it stands between the quotes of a script literal.
   std::string escaped(const char *text);
   /// By text ignoring case, descending (Z before A).
   void sortDescending(Vector<const char *> &names);
}
