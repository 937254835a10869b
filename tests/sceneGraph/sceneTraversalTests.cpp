// The traversal that fills a scene state: the walk outward from the camera's
// zone, object collection and culling (visible distance, frustum, terrain),
// visibility through rendered zones, transform portals three levels deep,
// and renderScene's preferences, first-frame fog switch, detail frame and
// light registration. GL is not loaded here: its entries are the stubs.
#include "sceneRenderTestObjects.h"

#include "core/resManager.h"
#include "dgl/dgl.h"
#include "sceneGraph/detailManager.h"
#include "testing/printCapture.h"
#include "ts/tsShapeInstance.h"

#include <gtest/gtest.h>

// Places objects in the server scene graph, runs a traversal over them and checks what was
// prepared and drawn. traverse() finds the camera's zone, builds the state tree from it and draws
// the tree; tests that need another start or type mask call buildSceneTree themselves, and the
// RenderSceneTest cases go through renderScene. Results are read from the counters the objects
// keep, from mLog, which the boxes write through a pointer, and from mState. The fixture owns
// mState and keeps it after the traversal for inspection, so it must be deleted before another
// state takes its place.
class TraversalTest : public ZoneTextureTest
{
protected:
   // Builds and draws the scene tree for a camera at the point looking +y.
   void traverse(const Point3F &camera)
   {
      delete mState;
      mState = makeForwardState(gServerSceneGraph, camera);
      SceneObject *manager;
      U32 zone;
      gServerSceneGraph->findZone(camera, manager, zone);
      // Every type bit is set in the last argument, so no object is left out for its type.
      gServerSceneGraph->buildSceneTree(mState, manager, zone, 1, 0xFFFFFFFF);
      gServerSceneGraph->renderStateTree(mState);
   }

   // Places a terrain block (flat ground at z = 0) as the current terrain.
   void placeTerrain()
   {
      mTerrain.setSquareSize(8);
      mTerrain.setTransform(MatrixF());
      gServerSceneGraph->insertObject(&mTerrain);
   }

   // gtest does not call this: a test that placed the terrain calls it at its end. mTerrain is a
   // fixture member and outlives TearDown, so it has to be out of the graph before the graph goes.
   void TearDownTerrain()
   {
      if (mTerrain.getSceneGraph())
         gServerSceneGraph->removeObject(&mTerrain);
   }

   // Runs after TearDown, and deletes the last state a test left; null is fine for a test that
   // built none.
   ~TraversalTest() override { delete mState; }

   SceneState *mState = nullptr;
   DrawLog mLog;
   TerrainBlock mTerrain;
};

TEST_F(TraversalTest, OnlyObjectsInTheViewAndWithinTheVisibleDistancePrepare)
{
   QuadBox inView(gServerSceneGraph, Box3F(-1, 19, -1, 1, 21, 1), "in view", &mLog);
   // Straight ahead, so only distance rules it out: its near face at y = 599 lies past the visible
   // distance of 500.
   QuadBox beyond(gServerSceneGraph, Box3F(-1, 599, -1, 1, 601, 1), "beyond", &mLog);
   QuadBox behind(gServerSceneGraph, Box3F(-1, -21, -1, 1, -19, 1), "behind", &mLog);
   // The frustum is as wide to each side as it is deep (0.1 at near 0.1), so at y = 21 it reaches
   // x = 21, well short of 60.
   QuadBox aside(gServerSceneGraph, Box3F(60, 19, -1, 62, 21, 1), "aside", &mLog);
   // Placed where the camera sees it; only its type bit 2, against the mask 1 passed below, keeps
   // it out.
   QuadBox otherType(gServerSceneGraph, Box3F(-1, 29, -1, 1, 31, 1), "other type", &mLog, 2);

   delete mState;
   mState = makeForwardState(gServerSceneGraph, Point3F(0, 0, 0));
   gServerSceneGraph->buildSceneTree(mState, gServerSceneRoot, 0, 1, 1);
   gServerSceneGraph->renderStateTree(mState);

   EXPECT_EQ(inView.prepared, 1u);
   // An object collected from the zones is prepared with no particular zone and without leave to
   // modify zone states.
   EXPECT_EQ(inView.lastZone, 0xFFFFFFFFu);
   EXPECT_FALSE(inView.lastModify);
   EXPECT_EQ(beyond.prepared, 0u);
   EXPECT_EQ(behind.prepared, 0u);
   EXPECT_EQ(aside.prepared, 0u);
   EXPECT_EQ(otherType.prepared, 0u);
   EXPECT_EQ(mLog, DrawLog{"in view"});
   EXPECT_TRUE(mState->getZoneState(0).render);
}

TEST_F(TraversalTest, AnObjectOutsideEveryRenderedZoneIsInvisibleEvenWithGlobalBounds)
{
   TestInterior interior(2);
   // Two slices along x, -10 to 0 and 0 to 10. The box inside spans x = -8 to -6 and so lies in
   // the first zone alone.
   interior.place(gServerSceneGraph, Box3F(-10, 10, -10, 10, 30, 10));
   QuadBox inside(gServerSceneGraph, Box3F(-8, 15, -1, -6, 17, 1), "inside", &mLog);
   ASSERT_EQ(zonesOf(&inside), std::vector<U32>{interior.getZoneRangeStart()});
   inside.enableGlobalBounds();

   delete mState;
   mState = makeForwardState(gServerSceneGraph, Point3F(0, 0, 0));
   // Prepares the root alone, without a walk, so the interior's zones stay unrendered.
   gServerSceneRoot->prepRenderImage(mState, 1, 0, true);   // zone 0 seen
   EXPECT_FALSE(mState->isObjectVisible(&inside));
   ZoneState &zone = mState->getZoneState(interior.getZoneRangeStart());
   // Assigns through the reference, giving the interior's first zone the whole state of zone 0,
   // render flag included. Nothing about the box changes, so the zone alone decides its
   // visibility.
   zone = mState->getZoneState(0);
   EXPECT_TRUE(mState->isObjectVisible(&inside));
}

TEST_F(TraversalTest, MirrorsDrawThreeLevelsDeepAndNoFourth)
{
   struct Case
   {
      bool flip;
      std::vector<bool> flips;   ///< flipCull of the child states, outermost first
   } cases[] = {{false, {false, false, false}}, {true, {true, false, true}}};
   for (const Case &c : cases)
   {
      mLog.clear();
      TestMirror mirror(gServerSceneGraph, Box3F(-2, 20, -2, 2, 21, 2), "mirror", &mLog);
      mirror.flip = c.flip;
      traverse(Point3F(0, 0, 0));

      // The mirror is prepared in the top state and in three nested ones. In the fourth it still
      // hands in its image and portal, but no further state opens, hence four draws and three
      // opens and closes.
      EXPECT_EQ(mirror.depths, (std::vector<U32>{1, 2, 3, 4}));
      std::vector<bool> flips;
      // Follows the only child of each state down to the deepest, which has none.
      for (SceneState *state = mState; !state->getChildStates().empty(); state = state->getChildStates()[0])
      {
         ASSERT_EQ(state->getChildStates().size(), 1u);
         flips.push_back(state->getChildStates()[0]->isFlipCull());
         EXPECT_EQ(state->getChildStates()[0]->getPortalOwner(), &mirror);
      }
      // Each flipping portal inverts its parent's setting: from an unflipped top state the
      // children read true, false, true.
      EXPECT_EQ(flips, c.flips);
      EXPECT_EQ(mLog, (DrawLog{"mirror", "mirror", "mirror", "mirror"}));
      EXPECT_EQ(mirror.opened, 3u);
      EXPECT_EQ(mirror.closed, 3u);
      delete mState;
      // Nulled because the next case's traverse() deletes mState again.
      mState = nullptr;
   }
}

TEST_F(TraversalTest, TerrainHidesSmallObjectsBelowItButNeverLargeOnes)
{
   placeTerrain();
   const Point3F camera(100, 100, 10);
   struct Case
   {
      // An object escapes the terrain test by size only when both extents pass 85: 100 by 4 is
      // still hidden, 100 by 90 is not.
      const char *name;
      Box3F box;
      bool occluded;
   } cases[] = {
      {"small, under the ground", Box3F(98, 140, -20, 102, 144, -10), true},
      {"small, above the ground", Box3F(98, 140, 1, 102, 144, 3), false},
      {"wide in x only", Box3F(50, 140, -20, 150, 144, -10), true},
      {"above 85 in x and y", Box3F(50, 140, -20, 150, 230, -10), false},
   };
   for (const Case &c : cases)
   {
      QuadBox object(gServerSceneGraph, c.box, c.name, &mLog);
      EXPECT_EQ(gServerSceneGraph->isOccludedByTerrain(&mTerrain, &object, camera), c.occluded) << c.name;
      // A camera under the ground sees past it.
      EXPECT_FALSE(gServerSceneGraph->isOccludedByTerrain(&mTerrain, &object, Point3F(100, 100, -30))) << c.name;
   }

   // The traversal skips the hidden one without asking it.
   QuadBox hidden(gServerSceneGraph, Box3F(98, 140, -20, 102, 144, -10), "hidden", &mLog);
   QuadBox large(gServerSceneGraph, Box3F(50, 140, -20, 150, 230, -10), "large", &mLog);
   // Both boxes are within the frustum, so only terrain can hide one: 40 ahead the view reaches 30
   // below the camera, and the hidden box's top is 20 below.
   traverse(camera);
   EXPECT_EQ(hidden.prepared, 0u);
   EXPECT_EQ(large.prepared, 1u);
   TearDownTerrain();
}

TEST_F(TraversalTest, WalkingOutwardFromAManagerInNoZoneStopsAfterTheError)
{
   // Marks both its zones as rendered with the base view, wherever the camera is, so objects in
   // them can be collected before the walk goes outward.
   class OpenInterior : public TestInterior
   {
   public:
      bool prepRenderImage(SceneState *state, U32, U32, bool) override
      {
         for (U32 i = 0; i < 2; i++)
            state->getZoneState(getZoneRangeStart() + i) = state->getBaseZoneState();
         for (U32 i = 0; i < 2; i++)
            state->getZoneState(getZoneRangeStart() + i).render = true;
         return true;
      }
   } interior;
   interior.place(gServerSceneGraph, Box3F(-10, 10, -10, 10, 30, 10));
   QuadBox inside(gServerSceneGraph, Box3F(-2, 18, -1, -1, 20, 1), "inside", &mLog);
   // The root's zone was the one around the interior. It goes only after both objects are
   // inserted, leaving the interior in no zone while the box keeps its place in the interior's.
   gServerSceneGraph->removeObject(gServerSceneRoot);
   ASSERT_EQ(interior.getCurrentZoneCount(), 0u);

   PrintCapture capture;
   delete mState;
   mState = makeForwardState(gServerSceneGraph, Point3F(0, 12, 0));
   // The start is passed outright rather than looked up with findZone, since the root is out of
   // the graph.
   gServerSceneGraph->buildSceneTree(mState, &interior, interior.getZoneRangeStart(), 1, 0xFFFFFFFF);
   EXPECT_EQ(capture.errorCount(), 1u);
   EXPECT_TRUE(capture.hasError("Error, must have one and only one zone to be a traversal root.   has 0"));
   // The error ends the walk, not the traversal: what the interior's zones held is still prepared.
   EXPECT_EQ(inside.prepared, 1u);
   // Back in before the interior and the box leave the graph at the end of the scope.
   gServerSceneGraph->insertObject(gServerSceneRoot);
}

//----------------------------------------------------------------------------
// renderScene, with the 2D drawing state's frustum and viewport and GL's
// (stub) modelview, which reads as the identity: a camera at the origin
// looking along +y.

class RenderSceneTest : public TraversalTest
{
protected:
   void SetUp() override
   {
      TraversalTest::SetUp();
      dgl::SetViewport(RectI(0, 0, 800, 600));
      dgl::SetFrustum(-0.1, 0.1, -0.075, 0.075, 0.1, 500.0);
      // The first-frame switch outlives a test, so it is rearmed here and no test depends on which
      // ran before it.
      SceneGraph::restartFirstFog();
   }
};

TEST_F(RenderSceneTest, TheVisibleDistanceFactorIsClampedIntoHalfToOne)
{
   struct Case
   {
      const char *set;
      const char *reads;
   } cases[] = {{"2", "1"}, {"0.1", "0.5"}, {"0.75", "0.75"}, {"", "1"}};
   for (const Case &c : cases)
   {
      Con::setVariableString("$pref::visibleDistanceMod", c.set);
      gServerSceneGraph->renderScene();
      // renderScene writes the clamped factor back to the preference, so the variable itself shows
      // the result: 0.1 becomes 0.5.
      EXPECT_STREQ(Con::getVariableString("$pref::visibleDistanceMod"), c.reads) << c.set;
   }
}

TEST_F(RenderSceneTest, TheFirstFogSwitchIsSetForTheFirstFrameOnly)
{
   Con::setVariableBool("$pref::TS::skipFirstFog", true);
   std::vector<bool> frames;
   for (U32 i = 0; i < 3; i++)
   {
      gServerSceneGraph->renderScene();
      frames.push_back(TSShapeInstance::smSkipFirstFog);
   }
   // The preference stays on throughout; the switch still drops after one frame.
   EXPECT_EQ(frames, (std::vector<bool>{true, false, false}));

   SceneGraph::restartFirstFog();
   Con::setVariableBool("$pref::TS::skipFirstFog", false);
   gServerSceneGraph->renderScene();
   EXPECT_FALSE(TSShapeInstance::smSkipFirstFog);
}

TEST_F(RenderSceneTest, AFrameBuildsDrawsAndRegistersLightsOnce)
{
   QuadBox far(gServerSceneGraph, Box3F(-1, 399, -1, 1, 401, 1), "far", &mLog);
   QuadBox inView(gServerSceneGraph, Box3F(-1, 19, -1, 1, 21, 1), "in view", &mLog);
   DetailManager details;
   // Half of 500 leaves the box at 399 out of reach; at factor 1 the second frame takes it in.
   Con::setVariableFloat("$pref::visibleDistanceMod", 0.5f);   // sees to 250

   gServerSceneGraph->renderScene();
   EXPECT_EQ(mLog, DrawLog{"in view"});
   EXPECT_EQ(far.prepared, 0u);
   // The count runs on over frames, one registration for each, so it reads 2 after the second.
   EXPECT_EQ(gServerSceneGraph->getLightManager().getRegistrationCount(), 1u);
   EXPECT_EQ(details.getFrameNumber(), 1u);
   // The detail frame is closed again by the time renderScene returns.
   EXPECT_FALSE(details.isInFrame());
   EXPECT_TRUE(gServerSceneGraph->getLastCameraPosition().isNearlyZero());

   Con::setVariableFloat("$pref::visibleDistanceMod", 1.0f);
   gServerSceneGraph->renderScene();
   EXPECT_EQ(far.prepared, 1u);
   EXPECT_EQ(gServerSceneGraph->getLightManager().getRegistrationCount(), 2u);
}

TEST_F(RenderSceneTest, AViewWithoutAreaDrawsNothing)
{
   QuadBox inView(gServerSceneGraph, Box3F(-1, 19, -1, 1, 21, 1), "in view", &mLog);
   // Zero width replaces the viewport from SetUp; the box would otherwise be in view.
   dgl::SetViewport(RectI(0, 0, 0, 600));
   gServerSceneGraph->renderScene();
   // Zero here shows that the frame stops before preparation, not just before drawing.
   EXPECT_EQ(inView.prepared, 0u);
   EXPECT_TRUE(mLog.empty());
}
