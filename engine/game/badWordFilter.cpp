#include "game/badWordFilter.h"

#include "console/console.h"
#include "console/consoleRegistration.h"
#include "console/consoleTypes.h"
#include "platform/platformString.h"

#include <cstring>

namespace
{
   BadWordFilter *filter = nullptr;
   bool enableBadWordFilter = true;

   const char *const builtInWords[] = {
      "fuck", "shit", "cunt", "bitch", "whore", "slut", "twat", "prick", "wanker", "bastard", "asshole",
   };

   // How far the filler counter moves after each masked letter, chosen by
   // its low five bits; no step is a multiple of the default filler's length,
   // so neighbouring letters differ.
   const U8 replaceSteps[32] = {
      1, 3, 5, 7, 2, 4, 8, 6, 5, 1, 7, 3, 4, 2, 6, 8,
      3, 7, 1, 5, 8, 6, 2, 4, 7, 5, 3, 1, 6, 8, 4, 2,
   };

   // The Windows-1252 bytes that read as letters, besides A..Z and a..z.
   struct LookAlikeRange
   {
      char letter;
      U8 first;
      U8 last;
   };

   constexpr LookAlikeRange lookAlikeRanges[] = {
      {'O', '0', '0'}, {'I', '1', '1'},
      {'A', 0xAA, 0xAA}, {'A', 0xC0, 0xC6}, {'A', 0xE0, 0xE6},
      {'B', 0xDF, 0xDF},
      {'C', 0x80, 0x80}, {'C', 0x8C, 0x8C}, {'C', 0x9C, 0x9C}, {'C', 0xA2, 0xA2}, {'C', 0xA9, 0xA9},
      {'C', 0xC7, 0xC7}, {'C', 0xE7, 0xE7},
      {'D', 0xD0, 0xD0}, {'D', 0xDE, 0xDE}, {'D', 0xF0, 0xF0}, {'D', 0xFE, 0xFE},
      {'E', 0xC8, 0xCB}, {'E', 0xE8, 0xEB},
      {'F', 0x83, 0x83},
      {'I', 0xB9, 0xB9}, {'I', 0xCC, 0xCF}, {'I', 0xEC, 0xEF},
      {'L', 0xA3, 0xA3},
      {'N', 0xD1, 0xD1}, {'N', 0xF1, 0xF1},
      {'O', 0xA4, 0xA4}, {'O', 0xBA, 0xBA}, {'O', 0xD2, 0xD6}, {'O', 0xD8, 0xD8}, {'O', 0xF2, 0xF6},
      {'O', 0xF8, 0xF8},
      {'P', 0xB6, 0xB6},
      {'R', 0xAE, 0xAE},
      {'S', 0x8A, 0x8A}, {'S', 0x9A, 0x9A}, {'S', 0xA7, 0xA7},
      {'T', 0x86, 0x87}, {'T', 0xB3, 0xB3},
      {'U', 0xB2, 0xB2}, {'U', 0xB5, 0xB5}, {'U', 0xD9, 0xDC}, {'U', 0xF9, 0xFC},
      {'X', 0xD7, 0xD7},
      {'Y', 0x9F, 0x9F}, {'Y', 0xA5, 0xA5}, {'Y', 0xDD, 0xDD}, {'Y', 0xFD, 0xFD}, {'Y', 0xFF, 0xFF},
      {'Z', 0x8E, 0x8E}, {'Z', 0x9E, 0x9E},
   };

   constexpr BadWordFilter::LookAlikes buildLookAlikes()
   {
      BadWordFilter::LookAlikes table{};
      for (U32 i = 0; i < 256; i++)
         table.letter[i] = BadWordFilter::NotALetter;
      for (U32 i = 0; i < 26; i++)
      {
         table.letter['A' + i] = U8(i);
         table.letter['a' + i] = U8(i);
      }
      for (const LookAlikeRange &range : lookAlikeRanges)
         for (U32 byte = range.first; byte <= range.last; byte++)
            table.letter[byte] = U8(range.letter - 'A');
      for (U32 i = 0; i < 256; i++)
         table.scan[i] = table.letter[i] == BadWordFilter::NotALetter ? 0 : U8(0x20 | table.letter[i]);
      return table;
   }
}

// Filled at compile time, so it is ready before any code runs.
const BadWordFilter::LookAlikes BadWordFilter::smLookAlikes = buildLookAlikes();

const char *const BadWordFilter::DefaultReplacement = "grmblfxzt";

//------------------------------------------------------------------------------

void BadWordFilter::create()
{
   if (filter)
      return;
   Con::bindVariable("pref::enableBadWordFilter", TypeBool, &enableBadWordFilter);
   filter = new BadWordFilter;
   for (const char *word : builtInWords)
      filter->addBadWord(word);
}

void BadWordFilter::destroy()
{
   delete filter;
   filter = nullptr;
}

BadWordFilter *BadWordFilter::get()
{
   return filter;
}

BadWordFilter::BadWordFilter() : mReplaceCounter(0), mWordStarts()
{
   appendNode();
}

U16 BadWordFilter::appendNode()
{
   Node node;
   for (U16 &entry : node.next)
      entry = NoWord;
   mNodes.pushBack(node);
   return U16(mNodes.size() - 1);
}

bool BadWordFilter::addBadWord(const char *word)
{
   const U32 length = U32(strlen(word));
   if (length > MaxWordLength)
      return false;
   U8 letters[MaxWordLength];
   for (U32 i = 0; i < length; i++)
   {
      letters[i] = letterOf(U8(word[i]));
      if (letters[i] == NotALetter)
         return false;
   }

   // Follow the listed words as far as they go.
   U32 node = 0;
   U32 i = 0;
   for (; i < length; i++)
   {
      const U16 entry = mNodes[node].next[letters[i]];
      if (entry == WordEnd)
         return false;
      if (entry == NoWord)
         break;
      node = entry;
   }
   // A prefix of listed words (text holding it is not caught by it alone).
   if (i == length)
      return true;

   // Every letter but the last needs a node of its own from here on.
   const U32 needed = length - i - 1;
   if (mNodes.size() + needed > MaxNodes)
   {
      Con::printError("addBadWord: the filter has no room for more words (\"%s\" not added).", word);
      return false;
   }
   // The engine's vector grows in small steps: double it instead.
   if (mNodes.capacity() < mNodes.size() + needed)
      mNodes.reserve(mNodes.size() + needed > mNodes.capacity() * 2 ? mNodes.size() + needed : mNodes.capacity() * 2);
   for (; i + 1 < length; i++)
   {
      const U16 child = appendNode();
      mNodes[node].next[letters[i]] = child;
      node = child;
   }
   mNodes[node].next[letters[length - 1]] = WordEnd;
   markWordStart(letters, length);
   return true;
}

// A word shorter than the start letters begins every start that begins with
// it.
void BadWordFilter::markWordStart(const U8 *letters, U32 length)
{
   const U32 known = length < U32(StartLetters) ? length : U32(StartLetters);
   U32 free = 1;
   for (U32 i = known; i < StartLetters; i++)
      free *= Letters;
   for (U32 n = 0; n < free; n++)
   {
      U8 start[StartLetters];
      for (U32 i = 0, rest = n; i < StartLetters; i++)
      {
         if (i < known)
            start[i] = letters[i];
         else
         {
            start[i] = U8(rest % Letters);
            rest /= Letters;
         }
      }
      const U32 bit = startHash(startKey(start));
      mWordStarts[bit >> 5] |= 1u << (bit & 31);
   }
}

U32 BadWordFilter::matchAt(const U8 *text, U32 start) const
{
   const Node *nodes = mNodes.address();
   U32 node = 0;
   for (U32 position = start; text[position]; position++)
   {
      const U8 letter = letterOf(text[position]);
      if (letter == NotALetter)
         continue;
      const U16 entry = nodes[node].next[letter];
      if (entry == NoWord)
         return 0;
      if (entry == WordEnd)
         return position + 1;
      node = entry;
   }
   return 0;
}

// A start on a byte that is no letter finds what the next letter's start
// finds, so only letters start a match; and a start whose first letters
// begin no word finds nothing, so the scan walks only from starts the table
// marks, plus the last letters, which begin no full start. The scan itself
// has no branch but the one on a marked start.
void BadWordFilter::scanWords(const U8 *text, WordSink &sink) const
{
   const U32 windowMask = (1u << (5 * StartLetters)) - 1;
   // The last letters read, five bits each; 31 (no letter yet) begins no
   // word, so a start is looked up only once all its letters were read.
   U32 window = windowMask;
   U32 count = 0;
   // Where the last letters were, by their count modulo 8.
   U32 positions[8] = {};
   // Starts before the end of the last word found are passed over.
   U32 resume = 0;
   for (U32 position = 0; text[position]; position++)
   {
      // A byte that is no letter shifts the window by nothing and adds
      // nothing: no branch on it.
      const U32 code = smLookAlikes.scan[text[position]];
      const U32 isLetter = code >> 5;
      positions[count & 7] = position;
      count += isLetter;
      window = ((window << (5 * isLetter)) | (code & 31)) & windowMask;
      const U32 bit = startHash(window);
      if (!(isLetter & (mWordStarts[bit >> 5] >> (bit & 31)) & (window >> (5 * StartLetters - 5) < Letters)))
         continue;
      const U32 start = positions[(count - StartLetters) & 7];
      if (start < resume)
         continue;
      if (const U32 end = matchAt(text, start))
      {
         if (!sink.onWord(start, end))
            return;
         resume = end;
      }
   }
   for (U32 back = count < U32(StartLetters) - 1 ? count : U32(StartLetters) - 1; back > 0; back--)
   {
      const U32 start = positions[(count - back) & 7];
      if (start < resume)
         continue;
      if (const U32 end = matchAt(text, start))
      {
         if (!sink.onWord(start, end))
            return;
         resume = end;
      }
   }
}

bool BadWordFilter::containsBadWords(const char *text) const
{
   struct Finder : WordSink
   {
      bool found = false;
      bool onWord(U32, U32) override
      {
         found = true;
         return false;
      }
   } finder;
   scanWords(reinterpret_cast<const U8 *>(text), finder);
   return finder.found;
}

void BadWordFilter::filterString(char *text, const char *replacement)
{
   if (!replacement || !replacement[0])
      replacement = DefaultReplacement;
   struct Masker : WordSink
   {
      U8 *bytes;
      const char *filler;
      U32 fillerLength;
      U32 &counter;
      Masker(U8 *text, const char *replacement, U32 &replaceCounter)
         : bytes(text), filler(replacement), fillerLength(U32(strlen(replacement))), counter(replaceCounter)
      {
      }
      // Only the word's letters change; the scan goes on after its last one.
      bool onWord(U32 start, U32 end) override
      {
         for (U32 position = start; position < end; position++)
         {
            if (letterOf(bytes[position]) == NotALetter)
               continue;
            bytes[position] = U8(filler[counter % fillerLength]);
            counter += replaceSteps[counter & 31];
         }
         return true;
      }
   } masker(reinterpret_cast<U8 *>(text), replacement, mReplaceCounter);
   scanWords(reinterpret_cast<const U8 *>(text), masker);
}

//------------------------------------------------------------------------------
// Script functions

ConsoleFunction(addBadWord, bool, 2, 2, "addBadWord(someReallyNastyWord);")
{
   BadWordFilter *words = BadWordFilter::get();
   return words && words->addBadWord(argv[1]);
}

ConsoleFunction(filterString, const char *, 2, 3, "filterString(baseString,replacementChars);")
{
   const U32 length = U32(strlen(argv[1]));
   char *result = Con::allocReturnBuffer(length + 1);
   memcpy(result, argv[1], length + 1);
   if (BadWordFilter *words = BadWordFilter::get())
      words->filterString(result, argc > 2 ? argv[2] : nullptr);
   return result;
}

ConsoleFunction(containsBadWords, bool, 2, 2, "containsBadWords(text);")
{
   BadWordFilter *words = BadWordFilter::get();
   return words && words->containsBadWords(argv[1]);
}
