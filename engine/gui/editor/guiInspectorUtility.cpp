/*
 * Helpers for building inspector controls: they set fields by name, format command text to its
 * exact length, and escape and sort values.
 */
#include "gui/editor/guiInspectorUtility.h"

#include "console/escapeSequences.h"
#include "console/simBase.h"
#include "core/stringTable.h"
#include "gui/core/guiControlProfile.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace inspector
{
   void setField(SimObject *object, const char *name, const char *value)
   {
      object->setDataField(StringTable->insert(name), nullptr, value);
   }

   void setProfileIfFound(SimObject *control, const char *profileName)
   {
      GuiControlProfile *profile = nullptr;
      if (Sim::findObject(profileName, profile))
         setField(control, "profile", profileName);
   }

   std::string format(const char *pattern, ...)
   {
      va_list args;
      va_start(args, pattern);
      va_list copy;
      // The first pass uses up its argument list, so measuring works on a copy and args is left
      // for the second.
      va_copy(copy, args);
      const int length = std::vsnprintf(nullptr, 0, pattern, copy);
      va_end(copy);
      std::string text(length > 0 ? size_t(length) : 0, '\0');
      // The terminator lands on the string's own closing null; a failed or empty format gives an
      // empty string.
      if (length > 0)
         std::vsnprintf(&text[0], size_t(length) + 1, pattern, args);
      va_end(args);
      return text;
   }

   std::string escaped(const char *text)
   {
      const size_t length = std::strlen(text);
      // Room for four characters per input character and a terminator: 3 characters take 13 bytes.
      std::string buffer(length * 4 + 1, '\0');
      Con::expandEscapeSequences(&buffer[0], text, U32(buffer.size()));
      buffer.resize(std::strlen(buffer.c_str()));
      return buffer;
   }

   void sortDescending(Vector<const char *> &names)
   {
      // Names equal but for case keep their order.
      std::stable_sort(names.begin(), names.end(),
                       [](const char *a, const char *b) { return strCompareNoCase(a, b) > 0; });
   }
}

