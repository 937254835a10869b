// Script-given number formats of the edit slider: a format it accepts must
// format one float into its 20-byte text without reading a missing argument
// or writing past the text.
//
// Input: the format text.
#include "gui/controls/guiTextEditSliderCtrl.h"

#include <cstdio>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   const std::string format(reinterpret_cast<const char *>(data), size);
   if (!GuiTextEditSliderCtrl::isFloatFormat(format.c_str()))
      return 0;
   char text[GuiTextEditSliderCtrl::ShownCharacters + 1];
   for (double value : {0.0, -1.5, 1e30, 3.25})
      std::snprintf(text, sizeof(text), format.c_str(), value);
   return 0;
}
