// A ghost vehicle's impact sounds as heard through OpenAL Soft's wave
// backend: a crate dropped onto a client floor plays the hard (or soft)
// sound when its largest speed change reaches hardImpactSpeed (or
// softImpactSpeed) exactly, and nothing when the limit lies just above it;
// entering water fast plays the hard splash once.
#include "playerTestSupport.h"

#include "audio/audioDataBlock.h"
#include "audio/audioDevice.h"
#include "game/main/demoBody.h"
#include "testing/soundWriter.h"
#include "testing/wavReader.h"
#include "testing/waveBackend.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

namespace
{
   class SoundBody : public DemoBody
   {
   public:
      SoundBody() { mNetFlags |= IsGhost; }
      void updateForces(F32 dt) override
      {
         DemoBody::updateForces(dt);
         if (coverage >= 0)
            mWaterCoverage = coverage;
      }
      F32 coverage = -1;
   };

   class ClientFloor : public TestBlock
   {
   public:
      ClientFloor() : TestBlock(Box3F(-50, -50, -1, 50, 50, 0), MatrixF()) { mNetFlags |= IsGhost; }
   };

   class VehicleSoundTest : public ShapeBaseTestBase
   {
   protected:
      void SetUp() override
      {
         ShapeBaseTestBase::SetUp();
         waveBackend::outputFile();
         putGameShape("crate");
         ASSERT_EQ(std::system("mkdir -p game/sounds"), 0);
         soundWriter::Tone tone;
         tone.seconds = 0.3;
         tone.frequency = 500;
         ASSERT_TRUE(soundWriter::writeTone("game/sounds/soft.wav", tone));
         tone.frequency = 2000;
         ASSERT_TRUE(soundWriter::writeTone("game/sounds/hard.wav", tone));
         eval("datablock AudioDescription(Flat) { volume = 1; is3D = false; };"
              "datablock AudioProfile(Soft) { filename = \"game/sounds/soft.wav\"; description = Flat; };"
              "datablock AudioProfile(Hard) { filename = \"game/sounds/hard.wav\"; description = Flat; };"
              "datablock VehicleData(Crate) { shapeFile = \"game/shapes/crate.dts\"; mass = 2;"
              "bodyRestitution = 0.2; integration = 1; softImpactSound = Soft; hardImpactSound = Hard; };");
         ASSERT_TRUE(Sim::findObject("Crate", data));
         ClientFloor *floor = new ClientFloor;
         ASSERT_TRUE(floor->registerObject());
         Sim::getRootGroup()->addObject(floor);
      }

      /// Drops a ghost crate at 3 units a second onto the floor from just
      /// above it; the largest speed change of a tick (one integration step
      /// a tick) while it bounces.
      F32 drop()
      {
         SoundBody *crate = new SoundBody;
         crate->setDataBlock(data);
         MatrixF place;
         place.setPosition(Point3F(0, 0, 1.05f));
         crate->setTransform(place);
         EXPECT_TRUE(crate->registerObject());
         crate->rigid.linearMomentum.set(0, 0, -6);
         crate->rigid.updateVelocity();
         F32 largest = 0;
         for (int i = 0; i < 20; i++)
         {
            const Point3F before = crate->rigid.linearVelocity;
            crate->processTick(&NullMove);   // as the controlling client runs it
            largest = std::max(largest, crate->rigid.linearVelocity.minus(before).length());
         }
         crate->deleteObject();
         return largest;
      }

      /// The pitch heard while the crate is dropped with these limits; 0 for
      /// silence.
      double heardPitch(F32 soft, F32 hard)
      {
         data->softImpactSpeed = soft;
         data->hardImpactSpeed = hard;
         EXPECT_TRUE(alxOpenDevice());
         drop();
         std::this_thread::sleep_for(std::chrono::milliseconds(400));
         alxCloseDevice();
         WavReader wav;
         EXPECT_TRUE(wav.load(waveBackend::outputFile()));
         const long first = wav.onset(0, 0.001f);
         if (first < 0)
            return 0;
         return wav.pitch(0, size_t(first) + 500, size_t(first) + 8000);
      }

      VehicleData *data = nullptr;
   };
}

TEST_F(VehicleSoundTest, EachImpactSoundPlaysFromExactlyItsSpeed)
{
   data->softImpactSpeed = 1000;
   data->hardImpactSpeed = 1000;
   const F32 change = drop();
   ASSERT_GT(change, 1.0f);
   const F32 above = std::nextafter(change, 1e9f);
   const struct
   {
      F32 soft, hard;
      double pitch;   // 0: nothing heard
   } cases[] = {{1000, change, 2000}, {1000, above, 0}, {change, 1000, 500}, {above, 1000, 0}};
   for (const auto &c : cases)
   {
      const double pitch = heardPitch(c.soft, c.hard);
      if (c.pitch == 0)
         EXPECT_EQ(pitch, 0) << c.soft << " " << c.hard;
      else
         EXPECT_NEAR(pitch, c.pitch, c.pitch * 0.05) << c.soft << " " << c.hard;
   }
}

TEST_F(VehicleSoundTest, FastEntryIntoWaterPlaysTheHardSplashOnce)
{
   soundWriter::Tone tone;
   tone.seconds = 0.2;
   tone.frequency = 1000;
   ASSERT_TRUE(soundWriter::writeTone("game/sounds/splash.wav", tone));
   eval("datablock AudioProfile(Splash) { filename = \"game/sounds/splash.wav\"; description = Flat; };"
        "Crate.impactWaterHard = Splash; Crate.softImpactSound = \"\"; Crate.hardImpactSound = \"\";");
   ASSERT_TRUE(alxOpenDevice());
   SoundBody *crate = new SoundBody;
   crate->setDataBlock(data);
   MatrixF place;
   place.setPosition(Point3F(0, 0, 30));
   crate->setTransform(place);
   ASSERT_TRUE(crate->registerObject());
   crate->rigid.linearMomentum.set(0, 0, -2 * 5.0f);   // 5 units a second, above the hard 3
   crate->rigid.updateVelocity();
   crate->coverage = 1;
   for (int i = 0; i < 20; i++)
      crate->processTick(&NullMove);
   EXPECT_TRUE(crate->isInLiquid());
   std::this_thread::sleep_for(std::chrono::milliseconds(400));
   crate->deleteObject();
   alxCloseDevice();
   WavReader wav;
   ASSERT_TRUE(wav.load(waveBackend::outputFile()));
   const long first = wav.onset(0, 0.001f);
   ASSERT_GE(first, 0) << "the splash was heard";
   EXPECT_NEAR(wav.pitch(0, size_t(first) + 500, size_t(first) + 6000), 1000, 50);
   // Once: the sound ends with the tone, 0.2 s after it began.
   EXPECT_NEAR(double(wav.lastSound(0, 0.001f) - first) / 44100, 0.2, 0.03);
}
