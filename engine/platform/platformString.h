// The engine's string, character and formatting helpers.
//
// Engine code never calls the C runtime's string routines itself; it calls
// these, which keep the runtime's semantics unless the comment says otherwise.
// Text is 8-bit and null-terminated (UTF-8 where characters matter).
//
// strTokenize, strScan and formatTempString keep static state: main thread only.
#pragma once
#include "platform/types.h"

#include <cstdarg>

#if defined(__GNUC__)
#define CRELIX_PRINTF_FORMAT(formatIndex, firstArgument) __attribute__((format(printf, formatIndex, firstArgument)))
#define CRELIX_SCANF_FORMAT(formatIndex, firstArgument) __attribute__((format(scanf, formatIndex, firstArgument)))
#define CRELIX_SENTINEL __attribute__((sentinel))
#else
#define CRELIX_PRINTF_FORMAT(formatIndex, firstArgument)
#define CRELIX_SCANF_FORMAT(formatIndex, firstArgument)
#define CRELIX_SENTINEL
#endif

// Concatenation and copying.
char *strCat(char *destination, const char *source);
char *strCatN(char *destination, const char *source, dsize_t count);
char *strCopy(char *destination, const char *source);
char *strCopyN(char *destination, const char *source, dsize_t count);
dsize_t strLength(const char *text);

// Appends every text up to the terminating null argument into buffer, using
// at most size - 1 characters in all; the buffer is always terminated.
char *strCatList(char *buffer, dsize_t size, const char *text, ...) CRELIX_SENTINEL;

// A heap copy of text from the engine allocator (free with memoryFree). The
// file and line name the caller and are not used.
char *strDuplicate(const char *text, const char *sourceFile = nullptr, U32 line = 0);

// Comparison. Bytes compare as unsigned; the NoCase forms fold 'A'-'Z' only.
S32 strCompare(const char *a, const char *b);
S32 strCompareWide(const UTF16 *a, const UTF16 *b);
S32 strCompareNoCase(const char *a, const char *b);
S32 strCompareN(const char *a, const char *b, dsize_t count);
S32 strCompareNNoCase(const char *a, const char *b, dsize_t count);

// Case conversion in place ('A'-'Z' and 'a'-'z' only); returns text.
char *strUpper(char *text);
char *strLower(char *text);

// Searching.
char *strFindChar(char *text, S32 character);
const char *strFindChar(const char *text, S32 character);
char *strFindLastChar(char *text, S32 character);
const char *strFindLastChar(const char *text, S32 character);
dsize_t strSpanNot(const char *text, const char *characters);
char *strFind(char *text, const char *pattern);
const char *strFind(const char *text, const char *pattern);
// strtok: one tokenizer state shared by every caller.
char *strTokenize(char *text, const char *delimiters);

// Conversion.
S32  strToInt(const char *text);
F32  strToFloat(const char *text);
// True for "true" in any case, or for text that reads as a non-zero number.
bool strToBool(const char *text);

// Character classes of the byte's unsigned value.
bool charIsAlnum(S32 character);
bool charIsAlpha(S32 character);
bool charIsSpace(S32 character);
bool charIsDigit(S32 character);

// Formatting. strFormat and strFormatV write at most size - 1 characters and
// always terminate a non-empty buffer; they return what vsnprintf returns.
S32 strPrintf(const char *format, ...) CRELIX_PRINTF_FORMAT(1, 2);
S32 strFormat(char *buffer, dsize_t size, const char *format, ...) CRELIX_PRINTF_FORMAT(3, 4);
S32 strFormatV(char *buffer, dsize_t size, const char *format, va_list arguments);

// Formats into one static 4096-byte buffer and returns it; the text is valid
// until the next call.
const char *formatTempString(const char *format, ...) CRELIX_PRINTF_FORMAT(1, 2);

// sscanf with at most 20 conversions; a format with more returns 0 and scans
// nothing. Returns sscanf's result.
S32 strScan(const char *text, const char *format, ...) CRELIX_SCANF_FORMAT(2, 3);

// qsort.
void sortArray(void *base, dsize_t count, dsize_t elementSize, S32 (*compare)(const void *, const void *));
