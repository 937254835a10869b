// Animated interior lights on a placed building: loops, ramps and flickers
// stepped by time, alarm mode choosing which lights run, lights that cannot
// animate holding their first key, and the network bit a switch marks.
//
// The building: one room with seven triggerable lights (keys below).
#include "interior/interiorInstanceFixture.h"
#include "interior/lightUpdateGrouper.h"

#include <gtest/gtest.h>

namespace
{
   // A light names itself by the byte offset of its text, each name taking its length plus a
   // terminator: "ramp" starts at 5 after the five bytes of "loop", and "flicker" at 10.
   // Lengthening a name shifts every later offset, so the light lines must change with it. The
   // next two numbers of a light are its first key and its key count, which lets lights share
   // keys: loop and alarm both run on keys 0 and 1, while zero starts at key 1. A keyframe gives
   // red, green, blue and then its time.
   const char *const LightsLevel = "level 13\n"
                                   "   alarm 1\n"
                                   "   box 0 0 0 4 4 3\n"
                                   "   room 0 0 0 4 4 3 0 0\n"
                                   "   texgen 1 0 0 0  0 1 0 0\n"
                                   "   material wall.blnd\n"
                                   "   lightmap 4 4 100 100 100\n"
                                   "   zone 0 0 0 0\n"
                                   "   zone 0 0 0 6\n"
                                   "   zonesurfaces 0 1 2 3 4 5\n"
                                   "   node 0 z1 s0\n"
                                   "   leaf 0 1\n"
                                   "   leafsurfaces 0\n"
                                   "   lightname loop\n"    // 0
                                   "   lightname ramp\n"    // 5
                                   "   lightname flicker\n" // 10
                                   "   lightname alarm\n"   // 18
                                   "   lightname zero\n"    // 24
                                   "   lightname none\n"    // 29
                                   "   lightname single\n"  // 34
                                   "   light 0 0 2 2 1000\n"
                                   "   light 5 2 2 0 1000\n"
                                   "   light 10 4 2 4 1000\n"
                                   "   light 18 0 2 10 1000\n"
                                   "   light 24 1 2 2 0\n"
                                   "   light 29 0 0 2 1000\n"
                                   "   light 34 4 1 4 1000\n"
                                   "   keyframe 0 0 0 0 0 0\n"
                                   "   keyframe 200 100 50 500 0 0\n"
                                   "   keyframe 0 0 0 0 0 0\n"
                                   "   keyframe 200 100 50 500 0 0\n"
                                   "   keyframe 10 10 10 0 0 0\n"
                                   "   keyframe 20 20 20 100 0 0\n"
                                   "end\n";

   // The order must match the light lines of the level, because the values index the building's
   // light array directly and are added to the first light group bit in the dirty mask test.
   enum Light
   {
      Loop,
      Ramp,
      Flicker,
      Alarm,
      ZeroCycle,
      NoKeys,
      OneKeyFlicker,
   };

   // Each test gets its own freshly placed building, so times, active lights and alarm mode do not
   // carry over from one test to the next.
   class InteriorLightAnimTest : public InteriorInstanceTest
   {
   protected:
      void SetUp() override
      {
         // The base fixture comes first because writing the level and placing it both rely on what
         // it sets up. If the building is null, the fatal assertion here keeps the test body from
         // running, so the tests use mBuilding unchecked.
         InteriorInstanceTest::SetUp();
         writeBytes("game/interiors/lights.dif", difWriter::write(interiorTest::parse(LightsLevel)));
         mBuilding = place("game/interiors/lights.dif");
         ASSERT_NE(mBuilding, nullptr);
      }

      const InteriorInstance::LightInstanceState &light(Light which) const
      {
         // The reference points into the building's live state, so each call sees the latest step.
         // A test that needs an earlier state has to copy it.
         return mBuilding->getLightData(0)->lights[which];
      }

      void expectColour(Light which, U8 red, U8 green, U8 blue)
      {
         EXPECT_EQ(light(which).red, red) << which;
         EXPECT_EQ(light(which).green, green) << which;
         EXPECT_EQ(light(which).blue, blue) << which;
         // Alpha is expected to be opaque throughout, since the keys carry only red, green and
         // blue.
         EXPECT_EQ(light(which).alpha, 255) << which;
      }

      InteriorInstance *mBuilding = nullptr;
   };
}

TEST_F(InteriorLightAnimTest, ALoopIsHalfwayBetweenItsKeysAtAQuarterAndThreeQuartersOfItsCycle)
{
   mBuilding->activateLight(0, Loop);
   // Steps add up, so their order matters: ms is the time to advance, time the resulting place in
   // the 1000 ms cycle, and key the key being left. At 875 the light is 375/500 of the way from
   // key 1 to black, leaving a quarter of 200, 100, 50; the blue of 12.5 rounds up to 13.
   struct Step
   {
      U32 ms, time, key;
      U8 red, green, blue;
   } steps[] = {
      {250, 250, 0, 100, 50, 25}, // key 0 (black) toward key 1 at 500
      {500, 750, 1, 100, 50, 25}, // key 1 back toward key 0 at 1000
      {125, 875, 1, 50, 25, 13},
      {125, 0, 0, 0, 0, 0}, // the cycle wraps to key 0
   };
   for (const Step &step : steps)
   {
      mBuilding->updateAllLights(step.ms);
      EXPECT_EQ(light(Loop).currentTime, step.time);
      EXPECT_EQ(light(Loop).currentKeyFrame, step.key) << step.time;
      expectColour(Loop, step.red, step.green, step.blue);
   }
}

TEST_F(InteriorLightAnimTest, ARampStopsAtItsLastKeyUntilSwitchedAgain)
{
   mBuilding->activateLight(0, Ramp);
   // Key 3 lies at 500 ms, so 250 ms is halfway from black to 200, 100, 50.
   mBuilding->updateAllLights(250);
   expectColour(Ramp, 100, 50, 25);
   for (int i = 0; i < 3; i++)
   {
      // Each step overshoots the 1000 ms length. The time is held at 1000 instead of wrapping as a
      // loop would, and the repeats show that further updates leave the last key in place.
      mBuilding->updateAllLights(2000);
      EXPECT_EQ(light(Ramp).currentTime, 1000u);
      EXPECT_EQ(light(Ramp).currentKeyFrame, 1u);
      expectColour(Ramp, 200, 100, 50);
   }
   // The light has to be switched off first, since activating one that is already active changes
   // nothing. The restart shows at once, with time and colour back at the first key before any
   // update.
   mBuilding->deactivateLight(0, Ramp);
   mBuilding->activateLight(0, Ramp);
   EXPECT_EQ(light(Ramp).currentTime, 0u);
   expectColour(Ramp, 0, 0, 0);
}

TEST_F(InteriorLightAnimTest, AFlickerChangesOnlyOnceItsSecondKeyTimeHasPassed)
{
   mBuilding->activateLight(0, Flicker);
   // The second key lies at 100 ms. Stepping 1 ms at a time to 99 would expose an early change or
   // any blending toward 20, 20, 20.
   for (int i = 0; i < 99; i++)
      mBuilding->updateAllLights(1);
   EXPECT_EQ(light(Flicker).currentTime, 99u);
   expectColour(Flicker, 10, 10, 10);
   for (int round = 0; round < 20; round++)
   {
      // The first round adds only the one millisecond missing from 100. Reaching the limit sets
      // the time back to 0, so every later round needs the full 100.
      mBuilding->updateAllLights(round == 0 ? 1 : 100);
      EXPECT_EQ(light(Flicker).currentTime, 0u);
      const U8 red = light(Flicker).red;
      // Which key gets picked is left to chance, so both are accepted. The colour must still be
      // exactly one key, not a mix, and the key index must agree with it.
      EXPECT_TRUE(red == 10 || red == 20) << int(red);
      EXPECT_EQ(light(Flicker).green, red);
      EXPECT_EQ(light(Flicker).currentKeyFrame, red == 10 ? 0u : 1u);
   }
}

TEST_F(InteriorLightAnimTest, AlarmModeRunsTheAlarmLightsAndStopsTheOthers)
{
   mBuilding->activateLight(0, Loop);
   // Only Loop has been activated here, so Alarm's advance comes from the mode alone.
   mBuilding->setAlarmMode(true);
   mBuilding->updateAllLights(250);
   EXPECT_EQ(light(Alarm).currentTime, 250u) << "an inactive alarm light runs in alarm mode";
   EXPECT_EQ(light(Loop).currentTime, 0u) << "an active normal light waits";

   mBuilding->setAlarmMode(false);
   mBuilding->activateLight(0, Alarm);
   mBuilding->updateAllLights(250);
   // Alarm stood at 250 a moment ago. Reading 0 means it was rewound and the update then left it
   // alone.
   EXPECT_EQ(light(Alarm).currentTime, 0u) << "an active alarm light waits outside alarm mode";
   // Loop starts from the 0 it was held at, so the 250 ms spent in alarm mode are not made up
   // afterwards.
   EXPECT_EQ(light(Loop).currentTime, 250u);
}

TEST_F(InteriorLightAnimTest, LightsThatCannotAnimateHoldTheirFirstKey)
{
   // A loop of no length (its first key is 200, 100, 50), a light without
   // keys and a flicker of one key.
   for (Light which : {ZeroCycle, NoKeys, OneKeyFlicker})
      mBuilding->activateLight(0, which);
   // These are copies, not references, or the comparison below would set the live state against
   // itself. NoKeys has no key to name a colour from, so it is checked only against its copy.
   const InteriorInstance::LightInstanceState before[3] = {light(ZeroCycle), light(NoKeys), light(OneKeyFlicker)};
   expectColour(ZeroCycle, 200, 100, 50);
   expectColour(OneKeyFlicker, 10, 10, 10);
   // Five steps of 700 ms make 3500 ms, well past the 1000 ms cycles and the flicker's 100 ms
   // limit.
   for (int i = 0; i < 5; i++)
      mBuilding->updateAllLights(700);
   const Light lights[3] = {ZeroCycle, NoKeys, OneKeyFlicker};
   for (U32 i = 0; i < 3; i++)
   {
      EXPECT_EQ(light(lights[i]).red, before[i].red) << lights[i];
      EXPECT_EQ(light(lights[i]).currentKeyFrame, before[i].currentKeyFrame) << lights[i];
   }
}

TEST_F(InteriorLightAnimTest, SwitchingALightMarksItsGroupBitOnlyWhenItChanges)
{
   // Setting up the building may already have marked bits, so the mask is emptied before each
   // switch under test.
   mBuilding->clearDirtyMask();
   mBuilding->deactivateLight(0, Ramp);
   EXPECT_EQ(mBuilding->getDirtyMask(), 0u) << "deactivating an inactive light sends nothing";
   // The name in the level is "ramp", so this also shows that the lookup ignores case.
   mBuilding->activateLight("RAMP");
   EXPECT_EQ(mBuilding->getDirtyMask(), 1u << (InteriorInstance::FirstLightGroupBit + Ramp));
   mBuilding->clearDirtyMask();
   // The light is already active from the call by name, so a second activation leaves the mask
   // empty.
   mBuilding->activateLight(0, Ramp);
   EXPECT_EQ(mBuilding->getDirtyMask(), 0u);
   mBuilding->activateLight("no such light");
   EXPECT_EQ(mBuilding->getDirtyMask(), 0u);
}

TEST(LightUpdateGrouper, SpreadsKeysRoundRobinOverItsBits)
{
   // Both ends count, which gives eight bits. The n-th key goes to bit 3 + n % 8: key 49 is number
   // 7 and lands on bit 10, and key 56 is number 8 and wraps to bit 3 beside key 0.
   LightUpdateGrouper grouper(3, 10);
   for (U32 key = 0; key < 11; key++)
      grouper.addKey(key * 7);
   EXPECT_EQ(grouper.bitForKey(0), 1u << 3);
   EXPECT_EQ(grouper.bitForKey(8 * 7), 1u << 3);
   EXPECT_EQ(grouper.bitForKey(7 * 7), 1u << 10);
   Vector<U32> keys;
   grouper.keysForBit(3, keys);
   ASSERT_EQ(keys.size(), 2u);
   EXPECT_EQ(keys[0], 0u);
   EXPECT_EQ(keys[1], 56u);
   // The same vector is passed again while it still holds two keys. The size of 1 shows that its
   // contents are replaced, and a bit outside 3 to 10 leaves it empty.
   grouper.keysForBit(10, keys);
   ASSERT_EQ(keys.size(), 1u);
   EXPECT_EQ(keys[0], 49u);
   grouper.keysForBit(11, keys);
   EXPECT_TRUE(keys.empty());
   grouper.keysForBit(2, keys);
   EXPECT_TRUE(keys.empty());
   EXPECT_EQ(grouper.bitForKey(1), 0u) << "a key never added";
}

TEST(LightUpdateGrouper, AnEmptyGrouperHasNoBitForAnyKey)
{
   LightUpdateGrouper grouper(3, 10);
   // Zero is an empty mask, so a key without a group adds nothing when combined with other bits.
   EXPECT_EQ(grouper.bitForKey(0), 0u);
}
