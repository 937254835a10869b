// Fuzzes the bad-word filter over arbitrary bytes: the input's lines before
// the last are added as words, the last is the text, searched and masked
// (with the default filler, and with the first line as the replacement).
// Checks that masking keeps the text's length and that a text without a
// word found comes back unchanged.
#include "game/badWordFilter.h"
#include "fuzzCheck.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   if (size > 65536)
      return 0;
   // The bytes as texts: a 0 byte cannot be part of a script string.
   std::vector<std::string> lines(1);
   for (size_t i = 0; i < size; i++)
   {
      if (data[i] == '\n')
         lines.emplace_back();
      else if (data[i])
         lines.back().push_back(char(data[i]));
   }
   BadWordFilter filter;
   for (size_t i = 0; i + 1 < lines.size(); i++)
      filter.addBadWord(lines[i].c_str());
   const std::string &text = lines.back();
   const bool found = filter.containsBadWords(text.c_str());
   for (const char *replacement : {static_cast<const char *>(nullptr), lines[0].c_str()})
   {
      std::string copy = text;
      filter.filterString(&copy[0], replacement);
      check(copy.size() == text.size() && copy.c_str()[copy.size()] == 0);
      if (!found)
         check(copy == text);
   }
   return 0;
}
