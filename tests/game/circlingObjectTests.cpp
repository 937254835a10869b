/*
 * Checks that an object circling a point stands in the same place on the server and on its ghost,
 * and that unusable states read from a packet are refused. The first test joins both sides in one
 * process through a local connection and steps them by hand in simulated milliseconds. The second
 * has no server object: it writes update packets bit by bit and hands them straight to ghosts.
 */
#include "game/main/circlingObject.h"
#include "console/simTestFixture.h"
#include "core/bitStream.h"
#include "game/gameConnection.h"
#include "game/gameProcess.h"
#include "gameTestObjects.h"
#include "platform/platformTime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
   class CirclingObjectTest : public SimTest
   {
   protected:
      void SetUp() override
      {
         SimTest::SetUp();
         NetConnection::initVariables();
      }
      void TearDown() override
      {
         NetConnection::setServerConnection(nullptr);
         SimTest::TearDown();
      }

      /// Frames of ms milliseconds as the game runs them.
      static void run(U32 frames, U32 ms)
      {
         // The server ticks before its connections are processed, so an update sent in a frame can
         // already hold that frame's movement.
         for (U32 i = 0; i < frames; i++)
         {
            Platform::advanceTime(ms);
            Sim::advanceTime(ms);
            serverProcess(ms);
            NetConnection::processServerSide();
            clientProcess(ms);
            NetConnection::processClientSide();
         }
      }

      // The position given is the circle's centre, not a point on it. Radius and turn length go in
      // as text through the fields, before the object is registered.
      static CirclingObject *makeCircler(GameBaseData *db, const Point3F &centre, F32 radius, S32 ticksPerTurn)
      {
         CirclingObject *object = new CirclingObject;
         object->setDataBlock(db);
         object->setPosition(centre);
         object->setDataField(StringTable->insert("radius"), nullptr, std::to_string(radius).c_str());
         object->setDataField(StringTable->insert("ticksPerTurn"), nullptr, std::to_string(ticksPerTurn).c_str());
         EXPECT_TRUE(object->registerObject());
         Sim::getRootGroup()->addObject(object);
         return object;
      }

      static F32 distance(const Point3F &a, const Point3F &b) { return a.minus(b).length(); }
   };
}

TEST_F(CirclingObjectTest, GhostFollowsTheServerAndIsDrawnBetweenTicks)
{
   GameBaseData *db = makeDataBlock();
   CirclingObject *server = makeCircler(db, Point3F(10, 20, 3), 4.0f, 64);
   // A new circler starts at angle 0, on the +x side: 10 + 4 = 14.
   EXPECT_LT(distance(server->getPosition(), Point3F(14, 20, 3)), 1e-4f);

   GameConnection *client = new GameConnection;
   ASSERT_TRUE(client->registerObject());
   Sim::getRootGroup()->addObject(client);
   ASSERT_EQ(client->connectLocal(), nullptr);
   GameConnection *host = static_cast<GameConnection *>(client->getRemoteConnection());
   host->activateGhosting();
   // 200 frames of 8 ms are 1600 ms, exactly 50 ticks of 32 ms, so no part of a tick is left over
   // for the comparisons below.
   run(200, 8);

   // The host's index for the server object is what the client knows its ghost by.
   CirclingObject *ghost = dynamic_cast<CirclingObject *>(client->ghostForIndex(host->findGhostIndex(server)));
   ASSERT_TRUE(ghost);
   EXPECT_TRUE(ghost->isGhost());
   EXPECT_EQ(ghost->getDataBlock(), db);
   EXPECT_TRUE(ghost->isInProcessList());
   // Both sides tick together: the ghost is where the server object is.
   EXPECT_EQ(ghost->getTickCount(), server->getTickCount());
   EXPECT_LT(distance(ghost->getPosition(), server->getPosition()), 1e-3f);

   // Between ticks the ghost is drawn part of the way from the last place.
   run(1, 8);   // 8 ms into a tick: drawn 24/32 of a tick behind it
   F32 behind = F32(clientProcessList.getLastDelta()) / 32.0f;
   ASSERT_GT(behind, 0.0f);
   Point3F expected = ghost->positionAt(F32(ghost->getTickCount()) - behind);
   EXPECT_LT(distance(ghost->getRenderedPosition(), expected), 1e-3f);
   // The drawn place must lie on the arc. A straight line between two ticks' places would pass
   // about 0.0036 inside the circle here, beyond this tolerance.
   EXPECT_LT(distance(ghost->getRenderedPosition(), Point3F(10, 20, 3)), 4.001f);
   EXPECT_GT(distance(ghost->getRenderedPosition(), Point3F(10, 20, 3)), 3.999f);

   // Frame by frame the drawn place moves in small even steps.
   Point3F last = ghost->getRenderedPosition();
   // A turn lasts 64 x 32 = 2048 ms, so 5 ms cover about 0.061 units. The 40 frames cross several
   // ticks, where a jump would show.
   F32 stepPerMs = 4.0f * 6.2831853f / (64 * 32);
   for (int i = 0; i < 40; i++)
   {
      run(1, 5);
      F32 step = distance(ghost->getRenderedPosition(), last);
      EXPECT_NEAR(step, 5 * stepPerMs, 0.01f) << i;
      last = ghost->getRenderedPosition();
   }
   client->deleteObject();
}

TEST_F(CirclingObjectTest, StatesThatAreNotNumbersAreRefused)
{
   GameBaseData *db = makeDataBlock();
   GameConnection *connection = makeConnection();
   const F32 nan = std::numeric_limits<F32>::quiet_NaN();
   // In the last case both numbers are finite, but centre plus radius is 6e38, more than an F32
   // holds.
   struct Case
   {
      F32 centreX;
      F32 radius;
      U32 ticksPerTurn;
      bool refused;
   } cases[] = {
      {1, 2, 64, false},
      {nan, 2, 64, true},
      {1, std::numeric_limits<F32>::infinity(), 64, true},
      {1, 2, 0, true},
      {3e38f, 3e38f, 64, true},
   };
   for (const Case &c : cases)
   {
      U8 buffer[64] = {};
      BitStream out(buffer, sizeof(buffer));
      out.writeBit(false);   // no scale
      out.writeBit(true);
      // The id travels as its offset from 3 in 10 bits; the order and widths of these writes must
      // match what unpackUpdate reads.
      out.writeUInt(U32(db->getId()) - 3, 10);
      out.writeBit(true);
      for (F32 v : {c.centreX, 0.0f, 0.0f, c.radius})
         out.write(v);
      out.writeUInt(c.ticksPerTurn, 16);
      out.writeUInt(70, 32);
      CirclingObject *ghost = new CirclingObject;
      ghost->setDataField(StringTable->insert("radius"), nullptr, "0");
      BitStream in(buffer, sizeof(buffer));
      // Cleared for each case, so that an earlier refusal can't pass for this one's.
      connection->setPacketError("%s", "");
      ghost->unpackUpdate(connection, &in);
      if (c.refused)
         EXPECT_STREQ(NetConnection::getPacketError(), "Invalid packet CirclingObject::unpackUpdate()");
      else
      {
         EXPECT_STREQ(NetConnection::getPacketError(), "");
         EXPECT_EQ(ghost->getTickCount(), 6u);   // 70 ticks into a 64-tick turn
      }
      delete ghost;
   }
}
