// Explosions on a client: when they explode and go, what they start (a
// camera shake by distance, a burst scaled by the fade, sub-explosions in
// their parent's tick, a shape and a fading light), their datablock's checks
// and network form, and the coverage test servers run.
#include "game/fx/explosion.h"

#include "audio/audioDevice.h"
#include "collision/collision.h"
#include "console/simSet.h"
#include "game/fx/cameraFX.h"
#include "game/fx/debris.h"
#include "game/fx/particleEmitter.h"
#include "game/fx/particlePool.h"
#include "game/gameConnectionEvents.h"
#include "game/gameProcess.h"
#include "gameTestObjects.h"
#include "lightingSystem/lightManager.h"
#include "shapeBaseTestSupport.h"
#include "testing/clientScene.h"
#include "testing/soundWriter.h"
#include "testing/wavReader.h"
#include "testing/waveBackend.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace
{
   /// A box that stops container rays (a wall or floor of the given kind).
   class Block : public SceneObject
   {
   public:
      // The ghost flag is set before the object registers, because it decides whether the object
      // counts as a client's or a server's. The type mask is replaced, not added to, so a ray's
      // mask finds the box by exactly the given type.
      Block(U32 type, const Box3F &box, bool ghost)
      {
         if (ghost)
            mNetFlags |= IsGhost;
         mTypeMask = type;
         mObjBox = box;
      }
      // The result of enterScene is dropped: registration succeeds or fails with the base class
      // alone.
      bool onAdd() override { return SceneObject::onAdd() && (enterScene() || true); }
      void onRemove() override
      {
         // The reverse of onAdd: out of the scene first, while the object is still registered.
         leaveScene();
         SceneObject::onRemove();
      }
      bool castRay(const Point3F &start, const Point3F &end, RayHit *hit) override
      {
         return castRayVisual(start, end, hit);
      }
   };

   // An explosion needs a connection to a server to register and joins that connection's group, so
   // the fixture sets up a client scene, the particle pool and such a connection. Tests drive the
   // explosions by calling processTick themselves, with 32 ms to a tick.
   class ExplosionTest : public ShapeBaseTestBase
   {
   protected:
      void SetUp() override
      {
         ShapeBaseTestBase::SetUp();
         openClientScene();
         ParticlePool::init();
         gCameraFXList.clear();
         mConnection = makeConnection();
         NetConnection::setServerConnection(mConnection);
         // A fixed seed gives the explosions' random draws the same values in each run.
         Explosion::random().reseed(S32(0xDEADBEEF));
      }

      void TearDown() override
      {
         gCameraFXList.clear();
         // The connection is unset before the simulation goes down, and the scene and the particle
         // pool go last, after the objects that use them.
         NetConnection::setServerConnection(nullptr);
         ShapeBaseTestBase::TearDown();
         closeClientScene();
         ParticlePool::destroy();
      }

      // Declares the datablock in script, so that its checks run as they do for a game's, and
      // finds it by name. The result is null when the datablock refused to register.
      static ExplosionData *data(const char *name, const std::string &fields)
      {
         eval(std::string("datablock ExplosionData(") + name + ") { " + fields + " };");
         ExplosionData *made = nullptr;
         Sim::findObject(name, made);
         return made;
      }

      // The particles live 5 s, far longer than the few ticks a test runs, so a count taken later
      // still has them.
      static void particles()
      {
         eval("datablock ParticleData(Spark) { lifetimeMS = 5000; };"
              "datablock ParticleEmitterData(Sparks) { particles = \"Spark\"; };");
      }

      /// A registered explosion at position (null when it refused).
      static Explosion *start(ExplosionData *db, const Point3F &position = Point3F(0, 0, 0), F32 fade = 1.0f)
      {
         Explosion *explosion = new Explosion;
         explosion->setDataBlock(db);
         // Placed before it registers, because without a delay it explodes during registration and
         // needs its position and fade by then.
         explosion->place(position, Point3F(0, 0, 1), fade);
         if (explosion->registerObject())
            return explosion;
         // A refused explosion is in no group that would delete it. A registered one goes by
         // itself at the end of its life.
         delete explosion;
         return nullptr;
      }

      /// The explosions in the connection's group.
      U32 explosionCount() const
      {
         U32 count = 0;
         for (SimObject *object : *mConnection)
            count += dynamic_cast<Explosion *>(object) != nullptr;
         return count;
      }

      static U32 emitterParticles()
      {
         // Emitters are looked for in the root group, not in the connection's group where the
         // explosions are.
         U32 count = 0;
         for (SimObject *object : *Sim::getRootGroup())
            if (ParticleEmitter *emitter = dynamic_cast<ParticleEmitter *>(object))
               count += emitter->getParticleCount();
         return count;
      }

      /// Ticks the explosion until it goes; how many ticks it lived.
      static U32 ticksToLive(Explosion *explosion)
      {
         // The explosion deletes itself inside processTick, after which the pointer must not be
         // used; the id can still be looked up. A result of 0 means it outlived 999 ticks.
         const SimObjectId id = explosion->getId();
         for (U32 ticks = 1; ticks < 1000; ticks++)
         {
            explosion->processTick(nullptr);
            if (!Sim::findObject(id))
               return ticks;
         }
         return 0;
      }

      // Both the group that holds the explosions and the connection whose control object is the
      // viewer for camera shakes.
      GameConnection *mConnection = nullptr;
   };
}

TEST_F(ExplosionTest, WithoutAConnectionToAServerItDoesNotRegister)
{
   ExplosionData *db = data("Plain", "");
   // Undoes what SetUp did; the datablock above is made all the same, so the refusal is the
   // explosion's own.
   NetConnection::setServerConnection(nullptr);
   EXPECT_EQ(start(db), nullptr);
}

TEST_F(ExplosionTest, AnExplosionWithNothingLivesItsLifetimeRoundedUpToWholeTicks)
{
   // With ticks of 32 ms, 100 ms takes 3.125 ticks and so 4, 96 ms is exactly 3, 1 ms still takes
   // a whole tick, and 1000 ms takes 31.25 and so 32.
   const struct
   {
      S32 lifetime;
      U32 ticks;
   } cases[] = {{100, 4}, {96, 3}, {1, 1}, {1000, 32}};
   for (const auto &c : cases)
   {
      Explosion *explosion = start(data("Plain", "lifetimeMS = " + std::to_string(c.lifetime) + ";"));
      ASSERT_TRUE(explosion);
      // Without a delay it has exploded by the time registration returns.
      EXPECT_TRUE(explosion->hasExploded());
      EXPECT_EQ(explosion->getGroup(), mConnection) << "it belongs to the server connection";
      EXPECT_TRUE(explosion->getContainer()) << "it is in the client container";
      EXPECT_EQ(ticksToLive(explosion), c.ticks) << c.lifetime;
      // The next round declares Plain again, so the name has to be free.
      eval("Plain.delete();");
   }
}

TEST_F(ExplosionTest, ADelayPastItsEndDeletesItUnexploded)
{
   particles();
   Explosion *explosion = start(data("Late", "delayMS = 500; lifetimeMS = 100; emitter[0] = Sparks;"));
   ASSERT_TRUE(explosion);
   EXPECT_FALSE(explosion->hasExploded());
   EXPECT_EQ(explosion->getDelay(), 500);
   // The lifetime runs from the start and does not wait for the delay: the fourth tick reaches 128
   // ms, past 100, while the delay of 500 is far off.
   EXPECT_EQ(ticksToLive(explosion), 4u);
   EXPECT_EQ(emitterParticles(), 0u);
   // A count of 0 particles could also come from an emitter that had nothing out yet, so the
   // emitters themselves are looked for.
   for (SimObject *object : *Sim::getRootGroup())
      EXPECT_EQ(dynamic_cast<ParticleEmitter *>(object), nullptr) << "no emitter was made";
}

TEST_F(ExplosionTest, ItExplodesAtTheFirstTickPastItsDelay)
{
   Explosion *explosion = start(data("Delayed", "delayMS = 64;"));
   ASSERT_TRUE(explosion);
   explosion->processTick(nullptr);
   explosion->processTick(nullptr);
   EXPECT_FALSE(explosion->hasExploded()) << "64 ms is not past the delay";
   // The third tick brings the time to 96 ms, the first value above 64.
   explosion->processTick(nullptr);
   EXPECT_TRUE(explosion->hasExploded());
}

TEST_F(ExplosionTest, TheBurstIsTheDensityTimesTheFade)
{
   particles();
   // 10 particles times a fade of 0.5 are 5. They are out without a tick, since the burst happens
   // on registration.
   start(data("Burst", "particleEmitter = Sparks; particleDensity = 10;"), Point3F(0, 0, 0), 0.5f);
   EXPECT_EQ(emitterParticles(), 5u);
}

TEST_F(ExplosionTest, TheShakeFallsWithDistanceAndStopsAtTheRadius)
{
   RecordingObject *viewer = new RecordingObject;
   viewer->makeGhost();
   Sim::getRootGroup()->addObject(viewer);
   // The shake is measured from the connection's control object, which stands at the origin, so an
   // explosion's x is its distance.
   mConnection->setControlObject(viewer);
   ExplosionData *db = data("Shaker", "shakeCamera = true; camShakeRadius = 10; camShakeAmp = \"36 72 108\";");
   // At half the radius the amplitude is 1, not the 18 a straight line from 36 to 0 would give:
   // most of the shake is lost close to the explosion. At exactly the radius there is none.
   const struct
   {
      F32 distance;
      bool shakes;
      F32 amplitude;
   } cases[] = {{0, true, 36}, {5, true, 1}, {10, false, 0}, {20, false, 0}};
   for (const auto &c : cases)
   {
      // The list is global and the last case's shake would still be in it.
      gCameraFXList.clear();
      start(db, Point3F(c.distance, 0, 0));
      ASSERT_EQ(gCameraFXList.getCount(), c.shakes ? 1u : 0u) << c.distance;
      if (!c.shakes)
         continue;
      CameraShake *shake = dynamic_cast<CameraShake *>(gCameraFXList.getEffect(0));
      ASSERT_TRUE(shake);
      EXPECT_NEAR(shake->getStartAmplitude().x, c.amplitude, 1e-4f) << c.distance;
      // The z amplitude starts at 108, three times the 36 of x, and distance must scale both
      // alike.
      EXPECT_NEAR(shake->getStartAmplitude().z, 3.0f * c.amplitude, 1e-4f) << c.distance;
      // Neither the duration nor the falloff is set above, so these are the datablock's defaults.
      EXPECT_EQ(shake->getDuration(), 1.5f);
      EXPECT_EQ(shake->getFalloff(), 10.0f);
   }
}

TEST_F(ExplosionTest, AViewerLookingThroughAnEyePointIsNotShaken)
{
   const std::string path = putShape("viewer");
   ShapeBaseData *eyeData = dataBlock("EyeData", "shapeFile = \"" + path + "\"; useEyePoint = true;");
   ASSERT_TRUE(eyeData);
   TestGhost *viewer = new TestGhost;
   ASSERT_TRUE(viewer->setDataBlock(eyeData));
   Sim::getRootGroup()->addObject(viewer);
   mConnection->setControlObject(viewer);
   // It goes off at the viewer's own position, where a shake would be strongest, so an empty list
   // is due to the eye point and not to distance.
   start(data("Shaker", "shakeCamera = true;"));
   EXPECT_EQ(gCameraFXList.getCount(), 0u);
}

TEST_F(ExplosionTest, AShakeOfNoLengthOrNegativeFalloffIsMendedWhenTheDatablockIsAdded)
{
   // Captures from before the declaration, because the warnings are printed while the datablock is
   // being added.
   PrintCapture console;
   ExplosionData *db = data("Broken", "shakeCamera = true; camShakeDuration = 0; camShakeFalloff = -2;");
   ASSERT_TRUE(db);
   // The datablock is kept and its shake switched off; the bad duration does not make it refuse to
   // register.
   EXPECT_FALSE(db->shakeCamera);
   EXPECT_EQ(db->camShakeFalloff, 0.0f);
   EXPECT_TRUE(console.has("ExplosionData(Broken) camShakeDuration < 0.001, the camera does not shake"));
   EXPECT_TRUE(console.has("ExplosionData(Broken) camShakeFalloff < 0.0"));
}

TEST_F(ExplosionTest, FieldsOutOfRangeAreClampedWithTheirWarnings)
{
   PrintCapture console;
   ExplosionData *db = data("Wild", "explosionScale = \"0 1 1\"; debrisThetaMin = -5; debrisThetaMax = 200;"
                                    " debrisPhiMin = 50; debrisPhiMax = 40; debrisNum = 5000; debrisVelocity = 0;"
                                    " playSpeed = 0; lifetimeMS = 0; lifetimeVariance = 5; delayMS = -1;"
                                    " offset = -1;");
   ASSERT_TRUE(db);
   EXPECT_EQ(db->explosionScale.x, 0.01f);
   EXPECT_EQ(db->debrisThetaMin, 0.0f);
   EXPECT_EQ(db->debrisThetaMax, 180.0f);
   // The lower phi limit is brought down to the upper one, 50 to 40; the upper one is not raised.
   EXPECT_EQ(db->debrisPhiMin, 40.0f);
   EXPECT_EQ(db->debrisNum, 1000);
   EXPECT_EQ(db->debrisVelocity, 0.1f);
   EXPECT_EQ(db->playSpeed, 0.05f);
   EXPECT_EQ(db->lifetimeMS, 1);
   // The variance is held to the lifetime after that was itself raised from 0 to 1, so 5 becomes
   // 1. Checked in the other order it would have become 0.
   EXPECT_EQ(db->lifetimeVariance, 1);
   EXPECT_EQ(db->delayMS, 0);
   EXPECT_EQ(db->offset, 0.0f);
   for (const char *text :
        {"ExplosionData(Wild)::onAdd: ExplosionScale components must be >= 0.01", "ExplosionData(Wild) debrisThetaMin < 0.0",
         "ExplosionData(Wild) debrisThetaMax > 180.0", "ExplosionData(Wild) debrisPhiMin > debrisPhiMax",
         "ExplosionData(Wild) debrisNum > 1000", "ExplosionData(Wild) debrisVelocity < 0.1",
         "ExplosionData(Wild) playSpeed < 0.05", "ExplosionData(Wild) lifetimeMS < 1",
         "ExplosionData(Wild) lifetimeVariance > lifetimeMS", "ExplosionData(Wild) delayMS < 0",
         "ExplosionData(Wild) offset < 0.0"})
      EXPECT_TRUE(console.has(text)) << text;
}

TEST_F(ExplosionTest, SubExplosionsStartInTheirParentsTickEachWithItsOwnDelay)
{
   ExplosionData *child = data("Child", "lifetimeMS = 1000;");
   ExplosionData *late = data("LateChild", "delayMS = 64; lifetimeMS = 1000;");
   ASSERT_TRUE(child && late);
   // Slot 1 is left empty on purpose: a gap must not hide the child in slot 2.
   Explosion *parent = start(data("Parent", "delayMS = 32; subExplosion[0] = Child; subExplosion[2] = LateChild;"));
   ASSERT_TRUE(parent);
   EXPECT_EQ(explosionCount(), 1u);
   parent->processTick(nullptr);
   EXPECT_EQ(explosionCount(), 1u) << "32 ms is not past the delay";
   // The second tick reaches 64 ms, past the parent's 32, and both children are there before
   // processTick returns.
   parent->processTick(nullptr);
   ASSERT_EQ(explosionCount(), 3u);
   U32 exploded = 0;
   for (SimObject *object : *mConnection)
      if (Explosion *explosion = dynamic_cast<Explosion *>(object))
         if (explosion != parent)
         {
            // LateChild's own 64 ms begin when it is started, so it has not exploded although 64
            // ms have passed for the parent.
            exploded += explosion->hasExploded();
            EXPECT_EQ(explosion->getGeneration(), 1u);
         }
   EXPECT_EQ(exploded, 1u) << "the child without delay exploded at once, the other waits";
}

TEST_F(ExplosionTest, AnExplosionNamingItselfStopsEightDeepWithOneWarning)
{
   // The datablock can name itself only once it exists, so the two references are set after the
   // declaration.
   eval("datablock ExplosionData(Loop) { lifetimeMS = 1000; };"
        "Loop.subExplosion[0] = Loop; Loop.subExplosion[1] = Loop;");
   ExplosionData *db = ExplosionData::findByName("Loop");
   // Without both links the tree would not branch and the counts below would mean nothing.
   ASSERT_TRUE(db && db->explosionList[1] == db);
   PrintCapture console;
   // There is no delay anywhere, so the whole tree starts inside this one registration and needs
   // no tick.
   ASSERT_TRUE(start(db));
   // 1 + 2 + 4 + ... + 128: eight generations.
   EXPECT_EQ(explosionCount(), 255u);
   size_t warnings = 0;
   for (const PrintCapture::Line &line : console.lines)
      warnings += line.text.find("sub-explosions nest deeper than 8") != std::string::npos;
   // The eighth generation has 128 explosions. Each has two children it may not start, yet warns
   // once, not twice.
   EXPECT_EQ(warnings, 128u) << "one for each explosion of the last generation";
}

TEST_F(ExplosionTest, TheShapePlaysItsAmbientSequenceForItsLength)
{
   shapeWriter::Shape shape = shapeBaseShapes::standardShape([] {
      shapeBaseShapes::Options options;
      options.withScriptSequences = true;
      return options;
   }());
   // The explosion plays the sequence called ambient, which the standard test shape does not have,
   // so its wave sequence is renamed.
   for (std::string &name : shape.names)
      if (name == "wave")
         name = "ambient";
   const std::vector<uint8_t> bytes = shapeWriter::write(shape);
   TempDirectory::writeFile("game/shapes/boom.dts", std::string(bytes.begin(), bytes.end()));
   ResourceManager->setModPaths(1, std::vector<const char *>{"game"}.data());
   ExplosionData *db = data("Boom", "explosionShape = \"game/shapes/boom.dts\"; playSpeed = 2;"
                                    " explosionScale = \"2 2 2\";");
   ASSERT_TRUE(db);
   char error[256] = "";
   // Loads the shape and finds the sequence; the index below is negative when the shape has no
   // such sequence.
   ASSERT_TRUE(db->preload(false, error, sizeof(error))) << error;
   ASSERT_GE(db->explosionAnimation, 0);
   Explosion *explosion = start(db);
   ASSERT_TRUE(explosion);
   ASSERT_TRUE(explosion->getShapeInstance());
   // 0.5 s at a playSpeed of 2 is 250 ms: the sequence sets the end, not the datablock's lifetime.
   EXPECT_EQ(explosion->getEndTime(), 250u) << "a 0.5 s sequence at twice its speed";
   EXPECT_EQ(explosion->getScale().x, 2.0f);
   // 250 ms are 7.8 ticks, rounded up to 8.
   EXPECT_EQ(ticksToLive(explosion), 8u);
}

TEST_F(ExplosionTest, AMissingShapeFailsThePreload)
{
   PrintCapture console;
   // The failed load makes the datablock refuse to register, so no object of that name is found.
   EXPECT_EQ(data("Gone", "explosionShape = \"game/shapes/none.dts\";"), nullptr);
   EXPECT_TRUE(console.has("ExplosionData: Couldn't load shape \"game/shapes/none.dts\""));
}

TEST_F(ExplosionTest, TheLightFadesFromItsStartToItsEnd)
{
   Explosion *explosion = start(data("Flash", "lightStartRadius = 10; lightEndRadius = 2;"
                                             " lightStartColor = \"1 1 0 1\"; lightEndColor = \"0 0 1 1\";"
                                             " lifetimeMS = 320;"));
   ASSERT_TRUE(explosion);
   ASSERT_TRUE(Sim::gLightSet && Sim::gLightSet->contains(explosion));
   // Five ticks are 160 of the 320 ms, the middle of the fade: the radius is halfway from 10 to 2,
   // red halfway from 1 to 0 and blue halfway from 0 to 1.
   for (U32 i = 0; i < 5; i++)
      explosion->processTick(nullptr);
   LightManager manager;
   explosion->registerLights(&manager, false);
   ASSERT_EQ(manager.getLights().size(), 1u);
   const qnLightRecord &light = *manager.getLights()[0];
   EXPECT_EQ(light.type, qnLightRecord::Point);
   EXPECT_NEAR(light.radius, 6.0f, 1e-5f);
   EXPECT_NEAR(light.colour.red, 0.5f, 1e-5f);
   EXPECT_NEAR(light.colour.blue, 0.5f, 1e-5f);
   LightManager lighting;
   explosion->registerLights(&lighting, true);
   EXPECT_EQ(lighting.getLights().size(), 0u) << "no light while the scene is lit for light maps";
}

TEST_F(ExplosionTest, TheSizeKeysBlendBetweenTheirTimes)
{
   ExplosionData *db = data("Sizes", "times[1] = 0.5; sizes[0] = \"1 1 1\"; sizes[1] = \"3 3 3\"; sizes[2] = \"2 2 2\";");
   ASSERT_TRUE(db);
   // Setting the second key's time to 0.5 brings the third key into use; a datablock that leaves
   // the times alone has two.
   EXPECT_EQ(db->keyCount(), 3u);
   // 0.25 is halfway between the keys at 0 and 0.5, so the size is halfway from 1 to 3. 0.75 is
   // halfway between 0.5 and 1, so it is halfway from 3 to 2. The size of 9 passed in is far from
   // both results and would show if it were used.
   EXPECT_NEAR(Explosion::sizeAt(*db, 0.25f, Point3F(9, 9, 9)).x, 2.0f, 1e-5f);
   EXPECT_NEAR(Explosion::sizeAt(*db, 0.75f, Point3F(9, 9, 9)).x, 2.5f, 1e-5f);
}

TEST_F(ExplosionTest, TheNetworkFormCarriesTwoKeysByDefaultAndRefusesMoreThanFour)
{
   ExplosionData *sent = data("Sent", "particleDensity = 20; explosionScale = \"1.5 2 2.5\"; playSpeed = 1.5;"
                                      " debrisNum = 7; lifetimeMS = 640; offset = 0.5; shakeCamera = true;"
                                      " lightStartRadius = 10; lightStartColor = \"1 0.5 0 1\";");
   ASSERT_TRUE(sent);
   EXPECT_EQ(sent->keyCount(), 2u);
   U8 buffer[1024] = {};
   BitStream out(buffer, sizeof(buffer));
   sent->packData(&out);
   const S32 bits = out.getBitPosition();
   ExplosionData received;
   BitStream in(buffer, sizeof(buffer));
   received.unpackData(&in);
   ASSERT_TRUE(in.isValid());
   // Reading must stop at the very bit where writing did, or whatever follows in a packet would be
   // misread.
   EXPECT_EQ(in.getBitPosition(), bits);
   EXPECT_EQ(received.particleDensity, 20);
   EXPECT_NEAR(received.explosionScale.y, 2.0f, 1e-5f);
   EXPECT_NEAR(received.playSpeed, 1.5f, 1e-5f);
   EXPECT_EQ(received.debrisNum, 7);
   EXPECT_EQ(received.lifetimeMS, 640);
   EXPECT_EQ(received.offset, 0.5f);
   EXPECT_TRUE(received.shakeCamera);
   // The tolerance covers the packing: a radius sent as an 8-bit fraction of 20 moves in steps of
   // 0.078, and a 7-bit colour in steps of 0.008.
   EXPECT_NEAR(received.lightStartRadius, 10.0f, 0.1f);
   EXPECT_NEAR(received.lightStartColor.green, 0.5f, 0.01f);

   // The key count's three bits sit right after the references: rewrite
   // them to 5 and the packet is refused.
   for (U32 count : {5u, 7u})
   {
      U8 broken[1024] = {};
      BitStream write(broken, sizeof(broken));
      ExplosionData plain;
      plain.packData(&write);
      // The place is counted back from the end, where the sizes of the fields are known: 100 bits
      // of keys, 58 of lights and the 3 of the count itself put it 161 bits before the end.
      const S32 end = write.getBitPosition();
      // times and sizes of two keys: 2 x 8 + 2 x 42, then 2 x 8 + 6 x 7.
      const S32 keyBits = end - (2 * 8 + 2 * 42) - (2 * 8 + 6 * 7) - 3;
      write.setBitPosition(keyBits);
      // Three bits can hold up to 7 although four keys are the most allowed, so 5 and 7 test the
      // range a damaged packet could carry.
      write.writeUInt(count, 3);
      ExplosionData refused;
      BitStream read(broken, sizeof(broken));
      refused.unpackData(&read);
      EXPECT_FALSE(read.isValid()) << count;
   }
}

TEST_F(ExplosionTest, AnUnresolvedReferenceFromTheServerIsReported)
{
   PrintCapture console;
   ExplosionData *db = new ExplosionData;
   // The ids are set directly, as a received packet would leave them, and name no datablock. Slots
   // 1 and 4 show that the search does not stop at the first empty slot.
   db->debrisId = 1000;
   db->emitterIds[1] = 999;
   db->explosionIds[4] = 998;
   db->assignId();
   // Unresolved references are reported but do not stop the datablock from registering.
   ASSERT_TRUE(db->registerObject());
   EXPECT_TRUE(console.has("ExplosionData::onAdd: Invalid packet, bad datablockId(debris): 0x3e8"));
   EXPECT_TRUE(console.has("ExplosionData::onAdd: Invalid packet, bad datablockId(particle emitter): 0x3e7"));
   EXPECT_TRUE(console.has("ExplosionData::onAdd: Invalid packet, bad datablockId(explosion): 0x3e6"));
   EXPECT_EQ(db->debrisList, nullptr);
}

TEST_F(ExplosionTest, CoverageIsOneWithAFreePathOverALowWall)
{
   // A server target at x = 10 and a low wall at x = 5 standing 0.5 high.
   Block *target = new Block(0x2000, Box3F(-0.5f, -0.5f, 0, 0.5f, 0.5f, 1), false);
   MatrixF at;
   at.setPosition(Point3F(10, 0, 0));
   target->setTransform(at);
   ASSERT_TRUE(target->registerObject());
   Sim::getRootGroup()->addObject(target);
   // The wall reaches up to z 0.5. A line from the source at 0.2 to the middle of the target, at
   // 0.5, crosses x 5 at about 0.35 and is stopped, so the full coverage in the first case must
   // come from a path over the top.
   Block *wall = new Block(0x8, Box3F(-0.1f, -5, -1, 0.1f, 5, 0.5f), false);
   at.setPosition(Point3F(5, 0, 0));
   wall->setTransform(at);
   ASSERT_TRUE(wall->registerObject());
   Sim::getRootGroup()->addObject(wall);
   // And a tall one on the other side at x = 15.
   Block *tall = new Block(0x8, Box3F(-0.1f, -5, -1, 0.1f, 5, 10), false);
   at.setPosition(Point3F(15, 0, 0));
   tall->setTransform(at);
   ASSERT_TRUE(tall->registerObject());
   Sim::getRootGroup()->addObject(tall);
   const std::string id = idText(target);
   // The mask is a number in text whose bits name the types that block. Both walls have type 0x8,
   // so 8 finds them, while 0 and 4 do not.
   const struct
   {
      const char *source;
      const char *mask;
      F32 coverage;
   } cases[] = {
      {"0 0 0.2", "8", 1.0f},      // over the top
      {"0 0 0.2", "0", 1.0f},      // nothing blocks
      {"20 0 0.2", "8", 0.0f},     // the tall wall: over the top is blocked too
      {"20 0 0.2", "4", 1.0f},     // a mask that does not name walls
   };
   for (const auto &c : cases)
      EXPECT_FLOAT_EQ(std::stof(call({"calcExplosionCoverage", c.source, id.c_str(), c.mask})), c.coverage)
         << c.source << " mask " << c.mask;
}

TEST_F(ExplosionTest, CoverageOfAMissingOrClientObjectIsOneWithAWarning)
{
   PrintCapture console;
   // An object that cannot be found counts as fully exposed, not as sheltered.
   EXPECT_EQ(call({"calcExplosionCoverage", "0 0 0", "NoSuchThing", "8"}), "1");
   EXPECT_TRUE(console.has("calcExplosionCoverage: couldn't find object: NoSuchThing"));
   // The last argument makes it a client's object, which the function does not measure either,
   // even though it is registered.
   Block *ghost = new Block(0x2000, Box3F(-1, -1, -1, 1, 1, 1), true);
   ASSERT_TRUE(ghost->registerObject());
   Sim::getRootGroup()->addObject(ghost);
   EXPECT_EQ(call({"calcExplosionCoverage", "0 0 0", idText(ghost).c_str(), "8"}), "1");
   EXPECT_TRUE(console.has("calcExplosionCoverage: object is on the client, or not in the container system"));
}

TEST_F(ExplosionTest, TheBoomIsHeardFromTheTickTheExplosionExplodes)
{
   // Heard through the wave backend: a 50 ms tone from an explosion that
   // goes off at once and again from one that waits 96 ms, ticked in real
   // time. The second boom follows the first by the time between their
   // explosions, within a tick.
   waveBackend::outputFile();
   soundWriter::Tone tone;
   tone.frequency = 200;
   tone.seconds = 0.05;
   ASSERT_TRUE(soundWriter::writeTone("game/boom.wav", tone));
   ASSERT_TRUE(alxOpenDevice());
   eval("datablock AudioDescription(BoomDescription) { volume = 1; is3D = false; type = 0; };"
        "datablock AudioProfile(BoomProfile) { filename = \"game/boom.wav\"; description = BoomDescription;"
        " preload = true; };");
   ExplosionData *now = data("Now", "soundProfile = BoomProfile; lifetimeMS = 2000;");
   ExplosionData *later = data("Later", "soundProfile = BoomProfile; delayMS = 96; lifetimeMS = 2000;");
   // Taken just before the first explosion starts, so the time measured from here to the second is
   // also the gap between the two booms.
   const auto begun = std::chrono::steady_clock::now();
   ASSERT_TRUE(start(now));
   Explosion *explosion = start(later);
   ASSERT_TRUE(explosion);
   double explodedAt = -1;
   for (U32 tick = 1; tick < 20; tick++)
   {
      // Sleeping until a time counted from the start, not for 32 ms, keeps late wake-ups from
      // adding up over the ticks.
      std::this_thread::sleep_until(begun + std::chrono::milliseconds(32 * tick));
      // The first explosion is not ticked at all: its sound began when it registered.
      explosion->processTick(nullptr);
      // Notes the first tick after the explosion and no later one. 96 ms is not past the delay, so
      // this is the fourth tick, at about 128 ms.
      if (explodedAt < 0 && explosion->hasExploded())
         explodedAt = std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
   }
   // Closed before the file is read, so that the output is complete.
   alxCloseDevice();
   ASSERT_GT(explodedAt, 0.096);
   WavReader wav;
   ASSERT_TRUE(wav.load(waveBackend::outputFile()));
   ASSERT_FALSE(wav.channels.empty());
   const long first = wav.onset(0, 0.01f);
   ASSERT_GE(first, 0) << "the first boom was heard";
   // The second boom: the first sound after the first tone and a gap.
   const std::vector<float> &samples = wav.channels[0];
   long second = -1;
   // Starts 60 ms after the first onset: the 50 ms tone is over by then, and its own samples
   // cannot pass for the second boom.
   for (size_t i = size_t(first) + size_t(0.06 * wav.rate); i < samples.size() && second < 0; i++)
      if (std::fabs(samples[i]) > 0.01f)
         second = long(i);
   ASSERT_GE(second, 0) << "the second boom was heard";
   const double between = double(second - first) / wav.rate;
   EXPECT_NEAR(between, explodedAt, 0.032) << "heard " << between << " s apart, exploded " << explodedAt;
}

TEST_F(ExplosionTest, ADebrisCountBelowItsVarianceThrowsNoneRatherThanANegativeNumber)
{
   eval("datablock DebrisData(Chip) { lifetime = 1; };");
   // A count of 0 with a variance of 3 can draw from -3 to 3, so negative draws do come up.
   ExplosionData *db = data("Few", "debris = Chip; debrisNum = 0; debrisNumVariance = 3;");
   ASSERT_TRUE(db);
   U32 none = 0;
   for (U32 i = 0; i < 40; i++)
   {
      ASSERT_TRUE(start(db));
      // The pieces are gathered first and deleted afterwards, because deleting them while walking
      // the group would change it under the loop. They must go each round or the next count would
      // include them.
      std::vector<SimObject *> pieces;
      for (SimObject *object : *mConnection)
         if (dynamic_cast<Debris *>(object))
            pieces.push_back(object);
      EXPECT_LE(pieces.size(), 3u);
      none += pieces.empty();
      for (SimObject *piece : pieces)
         piece->deleteObject();
   }
   EXPECT_GT(none, 10u) << "about half the draws are at or below 0";
}

TEST_F(ExplosionTest, TheGamesEffectDataBlocksTravelWholeOneAfterAnother)
{
   // The demonstration's explosions, debris and splash as a server declares
   // them, then every datablock packed as the network and demos pack them,
   // one after another in one stream with a string history, and read back.
   putGunShape();
   // The script names a boom.dts that only has to load as a shape, so the gun's file is written
   // under that name.
   TempDirectory::writeFile("game/shapes/boom.dts", TempDirectory::readFile("game/shapes/gun.dts"));
   // Its files named from the game's folder, as the tests' resources lie.
   std::string script = gameScript("explosions.cs");
   // Turns "shapes/ into "game/shapes/ wherever it opens a string. The search resumes 6 characters
   // on, past the quote and the 5 inserted characters.
   for (size_t at = script.find("\"shapes/"); at != std::string::npos; at = script.find("\"shapes/", at + 6))
      script.insert(at + 1, "game/");
   eval(script);
   ASSERT_TRUE(ExplosionData::findByName("MoverBoom"));
   std::vector<SimDataBlock *> blocks;
   for (SimObject *object : *Sim::getDataBlockGroup())
      blocks.push_back(static_cast<SimDataBlock *>(object));
   ASSERT_GE(blocks.size(), 7u);
   std::vector<U8> buffer(65536);
   // Writer and reader each keep a history, both starting empty. Strings may be packed relative to
   // earlier ones, so reading works only in the order of writing.
   char writeHistory[256] = {}, readHistory[256] = {};
   BitStream out(buffer.data(), S32(buffer.size()));
   out.setStringHistory(writeHistory);
   // Where each datablock ends in the stream, so that a misread is pinned to the datablock that
   // caused it.
   std::vector<S32> ends;
   for (SimDataBlock *block : blocks)
   {
      SimDataBlockEvent event(block, 0, 0, 0);
      event.pack(mConnection, &out);
      ends.push_back(out.getBitPosition());
   }
   ASSERT_TRUE(out.isValid());
   BitStream in(buffer.data(), S32(buffer.size()));
   in.setStringHistory(readHistory);
   for (U32 i = 0; i < blocks.size(); i++)
   {
      SimDataBlockEvent event;
      // The error text is shared by all connections, so it is cleared to keep one datablock's
      // error from being blamed on the next.
      NetConnection::clearPacketError();
      event.unpack(mConnection, &in);
      EXPECT_STREQ(NetConnection::getPacketError(), "") << blocks[i]->getClassName() << " " << blocks[i]->getName();
      // Ends the test at the first mismatch: from a wrong bit on, the datablocks after it would be
      // read as nonsense.
      ASSERT_EQ(in.getBitPosition(), ends[i]) << blocks[i]->getClassName() << " " << blocks[i]->getName();
   }
}
