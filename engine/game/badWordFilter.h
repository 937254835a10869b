// The bad-word filter: finds and masks listed words in text such as chat.
//
// Words are kept in a trie over the 26 letters. Text is read through a
// look-alike table of the Windows-1252 bytes, so letter case, accented
// letters, '0' for O and '1' for I do not hide a word, and bytes that are no
// letter are passed over (a word spelt with dots or spaces between its
// letters is still found). Masking overwrites only a found word's letters
// with filler characters, chosen by a counter that keeps moving from call to
// call.
//
// Invariants a caller must know:
// - Words only grow: none is ever removed.
// - A word is refused when it is longer than MaxWordLength, holds a byte
//   that is no letter, begins with a listed word, or would need more trie
//   nodes than a node index can name.
// - One process-wide filter lives from BadWordFilter::create to destroy; the
//   script functions do nothing (text unchanged, no word found) without it.
#pragma once
#include "core/tVector.h"
#include "platform/types.h"

class BadWordFilter
{
public:
   enum
   {
      MaxWordLength = 32,
      Letters = 26,
      /// Node entries: no listed word goes on with this letter ...
      NoWord = 0xFFFE,
      /// ... or a listed word ends with it; any other value is a node index.
      WordEnd = 0xFFFF,
      /// Indices 0 .. MaxNodes - 1 stay below the two marks.
      MaxNodes = NoWord,
      /// The look-alike table's value for a byte that is no letter.
      NotALetter = 0xFF,
   };

   /// Registers "$pref::enableBadWordFilter" and makes the filter with its
   /// built-in words (once).
   static void create();
   static void destroy();
   static BadWordFilter *get();

   BadWordFilter();

   /// Adds a word; false when it is refused (see above).
   bool addBadWord(const char *word);
   bool containsBadWords(const char *text) const;
   /// Masks every listed word of text in place with characters of
   /// replacement (the default filler when it is null or empty).
   void filterString(char *text, const char *replacement = nullptr);

   /// The letter 0 .. 25 each byte reads as, or NotALetter; and the same
   /// for the scan: 0 for no letter, else 0x20 | the letter.
   struct LookAlikes
   {
      U8 letter[256];
      U8 scan[256];
   };
   /// The letter 0 .. 25 a byte reads as, or NotALetter.
   static U8 letterOf(U8 byte) { return smLookAlikes.letter[byte]; }
   U32 getNodeCount() const { return mNodes.size(); }

   static const char *const DefaultReplacement;

private:
   struct Node
   {
      U16 next[Letters];
   };

   enum
   {
      /// A start is walked only when its first StartLetters letters may
      /// begin a word, as a table of StartTableBits bits indexed by a hash
      /// of them tells.
      StartLetters = 4,
      StartTableBits = 1 << 16,
   };

   U16 appendNode();
   /// Notes the starts a new word of these letters may begin.
   void markWordStart(const U8 *letters, U32 length);
   /// Finds the word that begins at text[start] (the start being a letter):
   /// the index just past its last letter, or 0 when none begins there.
   U32 matchAt(const U8 *text, U32 start) const;
   /// Hears of the words a scan finds, in order; false stops the scan.
   struct WordSink
   {
      virtual ~WordSink() {}
      /// The word's first letter and the index past its last one.
      virtual bool onWord(U32 start, U32 end) = 0;
   };
   /// Finds the words of text, starts taken in order; after each word found
   /// the scan goes on past its last letter.
   void scanWords(const U8 *text, WordSink &sink) const;

   Vector<Node> mNodes;
   U32 mReplaceCounter;
   /// The starts table: a bit that is clear says that no word begins with
   /// any four letters of that hash, so their start needs no walk.
   U32 mWordStarts[StartTableBits / 32];
   /// The first StartLetters letters of a start as one number (five bits
   /// each, the first highest), and its bit.
   static U32 startKey(const U8 *letters)
   {
      return U32(letters[0]) << 15 | U32(letters[1]) << 10 | U32(letters[2]) << 5 | U32(letters[3]);
   }
   static U32 startHash(U32 key) { return (key * 2654435761u) >> 16; }

   static const LookAlikes smLookAlikes;
};
