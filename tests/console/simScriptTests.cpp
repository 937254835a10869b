// The object system driven from script: script classes and their callbacks,
// schedules, sets, datablocks and saving, end to end through the interpreter.
#include "simTestFixture.h"
#include "console/codeBlock.h"
#include "core/resManager.h"
#include "testing/tempDirectory.h"

#include <string>
#include <sys/stat.h>

namespace
{
   class SimScriptTest : public SimTest
   {
   protected:
      // Compiles the text as a nameless script and runs it at once; the value of its return
      // statement is the result. Functions, objects and globals made by one call remain for the
      // next, which is how the tests build up their state.
      static std::string eval(const std::string &text)
      {
         CodeBlock *block = new CodeBlock();
         return block->compileExec(nullptr, text.c_str(), false, -1);
      }
      static std::string global(const char *name) { return Con::getVariableString(name); }
   };
}

TEST_F(SimScriptTest, ScriptClassMethodsAndCallbacks)
{
   // Parent::describe climbs from the object's own name, SsThing, through SsClass, which has no
   // describe, to SsBase. The result therefore joins "thing, " and "base of SsThing".
   eval("function SsBase::describe(%this) { return \"base of \" @ %this.getName(); }"
        "function SsClass::onAdd(%this) { $ssAdded = %this.getId(); }"
        "function SsClass::onRemove(%this) { $ssRemoved = %this.getName(); }"
        "function SsThing::describe(%this) { return \"thing, \" @ Parent::describe(%this); }");
   // onAdd runs while the object is being created, so the global already holds the id that this
   // script returns.
   std::string id = eval("return new ScriptObject(SsThing) { class = SsClass; superClass = SsBase; };");
   EXPECT_EQ(global("$ssAdded"), id);
   EXPECT_EQ(eval("return SsThing.describe();"), "thing, base of SsThing");
   ASSERT_NE(Sim::findObject("SsThing"), nullptr);
   // An object created outside any group is placed in the root group.
   EXPECT_EQ(Sim::findObject("SsThing")->getGroup(), Sim::getRootGroup());
   // onRemove still reads the object's name, so the name has to outlast the callback.
   eval("SsThing.delete();");
   EXPECT_EQ(global("$ssRemoved"), "SsThing");
   EXPECT_EQ(eval("return isObject(SsThing);"), "0");
}

TEST_F(SimScriptTest, ScheduledCallsRunWhenTheTimeComes)
{
   // Each call appends its two arguments, so the global shows both which calls ran and in what
   // order. The cancelled call is due first and would put "xy" in front.
   eval("function ssTick(%a, %b) { $ssTicks = $ssTicks @ %a @ %b; }"
        "$ssTicks = \"\";"
        "$ssFirst = schedule(20, 0, ssTick, 1, 2);"
        "$ssSecond = schedule(20, 0, ssTick, 3, 4);"
        "$ssCancelled = schedule(10, 0, ssTick, x, y);"
        "cancel($ssCancelled);");
   EXPECT_EQ(eval("return isEventPending($ssFirst);"), "1");
   EXPECT_EQ(eval("return getEventTimeLeft($ssFirst);"), "20");
   // One short of the 20 that both calls wait for, so nothing may have run yet.
   Sim::advanceTime(19);
   EXPECT_EQ(global("$ssTicks"), "");
   Sim::advanceTime(1);
   // Both calls are due at the same time and run in the order they were scheduled: "12", then
   // "34".
   EXPECT_EQ(global("$ssTicks"), "1234");
   EXPECT_EQ(eval("return isEventPending($ssFirst);"), "0");
}

TEST_F(SimScriptTest, ObjectScheduleAndDeletionCancelIt)
{
   // A call scheduled on an object gets that object as %this, followed by the given arguments.
   eval("function SsTimer::fire(%this, %value) { $ssFired = %this.getName() @ %value; }"
        "new ScriptObject(SsTimer);"
        "$ssEvent = SsTimer.schedule(5, fire, \"!\");");
   Sim::advanceTime(5);
   EXPECT_EQ(global("$ssFired"), "SsTimer!");
   // The object is deleted before its event is due. That cancels the event, so advancing past its
   // time leaves the global empty.
   eval("$ssFired = \"\"; $ssEvent = SsTimer.schedule(5, fire, \"?\"); SsTimer.delete();");
   EXPECT_EQ(eval("return isEventPending($ssEvent);"), "0");
   Sim::advanceTime(5);
   EXPECT_EQ(global("$ssFired"), "");
}

TEST_F(SimScriptTest, SetsAndGroupsFromScript)
{
   // The five parts of the result are the two counts, the first member in the order of adding
   // (SsChildB), -1 for an index out of range, and 1 for a child found by its path through the
   // group.
   std::string result = eval("%set = new SimSet(SsSet);"
                             "%group = new SimGroup(SsGroup) { new ScriptObject(SsChildA); new ScriptObject(SsChildB); };"
                             "%set.add(SsChildB, SsChildA);"
                             "return %set.getCount() SPC %group.getCount() SPC %set.getObject(0).getName() SPC "
                             "SsGroup.getObject(5) SPC isObject(\"SsGroup/SsChildA\");");
   EXPECT_EQ(result, "2 2 SsChildB -1 1");
   // The group owns its children and deletes them, and each deleted child also leaves the set. The
   // set itself stays usable with a count of 0.
   eval("SsGroup.delete();");
   EXPECT_EQ(eval("return SsSet.getCount() SPC isObject(SsChildA);"), "0 0");
}

TEST_F(SimScriptTest, DatablocksTakeIdsAndAreDeletedTogether)
{
   std::string first = eval("datablock SimDataBlock(SsFirstData) { note = 1; }; return SsFirstData.getId();");
   std::string second = eval("datablock SimDataBlock(SsSecondData) { note = 2; }; return SsSecondData.getId();");
   // The fixed ids rely on the fixture, which starts the simulation afresh and deletes all
   // datablocks before each test.
   EXPECT_EQ(first, "3");
   EXPECT_EQ(second, "4");
   EXPECT_EQ(eval("return DataBlockGroup.getCount();"), "2");
   EXPECT_EQ(eval("return nameToID(\"DataBlockGroup/SsSecondData\");"), "4");
   eval("deleteDataBlocks();");
   EXPECT_EQ(eval("return DataBlockGroup.getCount() SPC isObject(SsFirstData);"), "0 0");
   // Deleting all datablocks also restarts their numbering, so the third block gets 3 again and
   // not 5.
   EXPECT_EQ(eval("datablock SimDataBlock(SsThirdData) { note = 3; }; return SsThirdData.getId();"), "3");
}

TEST_F(SimScriptTest, SavedObjectsCanBeExecutedBack)
{
   TempDirectory directory;
   // The manager is global to the process, so it is created only if nothing has done so before.
   if (!ResourceManager)
      ResourceManager::createGlobal();
   mkdir("data", 0755);
   // After the C++ and script escapes the stored text is: a "quoted" word. Saving has to escape
   // the quotes again, or the file could not be executed back to the same value.
   eval("new ScriptObject(SsSaved) { class = SsSavedClass; count = 3; text = \"a \\\"quoted\\\" word\"; };");
   EXPECT_EQ(eval("return SsSaved.save(\"data/saved.cs\");"), "1");
   // With the original gone, the fields read below can only come from the executed file.
   eval("SsSaved.delete();");
   EXPECT_EQ(eval("return isObject(SsSaved);"), "0");
   EXPECT_EQ(eval("exec(\"data/saved.cs\"); return SsSaved.count SPC SsSaved.class;"), "3 SsSavedClass");
   EXPECT_EQ(eval("return SsSaved.text;"), "a \"quoted\" word");
}

TEST_F(SimScriptTest, DeletingAnObjectFromItsOwnOnRemoveDeletesItOnce)
{
   // The inner delete finds the object on its way out: the outer one
   // finishes it, and onRemove runs once.
   eval("function SsSelfDelete::onRemove(%this) { $ssRemoves++; %this.delete(); }"
        "$ssRemoves = 0;"
        "new ScriptObject(SsSelfDeleted) { class = SsSelfDelete; };");
   eval("SsSelfDeleted.delete();");
   EXPECT_EQ(global("$ssRemoves"), "1");
   EXPECT_EQ(eval("return isObject(SsSelfDeleted);"), "0");
}

TEST_F(SimScriptTest, MemberDeletingItselfWhileItsGroupGoesIsDestroyedOnceByTheGroup)
{
   eval("function SsMemberDelete::onRemove(%this) { $ssRemoves = $ssRemoves @ %this.getName(); %this.delete(); }"
        "$ssRemoves = \"\";"
        "new SimGroup(SsOwner) {"
        "   new ScriptObject(SsFirst) { class = SsMemberDelete; };"
        "   new ScriptObject(SsSecond) { class = SsMemberDelete; };"
        "};");
   eval("SsOwner.delete();");
   // The group removes its newest member first. Each name appears once although every callback
   // deletes its own object again.
   EXPECT_EQ(global("$ssRemoves"), "SsSecondSsFirst");
   EXPECT_EQ(eval("return isObject(SsFirst) || isObject(SsSecond) || isObject(SsOwner);"), "0");
}

TEST_F(SimScriptTest, MemberDeletingItsSiblingsWhileItsGroupGoesLeavesTheRestToTheGroup)
{
   // The last member goes first and deletes both others: neither is
   // unregistered a second time, and the group ends with none left.
   eval("function SsSiblingDelete::onRemove(%this)"
        "{"
        "   $ssRemoves = $ssRemoves @ %this.getName();"
        "   if (isObject(SsFirstSibling)) SsFirstSibling.delete();"
        "   if (isObject(SsSecondSibling)) SsSecondSibling.delete();"
        "}"
        "$ssRemoves = \"\";"
        "new SimGroup(SsSiblings) {"
        "   new ScriptObject(SsFirstSibling) { class = SsSiblingDelete; };"
        "   new ScriptObject(SsSecondSibling) { class = SsSiblingDelete; };"
        "   new ScriptObject(SsThirdSibling) { class = SsSiblingDelete; };"
        "};");
   eval("SsSiblings.delete();");
   // The third sibling goes first, and its callback deletes the first. That one's callback in turn
   // deletes the second, before the third's callback goes on, which gives the order third, first,
   // second.
   EXPECT_EQ(global("$ssRemoves"), "SsThirdSiblingSsFirstSiblingSsSecondSibling");
   EXPECT_EQ(eval("return isObject(SsFirstSibling) || isObject(SsThirdSibling) || isObject(SsSiblings);"), "0");
}
