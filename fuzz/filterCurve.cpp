// Script text into a response curve: parsing one text or several arguments,
// then evaluating the curve across and beyond its domain.
//
// Input: first byte the argument count (0-8); the rest split at '\n' into
// the arguments, the last piece also read as evaluation positions.
#include "fuzzCheck.h"
#include "gui/editor/filter.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   if (size < 1)
      return 0;
   const S32 argc = data[0] % 9;
   std::string text(reinterpret_cast<const char *>(data + 1), size - 1);
   std::vector<std::string> parts;
   size_t start = 0;
   for (S32 i = 0; i < argc; i++)
   {
      size_t end = text.find('\n', start);
      parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
      start = end == std::string::npos ? text.size() : end + 1;
   }
   std::vector<const char *> argv;
   for (const std::string &part : parts)
      argv.push_back(part.c_str());

   Filter filter;
   filter.set(argc, argv.data());
   const F32 positions[] = {-1.0f, 0.0f, 0.001f, 0.5f, 0.999f, 1.0f, 2.0f, NAN, INFINITY, -INFINITY};
   for (F32 t : positions)
   {
      const F32 value = filter.getValue(t);
      check(!(value < 0.0f) && !(value > 1.0f));
   }
   for (size_t i = start; i + 4 <= text.size(); i += 4)
   {
      F32 t;
      memcpy(&t, text.data() + i, 4);
      const F32 value = filter.getValue(t);
      check(!(value < 0.0f) && !(value > 1.0f));
   }
   return 0;
}
