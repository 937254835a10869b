// An object's shadow set without a window: which lights cast, with what
// strength and direction, how directions swing, and how idle shadows and
// shadows of destroyed lights go.
#include "lightingSystem/qnObjectShadows.h"

#include "lightingSystem/lightManager.h"
#include "lightingSystem/qnLightRecord.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{
   qnLightRecord light(qnLightRecord::Type type, const ColorF &colour, S32 score = 0)
   {
      qnLightRecord made;
      made.type = type;
      made.colour = colour;
      made.score = score;
      made.radius = 50.0f;
      return made;
   }

   qnLightRecord sunLight(const Point3F &direction, S32 score = 0)
   {
      qnLightRecord sun = light(qnLightRecord::Directional, ColorF(1, 1, 1, 1), score);
      sun.direction = direction;
      return sun;
   }

   Vector<qnLightRecord *> lightList(std::initializer_list<qnLightRecord *> lights)
   {
      Vector<qnLightRecord *> list;
      for (qnLightRecord *l : lights)
         list.pushBack(l);
      return list;
   }

   Point3F unit(const Point3F &v)
   {
      return v.times(1.0f / v.length());
   }

   const qnObjectShadows::Subject Outside = {Point3F(0, 0, 0), 0, 0};

   class ObjectShadowsTest : public ::testing::Test
   {
   protected:
      void TearDown() override { qnObjectShadows::setClock(nullptr); }

      Vector<qnObjectShadows::Cast> choose(qnObjectShadows &set, std::initializer_list<qnLightRecord *> lights,
                                           bool multiple, qnLightRecord *sun = nullptr,
                                           const qnObjectShadows::Subject &subject = Outside)
      {
         Vector<qnLightRecord *> best;
         for (qnLightRecord *l : lights)
            best.pushBack(l);
         Vector<qnObjectShadows::Cast> casts;
         time += 20;
         set.chooseCasts(best, subject, multiple, sun, time, casts);
         return casts;
      }

      U32 time = 100000;
   };
}

TEST_F(ObjectShadowsTest, ALightsLargestChannelTimesFourAndAHalfMustPassATenth)
{
   const struct
   {
      F32 largest;
      F32 strength;   // 0: no shadow
   } cases[] = {{0.02f, 0.0f}, {0.05f, 0.225f}, {0.1f, 0.45f}, {0.5f, 1.0f}};
   for (const auto &c : cases)
   {
      qnObjectShadows set;
      qnLightRecord sun = sunLight(Point3F(0, 0, -1));
      sun.colour.set(c.largest * 0.5f, c.largest, 0.0f);
      Vector<qnObjectShadows::Cast> casts = choose(set, {&sun}, true, &sun);
      if (c.strength == 0.0f)
         EXPECT_TRUE(casts.empty()) << c.largest;
      else
      {
         ASSERT_EQ(casts.size(), 1u) << c.largest;
         EXPECT_NEAR(casts[0].strength, c.strength, 1e-5f) << c.largest;
      }
   }
   // A colour from an attached object counts half, whatever it is.
   qnLightRecord attached = light(qnLightRecord::Point, ColorF(0, 0, 0, 1));
   attached.attachedColour = true;
   EXPECT_FLOAT_EQ(qnObjectShadows::colourStrength(0.4f, attached), 0.3f);
}

TEST_F(ObjectShadowsTest, WithMultipleShadowsOnADirectionalLightAfterTwoShadowsStartsFromOne)
{
   qnObjectShadows set;
   qnLightRecord sun = sunLight(Point3F(0, 0, -1));
   sun.colour.set(0.4f, 0.4f, 0.4f);
   qnLightRecord a = light(qnLightRecord::Point, ColorF(1, 1, 1, 1));
   a.position.set(2, 0, 1);
   qnLightRecord b = light(qnLightRecord::Point, ColorF(1, 1, 1, 1));
   b.position.set(-2, 0, 1);
   // The sun comes first among the best lights: it is moved to the end.
   Vector<qnObjectShadows::Cast> casts = choose(set, {&sun, &a, &b}, true, &sun);
   ASSERT_EQ(casts.size(), 3u);
   EXPECT_EQ(casts[2].light, &sun);
   EXPECT_NEAR(casts[2].strength, 1.0f * 0.4f * 1.5f, 1e-5f);
   // Each point light's shadow points away from it.
   EXPECT_EQ(casts[0].light, &b);
   EXPECT_NEAR(casts[0].direction.x, unit(Point3F(2, 0, -1)).x, 1e-5f);
   EXPECT_EQ(set.getEntryCount(), 3u);
   // Alone, the sun starts from 3: held to 1.
   qnObjectShadows alone;
   casts = choose(alone, {&sun}, true, &sun);
   ASSERT_EQ(casts.size(), 1u);
   EXPECT_FLOAT_EQ(casts[0].strength, 1.0f);
}

TEST_F(ObjectShadowsTest, WithMultipleShadowsOffOneShadowFallsBetweenTheTwoBestLightsByScore)
{
   qnObjectShadows set;
   // Weighted: the sun 6000 / 6 = 1000, the point light 3000.
   qnLightRecord sun = sunLight(Point3F(0, 0, -1), 6000);
   qnLightRecord lamp = light(qnLightRecord::Point, ColorF(1, 1, 1, 1), 3000);
   lamp.position.set(-1, 0, 0);   // its shadow points along +x
   const Point3F target = qnObjectShadows::blendedTarget(lightList({&sun, &lamp}), Outside);
   EXPECT_NEAR(target.x, 0.75f, 1e-5f);
   EXPECT_NEAR(target.z, -0.25f, 1e-5f);
   // Static lights weigh a quarter: now the sun leads, 1000 against 750.
   lamp.type = qnLightRecord::StaticPoint;
   const Point3F staticTarget = qnObjectShadows::blendedTarget(lightList({&sun, &lamp}), Outside);
   EXPECT_NEAR(staticTarget.x, 750.0f / 1750.0f, 1e-5f);
   lamp.type = qnLightRecord::Point;

   // Only the directional light casts, in the smoothed blended direction.
   Vector<qnObjectShadows::Cast> casts;
   for (int i = 0; i < 60; i++)
      casts = choose(set, {&lamp, &sun}, false, &sun);
   ASSERT_EQ(casts.size(), 1u);
   EXPECT_EQ(casts[0].light, &sun);
   const Point3F settled = unit(target);
   EXPECT_NEAR(casts[0].direction.x, settled.x, 1e-3f);
   EXPECT_NEAR(casts[0].direction.z, settled.z, 1e-3f);
   // Two lights that score nothing: the first one's direction, no division.
   sun.score = lamp.score = 0;
   const Point3F none = qnObjectShadows::blendedTarget(lightList({&lamp, &sun}), Outside);
   EXPECT_NEAR(none.x, 1.0f, 1e-6f);
}

TEST_F(ObjectShadowsTest, TheDirectionMovesAFifthOfTheWayAtMostEveryTwentyMilliseconds)
{
   qnObjectShadows set;
   qnLightRecord sun = sunLight(Point3F(1, 0, 0));
   Vector<qnLightRecord *> best;
   best.pushBack(&sun);
   Vector<qnObjectShadows::Cast> casts;
   set.chooseCasts(best, Outside, true, &sun, 1000, casts);
   ASSERT_EQ(casts.size(), 1u);
   // From straight down, a fifth of the way to +x, normalised.
   const Point3F first = unit(Point3F(0.2f, 0, -0.8f));
   EXPECT_NEAR(casts[0].direction.x, first.x, 1e-5f);
   EXPECT_NEAR(casts[0].direction.z, first.z, 1e-5f);
   // 19 ms later: unchanged; 20 ms: the next fifth.
   set.chooseCasts(best, Outside, true, &sun, 1019, casts);
   EXPECT_NEAR(casts[0].direction.x, first.x, 1e-6f);
   set.chooseCasts(best, Outside, true, &sun, 1039, casts);
   const Point3F second = unit(first.plus(Point3F(1, 0, 0).minus(first).times(0.2f)));
   EXPECT_NEAR(casts[0].direction.x, second.x, 1e-5f);
   EXPECT_NEAR(casts[0].direction.z, second.z, 1e-5f);
   // Inside a building the sun's shadow falls straight down.
   const qnObjectShadows::Subject inside = {Point3F(0, 0, 0), 0, 3};
   for (U32 t = 2000; t < 4000; t += 20)
      set.chooseCasts(best, inside, true, &sun, t, casts);
   EXPECT_NEAR(casts[0].direction.z, -1.0f, 1e-4f);
}

TEST_F(ObjectShadowsTest, StaticOccludersCastNoShadowForTheSunOrStaticLights)
{
   const qnObjectShadows::Subject occluder = {Point3F(0, 0, 0), LightManager::StaticOccluderMask, 0};
   qnLightRecord sun = sunLight(Point3F(0, 0, -1));
   qnLightRecord lamp = light(qnLightRecord::StaticPoint, ColorF(1, 1, 1, 1));
   lamp.position.set(0, 0, 2);
   qnLightRecord torch = light(qnLightRecord::Point, ColorF(1, 1, 1, 1));
   torch.position.set(0, 0, 2);
   qnLightRecord dark = light(qnLightRecord::Point, ColorF(1, 1, 1, 1));
   dark.position.set(0, 0, 2);
   dark.castsShadows = false;
   qnObjectShadows set;
   Vector<qnObjectShadows::Cast> casts = choose(set, {&sun, &lamp, &torch, &dark}, true, &sun, occluder);
   ASSERT_EQ(casts.size(), 1u);
   EXPECT_EQ(casts[0].light, &torch);
}

TEST_F(ObjectShadowsTest, IdleShadowsAreFreedBySweepsAndAnIdleSetLeavesTheList)
{
   const U32 start = qnObjectShadows::getRegisteredCount();
   qnObjectShadows set;
   qnLightRecord sun = sunLight(Point3F(0, 0, -1));
   qnLightRecord lamp = light(qnLightRecord::Point, ColorF(1, 1, 1, 1));
   lamp.position.set(1, 0, 2);
   Vector<qnObjectShadows::Cast> casts;
   set.markUsed(500000);
   set.chooseCasts(lightList({&sun, &lamp}), Outside, true, &sun, 500000, casts);
   ASSERT_TRUE(set.isRegistered());
   EXPECT_EQ(qnObjectShadows::getRegisteredCount(), start + 1);
   ASSERT_EQ(set.getShadowCount(), 2u);
   // Both drawn at 500 s; then only the sun's, at 504 s.
   set.findEntry(&lamp)->lastUsed = 500000;
   set.markUsed(504000);
   set.findEntry(&sun)->lastUsed = 504000;

   // The lamp's shadow, unused for 6 s, goes; its entry stays.
   qnObjectShadows::cleanupAll(506000);
   EXPECT_EQ(set.getShadowCount(), 1u);
   EXPECT_EQ(set.getEntryCount(), 2u);
   EXPECT_EQ(set.findEntry(&lamp)->shadow, nullptr);
   EXPECT_TRUE(set.isRegistered());

   // Not drawn for 7 s: everything goes at the next sweep (at most one
   // every 2000 ms), and the set leaves the list.
   qnObjectShadows::cleanupAll(509000);   // idle 5 s: kept
   EXPECT_EQ(set.getShadowCount(), 1u);
   qnObjectShadows::cleanupAll(510500);   // idle 6.5 s, but no sweep yet
   EXPECT_EQ(set.getShadowCount(), 1u) << "no sweep within 2000 ms of the last";
   qnObjectShadows::cleanupAll(511000);
   EXPECT_EQ(set.getEntryCount(), 0u);
   EXPECT_FALSE(set.isRegistered());
   EXPECT_EQ(qnObjectShadows::getRegisteredCount(), start);
}

TEST_F(ObjectShadowsTest, ALightsShadowsGoWithItsRecordAndRecordsAtNearAddressesDoNotCollide)
{
   qnObjectShadows set;
   // Two records side by side in memory: keys are the full addresses.
   std::unique_ptr<qnLightRecord[]> pair(new qnLightRecord[2]);
   for (int i = 0; i < 2; i++)
   {
      pair[i] = light(qnLightRecord::Point, ColorF(1, 1, 1, 1));
      pair[i].position.set(F32(i), 0, 2);
   }
   Vector<qnLightRecord *> best;
   best.pushBack(&pair[0]);
   best.pushBack(&pair[1]);
   Vector<qnObjectShadows::Cast> casts;
   set.chooseCasts(best, Outside, true, nullptr, 1000, casts);
   EXPECT_EQ(set.getEntryCount(), 2u);

   qnLightRecord *going = new qnLightRecord(light(qnLightRecord::Point, ColorF(1, 1, 1, 1)));
   going->position.set(0, 1, 2);
   best.clear();
   best.pushBack(going);
   set.chooseCasts(best, Outside, true, nullptr, 2000, casts);
   ASSERT_NE(set.findEntry(going), nullptr);
   delete going;
   EXPECT_EQ(set.getEntryCount(), 2u);
   EXPECT_EQ(set.getShadowCount(), 2u);
}
