// Bad-word masking speed: filterString over 64 KB of chat with 1,000 listed
// words, in microseconds per KB, beside its anchor, a plain byte-wise table
// lookup over the same text (each byte replaced by its table entry).
#include "game/badWordFilter.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace
{
   const size_t TextBytes = 64 * 1024;
   const int Rounds = 101;

   std::string randomWord(std::mt19937 &random, int shortest, int longest)
   {
      // Letters drawn by English frequency, so the text reads like chat.
      static const char letters[] = "eeeeeeeeeeeeetttttttttaaaaaaaaooooooooiiiiiiinnnnnnnsssssshhhhhhrrrrrrddddllllcccuuummmwwffggyyppbbvkjxqz";
      std::uniform_int_distribution<int> length(shortest, longest);
      std::uniform_int_distribution<size_t> letter(0, sizeof(letters) - 2);
      std::string word;
      for (int i = length(random); i > 0; i--)
         word.push_back(letters[letter(random)]);
      return word;
   }

   // The anchor: each byte of a C string replaced by its table entry. Kept
   // out of line, so that where the benchmark's code lies does not move it.
   __attribute__((noinline)) void lookUpBytes(U8 *bytes, const U8 *table)
   {
      for (size_t i = 0; bytes[i]; i++)
         bytes[i] = table[bytes[i]];
   }

   template <class Work>
   double microseconds(Work work)
   {
      const auto start = std::chrono::steady_clock::now();
      work();
      const auto end = std::chrono::steady_clock::now();
      return std::chrono::duration<double, std::micro>(end - start).count();
   }

   double median(std::vector<double> values)
   {
      std::sort(values.begin(), values.end());
      return values[values.size() / 2];
   }
}

int main()
{
   std::mt19937 random(76);
   BadWordFilter filter;
   std::vector<std::string> words;
   while (words.size() < 1000)
   {
      std::string word = randomWord(random, 4, 8);
      if (filter.addBadWord(word.c_str()))
         words.push_back(word);
   }

   // Chat lines: ordinary words with a listed one now and then.
   std::string text;
   std::uniform_int_distribution<int> pick(0, 99);
   while (text.size() < TextBytes)
   {
      text += pick(random) < 2 ? words[size_t(pick(random)) * 10] : randomWord(random, 2, 9);
      text += pick(random) < 8 ? ". " : " ";
   }
   text.resize(TextBytes);

   std::vector<char> buffer(TextBytes + 1);
   U8 table[256];
   for (U32 i = 0; i < 256; i++)
      table[i] = BadWordFilter::letterOf(U8(i));
   volatile U8 sink = 0;

   auto filterRun = [&] {
      memcpy(buffer.data(), text.c_str(), TextBytes + 1);
      filter.filterString(buffer.data());
      sink = sink + U8(buffer[TextBytes / 2]);
   };
   auto lookupRun = [&] {
      memcpy(buffer.data(), text.c_str(), TextBytes + 1);
      lookUpBytes(reinterpret_cast<U8 *>(buffer.data()), table);
      sink = sink + U8(buffer[TextBytes / 2]);
   };
   // Each figure is the median of its rounds, run one after another.
   std::vector<double> filterTimes, lookupTimes;
   for (int round = 0; round < Rounds; round++)
      filterTimes.push_back(microseconds(filterRun));
   for (int round = 0; round < Rounds; round++)
      lookupTimes.push_back(microseconds(lookupRun));
   const double kilobytes = TextBytes / 1024.0;
   const double filterTime = median(filterTimes) / kilobytes, lookupTime = median(lookupTimes) / kilobytes;
   printf("filterString, 1000 words: %.3f us per KB\n", filterTime);
   printf("anchor, byte-wise table lookup: %.3f us per KB\n", lookupTime);
   printf("ratio: %.2f (goal: at most 2)\n", filterTime / lookupTime);
   return 0;
}
