// The detail manager: records made while the scene tree is built, applied
// while it draws, kept for instances drawn in consecutive frames and
// recycled for the others.
#include "sceneGraph/detailManager.h"
#include "ts/tsPartInstance.h"
#include "ts/tsShapeInstance.h"

#include <gtest/gtest.h>

TEST(DetailManager, AnInstanceNotRecordedInAFrameLosesItsRecord)
{
   DetailManager manager;
   TSShapeInstance instance;
   instance.setDetailLevel(2, 0.25f);
   manager.beginFrame();
   manager.recordDetailCandidates(&instance, 10.0f, 1.0f);
   manager.endFrame();
   // Overwrites the recorded level, so the 2 and 0.25 checked below can only have come back from
   // the record.
   instance.setDetailLevel(0, 1.0f);
   EXPECT_TRUE(manager.applyChosenDetail(&instance));
   EXPECT_EQ(instance.getCurrentDetail(), 2);
   EXPECT_FLOAT_EQ(instance.getIntraDetail(), 0.25f);

   manager.beginFrame();   // frame n + 1 records nothing
   manager.endFrame();
   // A record that was not renewed during the frame is taken from its instance at the end and kept
   // for reuse: none in use, one free.
   EXPECT_EQ(manager.getRecordCount(), 0u);
   EXPECT_EQ(manager.getFreeRecordCount(), 1u);
   instance.setDetailLevel(5, 0.5f);
   // Without a record the call answers false and leaves the instance's own level as it was.
   EXPECT_FALSE(manager.applyChosenDetail(&instance));
   EXPECT_EQ(instance.getCurrentDetail(), 5);
   EXPECT_FLOAT_EQ(instance.getIntraDetail(), 0.5f);

   // The freed record serves the next instance recorded.
   TSShapeInstance other;
   other.setDetailLevel(1, 1.0f);
   manager.beginFrame();
   manager.recordDetailCandidates(&other, 3.0f, 2.0f);
   manager.endFrame();
   EXPECT_EQ(manager.getFreeRecordCount(), 0u);
   ASSERT_NE(other.getDetailRecord(), nullptr);
   // The priority is the negated product of the two values recorded: 3 times 2 gives -6.
   EXPECT_FLOAT_EQ(other.getDetailRecord()->priority, -6.0f);
   // The record is in use again, but for the other instance. The first one must not find its way
   // back to it.
   EXPECT_FALSE(manager.applyChosenDetail(&instance));
}

TEST(DetailManager, ANegativeDetailGetsNoRecord)
{
   DetailManager manager;
   TSShapeInstance instance;
   instance.setDetailLevel(-1, 0.0f);
   manager.beginFrame();
   // The large size shows that a negative level is turned down whatever the other values are.
   manager.recordDetailCandidates(&instance, 1000.0f, 1.0f);
   EXPECT_EQ(manager.getRecordCount(), 0u);
   EXPECT_EQ(instance.getDetailRecord(), nullptr);
   manager.endFrame();
   EXPECT_FALSE(manager.applyChosenDetail(&instance));

   // Parts are recorded through their own functions and follow the same rule.
   TSPartInstance part;
   part.setDetail(-1, 0.0f);
   manager.beginFrame();
   manager.recordDetailCandidatesPart(&part, 1000.0f, 1.0f);
   EXPECT_EQ(manager.getRecordCount(), 0u);
   manager.endFrame();
}

TEST(DetailManager, ASecondRecordInAFrameReusesTheFirst)
{
   DetailManager manager;
   TSShapeInstance instance;
   manager.beginFrame();
   instance.setDetailLevel(3, 1.0f);
   manager.recordDetailCandidates(&instance, 5.0f, 1.0f);
   DetailRecord *first = instance.getDetailRecord();
   ASSERT_NE(first, nullptr);
   // A fresh record has no earlier level and says so with -2, which stays distinct from the -1 an
   // instance can really have.
   EXPECT_EQ(first->previousDetailLevel, -2);
   instance.setDetailLevel(4, 0.5f);
   manager.recordDetailCandidates(&instance, 7.0f, 1.0f);
   EXPECT_EQ(instance.getDetailRecord(), first);
   EXPECT_EQ(manager.getRecordCount(), 1u);
   // Recording again moves the old level, 3, to the previous one and stores 4 in the same record,
   // so the count stays at 1.
   EXPECT_EQ(first->previousDetailLevel, 3);
   EXPECT_EQ(first->detailLevel, 4);
   EXPECT_EQ(first->frameNumber, manager.getFrameNumber());
   manager.endFrame();

   TSPartInstance part;
   part.setDetail(1, 0.75f);
   manager.beginFrame();
   manager.recordDetailCandidatesPart(&part, 5.0f, 1.0f);
   manager.endFrame();
   // Changed after recording, so the values below must come from the record.
   part.setDetail(0, 0.0f);
   EXPECT_TRUE(manager.applyChosenDetailPart(&part));
   EXPECT_EQ(part.getCurrentDetail(), 1);
   EXPECT_FLOAT_EQ(part.getCurrentIntraDetail(), 0.75f);
}

TEST(DetailManager, AnInstanceGoingAwayLeavesNoDanglingRecord)
{
   // Declared outside the block so that it outlives the instance. The frame that follows has to
   // recycle the record without touching the destroyed object.
   DetailManager manager;
   {
      TSShapeInstance instance;
      manager.beginFrame();
      manager.recordDetailCandidates(&instance, 5.0f, 1.0f);
      manager.endFrame();
   }
   manager.beginFrame();
   manager.endFrame();
   EXPECT_EQ(manager.getFreeRecordCount(), 1u);
}
