// Fuzzes the debugger's file view with a script file from outside: the text
// is split into lines as the view reads a file (line ends, carriage returns,
// tabs, 0 bytes), and in every line the character under an x position and
// the variable at every character are found as hovering does.
//
// Input: two bytes of x position (little-endian, 0..65535), then the file.
#include "fuzzCheck.h"
#include "fuzzGui.h"
#include "gui/editor/dbgFileView.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   FuzzGui::start();
   static ResourceHandle<GFont> font;
   if (!font)
   {
      GuiControlProfile *profile = dynamic_cast<GuiControlProfile *>(Sim::findObject("GuiDefaultProfile"));
      profile->incRef();
      font = profile->mFont;
   }
   if (size < 2)
      return 0;
   const S32 x = S32(data[0] | data[1] << 8);
   const char *text = reinterpret_cast<const char *>(data + 2);
   const U32 length = U32(size - 2);

   Vector<DbgFileView::FileLine> lines;
   DbgFileView::splitLines(text, length, lines);
   U32 ends = 0;
   for (U32 i = 0; i < length; i++)
      ends += text[i] == '\n';
   check(lines.size() <= ends + 1);
   for (const DbgFileView::FileLine &line : lines)
   {
      check(!line.breakPosition && !line.breakOnLine);
      const S32 lineLength = S32(std::strlen(line.text));
      check(!std::strchr(line.text, '\r') && !std::strchr(line.text, '\t'));
      const S32 under = DbgFileView::findMouseOverChar(font.operator->(), line.text, x);
      check(under >= -1 && under < lineLength);
      for (S32 pos = -1; pos <= lineLength; pos++)
      {
         S32 start = 0, end = 0;
         if (!DbgFileView::findVariableAt(line.text, pos, start, end))
            continue;
         check(start >= 0 && start <= pos && pos < end && end <= lineLength);
         check(line.text[start] == '$' || line.text[start] == '%');
      }
   }
   DbgFileView::freeLines(lines);
   return 0;
}
