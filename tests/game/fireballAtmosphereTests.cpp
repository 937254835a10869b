// Fireball atmospheres on a client: the rate, where a fireball starts and
// where its path meets the ground, the shared terminal velocity, refused
// directions, the update and the datablock.
#include "game/fireballAtmosphere.h"

#include "core/bitStream.h"
#include "core/stringTable.h"
#include "game/fx/debris.h"
#include "game/fx/particlePool.h"
#include "gameTestObjects.h"
#include "math/mathRandom.h"
#include "shapeBaseTestSupport.h"
#include "testing/clientScene.h"
#include "testing/printCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace
{
   // Sets the ghost flag in the constructor, so the object already counts as a client-side copy
   // when it is registered or given an update; a plain FireballAtmosphere stands for the server's
   // object.
   class GhostAtmosphere : public FireballAtmosphere
   {
   public:
      GhostAtmosphere() { mNetFlags |= IsGhost; }
   };

   // Gives each test a client scene, a server connection with a camera, and two atmosphere
   // datablocks: Embers, which names a fireball, and NoEmbers, which does not. Tests make an
   // atmosphere with atmosphere(), drive it by time or by direct drops, then read the launched
   // debris back through fireballs().
   class FireballAtmosphereTest : public ShapeBaseTestBase
   {
   protected:
      void SetUp() override
      {
         ShapeBaseTestBase::SetUp();
         openClientScene();
         ParticlePool::init();
         connection = makeConnection();
         NetConnection::setServerConnection(connection);
         camera = makeObject(makeDataBlock());
         // The camera stands far from the origin, so a landing point measured from the origin by
         // mistake would miss the radius check. Its height of 77 differs from the drop heights for
         // the same reason.
         MatrixF place;
         place.setPosition(Point3F(1000, -2000, 77));
         camera->setTransform(place);
         connection->setCameraObject(camera);
         // Ember comes first because Embers refers to it by name. Its terminal velocity of 5
         // differs from the start velocities used below, so an overwrite shows.
         eval("datablock DebrisData(Ember) { lifetime = 100; terminalVelocity = 5; };"
              "datablock FireballAtmosphereData(Embers) { fireball = Ember; };"
              "datablock FireballAtmosphereData(NoEmbers) { category = \"sky\"; };");
         Sim::findObject("Ember", ember);
         Sim::findObject("Embers", data);
         ASSERT_TRUE(ember && data);
         // A fixed seed makes the random directions and landing points the same on each run.
         sharedRandom.reseed(3);
      }

      // The base teardown runs before the client scene closes and the particle pool goes, not last
      // as a mirror of SetUp would have it.
      void TearDown() override
      {
         NetConnection::setServerConnection(nullptr);
         ShapeBaseTestBase::TearDown();
         closeClientScene();
         ParticlePool::destroy();
      }

      // The before hook runs ahead of both the datablock assignment and the registration, so its
      // settings are in place when those steps read them. The root group receives the object, and
      // callers keep a plain pointer.
      FireballAtmosphere *atmosphere(const char *block = "Embers", bool ghost = true,
                                     const std::function<void(FireballAtmosphere *)> &before = nullptr)
      {
         FireballAtmosphere *made = ghost ? new GhostAtmosphere : new FireballAtmosphere;
         if (before)
            before(made);
         made->setDataBlock(dynamic_cast<GameBaseData *>(Sim::findObject(block)));
         EXPECT_TRUE(made->registerObject());
         Sim::getRootGroup()->addObject(made);
         return made;
      }

      // Finds launched fireballs by walking the connection's own objects, so debris held elsewhere
      // is not counted. The pointers are borrowed.
      std::vector<Debris *> fireballs() const
      {
         std::vector<Debris *> found;
         for (SimObject *object : *connection)
            if (Debris *debris = dynamic_cast<Debris *>(object))
               found.push_back(debris);
         return found;
      }

      GameConnection *connection = nullptr;
      RecordingObject *camera = nullptr;
      DebrisData *ember = nullptr;
      FireballAtmosphereData *data = nullptr;
   };
}

TEST_F(FireballAtmosphereTest, ThreeAMinuteDropOneEveryTwentySecondsAndNoneWithoutARate)
{
   // At 3 a minute the interval is 20 s, or 40 steps of 0.5 s. The first drop is expected on step
   // 41, just after the interval has filled, and later ones stay 40 steps apart, so the extra step
   // does not add up. A zero or negative rate gives no drops.
   const struct
   {
      F32 perMinute;
      std::vector<U32> dropSteps;
   } cases[] = {{3, {41, 81, 121}}, {60, {3, 5, 7, 9, 11}}, {0, {}}, {-3, {}}};
   for (const auto &c : cases)
   {
      FireballAtmosphere *fire = atmosphere();
      fire->dropsPerMinute = c.perMinute;
      std::vector<U32> steps;
      // Counted afresh for each rate, because fireballs from earlier rates may still be on the
      // connection; only a change in the count marks a drop.
      size_t before = fireballs().size();
      for (U32 step = 1; step <= 130 && steps.size() < 5; step++)
      {
         fire->advanceTime(0.5f);
         if (fireballs().size() != before)
            steps.push_back(step);
         before = fireballs().size();
      }
      EXPECT_EQ(steps, c.dropSteps) << c.perMinute;
      fire->deleteObject();
   }
}

TEST_F(FireballAtmosphereTest, AFireballStartsAtTheDropHeightAndLandsWithinTheRadiusOfTheCamera)
{
   FireballAtmosphere *fire = atmosphere();
   fire->dropRadius = 100;
   fire->dropHeight = 300;
   // The default direction points about 35.3 degrees below the horizontal, so a cone of 30 degrees
   // still leaves each draw at least 5 degrees downward and all twenty must launch.
   for (int i = 0; i < 20; i++)
      EXPECT_TRUE(fire->dropFireball());
   const std::vector<Debris *> launched = fireballs();
   ASSERT_EQ(launched.size(), 20u);
   for (Debris *fireball : launched)
   {
      const Point3F start = fireball->getPosition();
      const Point3F velocity = fireball->getVelocity();
      EXPECT_EQ(start.z, 300.0f) << "whatever the camera's height";
      // Fatal on failure, since the landing point below divides by this component.
      ASSERT_LT(velocity.z, 0.0f);
      EXPECT_NEAR(velocity.length(), 20.0f, 1e-3f);
      // Within 30 degrees of the default direction (0.5, 0.5, -0.5).
      VectorF axis(0.5f, 0.5f, -0.5f);
      axis.normalizeIfNonZero();
      EXPECT_GE(mathDot(velocity.dividedBy(20.0f), axis), std::cos(30.5f * 3.14159265f / 180.0f));
      // Follows the straight path to z = 0. With a start height of 300 and a fall of 10 a second
      // the factor is -30, so subtracting moves 30 seconds forward along the velocity.
      const Point3F ground = start.minus(velocity.times(start.z / velocity.z));
      const F32 reach = Point3F(ground.x - 1000, ground.y + 2000, 0).length();
      // Landing points keep at least 10 units from the camera; the odd hundredths here and below
      // allow for rounding.
      EXPECT_GE(reach, 9.99f);
      EXPECT_LE(reach, 100.01f);
   }
}

TEST_F(FireballAtmosphereTest, TheStartVelocityBecomesTheTerminalVelocityOfEveryEmberOfTheBlock)
{
   EXPECT_EQ(ember->terminalVelocity, 5.0f);
   // The start velocity is written into the shared datablock while the atmosphere is being set up,
   // so it reaches other users of Ember too, and deleting the atmosphere does not restore the 5.
   FireballAtmosphere *shower = atmosphere("Embers", true, [](FireballAtmosphere *made) { made->startVelocity = 55; });
   EXPECT_EQ(ember->terminalVelocity, 55.0f);
   shower->deleteObject();
   EXPECT_EQ(ember->terminalVelocity, 55.0f) << "the datablock keeps it";
}

TEST_F(FireballAtmosphereTest, ADirectionThatDoesNotPointDownLaunchesNothing)
{
   FireballAtmosphere *fire = atmosphere();
   fire->dropHeight = 500;
   const struct
   {
      // The two shallow cases bracket the limit: a fall of 0.002 launches and one of 0.0005 does
      // not. NaN must be refused as well, though it compares false with any number.
      VectorF velocity;
      bool launched;
   } cases[] = {{VectorF(0, 0, -1), true},  {VectorF(3, 4, -0.002f), true}, {VectorF(1, 0, -0.0005f), false},
                {VectorF(1, 0, 0), false},  {VectorF(0, 0, 2), false},      {VectorF(0, 0, NAN), false}};
   for (const auto &c : cases)
   {
      Point3F start(0, 0, 0);
      EXPECT_EQ(fire->startOfPath(Point3F(10, 20, 0), c.velocity, &start), c.launched) << c.velocity.z;
      if (c.launched)
      {
         EXPECT_EQ(start.z, 500.0f);
         // The start is traced back from the target against the velocity. For (3, 4, -0.002) the
         // fall takes 500 / 0.002 = 250000 seconds, which puts x at 10 - 750000.
         EXPECT_NEAR(start.x, 10 - c.velocity.x * 500 / -c.velocity.z, 1e-2f);
      }
   }
   // A cone reaching the horizontal: only downward draws launch.
   fire->dropDir = Point3F(1, 0, 0);
   // With both angles at zero the cone shrinks to its axis, so the horizontal direction is certain
   // to be drawn whatever the seed.
   fire->minDropAngle = 0;
   fire->maxDropAngle = 0;
   EXPECT_FALSE(fire->dropFireball());
   EXPECT_TRUE(fireballs().empty());
}

TEST_F(FireballAtmosphereTest, AZeroDirectionFallsStraightDownAndOthersAreNormalised)
{
   FireballAtmosphere *still = atmosphere("Embers", true, [](FireballAtmosphere *made) {
      made->setDataField(StringTable->insert("dropDir"), nullptr, "0 0 0");
   });
   FireballAtmosphere *slant = atmosphere("Embers", true, [](FireballAtmosphere *made) {
      // The vector has length 5, hence the expected 0.6 and -0.8.
      made->setDataField(StringTable->insert("dropDir"), nullptr, "0 3 -4");
   });
   EXPECT_TRUE(still->dropDir.equals(Point3F(0, 0, -1)));
   EXPECT_NEAR(slant->dropDir.y, 0.6f, 1e-6f);
   EXPECT_NEAR(slant->dropDir.z, -0.8f, 1e-6f);
}

TEST_F(FireballAtmosphereTest, WithoutAFireballOrACameraNothingFalls)
{
   FireballAtmosphere *bare = atmosphere("NoEmbers");
   EXPECT_FALSE(bare->dropFireball());
   FireballAtmosphere *fire = atmosphere();
   // Removed only after the first check, so each refusal has a single cause: no fireball, then no
   // camera.
   connection->setCameraObject(nullptr);
   EXPECT_FALSE(fire->dropFireball());
   EXPECT_TRUE(fireballs().empty());
}

TEST_F(FireballAtmosphereTest, TheUpdateCarriesTheNineSettingsAndRefusesOnesThatAreNoNumber)
{
   // The server's object, never added (no server scene here).
   std::unique_ptr<FireballAtmosphere> owner(new FireballAtmosphere);
   FireballAtmosphere *server = owner.get();
   server->setDataBlock(data);
   server->dropRadius = 70;
   server->dropsPerMinute = 12;
   server->minDropAngle = 5;
   server->maxDropAngle = 15;
   server->startVelocity = 33;
   server->dropHeight = 250;
   // Already of unit length, so normalising would not change it. Its three components and the six
   // values above make up the nine settings.
   server->dropDir = Point3F(0, 0.6f, -0.8f);
   for (bool poisoned : {false, true})
   {
      if (poisoned)
         server->dropHeight = INFINITY;
      U8 buffer[256] = {};
      BitStream out(buffer, sizeof(buffer));
      // The full mask asks for each part of the state to be written.
      server->packUpdate(connection, 0xFFFFFFFFu, &out);
      GhostAtmosphere ghost;
      BitStream in(buffer, sizeof(buffer));
      // The packet error is shared state, so it is cleared to keep an earlier one from being taken
      // for this update's.
      NetConnection::clearPacketError();
      ghost.unpackUpdate(connection, &in);
      if (poisoned)
      {
         EXPECT_STREQ(NetConnection::getPacketError(), "Invalid packet FireballAtmosphere::unpackUpdate()");
         // A refused update leaves the ghost's default height in place, not the infinity it read.
         EXPECT_EQ(ghost.dropHeight, 500.0f);
         continue;
      }
      EXPECT_STREQ(NetConnection::getPacketError(), "");
      // Reader and writer must use the same number of bits, or whatever follows in the packet
      // would be misread.
      EXPECT_EQ(in.getBitPosition(), out.getBitPosition());
      EXPECT_EQ(ghost.getFireballData(), data);
      EXPECT_EQ(ghost.dropRadius, 70.0f);
      EXPECT_EQ(ghost.dropsPerMinute, 12.0f);
      EXPECT_EQ(ghost.minDropAngle, 5.0f);
      EXPECT_EQ(ghost.maxDropAngle, 15.0f);
      EXPECT_EQ(ghost.startVelocity, 33.0f);
      EXPECT_EQ(ghost.dropHeight, 250.0f);
      EXPECT_TRUE(ghost.dropDir.equals(Point3F(0, 0.6f, -0.8f)));
   }
}

TEST_F(FireballAtmosphereTest, TheDatablockSendsItsFireballAndReportsOneThatIsNotThere)
{
   U8 buffer[32] = {};
   BitStream out(buffer, sizeof(buffer));
   data->packData(&out);
   FireballAtmosphereData copy;
   BitStream in(buffer, sizeof(buffer));
   copy.unpackData(&in);
   EXPECT_EQ(in.getBitPosition(), out.getBitPosition());
   EXPECT_EQ(copy.fireballId, S32(ember->getId()));
   // Unpacking stores only the id; the pointer is looked up at registration, as the loop below
   // checks.
   EXPECT_EQ(copy.fireball, nullptr);

   // One id that exists and one that does not. Registration succeeds for both, but the second
   // leaves the fireball unresolved and prints the error.
   for (S32 id : {S32(ember->getId()), 0x3F0})
   {
      FireballAtmosphereData *received = new FireballAtmosphereData;
      received->fireballId = id;
      PrintCapture capture;
      received->assignId();
      EXPECT_TRUE(received->registerObject());
      EXPECT_EQ(received->fireball == ember, id != 0x3F0);
      EXPECT_EQ(capture.hasError("FireballAtmosphereData::preload: Invalid packet, bad datablockId(fireball): 0x3f0"),
                id == 0x3F0);
      received->deleteObject();
   }
}
