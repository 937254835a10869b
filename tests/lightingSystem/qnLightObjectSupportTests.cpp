// What light objects take from the effects while a mission is lit: the
// average colour of an emitter's live particles ((0, 0, 0, 1) without any),
// and the five animation switches of an effect light saved and handed back
// while the rest of the datablock is left as it is.
#include "lightingSystem/qnLightObjectSupport.h"

#include "console/simTestFixture.h"
#include "game/fx/fxLightData.h"
#include "game/fx/particleEmitter.h"
#include "game/fx/particleEmitterData.h"
#include "game/fx/particlePool.h"

#include <gtest/gtest.h>

namespace
{
   class LightObjectSupportTest : public SimTest
   {
   protected:
      void SetUp() override
      {
         SimTest::SetUp();
         ParticlePool::init();
         ParticlePool::random().reseed(1);
      }

      void TearDown() override
      {
         SimTest::TearDown();
         ParticlePool::destroy();
      }
   };

   void expectColour(const ColorF &got, const ColorF &want)
   {
      EXPECT_FLOAT_EQ(got.red, want.red);
      EXPECT_FLOAT_EQ(got.green, want.green);
      EXPECT_FLOAT_EQ(got.blue, want.blue);
      EXPECT_FLOAT_EQ(got.alpha, want.alpha);
   }
}

TEST_F(LightObjectSupportTest, TheEmbersColourIsTheMeanOfTheLiveParticlesAndBlackWithoutThem)
{
   Con::evaluateText("datablock ParticleData(Ember) { lifetimeMS = 2000; colors[0] = \"0.2 0.4 0.6 0.5\";"
                     "colors[1] = \"0.2 0.4 0.6 0.5\"; colors[2] = \"0.2 0.4 0.6 0.5\"; colors[3] = \"0.2 0.4 0.6 0.5\"; };"
                     "datablock ParticleEmitterData(Embers) { particles = \"Ember\"; ejectionPeriodMS = 100; };",
                     false, nullptr);
   ParticleEmitterData *data = nullptr;
   ASSERT_TRUE(Sim::findObject("Embers", data));
   ParticleEmitter *emitter = new ParticleEmitter;
   emitter->setDataBlock(data);
   ASSERT_TRUE(emitter->registerObject());

   expectColour(qnAverageParticleColour(nullptr), ColorF(0, 0, 0, 1));
   expectColour(qnAverageParticleColour(emitter), ColorF(0, 0, 0, 1)); // no particle yet
   emitter->emitAlongSegment(Point3F(0, 0, 0), Point3F(0, 0, 0), Point3F(0, 0, 1), Point3F(0, 0, 0), 500);
   emitter->advanceTime(0.05f); // the one born at the step's end takes its colour
   ASSERT_GT(emitter->getParticleCount(), 1u);
   expectColour(qnAverageParticleColour(emitter), ColorF(0.2f, 0.4f, 0.6f, 0.5f));
}

TEST_F(LightObjectSupportTest, TheFiveAnimationSwitchesComeBackAsSavedAndNothingElseIsTouched)
{
   fxLightData data;
   data.animColour = true;
   data.animBrightness = false;
   data.animRadius = true;
   data.animOffsets = false;
   data.animRotation = true;
   data.linkFlare = true;
   qnLightAnimationFlags saved;
   saved.save(data);

   // Lit still: every switch off; the flare link is not an animation switch.
   data.animColour = data.animBrightness = data.animRadius = data.animOffsets = data.animRotation = false;
   data.linkFlare = false;
   saved.restore(data);
   EXPECT_TRUE(data.animColour);
   EXPECT_FALSE(data.animBrightness);
   EXPECT_TRUE(data.animRadius);
   EXPECT_FALSE(data.animOffsets);
   EXPECT_TRUE(data.animRotation);
   EXPECT_FALSE(data.linkFlare) << "left as the caller set it";
}
