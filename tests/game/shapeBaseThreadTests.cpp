// Script threads of shape-based objects: the refusals of the script methods
// (a sequence the shape lacks, slots outside 0..3, a second play), a
// non-cyclic sequence calling "onEndSequence" once at each end, sequences
// past the shape or above 62, and the thread section of the ghost update.
#include "shapeBaseTestSupport.h"

#include "ts/tsThread.h"

#include <gtest/gtest.h>

namespace
{
   // Runs the script threads of one server object on a shape built with extra script sequences.
   // SetUp writes the shape, declares the datablock and its callback, makes the object and clears
   // its dirty mask, so a test reads back marks made by its own calls. The tests call the script
   // methods or their C++ counterparts, step time with ticks, and look at the return strings, the
   // slot's Thread record and the script variable that collects the callbacks. The ghost tests
   // pack the server object's update into a buffer and unpack it directly into a TestGhost.
   class ShapeBaseThreadTest : public ShapeBaseTestBase
   {
   protected:
      void SetUp() override
      {
         ShapeBaseTestBase::SetUp();
         shapeBaseShapes::Options options;
         options.withScriptSequences = true;
         data = dataBlock("ThreadData", "shapeFile = \"" + putShape("threads", options) + "\";");
         ASSERT_NE(data, nullptr);
         // The callback appends its slot to one string, so a single comparison shows how often it
         // ran, for which slot and in what order.
         eval("function ThreadData::onEndSequence(%db, %obj, %slot)"
              "{ $log = $log @ \"onEndSequence \" @ %slot @ \";\"; }");
         object = serverObject(data);
         // Without this the tests that expect a mask of 0 would also see bits set while the object
         // was being made.
         object->clearDirtyMask();
      }

      // Steps the server object without a move. A tick is 0.032 s, so 20 ticks make 0.64 s.
      void ticks(int count)
      {
         for (int i = 0; i < count; i++)
            object->processTick(nullptr);
      }

      ShapeBaseData *data = nullptr;
      ShapeBase *object = nullptr;
   };
}

TEST_F(ShapeBaseThreadTest, RefusalsMarkNothing)
{
   struct Case
   {
      const char *name;
      std::vector<const char *> args;
   };
   // The rows share one object and depend on one another's refusal: playThread on slot 0 without a
   // name is refused because "run" in the first row left no sequence there.
   const Case refused[] = {
      {"playThread", {"0", "run"}},      // no such sequence
      {"playThread", {"4", "wave"}},     // slot outside 0..3
      {"playThread", {"-1", "wave"}},
      {"playThread", {"0"}},             // no sequence yet
      {"stopThread", {"0"}},
      {"pauseThread", {"0"}},
      {"setThreadDir", {"0", "0"}},
      {"stopThread", {"7"}},
   };
   for (const Case &c : refused)
   {
      // The method name comes first and a blank entry second, so script arguments start at index
      // 2; {"4", "wave"} gives a count of 4.
      std::vector<const char *> argv = {c.name, ""};
      argv.insert(argv.end(), c.args.begin(), c.args.end());
      EXPECT_EQ(std::string(Con::execute(object, S32(argv.size()), argv.data())), "0")
         << c.name << " " << (c.args.empty() ? "" : c.args[0]);
   }
   EXPECT_EQ(object->getDirtyMask(), 0u);

   EXPECT_EQ(method(object, "playThread", {"0", "WAVE"}), "1") << "names without regard to case";
   // Equality with the bare bit shows that slot 0 alone was marked. Slot n has the bit ThreadBit
   // << n.
   EXPECT_EQ(object->getDirtyMask(), U32(ShapeBase::ThreadBit));
   EXPECT_EQ(method(object, "playThread", {"0"}), "0") << "already playing";
   EXPECT_EQ(method(object, "playThread", {"0", "wave"}), "1") << "the same sequence playing";
   EXPECT_EQ(method(object, "pauseThread", {"0"}), "1");
   EXPECT_EQ(method(object, "pauseThread", {"0"}), "0");
   // A pause keeps the slot's sequence, so playing without a name resumes it; the same call was
   // refused while the thread was already playing.
   EXPECT_EQ(method(object, "playThread", {"0"}), "1");
   EXPECT_EQ(method(object, "stopThread", {"0"}), "1");
   // Stopping rewinds to 0 but keeps the animation thread, which is why it can still be read here.
   EXPECT_EQ(object->getScriptThread(0).thread->getPos(), 0.0f);
   EXPECT_EQ(method(object, "setThreadDir", {"0", "1"}), "1") << "no change, still true";
}

TEST_F(ShapeBaseThreadTest, SequencesPastTheShapeOrAbove62AreRefused)
{
   // Indices 0 to 3 are valid, so 4 is the first one past the end.
   EXPECT_FALSE(object->setThreadSequence(1, 4)) << "the shape has four sequences";
   EXPECT_FALSE(object->setThreadSequence(1, 63));
   EXPECT_FALSE(object->setThreadSequence(1, -1));
   EXPECT_FALSE(object->setThreadSequence(4, 0));
   // The refused calls must leave the slot as it began, with -1 standing for no sequence.
   EXPECT_EQ(object->getScriptThread(1).sequence, -1);
   EXPECT_EQ(object->getDirtyMask(), 0u);
   EXPECT_TRUE(object->setThreadSequence(1, 3));
   EXPECT_EQ(object->getScriptThread(1).sequence, 3);
}

TEST_F(ShapeBaseThreadTest, ANonCyclicThreadCallsOnEndSequenceOnceAtEachEnd)
{
   ASSERT_EQ(method(object, "playThread", {"2", "wave"}), "1");
   // The end is passed on the sixteenth tick (0.512 s), which leaves four more ticks in which a
   // repeated callback would show.
   ticks(20);   // 0.64 s of a 0.5 s sequence
   EXPECT_EQ(log(), "onEndSequence 2;");
   // A reference into the object's slot, so the checks further down read its current values.
   const ShapeBase::Thread &thread = object->getScriptThread(2);
   EXPECT_TRUE(thread.atEnd);
   EXPECT_EQ(thread.thread->getPos(), 1.0f);
   EXPECT_EQ(thread.thread->timeScale, 0.0f) << "held at its end";
   ticks(20);
   EXPECT_EQ(log(), "onEndSequence 2;") << "once";

   // Turning the thread round clears atEnd, and that lets the callback run again when the other
   // end is reached.
   EXPECT_EQ(method(object, "setThreadDir", {"2", "0"}), "1");
   EXPECT_FALSE(thread.atEnd);
   ticks(20);
   EXPECT_EQ(log(), "onEndSequence 2;onEndSequence 2;") << "back at the start";
   EXPECT_EQ(thread.thread->getPos(), 0.0f);

   Con::setVariableString("log", "");
   ASSERT_EQ(method(object, "playThread", {"3", "spin"}), "1");
   ticks(100);
   EXPECT_EQ(log(), "") << "a cyclic sequence never ends";
}

TEST_F(ShapeBaseThreadTest, TheGhostPlaysWhatTheServerSends)
{
   GameConnection *connection = new GameConnection;
   connection->registerObject();
   Sim::getRootGroup()->addObject(connection);
   // The streams of this test share the buffer and each starts at bit 0, so an update has to be
   // unpacked before the next one is packed over it.
   U8 buffer[256] = {};

   // An initial update of an object without threads: one clear flag.
   BitStream quiet(buffer, sizeof(buffer));
   object->packUpdate(connection, 0xFFFFFFFF, &quiet);
   TestGhost *ghost = new TestGhost;
   ghost->setDataBlock(data);
   ASSERT_TRUE(ghost->registerObject());
   BitStream quietIn(buffer, sizeof(buffer));
   // The packet error outlives a single update, so it is emptied first; text found afterwards
   // comes from the unpacking.
   connection->setPacketError("%s", "");
   ghost->unpackUpdate(connection, &quietIn);
   EXPECT_STREQ(NetConnection::getPacketError(), "");
   // Equal positions show that the ghost read exactly the bits the server wrote; a difference
   // would shift whatever follows in a packet.
   EXPECT_EQ(quietIn.getBitPosition(), quiet.getBitPosition());

   object->setThreadSequence(1, 2);
   object->setThreadDir(1, false);
   BitStream out(buffer, sizeof(buffer));
   object->packUpdate(connection, 0xFFFFFFFF, &out);
   BitStream in(buffer, sizeof(buffer));
   ghost->unpackUpdate(connection, &in);
   EXPECT_STREQ(NetConnection::getPacketError(), "");
   EXPECT_EQ(in.getBitPosition(), out.getBitPosition());
   const ShapeBase::Thread &thread = ghost->getScriptThread(1);
   EXPECT_EQ(thread.sequence, 2);
   EXPECT_EQ(thread.state, U32(ShapeBase::Thread::Play));
   EXPECT_FALSE(thread.forward) << "the received flags are kept";
   ASSERT_NE(thread.thread, nullptr);
   EXPECT_EQ(thread.thread->timeScale, -1.0f);
   ghost->advanceTime(0.1f);
   EXPECT_EQ(ghost->getScriptThread(1).state, U32(ShapeBase::Thread::Play));

   object->pauseThread(1);
   BitStream paused(buffer, sizeof(buffer));
   // With the bit of slot 1 alone in the mask, this is a later, partial update rather than an
   // initial one.
   object->packUpdate(connection, ShapeBase::ThreadBit << 1, &paused);
   BitStream pausedIn(buffer, sizeof(buffer));
   ghost->unpackUpdate(connection, &pausedIn);
   EXPECT_EQ(thread.state, U32(ShapeBase::Thread::Pause));
   EXPECT_EQ(thread.thread->timeScale, 0.0f);
   ghost->deleteObject();
}

TEST_F(ShapeBaseThreadTest, ASequenceTheClientShapeLacksIsRefused)
{
   // The ghost's shape has only the two damage sequences.
   ShapeBaseData *plain = dataBlock("PlainData", "shapeFile = \"" + putShape("plain") + "\";");
   GameConnection *connection = new GameConnection;
   connection->registerObject();
   Sim::getRootGroup()->addObject(connection);
   // Sequence 3 is valid on the server's shape of four sequences but past the end of the ghost's
   // two.
   object->setThreadSequence(0, 3);
   U8 buffer[256] = {};
   BitStream out(buffer, sizeof(buffer));
   object->packUpdate(connection, ShapeBase::ThreadBit, &out);
   TestGhost *ghost = new TestGhost;
   ghost->setDataBlock(plain);
   ASSERT_TRUE(ghost->registerObject());
   BitStream in(buffer, sizeof(buffer));
   connection->setPacketError("%s", "");
   ghost->unpackUpdate(connection, &in);
   EXPECT_STREQ(NetConnection::getPacketError(), "Invalid packet from server.") << "no server sends it";
   // The refusal comes before the slot is changed: no sequence is stored and no animation thread
   // is made.
   EXPECT_EQ(ghost->getScriptThread(0).sequence, -1);
   EXPECT_EQ(ghost->getScriptThread(0).thread, nullptr);
   ghost->deleteObject();
}

TEST_F(ShapeBaseThreadTest, ANewDataBlockGivesThePlayingThreadsAnAnimationThreadAgain)
{
   // The same options give the second shape the same sequences, so index 2 is still valid after
   // the change.
   shapeBaseShapes::Options options;
   options.withScriptSequences = true;
   ShapeBaseData *other = dataBlock("OtherThreadData", "shapeFile = \"" + putShape("other", options) + "\";");
   object->setThreadSequence(0, 2);
   // Paused on purpose, to show that the change of datablock does not keep the pause.
   object->pauseThread(0);
   ASSERT_TRUE(object->setDataBlock(other));
   const ShapeBase::Thread &thread = object->getScriptThread(0);
   ASSERT_NE(thread.thread, nullptr);
   EXPECT_EQ(thread.thread->owner, object->getShapeInstance()) << "on the new instance";
   EXPECT_EQ(thread.sequence, 2);
   EXPECT_EQ(thread.state, U32(ShapeBase::Thread::Play)) << "it had an animation thread: playing forward again";
   EXPECT_EQ(thread.thread->timeScale, 1.0f);
}
