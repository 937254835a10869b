// Lights that reach an object through its light group: the ghosts of the
// client's connection that the object names, asked for their record.
#include "lightingTestSupport.h"

#include "platform/platformGL.h"
#include "sim/netConnection.h"
#include "sim/netObject.h"

#include <set>

namespace
{
   /// A light object's ghost: its record while it is switched on.
   class GroupLight : public NetObject, public qnLightGroupMember
   {
   public:
      GroupLight() { light = pointLight(Point3F(0, 2, 0), ColorF(1, 1, 1), 10.0f); }
      qnLightRecord *getLinkedLightRecord() override { return on ? &light : nullptr; }
      qnLightRecord light;
      bool on = true;
   };

   /// The client's side of a connection with ghosts the test puts in slots.
   class GhostSlots : public NetConnection
   {
   public:
      GhostSlots() { setGhostTo(true); }
      ~GhostSlots() override
      {
         // The slots' objects belong to the test.
         for (U32 i = 0; i < MaxGhostCount; i++)
            mLocalGhosts[i] = nullptr;
      }
      void place(S32 index, NetObject *ghost) { mLocalGhosts[index] = ghost; }
   };

   std::set<GLenum> enabledLights;
   void countingEnable(GLenum capability)
   {
      if (capability >= GL_LIGHT0 && capability <= GL_LIGHT7)
         enabledLights.insert(capability);
   }
}

class LightGroupTest : public LightingTest
{
protected:
   void SetUp() override
   {
      LightingTest::SetUp();
      mRealEnable = glEnable;
      glEnable = countingEnable;
      enabledLights.clear();
      mPreviousConnection = NetConnection::getServerConnection();
      NetConnection::setServerConnection(&mConnection);
   }
   void TearDown() override
   {
      NetConnection::setServerConnection(mPreviousConnection);
      glEnable = mRealEnable;
      LightingTest::TearDown();
   }

   GhostSlots mConnection;
   NetConnection *mPreviousConnection = nullptr;
   void (*mRealEnable)(GLenum) = nullptr;
};

TEST_F(LightGroupTest, ALightRegisteredItselfAndThroughALightGroupIsScoredOnce)
{
   GroupLight lamp;
   mConnection.place(7, &lamp);
   LitObject object;
   object.addLightGroupGhost(7);
   // The same light, registered as an ordinary linked light, gives the
   // score the group's light must get.
   qnLightRecord twin = lamp.light;
   twin.linked = true;
   mManager->addLight(&lamp.light);   // the lamp registers itself
   mManager->addLight(&twin);
   mManager->qnSetupLights(&object);

   const Vector<qnLightRecord *> &best = mManager->getBestLights();
   ASSERT_EQ(best.size(), 2u);
   EXPECT_EQ(best[0], &lamp.light) << "registered first, equal score";
   EXPECT_EQ(best[1], &twin);
   EXPECT_TRUE(lamp.light.linked);
   EXPECT_GT(lamp.light.score, 0);
   EXPECT_EQ(lamp.light.score, twin.score) << "weight 6, counted once";
   EXPECT_EQ(enabledLights.size(), 2u) << "one GL light each";
   mManager->resetGLLights();
}

TEST_F(LightGroupTest, AGroupLightThatNeverRegisteredStillLightsTheObject)
{
   GroupLight lamp;
   mConnection.place(0, &lamp);
   LitObject object;
   object.addLightGroupGhost(0);
   qnLightRecord unlinked = lamp.light;
   mManager->addLight(&unlinked);
   mManager->qnSetupLights(&object);
   const Vector<qnLightRecord *> &best = mManager->getBestLights();
   ASSERT_EQ(best.size(), 2u);
   EXPECT_EQ(best[0], &lamp.light) << "a linked light outweighs its unlinked twin";
   EXPECT_EQ(mManager->getObjectLights().size(), 1u);
   EXPECT_GT(lamp.light.score, unlinked.score * 5);
}

TEST_F(LightGroupTest, GhostsThatAreNoUsableLightsAreSkipped)
{
   GroupLight off;
   off.on = false;
   NetObject notALight;
   mConnection.place(1, &off);
   mConnection.place(2, &notALight);
   LitObject object;
   for (S32 index : {1, 2, 3, -1, 4096, 100000})   // off, not a light, empty slot, outside the slots
      object.addLightGroupGhost(index);
   mManager->qnSetupLights(&object);
   EXPECT_TRUE(mManager->getObjectLights().empty());
   EXPECT_TRUE(mManager->getBestLights().empty());
   EXPECT_FALSE(off.light.linked);
}

TEST_F(LightGroupTest, WithoutAServerConnectionTheGroupBringsNothing)
{
   GroupLight lamp;
   mConnection.place(0, &lamp);
   LitObject object;
   object.addLightGroupGhost(0);
   NetConnection::setServerConnection(nullptr);
   mManager->qnSetupLights(&object);
   EXPECT_TRUE(mManager->getBestLights().empty());
   EXPECT_FALSE(lamp.light.linked);
}
