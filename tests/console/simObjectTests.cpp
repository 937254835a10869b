// SimObject: registration, names, fields, delete notification and writing.
#include "simTestFixture.h"
#include "console/consoleTypes.h"
#include "console/scriptNumbers.h"
#include "console/simDynamicFieldTable.h"
#include "console/typeValidators.h"
#include "core/memStream.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <random>
#include <utility>
#include <vector>
#include <string>

namespace
{
   // A test double for scaled fields: going by WriteHookAndValidatorRunOnSet, the value is divided
   // by 10 first and the range 0 to 50 applies to the quotient. "95" therefore gives 9, and "900"
   // gives 90, which is held at 50 with a message.
   IRangeValidatorScaled gScaledValidator(10, 0, 50);

   // Returning false makes the set leave the field as it was. The decision rests on the first
   // character alone, so "-0" is refused too, while an empty text shows its terminator there and
   // is accepted.
   bool refuseNegative(void *, const char *value)
   {
      return value[0] != '-';
   }

   // Written by recordLength and read by the test after the set. It keeps its value from one call
   // to the next, so it means something only directly after a set of longText.
   size_t gHookedLength = 0;
   // Accepts every value; its purpose is to expose how much of the text a write hook is handed.
   bool recordLength(void *, const char *value)
   {
      gHookedLength = strlen(value);
      return true;
   }

   // Declares one field for each way of registering that the tests exercise, and counts the
   // callbacks it receives. The counters and last-seen pointers are deliberately not registered,
   // so scripts, dumps and written text know nothing of them.
   class FieldTestObject : public SimObject
   {
      DeclareConsoleClass(FieldTestObject, SimObject);

   public:
      // Written objects list fields in this order, with the inherited ones first because the
      // parent declares before this class does. The expected text in
      // WrittenObjectIndentsPersistentAndDynamicFields depends on it, so a field added or moved
      // here changes that test.
      static void declareFields()
      {
         Parent::declareFields();
         addField("count", TypeS32, FieldOffset(mCount, FieldTestObject));
         // The element count must match the length of mPair, since it sets which indexes are
         // accepted: 0 and 1 here.
         addFieldArray("pair", TypeS32, FieldOffset(mPair, FieldTestObject), 2);
         addField("file", TypeFilename, FieldOffset(mFile, FieldTestObject));
         addGuardedField("positive", TypeS32, FieldOffset(mPositive, FieldTestObject), refuseNegative, nullptr);
         addGuardedField("longText", TypeCaseString, FieldOffset(mLongText, FieldTestObject), recordLength, nullptr);
         addValidatedField("scaled", TypeS32, FieldOffset(mScaled, FieldTestObject), &gScaledValidator);
         addDeprecatedField("gone");
      }

      // Keeps the pointer instead of copying the text, which lets the tests compare it with an
      // interned name. It runs after a set by name even when the index was out of range, but not
      // for assignFieldsFrom.
      void onStaticModified(const char *slotName) override
      {
         modifiedCount++;
         lastModified = slotName;
      }
      // The stored pointer serves only for comparing identity. Once the deletion is over it names
      // a dead object and must not be dereferenced.
      void onDeleteNotify(SimObject *object) override
      {
         notifiedCount++;
         lastNotified = object;
      }

      S32 mCount = 0;
      S32 mPair[2] = { 0, 0 };
      // Null string fields are left out of the written text, which is why neither this one nor
      // mLongText appears in the expected output until a test sets it.
      InternedString mFile = nullptr;
      S32 mPositive = 0;
      InternedString mLongText = nullptr;
      S32 mScaled = 0;
      S32 modifiedCount = 0;
      const char *lastModified = nullptr;
      S32 notifiedCount = 0;
      SimObject *lastNotified = nullptr;
   };
   ImplementConsoleClass(FieldTestObject);

   // Field calls take interned names. The same text yields the same pointer, so names can be
   // compared by address, as is done with lastModified and in the table tests.
   InternedString intern(const char *text)
   {
      return StringTable->insert(text);
   }

   // An object's script text as written at a tab stop.
   std::string written(SimObject *object, U32 tabStop = 0, U32 flags = 0)
   {
      // Shared by all calls, so the text has to be copied out before the next one. An object under
      // test must write no more than 8192 bytes.
      static char buffer[8192];
      MemStream stream(sizeof(buffer), buffer, false, true);
      object->write(stream, tabStop, flags);
      // The stream position gives the length; bytes past it may be left over from an earlier,
      // longer text.
      return std::string(buffer, stream.getPosition());
   }

   std::string lowered(std::string text)
   {
      // tolower is defined only for EOF and values that fit an unsigned char, so a plain char that
      // happens to be negative has to be cast first.
      for (char &c : text)
         c = char(std::tolower(static_cast<unsigned char>(c)));
      return text;
   }

   class SimObjectTest : public SimTest
   {
   };
}

// The object lives on the stack and is never registered, so it shows what the constructor alone
// sets up: id 0, no namespace, and name links holding the UnlinkedName marker.
TEST_F(SimObjectTest, NewObjectState)
{
   FieldTestObject object;
   EXPECT_EQ(object.getId(), 0u);
   EXPECT_EQ(object.getName(), nullptr);
   EXPECT_EQ(object.getGroup(), nullptr);
   EXPECT_EQ(object.getNamespace(), nullptr);
   // Compares the whole flag word, so besides allowing both kinds of field changes this requires
   // that no other flag starts out set.
   EXPECT_EQ(object.getFlags(), U32(SimObject::ModStaticFields | SimObject::ModDynamicFields));
   EXPECT_TRUE(object.getCanSaveDynamicFields());
   EXPECT_EQ(object.mNextGroupName, SimObject::UnlinkedName);
   EXPECT_EQ(object.mNextGlobalName, SimObject::UnlinkedName);
}

TEST_F(SimObjectTest, RegistrationTakesTheNextIdAndTheClassNamespace)
{
   SimObjectId expected = Sim::getNextObjectId();
   // Pins the absolute id, so it also checks that the fixture leaves the id counter at the same
   // place before the test. Start-up code that takes one id more or less shifts this number.
   EXPECT_EQ(expected, 1043u);
   FieldTestObject *object = registered<FieldTestObject>("FieldThing");
   EXPECT_EQ(object->getId(), expected);
   EXPECT_EQ(Sim::getNextObjectId(), expected + 1);
   EXPECT_TRUE(object->isProperlyAdded());
   EXPECT_EQ(object->getNamespace(), FieldTestObject::smClassRep.getNamespace());
   // findObject takes an id written as text as well as a name; the next lookup shows that names
   // match without regard to case.
   EXPECT_EQ(Sim::findObject(idText(object).c_str()), object);
   EXPECT_EQ(Sim::findObject("fieldthing"), object);
   object->deleteObject();
   EXPECT_EQ(Sim::findObjectById(expected), nullptr);
   EXPECT_EQ(Sim::findObject("FieldThing"), nullptr);
}

// The second call must succeed without taking another id or linking the object again. The lookups
// after the deletion would find a leftover entry if it had been entered into a table twice.
TEST_F(SimObjectTest, RegisteringTwiceChangesNothing)
{
   SimObject *object = registered<SimObject>("OnceOnly");
   SimObjectId id = object->getId();
   EXPECT_TRUE(object->registerObject());
   EXPECT_EQ(object->getId(), id);
   EXPECT_EQ(Sim::getNextObjectId(), id + 1);
   object->deleteObject();
   EXPECT_EQ(Sim::findObjectById(id), nullptr);
   EXPECT_EQ(Sim::findObject("OnceOnly"), nullptr);
}

// A named object in a group can be found through two tables, the global one and the group's own,
// and a rename has to update both.
TEST_F(SimObjectTest, RenamingMovesTheObjectInTheNameTables)
{
   SimGroup *group = registered<SimGroup>();
   SimObject *object = registered<SimObject>("OldName");
   group->addObject(object);
   object->assignName("NewName");
   EXPECT_EQ(Sim::findObject("OldName"), nullptr);
   EXPECT_EQ(Sim::findObject("NewName"), object);
   EXPECT_EQ(group->findObject("NewName"), object);
   EXPECT_EQ(group->findObject("OldName"), nullptr);
   // An empty name is stored as no name at all: getName returns null, not an empty string.
   object->assignName("");
   EXPECT_EQ(object->getName(), nullptr);
   EXPECT_EQ(Sim::findObject("NewName"), nullptr);
   // The group deletes its members with it, so the object must not be deleted separately.
   group->deleteObject();
}

TEST_F(SimObjectTest, SetIdOfARegisteredObjectMovesItInTheIdTable)
{
   SimObject *object = registered<SimObject>();
   SimObjectId oldId = object->getId();
   // The old id must stop resolving, or the id table would lead to the object under two ids and
   // keep one of them after its deletion.
   object->setId(5000);
   EXPECT_EQ(Sim::findObjectById(oldId), nullptr);
   EXPECT_EQ(Sim::findObjectById(5000), object);
   object->deleteObject();
}

TEST_F(SimObjectTest, PersistentFieldsByName)
{
   FieldTestObject *object = registered<FieldTestObject>();
   // The second argument is the array index as text; null means that none was given.
   object->setDataField(intern("count"), nullptr, "42");
   EXPECT_EQ(object->mCount, 42);
   EXPECT_EQ(object->getDataField(intern("count"), nullptr), std::string("42"));
   EXPECT_EQ(object->modifiedCount, 1);
   EXPECT_EQ(object->lastModified, intern("count"));

   object->setDataField(intern("pair"), "1", "7");
   EXPECT_EQ(object->mPair[1], 7);
   EXPECT_EQ(object->getDataField(intern("pair"), "1"), std::string("7"));
   // A field of two elements read without an index: empty.
   EXPECT_EQ(object->getDataField(intern("pair"), nullptr), std::string(""));
   // Persistent fields never become dynamic fields.
   EXPECT_EQ(object->getDynamicFields(), nullptr);
   object->deleteObject();
}

// The two indexes lie just outside the valid 0 and 1 on either side. onStaticModified still runs
// for them, so a class cannot take that callback as proof that a value was stored.
TEST_F(SimObjectTest, IndexOutsideTheFieldStoresNothingButReportsTheChange)
{
   FieldTestObject *object = registered<FieldTestObject>();
   const char *indexes[] = { "-1", "2" };
   for (const char *index : indexes)
   {
      // Read anew in each pass, because the attempt before has already raised the count by one.
      S32 before = object->modifiedCount;
      object->setDataField(intern("pair"), index, "9");
      EXPECT_EQ(object->mPair[0], 0) << index;
      EXPECT_EQ(object->mPair[1], 0) << index;
      EXPECT_EQ(object->modifiedCount, before + 1) << index;
      EXPECT_EQ(object->getDataField(intern("pair"), index), std::string("")) << index;
   }
   object->deleteObject();
}

TEST_F(SimObjectTest, WriteHookAndValidatorRunOnSet)
{
   consoleTest::Capture capture;
   FieldTestObject *object = registered<FieldTestObject>("Checked");
   object->setDataField(intern("positive"), nullptr, "5");
   // The hook returns false for this text, so the 5 from the line above stays.
   object->setDataField(intern("positive"), nullptr, "-3");
   EXPECT_EQ(object->mPositive, 5);

   // 95 / 10 gives 9, inside the range, so nothing may be printed. The empty capture also shows
   // that the refusal by the hook above was silent.
   object->setDataField(intern("scaled"), nullptr, "95");
   EXPECT_EQ(object->mScaled, 9);
   EXPECT_TRUE(capture.printed().empty());
   // 900 / 10 gives 90, above the maximum, so the field takes 50 and the message names the class,
   // the object, its id and the field.
   object->setDataField(intern("scaled"), nullptr, "900");
   EXPECT_EQ(object->mScaled, 50);
   std::string expected = "FieldTestObject - Checked(" + idText(object) +
                          ") - invalid value for scaled: Scaled value must be between 0 and 50";
   EXPECT_TRUE(capture.contains(expected)) << expected;
   object->deleteObject();
}

// Of 3000 characters the hook receives 2047, yet the field keeps the full text. A hook can
// therefore not judge what stands beyond that point.
TEST_F(SimObjectTest, WriteHookSeesABoundedCopyWhileTheFieldStoresAll)
{
   FieldTestObject *object = registered<FieldTestObject>();
   std::string text(3000, 'q');
   object->setDataField(intern("longText"), nullptr, text.c_str());
   EXPECT_EQ(gHookedLength, 2047u);
   EXPECT_EQ(std::string(object->mLongText), text);
   object->deleteObject();
}

// The name still counts as declared: a set is swallowed without onStaticModified and without
// creating a dynamic field, and a read gives empty text.
TEST_F(SimObjectTest, DeprecatedFieldIsNeitherStoredNorDynamic)
{
   FieldTestObject *object = registered<FieldTestObject>();
   object->setDataField(intern("gone"), nullptr, "x");
   EXPECT_EQ(object->modifiedCount, 0);
   EXPECT_EQ(object->getDynamicFields(), nullptr);
   EXPECT_EQ(object->getDataField(intern("gone"), nullptr), std::string(""));
   object->deleteObject();
}

// With static fields switched off the lookup passes over the class field, so the value lands in
// the dynamic table and mCount keeps its 0. With dynamic fields switched off too, a set has
// nowhere to go and is dropped.
TEST_F(SimObjectTest, WithoutStaticFieldsAClassFieldNameBecomesDynamic)
{
   FieldTestObject *object = registered<FieldTestObject>();
   object->setModStaticFields(false);
   object->setDataField(intern("count"), nullptr, "3");
   EXPECT_EQ(object->mCount, 0);
   // An assertion that ends the test, because the next line dereferences the table.
   ASSERT_NE(object->getDynamicFields(), nullptr);
   EXPECT_STREQ(object->getDynamicFields()->getFieldValue(intern("count")), "3");
   object->setModDynamicFields(false);
   object->setDataField(intern("other"), nullptr, "1");
   EXPECT_EQ(object->getDynamicFields()->getFieldValue(intern("other")), nullptr);
   object->deleteObject();
}

// An index on a dynamic field is joined to its name: "pos" with "2" is the field "pos2". Both
// spellings therefore reach the same value.
TEST_F(SimObjectTest, DynamicFieldsWithArrayText)
{
   SimObject *object = registered<SimObject>();
   object->setDataField(intern("pos"), "2", "1 2 3");
   EXPECT_EQ(object->getDataField(intern("pos2"), nullptr), std::string("1 2 3"));
   EXPECT_EQ(object->getDataField(intern("pos"), "2"), std::string("1 2 3"));

   // A combined name longer than any fixed buffer is kept whole.
   std::string longSlot(300, 'n');
   object->setDataField(intern(longSlot.c_str()), "7", "long");
   EXPECT_EQ(object->getDataField(intern((longSlot + "7").c_str()), nullptr), std::string("long"));
   object->deleteObject();
}

TEST_F(SimObjectTest, NumericReadsAgreeWithTheTextAfterEveryChange)
{
   FieldTestObject *object = registered<FieldTestObject>();
   InternedString value = intern("value");
   // Each row is written, read twice as numbers (the second read comes from
   // the remembered numbers), and must agree with parsing the text.
   const char *texts[] = { "12.5", "3", "", "7.9", "-2e3", "abc", "0x10", "  42 ", "99999999999" };
   for (const char *text : texts)
   {
      // The empty row removes the field, so its reads must give what empty text parses to, and the
      // next row adds the field anew.
      object->setDataField(value, nullptr, text);
      const char *stored = object->getDataField(value, nullptr);
      for (int read = 0; read < 2; read++)
      {
         EXPECT_EQ(object->getDataFieldFloat(value, nullptr), ScriptNumbers::textToFloat(stored)) << text;
         EXPECT_EQ(object->getDataFieldInt(value, nullptr), ScriptNumbers::textToInt(stored)) << text;
      }
   }
   // A replacement of the same length reuses the buffer and still counts.
   object->setDataField(value, nullptr, "1.5");
   EXPECT_EQ(object->getDataFieldFloat(value, nullptr), 1.5);
   object->setDataField(value, nullptr, "2.5");
   // Both texts have three characters, so the buffer stays as it is. If the numbers remembered for
   // "1.5" were not dropped on the write, this would still give 1.5.
   EXPECT_EQ(object->getDataFieldFloat(value, nullptr), 2.5);
   EXPECT_EQ(object->getDataFieldInt(value, nullptr), 2);

   // Persistent fields, indexed dynamic fields and absent fields read through
   // their text as well.
   object->setDataField(intern("count"), nullptr, "17");
   EXPECT_EQ(object->getDataFieldInt(intern("count"), nullptr), 17);
   object->setDataField(intern("pair"), "1", "-4");
   EXPECT_EQ(object->getDataFieldFloat(intern("pair"), "1"), -4.0);
   // Without an index the two-element field reads as empty text, which counts as 0.
   EXPECT_EQ(object->getDataFieldFloat(intern("pair"), nullptr), 0.0);
   object->setDataField(intern("pos"), "2", "6.25");
   EXPECT_EQ(object->getDataFieldFloat(intern("pos"), "2"), 6.25);
   EXPECT_EQ(object->getDataFieldFloat(intern("missing"), nullptr), 0.0);
   EXPECT_EQ(object->getDataFieldInt(intern("missing"), nullptr), 0);

   // A removed and re-added entry (from the pool) forgets the old numbers.
   object->setDataField(value, nullptr, "");
   object->setDataField(intern("other"), nullptr, "8");
   EXPECT_EQ(object->getDataFieldInt(intern("other"), nullptr), 8);
   object->deleteObject();
}

// Three names in one bucket make the chain order visible. The change counter must follow fields
// being added and removed, not values being replaced.
TEST(SimDynamicFieldTable, RemovalAppendAndChangeCounter)
{
   consoleTest::start();
   SimDynamicFieldTable table;
   // Names chosen to share a bucket.
   std::vector<InternedString> names;
   InternedString first = StringTable->insert("dynFirst");
   // The bucket of a name is asked for at run time rather than assumed, so candidates are tried
   // until two collide with the first. The bound keeps the search from running on, and the
   // assertion after it reports too few matches.
   for (int i = 0; names.size() < 2 && i < 10000; i++)
   {
      InternedString name = StringTable->insert(("dynName" + std::to_string(i)).c_str());
      if (SimDynamicFieldTable::bucketOf(name) == SimDynamicFieldTable::bucketOf(first))
         names.push_back(name);
   }
   ASSERT_EQ(names.size(), 2u);

   table.setFieldValue(first, "a");
   table.setFieldValue(names[0], "b");
   table.setFieldValue(names[1], "c");
   EXPECT_EQ(table.getChangeCount(), 3u);
   // Replacing a value leaves the set of fields as it was, so the counter stays at 3.
   table.setFieldValue(names[0], "b2");
   EXPECT_EQ(table.getChangeCount(), 3u);
   EXPECT_STREQ(table.getFieldValue(names[0]), "b2");

   table.setFieldValue(first, "");
   EXPECT_EQ(table.getFieldValue(first), nullptr);
   EXPECT_EQ(table.getChangeCount(), 4u);
   // Removing a field that is already absent is no change, so the counter stays at 4.
   table.setFieldValue(first, "");
   EXPECT_EQ(table.getChangeCount(), 4u);
   table.setFieldValue(first, "again");

   // The re-added field now comes last in its chain.
   std::vector<InternedString> order;
   // The three fields share a bucket, so the iteration order is the order of their chain.
   for (SimDynamicFieldTable::Iterator it(&table); it.current(); it.advance())
      order.push_back(it.current()->name);
   ASSERT_EQ(order.size(), 3u);
   EXPECT_EQ(order[0], names[0]);
   EXPECT_EQ(order[1], names[1]);
   EXPECT_EQ(order[2], first);

   // A value taken from the table itself, shorter and then longer.
   table.setFieldValue(first, table.getFieldValue(first) + 1);
   EXPECT_STREQ(table.getFieldValue(first), "gain");
   std::string longer(100, 'v');
   table.setFieldValue(first, longer.c_str());
   table.setFieldValue(first, table.getFieldValue(first));
   EXPECT_EQ(std::string(table.getFieldValue(first)), longer);
   table.setFieldValue(first, "again");

   SimDynamicFieldTable copy;
   copy.assignFrom(&table);
   // The counter is not copied along. The source has reached 5 by now, from three additions, a
   // removal and an addition, while the copy counts its own changes.
   EXPECT_EQ(copy.getChangeCount(), 4u);
   EXPECT_STREQ(copy.getFieldValue(first), "again");
}

TEST_F(SimObjectTest, AssignFieldsFromCopiesSameClassFieldsAndDynamicFields)
{
   FieldTestObject *parent = registered<FieldTestObject>();
   parent->setDataField(intern("count"), nullptr, "11");
   parent->setDataField(intern("pair"), "1", "12");
   parent->setDataField(intern("extra"), nullptr, "x");

   FieldTestObject child;
   child.assignFieldsFrom(parent);
   EXPECT_EQ(child.mCount, 11);
   EXPECT_EQ(child.mPair[1], 12);
   // The class fields are copied without onStaticModified being called, unlike a set by name.
   EXPECT_EQ(child.modifiedCount, 0);
   EXPECT_EQ(child.getDataField(intern("extra"), nullptr), std::string("x"));

   // A target of another class receives the dynamic fields only, so "count" does not turn up in
   // it, not even as a dynamic field.
   SimObject other;
   other.assignFieldsFrom(parent);
   EXPECT_EQ(other.getDataField(intern("extra"), nullptr), std::string("x"));
   EXPECT_EQ(other.getDataField(intern("count"), nullptr), std::string(""));
   parent->deleteObject();
}

// The two states live in dynamic fields of those names, so scripts can set them as plain text. A
// missing field counts as false, and "TRUE" is accepted whatever its case.
TEST_F(SimObjectTest, LockedAndHiddenAreDynamicTruthValues)
{
   SimObject *object = registered<SimObject>();
   EXPECT_FALSE(object->isLocked());
   object->setLocked(true);
   EXPECT_TRUE(object->isLocked());
   EXPECT_EQ(object->getDataField(intern("locked"), nullptr), std::string("true"));
   object->setDataField(intern("hidden"), nullptr, "TRUE");
   EXPECT_TRUE(object->isHidden());
   object->setDataField(intern("hidden"), nullptr, "0");
   EXPECT_FALSE(object->isHidden());
   object->deleteObject();
}

TEST_F(SimObjectTest, DeletionNotifiesTheWatcherOnceAndNullsReferences)
{
   FieldTestObject *watcher = registered<FieldTestObject>();
   SimObject *watched = registered<SimObject>();
   // A watch is recorded on both sides: the watcher holds an IsWatched node for the watched
   // object, which in turn holds a WatchesOwner node for the watcher. Whichever is deleted first
   // has to clear the node of the other.
   watcher->deleteNotify(watched);
   SimObjectRef<SimObject> reference(watched);
   SimObjectRef<SimObject> released(watched);
   // Detaches the reference early, so the deletion below has to work with one reference still
   // attached and one already gone.
   released.release();
   EXPECT_EQ(reference.get(), watched);

   watched->deleteObject();
   EXPECT_EQ(watcher->notifiedCount, 1);
   EXPECT_EQ(watcher->lastNotified, watched);
   EXPECT_TRUE(reference.isNull());
   // No node naming the deleted object is left with the watcher: deleting
   // the watcher later touches nothing of it.
   EXPECT_EQ(watcher->removeFromNotifyList(watched, SimObjectNotify::IsWatched), nullptr);
   watcher->deleteObject();
}

// Covers the two ways a watch ends without a notification: it is withdrawn, or the watcher is
// deleted first.
TEST_F(SimObjectTest, ClearNotifyUndoesTheWatch)
{
   FieldTestObject *watcher = registered<FieldTestObject>();
   SimObject *watched = registered<SimObject>();
   watcher->deleteNotify(watched);
   watcher->clearNotify(watched);
   watched->deleteObject();
   EXPECT_EQ(watcher->notifiedCount, 0);

   // A watcher deleted first leaves nothing behind in the watched object.
   SimObject *second = registered<SimObject>();
   watcher->deleteNotify(second);
   watcher->deleteObject();
   // A null result means that no node was found. One left behind would make the deletion of second
   // reach for the dead watcher.
   EXPECT_EQ(second->removeFromNotifyList(watcher, SimObjectNotify::WatchesOwner), nullptr);
   second->deleteObject();
}

TEST_F(SimObjectTest, ReassignedReferenceFollowsTheNewObject)
{
   SimObject *a = registered<SimObject>();
   SimObject *b = registered<SimObject>();
   SimObjectRef<SimObject> reference(a);
   // Assigning must leave the notify list of a as well as join that of b. Otherwise deleting a
   // would null a reference that now points to b.
   reference = b;
   a->deleteObject();
   EXPECT_EQ(reference.get(), b);
   b->deleteObject();
   EXPECT_EQ(reference.get(), nullptr);
}

TEST_F(SimObjectTest, WrittenObjectIndentsPersistentAndDynamicFields)
{
   FieldTestObject *object = registered<FieldTestObject>("Written");
   object->setDataField(intern("count"), nullptr, "4");
   object->setDataField(intern("pair"), "1", "2");
   object->setDataField(intern("note"), nullptr, "say \"hi\"\n");
   // An array field gets one line for each element, null strings and the deprecated field get
   // none, and the dynamic field is indented by six spaces where the class fields have three.
   // Quotes and line ends inside a value are escaped, so that the text can be read back as script.
   std::string expected =
      "new FieldTestObject(Written) {\r\n"
      "   canSaveDynamicFields = \"1\";\r\n"
      "   count = \"4\";\r\n"
      "   pair[0] = \"0\";\r\n"
      "   pair[1] = \"2\";\r\n"
      "   positive = \"0\";\r\n"
      "   scaled = \"0\";\r\n"
      "      note = \"say \\\"hi\\\"\\n\";\r\n"
      "};\r\n";
   EXPECT_EQ(written(object), expected);

   object->setCanSaveDynamicFields(false);
   EXPECT_EQ(written(object, 1).find("note"), std::string::npos);
   // One tab stop adds three spaces: 3 for the indent and 22 for "new FieldTestObject(Wr" make the
   // 25 characters compared.
   EXPECT_EQ(written(object, 1).substr(0, 25), "   new FieldTestObject(Wr");
   EXPECT_EQ(written(object, 0, SimObject::SelectedOnly), "");
   object->setSelected(true);
   EXPECT_NE(written(object, 0, SimObject::SelectedOnly), "");
   object->deleteObject();
}

TEST_F(SimObjectTest, FilenameFieldsAreWrittenRelativeToTheSavedFile)
{
   struct Case
   {
      const char *docRoot;
      const char *modRoot;
      const char *line;
   };
   // In the first row both roots are a prefix of the path and the document root wins, giving "./".
   // In the second only the mod root fits, giving "~/". With both roots empty the path is written
   // unchanged.
   const Case cases[] = {
      { "game/data/", "game/", "   file = \"./a.png\";\r\n" },
      { "game/other/", "game/", "   file = \"~/data/a.png\";\r\n" },
      { "", "", "   file = \"game/data/a.png\";\r\n" },
   };
   FieldTestObject *object = registered<FieldTestObject>();
   // Assigned directly, so the path under test is exactly this text, whatever a set by name might
   // do to a filename.
   object->mFile = intern("game/data/a.png");
   for (const Case &c : cases)
   {
      Con::setVariableString("$DocRoot", c.docRoot);
      Con::setVariableString("$ModRoot", c.modRoot);
      // Field names are interned without regard to case, so another class's
      // "File" may be the spelling written.
      EXPECT_NE(lowered(written(object)).find(c.line), std::string::npos) << c.docRoot;
   }
   // These are console globals that outlive the object; left set, they would change how later
   // tests write filenames.
   Con::setVariableString("$DocRoot", "");
   Con::setVariableString("$ModRoot", "");
   object->deleteObject();
}

TEST_F(SimObjectTest, ScriptMethodsOfIdentityAndFields)
{
   SimGroup *group = registered<SimGroup>();
   FieldTestObject *object = registered<FieldTestObject>("Scripted");
   EXPECT_EQ(method(object, "getId"), idText(object));
   EXPECT_EQ(method(object, "getName"), "Scripted");
   EXPECT_EQ(method(object, "getClassName"), "FieldTestObject");
   // An object without a group answers "-1", not an empty text or 0.
   EXPECT_EQ(method(object, "getGroup"), "-1");
   group->addObject(object);
   EXPECT_EQ(method(object, "getGroup"), idText(group));
   EXPECT_EQ(method(object, "isChildOfGroup", { idText(group).c_str() }), "1");
   // The argument names an existing object that is not a group, which gives "0".
   EXPECT_EQ(method(object, "isChildOfGroup", { "Scripted" }), "0");
   // The class name is matched without regard to case and against base classes too.
   EXPECT_EQ(method(object, "isMemberOfClass", { "simobject" }), "1");
   EXPECT_EQ(method(object, "isMemberOfClass", { "SimSet" }), "0");
   EXPECT_EQ(method(object, "getInternalName"), "");
   method(object, "setInternalName", { "inner" });
   EXPECT_EQ(method(object, "getInternalName"), "inner");
   EXPECT_EQ(method(object, "setFieldValue", { "count", "8" }), "1");
   EXPECT_EQ(method(object, "getFieldValue", { "count" }), "8");
   EXPECT_EQ(method(object, "isMethod", { "getId" }), "1");
   EXPECT_EQ(method(object, "isMethod", { "noSuchMethod" }), "0");
   method(object, "setName", { "Renamed" });
   EXPECT_EQ(Sim::findObject("Renamed"), object);
   group->deleteObject();
}

// An object with a single field keeps the test independent of bucket order. The result is name and
// value joined by a tab, and index 1, equal to the count, is already invalid: empty text and a
// message.
TEST_F(SimObjectTest, DynamicFieldByIndex)
{
   consoleTest::Capture capture;
   SimObject *object = registered<SimObject>();
   EXPECT_EQ(method(object, "getDynamicFieldCount"), "0");
   object->setDataField(intern("one"), nullptr, "1");
   EXPECT_EQ(method(object, "getDynamicFieldCount"), "1");
   EXPECT_EQ(method(object, "getDynamicField", { "0" }), "one\t1");
   EXPECT_EQ(method(object, "getDynamicField", { "1" }), "");
   EXPECT_TRUE(capture.contains("Invalid dynamic field index passed to SimObject::getDynamicField!"));
   object->deleteObject();
}

TEST_F(SimObjectTest, ScriptDeleteUnregistersTheObject)
{
   SimObject *object = registered<SimObject>("Doomed");
   // The pointer is dead after this call, so the check goes by name.
   method(object, "delete");
   EXPECT_EQ(Sim::findObject("Doomed"), nullptr);
}

// Class fields are listed under "Member Fields" and dynamic ones under "Tagged Fields". Each line
// is searched for separately, so the order of the dump is not checked.
TEST_F(SimObjectTest, DumpListsFieldsAndMethods)
{
   consoleTest::Capture capture;
   FieldTestObject *object = registered<FieldTestObject>();
   object->setDataField(intern("zTagged"), nullptr, "t");
   method(object, "dump");
   EXPECT_TRUE(capture.contains("Member Fields:"));
   EXPECT_TRUE(capture.contains("  count = \"0\""));
   EXPECT_TRUE(capture.contains("  pair[1] = \"0\""));
   EXPECT_TRUE(capture.contains("Tagged Fields:"));
   EXPECT_TRUE(capture.contains("  zTagged = \"t\""));
   EXPECT_TRUE(capture.contains("Methods:"));
   EXPECT_TRUE(capture.contains("  getId() - obj.getId()"));
   object->deleteObject();
}

TEST_F(SimObjectTest, DumpClassHierarchyPrintsEachClass)
{
   consoleTest::Capture capture;
   SimGroup *group = registered<SimGroup>();
   group->dumpClassHierarchy();
   // Checked before the lines are indexed. The exact count also requires that registering the
   // group printed nothing.
   ASSERT_EQ(capture.printed().size(), 3u);
   EXPECT_EQ(capture.printed()[0].text, "SimGroup ->");
   EXPECT_EQ(capture.printed()[1].text, "SimSet ->");
   EXPECT_EQ(capture.printed()[2].text, "SimObject ->");
   group->deleteObject();
}

TEST(SimDynamicFieldTable, OrderAndValuesFollowTheBucketRulesBeforeAndAfterGrowing)
{
   // A model of the rules: 19 chains by bucket, new fields at the end of
   // their chain, iteration bucket by bucket. Random settings and removals,
   // small tables and grown ones, must give the model's order and values.
   consoleTest::start();
   std::vector<InternedString> names;
   for (int i = 0; i < 40; i++)
      names.push_back(StringTable->insert(("dynModel" + std::to_string(i)).c_str()));
   // A fixed seed repeats the same draws on every run, so a failure can be reproduced from the
   // round and step it reports.
   std::mt19937 random(7);
   for (int round = 0; round < 40; round++)
   {
      SimDynamicFieldTable table;
      std::vector<std::vector<std::pair<InternedString, std::string>>> model(SimDynamicFieldTable::BucketCount);
      const int limit = round % 2 ? 6 : 40;   // odd rounds stay small
      for (int step = 0; step < 300; step++)
      {
         // In even rounds 40 names share 19 buckets, so chains with several fields must occur once
         // enough names are set; odd rounds draw from the first 6 names only.
         InternedString name = names[random() % limit];
         auto &chain = model[SimDynamicFieldTable::bucketOf(name)];
         auto found = std::find_if(chain.begin(), chain.end(), [&](const auto &field) { return field.first == name; });
         // About a third of the steps remove. The name is often absent then, which must leave the
         // table as it was.
         if (random() % 3 == 0)
         {
            table.setFieldValue(name, "");
            if (found != chain.end())
               chain.erase(found);
         }
         else
         {
            const std::string value = "v" + std::to_string(step);
            table.setFieldValue(name, value.c_str());
            // A replaced value keeps its place in the chain; only a new field goes to the end. A
            // field removed and set again therefore moves to the end as well.
            if (found != chain.end())
               found->second = value;
            else
               chain.push_back({name, value});
         }
         // Rebuilt and compared in full after every step, so a failure points at the operation
         // that caused it rather than at a later one.
         std::vector<std::pair<InternedString, std::string>> expected, actual;
         for (const auto &bucket : model)
            expected.insert(expected.end(), bucket.begin(), bucket.end());
         for (SimDynamicFieldTable::Iterator it(&table); it.current(); it.advance())
            actual.push_back({it.current()->name, it.current()->value()});
         ASSERT_EQ(actual, expected) << "round " << round << " step " << step;
         ASSERT_EQ(table.getFieldCount(), expected.size());
         for (const auto &field : expected)
            ASSERT_STREQ(table.getFieldValue(field.first), field.second.c_str());
      }
      SimDynamicFieldTable copy;
      copy.assignFrom(&table);
      std::vector<InternedString> copied, original;
      for (SimDynamicFieldTable::Iterator it(&copy); it.current(); it.advance())
         copied.push_back(it.current()->name);
      for (SimDynamicFieldTable::Iterator it(&table); it.current(); it.advance())
         original.push_back(it.current()->name);
      // The copy must iterate in the same order as its source, not merely hold the same fields.
      EXPECT_EQ(copied, original);
   }
}

TEST(SimDynamicFieldTable, ValuesMoveBetweenTheEntryAndTheHeapIntact)
{
   consoleTest::start();
   SimDynamicFieldTable table;
   InternedString name = StringTable->insert("dynInlineValue");
   // The lengths 14, 15 and 16 surround the point where a text no longer fits inside the entry.
   // Long and short values alternate so that the text moves in both directions, and the final
   // empty one removes the field.
   const std::string lengths[] = { "x", std::string(14, 'e'), std::string(15, 'a'), std::string(16, 'b'), "y",
                                   std::string(200, 'c'), std::string(15, 'd'), std::string(14, 'f'), "" };
   for (const std::string &value : lengths)
   {
      table.setFieldValue(name, value.c_str());
      if (value.empty())
         EXPECT_EQ(table.getFieldValue(name), nullptr);
      else
         EXPECT_EQ(std::string(table.getFieldValue(name)), value);
   }
   // A value taken from its own buffer, inside the entry and on the heap.
   table.setFieldValue(name, "123456789012345");
   // Skips five characters of the field's own text, so source and target overlap while the value
   // shrinks from 15 to 10 characters.
   table.setFieldValue(name, table.getFieldValue(name) + 5);
   EXPECT_STREQ(table.getFieldValue(name), "6789012345");
   table.setFieldValue(name, table.getFieldValue(name));
   EXPECT_STREQ(table.getFieldValue(name), "6789012345");
   // 6789012345 exceeds the range of S32, so the expected value is taken from the parser: the
   // table must treat overflow exactly as it does.
   EXPECT_EQ(table.getFieldInt(name), ScriptNumbers::textToInt("6789012345"));
}

// The numbers a field keeps beside its text are exactly those of the text,
// whichever is read first, after the text changes in place or moves to the
// heap, and after a store that says which integer the text is.
TEST(SimDynamicFieldTable, NumbersOfAFieldAreThoseOfItsText)
{
   consoleTest::start();
   // Awkward texts for a number cache: trailing letters, exponents, a leading space, values beyond
   // S32, a negative zero, an underflow, and an integer too long for an F64 to hold exactly.
   const char *texts[] = { "12abc", "1e3", " 5", "2000000000", "4000000000", "-0", "0x10", "1.5", "-7.9",
                           "abc", "99999999999", "1e-400", "-2147483648", "123456789012345678" };
   InternedString name = StringTable->insert("dynNumbers");
   // Both orders are tried because the number read first may be remembered and must not distort
   // the other. For "-7.9", an integer kept from the first read must not become the float of the
   // second.
   for (bool floatFirst : { true, false })
   {
      SimDynamicFieldTable table;
      for (const char *text : texts)
      {
         table.setFieldValue(name, text);
         const F64 expectedFloat = ScriptNumbers::textToFloat(text);
         const S32 expectedInt = ScriptNumbers::textToInt(text);
         for (int read = 0; read < 2; read++)
         {
            if (floatFirst)
            {
               EXPECT_EQ(table.getFieldFloat(name), expectedFloat) << text;
               EXPECT_EQ(table.getFieldInt(name), expectedInt) << text;
            }
            else
            {
               EXPECT_EQ(table.getFieldInt(name), expectedInt) << text;
               EXPECT_EQ(table.getFieldFloat(name), expectedFloat) << text;
            }
         }
         // -0.0 and 0.0 compare equal, so the sign of a negative zero needs its own check.
         EXPECT_EQ(std::signbit(table.getFieldFloat(name)), std::signbit(expectedFloat)) << text;
      }
   }
   SimDynamicFieldTable table;
   table.setFieldValue(name, "7.25");
   EXPECT_EQ(table.getFieldFloat(name), 7.25);
   SimDynamicFieldTable::Entry *entry = table.findEntry(name);
   ASSERT_NE(entry, nullptr);
   // Writes to the entry directly, passing the text, its length without the terminator, and the
   // integer it stands for. The 7.25 read just before is already remembered and has to be
   // replaced.
   entry->storeInteger("-42", 3, -42);
   EXPECT_STREQ(table.getFieldValue(name), "-42");
   EXPECT_EQ(table.getFieldFloat(name), -42.0);
   EXPECT_EQ(table.getFieldInt(name), -42);
   entry->store("12abc");
   EXPECT_EQ(table.getFieldFloat(name), 12.0);
   EXPECT_EQ(table.getFieldInt(name), 12);

   // A number stored as such: its numbers at once, its text when read, over
   // an inline text, a heap text and after another number, and a text after it.
   const char *longText = "a text longer than fits inside an entry";
   struct NumberCase
   {
      const char *before;
      S32 number;
      const char *text;
   };
   // Each row first puts down an earlier value to be overwritten; the row with null leaves the
   // number of the row before in place. The lowest S32 is written as a subtraction because the
   // literal 2147483648 does not fit in a 32-bit int.
   const NumberCase numbers[] = {
      { "x", 0, "0" },          { "12abc", -2147483647 - 1, "-2147483648" },
      { longText, 2147483647, "2147483647" }, { longText, -5, "-5" }, { nullptr, 123456789, "123456789" },
   };
   for (const NumberCase &number : numbers)
   {
      if (number.before)
         table.setFieldValue(name, number.before);
      entry = table.findEntry(name);
      ASSERT_NE(entry, nullptr);
      entry->storeNumber(number.number);
      // The numbers are read before the text, at a time when the text need not have been produced
      // yet. The checks after them then ask for the text, through the table and through an
      // iterator.
      EXPECT_EQ(table.getFieldInt(name), number.number) << number.text;
      EXPECT_EQ(table.getFieldFloat(name), F64(number.number)) << number.text;
      EXPECT_STREQ(table.getFieldValue(name), number.text);
      EXPECT_STREQ(SimDynamicFieldTable::Iterator(&table).current()->value(), number.text);
   }
   // The 77 is overwritten before anything has read it, so neither its text nor its value may show
   // up behind "abc", which counts as 0.
   entry->storeNumber(77);
   entry->store("abc");
   EXPECT_STREQ(table.getFieldValue(name), "abc");
   EXPECT_EQ(table.getFieldFloat(name), 0.0);
   // Copied before its text was ever read, so assignFrom has to deliver "78" for a field that was
   // given only a number.
   entry->storeNumber(78);
   SimDynamicFieldTable copy;
   copy.assignFrom(&table);
   EXPECT_STREQ(copy.getFieldValue(name), "78");
}
