// The frame's active surfaces: the visible zones' surfaces merged without
// repeats, the facing test, the environment-mapped sub-list, and the fog of
// the building on its two paths (fog coordinates in the vertices, or
// fog-texture coordinates).
//
// The building: one room (0, 0, 0)-(4, 4, 3), zone 1 listing surfaces 0-3
// and zone 2 listing 2-7; surface 6 lies on plane 0 with material 1 (which
// gets an environment map), surface 7 on plane 1 flipped.
#include "core/scratchArena.h"
#include "interior/interiorActiveSurfaces.h"
#include "interior/interiorPrefs.h"
#include "interior/interiorTestSupport.h"
#include "platform/platformGL.h"
#include "sceneGraph/sceneGraph.h"
#include "sceneGraph/sceneState.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
   // The four numbers of a zone line end in a start and a count into the zonesurfaces row: zone 1
   // takes 4 entries from 0 (0 1 2 3), zone 2 takes 6 from 4 (2 3 4 5 6 7). Surfaces 2 and 3
   // therefore stand in both runs, which is what makes the merge drop repeats.
   const char *const TwoZoneRoom = "level 13\n"
                                   "   box 0 0 0 4 4 3\n"
                                   "   room 0 0 0 4 4 3 0 0\n"
                                   "   surface 0 4 0 1 0\n"
                                   "   surface 4 4 -1 0 0\n"
                                   "   texgen 1 0 0 0  0 1 0 0\n"
                                   "   material wall\n"
                                   "   material glass\n"
                                   "   lightmap 4 4 200 180 160\n"
                                   "   zone 0 0 0 0\n"
                                   "   zone 0 0 0 4\n"
                                   "   zone 0 0 4 6\n"
                                   "   zonesurfaces 0 1 2 3 2 3 4 5 6 7\n"
                                   "   node 0 z1 s0\n"
                                   "   leaf 0 1\n"
                                   "   leafsurfaces 0\n"
                                   "end\n";

   // Copies the run into a vector, so that a wrong length and a wrong element both fail in one
   // comparison.
   std::vector<U16> list(const U16 *items, U32 count)
   {
      return std::vector<U16>(items, items + count);
   }

   class ActiveSurfacesTest : public ::testing::Test
   {
   protected:
      void SetUp() override
      {
         mResource = interiorTest::load(interiorTest::parse(TwoZoneRoom));
         ASSERT_TRUE(mResource);
         mInterior = mResource->detailLevels[0];
         // The tests put the arena back to this level between two builds, after they have read the
         // lists of the first.
         mFillLevel = ScratchArena::getFillLevel();
         // Saved whole, because tests switch single extensions on and off in this global.
         mSavedState = gGLState;
      }

      void TearDown() override
      {
         ScratchArena::setFillLevel(mFillLevel);
         gGLState = mSavedState;
         // Goes back to false, not to a saved value, so each test starts on the vertex path unless
         // it sets the preference itself.
         InteriorPrefs::texturedFog = false;
      }

      // A view of three zone records (0 outside, 1 and 2 the rooms) with
      // fog from fogDistance to visibleDistance.
      void makeState(const Point3F &camera, F32 fogDistance, F32 visibleDistance, bool room1, bool room2)
      {
         // visibleDistance goes in twice, as the far distance of the view and as the end of the
         // fog. The reset destroys the state before it, so no pointer to an earlier view may be
         // kept.
         mState.reset(new SceneState(nullptr, 3, -1, 1, -0.75, 0.75, 0.1, visibleDistance, RectI(0, 0, 800, 600),
                                     camera, MatrixF(), fogDistance, visibleDistance, ColorF(0.5f, 0.5f, 0.5f, 1), 0,
                                     nullptr, TextureRef(), 1.0f));
         mState->getZoneState(0).render = false;
         mState->getZoneState(1).render = room1;
         mState->getZoneState(2).render = room2;
      }

      void setup(const Point3F &camera, const Point3F &forward = Point3F(0, 1, 0))
      {
         // makeState has to run first: the view it made is passed both inside source and on its
         // own.
         const ZoneVisibilitySource source = {false, mState.get(), 1, 0};
         mInterior->setupActivePolyList(source, mState.get(), camera, forward, Point3F(0, 0, 1), 0.0f,
                                        Point3F(1, 1, 1));
      }

      std::unique_ptr<InteriorResource> mResource;
      Interior *mInterior = nullptr;
      std::unique_ptr<SceneState> mState;
      U32 mFillLevel = 0;
      GLExtensionState mSavedState;
   };
}

TEST(MergeSortedLists, WritesElementsOfBothListsOnceInOrder)
{
   // Both inputs must be ascending; the cases cover a shared element, an empty list on either
   // side, equal lists and a list that lies wholly after the other.
   struct Case
   {
      std::vector<U16> a, b, merged;
   } cases[] = {
      {{1, 3, 5}, {2, 3, 6}, {1, 2, 3, 5, 6}},
      {{}, {4, 7}, {4, 7}},
      {{0, 9}, {}, {0, 9}},
      {{2, 4}, {2, 4}, {2, 4}},
      {{8}, {1, 2, 3}, {1, 2, 3, 8}},
   };
   for (const Case &c : cases)
   {
      // The space is for the worst case, in which nothing is shared. {1, 3, 5} and {2, 3, 6} could
      // need 6 places but give 5, since 3 is written once; only the returned count is compared.
      std::vector<U16> out(c.a.size() + c.b.size() + 1, 0xFFFF);
      const U32 count = mergeSortedLists(c.a.data(), U32(c.a.size()), c.b.data(), U32(c.b.size()), out.data());
      EXPECT_EQ(std::vector<U16>(out.begin(), out.begin() + count), c.merged);
   }
}

TEST_F(ActiveSurfacesTest, VisibleZonesGiveTheirFacingSurfacesOnceAscending)
{
   // Fog from 1000 on lies far beyond a room 4 wide, so the fog flag has to stay off.
   makeState(Point3F(2, 2, 1), 1000, 2000, true, true);
   setup(Point3F(2, 2, 1));
   // Surfaces 2 and 3 are in both zones; 7 is flipped toward the camera's
   // back; the room's walls all face the camera inside.
   EXPECT_EQ(list(gInteriorActiveSurfaces.surfaces, gInteriorActiveSurfaces.surfaceCount),
             (std::vector<U16>{0, 1, 2, 3, 4, 5, 6}));
   EXPECT_FALSE(gInteriorActiveSurfaces.fog);

   ScratchArena::setFillLevel(mFillLevel);
   // With zone 2 not rendered, 2 and 3 must still come through zone 1, while 4 to 6 go.
   makeState(Point3F(2, 2, 1), 1000, 2000, true, false);
   setup(Point3F(2, 2, 1));
   EXPECT_EQ(list(gInteriorActiveSurfaces.surfaces, gInteriorActiveSurfaces.surfaceCount),
             (std::vector<U16>{0, 1, 2, 3}));
}

TEST_F(ActiveSurfacesTest, ACameraOutsideAWallLosesThatWall)
{
   // The camera's distance to plane 0 is -1. Surface 6 lies on that plane too, but belongs to zone
   // 2, which is off here.
   makeState(Point3F(-1, 2, 1), 1000, 2000, true, false);
   setup(Point3F(-1, 2, 1));
   // Plane 0 (x = 0, facing +x) has the camera behind it.
   EXPECT_EQ(list(gInteriorActiveSurfaces.surfaces, gInteriorActiveSurfaces.surfaceCount),
             (std::vector<U16>{1, 2, 3}));
}

TEST_F(ActiveSurfacesTest, WithoutAVisibleZoneOrWithoutZonesTheListsAreEmpty)
{
   // Fog from 0 to 10 would reach a camera in the room, so the false flag below comes from having
   // nothing visible and not from the distance.
   makeState(Point3F(2, 2, 1), 0, 10, false, false);
   setup(Point3F(2, 2, 1));
   EXPECT_EQ(gInteriorActiveSurfaces.surfaceCount, 0u);
   EXPECT_EQ(gInteriorActiveSurfaces.environmentCount, 0u);
   EXPECT_FALSE(gInteriorActiveSurfaces.fog);

   makeState(Point3F(2, 2, 1), 0, 10, true, true);
   // Both records are visible now, but the building has no zones for them to stand for. SetUp
   // loads a new building for each test, so the damage stays in this one.
   mInterior->zones.clear();
   setup(Point3F(2, 2, 1));
   EXPECT_EQ(gInteriorActiveSurfaces.surfaceCount, 0u);
}

TEST_F(ActiveSurfacesTest, EnvironmentListHoldsTheMappedSurfacesWhenMultitextureAllowsIt)
{
   TextureRef map;
   // The list is indexed by material: entry 0 is null for the wall, entry 1 maps the glass, which
   // only surface 6 wears.
   mInterior->environmentMaps.resize(2);
   mInterior->environmentMaps[0] = nullptr;
   mInterior->environmentMaps[1] = &map;
   mInterior->environmentMapCount = 1;
   makeState(Point3F(2, 2, 1), 1000, 2000, true, true);
   for (bool multitexture : {true, false})
   {
      // Surface 6 is visible in both rounds; without multitexture the sub-list must be empty all
      // the same.
      gGLState.ARBMultitexture = multitexture;
      setup(Point3F(2, 2, 1));
      EXPECT_EQ(list(gInteriorActiveSurfaces.environmentSurfaces, gInteriorActiveSurfaces.environmentCount),
                multitexture ? std::vector<U16>{6} : std::vector<U16>{});
      ScratchArena::setFillLevel(mFillLevel);
   }
   // The list holds the address of the local map, which is gone before the fixture destroys the
   // building.
   mInterior->environmentMaps.clear();
}

TEST(InteriorFog, OneEightBitLevelOfFogShows)
{
   // The limit itself counts as showing. nextafter gives the largest float below it, so the test
   // pins the comparison to the exact value.
   EXPECT_TRUE(fogShows(1.0f / 255.0f));
   EXPECT_FALSE(fogShows(std::nextafter(1.0f / 255.0f, 0.0f)));
   EXPECT_FALSE(fogShows(-1.0f));
}

TEST_F(ActiveSurfacesTest, FogReachesOnlyABuildingWithinTheFog)
{
   // Haze begins 100 away: a camera 50 from the room sees it clear, one 150
   // away in fog.
   for (F32 x : {-50.0f, -150.0f})
   {
      makeState(Point3F(x, 2, 1), 100, 1000, true, true);
      setup(Point3F(x, 2, 1));
      EXPECT_EQ(gInteriorActiveSurfaces.fog, x < -100.0f) << x;
      ScratchArena::setFillLevel(mFillLevel);
   }
}

TEST_F(ActiveSurfacesTest, ACameraInsideFogsAlongItsForwardDirectionFromDistanceZero)
{
   // Without fog coordinates in the vertices, the building has to take the texture path even
   // though texturedFog is false.
   gGLState.EXTFogCoord = false;
   makeState(Point3F(2, 2, 1), 0, 10, true, false);
   // The forward vector has length 2 on purpose. For a corner at y = 4 the depth is 2 and s is (10
   // - 2) / 10 = 0.8; without normalising it would come out as 0.6.
   setup(Point3F(2, 2, 1), Point3F(0, 2, 0));
   ASSERT_TRUE(gInteriorActiveSurfaces.fog);
   ASSERT_NE(gInteriorActiveSurfaces.fogTextureCoords, nullptr);
   // s = (V - dist - (forward . (p - camera))) / V with dist 0 and the
   // forward direction normalised; t = (height - base) x inverse range.
   const F32 base = gClientSceneGraph ? gClientSceneGraph->getFogHeightBase() : 0.0f;
   // With no scene graph the expected base is 0 and the inverse range 1, so t is then simply the
   // height.
   const F32 inverseRange = gClientSceneGraph ? gClientSceneGraph->getFogInvHeightRange() : 1.0f;
   for (U32 v = 0; v < 8; v++)
   {
      const Point3F &p = mInterior->vertices[v].point;
      // Each vertex has two floats, s then t. Corners behind the camera give s above 1: y = 0 has
      // depth -2 and s = 1.2, so the value is not clamped.
      EXPECT_NEAR(gInteriorActiveSurfaces.fogTextureCoords[v * 2], (10.0f - (p.y - 2.0f)) / 10.0f, 1e-5f) << v;
      EXPECT_NEAR(gInteriorActiveSurfaces.fogTextureCoords[v * 2 + 1], (p.z - base) * inverseRange, 1e-5f) << v;
   }
}

TEST_F(ActiveSurfacesTest, FogCoordinatesGoIntoTheVerticesUnlessTexturedFogIsAsked)
{
   gGLState.EXTFogCoord = true;
   const Point3F camera(-6, 2, 1);
   for (bool textured : {false, true})
   {
      InteriorPrefs::texturedFog = textured;
      // -1 marks the field as unwritten, which shows below whether this path touched the vertices.
      for (Interior::InteriorVertex &vertex : mInterior->vertices)
         vertex.spare = -1.0f;
      makeState(camera, 0, 20, true, false);
      setup(camera);
      ASSERT_TRUE(gInteriorActiveSurfaces.fog);
      // The coordinate array exists on the texture path only; its null pointer is how the vertex
      // path can be told apart.
      EXPECT_EQ(gInteriorActiveSurfaces.fogTextureCoords != nullptr, textured);
      // Vertex 1 is (4, 0, 0): 6 to the box, then 4 along the fog plane x.
      const F32 expected = mState->getFogAmount(6.0f + 4.0f, -1.0f);
      EXPECT_FLOAT_EQ(mInterior->vertices[1].spare, textured ? -1.0f : expected);
      ScratchArena::setFillLevel(mFillLevel);
   }
}
