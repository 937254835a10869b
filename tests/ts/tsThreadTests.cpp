// Threads on a shape instance: keyframe selection, advancing and wrapping,
// triggers, and the node transforms and object states that the threads'
// keys give, on shapes made by the test writer.
#include "threadTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
   using namespace shapeWriter;
   using namespace threadTest;

   // Sequences, by index.
   enum
   {
      Turn,     // non-cyclic, 2 keys, 2 s: arm turns a quarter about z, moves x 1 -> 3
      Hold,     // priority 5, 1 key: arm turned back a quarter
      Blink,    // non-cyclic, 2 keys: box visibility 0 -> 1, glass 0.4 -> 0.6
      Triggers, // cyclic, path, 2 keys: triggers at 0.1 and 0.95
      Reverse,  // non-cyclic, path: a trigger at 0.5 that inverts when played backward
      Still,    // 0 s long
      Fleeting, // cyclic and far too short: one second is an infinite step
      SequenceCount
   };

   // Root (translated up 5) with an arm (default x 1, y 2); a box and a glass
   // object on the arm; one detail.
   Shape animatedShape()
   {
      Shape shape;
      shape.names = {"root", "arm", "box", "glass", "detail2", "turn", "hold", "blink", "triggers", "reverse",
                     "still", "fleeting"};
      Node root;
      root.translation = {0, 0, 5};
      Node arm;
      arm.name = 1;
      arm.parent = 0;
      arm.translation = {1, 2, 0};
      shape.nodes = {root, arm};
      Object box;
      box.name = 2;
      box.node = 1;
      Object glass;
      glass.name = 3;
      glass.node = 1;
      shape.objects = {box, glass};
      SubShape sub;
      sub.nodeCount = 2;
      sub.objectCount = 2;
      shape.subShapes = {sub};
      ObjectState half;
      half.visibility = 0.5f;
      shape.objectStates = {ObjectState(), half};
      Detail detail;
      detail.name = 4;
      detail.size = 2.0f;
      shape.details = {detail};

      Sequence turn;
      turn.name = 5;
      turn.keyframeCount = 2;
      turn.duration = 2.0f;
      turn.rotationNodes = {1};
      turn.rotations = {kIdentity, kQuarterTurn};
      turn.translationNodes = {1};
      turn.translations = {{1, 0, 0}, {3, 0, 0}};

      Sequence hold;
      hold.name = 6;
      hold.priority = 5;
      hold.rotationNodes = {1};
      hold.rotations = {{0, 0, -23170, 23170}};

      Sequence blink;
      blink.name = 7;
      blink.keyframeCount = 2;
      blink.visibilityObjects = {0, 1};
      ObjectState off, on, low, high;
      off.visibility = 0.0f;
      on.visibility = 1.0f;
      low.visibility = 0.4f;
      high.visibility = 0.6f;
      blink.objectStates = {off, on, low, high};

      Sequence triggers;
      triggers.name = 8;
      triggers.flags = 0x10 | 0x20;
      triggers.keyframeCount = 2;
      triggers.triggers = {Trigger{0x80000001u, 0.1f}, Trigger{0x80000002u, 0.95f}};

      Sequence reverse;
      reverse.name = 9;
      reverse.flags = 0x20;
      reverse.keyframeCount = 2;
      reverse.triggers = {Trigger{0x80000004u | 0x40000000u, 0.5f}, Trigger{0x80000008u, 0.5f}};

      Sequence still;
      still.name = 10;
      still.duration = 0.0f;

      Sequence fleeting;
      fleeting.name = 11;
      fleeting.flags = 0x10;
      fleeting.keyframeCount = 2;
      fleeting.duration = 1e-40f;

      shape.sequences = {turn, hold, blink, triggers, reverse, still, fleeting};
      return shape;
   }

   class ThreadTest : public ShapeInstanceTest
   {
   protected:
      void SetUp() override { ASSERT_NO_FATAL_FAILURE(loadShape(animatedShape(), SequenceCount)); }

      // The arm's world transform after animating the level.
      MatrixF arm()
      {
         instance->animate();
         return instance->nodeTransforms[1];
      }
   };
}

TEST(ThreadKeyframes, PositionsSelectTheKeysAroundThem)
{
   struct Case
   {
      bool cyclic;
      S32 keys;
      F32 pos;
      S32 key1, key2;
      F32 fraction;
   } cases[] = {
      {true, 4, 0.9f, 3, 0, 0.6f},  {false, 4, 1.0f, 3, 3, 0.0f}, {false, 4, 0.5f, 1, 2, 0.5f},
      {true, 4, 0.0f, 0, 1, 0.0f},  {false, 1, 0.5f, 0, 0, 0.0f}, {true, 1, 0.5f, 0, 0, 0.5f},
      {false, 2, 0.25f, 0, 1, 0.25f},
   };
   for (const Case &c : cases)
   {
      TSShape::Sequence sequence;
      sequence.keyframeCount = c.keys;
      sequence.flags = c.cyclic ? TSShape::Sequence::Cyclic : 0;
      S32 key1 = -1, key2 = -1;
      F32 fraction = -1.0f;
      TSThread::selectKeyframes(c.pos, sequence, &key1, &key2, &fraction);
      EXPECT_EQ(key1, c.key1) << c.keys << " keys at " << c.pos;
      EXPECT_EQ(key2, c.key2) << c.keys << " keys at " << c.pos;
      EXPECT_NEAR(fraction, c.fraction, 1e-5f) << c.keys << " keys at " << c.pos;
   }
}

TEST_F(ThreadTest, ARotationAndTranslationKeyPairInterpolatesUnderTheParent)
{
   TSThread *thread = play(Turn, 0.0f);
   // Root up 5; the arm turns 0, 45, 90 degrees while x goes 1, 2, 3.
   const struct
   {
      F32 pos;
      F32 angle;
      F32 x;
   } cases[] = {{0.0f, 0.0f, 1.0f}, {0.5f, kPi / 4, 2.0f}, {1.0f, kPi / 2, 3.0f}};
   for (const auto &c : cases)
   {
      instance->setPos(thread, c.pos);
      EXPECT_FLOAT_EQ(thread->getPos(), c.pos);
      expectMatrixNear(turnAt(c.angle, Point3F(c.x, 0, 5)), arm(), "arm");
   }
   // Advancing by time covers the same ground: 1 s of a 2 s sequence is half way.
   instance->setPos(thread, 0.0f);
   instance->advanceTime(1.0f);
   EXPECT_FLOAT_EQ(thread->getPos(), 0.5f);
   expectMatrixNear(turnAt(kPi / 4, Point3F(2, 0, 5)), arm(), "arm after 1 s");
   // The root keeps its default.
   expectMatrixNear(turnAt(0.0f, Point3F(0, 0, 5)), instance->nodeTransforms[0], "root");
}

TEST_F(ThreadTest, WithoutThreadsAndAfterDeletingThemNodesShowTheirDefaults)
{
   expectMatrixNear(turnAt(0.0f, Point3F(1, 2, 5)), arm(), "no threads");
   TSThread *thread = play(Turn, 1.0f);
   expectMatrixNear(turnAt(kPi / 2, Point3F(3, 0, 5)), arm(), "playing");
   instance->deleteThread(thread);
   instance->deleteThread(nullptr);
   EXPECT_TRUE(instance->getThreads().empty());
   expectMatrixNear(turnAt(0.0f, Point3F(1, 2, 5)), arm(), "deleted");
}

TEST_F(ThreadTest, TheHigherPriorityThreadOwnsANodeWhicheverCameFirst)
{
   play(Turn, 1.0f);
   play(Hold, 0.0f);
   // Hold (priority 5) turns the arm back a quarter; Turn still moves it in x.
   expectMatrixNear(turnAt(-kPi / 2, Point3F(3, 0, 5)), arm(), "hold over turn");
}

TEST_F(ThreadTest, NonCyclicThreadsStopAtTheirEndsAndCyclicOnesWrap)
{
   TSThread *thread = play(Turn, 0.5f);
   instance->advanceTime(10.0f);
   EXPECT_EQ(thread->getPos(), 1.0f);
   instance->advanceTime(-10.0f);
   EXPECT_EQ(thread->getPos(), 0.0f);

   TSThread *cyclic = play(Triggers, 1.0f);
   EXPECT_FLOAT_EQ(cyclic->getPos(), 0.9999f);
   instance->setThreadSequence(cyclic, Triggers, 0.9f);
   cyclic->advance(0.3f);
   EXPECT_NEAR(cyclic->getPos(), 0.2f, 1e-5f);
   EXPECT_EQ(cyclic->path.loop, 1);
   cyclic->advance(-0.5f);
   EXPECT_NEAR(cyclic->getPos(), 0.7f, 1e-5f);
   EXPECT_EQ(cyclic->path.loop, -1);
}

TEST_F(ThreadTest, AWrappingAdvanceFiresTheTriggersOnBothSidesOfTheWrap)
{
   TSThread *thread = play(Triggers, 0.9f);
   thread->advance(0.04f); // 0.9 -> 0.94: short of the trigger at 0.95
   EXPECT_EQ(instance->triggerStates, 0u);
   instance->setThreadSequence(thread, Triggers, 0.9f);
   thread->advance(0.3f);
   EXPECT_EQ(instance->triggerStates, 3u);
   EXPECT_TRUE(instance->getTriggerState(2, true));
   EXPECT_FALSE(instance->getTriggerState(2, false));
   EXPECT_TRUE(instance->getTriggerState(1, false));
}

TEST_F(ThreadTest, PlayingBackwardOverATriggerInvertsItWhenItsStateAsks)
{
   TSThread *thread = play(Reverse, 0.4f);
   instance->setPos(thread, 0.6f);
   EXPECT_EQ(instance->triggerStates, 4u | 8u);
   instance->setPos(thread, 0.4f);
   // The inverting trigger turns its state off, the other sets it again.
   EXPECT_EQ(instance->triggerStates, 8u);
}

TEST_F(ThreadTest, VisibilitySwitchesHalfWayAndNearerKeysFade)
{
   TSThread *thread = play(Blink, 0.0f);
   const struct
   {
      F32 pos, box, glass;
   } cases[] = {{0.4f, 0.0f, 0.48f}, {0.6f, 1.0f, 0.52f}, {0.5f, 1.0f, 0.5f}};
   for (const auto &c : cases)
   {
      instance->setPos(thread, c.pos);
      instance->animate();
      EXPECT_FLOAT_EQ(instance->meshObjects[0].visibility, c.box) << c.pos;
      EXPECT_NEAR(instance->meshObjects[1].visibility, c.glass, 1e-5f) << c.pos;
   }
   instance->deleteThread(thread);
   instance->animate();
   EXPECT_EQ(instance->meshObjects[1].visibility, 0.5f);
}

TEST_F(ThreadTest, BadSequencesAndPositionsChangeNothingOrClamp)
{
   TSThread *thread = play(Turn, 0.5f);
   {
      PrintCapture capture;
      instance->setThreadSequence(thread, 99, 0.0f);
      instance->setThreadSequence(thread, 0x1000000 | 99, 0.0f);
      EXPECT_TRUE(capture.hasError("sequence 99"));
   }
   EXPECT_EQ(thread->getSequenceIndex(), S32(Turn));
   EXPECT_EQ(thread->getPos(), 0.5f);
   // The high byte of an index is not part of it.
   instance->setThreadSequence(thread, 0x1000000 | Hold, 0.0f);
   EXPECT_EQ(thread->getSequenceIndex(), S32(Hold));

   instance->setThreadSequence(thread, Turn, NAN);
   EXPECT_EQ(thread->getPos(), 0.0f);
   instance->setPos(thread, 7.0f);
   EXPECT_EQ(thread->getPos(), 1.0f);
   instance->setPos(thread, -7.0f);
   EXPECT_EQ(thread->getPos(), 0.0f);
   thread->advance(NAN);
   EXPECT_EQ(thread->getPos(), 0.0f);

   // A 0 s sequence does not move.
   instance->setThreadSequence(thread, Still, 0.0f);
   instance->advanceTime(1.0f);
   EXPECT_EQ(thread->getPos(), 0.0f);
   // Nor does one whose step overflows.
   instance->setThreadSequence(thread, Fleeting, 0.25f);
   instance->advanceTime(1.0f);
   EXPECT_EQ(thread->getPos(), 0.25f);
   EXPECT_EQ(thread->keyNum1, 0);
}

TEST_F(ThreadTest, TinyAdvancesMoveWithoutDirtyingAndRealOnesDirtyWhatTheSequenceAnimates)
{
   TSThread *thread = play(Turn, 0.0f);
   instance->animate();
   EXPECT_EQ(instance->getDirty(0), 0u);
   thread->advance(0.000005f);
   EXPECT_GT(thread->getPos(), 0.0f);
   EXPECT_EQ(instance->getDirty(0), 0u);
   thread->advance(0.25f);
   EXPECT_EQ(instance->getDirty(0), U32(TSShape::Sequence::TransformDirty));
}

TEST_F(ThreadTest, AShapeWithoutSequencesMakesNoThreads)
{
   Shape plain = animatedShape();
   plain.sequences.clear();
   std::unique_ptr<TSShape> bare = shapeTest::load(write(plain));
   ASSERT_TRUE(bare);
   TSShapeInstance none(bare.get(), false);
   EXPECT_EQ(none.createThread(), nullptr);
   none.advanceTime(1.0f);
   none.animate();
   expectMatrixNear(turnAt(0.0f, Point3F(1, 2, 5)), none.nodeTransforms[1], "arm");
}
