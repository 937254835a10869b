// The particle datablocks: what script sets is checked at registration, and
// what the server sends is what a client can rely on.
#include "game/fx/particleData.h"
#include "game/fx/particleEmitterData.h"
#include "console/simTestFixture.h"
#include "core/bitStream.h"
#include "testing/printCapture.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace
{
   class ParticleDataTest : public SimTest
   {
   protected:
      // The pointer starts as null, so a name that resolves to nothing gives nullptr; the tests
      // read that as a refused registration.
      template <class T>
      static T *find(const char *name)
      {
         T *object = nullptr;
         Sim::findObject(name, object);
         return object;
      }

      /// Packs from and reads the bits into to; true when the reader read
      /// exactly what the writer wrote and the stream stayed valid.
      static bool roundTrip(SimDataBlock &from, SimDataBlock &to)
      {
         U8 buffer[4096] = {};
         BitStream out(buffer, sizeof(buffer));
         from.packData(&out);
         const S32 bits = out.getBitPosition();
         // The reader gets the whole buffer, not just the written bits, so reading too far could
         // stay valid; the comparison of positions is what catches it.
         BitStream in(buffer, sizeof(buffer));
         to.unpackData(&in);
         return in.isValid() && in.getBitPosition() == bits;
      }

      // Counts the printed lines that hold the text, whatever their kind and however often it
      // occurs in one of them.
      static size_t countWarnings(const PrintCapture &capture, const std::string &text)
      {
         size_t count = 0;
         for (const PrintCapture::Line &line : capture.lines)
            count += line.text.find(text) != std::string::npos;
         return count;
      }
   };
}

TEST_F(ParticleDataTest, FallingKeyTimesAreRaisedWithOneWarning)
{
   PrintCapture capture;
   Con::evaluateText("datablock ParticleData(Smoke) { times[1] = 0.8; times[2] = 0.5; times[3] = 1; };");
   ParticleData *data = find<ParticleData>("Smoke");
   ASSERT_NE(data, nullptr);
   EXPECT_FLOAT_EQ(data->times[0], 0.0f);
   EXPECT_FLOAT_EQ(data->times[1], 0.8f);
   EXPECT_FLOAT_EQ(data->times[2], 0.8f);
   EXPECT_FLOAT_EQ(data->times[3], 1.0f);
   // The text stops before the index, so a warning about another key time would count too. One
   // match shows that times[3] drew none.
   EXPECT_EQ(countWarnings(capture, "ParticleData(Smoke) times["), 1u);
   EXPECT_TRUE(capture.has("ParticleData(Smoke) times[2] < times[1]"));
}

TEST_F(ParticleDataTest, LifetimeVarianceEqualToLifetimeShrinksForParticlesOnly)
{
   Con::evaluateText("datablock ParticleData(Spark) { lifetimeMS = 500; lifetimeVarianceMS = 500; };"
                     "datablock ParticleEmitterData(Sparks) { particles = \"Spark\";"
                     " lifetimeMS = 500; lifetimeVarianceMS = 500; };");
   ASSERT_NE(find<ParticleData>("Spark"), nullptr);
   // A variance equal to the lifetime could bring a particle's life down to 0; 499 leaves at least
   // 500 - 499 = 1 ms. The emitter keeps its 500.
   EXPECT_EQ(find<ParticleData>("Spark")->lifetimeVarianceMS, 499);
   ASSERT_NE(find<ParticleEmitterData>("Sparks"), nullptr);
   EXPECT_EQ(find<ParticleEmitterData>("Sparks")->lifetimeVarianceMS, 500);
}

TEST_F(ParticleDataTest, SpinOutsideItsRangeRefusesTheDatablock)
{
   // A null warning means that no message is looked for. The bad entries break one rule each:
   // -10001 comes with a maximum of 0, so the order of the two limits cannot be what refuses it.
   struct Case
   {
      const char *fields;
      const char *warning;
      bool accepted;
   } cases[] = {
      {"spinSpeed = 10001;", "spinSpeed invalid", false},
      {"spinRandomMin = -10001; spinRandomMax = 0;", "spinRandomMin invalid", false},
      {"spinRandomMin = 10; spinRandomMax = 5;", "spinRandomMin greater than spinRandomMax", false},
      {"spinRandomMin = -20; spinRandomMax = 20;", nullptr, true},
      {"framesPerSec = -1;", "framesPerSec invalid", false},
   };
   S32 index = 0;
   for (const Case &c : cases)
   {
      // A fresh capture and a fresh name, P0 to P4, keep one case's message or datablock from
      // satisfying the next.
      PrintCapture capture;
      const std::string name = "P" + std::to_string(index++);
      Con::evaluateText(("datablock ParticleData(" + name + ") { " + c.fields + " };").c_str());
      EXPECT_EQ(find<ParticleData>(name.c_str()) != nullptr, c.accepted) << c.fields;
      EXPECT_TRUE(!c.warning || capture.has(c.warning)) << c.fields;
   }
}

TEST_F(ParticleDataTest, AParticlesTextOver255CharactersIsRefused)
{
   Con::evaluateText("datablock ParticleData(Dot) { lifetimeMS = 100; };");
   // "Dot" then blanks up to the length.
   for (size_t length : {size_t(255), size_t(256)})
   {
      PrintCapture capture;
      const std::string text = "Dot" + std::string(length - 3, ' ');
      const std::string name = "E" + std::to_string(length);
      Con::evaluateText(("datablock ParticleEmitterData(" + name + ") { particles = \"" + text + "\"; };").c_str());
      const bool refused = length > 255;
      EXPECT_EQ(find<ParticleEmitterData>(name.c_str()) == nullptr, refused) << length;
      // Compared with refused instead of simply expected, so the 255-character text must also stay
      // without the message.
      EXPECT_EQ(capture.hasError("ParticleEmitterData(" + name + ") particle string too long [> 255 chars]"), refused);
   }
}

TEST_F(ParticleDataTest, TheParticlesTextResolvesKnownNamesAndSkipsOthers)
{
   PrintCapture capture;
   Con::evaluateText("datablock ParticleData(A) { lifetimeMS = 100; }; datablock ParticleData(B) { lifetimeMS = 100; };"
                     "datablock ParticleEmitterData(Both) { particles = \"A\tMissing B\"; };"
                     "datablock ParticleEmitterData(None) { particles = \"Missing\"; };");
   ParticleEmitterData *both = find<ParticleEmitterData>("Both");
   ASSERT_NE(both, nullptr);
   // The unknown name leaves no gap: B moves up to index 1, and dataBlocks and dataBlockIds stay
   // parallel.
   ASSERT_EQ(both->dataBlocks.size(), 2u);
   EXPECT_EQ(both->dataBlocks[0], find<ParticleData>("A"));
   EXPECT_EQ(both->dataBlockIds[1], S32(find<ParticleData>("B")->getId()));
   EXPECT_TRUE(capture.has("ParticleEmitterData(Both) unable to find particle datablock: Missing"));
   // With no name resolved at all, the emitter is refused and not registered empty.
   EXPECT_EQ(find<ParticleEmitterData>("None"), nullptr);
   EXPECT_TRUE(capture.has("ParticleEmitterData(None) unable to find any particle datablocks"));
}

TEST_F(ParticleDataTest, TheParticleNetworkFormQuantisesAsDocumented)
{
   ParticleData sent;
   sent.lifetimeMS = 1000;
   sent.spinRandomMin = -1000;
   sent.spinRandomMax = 300;
   sent.windCoefficient = 0.25f;
   sent.useInvAlpha = true;
   sent.allowLighting = true;
   // Default times send two keys, 0 and 1, so index 1 is the last whose colour and size reach the
   // reader.
   sent.colors[1] = ColorF(1, 0, 0, 0.5f);
   sent.sizes[1] = 4.0f;
   sent.animTexName[0] = "particles/smoke";
   sent.animTexName[1] = "particles/smoke2";
   ParticleData received;
   ASSERT_TRUE(roundTrip(sent, received));
   // The lifetime travels in steps coarser than 1 ms and is rounded down, which costs 8 ms here.
   EXPECT_EQ(received.lifetimeMS, 992);
   EXPECT_EQ(received.spinRandomMin, -1000.0f);
   EXPECT_EQ(received.spinRandomMax, 300.0f);
   EXPECT_EQ(received.windCoefficient, 0.25f);
   EXPECT_TRUE(received.useInvAlpha);
   EXPECT_TRUE(received.allowLighting);
   // The tolerances are one step of the packed value: 1/127 is about 0.008, and 50/16383 below is
   // about 0.003.
   EXPECT_NEAR(received.colors[1].alpha, 0.5f, 1.0f / 127);
   EXPECT_NEAR(received.sizes[1], 4.0f, 50.0f / 16383);
   EXPECT_STREQ(received.animTexName[1], "particles/smoke2");
   EXPECT_EQ(received.animTexName[2], nullptr);

   // -1001 leaves the 11-bit field's range and does not come back.
   sent.spinRandomMin = -1001;
   // The trip itself still succeeds: the reader consumes exactly the bits written, so a value out
   // of range does not put the fields after it out of step.
   ASSERT_TRUE(roundTrip(sent, received));
   EXPECT_NE(received.spinRandomMin, -1001.0f);
}

TEST_F(ParticleDataTest, DefaultTimesSendTwoKeys)
{
   ParticleData data;
   EXPECT_EQ(data.sentKeyCount(), 2u);
   // Different later times, all below 1, make all four keys necessary.
   data.times[1] = 0.5f;
   data.times[2] = 0.7f;
   data.times[3] = 0.9f;
   EXPECT_EQ(data.sentKeyCount(), 4u);
}

TEST_F(ParticleDataTest, TheEmitterNetworkFormTruncatesAndClamps)
{
   ParticleEmitterData sent;
   sent.thetaMin = 12.7f;
   sent.ejectionPeriodMS = 2000;
   sent.ejectionVelocity = 3.5f;
   sent.ejectionOffset = 0.25f;
   sent.orientParticles = true;
   // The ids are filled in by hand, without resolving a particles text. Unpacking returns them
   // although this test registers no datablocks 1200 and 1300.
   sent.dataBlockIds.pushBack(1200);
   sent.dataBlockIds.pushBack(1300);
   ParticleEmitterData received;
   ASSERT_TRUE(roundTrip(sent, received));
   // 12.7 loses its fraction, and 2000 is held at 1023, the largest 10-bit number.
   // orientOnVelocity and phiVariance were not set above, so they arrive with their defaults.
   EXPECT_EQ(received.thetaMin, 12.0f);
   EXPECT_EQ(received.ejectionPeriodMS, 1023);
   EXPECT_EQ(received.ejectionVelocity, 3.5f);
   EXPECT_EQ(received.ejectionOffset, 0.25f);
   EXPECT_TRUE(received.orientParticles);
   EXPECT_TRUE(received.orientOnVelocity);
   EXPECT_EQ(received.phiVariance, 360.0f);
   ASSERT_EQ(received.dataBlockIds.size(), 2u);
   EXPECT_EQ(received.dataBlockIds[1], 1300);
}

TEST_F(ParticleDataTest, BadCountsFromAServerInvalidateTheStream)
{
   {
      // An id count no 255-character text can name.
      ParticleEmitterData sent;
      U8 buffer[256] = {};
      BitStream out(buffer, sizeof(buffer));
      sent.packData(&out);
      BitStream patched(buffer, sizeof(buffer));
      // With no ids, the 32-bit count is the last thing written, so stepping back 32 bits finds
      // it. 128 one-letter names with 127 blanks make 255 characters, so 129 is the first
      // impossible count. A field packed after the count would need a new offset here.
      patched.setBitPosition(out.getBitPosition() - 32);
      patched.write(U32(129));
      BitStream in(buffer, sizeof(buffer));
      ParticleEmitterData received;
      received.unpackData(&in);
      EXPECT_FALSE(in.isValid());
   }
   {
      // A texture name count over the 50 names.
      ParticleData sent;
      U8 buffer[256] = {};
      BitStream out(buffer, sizeof(buffer));
      sent.packData(&out);
      BitStream patched(buffer, sizeof(buffer));
      // The six-bit count starts seven bits before the end, with one bit behind it. 63 is the
      // largest number six bits hold, above the 50 allowed.
      patched.setBitPosition(out.getBitPosition() - 7);
      patched.writeUInt(63, 6);
      BitStream in(buffer, sizeof(buffer));
      ParticleData received;
      received.unpackData(&in);
      EXPECT_FALSE(in.isValid());
   }
   {
      // A raw float that is not finite.
      ParticleData sent;
      sent.windCoefficient = std::numeric_limits<F32>::infinity();
      ParticleData received;
      EXPECT_FALSE(roundTrip(sent, received));
   }
}

TEST_F(ParticleDataTest, AClientReportsAMissingTexture)
{
   ParticleData data;
   data.animTexName[0] = "nowhere/missing";
   char error[256] = "";
   // loadTextures works on an unregistered datablock and reports through the caller's buffer,
   // naming the texture as it was given.
   EXPECT_FALSE(data.loadTextures(error, sizeof(error)));
   EXPECT_STREQ(error, "Missing particle texture: nowhere/missing");
}

TEST_F(ParticleDataTest, ReloadingAParticleRevalidatesItAndReloadsItsTextures)
{
   Con::evaluateText("datablock ParticleData(Reloaded) { lifetimeMS = 100; };");
   ParticleData *data = find<ParticleData>("Reloaded");
   ASSERT_NE(data, nullptr);
   // Fields edited after registration: falling key times and a missing
   // texture; both are reported and neither stops the reload.
   Con::evaluateText("Reloaded.times[1] = 0.8; Reloaded.times[2] = 0.5; Reloaded.textureName = \"nowhere/gone\";");
   // Built after the edits, so the warning it holds can only come from the reload.
   PrintCapture capture;
   Con::evaluateText("Reloaded.reload();");
   EXPECT_EQ(data->times[2], data->times[1]);
   EXPECT_TRUE(capture.has("ParticleData(Reloaded) times[2] < times[1]"));
   EXPECT_EQ(data->numFrames, 1u) << "the named texture counts though it is missing";
   EXPECT_TRUE(data->textures[0].isNull());
}

TEST_F(ParticleDataTest, ReloadingAnEmitterResolvesItsParticlesTextAgain)
{
   Con::evaluateText("datablock ParticleData(First) { lifetimeMS = 100; };"
                     "datablock ParticleData(Second) { lifetimeMS = 100; };"
                     "datablock ParticleEmitterData(Switched) { particles = \"First\"; };");
   ParticleEmitterData *emitter = find<ParticleEmitterData>("Switched");
   ASSERT_NE(emitter, nullptr);
   Con::evaluateText("Switched.particles = \"Second First\"; Switched.reload();");
   // Two entries and not three: the reload starts the list afresh instead of adding to the First
   // found at registration.
   ASSERT_EQ(emitter->dataBlocks.size(), 2u);
   EXPECT_EQ(emitter->dataBlocks[0], find<ParticleData>("Second"));
   EXPECT_EQ(emitter->dataBlockIds[1], S32(find<ParticleData>("First")->getId()));
   // A text naming nothing is reported; the emitter then has no particles
   // (and emits none).
   PrintCapture capture;
   // At registration the same message means refusal; here the object already exists, so it stays,
   // with an empty list in place of the old one.
   Con::evaluateText("Switched.particles = \"Nothing\"; Switched.reload();");
   EXPECT_TRUE(capture.has("ParticleEmitterData(Switched) unable to find any particle datablocks"));
   EXPECT_EQ(emitter->dataBlocks.size(), 0u);
}
