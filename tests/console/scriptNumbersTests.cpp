/*
 * Checks the conversions of ScriptNumbers against the C library on the same input: atoi and atof
 * for reading, "%d" and "%g" for printing. Reading runs over a fixed table and random decimals,
 * printing over chosen limits and random integers. The tests for integer texts and plain integers
 * then tie both directions together, by printing a number and comparing it with the text it stands
 * for. Floats are compared bit by bit unless NaN is expected, so a lost sign of zero or an error
 * in the last binary place fails. The random generators have fixed seeds, so a failing value comes
 * up again on the next run.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "console/scriptNumbers.h"

using namespace ScriptNumbers;

namespace
{
   // Both readers take the longest number at the front and ignore the rest, so "12abc" must read
   // as 12 and "abc" as 0. "9007199254740993" is 2^53 + 1, which a double cannot hold, so it tests
   // the rounding.
   const char* const Texts[] = {
      "", "0", "-0", "+7", "12", "-12", "12abc", "  42", "\t-3", "1.5", "-0.25", ".5", "5.",
      "1e5", "1.5e-3", "E+5", "0x1F", "inf", "-nan", "abc", "-", ".", "123456789", "1234567890",
      "2147483647", "2147483648", "-2147483649", "99999999999", "3.14159265358979", "0.1",
      "123456789012345", "1234567890123456", "9007199254740993", "1 2", "7\n", "00012", "1.000000000000001",
   };
}

TEST(ScriptNumbers, TextToNumberMatchesTheRuntime)
{
   for (const char* text : Texts)
   {
      EXPECT_EQ(std::atoi(text), textToInt(text)) << '"' << text << '"';
      const F64 expected = std::atof(text);
      const F64 actual = textToFloat(text);
      // A NaN differs from itself, and two NaNs may differ in sign or payload bits, so only the
      // fact of being NaN is compared.
      if (std::isnan(expected))
         EXPECT_TRUE(std::isnan(actual)) << text;
      else
         EXPECT_EQ(0, std::memcmp(&expected, &actual, sizeof(F64))) << '"' << text << "\" " << expected << " vs " << actual;
   }
}

TEST(ScriptNumbers, RandomDecimalsParseExactly)
{
   std::mt19937_64 random(5);
   char text[64];
   for (int i = 0; i < 20000; i++)
   {
      // Below 10^15 the digits fit a double exactly, as that is less than 2^53, so the rounding
      // can only come from the decimal point.
      const U64 mantissa = random() % 1000000000000000ull;
      const int scale = int(random() % 16);
      std::string digits = std::to_string(mantissa);
      // A scale of zero, or one that reaches the first digit, leaves the number whole: "123" with
      // scale 2 becomes "1.23", with scale 3 or more it stays "123".
      if (scale > 0 && scale < int(digits.size()))
         digits.insert(digits.size() - size_t(scale), ".");
      std::snprintf(text, sizeof(text), "%s%s", (random() & 1) ? "-" : "", digits.c_str());
      const F64 expected = std::atof(text);
      const F64 actual = textToFloat(text);
      ASSERT_EQ(0, std::memcmp(&expected, &actual, sizeof(F64))) << text;
   }
}

TEST(ScriptNumbers, FormattingMatchesPrintf)
{
   const S32 ints[] = { 0, 1, -1, 9, 10, -10, 123456, 2147483647, -2147483647 - 1 };
   char buffer[NumberTextSize], expected[64];
   for (S32 value : ints)
   {
      const U32 length = formatInt(buffer, value);
      std::snprintf(expected, sizeof(expected), "%d", value);
      EXPECT_STREQ(expected, buffer);
      EXPECT_EQ(std::strlen(expected), length);
   }
   const F64 floats[] = { 0.0, -0.0, 1.0, -1.0, 0.5, 999999.0, 1000000.0, -999999.0, 1e-5, 123.456,
                          1.0 / 3.0, 4294967296.0, 1e300, -1e-300, 2.5e6, 100000.0 };
   for (F64 value : floats)
   {
      const U32 length = formatFloat(buffer, value);
      std::snprintf(expected, sizeof(expected), "%g", value);
      EXPECT_STREQ(expected, buffer);
      EXPECT_EQ(std::strlen(expected), length);
   }
}

TEST(ScriptNumbers, IntegerTextsAreExactlyTheFormattedOnes)
{
   // Every text accepted prints back the same through formatInt and reads
   // back the same through atoi; everything formatInt would not print (or a
   // number of ten digits) is refused.
   const char *accepted[] = { "0", "7", "-7", "10", "123456789", "-123456789", "999999999" };
   const char *refused[] = { "", "-", "-0", "007", "+5", " 5", "5 ", "1e3", "1.0", "12abc", "0x10",
                             "1234567890", "-1234567890", "--1", "1-" };
   char buffer[NumberTextSize];
   for (const char *text : accepted)
   {
      S32 value = 0;
      U32 length = 0;
      ASSERT_TRUE(isIntegerText(text, value, length)) << text;
      EXPECT_EQ(std::atoi(text), value) << text;
      EXPECT_EQ(std::strlen(text), length) << text;
      formatInt(buffer, value);
      EXPECT_STREQ(text, buffer);
   }
   for (const char *text : refused)
   {
      // Left unset on purpose of the check: for a refused text only the return value counts, and
      // neither output is read.
      S32 value;
      U32 length;
      EXPECT_FALSE(isIntegerText(text, value, length)) << text;
   }
}

TEST(ScriptNumbers, IntegersFormatAsPrintfAcrossEveryDigitCount)
{
   // Each power of ten and its neighbours, then a spread of random values.
   std::vector<S32> values = { 0, 2147483647, -2147483647 - 1 };
   // The counter is 64 bits wide because it reaches 10^10 before the loop ends, which would
   // overflow an S32. The largest neighbour used, 1000000001, still fits.
   for (S64 power = 1; power <= 1000000000; power *= 10)
      for (S64 near : { power - 1, power, power + 1 })
      {
         values.push_back(S32(near));
         values.push_back(S32(-near));
      }
   std::mt19937 random(19);
   for (int i = 0; i < 20000; i++)
      values.push_back(S32(random()));
   char buffer[NumberTextSize], expected[64];
   for (S32 value : values)
   {
      const U32 length = formatInt(buffer, value);
      std::snprintf(expected, sizeof(expected), "%d", value);
      ASSERT_STREQ(expected, buffer);
      ASSERT_EQ(std::strlen(expected), length);
   }
}

TEST(ScriptNumbers, APlainIntegerIsAFloatThatPrintsAsItsInteger)
{
   // True exactly when "%g" prints the value as "%d" prints the integer.
   const F64 values[] = { 0.0, -0.0, 1.0, -1.0, 7.0, 999999.0, -999999.0, 1000000.0, -1000000.0, 0.5, -0.5,
                          999999.5, -999999.75, 1e-310, -1e-310, 1e300, -1e300, 2147483647.0, 2147483648.0,
                          -2147483648.0, -2147483649.0, 4294967301.0, -4294967295.0,
                          HUGE_VAL, -HUGE_VAL, std::nan(""), -std::nan("") };
   char printed[64], asInteger[64];
   for (F64 value : values)
   {
      S32 whole = 12345;
      const bool plain = isPlainInteger(value, whole);
      std::snprintf(printed, sizeof(printed), "%g", value);
      std::snprintf(asInteger, sizeof(asInteger), "%d", whole);
      // When plain is false this holds whatever whole contains. It only proves one direction: a
      // value reported as plain prints like its integer.
      EXPECT_EQ(plain, plain && std::strcmp(printed, asInteger) == 0) << printed;
      const bool integral = std::isfinite(value) && std::fabs(value) < 1e6 && value == std::trunc(value);
      // Proves the other direction. "%g" keeps six significant digits, so 999999 prints as itself
      // but 1000000 as "1e+06", and negative zero prints "-0" where the integer prints "0".
      EXPECT_EQ(plain, integral && !(value == 0 && std::signbit(value))) << printed;
   }
}
