// The simulation manager: start-up objects, lookup by text, the name table,
// the timed event queue, "schedule" and calls from another thread.
#include "simTestFixture.h"
#include "console/simObjectTables.h"
#include "platform/platformTime.h"
#include "platform/thread.h"

#include <atomic>
#include <string>
#include <vector>

namespace
{
   // One entry for each event run, as name@time, in running order.
   std::vector<std::string> gRan;

   // An event that records its name when it runs, and may post another.
   class RecordEvent : public SimEvent
   {
   public:
      // chainedTime is an absolute simulation time, not a delay. A null chainedName means that
      // nothing is chained. That name is kept as a pointer, so it must outlive the event; the
      // tests pass literals.
      RecordEvent(const char *name, SimTime chainedTime = 0, const char *chainedName = nullptr)
         : mName(name), mChainedTime(chainedTime), mChainedName(chainedName)
      {
      }
      void process(SimObject *object) override
      {
         // While an event runs, the current time is the event's own time and not the target of the
         // advance: an event for 50 records @50 even when the advance goes to 99.
         gRan.push_back(mName + "@" + std::to_string(Sim::getCurrentTime()));
         if (mChainedName)
            Sim::postEvent(object, new RecordEvent(mChainedName), mChainedTime);
      }

   private:
      std::string mName;
      SimTime mChainedTime;
      const char *mChainedName;
   };

   S32 gScheduledCalls = 0;
   std::string gScheduledArgs;

   // Needs at least the function name; the maximum of 0 leaves the number of arguments open.
   // argv[0] is the name, so recording starts at 1, and each argument ends in a semicolon to keep
   // the boundaries visible.
   ConsoleFunction(simTestRecordCall, void, 1, 0, "simTestRecordCall(...)")
   {
      gScheduledCalls++;
      gScheduledArgs.clear();
      for (S32 i = 1; i < argc; i++)
         gScheduledArgs += std::string(argv[i]) + ";";
   }

   ConsoleFunction(simTestMainThreadAnswer, const char *, 2, 2, "simTestMainThreadAnswer(text)")
   {
      // Static because the returned pointer is read after the function has ended; a local string
      // would be gone by then.
      static std::string answer;
      answer = std::string("main:") + argv[1] + (Con::isMainThread() ? ":yes" : ":no");
      return answer.c_str();
   }

   // For a method, argv[1] is the object's id, so the record starts with it, followed by the
   // script's own arguments.
   ConsoleMethod(SimObject, simTestRecordMethod, void, 2, 0, "obj.simTestRecordMethod(...)")
   {
      gScheduledCalls++;
      gScheduledArgs.clear();
      for (S32 i = 1; i < argc; i++)
         gScheduledArgs += std::string(argv[i]) + ";";
      (void)object;
   }

   // Clears the three records after the base set-up, so each test counts only its own calls and
   // events.
   class SimManagerTest : public SimTest
   {
   protected:
      void SetUp() override
      {
         SimTest::SetUp();
         gRan.clear();
         gScheduledCalls = 0;
         gScheduledArgs.clear();
      }
   };
}

TEST_F(SimManagerTest, StartupSetsTakeTheirIdsInOrder)
{
   struct Expected
   {
      const char *name;
      SimObjectId id;
      const char *className;
   };
   // The order of the rows matters as much as the ids: row i must also be member i of the root
   // group. The ids run without a gap from 1027, directly after the last datablock id.
   const Expected startup[] = {
      { "ActiveActionMapSet", 1027, "SimSet" },        { "GhostAlwaysSet", 1028, "SimSet" },
      { "LightSet", 1029, "SimSet" },                  { "WayPointSet", 1030, "SimSet" },
      { "fxReplicatorSet", 1031, "SimSet" },           { "fxFoliageSet", 1032, "SimSet" },
      { "ActionMapGroup", 1033, "SimGroup" },          { "ClientGroup", 1034, "SimGroup" },
      { "GuiGroup", 1035, "SimGroup" },                { "ScriptClassGroup", 1036, "SimGroup" },
      { "GuiDataGroup", 1037, "SimGroup" },            { "TCPGroup", 1038, "SimGroup" },
      { "ClientConnectionGroup", 1039, "SimGroup" },   { "ChunkFileGroup", 1040, "SimGroup" },
      { "DataBlockGroup", 1041, "SimGroup" },          { "qnMissionLightingFilterSet", 1042, "SimSet" },
   };
   SimGroup *root = Sim::getRootGroup();
   ASSERT_NE(root, nullptr);
   // The root group's id is the highest 32-bit value, outside the sequence, so it uses up none of
   // the counted ids.
   EXPECT_EQ(root->getId(), 0xFFFFFFFFu);
   EXPECT_STREQ(root->getName(), "RootGroup");
   ASSERT_EQ(root->size(), 16u);
   for (U32 i = 0; i < 16; i++)
   {
      SimObject *object = Sim::findObject(startup[i].name);
      ASSERT_NE(object, nullptr) << startup[i].name;
      EXPECT_EQ(object->getId(), startup[i].id) << startup[i].name;
      EXPECT_STREQ(object->getClassName(), startup[i].className) << startup[i].name;
      EXPECT_EQ(root->at(i), object);
      EXPECT_EQ(object->getGroup(), root);
   }
   EXPECT_EQ(Sim::findObject("DataBlockGroup"), Sim::getDataBlockGroup());
   EXPECT_EQ(Sim::findObject("ScriptClassGroup"), Sim::gScriptClassGroup);
   // 16 objects from 1027 on take the ids up to 1042, which leaves 1043 for the first object made
   // later.
   EXPECT_EQ(Sim::getNextObjectId(), 1043u);
}

TEST_F(SimManagerTest, FindObjectByText)
{
   SimObject *player = registered<SimObject>("FindPlayerData");
   // Gives the path cases a member to find below the group, whether the group is written as a
   // name, as an id or after a leading slash.
   Sim::getDataBlockGroup()->addObject(player);
   struct Case
   {
      const char *text;
      SimObject *expected;
   };
   // Text that starts with digits is read as an id up to the first other character, so 0001027 and
   // 1027abc both mean 1027. A number too large for 32 bits ends at the maximum, 4294967295, which
   // is the root group's id. A leading slash searches the members of the root group, so the root
   // itself is not found that way. An empty component, as in 1041/, finds nothing.
   const Case cases[] = {
      { "1027", Sim::gActiveActionMapSet },
      { "ActiveActionMapSet", Sim::gActiveActionMapSet },
      { "activeactionmapset", Sim::gActiveActionMapSet },
      { "ActiveActionMapSet/x", nullptr },
      { "RootGroup", Sim::getRootGroup() },
      { "/RootGroup", nullptr },
      { "/DataBlockGroup", Sim::getDataBlockGroup() },
      { "/DataBlockGroup/FindPlayerData", player },
      { "1041/FindPlayerData", player },
      { "DataBlockGroup/FindPlayerData", player },
      { "4294967295", Sim::getRootGroup() },
      { "99999999999999999999999", Sim::getRootGroup() },
      { "0001027", Sim::gActiveActionMapSet },
      { "1027abc", Sim::gActiveActionMapSet },
      { "1041/", nullptr },
      { "99999", nullptr },
      { "NeverInternedObjectName987", nullptr },
      { "", nullptr },
   };
   for (const Case &c : cases)
      EXPECT_EQ(Sim::findObject(c.text), c.expected) << c.text;
   // The cast makes the null a text pointer, so the call can only mean the lookup by text.
   EXPECT_EQ(Sim::findObject(static_cast<const char *>(nullptr)), nullptr);
}

TEST_F(SimManagerTest, NameToIdAndIsObject)
{
   // The root group's id 0xFFFFFFFF read as a signed number is -1, the same answer as for an
   // unknown name. A script can't tell the two apart by this result.
   EXPECT_EQ(call({ "nameToID", "RootGroup" }), "-1");
   EXPECT_EQ(call({ "nameToID", "NoObjectOfThisName" }), "-1");
   EXPECT_EQ(call({ "nameToID", "GuiGroup" }), "1035");
   EXPECT_EQ(call({ "isObject", "0" }), "0");
   EXPECT_EQ(call({ "isObject", "" }), "0");
   EXPECT_EQ(call({ "isObject", "GuiGroup" }), "1");
   EXPECT_EQ(call({ "isObject", "1035" }), "1");
}

// A name of 400 characters works alone and as the last component, but not in front of a slash,
// even though the member really is in the group. The lookup with a leading slash fails first only
// because the group isn't in the root group yet; once added, it is found.
TEST_F(SimManagerTest, LongNamesAreFoundAloneAndRefusedAsPathComponents)
{
   std::string name(400, 'L');
   SimGroup *group = registered<SimGroup>(name.c_str());
   SimObject *member = registered<SimObject>("LongNameMember");
   group->addObject(member);
   EXPECT_EQ(Sim::findObject(name.c_str()), group);
   EXPECT_EQ(Sim::findObject((name + "/LongNameMember").c_str()), nullptr);
   EXPECT_EQ(Sim::findObject(("/" + name).c_str()), nullptr);
   Sim::getRootGroup()->addObject(group);
   EXPECT_EQ(Sim::findObject(("/" + name).c_str()), group);
   group->deleteObject();
}

TEST_F(SimManagerTest, DottedVariableNamesReadObjectFields)
{
   SimObject *owner = registered<SimObject>("PathOwner");
   SimObject *target = registered<SimObject>("PathTarget");
   owner->setDataField(StringTable->insert("position"), nullptr, "1 2 3");
   owner->setDataField(StringTable->insert("target"), nullptr, "PathTarget");
   target->setDataField(StringTable->insert("label"), nullptr, "found");
   EXPECT_STREQ(Con::getVariableString("PathOwner.position"), "1 2 3");
   // Resolved step by step: the field target holds the text PathTarget, which is looked up as an
   // object, and label is then read from that one. A missing object or field on the way gives an
   // empty string.
   EXPECT_STREQ(Con::getVariableString("PathOwner.target.label"), "found");
   EXPECT_STREQ(Con::getVariableString("PathOwner.missing.label"), "");
   EXPECT_STREQ(Con::getVariableString("NoSuchPathOwner.position"), "");
   // Built-in fields can be read by the same path as the dynamic ones set above.
   EXPECT_STREQ(Con::getVariableString("PathOwner.canSaveDynamicFields"), "1");
   owner->deleteObject();
   target->deleteObject();
}

TEST_F(SimManagerTest, LastOfEqualNamesIsFound)
{
   SimObject *first = registered<SimObject>("TwinName");
   SimObject *second = registered<SimObject>("TwinName");
   // The newer object hides the older one of the same name. Deleting it must take only its own
   // entry out of the table, so that the first is found again.
   EXPECT_EQ(Sim::findObject("TwinName"), second);
   second->deleteObject();
   EXPECT_EQ(Sim::findObject("TwinName"), first);
   first->deleteObject();
}

TEST_F(SimManagerTest, NameTableGrowsPastItsBucketCount)
{
   // A table of the test's own. The objects are named but never registered, so no other object
   // counts towards its growth.
   SimObjectNameTable table(true);
   EXPECT_EQ(table.getBucketCount(), 29);
   std::vector<SimObject *> objects;
   for (int i = 0; i < 60; i++)
   {
      SimObject *object = new SimObject;
      object->assignName(("GrowName" + std::to_string(i)).c_str());
      objects.push_back(object);
      table.insert(object);
      // The 30th object grows 29 buckets to 59, the 60th 59 to 119.
      S32 expected = i < 29 ? 29 : (i < 59 ? 59 : 119);
      EXPECT_EQ(table.getBucketCount(), expected) << "object " << i + 1;
   }
   EXPECT_EQ(table.getBucketCount(), 119);
   EXPECT_EQ(table.getEntryCount(), 60);
   // Growing moves the entries to new buckets, so each object is looked up again after both
   // growths.
   for (SimObject *object : objects)
      EXPECT_EQ(table.find(object->getName()), object);
   for (SimObject *object : objects)
   {
      table.remove(object);
      // The chain link is a member of the object itself, so a removal is complete only once the
      // link holds the unlinked marker again.
      EXPECT_EQ(object->mNextGlobalName, SimObject::UnlinkedName);
      delete object;
   }
   EXPECT_EQ(table.getEntryCount(), 0);
}

TEST_F(SimManagerTest, EventsRunInTimeThenPostingOrder)
{
   SimObject *target = registered<SimObject>();
   U32 first = Sim::postEvent(target, new RecordEvent("a"), 100);
   U32 second = Sim::postEvent(target, new RecordEvent("b"), 100);
   Sim::postEvent(target, new RecordEvent("c"), 50);
   Sim::postEvent(target, new RecordEvent("d"), 100);
   EXPECT_EQ(second, first + 1);
   // Stops one step short of 100. Only c runs, though it was posted third, and the clock still
   // goes on to 99 rather than staying at the event's 50.
   Sim::advanceToTime(99);
   EXPECT_EQ(gRan, std::vector<std::string>({ "c@50" }));
   EXPECT_EQ(Sim::getCurrentTime(), 99u);
   Sim::advanceToTime(100);
   EXPECT_EQ(gRan, std::vector<std::string>({ "c@50", "a@100", "b@100", "d@100" }));
   target->deleteObject();
}

// A refused post answers 0 and uses up no number, so the next one gets 1. This also relies on the
// set-up leaving a fresh simulation in which nothing has been posted.
TEST_F(SimManagerTest, SequenceNumbersStartAtOneAndNullDestinationIsRefused)
{
   EXPECT_EQ(Sim::postEvent(nullptr, new RecordEvent("none"), 10), 0u);
   EXPECT_EQ(Sim::postEvent(Sim::getRootGroup(), new RecordEvent("first"), 10), 1u);
   Sim::advanceTime(10);
   EXPECT_EQ(gRan, std::vector<std::string>({ "first@10" }));
}

TEST_F(SimManagerTest, EventsPostedByAnEventRunInTheSameAdvance)
{
   SimObject *target = registered<SimObject>();
   Sim::postEvent(target, new RecordEvent("outer", 30, "inner"), 20);
   Sim::postEvent(target, new RecordEvent("late"), 40);
   // outer runs at 20 and posts inner for 30, which is still within the target of 35, so it runs
   // in the same advance. late, at 40, stays queued until its object is deleted.
   Sim::advanceToTime(35);
   EXPECT_EQ(gRan, std::vector<std::string>({ "outer@20", "inner@30" }));
   EXPECT_EQ(Sim::getCurrentTime(), 35u);
   EXPECT_EQ(Sim::getTargetTime(), 35u);
   target->deleteObject();
}

// Three events share one time, so only the cancel and the deletion decide which of them runs.
// Deleting the destination must remove its event at once, not merely skip it when its time comes.
TEST_F(SimManagerTest, CancelledAndOrphanedEventsNeverRun)
{
   SimObject *target = registered<SimObject>();
   SimObject *doomed = registered<SimObject>();
   U32 cancelled = Sim::postEvent(target, new RecordEvent("cancelled"), 10);
   U32 kept = Sim::postEvent(target, new RecordEvent("kept"), 10);
   U32 orphan = Sim::postEvent(doomed, new RecordEvent("orphan"), 10);
   EXPECT_TRUE(Sim::isEventPending(cancelled));
   call({ "cancel", std::to_string(cancelled).c_str() });
   EXPECT_FALSE(Sim::isEventPending(cancelled));
   doomed->deleteObject();
   EXPECT_FALSE(Sim::isEventPending(orphan));
   EXPECT_TRUE(Sim::isEventPending(kept));
   Sim::advanceTime(10);
   EXPECT_EQ(gRan, std::vector<std::string>({ "kept@10" }));
   target->deleteObject();
}

TEST_F(SimManagerTest, DeletionCancelsEveryEventLeftAfterRunsCancelsAndChains)
{
   // The object's events leave the queue in every way (run, cancelled,
   // chained from a run) before it is deleted; whatever is still queued for
   // it then must never run, while another object's events are untouched.
   SimObject *doomed = registered<SimObject>();
   SimObject *other = registered<SimObject>();
   Sim::postEvent(doomed, new RecordEvent("first", 30, "chained"), 5);
   U32 cancelled = Sim::postEvent(doomed, new RecordEvent("cancelled"), 6);
   U32 late = Sim::postEvent(doomed, new RecordEvent("late"), 50);
   U32 second = Sim::postEvent(doomed, new RecordEvent("second"), 50);
   U32 survivor = Sim::postEvent(other, new RecordEvent("survivor"), 50);
   Sim::cancelEvent(cancelled);
   Sim::cancelEvent(second);
   // Brings the time to 10: first runs at 5 and posts chained for 30. The doomed object then has
   // two events left, late and chained.
   Sim::advanceTime(10);
   EXPECT_EQ(gRan, std::vector<std::string>({ "first@5" }));
   doomed->deleteObject();
   EXPECT_FALSE(Sim::isEventPending(late));
   EXPECT_TRUE(Sim::isEventPending(survivor));
   // Goes to 110, past every time used so far. A chained event left behind would show up here as
   // chained@30, before the survivor.
   Sim::advanceTime(100);
   EXPECT_EQ(gRan, std::vector<std::string>({ "first@5", "survivor@50" }));

   // An object whose events all ran is deleted with an empty count, and a
   // new event for another object still runs.
   Sim::postEvent(other, new RecordEvent("again"), 120);
   SimObject *quiet = registered<SimObject>();
   Sim::postEvent(quiet, new RecordEvent("quiet"), 115);
   // Goes from 110 to 130, so quiet runs at 115 and again at 120, although again was posted first.
   Sim::advanceTime(20);
   quiet->deleteObject();
   EXPECT_EQ(gRan, std::vector<std::string>({ "first@5", "survivor@50", "quiet@115", "again@120" }));
   other->deleteObject();
}

TEST_F(SimManagerTest, EventQueriesOfPendingAndUnknownEvents)
{
   Sim::advanceToTime(1000);
   // Posted at 1000 for 1500 and queried at 1200: 300 remain, the whole duration is 500, and 200
   // have passed.
   U32 event = Sim::postEvent(Sim::getRootGroup(), new RecordEvent("x"), 1500);
   Sim::advanceToTime(1200);
   std::string id = std::to_string(event);
   EXPECT_EQ(call({ "isEventPending", id.c_str() }), "1");
   EXPECT_EQ(call({ "getEventTimeLeft", id.c_str() }), "300");
   EXPECT_EQ(call({ "getScheduleDuration", id.c_str() }), "500");
   EXPECT_EQ(call({ "getTimeSinceStart", id.c_str() }), "200");

   // Cancelling an unknown event must do no harm. The time queries answer 0 for it, which a real
   // event can give too, so only isEventPending tells whether it exists.
   call({ "cancel", "424242" });
   EXPECT_EQ(call({ "isEventPending", "424242" }), "0");
   EXPECT_EQ(call({ "getEventTimeLeft", "424242" }), "0");
   EXPECT_EQ(call({ "getScheduleDuration", "424242" }), "0");
   EXPECT_EQ(call({ "getTimeSinceStart", "424242" }), "0");
}

TEST_F(SimManagerTest, ScheduleCallsAFunctionWithItsArguments)
{
   // The delay loses its fraction, so 25.9 becomes 25: nothing has run at 24, and the call comes
   // at 25. The second argument, 0, means that no object is tied to the event.
   std::string event = call({ "schedule", "25.9", "0", "simTestRecordCall", "one", "two" });
   EXPECT_EQ(event, "1");
   EXPECT_EQ(Sim::getEventTimeLeft(1), 25);
   Sim::advanceTime(24);
   EXPECT_EQ(gScheduledCalls, 0);
   Sim::advanceTime(1);
   EXPECT_EQ(gScheduledCalls, 1);
   EXPECT_EQ(gScheduledArgs, "one;two;");
}

TEST_F(SimManagerTest, ScheduleReferenceObjectTiesTheEventToIt)
{
   // A name that finds no object refuses the schedule and answers 0. 0abc is read as the number 0,
   // meaning no reference, so it is accepted and gets event 1.
   EXPECT_EQ(call({ "schedule", "10", "NoSuchReference", "simTestRecordCall" }), "0");
   EXPECT_EQ(call({ "schedule", "10", "0abc", "simTestRecordCall" }), "1");

   SimObject *reference = registered<SimObject>("ScheduleReference");
   std::string event = call({ "schedule", "10", "ScheduleReference", "simTestRecordCall" });
   EXPECT_TRUE(Sim::isEventPending(U32(std::stoi(event))));
   reference->deleteObject();
   EXPECT_FALSE(Sim::isEventPending(U32(std::stoi(event))));
   Sim::advanceTime(10);
   // The one call comes from the event without a reference; the one tied to the deleted object is
   // gone.
   EXPECT_EQ(gScheduledCalls, 1);
}

TEST_F(SimManagerTest, ObjectScheduleCallsTheMethodWithTheObjectFirst)
{
   SimObject *object = registered<SimObject>();
   std::string event = method(object, "schedule", { "5", "simTestRecordMethod", "arg" });
   EXPECT_NE(event, "0");
   Sim::advanceTime(5);
   EXPECT_EQ(gScheduledCalls, 1);
   EXPECT_EQ(gScheduledArgs, idText(object) + ";arg;");

   // Scheduled again only to be dropped: deleting the object removes the event, so the count stays
   // at 1.
   method(object, "schedule", { "5", "simTestRecordMethod" });
   object->deleteObject();
   Sim::advanceTime(5);
   EXPECT_EQ(gScheduledCalls, 1);
}

namespace
{
   // Shared between the worker and the main thread. Only done is atomic; result is written before
   // it, so the main thread may read result only after it has seen done set.
   struct WorkerCall
   {
      std::string result;
      std::atomic<bool> done{ false };
   };

   // The arguments live on this thread's stack. That is enough because executeCommand returns only
   // when the call has been answered or the simulation has shut down.
   void callFromWorker(void *argument)
   {
      WorkerCall *call = static_cast<WorkerCall *>(argument);
      const char *argv[] = { "simTestMainThreadAnswer", "worker" };
      call->result = Con::executeCommand(2, argv);
      call->done = true;
   }
}

TEST_F(SimManagerTest, ExecuteCommandFromAnotherThreadRunsOnTheMainThread)
{
   WorkerCall work;
   // Declared after work and therefore destroyed before it, so the thread object never outlives
   // the record it was given.
   Thread worker(callFromWorker, &work, true);
   // The call waits for the main thread's next advance of the simulation.
   for (int i = 0; i < 2000 && !Sim::isEventPending(1); i++)
      Platform::sleep(1);
   // The waiting call appears in the queue as event 1, the first number given out. The wait before
   // this is limited to 2000 sleeps of 1 ms, so a call that never arrives fails the test instead
   // of hanging it.
   ASSERT_TRUE(Sim::isEventPending(1));
   EXPECT_FALSE(work.done);
   Sim::advanceTime(1);
   // The answer is ready after the advance, but the worker still has to wake up and set done, so
   // this waits for it.
   for (int i = 0; i < 2000 && !work.done; i++)
      Platform::sleep(1);
   ASSERT_TRUE(work.done);
   EXPECT_EQ(work.result, "main:worker:yes");
}

TEST_F(SimManagerTest, WaitingThreadIsReleasedWhenTheSimulationShutsDown)
{
   WorkerCall work;
   Thread *worker = new Thread(callFromWorker, &work, true);
   for (int i = 0; i < 2000 && !Sim::isEventPending(1); i++)
      Platform::sleep(1);
   ASSERT_TRUE(Sim::isEventPending(1));
   // Shutting down must release the waiting call with an empty result. Otherwise the worker would
   // wait for an advance that never comes.
   Sim::shutdown();
   delete worker;
   EXPECT_TRUE(work.done);
   EXPECT_EQ(work.result, "");
   // Starts the simulation again, so that the test doesn't end with it shut down.
   Sim::init();
}

TEST_F(SimManagerTest, StartupObjectsOutliveScriptDeletesUntilShutDown)
{
   const char *const names[] = { "RootGroup", "DataBlockGroup", "ScriptClassGroup", "qnMissionLightingFilterSet" };
   for (const char *name : names)
   {
      SimObject *object = Sim::findObject(name);
      ASSERT_NE(object, nullptr) << name;
      // A script delete of a start-up object must have no effect. The ordinary object deleted at
      // the end shows that the same method does work on others.
      method(object, "delete");
      EXPECT_EQ(Sim::findObject(name), object) << name;
   }
   EXPECT_EQ(Sim::getRootGroup()->size(), 16u);
   SimObject *ordinary = registered<SimObject>("OrdinaryObject");
   method(ordinary, "delete");
   EXPECT_EQ(Sim::findObject("OrdinaryObject"), nullptr);
}
