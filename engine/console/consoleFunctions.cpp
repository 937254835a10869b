// Script-visible utility functions: text handling, the word, field and record
// lists, tagged strings, console output, the clipboard, clearing the console,
// grabbing input, quitting and opening web pages.
//
// Every text result is written into a fresh scratch buffer of the interpreter
// (valid for the current statement) unless it is an argument returned
// unchanged; the empty result is a static text.
#include "console/codeInterpreter.h"
#include "console/console.h"
#include "console/escapeSequences.h"
#include "console/scriptExecState.h"
#include "console/stringUnit.h"
#include "core/resManager.h"
#include "platform/fileSystem.h"
#include "platform/platformAssert.h"
#include "platform/platformClipboard.h"
#include "platform/platformInput.h"
#include "platform/platformProcess.h"
#include "platform/platformString.h"

namespace
{
   const char* const EmptyText = "";

   // A scratch copy of `length` bytes of `text`, terminated.
   char* scratchCopy(const char* text, U32 length)
   {
      // Does not look for the end of text, so the caller must make sure that `length` bytes are
      // there.
      char* buffer = Con::allocScratchBuffer(length + 1);
      for (U32 i = 0; i < length; i++)
         buffer[i] = text[i];
      buffer[length] = 0;
      return buffer;
   }

   // Whether a result of `length` bytes may be built. A longer one would be
   // beyond the longest text a script may hold (and beyond the size
   // arithmetic of the buffers): the function prints an error and gives "".
   bool resultFits(U64 length, const char* function)
   {
      // The length comes in as 64 bits so that callers can add up their parts without wrapping;
      // they must widen before adding, not after. A length equal to the limit is still allowed.
      if (length <= Interpreter::MaxTextLength)
         return true;
      Con::printErrorOfType(ConsoleLogEntry::Script, "%s(...): error, the result would be longer than %u bytes.",
                            function, U32(Interpreter::MaxTextLength));
      return false;
   }

   // A carriage return is not in the set, so trimming "a\r\n" at the end leaves "a\r". The
   // terminator does not match either, which is what stops skipLeadingBlanks at the end of a text.
   bool isTrimmed(char c)
   {
      return c == ' ' || c == '\n' || c == '\t';
   }

   // Returns a pointer into the given text, not a copy.
   const char* skipLeadingBlanks(const char* text)
   {
      while (isTrimmed(*text))
         text++;
      return text;
   }

   // A scratch copy of the text without its trailing blanks.
   const char* copyWithoutTrailingBlanks(const char* text)
   {
      U32 length = U32(strLength(text));
      // The test for zero comes first, so a text of nothing but blanks ends as an empty copy and
      // the byte before the text is never read.
      while (length > 0 && isTrimmed(text[length - 1]))
         length--;
      return scratchCopy(text, length);
   }

   // The unit of a list at a script-given index ("" when it does not exist).
   const char* getUnit(const char* text, S32 index, const char* separators)
   {
      // Must come before the cast, which would turn -1 into a huge index.
      if (index < 0)
         return EmptyText;
      const StringUnit::Position at = StringUnit::locate(text, U32(index), separators);
      if (at.missing || at.length == 0)
         return EmptyText;
      return scratchCopy(text + at.start, at.length);
   }

   // The result is one unbroken slice of the text, so the separators between the units stay as
   // they were. The order of the tests matters: negative indices are gone before the casts, and
   // start and length are read only after locateRange has succeeded.
   const char* getUnits(const char* text, S32 index, S32 endIndex, const char* separators)
   {
      U32 start, length;
      if (index < 0 || endIndex < index ||
          !StringUnit::locateRange(text, U32(index), U32(endIndex), separators, start, length))
         return EmptyText;
      return scratchCopy(text + start, length);
   }

   // The text with unit `index` replaced; a text with fewer units is first
   // extended with the set's first separator. A negative index changes nothing.
   const char* setUnit(const char* function, const char* text, S32 index, const char* replacement,
                       const char* separators)
   {
      if (index < 0)
         return text;
      // For "a b c" and index 1, start is 2, length 1 and missing 0, so "a " and " c" are kept
      // around the replacement. For "a b" and index 3, two separators are missing, and replacing
      // with "x" gives "a b" followed by two separators and "x".
      const StringUnit::Position at = StringUnit::locate(text, U32(index), separators);
      const char* rest = text + at.start + at.length;
      const U32 replacementLength = U32(strLength(replacement));
      const U32 restLength = U32(strLength(rest));
      // Widening the first term makes the whole sum 64 bits wide. The 32-bit sum for the buffer
      // below relies on this check having passed.
      if (!resultFits(U64(at.start) + at.missing + replacementLength + restLength, function))
         return EmptyText;
      char* buffer = Con::allocScratchBuffer(at.start + at.missing + replacementLength + restLength + 1);
      char* out = buffer;
      for (U32 i = 0; i < at.start; i++)
         *out++ = text[i];
      for (U32 i = 0; i < at.missing; i++)
         *out++ = separators[0];
      for (U32 i = 0; i < replacementLength; i++)
         *out++ = replacement[i];
      // The <= takes the terminator along with the rest.
      for (U32 i = 0; i <= restLength; i++)
         *out++ = rest[i];
      return buffer;
   }

   // The text without unit `index` and the separator after it (or, for the
   // last unit, the separator before it); unchanged when there is no such unit.
   const char* removeUnit(const char* text, S32 index, const char* separators)
   {
      if (index < 0)
         return text;
      const StringUnit::Position at = StringUnit::locate(text, U32(index), separators);
      // A nonzero `missing` means that the text ends before this unit, so there is nothing to take
      // out.
      if (at.missing)
         return text;
      const char* after = text + at.start + at.length;
      U32 keep = at.start;
      // Exactly one separator goes with the unit. Removing unit 1 of "a b c" skips the blank after
      // "b" and gives "a c"; removing unit 2 finds the end of the text and drops the blank before
      // "c" instead, giving "a b". A sole unit has neither, and the result is "".
      if (*after)
         after++;
      else if (keep > 0)
         keep--;
      // Measured only now, because `after` may just have moved past a separator.
      const U32 afterLength = U32(strLength(after));
      char* buffer = Con::allocScratchBuffer(keep + afterLength + 1);
      for (U32 i = 0; i < keep; i++)
         buffer[i] = text[i];
      for (U32 i = 0; i <= afterLength; i++)
         buffer[keep + i] = after[i];
      return buffer;
   }

   // All arguments from argv[1] joined without separator, in a scratch buffer.
   const char* joinArguments(S32 argc, const char** argv)
   {
      // The first pass measures and the second copies, so the buffer is allocated once at its
      // final size. argv[0] is the function's own name and is left out.
      U32 length = 0;
      for (S32 i = 1; i < argc; i++)
         length += U32(strLength(argv[i]));
      char* buffer = Con::allocScratchBuffer(length + 1);
      char* out = buffer;
      for (S32 i = 1; i < argc; i++)
         for (const char* p = argv[i]; *p; p++)
            *out++ = *p;
      *out = 0;
      return buffer;
   }
}

//-----------------------------------------------------------------------------

ConsoleFunctionGroupBegin(Clipboard, "Miscellaneous functions to control the clipboard and clear the console.");

ConsoleFunction(cls, void, 1, 1, "Clear the screen.")
{
   Con::clearLogBuffer();
}

ConsoleFunction(getClipboard, const char*, 1, 1, "Get text from the clipboard.")
{
   return Platform::getClipboard();
}

ConsoleFunction(setClipboard, bool, 2, 2, "(string text)Set the system clipboard.")
{
   return Platform::setClipboard(argv[1]);
}

ConsoleFunctionGroupEnd(Clipboard);

//-----------------------------------------------------------------------------

ConsoleFunctionGroupBegin(StringFunctions, "General string manipulation functions.");

ConsoleFunction(strcmp, S32, 3, 3, "(string one, string two)Case sensitive string compare.")
{
   return strCompare(argv[1], argv[2]);
}

ConsoleFunction(stricmp, S32, 3, 3, "(string one, string two)Case insensitive string compare.")
{
   return strCompareNoCase(argv[1], argv[2]);
}

ConsoleFunction(strlen, S32, 2, 2, "(string str)Calculate the length of a string in characters.")
{
   return S32(strLength(argv[1]));
}

// The result is a byte offset counted from zero, so 0 means a match at the very start, not a
// failure.
ConsoleFunction(strstr, S32, 3, 3, "(string one, string two) Returns the start of the sub string two in one or -1 if not found.")
{
   const char* found = strFind(argv[1], argv[2]);
   return found ? S32(found - argv[1]) : -1;
}

ConsoleFunction(strpos, S32, 3, 4, "(string hay, string needle, int offset=0) Find needle in hay, starting offset bytes in.")
{
   const char* hay = argv[1];
   const char* needle = argv[2];
   // Kept in 64 bits so that adding the needle's length to a very large offset cannot overflow in
   // the loop test.
   const S64 start = argc == 4 ? strToInt(argv[3]) : 0;
   if (start < 0)
      return -1;
   const S64 hayLength = S64(strLength(hay));
   const S64 needleLength = S64(strLength(needle));
   // The bound keeps each comparison inside hay, and a needle longer than what remains gives -1
   // without comparing. An empty needle matches at the offset itself as long as that is not past
   // the end: for "abc", offset 3 gives 3 and offset 4 gives -1.
   for (S64 i = start; i + needleLength <= hayLength; i++)
      if (strCompareN(hay + i, needle, dsize_t(needleLength)) == 0)
         return S32(i);
   return -1;
}

// No copy is needed, since the tail of the argument is already a terminated text.
ConsoleFunction(ltrim, const char*, 2, 2, "(string value)")
{
   return skipLeadingBlanks(argv[1]);
}

ConsoleFunction(rtrim, const char*, 2, 2, "(string value)")
{
   return copyWithoutTrailingBlanks(argv[1]);
}

// The front is skipped by moving the pointer, so only the part that remains is copied, and once.
ConsoleFunction(trim, const char*, 2, 2, "(string)")
{
   return copyWithoutTrailingBlanks(skipLeadingBlanks(argv[1]));
}

ConsoleFunction(stripChars, const char*, 3, 3, "(string value, string chars) Remove all the characters in chars from value.")
{
   const char* text = argv[1];
   const char* strip = argv[2];
   // Characters are only ever dropped, so the length of the input is enough.
   char* buffer = Con::allocScratchBuffer(U32(strLength(text)) + 1);
   char* out = buffer;
   for (; *text; text++)
      if (!strFindChar(strip, *text))
         *out++ = *text;
   *out = 0;
   return buffer;
}

ConsoleFunction(stripColorCodes, const char*, 2, 2, "(stringtoStrip) - remove CrelixML color codes from the string.")
{
   // The codes are stripped in place, so the work is done on a copy and the caller's argument
   // stays as it was.
   char* buffer = scratchCopy(argv[1], U32(strLength(argv[1])));
   Con::stripColorCodes(buffer);
   return buffer;
}

ConsoleFunction(strlwr, const char*, 2, 2, "(string) Convert string to lower case.")
{
   // Lowered in a scratch copy, because the argument may be a constant text; strupr does the same.
   return strLower(scratchCopy(argv[1], U32(strLength(argv[1]))));
}

ConsoleFunction(strupr, const char*, 2, 2, "(string) Convert string to upper case.")
{
   return strUpper(scratchCopy(argv[1], U32(strLength(argv[1]))));
}

// Only the first character of the second argument counts. The result is the tail of the first
// argument from that character on, not a position.
ConsoleFunction(strchr, const char*, 3, 3, "(string,char)")
{
   const char* found = strFindChar(argv[1], argv[2][0]);
   return found ? found : EmptyText;
}

ConsoleFunction(strreplace, const char*, 4, 4, "(string source, string from, string to)")
{
   const char* source = argv[1];
   const char* from = argv[2];
   const char* to = argv[3];
   const U32 fromLength = U32(strLength(from));
   // An empty `from` would match everywhere without moving forward, and the loops below would
   // never end.
   if (fromLength == 0)
      return source;
   const U32 toLength = U32(strLength(to));

   U32 count = 0;
   // Goes on behind each match, so matches do not overlap: "aa" is found once in "aaa". The
   // copying loop advances in the same way, which is why this count gives the exact buffer size.
   for (const char* p = strFind(source, from); p; p = strFind(p + fromLength, from))
      count++;
   // Replacing "-" by "--" in "a-b-c" gives 5 - 2 * 1 + 2 * 2 = 7. The subtraction cannot go below
   // zero, since the matches lie side by side within the source.
   const U64 resultLength = U64(strLength(source)) - U64(count) * fromLength + U64(count) * toLength;
   if (!resultFits(resultLength, argv[0]))
      return EmptyText;
   char* buffer = Con::allocScratchBuffer(U32(resultLength) + 1);

   char* out = buffer;
   const char* p = source;
   // The search goes on in the source and never in the output, so a replacement that contains
   // `from` is not replaced again.
   for (const char* found = strFind(p, from); found; found = strFind(p, from))
   {
      while (p < found)
         *out++ = *p++;
      for (U32 i = 0; i < toLength; i++)
         *out++ = to[i];
      p += fromLength;
   }
   while (*p)
      *out++ = *p++;
   *out = 0;
   return buffer;
}

ConsoleFunction(getSubStr, const char*, 4, 4, "getSubStr(string str, int start, int numChars) Returns the substring of str, starting at start, and continuing to either the end of the string, or numChars characters, whichever comes first.")
{
   const char* text = argv[1];
   const S32 start = strToInt(argv[2]);
   const S32 count = strToInt(argv[3]);
   // Both are checked while still signed; the casts to U32 below depend on it.
   if (start < 0 || count < 0)
   {
      Con::printErrorOfType(ConsoleLogEntry::Script,
                            "getSubStr(...): error, starting position and desired length must be >= 0: (%d, %d)",
                            start, count);
      return EmptyText;
   }
   const U32 length = U32(strLength(text));
   if (U32(start) >= length)
      return EmptyText;
   // Comparing count with what is left avoids adding start and count, which could overflow. For
   // "hello", start 3 and count 10, two characters are left and the result is "lo".
   U32 take = length - U32(start);
   if (U32(count) < take)
      take = U32(count);
   return scratchCopy(text + start, take);
}

// Unlike rtrim, this strips blanks and underscores but leaves tabs and newlines: "abc_ _" becomes
// "abc".
ConsoleFunction(stripTrailingSpaces, const char*, 2, 2, "stripTrailingSpaces( string )")
{
   const char* text = argv[1];
   U32 length = U32(strLength(text));
   while (length > 0 && (text[length - 1] == ' ' || text[length - 1] == '_'))
      length--;
   if (length == 0)
      return EmptyText;
   return scratchCopy(text, length);
}

ConsoleFunctionGroupEnd(StringFunctions);

//-----------------------------------------------------------------------------

ConsoleFunctionGroupBegin(FieldManipulators, "Functions to manipulate data returned in the form of \"x y z\".");

// One expansion defines five script functions; for Word they are getWord, getWords, setWord,
// removeWord and getWordCount. An endIndex left out is taken as 1000000, which stands for "to the
// end". The setter passes argv[0] on so that an error names the function the script called.
#define CRELIX_UNIT_FUNCTIONS(Unit, separators, getUsage, getsUsage, setUsage, removeUsage, countUsage) \
   ConsoleFunction(get##Unit, const char*, 3, 3, getUsage) \
   { \
      return getUnit(argv[1], strToInt(argv[2]), separators); \
   } \
   ConsoleFunction(get##Unit##s, const char*, 3, 4, getsUsage) \
   { \
      const S32 endIndex = argc == 4 ? strToInt(argv[3]) : 1000000; \
      return getUnits(argv[1], strToInt(argv[2]), endIndex, separators); \
   } \
   ConsoleFunction(set##Unit, const char*, 4, 4, setUsage) \
   { \
      return setUnit(argv[0], argv[1], strToInt(argv[2]), argv[3], separators); \
   } \
   ConsoleFunction(remove##Unit, const char*, 3, 3, removeUsage) \
   { \
      return removeUnit(argv[1], strToInt(argv[2]), separators); \
   } \
   ConsoleFunction(get##Unit##Count, S32, 2, 2, countUsage) \
   { \
      return S32(StringUnit::count(argv[1], separators)); \
   }

// The three expansions differ only in names, usage texts and separator set, so a change in the
// macro changes words, fields and records together.
CRELIX_UNIT_FUNCTIONS(Word, StringUnit::WordSeparators,
                      "(string text, int index)",
                      "(string text, int index, int endIndex=INF)",
                      "newText = setWord(text, index, replace)",
                      "newText = removeWord(text, index)",
                      "getWordCount(text)")

CRELIX_UNIT_FUNCTIONS(Field, StringUnit::FieldSeparators,
                      "getField(text, index)",
                      "getFields(text, index [,endIndex])",
                      "newText = setField(text, index, replace)",
                      "newText = removeField(text, index)",
                      "getFieldCount(text)")

CRELIX_UNIT_FUNCTIONS(Record, StringUnit::RecordSeparators,
                      "getRecord(text, index)",
                      "getRecords(text, index [,endIndex])",
                      "newText = setRecord(text, index, replace)",
                      "newText = removeRecord(text, index)",
                      "getRecordCount(text)")

#undef CRELIX_UNIT_FUNCTIONS

ConsoleFunction(firstWord, const char*, 2, 2, "firstWord(text)")
{
   const char* text = argv[1];
   // Splits at a blank only, and at the first one: a text that begins with a blank gives "".
   // Without a blank the argument itself is the first word.
   const char* space = strFindChar(text, ' ');
   if (!space)
      return text;
   return scratchCopy(text, U32(space - text));
}

ConsoleFunction(restWords, const char*, 2, 2, "restWords(text)")
{
   // Skips just one blank, so any further ones stay at the front of the result.
   const char* space = strFindChar(argv[1], ' ');
   return space ? space + 1 : EmptyText;
}

// The token is copied out rather than cut in place: the argument may be a
// caller's constant text.
ConsoleFunction(NextToken, const char*, 4, 4, "nextToken(str,token,delim)")
{
   const char* text = argv[1];
   const char* tokenName = argv[2];
   const char* delimiters = argv[3];

   // Delimiters in front are skipped as a run, so "a,,b" gives no empty token between "a" and "b".
   // The test for the end is needed because a search for the terminator may succeed, and the loop
   // would then run past the text.
   while (*text && strFindChar(delimiters, *text))
      text++;
   const U32 tokenLength = U32(strSpanNot(text, delimiters));
   const char* token = scratchCopy(text, tokenLength);
   text += tokenLength;
   // Steps over the delimiter that ended the token, but not over the terminator when the token was
   // the last.
   if (*text)
      text++;

   // The token goes to a local variable of the calling script function, or to a global one when no
   // function is running.
   if (gExecState.getFrameCount() > 0)
      Con::setLocalVariable(tokenName, token);
   else
      Con::setVariableString(tokenName, token);

   // Skipping the following delimiters here makes the result "" as soon as no token is left, so a
   // script can loop until it is empty. With delimiters ", " the text "a, b" sets "a" and returns
   // "b"; "a,," sets "a" and returns "".
   while (*text && strFindChar(delimiters, *text))
      text++;
   return text;
}

ConsoleFunctionGroupEnd(FieldManipulators);

//-----------------------------------------------------------------------------

ConsoleFunctionGroupBegin(TaggedStrings, "Functions dealing with tagging/detagging strings.");

ConsoleFunction(detag, const char*, 2, 2, "detag(textTagString)")
{
   const char* text = argv[1];
   // A tagged string starts with the byte 1, then the tag, a blank and the text. Anything else is
   // returned unchanged.
   if (text[0] != 1)
      return text;
   const char* space = strFindChar(text, ' ');
   return space ? space + 1 : EmptyText;
}

// The counterpart of detag: for byte 1 followed by "12 hello" this gives "12", where detag gives
// "hello". Without a blank, everything after the marker is the tag.
ConsoleFunction(getTag, const char*, 2, 2, "getTag(textTagString)")
{
   const char* text = argv[1];
   if (text[0] != 1)
      return text;
   const char* tag = text + 1;
   const char* space = strFindChar(tag, ' ');
   return scratchCopy(tag, space ? U32(space - tag) : U32(strLength(tag)));
}

ConsoleFunctionGroupEnd(TaggedStrings);

//-----------------------------------------------------------------------------

ConsoleFunctionGroupBegin(Output, "Functions to output to the console.");

ConsoleFunction(echo, void, 2, 0, "echo(text [, ... ])")
{
   // The joined text is passed as an argument to "%s" and not as the format, so a percent sign in
   // a script's text is printed as it is. warn and error do the same.
   Con::printNormal("%s", joinArguments(argc, argv));
}

ConsoleFunction(warn, void, 2, 0, "warn(text [, ... ])")
{
   Con::printWarning("%s", joinArguments(argc, argv));
}

ConsoleFunction(error, void, 2, 0, "error(text [, ... ])")
{
   Con::printError("%s", joinArguments(argc, argv));
}

ConsoleFunction(expandEscape, const char*, 2, 2, "expandEscape(text)")
{
   // The longest escape, \xHH, is four characters for one byte. A text
   // within the script limit keeps that size well inside 32 bits.
   const U64 length = U64(strLength(argv[1]));
   if (!resultFits(length, argv[0]))
      return EmptyText;
   // Room for the worst case: three bytes that all become \xHH need 3 * 4 + 1 = 13.
   const U32 size = U32(length) * 4 + 1;
   char* buffer = Con::allocScratchBuffer(size);
   Con::expandEscapeSequences(buffer, argv[1], size);
   return buffer;
}

ConsoleFunction(collapseEscape, const char*, 2, 2, "collapseEscape(text)")
{
   // Collapsing may put one byte in front (a text that begins with \c0).
   const U32 length = U32(strLength(argv[1]));
   // One byte for the possible extra in front and one for the terminator. The collapsing works in
   // place, hence the copy.
   char* buffer = Con::allocScratchBuffer(length + 2);
   strCopy(buffer, argv[1]);
   Con::collapseEscapeSequences(buffer);
   return buffer;
}

ConsoleFunction(setLogMode, void, 2, 2, "setLogMode(mode);")
{
   Con::setLogMode(strToInt(argv[1]));
}

ConsoleFunction(setEchoFileLoads, void, 2, 2, "setEchoFileLoads(bool);")
{
   // Without a resource manager the call does nothing.
   if (ResourceManager)
      ResourceManager->setFileAccessLogging(strToBool(argv[1]));
}

ConsoleFunctionGroupEnd(Output);

//-----------------------------------------------------------------------------

ConsoleFunction(quit, void, 1, 1, "quit() End execution of Crelix.")
{
   Platform::postQuitMessage(0);
}

ConsoleFunction(quitWithErrorMessage, void, 2, 2, "quitWithErrorMessage(msg) - Quit, showing the provided error message. This is equivalent to an AssertISV.")
{
   // The condition is constantly false, so each call raises the assertion with the script's
   // message.
   AssertISV(false, argv[1]);
}

// An address with a scheme opens as it is; anything else is a file or
// directory of the game (opened through the file scheme) or a web address.
// The browser gets the address as its one argument; an address that begins
// with '-' could pass for one of its options and is refused.
ConsoleFunction(gotoWebPage, void, 2, 2, "( address ) - Open a URL in the user's favorite web browser.")
{
   const char* address = argv[1];
   if (address[0] == '-')
   {
      Con::printError("gotoWebPage: refusing the address %s.", address);
      return;
   }
   if (strFind(address, "://"))
   {
      Platform::openWebBrowser(address);
      return;
   }

   char expanded[2048];
   // An address that cannot be expanded, for example because it is too long, is used as given but
   // cut to 2047 characters. The terminator is set by hand, since a bounded copy that fills its
   // limit may not write one.
   if (!Con::expandScriptFilename(expanded, sizeof(expanded), address))
   {
      strCopyN(expanded, address, sizeof(expanded) - 1);
      expanded[sizeof(expanded) - 1] = 0;
   }
   char url[4096];
   // What exists on disk decides: "docs/help.html" opens as a file under the working directory if
   // it is there, and is otherwise taken as a web address.
   if (Platform::isFile(expanded) || Platform::isDirectory(expanded))
      strFormat(url, sizeof(url), "file://%s/%s", Platform::getWorkingDirectory(), expanded);
   else
      strFormat(url, sizeof(url), "http://%s", expanded);
   Platform::openWebBrowser(url);
}

//-----------------------------------------------------------------------------

ConsoleFunctionGroupBegin(InputManagement, "Functions that let you deal with input from scripts");

ConsoleFunction(deactivateDirectInput, void, 1, 1, "Deactivate input. (ie, ungrab the mouse so the user can do other things.")
{
   // The test makes a repeated call harmless to the input state; activateDirectInput mirrors it.
   if (Input::isActive())
      Input::deactivate();
}

ConsoleFunction(activateDirectInput, void, 1, 1, "Activate input. (ie, grab the mouse again so the user can play our game.")
{
   if (!Input::isActive())
      Input::activate();
}

ConsoleFunctionGroupEnd(InputManagement);
