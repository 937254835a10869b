// Conversion between the engine's UTF-8 text and the UTF-16 that fonts and
// edit controls use.
//
// Only characters U+0000 to U+FFFF are ever produced: anything above, every
// malformed sequence and every surrogate becomes U+FFFD. Decoding stops at
// the first byte that does not continue a sequence (the terminator included),
// so it never reads past a text's end. Every whole-string conversion stores a
// terminating 0 and returns the count before it; a capacity of 0 writes
// nothing. The _create forms return a heap copy the caller frees with
// memoryFree.
#pragma once
#include "platform/types.h"

const U32 ReplacementCharacter = 0xFFFD;

/// One code point from UTF-8 text; used receives the bytes taken (1 to 6).
U32 oneUTF8toUTF32(const UTF8 *text, U32 *used = nullptr);
/// One code point from UTF-16 units; used receives the units taken (1 or 2).
U32 oneUTF16toUTF32(const UTF16 *units, U32 *used = nullptr);
/// Writes one code point as UTF-8 (1 to 3 bytes, no terminator); returns
/// the bytes written. destination must hold 3 bytes.
U32 oneUTF32toUTF8(U32 codepoint, UTF8 *destination);
/// The code point, or U+FFFD for surrogates and anything above U+FFFF.
U32 validateCodepoint(U32 codepoint);

/// Converts at most capacity - 1 units and a terminator; returns the units.
U32 convertUTF8toUTF16(const UTF8 *text, UTF16 *destination, U32 capacity);
/// Converts whole characters while they fit with room to spare (at most
/// capacity - 1 bytes) and a terminator; returns the bytes.
U32 convertUTF16toUTF8(const UTF16 *text, UTF8 *destination, U32 capacity);
UTF16 *convertUTF8toUTF16_create(const UTF8 *text);
UTF8 *convertUTF16toUTF8_create(const UTF16 *text);

/// Units before the terminating 0.
U32 utf16Length(const UTF16 *text);
/// Address of character n (from 0), or of the terminator when the text is
/// shorter.
const UTF8 *utf8CodepointAt(const UTF8 *text, U32 n);
/// The length of the longest start of text of at most maxBytes bytes that
/// does not end inside a character (a cut before the character that would
/// not fit); the text's own length when it is shorter.
U32 utf8PrefixLength(const UTF8 *text, U32 maxBytes);

/// Strict UTF-8: no stray continuation bytes, overlong forms, surrogates or
/// code points past U+10FFFF (names from disk are checked before use).
bool isValidUTF8(const char *text);
