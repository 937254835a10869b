/*
 * Advances process lists by chosen numbers of milliseconds and checks which objects tick, in what
 * order and with which moves. Lists made with true are driven by advanceServerTime(), those made
 * with false by advanceClientTime(), and both work in steps of 32 ms. A RecordingObject notes its
 * ticks, interpolations and advances and adds its name to the fixture's shared log, so a test can
 * compare whole sequences. In the ticks a move's id stands for a tick that ran that move, and -1
 * for one without a move.
 */
#include "game/gameProcess.h"
#include "console/simTestFixture.h"
#include "gameTestObjects.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
   class ProcessListTest : public SimTest
   {
   protected:
      void SetUp() override
      {
         SimTest::SetUp();
         db = makeDataBlock();
      }
      // The server connection is a global pointer, so it is cleared before the sim that holds the
      // connection is torn down.
      void TearDown() override
      {
         NetConnection::setServerConnection(nullptr);
         SimTest::TearDown();
      }

      /// A server object moved into list.
      RecordingObject *objectIn(ProcessList &list, const char *name = "")
      {
         RecordingObject *object = makeObject(db, name);
         object->log = &log;
         list.addObject(object);
         return object;
      }

      /// The names in the list's order.
      static std::vector<std::string> order(ProcessList &list)
      {
         std::vector<std::string> names;
         for (GameBase *o = list.first(); o; o = ProcessList::next(o))
            names.push_back(static_cast<RecordingObject *>(o)->name);
         return names;
      }

      /// A connection with queued moves 0..count-1 as a server holds them.
      GameConnection *serverConnectionWith(U32 count)
      {
         GameConnection *connection = makeConnection();
         for (U32 i = 0; i < count; i++)
            connection->pushMove(NullMove);
         return connection;
      }

      /// A client's connection to its server with count moves queued.
      GameConnection *clientConnectionWith(U32 count)
      {
         GameConnection *connection = makeConnection();
         // Unlike a server's queue, this one keeps moves that have run until they are
         // acknowledged, which the backlog test builds on.
         connection->setIsConnectionToServer();
         for (U32 i = 0; i < count; i++)
            connection->pushMove(NullMove);
         NetConnection::setServerConnection(connection);
         return connection;
      }

      GameBaseData *db = nullptr;
      std::vector<std::string> log;
   };
}

// 31 ms complete no step, 1 more gives the first, and 100 more bring the total to 132, so three
// steps run up to 128 and 4 ms are left over. The client is put in gClientGroup for the credit
// step to find it.
TEST_F(ProcessListTest, ServerTicksOnlyOnWholeStepsAndGrantsCreditEvenWithoutTicks)
{
   ProcessList list(true);
   RecordingObject *object = objectIn(list);
   GameConnection *client = serverConnectionWith(5);
   Sim::gClientGroup->addObject(client);

   EXPECT_FALSE(list.advanceServerTime(31));
   EXPECT_EQ(list.getLastTick(), 0u);
   EXPECT_TRUE(object->ticks.empty());
   // No control object: the credit step empties the queue, even for 0 ticks.
   EXPECT_TRUE(client->getMoves().empty());

   client->pushMove(NullMove);
   EXPECT_TRUE(list.advanceServerTime(1));
   EXPECT_EQ(list.getLastTick(), 32u);
   EXPECT_EQ(list.getTotalTime(), 32u);
   EXPECT_EQ(object->ticks, std::vector<S64>({-1}));

   EXPECT_FALSE(list.advanceServerTime(0));
   EXPECT_TRUE(list.advanceServerTime(100));
   EXPECT_EQ(list.getLastTick(), 128u);
   EXPECT_EQ(object->ticks.size(), 4u);
   EXPECT_TRUE(client->getMoves().empty());
}

// A client runs the tick its time has entered and shows a state before it: at 1 ms tick 32 has run
// with 31 ms to go, hence 31/32. At 42 ms the tick is 64 with 22 to go. At 72 it is 96 with 24,
// but 22/32 was on show, so an interpolation to 0 comes first.
TEST_F(ProcessListTest, ClientRunsTheEnteredTickAtOnceAndInterpolatesBehindIt)
{
   ProcessList list(false);
   RecordingObject *object = objectIn(list);
   RecordingObject *still = objectIn(list);
   still->setTickEnabled(false);

   EXPECT_TRUE(list.advanceClientTime(1));
   EXPECT_EQ(list.getLastTick(), 32u);
   EXPECT_EQ(list.getLastDelta(), 31u);
   EXPECT_EQ(object->ticks.size(), 1u);
   EXPECT_EQ(object->interpolations, std::vector<F32>({31.0f / 32.0f}));

   EXPECT_FALSE(list.advanceClientTime(31));
   EXPECT_EQ(object->ticks.size(), 1u);
   EXPECT_EQ(object->interpolations, std::vector<F32>({31.0f / 32.0f, 0.0f}));
   EXPECT_EQ(object->advances, std::vector<F32>({0.001f, 0.031f}));

   // Disabled objects are neither ticked nor interpolated, but advance.
   EXPECT_TRUE(still->ticks.empty());
   EXPECT_TRUE(still->interpolations.empty());
   EXPECT_EQ(still->advances.size(), 2u);

   // From a shown state behind the tick, the next tick first goes back to 0.
   list.advanceClientTime(10);
   list.advanceClientTime(30);
   EXPECT_EQ(object->ticks.size(), 3u);
   const std::vector<F32> expected = {31.0f / 32.0f, 0.0f, 22.0f / 32.0f, 0.0f, 24.0f / 32.0f};
   EXPECT_EQ(object->interpolations, expected);
}

// Thirty unacknowledged moves make a backlog. Meanwhile 70 ms only move the times on, the tick to
// 96, the end of the step entered. With 29 left, 30 more ms reach 100, past 96, so one tick runs
// and its new move fills the queue to 30 again.
TEST_F(ProcessListTest, BackloggedClientOnlyKeepsTime)
{
   ProcessList list(false);
   RecordingObject *object = objectIn(list);
   GameConnection *server = clientConnectionWith(30);
   server->clearMoves(30);   // all run locally, none acknowledged
   ASSERT_TRUE(server->isBacklogged());

   EXPECT_FALSE(list.advanceClientTime(70));
   EXPECT_EQ(list.getLastTick(), 96u);
   EXPECT_EQ(list.getTotalTime(), 70u);
   EXPECT_TRUE(object->ticks.empty());
   EXPECT_TRUE(object->interpolations.empty());
   EXPECT_TRUE(object->advances.empty());
   EXPECT_EQ(server->getMoves().size(), 30u);

   // 29 waiting is no backlog: the step ticks and collects a move.
   server->applyMoveAck(1);
   EXPECT_FALSE(server->isBacklogged());
   EXPECT_TRUE(list.advanceClientTime(30));
   EXPECT_EQ(object->ticks.size(), 1u);
   EXPECT_EQ(server->getMoves().size(), 30u);
}

// The sort happens inside the advance and before its ticks, since the same step's log already has
// the new order. P waits for Q and Q for R, so R goes first; S waits for nothing and stays last.
TEST_F(ProcessListTest, ObjectsTickAfterWhatTheyProcessAfter)
{
   ProcessList list(true);
   RecordingObject *p = objectIn(list, "P");
   RecordingObject *q = objectIn(list, "Q");
   RecordingObject *r = objectIn(list, "R");
   RecordingObject *s = objectIn(list, "S");
   p->setProcessAfter(q);
   q->setProcessAfter(r);
   list.markDirty();
   list.advanceServerTime(32);
   EXPECT_EQ(order(list), std::vector<std::string>({"R", "Q", "P", "S"}));
   EXPECT_EQ(log, std::vector<std::string>({"R", "Q", "P", "S"}));
   EXPECT_FALSE(list.isDirty());

   // A target that is deleted leaves a null reference and a plain object.
   r->deleteObject();
   EXPECT_EQ(q->getProcessAfter(), nullptr);
   s->setProcessAfter(p);
   list.markDirty();
   log.clear();
   list.advanceServerTime(32);
   EXPECT_EQ(log, std::vector<std::string>({"Q", "P", "S"}));
}

// With P and Q forced after each other, P asks for Q first, Q finds P already under way and is
// placed, then P follows. The three-object cycle gets past setProcessAfter() because no two of
// them point at each other; there only the counts are tested.
TEST_F(ProcessListTest, CyclesEndAndEveryObjectIsPlacedOnce)
{
   ProcessList list(true);
   RecordingObject *p = objectIn(list, "P");
   RecordingObject *q = objectIn(list, "Q");
   RecordingObject *r = objectIn(list, "R");
   // setProcessAfter refuses to keep a two-cycle ...
   p->setProcessAfter(q);
   q->setProcessAfter(p);
   EXPECT_EQ(p->getProcessAfter(), nullptr);
   // ... but cycles can still be made by hand or through three objects.
   p->forceProcessAfter(q);
   q->forceProcessAfter(p);
   list.markDirty();
   list.advanceServerTime(32);
   EXPECT_EQ(order(list), std::vector<std::string>({"Q", "P", "R"}));

   p->forceProcessAfter(q);
   q->setProcessAfter(r);
   r->setProcessAfter(p);
   list.markDirty();
   log.clear();
   list.advanceServerTime(32);
   EXPECT_EQ(log.size(), 3u);
   EXPECT_EQ(order(list).size(), 3u);
}

// An object that joins during a step waits for the next one: "new" is in the ring after A's tick
// but is not ticked until the second advance. C, deleted before its turn, is never ticked.
TEST_F(ProcessListTest, ObjectsMadeOrDeletedDuringATickKeepTheRingWhole)
{
   ProcessList list(true);
   RecordingObject *a = objectIn(list, "A");
   RecordingObject *b = objectIn(list, "B");
   RecordingObject *c = objectIn(list, "C");
   RecordingObject *made = nullptr;
   a->onTick = [&](RecordingObject *) {
      if (!made)
      {
         made = objectIn(list, "new");
      }
   };
   // B deletes itself and C, which is still waiting for its turn.
   b->onTick = [&](RecordingObject *self) {
      c->deleteObject();
      self->deleteObject();
   };
   list.advanceServerTime(32);
   EXPECT_EQ(log, std::vector<std::string>({"A", "B"}));
   EXPECT_EQ(order(list), std::vector<std::string>({"A", "new"}));
   log.clear();
   list.advanceServerTime(32);
   EXPECT_EQ(log, std::vector<std::string>({"A", "new"}));
}

// Three queued moves give three ticks in one 32 ms step, although ticking is disabled. With an
// empty queue there is not even a tick without a move.
TEST_F(ProcessListTest, ControlledObjectsRunOneTickPerMoveWhateverTickEnabledSays)
{
   ProcessList list(true);
   RecordingObject *controlled = objectIn(list, "C");
   controlled->setTickEnabled(false);
   GameConnection *client = serverConnectionWith(3);
   client->setControlObject(controlled);
   Sim::gClientGroup->addObject(client);

   list.advanceServerTime(32);
   EXPECT_EQ(controlled->ticks, std::vector<S64>({0, 1, 2}));
   EXPECT_TRUE(client->getMoves().empty());
   // No moves: no tick at all for a controlled object.
   list.advanceServerTime(32);
   EXPECT_EQ(controlled->ticks.size(), 3u);
}

// The controlling client has to be checked again after each move. Control passes to the second
// client during move 1, so moves 2 to 4 stay queued with the first.
TEST_F(ProcessListTest, ClientChangedInsideATickStopsItsMoves)
{
   ProcessList list(true);
   RecordingObject *controlled = objectIn(list, "C");
   GameConnection *first = serverConnectionWith(5);
   GameConnection *second = serverConnectionWith(0);
   first->setControlObject(controlled);
   controlled->onTick = [&](RecordingObject *self) {
      if (self->ticks.size() == 2)
         second->setControlObject(self);
   };
   list.advanceServerTime(32);
   EXPECT_EQ(controlled->ticks, std::vector<S64>({0, 1}));
   EXPECT_EQ(first->getControlObject(), nullptr);
   EXPECT_EQ(second->getControlObject(), controlled);
   // Only the two moves run were cleared from the first client's queue.
   EXPECT_EQ(first->getMoves().size(), 3u);
   EXPECT_EQ(first->getMoves()[0].id, 2u);
}

// The move being run still leaves the queue when its object is deleted, so 4 of 5 remain, and D
// ticks as usual. Later the connection is deleted while E runs the first of those 4, and E gets no
// further tick.
TEST_F(ProcessListTest, ObjectOrConnectionDeletedInsideATickIsLeftAlone)
{
   ProcessList list(true);
   RecordingObject *controlled = objectIn(list, "C");
   RecordingObject *after = objectIn(list, "D");
   GameConnection *client = serverConnectionWith(5);
   client->setControlObject(controlled);
   controlled->onTick = [](RecordingObject *self) { self->deleteObject(); };
   list.advanceServerTime(32);
   EXPECT_EQ(log, std::vector<std::string>({"C", "D"}));
   EXPECT_EQ(client->getControlObject(), nullptr);
   EXPECT_EQ(client->getMoves().size(), 4u);

   RecordingObject *again = objectIn(list, "E");
   client->setControlObject(again);
   again->onTick = [client](RecordingObject *) { client->deleteObject(); };
   log.clear();
   list.advanceServerTime(32);
   EXPECT_EQ(again->ticks.size(), 1u);
   EXPECT_EQ(again->getControllingClient(), nullptr);
   EXPECT_EQ(log, std::vector<std::string>({"D", "E"}));
   (void)after;
}

// The pushed move has id 1 and runs at 6 ms, still inside the step that ends at 32, so the control
// object alone is ticked and O stays at one tick.
TEST_F(ProcessListTest, ClientRunsWaitingMovesBetweenTicksOnItsControlObject)
{
   ProcessList list(false);
   RecordingObject *controlled = objectIn(list, "C");
   RecordingObject *other = objectIn(list, "O");
   GameConnection *server = clientConnectionWith(0);
   server->setControlObject(controlled);

   // The tick collects a move and the control object runs it at once.
   list.advanceClientTime(1);
   EXPECT_EQ(controlled->ticks, std::vector<S64>({0}));
   EXPECT_EQ(other->ticks, std::vector<S64>({-1}));
   EXPECT_EQ(server->getRunMoveId(), 1u);

   // A move that arrives between ticks (a correction re-runs from the
   // acknowledged one) runs without a tick.
   server->pushMove(NullMove);
   list.advanceClientTime(5);
   EXPECT_EQ(controlled->ticks, std::vector<S64>({0, 1}));
   EXPECT_EQ(other->ticks.size(), 1u);
   EXPECT_FALSE(server->areMovesPending());
   // It first went back to the last ticked state.
   EXPECT_EQ(controlled->interpolations.front(), 31.0f / 32.0f);
   EXPECT_EQ(controlled->interpolations[1], 0.0f);
}
