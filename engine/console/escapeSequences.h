// Escape sequences of quoted script literals.
//
// collapseEscapeSequences turns the text between a literal's quotes into the
// bytes it stands for, in place; the result is never longer than the input
// except by the one byte described below, so the buffer needs one byte of room
// beyond the terminator;
// expandEscapeSequences writes such bytes back as escapes, so that
// collapse(expand(t)) == t for every text that does not begin with byte 1.
//
//    \n \r \t      10 13 9
//    \xHH          the byte of two hex digits (either case)
//    \c0 .. \c9    1 2 3 4 5 6 7 11 12 14 (console colour codes)
//    \cr \cp \co   15 16 17
//    \<other>      the other character itself (\\ \" \')
//
// A collapsed text beginning with byte 1 gets byte 2 in front: a leading 1
// marks a tag string that has already been turned into a network tag.
#pragma once
#include "platform/types.h"

namespace Con
{
   // False (text left partly collapsed) on a bad \x or \c sequence.
   bool collapseEscapeSequences(char* text);

   // Writes the escaped form of source into destination, cut to size bytes
   // including the terminator. A buffer of 4 * strlen + 1 bytes always holds it.
   void expandEscapeSequences(char* destination, const char* source, U32 size);
}
