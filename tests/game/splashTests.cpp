// Splashes: when rings are emitted and how old they are, the shape of a
// ring, how its colour and alpha run, when a splash is done and goes, the
// datablock's clamps and both network forms.
#include "game/fx/splash.h"

#include "game/fx/explosion.h"
#include "game/fx/particlePool.h"
#include "gameTestObjects.h"
#include "shapeBaseTestSupport.h"
#include "testing/clientScene.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
   /// A client's copy of a server's splash.
   class GhostSplash : public Splash
   {
   public:
      // The flag is set in the constructor so that it is already there when the object is
      // registered or reads an update, which is where a client copy behaves differently.
      GhostSplash() { mNetFlags |= IsGhost; }
   };

   class SplashTest : public ShapeBaseTestBase
   {
   protected:
      // The connection is made the server connection here because a client's splashes and their
      // explosions join it as their group, and the tests look for them there.
      void SetUp() override
      {
         ShapeBaseTestBase::SetUp();
         openClientScene();
         ParticlePool::init();
         mConnection = makeConnection();
         NetConnection::setServerConnection(mConnection);
      }

      // The global connection pointer is cleared first, so that the rest of the teardown cannot
      // reach the connection through it. The particle pool goes last, after the scene.
      void TearDown() override
      {
         NetConnection::setServerConnection(nullptr);
         ShapeBaseTestBase::TearDown();
         closeClientScene();
         ParticlePool::destroy();
      }

      // Declares the datablock in script, so the fields pass through the console's own parsing,
      // then preloads it, which is where values out of range are clamped. Returns null if script
      // made no such datablock.
      static SplashData *data(const char *name, const std::string &fields)
      {
         eval(std::string("datablock SplashData(") + name + ") { " + fields + " };");
         SplashData *made = nullptr;
         Sim::findObject(name, made);
         if (made)
         {
            char error[256] = "";
            EXPECT_TRUE(made->preload(false, error, sizeof(error))) << error;
         }
         return made;
      }

      // The datablock and the place are set before registering, which needs them. A splash that
      // could not be registered belongs to nobody and is deleted here; a registered one is left to
      // the sim.
      static Splash *splash(SplashData *db, const Point3F &position = Point3F(0, 0, 0))
      {
         Splash *made = new Splash;
         made->setDataBlock(db);
         MatrixF place;
         place.setPosition(position);
         made->setTransform(place);
         made->place(position, Point3F(0, 0, 1), 1.0f);
         if (made->registerObject())
            return made;
         delete made;
         return nullptr;
      }

      GameConnection *mConnection = nullptr;
   };
}

TEST_F(SplashTest, TheFirstFrameEmitsARingHoweverShort)
{
   for (F32 dt : {0.001f, 0.016f})
   {
      // At 5 rings a second the period is 0.2 s, far longer than either frame, so the ring cannot
      // come from a period having run out. The splash is deleted before the next pass, which
      // declares the same datablock name again.
      Splash *made = splash(data("Short", "ejectionFreq = 5;"));
      ASSERT_TRUE(made);
      EXPECT_EQ(made->getGroup(), mConnection);
      made->advanceTime(dt);
      EXPECT_EQ(made->getRings().size(), 1u) << dt;
      made->deleteObject();
   }
}

TEST_F(SplashTest, ALongFrameEmitsRingsWithTheirAgesSpreadOverIt)
{
   // Straight up, with a lifetime long enough that no ring expires during the test, so both the
   // counts and the speeds can be read directly.
   Splash *made = splash(data("Often", "ejectionFreq = 10; velocity = 5; ejectionAngle = 0; ringLifetime = 5;"));
   ASSERT_TRUE(made);
   made->advanceTime(0.1f);
   // The period is 0.1 s: one ring at the start and one as the frame ends, with nothing left over.
   // The next frame of 0.55 s adds five more, which makes seven, and leaves 0.05 s.
   ASSERT_EQ(made->getRings().size(), 2u);
   EXPECT_NEAR(made->getTimeSinceRing(), 0.0f, 1e-5f);
   made->advanceTime(0.55f);
   ASSERT_EQ(made->getRings().size(), 7u);
   EXPECT_NEAR(made->getTimeSinceRing(), 0.05f, 1e-5f);
   // Straight up at 5: a ring's upward speed tells its age.
   const F32 ages[5] = {0.49f, 0.38f, 0.27f, 0.16f, 0.05f};
   U32 i = 0;
   for (const SplashRing &ring : made->getRings())
   {
      // The first two rings come from the earlier frame and are skipped; the list runs from oldest
      // to newest. Gravity takes 9.8 * age off the speed: at age 0.49, 5 - 4.802 = 0.198 is left.
      if (i >= 2)
      {
         EXPECT_NEAR((5.0f - ring.points[0].velocity.z) / 9.8f, ages[i - 2], 1e-4f) << i;
      }
      i++;
   }
}

TEST_F(SplashTest, ARingOfThreeSegmentsHasFourPointsAQuarterTurnApart)
{
   Splash *made = splash(data("Square", "numSegments = 3; startRadius = 2; ejectionAngle = 90; velocity = 1;"),
                         Point3F(10, 20, 5));
   ASSERT_TRUE(made);
   // One millisecond at speed 1 moves a point by about 0.001, so the ring is still at its start
   // radius within the tolerance of 0.01.
   made->advanceTime(0.001f);
   ASSERT_EQ(made->getRings().size(), 1u);
   const SplashRing &ring = made->getRings().front();
   ASSERT_EQ(ring.points.size(), 4u);
   // The first point is on -x; each next a quarter turn on about the vertical.
   Point3F outward[4];
   for (U32 i = 0; i < 4; i++)
   {
      const SplashRing::Point &point = ring.points[i];
      outward[i] = point.position.minus(Point3F(10, 20, 5));
      EXPECT_NEAR(outward[i].length(), 2.0f, 0.01f) << i;
      EXPECT_NEAR(outward[i].z, 0.0f, 0.01f) << i;
      outward[i].normalizeIfNonZero();
      // Tilted 90 degrees from vertical, the ejection lies level, along the ring.
      EXPECT_NEAR(point.velocity.z, -9.8f * 0.001f, 1e-4f) << i;
      // The cross product of up and outward is the unit tangent of the ring. A speed of 1 along it
      // gives 1 or -1, and the absolute value accepts either way round.
      EXPECT_NEAR(std::fabs(mathDot(point.velocity, mathCross(Point3F(0, 0, 1), outward[i]))), 1.0f, 1e-3f) << i;
   }
   EXPECT_NEAR(outward[0].x, -1.0f, 1e-3f);
   for (U32 i = 0; i < 4; i++)
   {
      // The remainder takes the point after the last back to the first, so the closing side of the
      // ring is checked too.
      const Point3F &next = outward[(i + 1) % 4];
      EXPECT_NEAR(mathDot(outward[i], next), 0.0f, 1e-3f) << i;
      // Right angles alone would also allow points that step back and forth. An equal z in each
      // cross product shows that every step turns the same way.
      EXPECT_NEAR(mathCross(outward[i], next).z, mathCross(outward[0], outward[1]).z, 1e-3f) << "one way round " << i;
   }
}

TEST_F(SplashTest, ARingsAlphaClimbsToAHalfLifeThenFalls)
{
   const struct
   {
      // The values fit twice the life below a half and one minus the life from there on: 0.4 gives
      // 0.8, 0.5 already gives 0.5, and 0.6 gives 0.4.
      F32 life, alpha;
   } cases[] = {{0.0f, 0.0f}, {0.4f, 0.8f}, {0.5f, 0.5f}, {0.6f, 0.4f}, {1.0f, 0.0f}};
   for (const auto &c : cases)
      EXPECT_NEAR(Splash::ringAlpha(c.life), c.alpha, 1e-5f) << c.life;
}

TEST_F(SplashTest, RingColoursBlendBetweenTheKeys)
{
   // With a ring lifetime of 1 s, age in seconds equals the fraction of life. The second key is at
   // 0.5, so an age of 0.251 is about half way: red 0.498, blue 0.502. At one ring a second no
   // other ring joins in.
   Splash *made = splash(data("Tinted", "colors[0] = \"1 0 0 1\"; colors[1] = \"0 0 1 1\"; times[1] = 0.5;"
                                        " ringLifetime = 1; ejectionFreq = 1;"));
   ASSERT_TRUE(made);
   made->advanceTime(0.001f);
   made->advanceTime(0.25f);
   made->advanceTime(0.001f);
   const SplashRing &ring = made->getRings().front();
   EXPECT_NEAR(ring.color.red, 1.0f - 0.251f / 0.5f, 0.01f);
   EXPECT_NEAR(ring.color.blue, 0.251f / 0.5f, 0.01f);
}

TEST_F(SplashTest, ASplashIsDoneAtItsEndAndGoesAfterItsLastRingsLife)
{
   Splash *made = splash(data("Brief", "lifetimeMS = 64; ringLifetime = 0.1;"));
   ASSERT_TRUE(made);
   // The id is kept because the splash deletes itself in the last tick, after which the pointer
   // must not be used.
   const SimObjectId id = made->getId();
   made->processTick(nullptr);
   EXPECT_FALSE(made->isDone());
   made->processTick(nullptr);
   EXPECT_TRUE(made->isDone());
   // A tick is 32 ms. The splash is done at 64 after two ticks; three more make 160, short of 164,
   // and the sixth reaches 192 and removes it.
   for (U32 i = 0; i < 3; i++)
      made->processTick(nullptr);
   EXPECT_TRUE(Sim::findObject(id)) << "160 ms: not yet past 64 + 100";
   made->processTick(nullptr);
   EXPECT_FALSE(Sim::findObject(id));
}

TEST_F(SplashTest, OutlandishRatesAndSegmentCountsAreClampedAtPreload)
{
   PrintCapture console;
   SplashData *none = data("Never", "ejectionFreq = 0;");
   ASSERT_TRUE(none);
   EXPECT_TRUE(console.has("SplashData(Never) ejectionFreq <= 0, the splash makes no rings"));
   Splash *made = splash(none);
   ASSERT_TRUE(made);
   made->advanceTime(1.0f);
   EXPECT_EQ(made->getRings().size(), 0u);

   SplashData *wild = data("Wild", "ejectionFreq = 1e9; numSegments = 100000000;");
   ASSERT_TRUE(wild);
   EXPECT_EQ(wild->ejectionFreq, 100.0f);
   EXPECT_EQ(wild->numSegments, 360);
   SplashData *negative = data("Negative", "numSegments = -4;");
   EXPECT_EQ(negative->numSegments, 0);
   Splash *dense = splash(wild);
   dense->advanceTime(0.1f);
   // 0.1 s at the clamped 100 rings a second is ten periods, plus the ring of the first frame.
   // Each ring has one point more than its segments, hence 361 below.
   EXPECT_EQ(dense->getRings().size(), 11u);
   EXPECT_EQ(dense->getRings().front().points.size(), 361u);
}

TEST_F(SplashTest, AClientCopyStartsItsEmittersAndExplosion)
{
   eval("datablock ParticleData(Spray) { lifetimeMS = 500; };"
        "datablock ParticleEmitterData(Sprays) { particles = \"Spray\"; };"
        "datablock ExplosionData(Plop) { lifetimeMS = 500; };");
   // Slot 1 is left empty on purpose: the emitters must keep their slot numbers and not be packed
   // together.
   SplashData *db = data("Replicated", "emitter[0] = Sprays; emitter[2] = Sprays; explosion = Plop;");
   ASSERT_TRUE(db);
   Splash *copy = new GhostSplash;
   ASSERT_TRUE(copy->setDataBlock(db));
   copy->setPosition(Point3F(1, 2, 3));
   ASSERT_TRUE(copy->registerObject());
   EXPECT_TRUE(copy->getEmitter(0) && copy->getEmitter(2));
   EXPECT_FALSE(copy->getEmitter(1));
   U32 explosions = 0;
   // The explosion is not reachable from the splash here, so it is looked for in the connection's
   // group, and its height shows that it starts where the splash is.
   for (SimObject *object : *mConnection)
      if (Explosion *explosion = dynamic_cast<Explosion *>(object))
      {
         explosions++;
         EXPECT_EQ(explosion->getPosition().z, 3.0f);
      }
   EXPECT_EQ(explosions, 1u);
   // A client copy is done at its end but waits for its server object.
   for (U32 i = 0; i < 100; i++)
      copy->processTick(nullptr);
   EXPECT_TRUE(copy->isDone());
   EXPECT_TRUE(Sim::findObject(copy->getId()));
}

TEST_F(SplashTest, TheDatablockRoundTripsAndRefusesANonNumber)
{
   SplashData *sent = data("Sent", "numSegments = 7; velocity = 3; ejectionFreq = 8; colors[2] = \"1 0 0 0.5\";"
                                   " times[1] = 0.25; texture[0] = \"ring\"; scale = \"1 2 3\";");
   ASSERT_TRUE(sent);
   U8 buffer[1024] = {};
   BitStream out(buffer, sizeof(buffer));
   sent->packData(&out);
   // The reader must stop at exactly this bit. A field read with another width than it was written
   // with would shift everything after it.
   const S32 bits = out.getBitPosition();
   SplashData received;
   BitStream in(buffer, sizeof(buffer));
   received.unpackData(&in);
   ASSERT_TRUE(in.isValid());
   EXPECT_EQ(in.getBitPosition(), bits);
   EXPECT_EQ(received.numSegments, 7);
   EXPECT_EQ(received.ejectionFreq, 8.0f);
   EXPECT_NEAR(received.colors[2].alpha, 0.5f, 0.01f);
   EXPECT_EQ(received.times[1], 0.25f);
   EXPECT_STREQ(received.textureName[0], "ring");
   EXPECT_EQ(received.scale.z, 3.0f);

   // Set after the preload, so the value goes out as it is and the refusal has to come from the
   // reading side, which marks the stream invalid.
   sent->velocity = INFINITY;
   U8 broken[1024] = {};
   BitStream write(broken, sizeof(broken));
   sent->packData(&write);
   SplashData refused;
   BitStream read(broken, sizeof(broken));
   refused.unpackData(&read);
   EXPECT_FALSE(read.isValid());
}

TEST_F(SplashTest, TheInitialPositionTravelsInTheFirstUpdateAndMustBeANumber)
{
   SplashData *db = data("Placed", "lifetimeMS = 500;");
   ASSERT_TRUE(db);
   Splash *server = new Splash;
   // Has to come before registering, which is when the splash would otherwise enter the client's
   // world.
   server->setReplicated();
   server->setDataBlock(db);
   server->place(Point3F(4, 5, 6), Point3F(0, 0, 1), 1.0f);
   ASSERT_TRUE(server->registerObject());
   EXPECT_FALSE(server->getSceneGraph()) << "a replicated splash stays out of the client's world";
   Sim::getRootGroup()->addObject(server);

   const struct
   {
      F32 x;
      bool valid;
   } cases[] = {{4.0f, true}, {NAN, false}};
   for (const auto &c : cases)
   {
      U8 buffer[256] = {};
      BitStream out(buffer, sizeof(buffer));
      if (c.valid)
         server->packUpdate(mConnection, 0xFFFFFFFF, &out);
      else
      {
         // The GameBase part of a full update, then the position by hand.
         Splash *odd = new Splash;
         odd->setDataBlock(db);
         odd->packUpdate(mConnection, 0xFFFFFFFF & ~U32(Splash::InitialPositionMask), &out);
         // Without its mask bit the position is sent as a single false flag, the last bit written.
         // Stepping back one bit replaces it with true, and the three floats that should follow
         // are then written by hand. This holds only while that flag ends the update.
         out.setBitPosition(out.getBitPosition() - 1);
         out.writeBit(true);
         out.write(c.x);
         out.write(0.0f);
         out.write(0.0f);
         delete odd;
      }
      GhostSplash copy;
      BitStream in(buffer, sizeof(buffer));
      // The packet error is global, so one left over from an earlier pass would be taken for this
      // one.
      NetConnection::clearPacketError();
      copy.unpackUpdate(mConnection, &in);
      EXPECT_EQ(NetConnection::getPacketError()[0] != 0, !c.valid) << c.x;
      if (c.valid)
      {
         EXPECT_EQ(copy.getPosition().y, 5.0f);
      }
   }
}
