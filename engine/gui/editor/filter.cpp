/*
 * Turns script text into a list of control values and evaluates a smooth curve through them: set()
 * replaces the list, getValue() only reads it.
 */
#include "gui/editor/filter.h"

#include "math/mathRoutineTable.h"
#include "platform/platformString.h"

#include <cmath>
#include <string>

void Filter::set(S32 argc, const char *const *argv)
{
   clear();
   if (argc == 1)
   {
      const char *text = argv[0];
      std::string piece;
      while (*text)
      {
         while (*text == ' ')
            text++;
         const char *end = text;
         while (*end && *end != ' ')
            end++;
         if (end != text)
         {
            piece.assign(text, end);
            pushBack(strToFloat(piece.c_str()));
         }
         text = end;
      }
      return;
   }
   for (S32 i = 0; i < argc; i++)
      pushBack(strToFloat(argv[i]));
}

namespace
{
F32 clampUnit(F32 value)
{
   // The negated test also catches not-a-number, so the later cast to U32 gets a real number.
   if (!(value > 0.0f))
      return 0.0f;
   return value < 1.0f ? value : 1.0f;
}
} // namespace

F32 Filter::getValue(F32 t) const
{
   const U32 n = size();
   if (n < 2)
      return 0.0f;
   t = clampUnit(t);
   const F32 d = F32(n - 1) * t;
   const U32 i = U32(std::floor(d));
   if (i >= n - 1)
      return clampUnit((*this)[n - 1]);
   const F32 f = d - F32(i);
   const F32 p1 = (*this)[i];
   const F32 p2 = (*this)[i + 1];
   // An end segment lacks an outer neighbour, so one is extended in a straight line: values 0.2
   // and 0.6 alone give p0 = -0.2 and p3 = 1.0.
   const F32 p0 = i == 0 ? p1 + (p1 - p2) : (*this)[i - 1];
   const F32 p3 = i + 2 == n ? p2 + (p2 - p1) : (*this)[i + 2];
   return clampUnit(mathCatmullRom(f, p0, p1, p2, p3));
}
