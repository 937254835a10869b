// Console types: text forms round-trip, wrong argument counts print the
// type's message, and the validators report and correct.
#include "consoleTestEnvironment.h"
#include "console/consoleTypes.h"
#include "console/typeValidators.h"
#include "core/tVector.h"

#include <gtest/gtest.h>

class ConsoleTypes : public testing::Test
{
protected:
   void SetUp() override { consoleTest::start(); }

   // Sets element 0 of the data from a single text and reads it back as text. The table matters to
   // TypeEnum and the flag, a bit mask, to TypeFlag. The result is a copy, so later getData calls
   // can't change it.
   std::string roundTrip(S32 type, void *data, const char *text, const EnumTable *table = 0, U32 flag = 0)
   {
      const char *argv[] = {text};
      Con::setData(type, data, 0, 1, argv, table, flag);
      return Con::getData(type, data, 0, table, flag);
   }
};

struct RoundTripCase
{
   const char *in;
   const char *out;
};

TEST_F(ConsoleTypes, NumbersAndFlagsRoundTrip)
{
   S32 i = 0;
   F32 f = 0;
   bool b = false;
   U8 c = 0;
   // A text is read up to the first character that doesn't belong to the number: "12x" gives 12,
   // and "abc" gives 0.
   const RoundTripCase ints[] = {{"42", "42"}, {"-7", "-7"}, {"abc", "0"}, {"12x", "12"}};
   for (const RoundTripCase &t : ints)
      EXPECT_EQ(roundTrip(TypeS32, &i, t.in), t.out);
   const RoundTripCase floats[] = {{"1.5", "1.5"}, {"-0.25", "-0.25"}, {"1e10", "1e+10"}, {"x", "0"}};
   for (const RoundTripCase &t : floats)
      EXPECT_EQ(roundTrip(TypeF32, &f, t.in), t.out);
   // "true" counts in either case; other texts count by their numeric value, so "2.5" is true and
   // "abc", which reads as 0, is false.
   const RoundTripCase bools[] = {{"true", "1"}, {"TRUE", "1"}, {"2.5", "1"}, {"0", "0"}, {"false", "0"}, {"abc", "0"}};
   for (const RoundTripCase &t : bools)
      EXPECT_EQ(roundTrip(TypeBool, &b, t.in), t.out);
   // The value is kept in one unsigned byte and wraps: 300 - 256 = 44, and -1 becomes 255.
   const RoundTripCase chars[] = {{"200", "200"}, {"300", "44"}, {"-1", "255"}};
   for (const RoundTripCase &t : chars)
      EXPECT_EQ(roundTrip(TypeS8, &c, t.in), t.out);

   // Only the bits of the mask change: 0x10 with 0x4 set is 0x14, and clearing 0x10 then leaves
   // 0x4.
   S32 word = 0x10;
   EXPECT_EQ(roundTrip(TypeFlag, &word, "true", 0, 0x4), "true");
   EXPECT_EQ(word, 0x14);
   EXPECT_EQ(roundTrip(TypeFlag, &word, "0", 0, 0x10), "false");
   EXPECT_EQ(word, 0x4);
}

TEST_F(ConsoleTypes, StringsInternWithOrWithoutCase)
{
   const char *s = 0;
   // Must come first: TypeString finds this spelling again without regard to case and returns it,
   // while TypeCaseString keeps the upper case text as an entry of its own.
   StringTable->insert("typesTestHello");
   EXPECT_EQ(roundTrip(TypeString, &s, "TYPESTESTHELLO"), "typesTestHello");
   EXPECT_EQ(roundTrip(TypeCaseString, &s, "TYPESTESTHELLO"), "TYPESTESTHELLO");
   EXPECT_EQ(s, StringTable->insert("TYPESTESTHELLO", true));
}

TEST_F(ConsoleTypes, ColorsFillMissingComponents)
{
   F32 colorF[4];
   // Missing colour components become 0, but a missing alpha becomes opaque: 1 for floats and 255
   // for bytes.
   EXPECT_EQ(roundTrip(TypeColorF, colorF, "0.5"), "0.5 0 0 1");
   EXPECT_EQ(roundTrip(TypeColorF, colorF, "0.5 0.25 1 0.75"), "0.5 0.25 1 0.75");
   U8 colorI[4];
   EXPECT_EQ(roundTrip(TypeColorI, colorI, "255 128 0"), "255 128 0 255");
   const char *three[] = {"255", "128", "0"};
   Con::setData(TypeColorI, colorI, 0, 3, three);
   EXPECT_STREQ(Con::getData(TypeColorI, colorI, 0), "255 128 0 255");
   const char *four[] = {"0.1", "0.2", "0.3", "0.4"};
   Con::setData(TypeColorF, colorF, 0, 4, four);
   EXPECT_STREQ(Con::getData(TypeColorF, colorF, 0), "0.1 0.2 0.3 0.4");
}

TEST_F(ConsoleTypes, ListsReadFromOneTextOrManyArguments)
{
   Vector<S32> ints;
   EXPECT_EQ(roundTrip(TypeS32Vector, &ints, "1 2 3"), "1 2 3");
   EXPECT_EQ(ints.size(), 3u);
   // An empty text empties the list; the three earlier values don't stay.
   EXPECT_EQ(roundTrip(TypeS32Vector, &ints, ""), "");
   EXPECT_EQ(ints.size(), 0u);
   // Reading stops at the first word that is not a number, so the 5 after the x is lost.
   EXPECT_EQ(roundTrip(TypeS32Vector, &ints, "4 x 5"), "4");
   const char *many[] = {"7", "8", "9"};
   Con::setData(TypeS32Vector, &ints, 0, 3, many);
   EXPECT_STREQ(Con::getData(TypeS32Vector, &ints, 0), "7 8 9");

   Vector<F32> floats;
   EXPECT_EQ(roundTrip(TypeF32Vector, &floats, "0.5 -1 2"), "0.5 -1 2");
   Vector<bool> bools;
   // Each element is stored as a bool, so the 5 comes back as 1.
   EXPECT_EQ(roundTrip(TypeBoolVector, &bools, "1 0 5"), "1 0 1");
   const char *words[] = {"true", "false"};
   Con::setData(TypeBoolVector, &bools, 0, 2, words);
   EXPECT_STREQ(Con::getData(TypeBoolVector, &bools, 0), "1 0");
}

TEST_F(ConsoleTypes, EnumerationsMatchNamesWithoutCase)
{
   static const EnumTable::Enums entries[] = {{0, "None"}, {3, "Three"}, {5, "Five"}};
   EnumTable table(3, entries);
   S32 value = 0;
   EXPECT_EQ(roundTrip(TypeEnum, &value, "three", &table), "Three");
   EXPECT_EQ(value, 3);
   // An unknown name is not an error: the value becomes 0, which this table calls "None".
   EXPECT_EQ(roundTrip(TypeEnum, &value, "unknown", &table), "None");
   EXPECT_EQ(value, 0);
   // No entry has the value 4, so it reads back as an empty text.
   value = 4;
   EXPECT_STREQ(Con::getData(TypeEnum, &value, 0, &table), "");
}

struct WrongCountCase
{
   // The type ids are variables, so the table holds their addresses and each id is read when its
   // case runs.
   S32 *type;
   const char *message;
};

TEST_F(ConsoleTypes, WrongArgumentCountsPrintTheTypesMessage)
{
   const WrongCountCase cases[] = {
      {&TypeString, "(TypeString) Cannot set multiple args to a single string."},
      {&TypeCaseString, "(TypeCaseString) Cannot set multiple args to a single string."},
      {&TypeS8, "(TypeU8) Cannot set multiple args to a single S32."},
      {&TypeS32, "(TypeS32) Cannot set multiple args to a single S32."},
      {&TypeF32, "(TypeF32) Cannot set multiple args to a single F32."},
      {&TypeBool, "(TypeBool) Cannot set multiple args to a single bool."},
      {&TypeColorF, "Color must be set as { r, g, b [,a] }"},
      {&TypeColorI, "Color must be set as { r, g, b [,a] }"},
   };
   // Two arguments fit none of these types: the single values take one, and the colours one text
   // or three or four components.
   const char *argv[] = {"1", "2"};
   for (const WrongCountCase &c : cases)
   {
      consoleTest::Capture capture;
      // Zeroed and checked afterwards, so a type that prints its message but still writes part of
      // the value is caught. 64 bytes leave room for the largest type in the table.
      U8 storage[64] = {};
      Con::setData(*c.type, storage, 0, 2, argv);
      EXPECT_TRUE(capture.contains(c.message)) << c.message;
      for (U8 byte : storage)
         ASSERT_EQ(byte, 0) << c.message;
   }
   consoleTest::Capture capture;
   Vector<S32> ints;
   // A list accepts one text or many arguments, so only a count of 0 is wrong for it.
   Con::setData(TypeS32Vector, &ints, 0, 0, argv);
   EXPECT_TRUE(capture.contains("Vector<S32> must be set as { a, b, c, ... } or \"a b c ...\""));
   S32 word = 0;
   Con::setData(TypeFlag, &word, 0, 2, argv, 0, 2);
   EXPECT_TRUE(capture.contains("flag must be true or false"));
   // The flag type differs from those above: it prints its message, and the bit is set all the
   // same.
   EXPECT_EQ(word, 2);
}

TEST_F(ConsoleTypes, ElementsOfArraysLieOneSizeApart)
{
   S32 values[3] = {0, 0, 0};
   const char *argv[] = {"9"};
   // Index 2 must write 8 bytes past the start, as an S32 element takes 4.
   Con::setData(TypeS32, values, 2, 1, argv);
   EXPECT_EQ(values[2], 9);
   EXPECT_STREQ(Con::getData(TypeS32, values, 2), "9");
   EXPECT_EQ(ConsoleBaseType::getType(TypeS32)->getElementSize(), 4);
   EXPECT_STREQ(ConsoleBaseType::getType(TypeS32)->getTypeClassName(), "int");
   EXPECT_STREQ(ConsoleBaseType::getType(TypeS32)->getTypeName(), "TypeS32");
   // Ids that belong to no type are tolerated: findType gives null and getData an empty text.
   EXPECT_EQ(ConsoleBaseType::findType(-1), nullptr);
   EXPECT_STREQ(Con::getData(100000, values, 0), "");
}

TEST_F(ConsoleTypes, ScaledRangeValidatorDividesThenClamps)
{
   IRangeValidatorScaled validator(10, 0, 50);
   S32 value = 900;
   {
      // The inner scope ends this capture before the next one starts. Both record into one shared
      // list, so two living at once would mix their lines.
      consoleTest::Capture capture;
      validator.validateType(0, &value);
      // 900 / 10 = 90 lies above 50, so it is clamped to 50 with one warning. The limits apply to
      // the scaled value.
      EXPECT_EQ(value, 50);
      ASSERT_EQ(capture.printed().size(), 1u);
      EXPECT_EQ(capture.printed()[0].level, ConsoleLogEntry::Warning);
      EXPECT_NE(capture.printed()[0].text.find("invalid value for"), std::string::npos);
      EXPECT_NE(capture.printed()[0].text.find("Scaled value must be between 0 and 50"), std::string::npos);
   }
   value = 95;
   consoleTest::Capture capture;
   validator.validateType(0, &value);
   // Integer division drops the rest: 95 / 10 = 9, which is in range, so nothing is printed.
   EXPECT_EQ(value, 9);
   EXPECT_TRUE(capture.printed().empty());
}

TEST_F(ConsoleTypes, FloatRangeValidatorClampsToTheNearerBound)
{
   FRangeValidator validator(-1.0f, 2.0f);
   F32 value = -3.0f;
   consoleTest::Capture capture;
   validator.validateType(0, &value);
   EXPECT_EQ(value, -1.0f);
   EXPECT_NE(capture.printed()[0].text.find("Must be between -1 and 2"), std::string::npos);
   value = 1.5f;
   validator.validateType(0, &value);
   EXPECT_EQ(value, 1.5f);
   // Still the one line from the first call: a value within the bounds is neither changed nor
   // reported.
   EXPECT_EQ(capture.printed().size(), 1u);
}
