// A placed building's per-frame choices: the detail level for the camera,
// what it queues for a frame, and the cached surfaces of each dynamic light.
//
// The building of these tests: three levels of one room (0, 0, 0)-(4, 4, 3)
// whose coarsest level's bounding sphere (radius 1) stands far below at
// (2, 2, -100), so that from anywhere near the box the distance choice
// gives the coarsest level; levels want 20, 5 and 0 pixels.
#include "interior/interiorDynamicLightCache.h"
#include "interior/interiorInstanceFixture.h"
#include "interior/interiorPrefs.h"
#include "interior/interiorSubObject.h"
#include "lightingSystem/qnLightRecord.h"
#include "sceneGraph/sceneGraph.h"
#include "sceneGraph/sceneState.h"

#include <gtest/gtest.h>

#include <memory>
#include <new>

namespace
{
   // The levels share one box and one sphere and differ in their index and pixel demand, so a test
   // can tell from the returned index which rule made the choice.
   std::string levels()
   {
      std::string text;
      const int minPixels[3] = {20, 5, 0};
      for (int level = 0; level < 3; level++)
         text += interiorTest::roomLevel(13, "   detail " + std::to_string(level) + "\n   minpixels " +
                                                 std::to_string(minPixels[level]) +
                                                 "\n   box 0 0 0 4 4 3\n   sphere 2 2 -100 1\n");
      return text;
   }

   // A view of 100 pixels across a frustum 2 wide at near distance 1, every
   // zone rendered: the building's size on screen is 50 / distance.
   std::unique_ptr<SceneState> view(const Point3F &camera, U32 zones = 4)
   {
      // At distance 1 the view shows 2 units on 100 pixels, so the sphere of radius 1 measures 50
      // pixels there and 10 at distance 5.
      MatrixF modelview;
      std::unique_ptr<SceneState> state(new SceneState(nullptr, zones, -1, 1, -1, 1, 1, 1000, RectI(0, 0, 100, 100),
                                                       camera, modelview, 0, 1000, ColorF(0, 0, 0, 1), 0, nullptr,
                                                       TextureRef(), 1.0f));
      // No scene traversal runs in these tests, so the zones are opened by hand, each with the
      // full viewport and frustum. Nothing is then skipped for being out of view.
      for (U32 z = 0; z < zones; z++)
      {
         ZoneState &zone = state->getZoneState(z);
         zone.render = true;
         zone.viewport = RectI(0, 0, 100, 100);
         zone.frustum[0] = -1;
         zone.frustum[1] = 1;
         zone.frustum[2] = -1;
         zone.frustum[3] = 1;
      }
      return state;
   }

   // detailAdjust is shared by the whole process and some tests change it, so it is saved before
   // each test and put back afterwards.
   class InteriorInstanceRenderTest : public InteriorInstanceTest
   {
   protected:
      void SetUp() override
      {
         // The base class has to run first: it makes the game/interiors directory that the next
         // line writes into.
         InteriorInstanceTest::SetUp();
         writeBytes("game/interiors/levels.dif", difWriter::write(interiorTest::parse(levels())));
         mSavedAdjust = InteriorPrefs::detailAdjust;
      }
      void TearDown() override
      {
         InteriorPrefs::detailAdjust = mSavedAdjust;
         InteriorInstanceTest::TearDown();
      }
      F32 mSavedAdjust = 1.0f;
   };

   // Fields not set here keep the record's defaults. The cache tests depend on that, since they
   // expect a new record to count as static and as not restricted to a zone.
   qnLightRecord pointLight(const Point3F &position, F32 radius)
   {
      qnLightRecord light;
      light.type = qnLightRecord::Point;
      light.position = position;
      light.radius = radius;
      light.colour = ColorF(1, 1, 1, 1);
      return light;
   }
}

TEST_F(InteriorInstanceRenderTest, TheDetailLevelFollowsTheBuildingsSizeOnScreen)
{
   InteriorInstance *building = place("game/interiors/levels.dif");
   ASSERT_NE(building, nullptr);
   // The case that forces level 3 depends on this count: 3 is the first index out of range.
   ASSERT_EQ(building->getNumDetailLevels(), 3u);
   // A forced level of -1 leaves the choice to the camera. From (2, 2, 1) the sphere is 101 away
   // and measures about half a pixel, so only the inside rule can give level 0 there. The box
   // includes its minimum faces and excludes its maximum ones.
   struct Case
   {
      Point3F camera;
      F32 adjust;
      S32 forced;
      U32 level;
      const char *what;
   } cases[] = {
      {Point3F(2, 2, -99), 1.0f, -1, 0, "50 pixels: the finest"},
      {Point3F(2, 2, -95), 1.0f, -1, 1, "10 pixels: the middle level"},
      {Point3F(2, 2, -95), 0.3f, -1, 2, "10 pixels made 3 by detailAdjust"},
      {Point3F(2, 2, 900), 1.0f, -1, 2, "far: the coarsest"},
      {Point3F(2, 2, 900), 1.0f, 1, 1, "a forced level in range"},
      {Point3F(2, 2, 900), 1.0f, 3, 2, "a forced level equal to the count is ignored"},
      {Point3F(2, 2, 1), 1.0f, -1, 0, "inside the box"},
      {Point3F(2, 2, 1), 1.0f, 2, 2, "a forced level wins inside too"},
      {Point3F(0, 2, 1), 1.0f, -1, 0, "on the minimum x face: inside"},
      {Point3F(2, 0, 1), 1.0f, -1, 0, "on the minimum y face: inside"},
      {Point3F(2, 2, 0), 1.0f, -1, 0, "on the minimum z face: inside"},
      {Point3F(4, 2, 1), 1.0f, -1, 2, "on the maximum x face: outside"},
      {Point3F(2, 4, 1), 1.0f, -1, 2, "on the maximum y face: outside"},
      {Point3F(2, 2, 3), 1.0f, -1, 2, "on the maximum z face: outside"},
   };
   for (const Case &c : cases)
   {
      // One building serves all cases, so both settings are written for each case and none
      // inherits the one before.
      InteriorPrefs::detailAdjust = c.adjust;
      building->setForcedDetailLevel(c.forced);
      std::unique_ptr<SceneState> state = view(c.camera);
      EXPECT_EQ(building->chooseDetailLevel(state.get(), c.camera), c.level) << c.what;
   }
}

TEST_F(InteriorInstanceRenderTest, DetailAdjustIsRaisedIntoItsRangeInTheConsole)
{
   InteriorInstance *building = place("game/interiors/levels.dif");
   ASSERT_NE(building, nullptr);
   const struct
   {
      const char *set;
      F32 after;
   } cases[] = {{"0.1", 0.3f}, {"2", 1.0f}, {"0.5", 0.5f}};
   // The variable has to be tied to the preference before it is set by name below.
   InteriorInstance::consoleInit();
   for (const auto &c : cases)
   {
      Con::setVariableString("pref::Interior::detailAdjust", c.set);
      std::unique_ptr<SceneState> state = view(Point3F(2, 2, 900));
      // The returned level does not matter here. The call itself brings the preference into 0.3 to
      // 1 and stores it, so the console then reads 0.3 after "0.1" and 1 after "2".
      building->chooseDetailLevel(state.get(), Point3F(2, 2, 900));
      EXPECT_FLOAT_EQ(Con::getVariableFloat("pref::Interior::detailAdjust"), c.after) << c.set;
   }
}

TEST_F(InteriorInstanceRenderTest, ABuildingInNoZoneQueuesNothing)
{
   // Levels adopted in memory, never added to a scene: no zone holds it.
   std::unique_ptr<InteriorResource> resource = interiorTest::load(interiorTest::room(13));
   ASSERT_NE(resource, nullptr);
   InteriorInstance building;
   building.addDetailLevel(resource->detailLevels[0], nullptr);
   // The building has adopted the level, so the resource gives up its pointer before either of
   // them is destroyed.
   resource->detailLevels.clear();
   std::unique_ptr<SceneState> state = view(Point3F(2, 2, 1));
   // The camera is inside the room and every zone of the view is open, so belonging to no zone is
   // the only reason left for queuing nothing.
   EXPECT_FALSE(building.prepRenderImage(state.get(), 1, 0xFFFFFFFF, true));
   EXPECT_TRUE(state->getOpaqueImages().empty());
}

TEST_F(InteriorInstanceRenderTest, AStaticLightsSurfacesAreCachedUntilItChanges)
{
   InteriorInstance *building = place("game/interiors/box.dif");
   ASSERT_NE(building, nullptr);
   Interior &interior = *building->getDetailLevel(0);
   // By the wall x = 0 (surface 0).
   qnLightRecord light = pointLight(Point3F(0.2f, 2, 1), 0.5f);
   // The light is 0.2 from the wall and reaches 0.5, while the floor is 1 away and the other walls
   // and the ceiling are farther, so one surface is lit.
   const Vector<U16> &first = building->litSurfaces(interior, light);
   ASSERT_EQ(first.size(), 1u);
   EXPECT_EQ(first[0], 0);

   // A list that no search gives shows whether the cached one is handed out.
   auto poison = [&] { InteriorDynamicLightCache::lookup(building, &interior, &light).surfaces.pushBack(99); };
   // The marker 99 is no surface of this six-sided room. A size of 2 afterwards means the cached
   // list came back, and a size of 1 means a new search replaced it.
   poison();
   EXPECT_EQ(building->litSurfaces(interior, light).size(), 2u) << "an unchanged static light reuses its list";

   // Nothing else about the light changes, so the count alone must be enough to discard the list.
   light.changeCount++;
   EXPECT_EQ(building->litSurfaces(interior, light).size(), 1u) << "a new change count recomputes";

   poison();
   light.dynamic = true;
   EXPECT_EQ(building->litSurfaces(interior, light).size(), 1u) << "a dynamic light is never reused";
   // Static again, so that the next case depends on the position alone.
   light.dynamic = false;

   poison();
   // The nearest surfaces, the wall x = 4 and the floor, are 1 away and the radius is 0.5, so the
   // new list is empty. The change count is left as it was: the cache must notice the position by
   // itself.
   light.position.set(3, 2, 1); // away from every wall
   EXPECT_EQ(building->litSurfaces(interior, light).size(), 0u) << "a moved light recomputes";
}

TEST_F(InteriorInstanceRenderTest, ALightRecordOrBuildingThatGoesTakesItsEntriesWithIt)
{
   InteriorInstance *building = place("game/interiors/box.dif");
   ASSERT_NE(building, nullptr);
   Interior &interior = *building->getDetailLevel(0);
   // The cache is shared by the process and may hold entries from elsewhere, so the checks compare
   // with this starting count instead of zero.
   const U32 before = InteriorDynamicLightCache::getEntryCount();

   // A second record made at the first one's address finds no stale list.
   alignas(qnLightRecord) unsigned char storage[sizeof(qnLightRecord)];
   // Building the record in fixed storage guarantees that the second one gets the same address,
   // which is what the cache is asked about.
   qnLightRecord *light = new (storage) qnLightRecord(pointLight(Point3F(0.2f, 2, 1), 0.5f));
   building->litSurfaces(interior, *light);
   InteriorDynamicLightCache::lookup(building, &interior, light).surfaces.pushBack(99);
   EXPECT_EQ(InteriorDynamicLightCache::getEntryCount(), before + 1);
   // Destroying the record must remove its entries at once; the storage stays for the next record.
   light->~qnLightRecord();
   EXPECT_EQ(InteriorDynamicLightCache::getEntryCount(), before);
   light = new (storage) qnLightRecord(pointLight(Point3F(0.2f, 2, 1), 0.5f));
   // A list left over from the first record would still hold 99 and give 2.
   EXPECT_EQ(building->litSurfaces(interior, *light).size(), 1u);

   // The building's entries go with it, and with each move.
   building->setTransform(building->getRenderTransform());
   EXPECT_EQ(InteriorDynamicLightCache::getEntryCount(), before);
   // The move above emptied the cache for this building, so an entry is made again for the
   // deletion to remove.
   building->litSurfaces(interior, *light);
   building->deleteObject();
   EXPECT_EQ(InteriorDynamicLightCache::getEntryCount(), before);
   // Objects made with placement new have to be destroyed by hand. The building is already gone,
   // so this must work with no entry left for the light.
   light->~qnLightRecord();
}

TEST_F(InteriorInstanceRenderTest, AZoneRestrictedLightLightsOnlySurfacesOfItsZones)
{
   InteriorInstance *building = place("game/interiors/box.dif");
   ASSERT_NE(building, nullptr);
   Interior &interior = *building->getDetailLevel(0);
   // Lights name zones by the scene's numbers, so the building's local zone 1 is given as the
   // start of its range. The next number lies beyond this one-room building, and a light
   // restricted to it lights nothing.
   const S32 room = S32(building->getZoneRangeStart()); // local zone 1
   struct Case
   {
      bool restricted;
      S32 zone;
      U32 lit;
   } cases[] = {{false, -1, 1}, {true, room, 1}, {true, room + 1, 0}};
   for (const Case &c : cases)
   {
      // A new record for each case starts with no cached list, so a result cannot be carried over
      // from the case before.
      qnLightRecord light = pointLight(Point3F(0.2f, 2, 1), 0.5f);
      light.diffuseRestrictZone = c.restricted;
      light.zone = c.zone;
      EXPECT_EQ(building->litSurfaces(interior, light).size(), c.lit) << c.restricted << " " << c.zone;
   }
}
