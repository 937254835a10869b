// Physical zones: the ranges enforced when one is added, activation, the
// ghost update and what a ghost makes of a bad one.
#include "collision/boxConvex.h"
#include "game/physicalZone.h"
#include "shapeBaseTestSupport.h"

#include "pointText.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
   // With the ghost flag set at construction, a zone can be fed updates by hand as a client's
   // copy.
   class ZoneGhost : public PhysicalZone
   {
   public:
      ZoneGhost() { mNetFlags |= IsGhost; }
   };

   class PhysicalZoneTest : public ShapeBaseTestBase
   {
   protected:
      void SetUp() override
      {
         ShapeBaseTestBase::SetUp();
         connection = new GameConnection;
         connection->registerObject();
         Sim::getRootGroup()->addObject(connection);
      }

      // Gives null for a missing name and for an object of another class alike, so callers assert
      // on it before use.
      PhysicalZone *zone(const char *name) { return dynamic_cast<PhysicalZone *>(Sim::findObject(name)); }

      /// A ghost fed the server zone's update for mask; false when refused.
      bool ghostOf(PhysicalZone *server, U32 mask, ZoneGhost &ghost)
      {
         // Packs the server zone and reads the bytes straight back into the ghost. The reading
         // stream is cut to the bytes actually written, rounded up (17 bits make 3 bytes), so an
         // unpack that reads well past what was packed meets the end of the stream, not spare
         // buffer.
         std::vector<U8> buffer(4096);
         BitStream out(buffer.data(), S32(buffer.size()));
         server->packUpdate(connection, mask, &out);
         BitStream in(buffer.data(), (out.getBitPosition() + 7) / 8);
         // The error is kept outside the ghost, so a refusal left by an earlier update would
         // otherwise be counted against this one.
         connection->setPacketError("%s", "");
         ghost.unpackUpdate(connection, &in);
         return NetConnection::getPacketError()[0] == 0;
      }

      GameConnection *connection = nullptr;
   };
}

TEST_F(PhysicalZoneTest, RangesAreEnforcedAtOnAddOnly)
{
   PrintCapture capture;
   // Each value is brought to the nearer end of its range and each force component is judged
   // alone: y and z are cut to 40000 and -40000, while x = 0 is kept and gives no message.
   eval("new PhysicalZone(Strong) { gravityMod = 41; velocityMod = -50; appliedForce = \"0 50000 -50000\"; };");
   PhysicalZone *strong = zone("Strong");
   ASSERT_NE(strong, nullptr);
   EXPECT_EQ(strong->getGravityMod(), 40.0f);
   EXPECT_EQ(strong->getVelocityMod(), -40.0f);
   EXPECT_EQ(pointText(strong->getForce()), "0 40000 -40000");
   EXPECT_TRUE(capture.hasError("PhysicalZone: GravityMod out of range.  [-40, 40]"));
   EXPECT_TRUE(capture.hasError("PhysicalZone: velocity mod out of range.  [-40, 40]"));
   EXPECT_TRUE(capture.hasError("PhysicalZone: applied force: z out of range.  [-40000, 40000]"));
   EXPECT_TRUE(capture.hasError("PhysicalZone: applied force: y out of range.  [-40000, 40000]"));
   EXPECT_FALSE(capture.has("applied force: x"));
   // Writing the field of a zone that has already been added passes no range check, so 41 stays.
   eval("Strong.gravityMod = 41;");
   EXPECT_EQ(strong->getGravityMod(), 41.0f);
}

TEST_F(PhysicalZoneTest, ActivationMarksOnlyAChange)
{
   eval("new PhysicalZone(Zone);");
   PhysicalZone *z = zone("Zone");
   ASSERT_NE(z, nullptr);
   EXPECT_TRUE(z->isGhostable());
   EXPECT_TRUE(z->isScopeAlways());
   // Cleared so that the mask below shows only what the next call sets.
   z->clearDirtyMask();
   method(z, "activate");
   EXPECT_EQ(z->getDirtyMask(), 0u) << "activate on an active zone sends nothing";
   method(z, "deactivate");
   EXPECT_FALSE(z->isActive());
   // Compared as a whole: switching a zone off marks its active state and nothing else, so the
   // volume is not sent again.
   EXPECT_EQ(z->getDirtyMask(), U32(PhysicalZone::ActiveMask));
   z->clearDirtyMask();
   method(z, "deactivate");
   EXPECT_EQ(z->getDirtyMask(), 0u);
}

TEST_F(PhysicalZoneTest, GhostTakesVolumeModifiersAndPlace)
{
   // The polyhedron is a corner followed by three edge vectors, here a unit box with eight
   // corners. Scaled by 2 and placed at 10 20 30, it reaches 12 22 32.
   eval("new PhysicalZone(Zone) { position = \"10 20 30\"; scale = \"2 2 2\"; gravityMod = -3;"
        " velocityMod = 0.5; appliedForce = \"1 2 3\"; polyhedron = \"0 0 0 1 0 0 0 1 0 0 0 1\"; };");
   PhysicalZone *server = zone("Zone");
   ASSERT_NE(server, nullptr);
   ZoneGhost ghost;
   ASSERT_TRUE(ghostOf(server, PhysicalZone::ShapeMask | PhysicalZone::ActiveMask, ghost));
   EXPECT_EQ(pointText(ghost.getPosition()), "10 20 30");
   EXPECT_EQ(pointText(ghost.getScale()), "2 2 2");
   EXPECT_EQ(ghost.getGravityMod(), -3.0f);
   EXPECT_EQ(ghost.getVelocityMod(), 0.5f);
   EXPECT_EQ(pointText(ghost.getForce()), "1 2 3");
   ASSERT_EQ(ghost.getPolyhedron().points.size(), 8u);
   EXPECT_EQ(pointText(ghost.getWorldBox().max), "12 22 32");
   EXPECT_TRUE(ghost.isActive());

   // A deactivated zone still exists on the client and still collides.
   server->deactivate();
   // This update carries the active state alone. The ghost must keep the volume from the first
   // update, so its eight points are checked again.
   ASSERT_TRUE(ghostOf(server, PhysicalZone::ActiveMask, ghost));
   EXPECT_FALSE(ghost.isActive());
   EXPECT_EQ(ghost.getPolyhedron().points.size(), 8u);
   BoxConvex querying;
   // The box lies inside the zone's world box of 10 20 30 to 12 22 32. It is asked twice with the
   // same querying convex because the second call must find the existing link and not add another.
   ghost.collectConvexes(Box3F(Point3F(11, 21, 31), Point3F(11.5f, 21.5f, 31.5f)), &querying);
   ghost.collectConvexes(Box3F(Point3F(11, 21, 31), Point3F(11.5f, 21.5f, 31.5f)), &querying);
   U32 count = 0;
   // The working list is a ring through its own head, so the walk ends on returning to the head
   // and not on null.
   for (ConvexWorkingLink *link = querying.workingList.workNext; link != &querying.workingList; link = link->workNext)
      count++;
   EXPECT_EQ(count, 1u) << "one box convex, however often it is asked";
}

TEST_F(PhysicalZoneTest, ARegisteredGhostKeepsItsVolume)
{
   eval("new PhysicalZone(Zone) { polyhedron = \"0 0 0 1 0 0 0 1 0 0 0 1\"; };");
   PhysicalZone *server = zone("Zone");
   ASSERT_NE(server, nullptr);
   ZoneGhost *ghost = new ZoneGhost;
   // The update is fed before the ghost is registered, so the volume is already there when the
   // object is added. Adding must keep it and not put a default in its place.
   ASSERT_TRUE(ghostOf(server, PhysicalZone::ShapeMask | PhysicalZone::ActiveMask, *ghost));
   ASSERT_TRUE(ghost->registerObject());
   Sim::getRootGroup()->addObject(ghost);
   EXPECT_EQ(ghost->getPolyhedron().points.size(), 8u);
   EXPECT_EQ(pointText(ghost->getWorldBox().max), "1 1 1");
}

TEST_F(PhysicalZoneTest, GhostRefusesAVolumeThePacketCannotHold)
{
   // The update as a server would write it, with the point count made huge.
   std::vector<U8> buffer(512);
   // Written by hand in the order the zone reads: a bit announcing the shape, the 16 floats of the
   // transform, three of scale, then the point count.
   BitStream out(buffer.data(), S32(buffer.size()));
   out.writeBit(true);
   MatrixF identity;
   for (F32 value : identity.m)
      out.write(value);
   out.write(1.0f), out.write(1.0f), out.write(1.0f);
   out.write(U32(0x7FFFFFFF));
   // The stream covers all 512 bytes, of which the values above take only 641 bits. Data is
   // therefore left after the count, and it is the claim of 2147483647 points that has to be
   // refused.
   BitStream in(buffer.data(), S32(buffer.size()));
   ZoneGhost ghost;
   connection->setPacketError("%s", "");
   ghost.unpackUpdate(connection, &in);
   EXPECT_STREQ(NetConnection::getPacketError(), "Invalid packet.");
   EXPECT_EQ(ghost.getPolyhedron().points.size(), 0u);
}
