// Zones of a scene graph: the root's zone 0, interiors claiming zone ranges,
// rezoning, overflow, retired indices, point zones and network scoping.
#include "sceneGraphTestObjects.h"
#include "testing/printCapture.h"

#include <gtest/gtest.h>

namespace
{
   // Counts lines, not occurrences: a line that holds the text twice adds one.
   U32 countLines(const PrintCapture &capture, const std::string &text)
   {
      U32 count = 0;
      for (const PrintCapture::Line &line : capture.lines)
         if (line.text.find(text) != std::string::npos)
            count++;
      return count;
   }

   const char *const Overflow = "Zone Overflow!  Object will NOT render correctly.  Copying out as many as possible";
}

TEST_F(ZoneTest, TheRootOwnsZoneZeroAndAFarObjectLiesInItAlone)
{
   EXPECT_EQ(gServerSceneRoot->getZoneRangeStart(), 0u);
   TestInterior interior;
   interior.place(gServerSceneGraph, Box3F(0, 0, 0, 10, 10, 10));
   // Index 0 is the root's, so the interior's two zones become 1 and 2 and the next free index is
   // 3.
   EXPECT_EQ(interior.getZoneRangeStart(), 1u);
   EXPECT_EQ(gServerSceneGraph->getNextZoneIndex(), 3u);

   LooseBox far(gServerSceneGraph, Box3F(1000, 1000, 0, 1001, 1001, 1));
   EXPECT_EQ(far.getCurrentZoneCount(), 1u);
   EXPECT_EQ(zonesOf(&far), std::vector<U32>({0}));
   // The interior itself lies in the root's zone.
   EXPECT_EQ(zonesOf(&interior), std::vector<U32>({0}));
}

TEST_F(ZoneTest, ObjectsTakeTheZonesOfTheInteriorsTheyOverlap)
{
   TestInterior interior;   // zones 1 (x 0..5) and 2 (x 5..10)
   interior.place(gServerSceneGraph, Box3F(0, 0, 0, 10, 10, 10));

   struct Case
   {
      Box3F box;
      // Zones are expected by box: x from 4 to 6 crosses the border at 5 and gives both slices,
      // while a box that wholly contains the interior gets only the root's zone. The lists are
      // written in the order in which zonesOf returns them.
      std::vector<U32> zones;
   } cases[] = {
      {Box3F(1, 1, 1, 2, 2, 2), {1}},                 // inside one slice: outward asking stops
      {Box3F(4, 1, 1, 6, 2, 2), {1, 2}},              // across both slices
      {Box3F(8, 1, 1, 12, 2, 2), {0, 2}},             // reaching outside: the root too
      {Box3F(-1, -1, -1, 11, 11, 11), {0}},           // containing the interior's box
   };
   for (const Case &c : cases)
   {
      // Lives for one pass of the loop, so the boxes of earlier cases are gone when the next one
      // is zoned.
      LooseBox object(gServerSceneGraph, c.box);
      EXPECT_EQ(zonesOf(&object), c.zones);
      EXPECT_EQ(object.getCurrentZoneCount(), U32(c.zones.size()));
      // The zone lists hold the same references.
      for (U32 zone : c.zones)
      {
         bool listed = false;
         // The walk starts at nextInZone because getZoneList returns the head of the list, not an
         // object's reference. An object's own references and the zone's list must agree, or
         // removal from one would leave the other stale.
         for (ZoneRef *ref = gServerSceneGraph->getZoneList(zone)->nextInZone; ref; ref = ref->nextInZone)
            listed = listed || ref->object == &object;
         EXPECT_TRUE(listed) << zone;
      }
   }

   // Moving re-zones.
   LooseBox mover(gServerSceneGraph, Box3F(1, 1, 1, 2, 2, 2));
   MatrixF transform;
   // x = 7.5 falls in the second slice, 5 to 10, so zone 1 must be dropped and not merely joined
   // by zone 2.
   transform.setPosition(Point3F(7.5f, 1.5f, 1.5f));
   mover.setTransform(transform);
   EXPECT_EQ(zonesOf(&mover), std::vector<U32>({2}));
   transform.setPosition(Point3F(500, 1.5f, 1.5f));
   mover.setTransform(transform);
   EXPECT_EQ(zonesOf(&mover), std::vector<U32>({0}));
}

TEST_F(ZoneTest, AnInteriorPlacedLaterZonesTheObjectsAlreadyInItsBox)
{
   LooseBox object(gServerSceneGraph, Box3F(1, 1, 1, 2, 2, 2));
   EXPECT_EQ(zonesOf(&object), std::vector<U32>({0}));
   {
      // The inner block ends the interior's life while the object stays, which forces the object
      // to be zoned again without being moved.
      TestInterior interior;
      interior.place(gServerSceneGraph, Box3F(0, 0, 0, 10, 10, 10));
      EXPECT_EQ(zonesOf(&object), std::vector<U32>({1}));
   }
   // Gone again: the object is back in the root's zone.
   EXPECT_EQ(zonesOf(&object), std::vector<U32>({0}));
}

TEST_F(ZoneTest, AnObjectAcross130ZonesGets128AndOneMessagePerRezoning)
{
   // 130 zones over 130 units make slices one unit wide, and the object from 0.5 to 129.5 touches
   // each of them.
   TestInterior interior(130);
   interior.place(gServerSceneGraph, Box3F(0, 0, 0, 130, 10, 10));
   PrintCapture capture;
   LooseBox object(gServerSceneGraph, Box3F(0.5f, 1, 1, 129.5f, 2, 2));
   EXPECT_EQ(object.getCurrentZoneCount(), 128u);
   // The list is cut off at the same 128 as the count, so the two stay equal even on overflow.
   EXPECT_EQ(listLength(&object), 128u);
   EXPECT_EQ(countLines(capture, Overflow), 1u);
   EXPECT_TRUE(capture.hasError(Overflow));
   // Two zones are dropped each time, yet each zoning adds one message: first one line, then two
   // in total.
   gServerSceneGraph->rezoneObject(&object);
   EXPECT_EQ(countLines(capture, Overflow), 2u);
   EXPECT_EQ(object.getCurrentZoneCount(), 128u);
}

TEST_F(ZoneTest, RetiredZoneIndicesAreNeverHandedOutAgain)
{
   TestInterior *first = new TestInterior;
   first->place(gServerSceneGraph, Box3F(0, 0, 0, 10, 10, 10));
   EXPECT_EQ(first->getZoneRangeStart(), 1u);
   EXPECT_EQ(gServerSceneGraph->getNumZonesInUse(), 3u);
   // Both zones retire with the interior. Their slots remain but hold null, so a zone index must
   // be checked with getZoneList before its list is walked.
   delete first;
   EXPECT_EQ(gServerSceneGraph->getNumZonesInUse(), 1u);
   EXPECT_EQ(gServerSceneGraph->getZoneList(1), nullptr);
   EXPECT_EQ(gServerSceneGraph->getZoneList(2), nullptr);

   TestInterior second;
   second.place(gServerSceneGraph, Box3F(0, 0, 0, 10, 10, 10));
   // 1 and 2 are free of objects but stay retired, so the same box now gets 3 and 4 and the next
   // index is 5.
   EXPECT_EQ(second.getZoneRangeStart(), 3u);
   EXPECT_EQ(gServerSceneGraph->getNextZoneIndex(), 5u);
   // The root and the second interior; the deleted one has left the list of managers.
   EXPECT_EQ(gServerSceneGraph->getZoneManagers().size(), 2u);
}

TEST_F(ZoneTest, UnregisteringKeepsEveryZoneCountEqualToItsList)
{
   TestInterior interior;
   interior.place(gServerSceneGraph, Box3F(0, 0, 0, 10, 10, 10));
   LooseBox across(gServerSceneGraph, Box3F(8, 1, 1, 12, 2, 2));   // zones 0 and 2
   EXPECT_EQ(across.getCurrentZoneCount(), 2u);

   // The root's zone goes without a rezoning: the count still follows.
   gServerSceneGraph->removeObject(gServerSceneRoot);
   // Only the reference to zone 0 goes. The interior lay in that zone alone, so it is left with no
   // zone at all.
   EXPECT_EQ(zonesOf(&across), std::vector<U32>({2}));
   EXPECT_EQ(across.getCurrentZoneCount(), 1u);
   EXPECT_EQ(interior.getCurrentZoneCount(), 0u);
   EXPECT_EQ(listLength(&interior), 0u);

   // Inserted again, the root gets a new index, not 0.
   gServerSceneGraph->insertObject(gServerSceneRoot);
   // 0 is retired by the removal and 1 and 2 still belong to the interior, which leaves 3. Code
   // must ask the root for its range start and not assume 0.
   EXPECT_EQ(gServerSceneRoot->getZoneRangeStart(), 3u);
   LooseBox far(gServerSceneGraph, Box3F(1000, 0, 0, 1001, 1, 1));
   EXPECT_EQ(zonesOf(&far), std::vector<U32>({3}));
}

TEST_F(ZoneTest, APointFindsTheInnermostZoneThatHoldsIt)
{
   // The slices divide at x = 50 for the outer interior and at x = 70 for the inner one. (65, 15,
   // 15) is thus in zone 2 as well as zone 3, and the inner zone must win.
   TestInterior outer;
   outer.place(gServerSceneGraph, Box3F(0, 0, 0, 100, 100, 100));    // zones 1, 2
   TestInterior inner;
   inner.place(gServerSceneGraph, Box3F(60, 10, 10, 80, 20, 20));    // zones 3, 4, inside zone 2

   struct Case
   {
      Point3F point;
      SceneObject *manager;
      U32 zone;
   } cases[] = {
      {Point3F(500, 500, 500), gServerSceneRoot, 0},
      {Point3F(10, 50, 50), &outer, 1},
      {Point3F(90, 50, 50), &outer, 2},
      {Point3F(65, 15, 15), &inner, 3},
      {Point3F(75, 15, 15), &inner, 4},
   };
   for (const Case &c : cases)
   {
      // Start values that no case expects, so a findZone that wrote nothing would fail even for
      // the root's zone 0.
      SceneObject *manager = nullptr;
      U32 zone = 99;
      gServerSceneGraph->findZone(c.point, manager, zone);
      EXPECT_EQ(manager, c.manager);
      EXPECT_EQ(zone, c.zone);
   }
}

TEST_F(ZoneTest, CurrentSkyTerrainDecalsAndWaterFollowInsertionAndRemoval)
{
   Sky first, second;
   gServerSceneGraph->insertObject(&first);
   gServerSceneGraph->insertObject(&second);
   // The sky inserted last is the current one. Removing the other sky leaves it in place; removing
   // it clears the pointer.
   EXPECT_EQ(gServerSceneGraph->getCurrentSky(), &second);
   gServerSceneGraph->removeObject(&first);
   EXPECT_EQ(gServerSceneGraph->getCurrentSky(), &second);
   gServerSceneGraph->removeObject(&second);
   EXPECT_EQ(gServerSceneGraph->getCurrentSky(), nullptr);

   TerrainBlock terrain;
   gServerSceneGraph->insertObject(&terrain);
   EXPECT_EQ(gServerSceneGraph->getCurrentTerrain(), &terrain);
   DecalManager decals;
   gServerSceneGraph->insertObject(&decals);
   EXPECT_EQ(gServerSceneGraph->getCurrentDecalManager(), &decals);

   LooseBox a(gServerSceneGraph, Box3F(0, 0, 0, 1, 1, 1), 0, 0x10);
   LooseBox b(gServerSceneGraph, Box3F(2, 0, 0, 3, 1, 1), 0, 0x10);
   LooseBox c(gServerSceneGraph, Box3F(4, 0, 0, 5, 1, 1), 0, 0x10);
   Vector<SceneObject *> water;
   gServerSceneGraph->copyWaterObjects(water);
   ASSERT_EQ(water.size(), 3u);
   gServerSceneGraph->removeObject(&b);
   // The vector still holds three entries from the first call. A size of 2 shows that copying
   // replaces the content instead of appending to it.
   gServerSceneGraph->copyWaterObjects(water);
   ASSERT_EQ(water.size(), 2u);
   // Taking out the middle object keeps the insertion order of the rest.
   EXPECT_EQ(water[0], &a);
   EXPECT_EQ(water[1], &c);

   gServerSceneGraph->removeObject(&terrain);
   gServerSceneGraph->removeObject(&decals);
   EXPECT_EQ(gServerSceneGraph->getCurrentTerrain(), nullptr);
   EXPECT_EQ(gServerSceneGraph->getCurrentDecalManager(), nullptr);
   // An object that is no longer in the graph is turned down with false.
   EXPECT_FALSE(gServerSceneGraph->removeObject(&terrain));
}

TEST_F(ZoneTest, ScopingMarksGhostableObjectsWithinTheVisibleDistance)
{
   const U32 ghostable = NetObject::Ghostable;
   LooseBox near(gServerSceneGraph, Box3F(10, 0, 0, 11, 1, 1), ghostable);
   LooseBox far(gServerSceneGraph, Box3F(300, 0, 0, 301, 1, 1), ghostable);
   LooseBox always(gServerSceneGraph, Box3F(12, 0, 0, 13, 1, 1), ghostable | NetObject::ScopeAlways);
   LooseBox local(gServerSceneGraph, Box3F(14, 0, 0, 15, 1, 1));
   // Centre beyond the distance, but its sphere reaches in.
   LooseBox big(gServerSceneGraph, Box3F(180, -40, -40, 260, 40, 40), ghostable);
   TestInterior interior;
   interior.place(gServerSceneGraph, Box3F(-50, -50, -50, -10, 10, 10));
   // Only about 40 units from the first camera, so distance cannot be what keeps it out there; its
   // zone does.
   LooseBox indoors(gServerSceneGraph, Box3F(-40, 0, 0, -39, 1, 1), ghostable);

   RecordingConnection connection;
   U32 before = SceneGraph::smStateKey;
   gServerSceneGraph->scopeScene(Point3F(0, 0, 0), 200.0f, &connection);
   // One scoping pass advances the shared state key by one, however many zones and objects it
   // visits.
   EXPECT_EQ(SceneGraph::smStateKey, before + 1);
   EXPECT_TRUE(connection.has(&near));
   EXPECT_TRUE(connection.has(&big));
   EXPECT_FALSE(connection.has(&far));
   EXPECT_FALSE(connection.has(&always));
   EXPECT_FALSE(connection.has(&local));
   // The camera is outdoors: the interior's zones are not reached.
   EXPECT_FALSE(connection.has(&indoors));
   // near and big. The object with ScopeAlways is left out although it is ghostable and close.
   EXPECT_EQ(connection.marked.size(), 2u);

   // From inside the interior its zones are scoped, and the walk goes on
   // outward through the root's zone; each object is marked once.
   connection.marked.clear();
   gServerSceneGraph->scopeScene(Point3F(-30, 0, 0), 200.0f, &connection);
   EXPECT_TRUE(connection.has(&indoors));
   EXPECT_TRUE(connection.has(&near));
   // indoors, near and big. Seen from x = -30 the centre of big is 250 away, and less its radius
   // of about 69 that is still within 200.
   EXPECT_EQ(connection.marked.size(), 3u);
}

TEST_F(ZoneTest, WalkingOutwardFromAManagerInNoZoneStopsAfterTheError)
{
   TestInterior interior;
   interior.place(gServerSceneGraph, Box3F(0, 0, 0, 10, 10, 10));
   LooseBox inside(gServerSceneGraph, Box3F(1, 1, 1, 2, 2, 2), NetObject::Ghostable);
   // Without the root the interior lies in no zone and is the first manager.
   gServerSceneGraph->removeObject(gServerSceneRoot);
   // The interior lay in zone 0 alone, so removing the root leaves it without a zone to continue
   // into.
   ASSERT_EQ(interior.getCurrentZoneCount(), 0u);

   PrintCapture capture;
   RecordingConnection connection;
   // The camera stands in the interior's own zone, which is scoped before the walk turns outward.
   // The error ends the walk there, and the object already reached stays marked.
   gServerSceneGraph->scopeScene(Point3F(1.5f, 1.5f, 1.5f), 100.0f, &connection);
   EXPECT_TRUE(capture.hasError("Error, must have one and only one zone to be a traversal root.   has 0"));
   EXPECT_TRUE(connection.has(&inside));
}

TEST_F(ZoneTest, AnInteriorDestroyedWhilePlacedTakesItsZonesWithIt)
{
   LooseBox object(gServerSceneGraph, Box3F(1, 1, 1, 2, 2, 2));
   TestInterior *interior = new TestInterior;
   interior->place(gServerSceneGraph, Box3F(0, 0, 0, 10, 10, 10));
   EXPECT_EQ(zonesOf(&object), std::vector<U32>({1}));
   // Set after placing and just before the delete, so the placement itself runs as in the other
   // tests.
   interior->careless = true;
   delete interior;
   // Only the root is left as a manager, and the object that was in zone 1 must be zoned anew. A
   // reference left to the destroyed interior's zone would show up in zonesOf.
   EXPECT_EQ(gServerSceneGraph->getZoneManagers().size(), 1u);
   EXPECT_EQ(gServerSceneGraph->getZoneList(1), nullptr);
   EXPECT_EQ(zonesOf(&object), std::vector<U32>({0}));
}
