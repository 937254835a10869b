// Threads changing sequence over time and the node rules around them: timed
// transitions (held or playing, reversed, restarted by a second one, of no
// length), node scales of every kind, blend threads, the per-node animation
// states and the node callback, and the ground transform along loops; on a
// shape made by the test writer.
#include "threadTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
   using namespace shapeWriter;
   using namespace threadTest;

   // Poses on these sequences are compared looser than the thread tests'
   // single keys.
   constexpr F32 kPoseTolerance = 2e-3f;

   enum
   {
      Turn,    // 2 s: arm turns a quarter about z and moves x 1 -> 3
      Swing,   // 1 s: arm unturned, moves y 0 -> 4
      Wave,    // 1 s: hand moves y 1 -> 3
      Grow,    // uniform scale of the arm 1 -> 3
      Stretch, // aligned scale of the arm (1, 1, 1) -> (1, 2, 3)
      Bend,    // blend: arm turns 0 -> a quarter
      Walk,    // cyclic, path, 1 s: ground frames x 1 then x 2
      Puff,    // blend, uniform scale of the arm 1 -> 2
      SequenceCount
   };

   // Root (up 5), arm on it (default x 1, y 2), hand on the arm (y 1).
   Shape transitionShape()
   {
      Shape shape;
      shape.names = {"root", "arm", "hand", "detail2", "turn", "swing", "wave", "grow", "stretch", "bend", "walk", "puff"};
      Node root;
      root.translation = {0, 0, 5};
      Node arm;
      arm.name = 1;
      arm.parent = 0;
      arm.translation = {1, 2, 0};
      Node hand;
      hand.name = 2;
      hand.parent = 1;
      hand.translation = {0, 1, 0};
      shape.nodes = {root, arm, hand};
      SubShape sub;
      sub.nodeCount = 3;
      shape.subShapes = {sub};
      Detail detail;
      detail.name = 3;
      detail.size = 2.0f;
      shape.details = {detail};

      auto sequence = [](int32_t name, float duration) {
         Sequence s;
         s.name = name;
         s.keyframeCount = 2;
         s.duration = duration;
         return s;
      };
      Sequence turn = sequence(4, 2.0f);
      turn.rotationNodes = {1};
      turn.rotations = {kIdentity, kQuarterTurn};
      turn.translationNodes = {1};
      turn.translations = {{1, 0, 0}, {3, 0, 0}};

      Sequence swing = sequence(5, 1.0f);
      swing.rotationNodes = {1};
      swing.rotations = {kIdentity, kIdentity};
      swing.translationNodes = {1};
      swing.translations = {{0, 0, 0}, {0, 4, 0}};

      Sequence wave = sequence(6, 1.0f);
      wave.translationNodes = {2};
      wave.translations = {{0, 1, 0}, {0, 3, 0}};

      Sequence grow = sequence(7, 1.0f);
      grow.flags = 0x01;
      grow.scaleNodes = {1};
      grow.uniformScales = {1.0f, 3.0f};

      Sequence stretch = sequence(8, 1.0f);
      stretch.flags = 0x02;
      stretch.scaleNodes = {1};
      stretch.alignedScales = {{1, 1, 1}, {1, 2, 3}};

      Sequence bend = sequence(9, 1.0f);
      bend.flags = 0x08;
      bend.rotationNodes = {1};
      bend.rotations = {kIdentity, kQuarterTurn};

      Sequence walk = sequence(10, 1.0f);
      walk.flags = 0x10 | 0x20;
      walk.groundFrames = {GroundFrame{kIdentity, {1, 0, 0}}, GroundFrame{kIdentity, {2, 0, 0}}};

      Sequence puff = sequence(11, 1.0f);
      puff.flags = 0x08 | 0x01;
      puff.scaleNodes = {1};
      puff.uniformScales = {1.0f, 2.0f};

      shape.sequences = {turn, swing, wave, grow, stretch, bend, walk, puff};
      return shape;
   }

   class TransitionTest : public ShapeInstanceTest
   {
   protected:
      void SetUp() override { ASSERT_NO_FATAL_FAILURE(loadShape(transitionShape(), SequenceCount)); }

      MatrixF node(S32 index)
      {
         instance->animate();
         return instance->nodeTransforms[U32(index)];
      }
   };

   // The arm under the root (up 5).
   MatrixF armAt(F32 angle, F32 x, F32 y) { return turnAt(angle, Point3F(x, y, 5)); }
}

TEST_F(TransitionTest, ATransitionStartsFromTheCapturedPoseAndHoldsOrPlaysTheNewSequence)
{
   const struct
   {
      bool continuePlay;
      F32 halfwayPos; // Swing's place a quarter second in
      Point3F halfway, after;
   } cases[] = {
      // From the quarter turn at x 3 to Swing, unturned, over 0.5 s.
      {false, 0.0f, {1.5f, 0.0f, 0}, {0, 0, 0}},
      {true, 0.25f, {1.5f, 0.5f, 0}, {0, 2, 0}},
   };
   for (const auto &c : cases)
   {
      instance.reset(new TSShapeInstance(shape.get(), false));
      TSThread *thread = play(Turn, 1.0f);
      expectMatrixNear(armAt(kPi / 2, 3, 0), node(1), "before", kPoseTolerance);
      instance->blendToSequence(thread, Swing, 0.0f, 0.5f, c.continuePlay);
      EXPECT_TRUE(thread->inTransition);
      EXPECT_EQ(thread->getSequenceIndex(), S32(Swing));
      // At the start the arm still shows the pose it had.
      expectMatrixNear(armAt(kPi / 2, 3, 0), node(1), "at the start", kPoseTolerance);

      instance->advanceTime(0.25f);
      EXPECT_NEAR(thread->transition.pos, 0.5f, 1e-5f);
      EXPECT_NEAR(thread->getPos(), c.halfwayPos, 1e-5f) << c.continuePlay;
      expectMatrixNear(armAt(kPi / 4, c.halfway.x, c.halfway.y), node(1), "half way", kPoseTolerance);

      instance->advanceTime(0.25f);
      EXPECT_FALSE(thread->inTransition);
      EXPECT_TRUE(instance->transitionThreads.empty());
      expectMatrixNear(armAt(0, c.after.x, c.after.y), node(1), "after", kPoseTolerance);
   }
}

TEST_F(TransitionTest, RunningATransitionBackReturnsToTheOldSequenceAndPlace)
{
   TSThread *thread = play(Turn, 0.5f);
   instance->blendToSequence(thread, Swing, 0.0f, 0.5f, false);
   instance->advanceTime(0.1f);
   EXPECT_NEAR(thread->transition.pos, 0.2f, 1e-5f);
   thread->timeScale = -1.0f;
   instance->advanceTime(0.1f);
   EXPECT_TRUE(thread->inTransition);
   instance->advanceTime(0.2f);
   EXPECT_FALSE(thread->inTransition);
   EXPECT_TRUE(instance->transitionThreads.empty());
   EXPECT_EQ(thread->getSequenceIndex(), S32(Turn));
   EXPECT_FLOAT_EQ(thread->getPos(), 0.5f);
   expectMatrixNear(armAt(kPi / 4, 2, 0), node(1), "back on Turn", kPoseTolerance);
}

TEST_F(TransitionTest, ASecondTransitionRestartsTheFirstFromThePoseAtItsStart)
{
   TSThread *arm = play(Turn, 1.0f);
   TSThread *hand = play(Wave, 0.0f);
   instance->blendToSequence(arm, Swing, 0.0f, 0.5f, true);
   instance->advanceTime(0.25f);
   const MatrixF halfway = node(1);
   expectMatrixNear(armAt(kPi / 4, 1.5f, 0.5f), halfway, "half way", kPoseTolerance);

   instance->blendToSequence(hand, Wave, 1.0f, 0.4f, false);
   // The first goes on from the pose it showed, with its quarter second left.
   EXPECT_EQ(instance->transitionThreads.size(), 2u);
   EXPECT_NEAR(arm->transition.pos, 0.0f, 1e-6f);
   EXPECT_NEAR(arm->transition.duration, 0.25f, 1e-6f);
   expectMatrixNear(halfway, node(1), "restarted", kPoseTolerance);

   // An eighth later: half way from (1.5, 0.5) to Swing at 0.375, y 1.5; the
   // first transition carried on alone would show y 1.125.
   instance->advanceTime(0.125f);
   EXPECT_NEAR(arm->getPos(), 0.375f, 1e-5f);
   EXPECT_NEAR(node(1)(0, 3), 0.75f, 1e-3f);
   EXPECT_NEAR(node(1)(1, 3), 1.0f, 1e-3f);
   instance->advanceTime(0.125f);
   EXPECT_FALSE(arm->inTransition);
   EXPECT_TRUE(hand->inTransition);
   instance->deleteThread(hand);
   EXPECT_TRUE(instance->transitionThreads.empty());
}

TEST_F(TransitionTest, TransitionsOfNoLengthEndAtOnceAndAnImmediateChangeEndsOne)
{
   TSThread *thread = play(Turn, 1.0f);
   instance->blendToSequence(thread, Swing, 0.5f, 0.0f, true);
   instance->advanceTime(0.1f);
   EXPECT_FALSE(thread->inTransition);
   EXPECT_NEAR(thread->getPos(), 0.6f, 1e-5f);
   expectMatrixNear(armAt(0, 0, 2.4f), node(1), "Swing", kPoseTolerance);

   instance->blendToSequence(thread, Turn, 0.0f, NAN, false);
   instance->advanceTime(0.1f);
   EXPECT_FALSE(thread->inTransition);

   instance->blendToSequence(thread, Swing, 0.0f, 1.0f, false);
   instance->setThreadSequence(thread, Turn, 0.5f);
   EXPECT_FALSE(thread->inTransition);
   EXPECT_TRUE(instance->transitionThreads.empty());
   expectMatrixNear(armAt(kPi / 4, 2, 0), node(1), "Turn", kPoseTolerance);

   // A bad index changes nothing.
   {
      PrintCapture capture;
      instance->blendToSequence(thread, 77, 0.0f, 1.0f, false);
      EXPECT_TRUE(capture.hasError("sequence 77"));
   }
   EXPECT_FALSE(thread->inTransition);
   EXPECT_EQ(thread->getSequenceIndex(), S32(Turn));
}

TEST_F(TransitionTest, ScalesOfEveryKindShowInTheShapesWidestKind)
{
   // The shape scales uniformly and aligned: a uniform value u shows as the
   // aligned factors (u, u, u).
   const struct
   {
      S32 sequence;
      F32 pos;
      Point3F factors;
   } cases[] = {
      {Grow, 0.5f, {2, 2, 2}},
      {Grow, 1.0f, {3, 3, 3}},
      {Stretch, 1.0f, {1, 2, 3}},
      {Wave, 0.0f, {1, 1, 1}},
   };
   TSThread *thread = play(Wave, 0.0f);
   for (const auto &c : cases)
   {
      instance->setThreadSequence(thread, c.sequence, c.pos);
      EXPECT_EQ(instance->scaleCurrentlyAnimated, c.sequence != Wave);
      const MatrixF arm = node(1);
      for (S32 column = 0; column < 3; column++)
      {
         const F32 factor = column == 0 ? c.factors.x : column == 1 ? c.factors.y : c.factors.z;
         EXPECT_NEAR(arm.getColumn(column).length(), factor, 1e-4f) << c.sequence << " column " << column;
      }
      // The hand hangs from the scaled arm: its y 1 is stretched too.
      EXPECT_NEAR(node(2)(1, 3), 2.0f + c.factors.y, 1e-4f) << c.sequence;
   }
}

TEST_F(TransitionTest, AnArbitraryScaleStretchesAlongItsTurnedAxis)
{
   // With a sequence of arbitrary scale the shape's kind is arbitrary: a
   // uniform value still scales every axis, and factors (2, 1, 1) about a
   // quarter turn stretch the arm's y axis instead of its x.
   Shape description = transitionShape();
   description.names.push_back("twist");
   Sequence twist;
   twist.name = int32_t(description.names.size() - 1);
   twist.flags = 0x04;
   twist.scaleNodes = {1};
   twist.arbitraryScaleRotations = {kQuarterTurn};
   twist.arbitraryScaleFactors = {{2, 1, 1}};
   description.sequences.push_back(twist);
   shape = shapeTest::load(write(description));
   ASSERT_TRUE(shape);
   instance.reset(new TSShapeInstance(shape.get(), false));
   const struct
   {
      S32 sequence;
      F32 pos;
      Point3F columns;
   } cases[] = {{Grow, 0.5f, {2, 2, 2}}, {Stretch, 1.0f, {1, 2, 3}}, {SequenceCount, 0.0f, {1, 2, 1}}};
   TSThread *thread = play(Wave, 0.0f);
   for (const auto &c : cases)
   {
      instance->setThreadSequence(thread, c.sequence, c.pos);
      const MatrixF arm = node(1);
      EXPECT_NEAR(arm.getColumn(0).length(), c.columns.x, 1e-3f) << c.sequence;
      EXPECT_NEAR(arm.getColumn(1).length(), c.columns.y, 1e-3f) << c.sequence;
      EXPECT_NEAR(arm.getColumn(2).length(), c.columns.z, 1e-3f) << c.sequence;
   }
}

TEST_F(TransitionTest, ScalesMoveFromTheCapturedScaleDuringATransition)
{
   TSThread *thread = play(Stretch, 1.0f);
   instance->blendToSequence(thread, Grow, 0.0f, 0.5f, false);
   instance->advanceTime(0.25f);
   // Half way from (1, 2, 3) to Grow's (1, 1, 1).
   const MatrixF arm = node(1);
   EXPECT_NEAR(arm.getColumn(0).length(), 1.0f, 1e-3f);
   EXPECT_NEAR(arm.getColumn(1).length(), 1.5f, 1e-3f);
   EXPECT_NEAR(arm.getColumn(2).length(), 2.0f, 1e-3f);
}

TEST_F(TransitionTest, BlendThreadsAddToTheLocalPoseUnlessDisabled)
{
   TSThread *base = play(Turn, 0.0f);
   TSThread *bend = play(Bend, 1.0f);
   // Turn's arm at x 1 (unturned), turned a further quarter by Bend.
   expectMatrixNear(armAt(kPi / 2, 1, 0), node(1), "bent", kPoseTolerance);
   bend->blendDisabled = true;
   instance->setDirty(TSShapeInstance::AllDirty);
   expectMatrixNear(armAt(0, 1, 0), node(1), "blend disabled", kPoseTolerance);
   bend->blendDisabled = false;
   instance->setNodeAnimationState(1, TSShapeInstance::MaskNodeBlend);
   expectMatrixNear(armAt(0, 1, 0), node(1), "node blend-disabled", kPoseTolerance);
   instance->setNodeAnimationState(1, 0);
   // A blend thread never owns a node: the defaults hold without Turn.
   instance->deleteThread(base);
   expectMatrixNear(armAt(kPi / 2, 1, 2), node(1), "bent default", kPoseTolerance);

   // A blend's scale multiplies in too: Puff doubles the bent arm.
   play(Puff, 1.0f);
   const MatrixF puffed = node(1);
   for (S32 column = 0; column < 3; column++)
      EXPECT_NEAR(puffed.getColumn(column).length(), 2.0f, 1e-3f) << column;
   EXPECT_NEAR(puffed(0, 3), 1.0f, 1e-4f);
}

TEST_F(TransitionTest, NodeAnimationStatesKeepDefaultsOrLeaveTheNodeToItsOwner)
{
   // Turn at its end: a quarter turn at x 3, y 0; the arm's defaults are
   // unturned at x 1, y 2.
   const struct
   {
      U32 state;
      F32 angle, x, y;
   } cases[] = {
      {0, kPi / 2, 3, 0},
      {TSShapeInstance::MaskNodeRotation, 0, 3, 0},
      {TSShapeInstance::MaskNodePosX, kPi / 2, 1, 0},
      {TSShapeInstance::MaskNodePosY | TSShapeInstance::MaskNodePosZ, kPi / 2, 3, 2},
      {TSShapeInstance::MaskNodeAllPos | TSShapeInstance::MaskNodeRotation, 0, 1, 2},
   };
   play(Turn, 1.0f);
   for (const auto &c : cases)
   {
      instance->setNodeAnimationState(1, 0);
      instance->setNodeAnimationState(1, c.state);
      EXPECT_EQ(instance->getNodeAnimationState(1), c.state);
      expectMatrixNear(armAt(c.angle, c.x, c.y), node(1), "state " + std::to_string(c.state), kPoseTolerance);
   }

   // The default masks add up; a state without any clears them.
   instance->setNodeAnimationState(1, 0);
   instance->setNodeAnimationState(1, TSShapeInstance::MaskNodePosX);
   instance->setNodeAnimationState(1, TSShapeInstance::MaskNodePosY);
   EXPECT_EQ(instance->getNodeAnimationState(1), 0x06u);

   // Hands off: only the parent's transform is applied to what is there.
   instance->setNodeAnimationState(1, TSShapeInstance::MaskNodeHandsOff);
   EXPECT_EQ(instance->getNodeAnimationState(1), 0x30u);
   instance->nodeTransforms[1] = turnAt(kPi, Point3F(4, 0, 0));
   expectMatrixNear(turnAt(kPi, Point3F(4, 0, 5)), node(1), "hands off", kPoseTolerance);
   // Setting the same state again changes nothing.
   instance->animate();
   instance->setNodeAnimationState(1, TSShapeInstance::MaskNodeHandsOff);
   EXPECT_EQ(instance->getDirty(0), 0u);
   // Nodes outside the shape are ignored.
   instance->setNodeAnimationState(3, TSShapeInstance::MaskNodeRotation);
   instance->setNodeAnimationState(-1, TSShapeInstance::MaskNodeRotation);
   EXPECT_EQ(instance->getNodeAnimationState(3), 0u);
   EXPECT_EQ(instance->getDirty(0), 0u);
}

namespace
{
   struct CallbackLog
   {
      S32 calls = 0;
      S32 node = -1;
   };

   // Records the call and puts the node at x 7, unturned.
   void placeNode(TSShapeInstance *, MatrixF *transform, S32 node, void *data)
   {
      CallbackLog &log = *static_cast<CallbackLog *>(data);
      log.calls++;
      log.node = node;
      transform->identity();
      transform->setPosition(Point3F(7, 0, 0));
   }
}

TEST_F(TransitionTest, TheNodeCallbackBuildsItsNodeOncePerAnimationBeforeTheParent)
{
   play(Turn, 1.0f);
   CallbackLog log;
   instance->nodeCallback = placeNode;
   instance->nodeCallbackData = &log;
   instance->setNodeAnimationState(1, TSShapeInstance::MaskNodeCallback);
   EXPECT_EQ(instance->getNodeAnimationState(1), 0x50u);
   const MatrixF arm = node(1);
   EXPECT_EQ(log.calls, 1);
   EXPECT_EQ(log.node, 1);
   // Placed in the parent's space: the root's height 5 is applied after.
   expectMatrixNear(turnAt(0, Point3F(7, 0, 5)), arm, "placed", kPoseTolerance);
   // The hand follows the placed arm.
   expectMatrixNear(turnAt(0, Point3F(7, 1, 5)), instance->nodeTransforms[2], "hand", kPoseTolerance);
   instance->animate();
   EXPECT_EQ(log.calls, 1);
}

TEST_F(TransitionTest, TheGroundTransformFollowsForwardAndBackwardLoops)
{
   // Ground x at p: 2p up to 1 (from the origin to frame x 1 at a half,
   // then to x 2): a whole cycle moves 2.
   const struct
   {
      F32 start, delta, x;
   } cases[] = {
      {0.25f, 0.5f, 1.0f},  {0.75f, -0.5f, -1.0f}, {0.9f, 0.3f, 0.6f},
      {0.25f, 2.0f, 4.0f},  {0.25f, -2.0f, -4.0f}, {0.5f, 3.0f, 6.0f},
   };
   TSThread *thread = play(Walk, 0.0f);
   for (const auto &c : cases)
   {
      instance->setThreadSequence(thread, Walk, c.start);
      thread->advance(c.delta);
      instance->updateGroundTransform();
      EXPECT_NEAR(instance->groundTransform(0, 3), c.x, 1e-4f) << c.start << " + " << c.delta;
      EXPECT_EQ(thread->path.loop, 0);
      // The path is used up: the next update without an advance stays put.
      instance->updateGroundTransform();
      EXPECT_NEAR(instance->groundTransform(0, 3), 0.0f, 1e-5f);
   }
   MatrixF out;
   instance->getGroundTransform(thread, 0.25f, 0.75f, &out);
   EXPECT_NEAR(out(0, 3), 1.0f, 1e-4f);
}

TEST_F(TransitionTest, WithoutGroundFramesOrThreadsTheGroundStaysIdentity)
{
   instance->updateGroundTransform();
   expectMatrixNear(MatrixF(), instance->groundTransform, "no threads", 0.0f);
   TSThread *thread = play(Turn, 0.0f);
   MatrixF out;
   out.setPosition(Point3F(9, 9, 9));
   thread->getGround(0.5f, &out);
   expectMatrixNear(MatrixF(), out, "no ground frames", 0.0f);
   thread->advance(0.5f);
   instance->updateGroundTransform();
   expectMatrixNear(MatrixF(), instance->groundTransform, "no ground thread", 0.0f);
   // A thread in transition moves no ground.
   instance->setThreadSequence(thread, Walk, 0.0f);
   instance->blendToSequence(thread, Walk, 0.5f, 1.0f, true);
   instance->getGroundTransform(thread, 0.0f, 0.5f, &out);
   expectMatrixNear(MatrixF(), out, "in transition", 0.0f);
}
