/*
 * Drives LightManager through the choice of lights for one object: lights are registered, scored
 * against the object's box, sorted, cut to a maximum and installed as GL lights. The fixture swaps
 * the glEnable pointer for a counter, so a test can compare the list of best lights with what
 * reached GL. Its score helper runs the scoring step alone, for tests that need exact numbers. A
 * second fixture adds a static light and an object and counts the rays cast, which shows when a
 * visibility result comes from the cache. The remaining tests cover special light slots,
 * registration through the light set, lighting-profile blocks, the relight filter and selection by
 * sphere.
 */
#include "lightingTestSupport.h"

#include "console/simManager.h"
#include "console/simSet.h"
#include "lightingSystem/qnDynamicLightingCache.h"
#include "platform/platformGL.h"

#include <cmath>
#include <set>

namespace
{
   // The GL lights a setup enables, counted through the binding's pointer.
   std::set<GLenum> enabledLights;
   // Holds the real binding from SetUp to TearDown, so the counter is in place for one test at a
   // time.
   void (*realEnable)(GLenum) = nullptr;
   // Records the light numbers 0 to 7 and ignores other capabilities. The call is not passed on to
   // GL. As the record is a set, enabling one light twice counts once.
   void countingEnable(GLenum capability)
   {
      if (capability >= GL_LIGHT0 && capability <= GL_LIGHT7)
         enabledLights.insert(capability);
   }
}

class LightManagerTest : public LightingTest
{
protected:
   void SetUp() override
   {
      LightingTest::SetUp();
      realEnable = glEnable;
      glEnable = countingEnable;
      // The set is global and outlives a fixture, so the previous test's lights have to be cleared
      // out.
      enabledLights.clear();
   }

   void TearDown() override
   {
      glEnable = realEnable;
      // Console variables outlast the fixture, so the two quality settings that tests change are
      // put back here for the next one.
      Con::setVariableInt("$pref::LightManager::qnDynamicLightingOcclusionQuality", 1);
      Con::setVariableInt("$pref::LightManager::qnLightingProfileQuality", 0);
      LightingTest::TearDown();
   }

   // Scores one light for the object as qnSetupLights does.
   S32 score(qnLightRecord &light, LitObject &object)
   {
      // The zone state has to be set for this object before scoring, since scoreLight relies on
      // it. The radius passed is half the box's diagonal, about 0.87 for a box one unit wide. The
      // result is read back from the record, where scoreLight leaves it.
      mManager->setupZoneRestriction(true, &object);
      const Box3F &box = object.getRenderWorldBox();
      mManager->scoreLight(&light, &object, box, box.getCenter(), box.max.minus(box.getCenter()).length(), false);
      return light.score;
   }
};

TEST_F(LightManagerTest, ScoreIsTruncatedBrightnessTimesAttenuationTimesWeightTimes1024)
{
   // The first two rows differ by the threshold alone: 0.0039214 x 1024 is still just over 4, so
   // its 0 comes from the cut-off and not from truncation. The third is 0.5 x 6 x 1024 = 3072. NaN
   // has to end as 0 as well, because converting it to an integer is undefined in C++.
   struct Case
   {
      F32 brightness, attenuation, weight;
      S32 score;
   } cases[] = {
      {0.0039215f, 1.0f, 1.0f, 4},      // exactly the threshold survives
      {0.0039214f, 1.0f, 1.0f, 0},      // anything below is 0
      {1.0f, 0.5f, 6.0f, 3072},
      {0.3333f, 0.7f, 4.0f, 955},       // 955.7 truncated
      {1.0f, 0.0f, 6.0f, 0},
      {1.0f, NAN, 1.0f, 0},
   };
   for (const Case &c : cases)
      EXPECT_EQ(LightManager::computeScore(c.brightness, c.attenuation, c.weight), c.score)
         << c.brightness << " " << c.attenuation << " " << c.weight;
}

TEST_F(LightManagerTest, PointLightScoresByItsModelsAttenuationAtTheBoxCentre)
{
   LitObject object;
   object.place(Point3F(0, 5, 0));
   // Stock, radius 10, 5 away: attenuation 4; brightness (3 x 0.5) x 0.3333.
   qnLightRecord light = pointLight(Point3F(0, 0, 0), ColorF(0.5f, 0.5f, 0.5f), 10.0f);
   // That is 0.49995 x 4 x 1024 = 2047.8, cut to 2047. The attenuation is above 1 and is not
   // clamped.
   EXPECT_EQ(score(light, object), S32(1.5f * 0.3333f * 4.0f * 1024.0f));
   // An attached colour takes its brightness as 0.5 directly, without the factor 0.3333, so the
   // score becomes 2048.
   light.attachedColour = true;
   EXPECT_EQ(score(light, object), S32(0.5f * 4.0f * 1024.0f));
   // Linking multiplies the weight by six and changes nothing else: 2048 becomes 12288.
   light.linked = true;
   EXPECT_EQ(score(light, object), S32(0.5f * 4.0f * 6.0f * 1024.0f));
}

TEST_F(LightManagerTest, ADirectionalLightWeighsSixByItsColourAndAmbient)
{
   LitObject object;
   qnLightRecord sun;
   sun.colour = ColorF(0.5f, 0.25f, 1.0f);
   sun.ambient = ColorF(0.5f, 0.25f, 0.0f);
   // Colour and ambient are added per channel before weighting: red 0.5 + 0.5 = 1, green 0.25 +
   // 0.25 = 0.5, blue 1 + 0 = 1. The sum is 0.346 + 0.294 + 0.07 = 0.71, and 0.71 x 6 x 1024 is
   // cut to 4362.
   const F32 brightness = 0.346f * 1.0f + 0.588f * 0.5f + 0.07f * 1.0f;
   EXPECT_EQ(score(sun, object), S32(brightness * 6.0f * 1024.0f));
}

TEST_F(LightManagerTest, ARecordThatIsNotFiniteScoresZeroAndIsNeverInstalled)
{
   LitObject object;
   qnLightRecord good = pointLight(Point3F(0, 2, 0), ColorF(1, 1, 1), 10.0f);
   // Four copies of a light that would be chosen, each broken in one field, so a score of 0 can be
   // traced to that field.
   qnLightRecord records[4] = {good, good, good, good};
   records[0].colour.green = NAN;
   records[1].radius = INFINITY;
   records[2].position.x = NAN;
   records[3].type = qnLightRecord::Directional;
   records[3].direction.z = -INFINITY;
   for (qnLightRecord &record : records)
      mManager->addLight(&record);
   // The sound light is registered last, so it also shows that the bad records before it do not
   // stop the scoring.
   mManager->addLight(&good);
   mManager->qnSetupLights(&object);
   ASSERT_EQ(mManager->getBestLights().size(), 1u);
   EXPECT_EQ(mManager->getBestLights()[0], &good);
   EXPECT_EQ(enabledLights.size(), 1u);
   for (qnLightRecord &record : records)
      EXPECT_EQ(record.score, 0);
}

TEST_F(LightManagerTest, ALightRegisteredTwiceIsScoredOnce)
{
   LitObject object;
   qnLightRecord light = pointLight(Point3F(0, 2, 0), ColorF(1, 1, 1), 10.0f);
   mManager->addLight(&light);
   mManager->addLight(&light);
   mManager->qnSetupLights(&object);
   // If each registration counted, the same record would take two of the limited places and two GL
   // lights.
   ASSERT_EQ(mManager->getBestLights().size(), 1u);
   EXPECT_EQ(mManager->getBestLights()[0], &light);
}

TEST_F(LightManagerTest, TenPositiveLightsStayBestButOnlyEightBecomeGLLights)
{
   LitObject object;
   qnLightRecord lights[12];
   for (U32 i = 0; i < 12; i++)
   {
      // The lights stand 1 to 12 units from the box centre with equal colour and radius, so the
      // score falls with the index and the expected order is the array's.
      lights[i] = pointLight(Point3F(F32(i + 1), 0, 0), ColorF(1, 1, 1), 10.0f);
      mManager->addLight(&lights[i]);
   }
   mManager->qnSetupLights(&object);
   const Vector<qnLightRecord *> &best = mManager->getBestLights();
   ASSERT_EQ(best.size(), 10u);
   // Nearest first.
   for (U32 i = 0; i < 10; i++)
      EXPECT_EQ(best[i], &lights[i]) << i;
   // Ten is the default maximum for the list, while GL_LIGHT0 to GL_LIGHT7 are the eight lights in
   // use. Places 9 and 10 stay in the list without a GL light.
   EXPECT_EQ(enabledLights.size(), 8u);
   EXPECT_EQ(enabledLights.count(GL_LIGHT7), 1u);

   mManager->resetGLLights();
   // Resetting also empties both lists, so anything needed from them has to be read first.
   EXPECT_TRUE(mManager->getBestLights().empty());
   EXPECT_TRUE(mManager->getObjectLights().empty());
}

TEST_F(LightManagerTest, EqualScoresKeepTheirRegistrationOrder)
{
   LitObject object;
   // Four lights at one distance (equal scores), registered in an order
   // that is neither their addresses' order nor its reverse.
   qnLightRecord lights[4];
   for (qnLightRecord &light : lights)
      light = pointLight(Point3F(0, 3, 0), ColorF(1, 1, 1), 10.0f);
   // Registration runs 2, 0, 3, 1, so a tie broken by address in either direction would give
   // another order.
   qnLightRecord *order[4] = {&lights[2], &lights[0], &lights[3], &lights[1]};
   for (qnLightRecord *light : order)
      mManager->addLight(light);
   // The second run starts with scores already stored in the records and must still come out the
   // same, which shows that ties do not depend on what the previous setup left behind.
   for (int run = 0; run < 2; run++)
   {
      mManager->qnSetupLights(&object);
      const Vector<qnLightRecord *> &best = mManager->getBestLights();
      ASSERT_EQ(best.size(), 4u);
      for (U32 i = 0; i < 4; i++)
         EXPECT_EQ(best[i], order[i]) << "run " << run << " place " << i;
   }
}

TEST_F(LightManagerTest, AZoneRestrictedLightIsDroppedForAnObjectInNoZone)
{
   LitObject object;   // never entered into a scene: no zones
   qnLightRecord restricted = pointLight(Point3F(0, 2, 0), ColorF(1, 1, 1), 10.0f);
   restricted.diffuseRestrictZone = true;
   restricted.zone = 0;
   // Same place, colour and radius as the restricted light, so the zone rule is the one thing that
   // can separate them.
   qnLightRecord open = pointLight(Point3F(0, 2, 0), ColorF(1, 1, 1), 10.0f);
   mManager->addLight(&restricted);
   mManager->addLight(&open);
   mManager->qnSetupLights(&object);
   ASSERT_EQ(mManager->getBestLights().size(), 1u);
   EXPECT_EQ(mManager->getBestLights()[0], &open);
   // The score is set to 0 and not merely skipped, so no value from an earlier object remains in
   // the record.
   EXPECT_EQ(restricted.score, 0);
}

TEST_F(LightManagerTest, ALightRestrictedToTheObjectsZoneLightsIt)
{
   LitObject object;
   ASSERT_TRUE(object.enterScene());   // the outside zone, 0
   qnLightRecord restricted = pointLight(Point3F(0, 2, 0), ColorF(1, 1, 1), 10.0f);
   restricted.diffuseRestrictZone = true;
   // Matching the second zone is enough. When that field alone changes to 5 the score drops to 0,
   // so the first zone, left at its default, was not what let the light through.
   restricted.secondZone = 0;
   EXPECT_GT(score(restricted, object), 0);
   restricted.secondZone = 5;
   EXPECT_EQ(score(restricted, object), 0);
   object.leaveScene();
}

TEST_F(LightManagerTest, ASpotWhosePlaneHasTheWholeBoxBehindScoresZero)
{
   LitObject object;   // box -0.5..0.5
   qnLightRecord spot = pointLight(Point3F(0, 0, 1), ColorF(1, 1, 1), 10.0f);
   spot.type = qnLightRecord::Spot;
   // Facing up from just above the box: every corner behind.
   spot.spotPlane.set(Point3F(0, 0, 1), -0.6f);
   EXPECT_EQ(score(spot, object), 0);
   // Facing down: the box is in front.
   spot.spotPlane.set(Point3F(0, 0, -1), 0.6f);
   EXPECT_GT(score(spot, object), 0);
   // One corner just on the plane (within its tolerance) lets it through.
   spot.spotPlane.set(Point3F(0, 0, 1), -0.502f);
   EXPECT_GT(score(spot, object), 0);
}

TEST_F(LightManagerTest, AnObjectWithNoLightingSourceGetsABlackAmbientThatIsDropped)
{
   LitObject object;
   object.hasAmbient = true;
   // With dynamic lighting, sunlight and light-map light all switched off, the object has no
   // source for its ambient colour, even though it has a sample to offer.
   object.setLightAsDynamic(false);
   object.setReceiveSunLight(false);
   object.setReceiveLMLighting(false);
   mManager->qnSetupLights(&object);
   EXPECT_EQ(LightManager::objectAmbientLight.score, 0);
   EXPECT_TRUE(mManager->getBestLights().empty());

   // A dynamic object gets half its sampled ambient as an ambient record.
   object.setLightAsDynamic(true);
   mManager->qnSetupLights(&object);
   ASSERT_EQ(mManager->getBestLights().size(), 1u);
   // The ambient record is one static object that each setup fills again, so this reference is
   // good for the latest object alone.
   const qnLightRecord &ambient = LightManager::objectAmbientLight;
   EXPECT_EQ(mManager->getBestLights()[0], &ambient);
   EXPECT_EQ(ambient.type, qnLightRecord::Ambient);
   EXPECT_NEAR(ambient.colour.red, 0.25f, 1e-6f);
   EXPECT_EQ(ambient.occlusionFactor, 0.0f);
   // The record sits far above the object, which is at the origin here.
   EXPECT_NEAR(ambient.position.z, 10000.0f, 1e-2f);
}

TEST_F(LightManagerTest, AnObjectOutsideTakesTheSunsDirectionForItsAmbientLight)
{
   LitObject object;
   object.hasAmbient = true;
   // Entering the scene puts the object in the outside zone; without that step it would have no
   // zones at all.
   ASSERT_TRUE(object.enterScene());
   qnLightRecord sun;
   sun.direction.set(0.6f, 0, -0.8f);
   sun.colour = ColorF(1, 0.9f, 0.8f);
   mManager->setSpecialLight(&sun);
   object.setLightAsDynamic(false);
   mManager->qnSetupLights(&object);
   const qnLightRecord &ambient = LightManager::objectAmbientLight;
   EXPECT_EQ(ambient.type, qnLightRecord::Directional);
   EXPECT_TRUE(ambient.direction.equals(sun.direction));
   // Receiving both sun and light-map light: the sample x 0.8.
   EXPECT_NEAR(ambient.colour.red, 0.4f, 1e-6f);
   object.setReceiveLMLighting(false);
   mManager->qnSetupLights(&object);
   // The reference now shows the second setup's values. With light-map light off, the sample gives
   // way to the sun's colour, whose green is 0.9.
   EXPECT_NEAR(ambient.colour.green, 0.9f, 1e-6f) << "the sun's colour";
   object.leaveScene();
}

TEST_F(LightManagerTest, AnEmptySpecialSlotGivesTheDefaultLight)
{
   // An empty slot yields a usable record rather than null, so callers can read the result without
   // a test.
   EXPECT_EQ(mManager->getSpecialLight(0), &LightManager::defaultLight);
   qnLightRecord sun;
   mManager->setSpecialLight(&sun);
   EXPECT_EQ(mManager->getSpecialLight(0), &sun);
   EXPECT_EQ(mManager->getSpecialLight(1), &LightManager::defaultLight);
   // Clearing covers the special slots as well as the ordinary list. The slot held a pointer to
   // this test's local record.
   mManager->clearLights();
   EXPECT_EQ(mManager->getSpecialLight(0), &LightManager::defaultLight);
}

namespace
{
   // A member of "LightSet" that registers one light, or the sun's slot.
   class LightOwner : public SimObject
   {
   public:
      // During a relight the sun joins the ordinary list like any other light; otherwise it goes
      // into the special slot and stays out of the list. The arguments are kept so that a test can
      // see what the manager passed on.
      void registerLights(LightManager *manager, bool relight) override
      {
         calls++;
         lastRelight = relight;
         if (isSun && !relight)
            manager->setSpecialLight(&light);
         else
            manager->addLight(&light);
      }
      qnLightRecord light;
      bool isSun = false;
      U32 calls = 0;
      bool lastRelight = false;
   };
}

TEST_F(LightManagerTest, RegisteringAsksEveryLightSetMemberInOrder)
{
   LightOwner *first = new LightOwner, *sun = new LightOwner, *last = new LightOwner;
   sun->isSun = true;
   for (LightOwner *owner : {first, sun, last})
   {
      ASSERT_TRUE(owner->registerObject());
      Sim::getRootGroup()->addObject(owner);
      Sim::gLightSet->addObject(owner);
   }
   // Registered by hand before the pass. The size of 2 below shows that registering starts from an
   // empty list, so a light that no set member offers is dropped.
   qnLightRecord stale;
   mManager->addLight(&stale);
   mManager->registerLights(false);
   ASSERT_EQ(mManager->getLights().size(), 2u);
   EXPECT_EQ(mManager->getLights()[0], &first->light);
   EXPECT_EQ(mManager->getLights()[1], &last->light);
   EXPECT_EQ(mManager->getSpecialLight(0), &sun->light);
   mManager->registerLights(true);
   // The sun now counts as an ordinary light. Three, and not five, again shows that the first
   // pass's entries were cleared.
   EXPECT_EQ(mManager->getLights().size(), 3u);
   EXPECT_TRUE(first->lastRelight);
   EXPECT_EQ(mManager->getRegistrationCount(), 2u);
}

// Puts a static light at the origin and an object 10 units along y, well within the radius of 20.
// A wall at y 4 to 5 and 5 units to each side then blocks every ray between them.
class OcclusionTest : public LightManagerTest
{
protected:
   void SetUp() override
   {
      LightManagerTest::SetUp();
      mObject.place(Point3F(0, 10, 0));
      mLight = pointLight(Point3F(0, 0, 0), ColorF(1, 1, 1), 20.0f);
      mLight.type = qnLightRecord::StaticPoint;
   }

   LitObject mObject;
   qnLightRecord mLight;
};

TEST_F(OcclusionTest, AWallBetweenHidesAStaticLightAndTheResultIsCached)
{
   CountingOccluder wall(Box3F(-5, 4, -5, 5, 5, 5));
   EXPECT_EQ(score(mLight, mObject), 0);
   EXPECT_EQ(mLight.occlusionFactor, 0.0f);
   // Quality 1: the centre and the faces that look toward the light (the
   // near y face and the four side faces): six rays.
   EXPECT_EQ(wall.rays, 6u);
   EXPECT_EQ(score(mLight, mObject), 0);
   // The ray count adds up over the test, so an unchanged 6 means the second answer came from the
   // cache.
   EXPECT_EQ(wall.rays, 6u) << "reused while neither moved";

   // Moving the object (a new transform of a ghost) invalidates its entry.
   mObject.place(Point3F(0, 11, 0));
   score(mLight, mObject);
   EXPECT_EQ(wall.rays, 12u);
   // So does the light's change count.
   mLight.changeCount++;
   score(mLight, mObject);
   EXPECT_EQ(wall.rays, 18u);
}

TEST_F(OcclusionTest, QualityDecidesHowManySamplesAreTested)
{
   CountingOccluder wall(Box3F(-5, 4, -5, 5, 5, 5));
   struct Case
   {
      S32 quality;
      U32 rays;
   } cases[] = {{0, 7}, {1, 6}, {2, 1}, {3, 0}, {7, 0}};
   // Quality 0 tests the centre and all six faces, 1 leaves out the face turned away, and 2 tests
   // the centre alone. From 3 upward no ray is cast, and a value as high as 7 behaves like 3.
   for (const Case &c : cases)
   {
      Con::setVariableInt("$pref::LightManager::qnDynamicLightingOcclusionQuality", c.quality);
      // Raising the change count makes the cached entry stale, so each quality has to cast its own
      // rays instead of reusing the last result.
      mLight.changeCount++;
      wall.rays = 0;
      const S32 result = score(mLight, mObject);
      EXPECT_EQ(wall.rays, c.rays) << "quality " << c.quality;
      if (c.quality >= 3)
      {
         // With nothing tested the light counts as fully visible, although the wall still stands
         // in between.
         EXPECT_EQ(mLight.occlusionFactor, 1.0f);
         EXPECT_GT(result, 0);
      }
   }
}

TEST_F(OcclusionTest, OnlyStaticShadowCastingLightsOfOccludableObjectsAreTested)
{
   CountingOccluder wall(Box3F(-5, 4, -5, 5, 5, 5));
   // Three separate conditions are turned off in turn: the light's static type, its shadow casting
   // and the object's own setting. Each alone is enough to skip the rays.
   qnLightRecord dynamic = mLight;
   dynamic.type = qnLightRecord::Point;
   EXPECT_GT(score(dynamic, mObject), 0);
   mLight.castsShadows = false;
   EXPECT_GT(score(mLight, mObject), 0);
   // Switched back on so that the next check depends on the object's setting alone.
   mLight.castsShadows = true;
   mObject.setUseLightingOcclusion(false);
   EXPECT_GT(score(mLight, mObject), 0);
   EXPECT_EQ(wall.rays, 0u);
   EXPECT_EQ(mLight.occlusionFactor, 1.0f);
}

TEST_F(OcclusionTest, EntriesGoWithTheirObjectOrLight)
{
   // Other tests may have left entries behind, so the checks compare with the count at the start.
   const U32 before = qnDTSDynamicLightingCache::getEntryCount();
   {
      LitObject other;
      other.place(Point3F(0, 10, 0));
      // Scoring creates one entry for a pair of object and light. These two calls share the light
      // but not the object, so they add two.
      score(mLight, other);
      score(mLight, mObject);
      EXPECT_EQ(qnDTSDynamicLightingCache::getEntryCount(), before + 2);
   }
   EXPECT_EQ(qnDTSDynamicLightingCache::getEntryCount(), before + 1) << "the object's entry left with it";
   {
      // Copying a record brings no cache entries with it. The new one appears when the copy is
      // scored, under the copy's own address.
      qnLightRecord second = mLight;
      score(second, mObject);
      EXPECT_EQ(qnDTSDynamicLightingCache::getEntryCount(), before + 2);
   }
   EXPECT_EQ(qnDTSDynamicLightingCache::getEntryCount(), before + 1) << "the light's entry left with it";
}

TEST_F(OcclusionTest, AnObjectBuiltWhereADeletedOneWasFindsNoStaleVisibility)
{
   CountingOccluder *wall = new CountingOccluder(Box3F(-5, 4, -5, 5, 5, 5));
   // The cache is asked for the same addresses again with a fresh object:
   // its entry starts invalid, so rays are cast again.
   alignas(LitObject) unsigned char storage[sizeof(LitObject)];
   LitObject *first = new (storage) LitObject;
   first->place(Point3F(0, 10, 0));
   EXPECT_EQ(score(mLight, *first), 0);
   // The destructor is what removes the cached entry. The wall goes too, so an old result (hidden)
   // and a new one (visible) would differ.
   first->~LitObject();
   delete wall;

   // Same address, same place and same unchanged light: if the first object's entry had survived,
   // it would look valid for this one.
   LitObject *second = new (storage) LitObject;
   second->place(Point3F(0, 10, 0));
   EXPECT_GT(score(mLight, *second), 0) << "the wall is gone; nothing cached for this address";
   EXPECT_EQ(mLight.occlusionFactor, 1.0f);
   // Plain storage runs no destructor, so without this call the cache would keep an entry for an
   // object that no longer exists.
   second->~LitObject();
}

TEST_F(LightManagerTest, LightingProfileCopiesEachBlocksFirstTexel)
{
   struct Case
   {
      S32 quality;
      U32 block;
   } cases[] = {{0, 1}, {1, 2}, {2, 4}, {3, 1}};
   for (const Case &c : cases)
   {
      Con::setVariableInt("$pref::LightManager::qnLightingProfileQuality", c.quality);
      // Neither 6 nor 5 divides evenly by 4, so blocks are cut short at the right and bottom edges
      // and must stay inside the array.
      const U32 width = 6, height = 5;
      ColorF texels[width * height];
      // Each texel's red is its own index, so after the copy it tells which texel it came from.
      for (U32 i = 0; i < width * height; i++)
         texels[i] = ColorF(F32(i), 0, 0);
      LightManager::applyLightingProfile(texels, width, height);
      for (U32 y = 0; y < height; y++)
         for (U32 x = 0; x < width; x++)
         {
            // With blocks of 4, texel (5, 4) has index 29 and belongs to the block starting at (4,
            // 4), so it must hold 4 x 6 + 4 = 28. Quality 3 maps to blocks of 1, which leave the
            // texels as they were.
            const U32 source = (y / c.block * c.block) * width + x / c.block * c.block;
            EXPECT_EQ(texels[y * width + x].red, F32(source)) << "quality " << c.quality << " at " << x << "," << y;
         }
   }
}

TEST_F(LightManagerTest, RelightFilterPassesEverythingUnlessFilteringByDistance)
{
   // The near box is a few units from the centre and the far one more than 170, on either side of
   // the default radius of 60.
   const Box3F near(1, 1, 1, 2, 2, 2), far(100, 100, 100, 101, 101, 101);
   LightManager::setRelightFilterCentre(Point3F(0, 0, 0));
   EXPECT_TRUE(LightManager::passesRelightFilter(far, false));
   EXPECT_TRUE(LightManager::passesRelightFilter(near, true));
   EXPECT_FALSE(LightManager::passesRelightFilter(far, true));
   // The variable filters by distance even when the caller passes false, so either of the two is
   // enough.
   Con::setVariableBool("SceneLighting::qnFilterRelight", true);
   EXPECT_FALSE(LightManager::passesRelightFilter(far, false));
   // With filtering on and this second variable off, the near box is refused too, so nothing
   // within the radius passes either.
   Con::setVariableBool("SceneLighting::qnFilterRelightVisible", false);
   EXPECT_FALSE(LightManager::passesRelightFilter(near, false));
   Con::setVariableBool("SceneLighting::qnFilterRelight", false);
   Con::setVariableBool("SceneLighting::qnFilterRelightVisible", true);
}

TEST_F(LightManagerTest, PreferencesStartAtTheirDefaults)
{
   EXPECT_STREQ(Con::getVariableString("$pref::LightManager::qnMaxBestLights"), "10");
   // The fallbacks given here and below differ from the expected values, so a variable that was
   // never set fails the check.
   EXPECT_TRUE(Con::getVariableBool("$pref::LightManager::qnDynamicParticleSystemLighting", false));
   EXPECT_EQ(Con::getVariableInt("$pref::LightManager::qnDynamicLightingOcclusionQuality", -1), 1);
   EXPECT_EQ(Con::getVariableFloat("SceneLighting::qnFilterRelightByDistanceRadius", 0), 60.0f);
   // The maximum is read at every setup.
   Con::setVariableInt("$pref::LightManager::qnMaxBestLights", 2);
   LitObject object;
   qnLightRecord lights[3];
   for (qnLightRecord &light : lights)
   {
      light = pointLight(Point3F(0, 2, 0), ColorF(1, 1, 1), 10.0f);
      mManager->addLight(&light);
   }
   mManager->qnSetupLights(&object);
   // Three equal lights would all fit under the default maximum, so the third is lost to the new
   // limit and not to its score.
   EXPECT_EQ(mManager->getBestLights().size(), 2u);
   // No room at all (or a negative maximum): nothing is kept or installed.
   for (S32 maximum : {0, -3})
   {
      Con::setVariableInt("$pref::LightManager::qnMaxBestLights", maximum);
      // The setup before this one enabled lights, so the record is emptied to show what this
      // maximum alone installs.
      enabledLights.clear();
      mManager->qnSetupLights(&object);
      EXPECT_TRUE(mManager->getBestLights().empty()) << maximum;
      EXPECT_TRUE(enabledLights.empty()) << maximum;
   }
   // Put back by hand because TearDown does not restore this preference.
   Con::setVariableInt("$pref::LightManager::qnMaxBestLights", 10);
}

TEST_F(LightManagerTest, SphereSelectionScoresByDistanceAgainstTheLightsReach)
{
   LitObject terrain;
   // NearLinear radius 10: reach 90 plus the sphere's radius.
   qnLightRecord light = pointLight(Point3F(50, 0, 0), ColorF(1, 1, 1), 10.0f);
   light.lightingModelName = "QN - Near Linear (Lumagrid)";
   qnLightRecord beyond = pointLight(Point3F(500, 0, 0), ColorF(1, 1, 1), 10.0f);
   beyond.lightingModelName = light.lightingModelName;
   mManager->addLight(&light);
   mManager->addLight(&beyond);
   mManager->setupLightsInSphere(&terrain, Point3F(0, 0, 0), 10.0f, LightManager::TerrainMaxLights);
   ASSERT_EQ(mManager->getBestLights().size(), 1u);
   // The sphere's box has half-diagonal 10 sqrt 3.
   const F32 reach = 10.0f * std::sqrt(3.0f) + 90.0f;
   // The reach is 17.3 + 90 = 107.3, so the falloff is 1 - 50 / 107.3 = 0.534 and the score is cut
   // to 546.
   EXPECT_EQ(light.score, LightManager::computeScore(1.0f, 1.0f - 50.0f / reach, 1.0f));
   EXPECT_TRUE(enabledLights.empty()) << "selection only";
}

TEST_F(OcclusionTest, EachPairKeepsItsOwnEntryWhateverTheOrderOfAsking)
{
   LitObject other;
   qnLightRecord second = mLight;
   const SceneObject *objects[2] = {&mObject, &other};
   const qnLightRecord *lights[2] = {&mLight, &second};
   // Marked by pair, asked in an order that switches objects and lights.
   for (U32 i = 0; i < 4; i++)
      qnDTSDynamicLightingCache::getEntry(objects[i & 1], lights[i >> 1]).objectChangeCount = 100 + i;
   // The order 3, 0, 2, 1 switches object, light or both between lookups, so a shortcut that
   // remembers the last object or light would return another pair's mark.
   for (U32 i : {3u, 0u, 2u, 1u})
      EXPECT_EQ(qnDTSDynamicLightingCache::getEntry(objects[i & 1], lights[i >> 1]).objectChangeCount, 100 + i) << i;
   const U32 count = qnDTSDynamicLightingCache::getEntryCount();
   qnDTSDynamicLightingCache::forgetLight(&second);
   // The forgotten light had one entry with each of the two objects, so exactly two go.
   EXPECT_EQ(qnDTSDynamicLightingCache::getEntryCount(), count - 2);
   EXPECT_EQ(qnDTSDynamicLightingCache::getEntry(&other, &mLight).objectChangeCount, 101u);
   // Asking again creates an entry that starts invalid, so a forgotten pair is tested anew rather
   // than trusted.
   EXPECT_FALSE(qnDTSDynamicLightingCache::getEntry(&other, &second).valid) << "made afresh";
}
