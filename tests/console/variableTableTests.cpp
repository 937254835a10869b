// Script variables: the three value forms and their conversions, table growth,
// engine-bound variables, frames and tab completion.
#include "consoleTestEnvironment.h"
#include "console/codeInterpreter.h"
#include "console/consoleInternal.h"
#include "console/consoleTypes.h"

#include <gtest/gtest.h>

class Variables : public testing::Test
{
protected:
   void SetUp() override { consoleTest::start(); }
   InternedString name(const char *text) { return StringTable->insert(text); }
};

TEST_F(Variables, TextSetsIntegerAndFloatUpTo255Characters)
{
   VariableTable table(&gExecState);
   VariableTable::Entry *entry = table.findOrAdd(name("$varTestLong"));

   std::string text255 = "12.5" + std::string(251, 'x');
   entry->setText(text255.c_str());
   EXPECT_EQ(entry->getInt(), 12);
   EXPECT_FLOAT_EQ(entry->getFloat(), 12.5f);
   EXPECT_EQ(std::string(entry->getText()), text255);

   std::string text256 = "12" + std::string(254, 'x');
   entry->setText(text256.c_str());
   EXPECT_EQ(entry->getInt(), 0);
   EXPECT_EQ(entry->getFloat(), 0.0f);
   EXPECT_EQ(std::string(entry->getText()), text256);
}

TEST_F(Variables, ATextOfAGivenLengthIsThatManyCharactersAndItsEnd)
{
   // The source need not end where the length says: a 16-character text
   // shortened to 0, 3 and 15 characters is each time exactly that.
   VariableTable table(&gExecState);
   VariableTable::Entry *entry = table.findOrAdd(name("$varTestCut"));
   const char source[16] = {'a', 'b', '7', '7', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x'};
   for (U32 length : {0u, 3u, 15u})
   {
      entry->setText(source, length);
      EXPECT_EQ(std::string(entry->getText()), std::string(source, length));
   }
}

TEST_F(Variables, NumbersConvertAsTheLanguageDefines)
{
   VariableTable table(&gExecState);
   VariableTable::Entry *entry = table.findOrAdd(name("$varTestNumber"));

   entry->setInt(-1);
   EXPECT_EQ(entry->getFloat(), 4294967296.0f);
   EXPECT_STREQ(entry->getText(), "-1");

   entry->setFloat(-2.75f);
   EXPECT_EQ(entry->getInt(), -2);
   EXPECT_STREQ(entry->getText(), "-2.75");

   entry->setFloat(1e30f);   // beyond 64 bits: no defined integer, 0
   EXPECT_EQ(entry->getInt(), 0);

   entry->setText("abc");
   EXPECT_EQ(entry->getInt(), 0);
   EXPECT_STREQ(entry->getText(), "abc");

   // The interpreter reads the float widened: exactly the 32-bit value each
   // kind of store rounded to.
   entry->setInt(-1);
   EXPECT_EQ(entry->floatNumber(), 4294967296.0);
   EXPECT_EQ(entry->intNumber(), -1);
   entry->setFloat(0.1f);
   EXPECT_EQ(entry->floatNumber(), F64(0.1f));
   entry->setFloat(5e9f);   // through 64 bits, the low 32 of 5000000000
   EXPECT_EQ(entry->intNumber(), 705032704);
   entry->setFloat(-5e9f);
   EXPECT_EQ(entry->intNumber(), -705032704);
   entry->setText("0.1");
   EXPECT_EQ(entry->floatNumber(), F64(0.1f));
   EXPECT_EQ(entry->intNumber(), 0);
   entry->setIntegerTextOf(16777217);
   EXPECT_EQ(entry->floatNumber(), 16777216.0);
   EXPECT_EQ(entry->intNumber(), 16777217);
}

TEST_F(Variables, TableGrowsTo59BucketsAtThe31stVariable)
{
   VariableTable table(&gExecState);
   char text[32];
   for (S32 i = 0; i < 30; i++)
   {
      strFormat(text, sizeof(text), "$varTestGrow%d", i);
      table.findOrAdd(name(text))->setInt(i);
   }
   EXPECT_EQ(table.getBucketCount(), 15u);
   table.findOrAdd(name("$varTestGrow30"));
   EXPECT_EQ(table.getBucketCount(), 59u);
   EXPECT_EQ(table.getCount(), 31u);
   for (S32 i = 0; i < 30; i++)
   {
      strFormat(text, sizeof(text), "$varTestGrow%d", i);
      ASSERT_NE(table.find(name(text)), nullptr);
      EXPECT_EQ(table.find(name(text))->getInt(), i);
   }
   table.clear();
   EXPECT_EQ(table.getBucketCount(), 15u);
   EXPECT_EQ(table.find(name("$varTestGrow3")), nullptr);
}

TEST_F(Variables, GlobalNamesGetTheirSigil)
{
   Con::setVariableString("varTestPlain", "hello");
   EXPECT_STREQ(Con::getVariableString("$varTestPlain"), "hello");
   EXPECT_STREQ(Con::getVariableString("varTestPlain"), "hello");
   EXPECT_STREQ(Con::getVariableString("$varTestNeverSet"), "");

   Con::setVariableInt("$varTestInt", 7);
   Con::setVariableFloat("$varTestFloat", 0.25f);
   Con::setVariableBool("$varTestBool", true);
   EXPECT_EQ(Con::getVariableInt("$varTestInt", 3), 7);
   EXPECT_EQ(Con::getVariableFloat("$varTestFloat", 3), 0.25f);
   EXPECT_TRUE(Con::getVariableBool("$varTestBool", false));
   EXPECT_EQ(Con::getVariableInt("$varTestMissing", 3), 3);
   EXPECT_FALSE(Con::getVariableBool("$varTestMissing", false));
}

TEST_F(Variables, UndefinedReadsWarnOnlyWhenAsked)
{
   consoleTest::Capture capture;
   Con::getVariableString("$varTestQuiet");
   EXPECT_TRUE(capture.printed().empty());
   Con::setVariableBool("Con::warnUndefinedVariables", true);
   name("$varTestLoud");
   Con::getVariableString("$varTestLoud");
   Con::setVariableBool("Con::warnUndefinedVariables", false);
   EXPECT_TRUE(capture.contains(" *** Accessed undefined variable '$varTestLoud'"));
}

TEST_F(Variables, BoundEngineVariablesGoThroughTheirType)
{
   static S32 engineValue = 5;
   Con::bindVariable("varTestBound", TypeS32, &engineValue);
   EXPECT_STREQ(Con::getVariableString("$varTestBound"), "5");
   Con::setVariableString("$varTestBound", "12abc");
   EXPECT_EQ(engineValue, 12);
   engineValue = -3;
   EXPECT_EQ(Con::getVariableInt("$varTestBound"), -3);

   VariableTable::Entry *entry = gExecState.mGlobalVars.find(name("$varTestBound"));
   ASSERT_NE(entry, nullptr);
   entry->setFloat(9.75f);
   EXPECT_EQ(engineValue, 9);
   entry->setInt(40);
   EXPECT_EQ(engineValue, 40);
   EXPECT_EQ(entry->getFloat(), 40.0f);

   // The interpreter's inline number reads see the engine's value after
   // every kind of change, and so does a script's loop.
   for (const char *text : {"8", "12abc", "", "-0"})
   {
      entry->setText(text);
      engineValue += 3;
      EXPECT_EQ(entry->intNumber(), engineValue) << text;
      EXPECT_EQ(entry->floatNumber(), F64(engineValue)) << text;
   }
   entry->setIntegerTextOf(6);
   engineValue = -7;
   EXPECT_EQ(entry->intNumber(), -7);
   EXPECT_EQ(entry->floatNumber(), -7.0);
   Con::evaluateText("function varTestBoundLoop() { $varTestBound = 1; for (%i = 0; %i < 3; %i++) $varTestBound += 2.5;"
                     " return $varTestBound * 10 + ($varTestBound | 0); }");
   EXPECT_STREQ(Con::evaluateText("return varTestBoundLoop();"), "77");
   EXPECT_EQ(engineValue, 7);
}

TEST_F(Variables, LocalNamesLiveInTheInnermostFrame)
{
   consoleTest::Capture capture;
   gExecState.selectVariableCreate(name("%varTestLocal"));
   EXPECT_EQ(gExecState.mCurrentVariable, nullptr);
   EXPECT_TRUE(capture.contains("Accessing local variable in global scope... failed: %varTestLocal"));

   gExecState.pushFrame(name("outer"), 0);
   gExecState.selectVariableCreate(name("%varTestLocal"));
   gExecState.setStringVariable("one");
   gExecState.pushSharedFrame(0);
   gExecState.selectVariable(name("%varTestLocal"));
   EXPECT_STREQ(gExecState.getStringVariable(), "one");
   gExecState.popFrame();
   gExecState.pushFrame(name("inner"), 0);
   gExecState.selectVariable(name("%varTestLocal"));
   EXPECT_EQ(gExecState.mCurrentVariable, nullptr);
   gExecState.popFrame();
   gExecState.popFrame();
   EXPECT_EQ(gExecState.getFrameCount(), 0u);
   gExecState.popFrame();   // never below 0
   EXPECT_EQ(gExecState.getFrameCount(), 0u);
}

struct CompletionCase
{
   const char *previous;
   U32 base;
   bool forward;
   const char *expected;
};

TEST_F(Variables, TabCompletionStepsThroughNamesInOrder)
{
   VariableTable table(&gExecState);
   for (const char *n : {"$prB", "$prA", "$prC", "$other"})
      table.findOrAdd(name(n));
   const CompletionCase cases[] = {
      {"$pr", 3, true, "$prA"},  {"$prA", 3, true, "$prB"}, {"$prC", 3, true, 0},
      {"$pr", 3, false, "$prC"}, {"$prB", 3, false, "$prA"}, {"$prA", 3, false, 0},
   };
   for (const CompletionCase &c : cases)
   {
      const char *best = table.completeName(c.previous, c.base, c.forward);
      if (c.expected)
         EXPECT_STREQ(best, c.expected) << c.previous << (c.forward ? " forward" : " backward");
      else
         EXPECT_EQ(best, nullptr) << c.previous;
   }
}

TEST_F(Variables, ExportPrintsMatchingVariablesSortedAndEscaped)
{
   VariableTable table(&gExecState);
   table.findOrAdd(name("$exportTest::b"))->setInt(3);
   table.findOrAdd(name("$exportTest::a"))->setText("say \"hi\"\n");
   table.findOrAdd(name("$exportTest::C"))->setFloat(0.5f);
   table.findOrAdd(name("$other"))->setText("x");
   consoleTest::Capture capture;
   table.writeMatching("$EXPORTTEST::*", 0, false);
   ASSERT_EQ(capture.printed().size(), 3u);
   EXPECT_EQ(capture.printed()[0].text, "$exportTest::a = \"say \\\"hi\\\"\\n\";");
   EXPECT_EQ(capture.printed()[1].text, "$exportTest::b = 3;");
   EXPECT_EQ(capture.printed()[2].text, "$exportTest::C = 0.5;");

   capture.clear();
   table.writeMatching("$nothing*", "never/created.cs", false);
   EXPECT_TRUE(capture.printed().empty());

   table.removeMatching("$exportTest::*");
   EXPECT_EQ(table.getCount(), 1u);
   EXPECT_NE(table.find(name("$other")), nullptr);
}

TEST_F(Variables, EveryNewTextGivesNewNumbers)
{
   VariableTable table(&gExecState);
   VariableTable::Entry *entry = table.findOrAdd(name("$varTestSequence"));
   const struct
   {
      const char *text;
      S32 integer;
      F32 real;
   } steps[] = {{"5", 5, 5.0f}, {"7.5", 7, 7.5f}, {"  -3e2", -3, -300.0f}, {"", 0, 0.0f}, {"0x10", 0, 16.0f}};
   for (const auto &step : steps)
   {
      entry->setText(step.text);
      EXPECT_EQ(entry->getFloat(), step.real) << step.text;
      EXPECT_EQ(entry->getInt(), step.integer) << step.text;
      EXPECT_STREQ(entry->getText(), step.text);
   }
   entry->setText("9");
   entry->setInt(4);
   EXPECT_EQ(entry->getFloat(), 4.0f);
   entry->setText("2.5");
   entry->setFloat(1.25f);
   EXPECT_EQ(entry->getInt(), 1);
}

TEST_F(Variables, AnEndedFrameLeavesNothingForTheNextFrame)
{
   // The next frame at the same depth reuses the table: the names used
   // before are not found, come back empty when set up again, and the
   // selected variable of the ended frame is let go.
   gExecState.pushFrame(name("first"), 0);
   VariableTable *frame = gExecState.getInnermostFrame();
   gExecState.selectVariableCreate(name("%varTestReused"));
   gExecState.setIntVariable(42);
   gExecState.selectVariableCreate(name("%varTestText"));
   gExecState.setStringVariable("12abc");
   gExecState.popFrame();
   EXPECT_EQ(gExecState.mCurrentVariable, nullptr);

   gExecState.pushFrame(name("second"), 0);
   ASSERT_EQ(gExecState.getInnermostFrame(), frame);
   EXPECT_EQ(frame->getCount(), 0u);
   EXPECT_EQ(frame->find(name("%varTestReused")), nullptr);
   U32 visited = 0;
   frame->forEach([&](VariableTable::Entry *) { visited++; });
   EXPECT_EQ(visited, 0u);
   VariableTable::Entry *reused = frame->findOrAdd(name("%varTestReused"));
   EXPECT_STREQ(reused->getText(), "");
   EXPECT_EQ(reused->getInt(), 0);
   EXPECT_EQ(reused->getFloat(), 0.0f);
   EXPECT_EQ(frame->getCount(), 1u);
   EXPECT_EQ(frame->find(name("%varTestText")), nullptr);
   gExecState.popFrame();
}

TEST_F(Variables, AFrameThatHeldALargeTextIsClearedWhenItEnds)
{
   gExecState.pushFrame(name("large"), 0);
   VariableTable *frame = gExecState.getInnermostFrame();
   const std::string large(VariableTable::SpareTextLimit * 4, 'x');
   frame->findOrAdd(name("%varTestLarge"))->setText(large.c_str());
   gExecState.popFrame();
   // Cleared: no retired entry keeps the buffer.
   EXPECT_EQ(frame->mHashData->mEntryCount, 0u);

   gExecState.pushFrame(name("small"), 0);
   ASSERT_EQ(gExecState.getInnermostFrame(), frame);
   frame->findOrAdd(name("%varTestSmall"))->setText("small");
   gExecState.popFrame();
   // A small one stays for reuse (without the fast paths every frame is
   // cleared).
   EXPECT_EQ(frame->mHashData->mEntryCount, Interpreter::fastPaths() ? 1u : 0u);
   EXPECT_EQ(frame->getCount(), 0u);
}

TEST_F(Variables, AnIntegerTextWrittenLaterReadsAsIfWrittenAtOnce)
{
   // setIntegerTextOf defers writing the text; every reading and every later
   // change must see what setIntegerText would have left.
   VariableTable table(&gExecState);
   const S32 values[] = { 0, 7, -7, 123456789, -999999999 };
   for (S32 value : values)
   {
      VariableTable::Entry *later = table.findOrAdd(name("%varTestLater"));
      VariableTable::Entry *atOnce = table.findOrAdd(name("%varTestAtOnce"));
      const std::string text = std::to_string(value);
      later->setText("a much longer text than any number");
      later->setIntegerTextOf(value);
      atOnce->setIntegerText(text.c_str(), U32(text.size()), value);
      EXPECT_EQ(later->getInt(), atOnce->getInt());
      EXPECT_EQ(later->getFloat(), atOnce->getFloat());
      EXPECT_TRUE(later->holdsIntegerText());
      EXPECT_STREQ(later->getText(), text.c_str());

      // Appending after the text was written, and before.
      later->setTextAfterPrefix((text + "x").c_str(), U32(text.size() + 1), U32(text.size()));
      EXPECT_EQ(std::string(later->getText()), text + "x");
      later->setIntegerTextOf(value);
      later->setTextAfterPrefix((text + "y").c_str(), U32(text.size() + 1), U32(text.size()));
      EXPECT_EQ(std::string(later->getText()), text + "y");
      EXPECT_FALSE(later->holdsIntegerText());
   }
}

TEST_F(Variables, AFunctionFramesSlotsAreFoundByNameAndEndWithTheFrame)
{
   // Slots exist only once assigned; lookup by name (eval, the debugger,
   // Con::setLocalVariable) finds them first, a shared frame sees them, and
   // other names go to the frame's table.
   const InternedString names[] = {name("%slotA"), name("%slotB")};
   gExecState.pushFrame(name("slotted"), 0, names, 2);
   VariableTable *frame = gExecState.getInnermostFrame();
   ASSERT_EQ(frame->getSlotCount(), 2u);
   EXPECT_EQ(frame->find(names[0]), nullptr);
   EXPECT_EQ(frame->getCount(), 0u);
   {
      consoleTest::Capture capture;
      const bool warned = Con::gWarnUndefinedVariables;
      Con::gWarnUndefinedVariables = true;
      gExecState.selectVariable(names[1]);
      Con::gWarnUndefinedVariables = warned;
      EXPECT_EQ(gExecState.mCurrentVariable, nullptr);
      EXPECT_TRUE(capture.contains("Variable referenced before assignment: %slotB"));
   }

   VariableTable::Entry *b = frame->addSlot(1);
   EXPECT_EQ(b, frame->slotEntry(1));
   b->setText("two");
   EXPECT_EQ(frame->find(names[1]), b);
   EXPECT_EQ(frame->findOrAdd(names[1]), b);
   frame->setText(name("%slotOther"), "other");
   EXPECT_EQ(frame->mHashData->mCount, 1u);
   EXPECT_EQ(frame->getCount(), 2u);
   std::vector<std::string> seen;
   frame->forEach([&](VariableTable::Entry *entry) { seen.push_back(entry->mName); });
   EXPECT_EQ(seen, (std::vector<std::string>{"%slotB", "%slotOther"}));

   gExecState.pushSharedFrame(0);
   gExecState.selectVariableCreate(names[0]);
   gExecState.setStringVariable("made by eval");
   EXPECT_STREQ(gExecState.getInnermostFrame()->getText(names[1]), "two");
   gExecState.popFrame();
   EXPECT_EQ(frame->find(names[0]), frame->slotEntry(0));
   EXPECT_STREQ(frame->slotEntry(0)->getText(), "made by eval");

   // A large text goes with the frame; the selected slot is let go.
   const std::string large(VariableTable::SpareTextLimit * 4, 'x');
   frame->slotEntry(0)->setText(large.c_str());
   gExecState.selectVariable(names[0]);
   VariableTable::Entry *slots = frame->slotEntry(0);
   gExecState.popFrame();
   EXPECT_EQ(gExecState.mCurrentVariable, nullptr);
   EXPECT_EQ(slots[0].mBufferSize, 0u);

   // The next frame at that depth gets the same entries, none existing.
   const InternedString other[] = {name("%slotC")};
   gExecState.pushFrame(name("next"), 0, other, 1);
   VariableTable *next = gExecState.getInnermostFrame();
   EXPECT_EQ(next->slotEntry(0), slots);
   EXPECT_EQ(next->find(other[0]), nullptr);
   EXPECT_EQ(next->find(names[1]), nullptr);
   EXPECT_STREQ(next->addSlot(0)->getText(), "");
   EXPECT_EQ(next->getCount(), 1u);
   gExecState.popFrame();
   EXPECT_EQ(gExecState.getFrameCount(), 0u);
}

TEST_F(Variables, LazyFramesBecomeTablesInFrameOrderWhenAskedFor)
{
   // Two lazy frames above a table: counted at once, made (outermost
   // first, with the slots that exist, their scopes and calls in progress)
   // only when a frame is asked for or a table is pushed above them.
   const InternedString outerNames[] = {name("%lazyA"), name("%lazyB")};
   const InternedString innerNames[] = {name("%lazyC")};
   ScriptExecState::LazyFrame outer, inner;
   VariableTable::Entry *outerExists[2] = {nullptr, nullptr};
   VariableTable::Entry *innerExists[1] = {nullptr};
   outer.slotVariables = outerExists;
   inner.slotVariables = innerExists;
   gExecState.pushFrame(name("base"), 0);
   gExecState.pushLazyFrame(outer, name("lazyOuter"), Namespace::global(), outerNames, 2);
   outerExists[1] = VariableTable::bindSlotEntry(outer.slots + 1);
   outerExists[1]->setText("bound");
   gExecState.noteCallInProgress(reinterpret_cast<CodeBlock *>(&outer), 17);
   gExecState.pushLazyFrame(inner, name("lazyInner"), 0, innerNames, 1);
   EXPECT_EQ(inner.slots, outer.slots + 2);
   EXPECT_EQ(gExecState.getFrameCount(), 3u);
   EXPECT_EQ(outer.table, nullptr);

   VariableTable *innermost = gExecState.getInnermostFrame();
   ASSERT_NE(inner.table, nullptr);
   EXPECT_EQ(innermost, inner.table);
   EXPECT_EQ(gExecState.getFrame(1), outer.table);
   EXPECT_EQ(gExecState.getFrameCount(), 3u);
   EXPECT_STREQ(outer.table->mScopeName, "lazyOuter");
   EXPECT_EQ(outer.table->mScopeNamespace, Namespace::global());
   EXPECT_EQ(outer.table->mCode, reinterpret_cast<CodeBlock *>(&outer));
   EXPECT_EQ(outer.table->mInstructionIndex, 17u);
   EXPECT_EQ(inner.table->mCode, nullptr);
   EXPECT_EQ(outer.table->find(outerNames[0]), nullptr);
   EXPECT_STREQ(outer.table->getText(outerNames[1]), "bound");
   EXPECT_EQ(outer.table->getCount(), 1u);
   EXPECT_EQ(inner.table->find(innerNames[0]), nullptr);
   // From now on a lazy frame's run has a table like any other.
   gExecState.selectVariableCreate(innerNames[0]);
   EXPECT_EQ(gExecState.mCurrentVariable, inner.slots);
   gExecState.popLazyFrame(inner);
   gExecState.popLazyFrame(outer);
   EXPECT_EQ(gExecState.getFrameCount(), 1u);
   // A frame whose table was made is lazy again when pushed again: its
   // table is made anew only when asked for.
   gExecState.pushLazyFrame(inner, name("lazyInner"), 0, innerNames, 1);
   EXPECT_EQ(inner.table, nullptr);
   EXPECT_EQ(gExecState.getFrameCount(), 2u);
   ASSERT_NE(gExecState.getInnermostFrame(), nullptr);
   EXPECT_NE(inner.table, nullptr);
   EXPECT_EQ(gExecState.getInnermostFrame(), inner.table);
   gExecState.popLazyFrame(inner);
   EXPECT_EQ(inner.table, nullptr);
   EXPECT_EQ(gExecState.getFrameCount(), 1u);

   // A lazy frame that ends unasked gives its slots back as they came, and
   // a large text of one of them goes with it; a table pushed above a lazy
   // frame makes it first.
   ScriptExecState::LazyFrame again;
   VariableTable::Entry *againExists[2] = {nullptr, nullptr};
   again.slotVariables = againExists;
   gExecState.pushLazyFrame(again, name("again"), 0, outerNames, 2);
   EXPECT_EQ(again.slots, outer.slots);
   const std::string large(VariableTable::SpareTextLimit * 4, 'x');
   againExists[0] = VariableTable::bindSlotEntry(again.slots);
   againExists[0]->setText(large.c_str());
   gExecState.popLazyFrame(again);
   EXPECT_EQ(outer.slots[0].mBufferSize, 0u);
   EXPECT_EQ(gExecState.getFrameCount(), 1u);

   gExecState.pushLazyFrame(again, name("again"), 0, outerNames, 2);
   EXPECT_EQ(again.slots, outer.slots);
   againExists[0] = nullptr;
   againExists[1] = VariableTable::bindSlotEntry(again.slots + 1);
   gExecState.pushFrame(name("above"), 0);
   ASSERT_NE(again.table, nullptr);
   EXPECT_EQ(gExecState.getFrame(1), again.table);
   EXPECT_EQ(again.table->find(outerNames[0]), nullptr);
   EXPECT_EQ(again.table->find(outerNames[1]), again.slots + 1);
   gExecState.popFrame();
   gExecState.popLazyFrame(again);
   gExecState.popFrame();
   EXPECT_EQ(gExecState.getFrameCount(), 0u);

   // Frames whose slots do not fit the arena's block in use take the next
   // block; popped, the arena goes back, so the same depths take the same
   // entries again.
   std::vector<InternedString> manyNames(600, name("%lazyMany"));
   std::vector<VariableTable::Entry *> manyExist(600, nullptr);
   ScriptExecState::LazyFrame first, second;
   first.slotVariables = manyExist.data();
   second.slotVariables = manyExist.data();
   gExecState.pushLazyFrame(first, name("first"), 0, manyNames.data(), 600);
   gExecState.pushLazyFrame(second, name("second"), 0, manyNames.data(), 600);
   VariableTable::Entry *const firstSlots = first.slots;
   VariableTable::Entry *const secondSlots = second.slots;
   EXPECT_NE(secondSlots, firstSlots + 600);
   gExecState.popLazyFrame(second);
   gExecState.popLazyFrame(first);
   gExecState.pushLazyFrame(first, name("first"), 0, manyNames.data(), 600);
   gExecState.pushLazyFrame(second, name("second"), 0, manyNames.data(), 600);
   EXPECT_EQ(first.slots, firstSlots);
   EXPECT_EQ(second.slots, secondSlots);
   gExecState.popLazyFrame(second);
   gExecState.popLazyFrame(first);
   EXPECT_EQ(gExecState.getFrameCount(), 0u);
}

TEST_F(Variables, ALazyFrameOfItsOwnersSlotsLeavesTheArenaAlone)
{
   // Between two frames of arena slots, a frame whose slots (and scope) are
   // its owner's: the arena's entries follow on as if it were not there, its
   // table (once asked for) holds the owner's entries and scope, and its
   // pop, made or not, gives nothing to the arena and drops a large text of
   // its slots.
   const InternedString names[] = {name("%ownA"), name("%ownB")};
   VariableTable::Entry own[2] = {VariableTable::Entry(nullptr), VariableTable::Entry(nullptr)};
   VariableTable::Entry *ownExists[2] = {nullptr, nullptr};
   VariableTable::Entry *arenaExists[2] = {nullptr, nullptr};
   ScriptExecState::LazyFrame outer, middle, inner;
   outer.slotVariables = arenaExists;
   inner.slotVariables = arenaExists;
   middle.slotVariables = ownExists;
   middle.slots = own;
   middle.scopeName = name("middle");
   middle.scopeNamespace = Namespace::global();

   gExecState.pushLazyFrame(outer, name("outer"), 0, names, 2);
   gExecState.pushLazyFrameOwnSlots(middle, names, 2);
   gExecState.pushLazyFrame(inner, name("inner"), 0, names, 2);
   EXPECT_EQ(inner.slots, outer.slots + 2);
   EXPECT_EQ(middle.slots, own);
   EXPECT_EQ(gExecState.getFrameCount(), 3u);
   gExecState.popLazyFrame(inner);

   const std::string large(VariableTable::SpareTextLimit * 4, 'y');
   ownExists[1] = VariableTable::bindSlotEntry(own + 1);
   ownExists[1]->setText(large.c_str());
   gExecState.popLazyFrameOwnSlots(middle);
   EXPECT_EQ(own[1].mBufferSize, 0u);
   EXPECT_EQ(gExecState.getFrameCount(), 1u);

   // Made a table: its slots are the owner's, found by name; popped, the
   // arena still gives the next frame the entries after the outer one's.
   ownExists[1] = nullptr;
   gExecState.pushLazyFrameOwnSlots(middle, names, 2);
   ownExists[0] = VariableTable::bindSlotEntry(own);
   ownExists[0]->setText(large.c_str());
   VariableTable *table = gExecState.getInnermostFrame();
   ASSERT_EQ(table, middle.table);
   EXPECT_STREQ(table->mScopeName, "middle");
   EXPECT_EQ(table->mScopeNamespace, Namespace::global());
   EXPECT_EQ(table->find(names[0]), own);
   EXPECT_EQ(table->find(names[1]), nullptr);
   gExecState.popLazyFrameOwnSlots(middle);
   EXPECT_EQ(middle.table, nullptr);
   EXPECT_EQ(own[0].mBufferSize, 0u);
   gExecState.pushLazyFrame(inner, name("inner"), 0, names, 2);
   EXPECT_EQ(inner.slots, outer.slots + 2);
   EXPECT_EQ(gExecState.getFrameCount(), 2u);
   gExecState.popLazyFrame(inner);
   gExecState.popLazyFrame(outer);
   EXPECT_EQ(gExecState.getFrameCount(), 0u);
}
