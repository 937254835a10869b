// Fuzzes the material mapping words: the input's lines are the words of one
// addMapping call (the first is the material name), added twice so the
// overwrite path runs too.
#include "dgl/materialPropertyMap.h"
#include "fuzzConsole.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   FuzzConsole::start(FuzzConsole::ConsoleOnly);
   std::vector<std::string> lines(1);
   for (size_t i = 0; i < size && lines.size() < 99; i++)
   {
      if (data[i] == '\n')
         lines.emplace_back();
      else
         lines.back() += char(data[i] ? data[i] : ' ');
   }
   std::vector<const char *> words;
   for (const std::string &line : lines)
      words.push_back(line.c_str());
   MaterialPropertyMap map;
   map.addMapping(S32(words.size()), words.data());
   map.addMapping(S32(words.size()), words.data());
   const MaterialPropertyMap::MapEntry *entry = map.findEntry(words[0]);
   volatile F32 keep = entry ? entry->environStrength + entry->color[1].alpha : 0.0f;
   (void)keep;
   return 0;
}
