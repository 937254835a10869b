// Particle emitters: when they eject, how particles move and age, and how an
// emitter outlives its owner until its last particle died.
#include "game/fx/particleEmitter.h"
#include "game/fx/particleData.h"
#include "game/fx/particleEmitterData.h"
#include "game/fx/particlePool.h"
#include "console/simTestFixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
   class ParticleEmitterTest : public SimTest
   {
   protected:
      void SetUp() override
      {
         SimTest::SetUp();
         ParticlePool::init();
         // Emitters draw from the pool's one generator, so a fixed seed in each SetUp() makes a
         // test independent of how many numbers earlier tests drew.
         ParticlePool::random().reseed(1);
      }

      void TearDown() override
      {
         // Several tests leave their emitter registered, so the pool has to outlast the
         // simulation's teardown.
         SimTest::TearDown();
         ParticlePool::destroy();
      }

      /// Defines Drop (a particle) and Drops (an emitter of it) with extra
      /// fields for each.
      static void define(const char *particleFields, const char *emitterFields)
      {
         // The caller's fields come after the defaults, so a field named again replaces its
         // default: passing "lifetimeMS = 32;" overrides the 1000 ms.
         Con::evaluateFormatted("datablock ParticleData(Drop) { lifetimeMS = 1000; %s };"
                                "datablock ParticleEmitterData(Drops) { particles = \"Drop\"; %s };",
                                particleFields, emitterFields);
      }

      static ParticleEmitter *makeEmitter(const char *dataName = "Drops")
      {
         ParticleEmitterData *data = nullptr;
         EXPECT_TRUE(Sim::findObject(dataName, data));
         ParticleEmitter *emitter = new ParticleEmitter;
         emitter->setDataBlock(data);
         // EXPECT is used here because gtest's ASSERT macros can't be used in a function that
         // returns a value.
         EXPECT_TRUE(emitter->registerObject());
         return emitter;
      }

      static void emitUp(ParticleEmitter *emitter, U32 ms)
      {
         // Both ends of the segment are the origin and the emitter's own velocity is zero, so the
         // number of particles depends on the milliseconds alone.
         emitter->emitAlongSegment(Point3F(0, 0, 0), Point3F(0, 0, 0), Point3F(0, 0, 1), Point3F(0, 0, 0), ms);
      }
   };
}

TEST_F(ParticleEmitterTest, PeriodsCarryOverFromStepToStep)
{
   define("", "ejectionPeriodMS = 100;");
   ParticleEmitter *emitter = makeEmitter();
   // With a 100 ms period the births fall at 100 and 200 ms. The third is due at 300, which leaves
   // 50 ms to wait; the 30 ms step cuts that to 20, and the last step reaches it exactly.
   emitUp(emitter, 250);
   EXPECT_EQ(emitter->getParticleCount(), 2u);
   EXPECT_EQ(emitter->getTimeToNextParticle(), 50u);
   emitUp(emitter, 30);
   EXPECT_EQ(emitter->getParticleCount(), 2u) << "a step shorter than the wait emits nothing";
   EXPECT_EQ(emitter->getTimeToNextParticle(), 20u);
   emitUp(emitter, 20);
   EXPECT_EQ(emitter->getParticleCount(), 3u);
   EXPECT_TRUE(emitter->hasLastPosition());
}

TEST_F(ParticleEmitterTest, AParticleBornAndDeadWithinOneStepIsNeverKept)
{
   define("lifetimeMS = 32;", "ejectionPeriodMS = 100;");
   ParticleEmitter *emitter = makeEmitter();
   // Ten births fall at 100, 200 and so on up to 1000 ms. Each particle is aged by the rest of the
   // step, so the ninth is already 100 ms old, past its 32 ms, and the tenth has age 0.
   emitUp(emitter, 1000);
   // Only the one born at the step's very end is left.
   EXPECT_EQ(emitter->getParticleCount(), 1u);
}

TEST_F(ParticleEmitterTest, AnEmitterStopsAfterItsLifetimeButItsParticlesLiveOn)
{
   define("lifetimeMS = 5000;", "ejectionPeriodMS = 100; lifetimeMS = 500;");
   ParticleEmitter *emitter = makeEmitter();
   EXPECT_EQ(emitter->getLifetime(), 500);
   U32 count = 0;
   // Ten steps of 100 ms run to twice the emitter's 500 ms lifetime but stay well below the
   // particles' 5000 ms.
   for (U32 step = 0; step < 10; step++)
   {
      emitUp(emitter, 100);
      emitter->advanceTime(0.1f);
      // The seventh step ends at 700 ms, after the emitter has stopped, so the count taken here
      // must be final. The exact number is left open.
      if (step == 6)
         count = emitter->getParticleCount();
   }
   EXPECT_GT(count, 0u);
   EXPECT_EQ(emitter->getParticleCount(), count) << "no more after 500 ms, none died";
}

TEST_F(ParticleEmitterTest, ABurstWithAZeroNormalGoesUp)
{
   define("", "");
   ParticleEmitter *emitter = makeEmitter();
   // A zero vector can't be normalised: dividing by its length would give not-a-number positions,
   // and those fail the range checks below.
   emitter->emitBurst(Point3F(10, 0, 0), Point3F(0, 0, 0), 1.0f, Point3F(0, 0, 0), 20);
   ASSERT_EQ(emitter->getParticleCount(), 20u);
   for (const Particle *p = emitter->getParticles(); p; p = p->next)
   {
      EXPECT_GE(p->position.z, 0.0f);
      EXPECT_LE(p->position.z, 1.0f + 2.0f + 1e-4f) << "within the radius plus a 2 unit/s head start";
      EXPECT_NEAR(p->position.x, 10.0f, 1.0f + 1e-4f);
   }
   // A burst leaves no last position behind, unlike emission along a segment.
   EXPECT_FALSE(emitter->hasLastPosition());
}

TEST_F(ParticleEmitterTest, AnEmptyEmitterToldToDeleteDiesNextFrameAndGoesNextTick)
{
   define("", "");
   ParticleEmitter *emitter = makeEmitter();
   const SimObjectId id = emitter->getId();
   emitter->deleteWhenEmpty();
   emitter->advanceTime(0.0f);
   EXPECT_FALSE(emitter->isDead()) << "a frame of no time changes nothing";
   emitter->advanceTime(0.016f);
   EXPECT_TRUE(emitter->isDead());
   EXPECT_NE(Sim::findObjectById(id), nullptr);
   // Being dead is only a mark set by the frame; the tick does the deleting. After this line the
   // emitter pointer dangles, so the id is looked up instead.
   emitter->processTick(nullptr);
   EXPECT_EQ(Sim::findObjectById(id), nullptr);
}

TEST_F(ParticleEmitterTest, TheParticleAfterAFullBlockTakesASecondBlock)
{
   define("", "");
   ParticleEmitter *emitter = makeEmitter();
   // 512 particles exactly fill one block; the next one makes the pool add a second.
   emitter->emitBurst(Point3F(0, 0, 0), Point3F(0, 0, 1), 1.0f, Point3F(0, 0, 0), 512);
   EXPECT_EQ(ParticlePool::get()->getBlockCount(), 1u);
   emitter->emitBurst(Point3F(0, 0, 0), Point3F(0, 0, 1), 1.0f, Point3F(0, 0, 0), 1);
   EXPECT_EQ(ParticlePool::get()->getBlockCount(), 2u);
   // Records that died go back to the pool and are used again.
   emitter->advanceTime(2.0f);
   EXPECT_EQ(emitter->getParticleCount(), 0u);
   // Two blocks hold 1024 records, enough for these 1000 only if the 513 dead ones were given
   // back. Otherwise 511 would be free and a third block would be needed.
   emitter->emitBurst(Point3F(0, 0, 0), Point3F(0, 0, 1), 1.0f, Point3F(0, 0, 0), 1000);
   EXPECT_EQ(ParticlePool::get()->getBlockCount(), 2u);
}

TEST_F(ParticleEmitterTest, TheSameSeedGivesTheSameParticles)
{
   // The variances and the spread make the random draws show up in the values compared.
   define("lifetimeVarianceMS = 200; spinRandomMin = -90; spinRandomMax = 90;",
          "periodVarianceMS = 50; velocityVariance = 1; thetaMax = 60;");
   std::vector<F32> runs[2];
   for (std::vector<F32> &values : runs)
   {
      // Reseeded for each run, because the first run has already advanced the generator.
      ParticlePool::random().reseed(1);
      ParticleEmitter *emitter = makeEmitter();
      emitUp(emitter, 2000);
      for (const Particle *p = emitter->getParticles(); p; p = p->next)
         values.insert(values.end(), {p->position.x, p->position.y, p->position.z, F32(p->totalLifetime), p->spinSpeed});
      emitter->deleteObject();
   }
   // Five values are stored per particle, so this asks for more than ten particles and keeps two
   // empty runs from passing as equal.
   EXPECT_GT(runs[0].size(), 5u * 10);
   EXPECT_EQ(runs[0], runs[1]);
}

TEST_F(ParticleEmitterTest, AnEmitterWithNoParticleBlocksEmitsNothing)
{
   define("", "");
   ParticleEmitterData *data = nullptr;
   ASSERT_TRUE(Sim::findObject("Drops", data));
   // A client's copy whose ids did not resolve.
   data->dataBlocks.clear();
   ParticleEmitter *emitter = makeEmitter();
   emitUp(emitter, 1000);
   emitter->emitBurst(Point3F(0, 0, 0), Point3F(0, 0, 1), 1.0f, Point3F(0, 0, 0), 10);
   EXPECT_EQ(emitter->getParticleCount(), 0u);
}

TEST_F(ParticleEmitterTest, ParticlesFallDriftAndFollowTheirKeys)
{
   define("gravityCoefficient = 1; windCoefficient = 0; colors[0] = \"1 0 0 1\"; colors[1] = \"0 0 1 0\";"
          "sizes[0] = 1; sizes[1] = 3;",
          "ejectionVelocity = 0; velocityVariance = 0;");
   ParticleEmitter *emitter = makeEmitter();
   emitter->emitBurst(Point3F(0, 0, 100), Point3F(0, 0, 1), 0.0f, Point3F(0, 0, 0), 1);
   // Half of the 1000 ms lifetime, so colour and size stand midway between their two keys: red and
   // blue at 0.5, size 2 between 1 and 3.
   emitter->advanceTime(0.5f);
   const Particle *p = emitter->getParticles();
   ASSERT_NE(p, nullptr);
   EXPECT_NEAR(p->velocity.z, -9.81f * 0.5f, 1e-3f);
   // The velocity is stepped first and the new velocity moves the particle for the whole frame:
   // 4.905 units/s times 0.5 s is a fall of 2.4525, twice what the exact parabola gives. Splitting
   // the frame into smaller steps would change this number.
   EXPECT_NEAR(p->position.z, 100.0f - 9.81f * 0.25f, 1e-3f);
   EXPECT_NEAR(p->color.red, 0.5f, 1e-5f);
   EXPECT_NEAR(p->color.blue, 0.5f, 1e-5f);
   EXPECT_NEAR(p->size, 2.0f, 1e-5f);
}

TEST_F(ParticleEmitterTest, KeysAtOneTimeTakeTheLaterKey)
{
   // Both keys now lie at time 0, so interpolating between them would divide by a zero span.
   define("times[1] = 0; colors[1] = \"0 1 0 1\";", "");
   ParticleEmitter *emitter = makeEmitter();
   emitter->emitBurst(Point3F(0, 0, 0), Point3F(0, 0, 1), 0.0f, Point3F(0, 0, 0), 1);
   Particle *p = emitter->getParticles();
   ASSERT_NE(p, nullptr);
   // Called directly with 0 ms, because advanceTime() does nothing for a frame of no time and a
   // longer one would move the particle past the shared key.
   ParticlePool::updateParticle(p, emitter, 0);
   EXPECT_EQ(p->color.green, 1.0f);
   EXPECT_EQ(p->color.red, 0.0f);
}

TEST_F(ParticleEmitterTest, AnAnimatedParticleShowsTheFrameOfItsAge)
{
   ParticleData data;
   data.animateTexture = true;
   data.framesPerSec = 10;
   data.numFrames = 3;
   Particle particle = {};
   particle.dataBlock = &data;
   // 500 ms at 10 frames per second is frame 5, and 5 modulo 3 is 2.
   particle.currentAge = 500;
   EXPECT_EQ(ParticleEmitter::textureFrame(&particle), 2u) << "frame 5 of 3";
   data.numFrames = 0;
   EXPECT_EQ(ParticleEmitter::textureFrame(&particle), 0u) << "no names: no modulo by 0";
   data.numFrames = 3;
   data.animateTexture = false;
   EXPECT_EQ(ParticleEmitter::textureFrame(&particle), 0u);
}
