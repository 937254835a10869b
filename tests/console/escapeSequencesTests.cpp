/*
 * Checks the two directions of escape handling in script strings: collapsing turns escapes into
 * bytes within the given buffer, and expanding writes bytes as escapes into a second buffer of
 * limited size. Both run through small helpers that return std::string, so cases can sit in
 * tables.
 */
#include <gtest/gtest.h>
#include <string>
#include "console/escapeSequences.h"

namespace
{
   // The collapsed text, or "<fails>".
   std::string collapse(const std::string& text)
   {
      std::string buffer = text + '\0' + '\0';
      if (!Con::collapseEscapeSequences(&buffer[0]))
         return "<fails>";
      return std::string(buffer.c_str());
   }

   std::string expand(const std::string& text)
   {
      char buffer[256];
      Con::expandEscapeSequences(buffer, text.c_str(), sizeof(buffer));
      return buffer;
   }
}

TEST(EscapeSequences, Collapse)
{
   struct Case { const char* text; std::string bytes; };
   // The digits of \c skip tab, newline and carriage return: \c6 is 7, but \c7 is 11 and \c9 is
   // 14.
   const Case cases[] = {
      { "a\\nb\\rc\\td", "a\nb\rc\td" },
      { "\\x41\\x7a\\x7A", "Azz" },
      { "\\x4", "<fails>" },
      { "\\xg1", "<fails>" },
      { "x\\c1\\c6\\c7\\c9", "x\x02\x07\x0b\x0e" },
      { "\\c0abc", "\x02\x01" "abc" },
      { "x\\cr\\cp\\co", "x\x0f\x10\x11" },
      { "\\cx", "<fails>" },
      { "\\\\ \\\" \\' \\q", "\\ \" ' q" },
      { "plain", "plain" },
   };
   for (const Case& c : cases)
      EXPECT_EQ(c.bytes, collapse(c.text)) << c.text;
}

TEST(EscapeSequences, ExpandIsTheInverse)
{
   struct Case { std::string bytes; const char* text; };
   const Case cases[] = {
      { "say \"hi\" 'x' \\", "say \\\"hi\\\" \\'x\\' \\\\" },
      { "\r\n\t", "\\r\\n\\t" },
      { "\x01\x07\x0b\x0e\x0f", "\\c0\\c6\\c7\\c9\\cr" },
      { "\x10\x11\x1f\x05", "\\x10\\x11\\x1F\\c4" },
      { "\xc3\xa9", "\xc3\xa9" },
   };
   for (const Case& c : cases)
   {
      EXPECT_EQ(c.text, expand(c.bytes));
      // A leading \c0 collapses to the bytes 2 and 1, so that case doesn't return to its start.
      if (c.bytes[0] != 1)
      {
         EXPECT_EQ(c.bytes, collapse(c.text));
      }
   }
}

TEST(EscapeSequences, ExpandStopsAtTheBufferEnd)
{
   char buffer[6];
   Con::expandEscapeSequences(buffer, "ab\"cd", sizeof(buffer));
   EXPECT_STREQ("ab\\\"c", buffer);
   // An escape is never cut in half: "abcd", two characters for \n and the terminator need 7
   // bytes.
   Con::expandEscapeSequences(buffer, "abcd\n", sizeof(buffer));
   EXPECT_STREQ("abcd", buffer);
}
