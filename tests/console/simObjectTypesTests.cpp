// Console types that refer to objects, datablock pointer types, and tab
// completion of console lines.
#include "simTestFixture.h"
#include "console/codeBlock.h"
#include "console/consoleTypes.h"

namespace
{
   // The class that the datablock type below accepts. TypesTestDerivedData passes the same check
   // as a subclass, while TypesTestOtherData shares only the SimDataBlock base and is refused.
   class TypesTestData : public SimDataBlock
   {
      DeclareConsoleClass(TypesTestData, SimDataBlock);
   };
   ImplementDataBlockClass(TypesTestData);

   class TypesTestDerivedData : public TypesTestData
   {
      DeclareConsoleClass(TypesTestDerivedData, TypesTestData);
   };
   ImplementDataBlockClass(TypesTestDerivedData);

   class TypesTestOtherData : public SimDataBlock
   {
      DeclareConsoleClass(TypesTestOtherData, SimDataBlock);
   };
   ImplementDataBlockClass(TypesTestOtherData);
}

ConsoleDatablockType(TypeTypesTestDataPtr, TypesTestData)

class SimObjectTypes : public SimTest
{
protected:
   // Runs before SimTest::TearDown, because that shuts the simulation down and the objects must be
   // deleted while it still runs. A test must not delete an object it got from make, since the
   // pointer stays in mObjects and would be deleted again here.
   void TearDown() override
   {
      for (SimObject *object : mObjects)
         object->deleteObject();
      SimTest::TearDown();
   }

   // Registers the object through the fixture and records it for TearDown, so that tests here need
   // no cleanup of their own.
   template <class T>
   T *make(const char *name = nullptr)
   {
      T *object = registered<T>(name);
      mObjects.push_back(object);
      return object;
   }

   std::vector<SimObject *> mObjects;

   // Sets the value from a single text argument and reads it back as text. data is the address of
   // the variable, not the object itself. When the type refuses the text, the result shows what
   // the variable holds afterwards, which may be null or the former value, depending on the type.
   std::string roundTrip(S32 type, void *data, const char *text)
   {
      const char *argv[] = {text};
      Con::setData(type, data, 0, 1, argv);
      return Con::getData(type, data, 0);
   }
};

TEST_F(SimObjectTypes, ObjectPointersReadAsNameOrId)
{
   SimObject *named = make<SimObject>("TypesTestNamed");
   SimObject *anonymous = make<SimObject>();
   SimObject *pointer = 0;
   EXPECT_EQ(roundTrip(TypeSimObjectPtr, &pointer, "TypesTestNamed"), "TypesTestNamed");
   EXPECT_EQ(pointer, named);
   // An object without a name reads back as its id, so the text can still find it again.
   EXPECT_EQ(roundTrip(TypeSimObjectPtr, &pointer, idText(anonymous).c_str()), idText(anonymous));
   EXPECT_EQ(pointer, anonymous);
   // An unknown name replaces the former pointer with null instead of leaving the anonymous object
   // in place, and null reads as empty text.
   EXPECT_EQ(roundTrip(TypeSimObjectPtr, &pointer, "TypesTestNobody"), "");
   EXPECT_EQ(pointer, nullptr);

   // This type reads as the name alone: the anonymous object gives empty text here, where
   // TypeSimObjectPtr gave its id.
   EXPECT_EQ(roundTrip(TypeSimObjectName, &pointer, idText(named).c_str()), "TypesTestNamed");
   EXPECT_EQ(roundTrip(TypeSimObjectName, &pointer, idText(anonymous).c_str()), "");

   consoleTest::Capture capture;
   const char *two[] = {"a", "b"};
   Con::setData(TypeSimObjectPtr, &pointer, 0, 2, two);
   EXPECT_TRUE(capture.contains("(TypeSimObjectPtr) Cannot set multiple args to a single S32."));
   Con::setData(TypeSimObjectName, &pointer, 0, 2, two);
   EXPECT_TRUE(capture.contains("(TypeSimObjectName) Cannot set multiple args to a single S32."));
}

TEST_F(SimObjectTypes, DatablockPointersTakeOnlyTheirClass)
{
   TypesTestData *block = make<TypesTestData>("TypesTestBlock");
   TypesTestDerivedData *derived = make<TypesTestDerivedData>("TypesTestDerived");
   make<TypesTestOtherData>("TypesTestOther");
   SimObject *pointer = 0;
   EXPECT_TRUE(ConsoleBaseType::getType(TypeTypesTestDataPtr)->isDatablock());
   EXPECT_STREQ(ConsoleBaseType::getType(TypeTypesTestDataPtr)->getTypeClassName(), "TypesTestData");
   EXPECT_EQ(roundTrip(TypeTypesTestDataPtr, &pointer, "TypesTestBlock"), "TypesTestBlock");
   EXPECT_EQ(pointer, block);
   EXPECT_EQ(roundTrip(TypeTypesTestDataPtr, &pointer, "TypesTestDerived"), "TypesTestDerived");
   EXPECT_EQ(pointer, derived);

   consoleTest::Capture capture;
   // The pointer still holds the derived block from the step before, so the null checked next
   // shows that a refused object clears the variable.
   EXPECT_EQ(roundTrip(TypeTypesTestDataPtr, &pointer, "TypesTestOther"), "");
   EXPECT_EQ(pointer, nullptr);
   EXPECT_TRUE(capture.contains("Object 'TypesTestOther' is not a member of the 'TypesTestData' data block class"));
   capture.clear();
   // The pointer is set again so that the null below can only come from the empty text. Clearing
   // this way is no error, hence the check that nothing was printed.
   pointer = block;
   EXPECT_EQ(roundTrip(TypeTypesTestDataPtr, &pointer, ""), "");
   EXPECT_EQ(pointer, nullptr);
   EXPECT_TRUE(capture.printed().empty());
   const char *two[] = {"a", "b"};
   Con::setData(TypeTypesTestDataPtr, &pointer, 0, 2, two);
   EXPECT_TRUE(capture.contains("Cannot set multiple args to a single pointer."));
}

TEST_F(SimObjectTypes, TabCompletionOfVariablesFunctionsAndMethods)
{
   // Created in the order B, A, while completion offers A first: the matches come in alphabetical
   // order, not in order of creation.
   Con::setVariableString("$tabTestPrB", "");
   Con::setVariableString("$tabTestPrA", "");
   char line[256] = "echo($tabTestPr";
   // Only the word at the cursor is completed, so the text "echo(" before it stays. The returned
   // cursor stands at the end of the new line and must be handed to the next call, which then
   // steps to another match instead of starting over.
   S32 cursor = Con::tabComplete(line, S32(strlen(line)), sizeof(line), true);
   EXPECT_STREQ(line, "echo($tabTestPrA");
   EXPECT_EQ(cursor, S32(strlen(line)));
   cursor = Con::tabComplete(line, cursor, sizeof(line), true);
   EXPECT_STREQ(line, "echo($tabTestPrB");
   // The last argument gives the direction: false steps back from B to A.
   cursor = Con::tabComplete(line, cursor, sizeof(line), false);
   EXPECT_STREQ(line, "echo($tabTestPrA");

   make<SimObject>("TabTestObject");
   char method[256] = "TabTestObject.setN";
   cursor = Con::tabComplete(method, S32(strlen(method)), sizeof(method), true);
   EXPECT_STREQ(method, "TabTestObject.setName");

   char unknown[256] = "TabTestNobody.set";
   // 17 is the length of the line. With no such object, both the cursor and the text come back
   // unchanged.
   EXPECT_EQ(Con::tabComplete(unknown, 17, sizeof(unknown), true), 17);
   EXPECT_STREQ(unknown, "TabTestNobody.set");

   char empty[8] = "";
   EXPECT_EQ(Con::tabComplete(empty, 0, sizeof(empty), true), 0);

   // The result is cut to the room the caller gives.
   char tight[12] = "$tabTestPr";
   // The completed name has 11 characters and fills the 12 bytes exactly with its terminator.
   Con::tabComplete(tight, 10, sizeof(tight), true);
   EXPECT_STREQ(tight, "$tabTestPrA");
   char tighter[8] = "$tabTes";
   // Seven characters and the terminator already take all 8 bytes, so a match cannot add anything.
   Con::tabComplete(tighter, 7, sizeof(tighter), true);
   EXPECT_EQ(strlen(tighter), 7u);

   // An object name longer than the completion's own line is refused whole.
   std::string longLine = std::string(5000, 'o') + ".set";
   std::vector<char> longBuffer(longLine.begin(), longLine.end());
   longBuffer.push_back(0);
   S32 longCursor = S32(longLine.size());
   EXPECT_EQ(Con::tabComplete(longBuffer.data(), longCursor, S32(longBuffer.size()), true), longCursor);
   EXPECT_EQ(std::string(longBuffer.data()), longLine);
}

TEST_F(SimObjectTypes, FileNamesExpandRelativeToTheRunningScript)
{
   CodeBlock running;
   // Relative names are resolved against the name of the current code block, so a block that
   // merely carries a name is enough to act as the running script.
   running.name = StringTable->insert("game/client/init.cs");
   CodeBlock *saved = CodeBlock::currentCodeBlock;
   CodeBlock::currentCodeBlock = &running;
   const char *file = 0;
   EXPECT_EQ(roundTrip(TypeFilename, &file, "./ui/main.gui"), "game/client/ui/main.gui");
   // A comparison of pointers: the type stores the interned string, not a copy of its own.
   EXPECT_EQ(file, StringTable->insert("game/client/ui/main.gui"));
   char buffer[64];
   // "~/" stands for the first directory of the script's path, "game", whereas "./" above gave its
   // full directory, "game/client".
   EXPECT_STREQ(ConsoleBaseType::getType(TypeFilename)->prepData("~/a.cs", buffer, sizeof(buffer)), "game/a.cs");

   running.name = StringTable->insert("main.cs");
   consoleTest::Capture capture;
   // "main.cs" has no directory that "~/" could stand for. The set is refused and, unlike with
   // object pointers, the variable keeps its former value.
   EXPECT_EQ(roundTrip(TypeFilename, &file, "~/x.cs"), "game/client/ui/main.gui");
   EXPECT_TRUE(capture.contains("(TypeFilename) illegal filename detected: ~/x.cs"));
   EXPECT_STREQ(ConsoleBaseType::getType(TypeFilename)->prepData("~/x.cs", buffer, sizeof(buffer)), "~/x.cs");
   const char *two[] = {"a", "b"};
   Con::setData(TypeFilename, &file, 0, 2, two);
   EXPECT_TRUE(capture.contains("(TypeFilename) Cannot set multiple args to a single filename."));
   // The block lives on this test's stack, so the static pointer must be put back before the test
   // returns.
   CodeBlock::currentCodeBlock = saved;
   running.name = 0;
}
