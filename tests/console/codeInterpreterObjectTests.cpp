/*
 * Runs script text that creates, names, groups, copies and deletes simulation objects, then checks
 * the outcome from the engine side. A test hands its script to eval, which returns the result as
 * text, and then finds the objects by name through Sim::findObject or reads their fields with
 * another eval. Objects outlive the eval that made them, so the later steps of a test build on the
 * earlier ones. Three small classes make creation fail at different points: in preload, in onAdd,
 * and because the class is no SimObject. Tests of messages create a PrintCapture before the script
 * that prints them.
 */
#include <gtest/gtest.h>
#include <string>

#include "console/codeBlock.h"
#include "console/simBase.h"
#include "platform/platformString.h"
#include "simTestFixture.h"
#include "testing/printCapture.h"

namespace
{
   // A datablock whose preload refuses it.
   class RefusedData : public SimDataBlock
   {
      DeclareConsoleClass(RefusedData, SimDataBlock);

   public:
      // Runs the base preload but ignores its answer, then gives a reason and refuses, so the text
      // turns up in the console error. errorSize must be at least 1: the copy is bounded to
      // errorSize - 1 characters, and the last byte is set to zero by hand so that the text ends
      // even if the copy fills its room.
      bool preload(bool server, char* errorText, U32 errorSize) override
      {
         SimDataBlock::preload(server, errorText, errorSize);
         strCopyN(errorText, "missing art", errorSize - 1);
         errorText[errorSize - 1] = 0;
         return false;
      }
   };
   ImplementDataBlockClass(RefusedData);

   // An object that refuses to be added to the simulation.
   class UnaddableObject : public SimObject
   {
      DeclareConsoleClass(UnaddableObject, SimObject);

   public:
      bool onAdd() override { return false; }
   };
   ImplementConsoleClass(UnaddableObject);

   // A console class that is no simulation object.
   class PlainConsoleThing : public ConsoleObject
   {
      DeclareConsoleClass(PlainConsoleThing, ConsoleObject);
   };
   ImplementConsoleClass(PlainConsoleThing);

   class InterpreterObjects : public SimTest
   {
   protected:
      // Compiles and runs the text in a new block and copies the result into a std::string, which
      // stays valid through later evals. The null file name is what messages show as <input>, and
      // -1 selects no caller's frame.
      std::string eval(const std::string& text)
      {
         CodeBlock* block = new CodeBlock();
         return block->compileExec(nullptr, text.c_str(), false, -1);
      }
   };
}

TEST_F(InterpreterObjects, NewExpressionCreatesNamesAndSetsFields)
{
   const std::string id = eval("return new ScriptObject(Thing) { size = 3; tag[2] = \"x\"; };");
   SimObject* thing = Sim::findObject("Thing");
   ASSERT_NE(nullptr, thing);
   EXPECT_EQ(std::to_string(thing->getId()), id);
   EXPECT_EQ(Sim::getRootGroup(), thing->getGroup());
   EXPECT_EQ("3", eval("return Thing.size;"));
   // An index is joined to the field name, so tag[2] and tag2 are the same field.
   EXPECT_EQ("x", eval("return Thing.tag[2];"));
   EXPECT_EQ("x", eval("return Thing.tag2;"));
   // The field is read as a number, 3 + 5 = 8, and the comparison 8 < 9 on the next line then
   // stores 1.
   EXPECT_EQ("8", eval("Thing.size += 5; return Thing.size;"));
   EXPECT_EQ("1", eval("Thing.size = Thing.size < 9; return Thing.size;"));
}

TEST_F(InterpreterObjects, MethodCallsReachTheObjectsNamespace)
{
   eval("new ScriptObject(Caller);");
   EXPECT_EQ(std::to_string(Sim::findObject("Caller")->getId()), eval("return Caller.getId();"));
   EXPECT_EQ("Caller", eval("return Caller.getName();"));
   // The class name is a link in the object's namespace chain, so a function defined there later
   // is found for an object that already exists. The * binds tighter than @, which gives Caller
   // joined to 14.
   eval("function ScriptObject::twice(%this, %x) { return %this.getName() @ %x * 2; }");
   EXPECT_EQ("Caller14", eval("return Caller.twice(7);"));
}

TEST_F(InterpreterObjects, SubObjectsJoinTheirEnclosingGroup)
{
   eval("new ScriptGroup(Outer) { new ScriptObject(InnerA); new ScriptObject(InnerB) { v = 1; }; };");
   // A null from the lookup passes through the cast, so the check below covers both a missing
   // object and one of the wrong type.
   SimGroup* outer = dynamic_cast<SimGroup*>(Sim::findObject("Outer"));
   ASSERT_NE(nullptr, outer);
   EXPECT_EQ(2u, outer->size());
   SimObject* inner = Sim::findObject("InnerB");
   ASSERT_NE(nullptr, inner);
   EXPECT_EQ(outer, inner->getGroup());
}

TEST_F(InterpreterObjects, InstantGroupReceivesNewObjects)
{
   // The variable is global, so the script clears it at the end; otherwise objects of later evals
   // would land in Holder too.
   eval("new ScriptGroup(Holder); $instantGroup = Holder; new ScriptObject(Held); $instantGroup = \"\";");
   SimObject* held = Sim::findObject("Held");
   ASSERT_NE(nullptr, held);
   EXPECT_EQ(Sim::findObject("Holder"), held->getGroup());
}

TEST_F(InterpreterObjects, ParentObjectFieldsAreCopied)
{
   eval("new ScriptObject(Model) { colour = \"red\"; legs = 4; };");
   // The model's fields are copied before the body is applied, so legs = 3 replaces the copied 4
   // while colour stays red.
   eval("new ScriptObject(Copy : Model) { legs = 3; };");
   EXPECT_EQ("red3", eval("return Copy.colour @ Copy.legs;"));

   PrintCapture console;
   // A missing parent is reported, but the object is still created, without copied fields.
   eval("new ScriptObject(Orphan : NoSuchModel);");
   EXPECT_TRUE(console.hasError("<input> (1): Unable to find parent object NoSuchModel for ScriptObject."));
   EXPECT_NE(nullptr, Sim::findObject("Orphan"));
}

TEST_F(InterpreterObjects, UnknownClassFailsAndTheExpressionYieldsZero)
{
   PrintCapture console;
   EXPECT_EQ("0", eval("return new NoSuchClass(Nothing) { a = 1; };"));
   EXPECT_TRUE(console.hasError("<input> (1): Unable to instantiate non-conobject class NoSuchClass."));
   EXPECT_EQ(nullptr, Sim::findObject("Nothing"));
}

TEST_F(InterpreterObjects, DatablocksAreRedeclaredInPlace)
{
   eval("datablock SimDataBlock(Tuning) { speed = 3; };");
   SimObject* first = Sim::findObject("Tuning");
   ASSERT_NE(nullptr, first);
   // The id must lie from 3 to 1026, a range of 1024 ids.
   EXPECT_GE(first->getId(), 3u);
   EXPECT_LE(first->getId(), 1026u);
   eval("datablock SimDataBlock(Tuning) { speed = 5; };");
   // The pointer is the same as before: redeclaring changes the fields of the existing object, so
   // pointers to it stay good.
   EXPECT_EQ(first, Sim::findObject("Tuning"));
   EXPECT_EQ("5", eval("return Tuning.speed;"));

   PrintCapture console;
   eval("datablock ScriptObject(NotData) { a = 1; };");
   EXPECT_TRUE(console.hasError("<input> (1): Unable to instantiate non-datablock class ScriptObject."));
   EXPECT_EQ(nullptr, Sim::findObject("NotData"));
}

TEST_F(InterpreterObjects, MethodOnUnknownObjectWarns)
{
   PrintCapture console;
   EXPECT_EQ("", eval("return NoSuchObject.doIt(1);"));
   EXPECT_TRUE(console.has("<input> (1): Unable to find object: 'NoSuchObject' attempting to call function 'doIt'"));

   eval("new ScriptObject(Plain);");
   // Drops the earlier warning, so the checks below see the messages of the next call alone.
   console.clear();
   EXPECT_EQ("", eval("return Plain.noSuchMethod();"));
   EXPECT_TRUE(console.has("<input> (1): Unknown command noSuchMethod."));
   EXPECT_TRUE(console.has("  Object Plain(" + std::to_string(Sim::findObject("Plain")->getId()) +
                           ") Plain -> ScriptObject -> SimObject"));
}

TEST_F(InterpreterObjects, FieldsOfMissingObjectsReadAsEmpty)
{
   EXPECT_EQ("", eval("return Nobody.field;"));
   EXPECT_EQ("0", eval("return Nobody.field + 0;"));
   // There is no return here: the text that the field store worked on comes back, although no
   // object took it.
   EXPECT_EQ("7", eval("Nobody.field = 7;"));
}

TEST_F(InterpreterObjects, ANewExpressionInsideAFieldValueBuildsItsOwnObject)
{
   // Both inner creations run while Host is still being built, one written in place and one inside
   // a called function. The field colour comes after them, so if the object under construction
   // were not restored when they end, it would land on Guest or Helper.
   eval("function makeHelper() { return new ScriptObject(Helper) { role = \"help\"; }; }"
        "new ScriptObject(Host) { inner = new ScriptObject(Guest) { kind = \"guest\"; }; helper = makeHelper(); colour = \"blue\"; };");
   SimObject* host = Sim::findObject("Host");
   SimObject* guest = Sim::findObject("Guest");
   SimObject* helper = Sim::findObject("Helper");
   ASSERT_NE(nullptr, host);
   ASSERT_NE(nullptr, guest);
   ASSERT_NE(nullptr, helper);
   EXPECT_EQ("blue", eval("return Host.colour;"));
   EXPECT_EQ("", eval("return Guest.colour;"));
   EXPECT_EQ("", eval("return Helper.colour;"));
   EXPECT_EQ(std::to_string(guest->getId()), eval("return Host.inner;"));
   EXPECT_EQ(std::to_string(helper->getId()), eval("return Host.helper;"));
   EXPECT_EQ("guest", eval("return Guest.kind;"));
   EXPECT_EQ(Sim::getRootGroup(), host->getGroup());
}

TEST_F(InterpreterObjects, AnObjectLeftHalfBuiltByAStoppedEvaluationIsFreed)
{
   // The field value overflows the integer stack: the evaluation stops
   // before the object is registered, and the object must not leak (the
   // sanitizer build checks) nor appear.
   std::string value = "1";
   // The value becomes a chain of 1101 operands, which pile up on the stack before the first | is
   // carried out.
   for (int i = 0; i < 1100; i++)
      value += " | 1";
   PrintCapture console;
   eval("new ScriptObject(HalfBuilt) { a = " + value + "; };");
   EXPECT_TRUE(console.has("integer stack overflow; evaluation stopped."));
   EXPECT_EQ(nullptr, Sim::findObject("HalfBuilt"));
}

TEST_F(InterpreterObjects, CreationFailuresAreReportedAndSkipTheObjectsBody)
{
   PrintCapture console;
   EXPECT_EQ("0", eval("return new PlainConsoleThing(NotSim) { a = 1; };"));
   EXPECT_TRUE(console.hasError("<input> (1): Unable to instantiate non-SimObject class PlainConsoleThing."));

   // Here and in the preload case an object did exist before the refusal, so the lookup by name
   // checks that it was taken out again.
   EXPECT_EQ("0", eval("return new UnaddableObject(Refuser) { a = 1; };"));
   EXPECT_TRUE(console.has("<input> (1): Register object failed for object Refuser of class UnaddableObject."));
   EXPECT_EQ(nullptr, Sim::findObject("Refuser"));

   eval("datablock RefusedData(NoArt) { a = 1; };");
   EXPECT_TRUE(console.hasError("<input> (1): preload failed for NoArt: missing art."));
   EXPECT_EQ(nullptr, Sim::findObject("NoArt"));

   eval("datablock SimDataBlock(Settled) { speed = 1; };");
   SimObject* settled = Sim::findObject("Settled");
   // The class differs from that of the first declaration, so the existing object is kept and the
   // body with speed = 2 is not applied to it.
   eval("datablock RefusedData(Settled) { speed = 2; };");
   EXPECT_TRUE(console.hasError("Cannot re-declare data block Settled with a different class."));
   EXPECT_EQ(settled, Sim::findObject("Settled"));
   EXPECT_EQ("1", eval("return Settled.speed;"));
}

TEST_F(InterpreterObjects, ASubObjectOfASetJoinsTheRootGroupAndTheSet)
{
   eval("new SimSet(Bag) { new ScriptObject(InBag); };");
   SimSet* bag = dynamic_cast<SimSet*>(Sim::findObject("Bag"));
   SimObject* member = Sim::findObject("InBag");
   ASSERT_NE(nullptr, bag);
   ASSERT_NE(nullptr, member);
   // A set lists its members without becoming their group, so the object still needs one and gets
   // the root group.
   EXPECT_EQ(Sim::getRootGroup(), member->getGroup());
   EXPECT_EQ(1u, bag->size());
}

TEST_F(InterpreterObjects, AnObjectDeletedByItsOwnOnAddFailsToRegister)
{
   // The sanitizer build catches any touch of the freed object.
   PrintCapture console;
   eval("function SelfDeleter::onAdd(%this) { %this.delete(); }");
   // The fields of the body are set before the object is registered, so class already leads to
   // SelfDeleter::onAdd at that moment.
   EXPECT_EQ("0", eval("return new ScriptObject(SelfDeleting) { class = SelfDeleter; };"));
   EXPECT_TRUE(console.has("<input> (1): Register object failed for object SelfDeleting of class ScriptObject."));
   EXPECT_EQ(nullptr, Sim::findObject("SelfDeleting"));
}

TEST_F(InterpreterObjects, AnObjectWhoseGroupIsDeletedByItsOnAddFailsToRegister)
{
   PrintCapture console;
   eval("new SimGroup(Doomed);");
   // Once %this is in Doomed, deleting the group deletes the object with it, while its
   // registration is still under way.
   eval("function GroupDeleter::onAdd(%this) { Doomed.add(%this); Doomed.delete(); }");
   EXPECT_EQ("0", eval("return new ScriptObject(Orphan) { class = GroupDeleter; };"));
   EXPECT_TRUE(console.has("Register object failed for object Orphan of class ScriptObject."));
   EXPECT_EQ(nullptr, Sim::findObject("Orphan"));
   EXPECT_EQ(nullptr, Sim::findObject("Doomed"));
}
