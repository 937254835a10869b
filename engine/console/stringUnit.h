// Units of separated text: the words, fields and records into which scripts cut
// the lists that the engine returns ("x y z" vectors, tab-separated rows,
// multi-line records).
//
// Every single separator character ends a unit, so two adjacent separators
// enclose an empty unit. Positions are byte offsets into the text; nothing here
// allocates or writes, callers build their results from the positions.
#pragma once
#include "platform/types.h"

namespace StringUnit
{
   // Separator sets: words by space, tab or newline; fields by tab or newline;
   // records by newline. The first character of a set is the one added when a
   // text must be extended by empty units.
   extern const char* const WordSeparators;
   extern const char* const FieldSeparators;
   extern const char* const RecordSeparators;

   // Where unit `index` lies in a text. When the text has fewer units, `start`
   // is the text's length, `length` 0 and `missing` the number of separators
   // that would have to be appended for the unit to exist.
   struct Position
   {
      U32 start;
      U32 length;
      U32 missing;
   };

   Position locate(const char* text, U32 index, const char* separators);

   // Units index to endIndex (inclusive) as one span with the separators
   // between them; false (and nothing set) when index lies beyond the units or
   // endIndex is below index.
   bool locateRange(const char* text, U32 index, U32 endIndex, const char* separators,
                    U32& start, U32& length);

   // The number of separators, plus one when the text does not end with one;
   // 0 for the empty text.
   U32 count(const char* text, const char* separators);

   // True when c is one of the separators (never for the terminator).
   bool isSeparator(char c, const char* separators);
}
