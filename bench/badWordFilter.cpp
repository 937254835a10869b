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
   const int Rounds = 41;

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

   template <class Work>
   double medianMicroseconds(Work work)
   {
      std::vector<double> times;
      for (int round = 0; round < Rounds; round++)
      {
         const auto start = std::chrono::steady_clock::now();
         work();
         const auto end = std::chrono::steady_clock::now();
         times.push_back(std::chrono::duration<double, std::micro>(end - start).count());
      }
      std::sort(times.begin(), times.end());
      return times[times.size() / 2];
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

   const double filterTime = medianMicroseconds([&] {
      memcpy(buffer.data(), text.c_str(), TextBytes + 1);
      filter.filterString(buffer.data());
      sink = sink + U8(buffer[TextBytes / 2]);
   });
   const double lookupTime = medianMicroseconds([&] {
      memcpy(buffer.data(), text.c_str(), TextBytes + 1);
      U8 *bytes = reinterpret_cast<U8 *>(buffer.data());
      for (size_t i = 0; bytes[i]; i++)
         bytes[i] = table[bytes[i]];
      sink = sink + U8(buffer[TextBytes / 2]);
   });
   const double kilobytes = TextBytes / 1024.0;
   printf("filterString, 1000 words: %.3f us per KB\n", filterTime / kilobytes);
   printf("anchor, byte-wise table lookup: %.3f us per KB\n", lookupTime / kilobytes);
   printf("ratio: %.2f (goal: at most 2)\n", filterTime / lookupTime);
   return 0;
}
