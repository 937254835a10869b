// The sky's drawing as geometry: the box and radius from the visible
// distance, the cloud layers a material list gives, which faces, layers and
// bands a frame draws for the fog and the preferences, the cloud grid's
// corners and alphas and its scrolling. GL is not loaded here (its entries
// are stubs); what a person sees is in skyViewTests.
#include "skyTestSupport.h"

#include "sceneGraph/sceneState.h"
#include "testing/printCapture.h"

#include <cmath>

// Fixture for the sky's drawing tests. clientSky makes a server sky and returns its ghost, frame
// renders that ghost once without a window, and the tests then read the numbers the sky reports
// about the frame.
class SkyRenderTest : public SkyTest
{
protected:
   // The cloud layer limit and the distance modifier are globals that outlive a test. Resetting
   // them here also covers a test that an ASSERT ends early, before its own restoring lines.
   void TearDown() override
   {
      Sky::smNumCloudLayers = 3;
      Con::setVariableFloat("$pref::visibleDistanceMod", 1.0f);
      SkyTest::TearDown();
   }

   // The material list and the extra fields go to the server's sky as script field assignments, so
   // each field needs its closing semicolon. Returns null when the server sky could not be made,
   // which callers must check before drawing.
   GhostSky *clientSky(const std::string &list, const std::string &fields)
   {
      Sky *server = serverSky("materialList = \"" + list + "\"; " + fields);
      return server ? ghostOf(server) : nullptr;
   }

   // One frame of the sky for a camera at the point.
   static const Sky::FrameReport &frame(Sky *sky, const Point3F &camera)
   {
      MatrixF modelview;
      // The view has no rotation, so moving the world by the negated camera position is the whole
      // transform.
      modelview.setPosition(camera.times(-1.0f));
      const F32 visible = gClientSceneGraph->getVisibleDistance();
      // The frustum of 0.2 by 0.15 at near distance 0.1 has the 4:3 shape of the 800 x 600
      // viewport. The visible distance serves as the far plane, and the fog comes from the client
      // scene graph, so the frame sees what the ghost's fields put there.
      SceneState state(nullptr, gClientSceneGraph->getNextZoneIndex(), -0.1, 0.1, -0.075, 0.075, 0.1, visible,
                       RectI(0, 0, 800, 600), camera, modelview, gClientSceneGraph->getFogDistance(), visible,
                       gClientSceneGraph->getFogColor(), gClientSceneGraph->getNumFogVolumes(),
                       gClientSceneGraph->getFogVolumes(), TextureRef(), 1.0f);
      sky->renderObject(&state, nullptr);
      return sky->getFrameReport();
   }
};

TEST_F(SkyRenderTest, TheBoxFollowsTheVisibleDistance)
{
   struct Case
   {
      // The radius is 95% of the modified visible distance: 1000 x 1.0 x 0.95 = 950 and 1000 x 0.5
      // x 0.95 = 475.
      F32 modifier;
      F32 radius;
   } cases[] = {{1.0f, 950.0f}, {0.5f, 475.0f}};
   for (const Case &c : cases)
   {
      Con::setVariableFloat("$pref::visibleDistanceMod", c.modifier);
      GhostSky *sky = clientSky(plainList(6), "visibleDistance = 1000;");
      ASSERT_NE(sky, nullptr);
      frame(sky, Point3F(0, 0, 0));
      EXPECT_FLOAT_EQ(sky->getSkyRadius(), c.radius);
      // A cube of half size h has its corners at h times the root of 3, so this division puts the
      // box's corners exactly on the radius. For 950 the half size is about 548.5 and the band
      // ceiling about 387.8.
      EXPECT_FLOAT_EQ(sky->getBoxHalfSize(), c.radius / std::sqrt(3.0f));
      EXPECT_FLOAT_EQ(sky->getBandCeiling(), c.radius / std::sqrt(3.0f) / std::sqrt(2.0f));
      EXPECT_FLOAT_EQ(CloudLayer::smRadius, c.radius);
      sky->deleteObject();
   }
}

TEST_F(SkyRenderTest, CloudLayersComeFromTheEighthEntryOnAndStopAtThree)
{
   struct Case
   {
      // The first seven entries give no cloud, so the layers number entries - 7, held between 0
      // and 3: 8 entries give one, while 12 would give five and are cut to three with a warning.
      U32 entries;
      U32 layers;
      bool warned;
   } cases[] = {{7, 0, false}, {8, 1, false}, {10, 3, false}, {12, 3, true}};
   for (const Case &c : cases)
   {
      const std::string list = plainList(c.entries);
      // Must exist before the sky is made, since the warning is printed while the ghost takes in
      // its list.
      PrintCapture capture;
      GhostSky *sky = clientSky(list, "");
      ASSERT_NE(sky, nullptr) << c.entries;
      EXPECT_EQ(sky->getNumCloudLayers(), c.layers) << c.entries;
      EXPECT_EQ(capture.has("ignores the entries past the tenth"), c.warned) << c.entries;
      sky->deleteObject();
   }
}

TEST_F(SkyRenderTest, FacesDrawnFollowTheFogAndTheFields)
{
   struct Case
   {
      // A fog volume reads as visible distance, bottom and top. From height 0 there are 400 units
      // of fog overhead: a distance of 500 still lets the eye out at the top, while 300 does not,
      // so nothing of the sky is drawn.
      const char *fields;
      F32 cameraHeight;
      U32 faces;
      bool bands;
   } cases[] = {
      {"", 0, 5, true},
      {"useSkyTextures = false;", 0, 5, true},
      {"renderBottomTexture = true;", 0, 6, true},
      {"noRenderBans = true;", 0, 5, false},
      // Fog to the band ceiling with some sky left: the top face alone.
      {"visibleDistance = 1000; fogVolume1 = \"500 -10 400\";", 0, 1, true},
      // Fog too thick to see the sky: no face and no band.
      {"visibleDistance = 1000; fogVolume1 = \"300 -10 400\";", 0, 0, false},
      // Above the fog: the sides clipped at height 0, bands drawn low.
      {"visibleDistance = 1000; fogVolume1 = \"300 -10 400\";", 500, 5, true},
   };
   for (const Case &c : cases)
   {
      GhostSky *sky = clientSky(plainList(6), c.fields);
      ASSERT_NE(sky, nullptr) << c.fields;
      const Sky::FrameReport &report = frame(sky, Point3F(0, 0, c.cameraHeight));
      EXPECT_EQ(report.facesDrawn, c.faces) << c.fields;
      EXPECT_EQ(report.bandsDrawn, c.bands) << c.fields;
      sky->deleteObject();
   }
}

TEST_F(SkyRenderTest, FogBandHeightsAndAlphas)
{
   GhostSky *sky = clientSky(plainList(6), "visibleDistance = 1000; fogVolume1 = \"500 -10 400\";");
   ASSERT_NE(sky, nullptr);
   // The report is copied by value because the later frames of this test render the same sky
   // again.
   Sky::FrameReport report = frame(sky, Point3F(0, 0, 500));
   EXPECT_FLOAT_EQ(report.h0, 0.0f);
   EXPECT_FLOAT_EQ(report.h1, 60.0f);
   EXPECT_FLOAT_EQ(report.a1, 0.0f);

   // Inside: H = 500, q = 400, t = 300; h0 = min(z0, q s / t) = z0 and
   // a1 = 1 - t z0 / (q s).
   report = frame(sky, Point3F(0, 0, 0));
   // With s about 548.5, q s / t is 400 x 548.5 / 300 = 731, above the ceiling of 387.8, so h0
   // stops at z0. As z0 / s is 1 over the root of 2, a1 comes to 1 - 0.75 x 0.707 = 0.47.
   const F32 s = sky->getBoxHalfSize(), z0 = sky->getBandCeiling();
   EXPECT_FLOAT_EQ(report.h0, z0);
   EXPECT_FLOAT_EQ(report.h1, z0);
   EXPECT_FLOAT_EQ(report.a0, 1.0f);
   EXPECT_NEAR(report.a1, 1.0f - 300.0f * z0 / (400.0f * s), 1e-4f);

   // A lower ceiling: h0 = q s / t, a0 = h0 / z0.
   report = frame(sky, Point3F(0, 0, 300));
   // The eye is now 100 below the fog's top, so t is about 489.9, h0 about 112 and a0 about 0.29.
   // The fog ends below the ceiling, which leaves a1 at 0.
   const F32 q = 100.0f, t = std::sqrt(500.0f * 500.0f - q * q);
   EXPECT_NEAR(report.h0, q * s / t, 1e-3f);
   EXPECT_NEAR(report.a0, report.h0 / z0, 1e-5f);
   EXPECT_FLOAT_EQ(report.a1, 0.0f);
}

TEST_F(SkyRenderTest, ThePreferenceLimitsTheCloudLayersDrawn)
{
   struct Case
   {
      S32 preference;
      U32 drawn;
   } cases[] = {{3, 3}, {1, 1}, {0, 0}};
   GhostSky *sky = clientSky(plainList(10), "");
   ASSERT_NE(sky, nullptr);
   for (const Case &c : cases)
   {
      Sky::smNumCloudLayers = c.preference;
      EXPECT_EQ(frame(sky, Point3F(0, 0, 0)).cloudLayersDrawn, c.drawn) << c.preference;
   }
   // The limit goes back to 3 first, so that the zero below can only come from the clouds being
   // switched off. TearDown does not restore smCloudsOn, so the test has to do it itself.
   Sky::smNumCloudLayers = 3;
   Sky::smCloudsOn = false;
   EXPECT_EQ(frame(sky, Point3F(0, 0, 0)).cloudLayersDrawn, 0u);
   Sky::smCloudsOn = true;
}

TEST_F(SkyRenderTest, CloudCornersArePulledInAndAlphasFadeToTheHorizon)
{
   // calcPoints scales the three height fractions by this shared radius, so it is set first: 0.5,
   // 0.45 and 0.05 become 50 at the centre, 45 on the inner ring and 5 at the edge.
   CloudLayer::smRadius = 100.0f;
   CloudLayer layer;
   layer.setHeights(0.5f, 0.45f, 0.05f);
   layer.calcPoints();
   // Corner = 2 x (middle of its edge neighbours) - its inner diagonal.
   const U32 corners[4][3] = {{0, 1, 5}, {4, 3, 9}, {20, 15, 21}, {24, 19, 23}};
   const U32 inner[4] = {6, 8, 16, 18};
   for (U32 k = 0; k < 4; k++)
   {
      const Point3F &a = layer.getPoint(corners[k][1]), &b = layer.getPoint(corners[k][2]);
      const Point3F &p = layer.getPoint(inner[k]);
      EXPECT_FLOAT_EQ(layer.getPoint(corners[k][0]).x, a.x + b.x - p.x);
      EXPECT_FLOAT_EQ(layer.getPoint(corners[k][0]).z, a.z + b.z - p.z);
   }
   EXPECT_FLOAT_EQ(layer.getPoint(12).z, 50.0f);
   EXPECT_FLOAT_EQ(layer.getPoint(7).z, 45.0f);
   EXPECT_FLOAT_EQ(layer.getPoint(2).z, 5.0f);

   // Alpha is 1.3 less the distance from the centre in radii. Above 0.8 it becomes 1 and below 0.4
   // it becomes 0, so point 6, at 0.707 radii, keeps about 0.593.
   struct Case
   {
      U32 point;
      F32 alpha;
   } cases[] = {
      {12, 1.0f},                            // 1.3 above 0.8
      {7, 0.8f},                             // half the radius out
      {6, 1.3f - std::sqrt(0.5f)},           // the inner diagonal
      {2, 0.0f},                             // 0.3 below 0.4
      {0, 0.0f},                             // a corner
   };
   for (const Case &c : cases)
      EXPECT_NEAR(layer.getAlpha(c.point), c.alpha, 1e-5f) << c.point;
}

TEST_F(SkyRenderTest, TextureOffsetsStayWithinOneAnyWayTheWindBlows)
{
   struct Case
   {
      Point2F speed;
   } cases[] = {{Point2F(0.0003f, 0.0001f)}, {Point2F(-0.37f, 0.9f)}, {Point2F(-2.5f, -0.0002f)}};
   for (const Case &c : cases)
   {
      CloudLayer layer;
      layer.setSpeed(c.speed);
      // Many steps let the drift build up, so an offset that was not wrapped back would leave the
      // range. A negative offset is allowed, as only its size is bounded.
      for (int i = 0; i < 2000; i++)
      {
         layer.updateCoords(37.5f);
         ASSERT_LT(std::fabs(layer.getOffset().x), 1.0f);
         ASSERT_LT(std::fabs(layer.getOffset().y), 1.0f);
      }
      // Point 6 lies one cell in from both edges, so its resting coordinate is (1, 1). The offset
      // is added along x but subtracted along y.
      EXPECT_FLOAT_EQ(layer.getTexCoord(6).x, 1.0f + layer.getOffset().x);
      EXPECT_FLOAT_EQ(layer.getTexCoord(6).y, 1.0f - layer.getOffset().y);
   }
}

TEST_F(SkyRenderTest, CloudCellsClipAgainstAPlaneWithEveryAttributeInterpolated)
{
   // The cell stands upright from z = -1 to z = 1. The array has MaxClipPoints entries, more than
   // the four used, because clipping works in place and a cut can add a vertex.
   CloudLayer::ClipVertex cell[CloudLayer::MaxClipPoints] = {
      {Point3F(-1, 0, -1), Point2F(0, 0), 0.0f, 1.0f},
      {Point3F(1, 0, -1), Point2F(1, 0), 0.0f, 1.0f},
      {Point3F(1, 0, 1), Point2F(1, 1), 1.0f, 0.0f},
      {Point3F(-1, 0, 1), Point2F(0, 1), 1.0f, 0.0f},
   };
   U32 count = 4;
   // The side with z >= 0 is kept. The two lower corners are replaced by cuts halfway up the
   // edges, where every attribute is 0.5, so the count stays at four.
   CloudLayer::clipToPlane(cell, count, Plane3F(0, 0, 1, 0));
   ASSERT_EQ(count, 4u);
   for (U32 i = 0; i < count; i++)
   {
      EXPECT_GE(cell[i].point.z, 0.0f);
      EXPECT_FLOAT_EQ(cell[i].texCoord.y, 0.5f + cell[i].point.z * 0.5f);
      EXPECT_FLOAT_EQ(cell[i].alpha, 0.5f + cell[i].point.z * 0.5f);
      EXPECT_FLOAT_EQ(cell[i].stormAlpha, 0.5f - cell[i].point.z * 0.5f);
   }
   // This plane keeps only z <= -2, which no remaining vertex reaches, so the cell vanishes and
   // the count falls to zero.
   CloudLayer::clipToPlane(cell, count, Plane3F(0, 0, -1, -2));
   EXPECT_EQ(count, 0u);
}

TEST_F(SkyRenderTest, AShowStormSweepsEachLayerInTurnAndFadesItIn)
{
   GhostSky *sky = clientSky(plainList(9), "windVelocity = \"1 0 0\";");
   ASSERT_NE(sky, nullptr);
   // clientSky hands back only the ghost, so the server's sky is looked up by name: the storm is
   // started there and reaches the ghost through replicate.
   Sky *server = dynamic_cast<Sky *>(Sim::findObject("Sky"));
   ASSERT_NE(server, nullptr);
   frame(sky, Point3F(0, 0, 0));
   method(server, "stormClouds", {"1", "2"});
   replicate(server, sky, Sky::StormCloudsMask);
   ASSERT_TRUE(CloudLayer::smStormActive);
   EXPECT_EQ(CloudLayer::smStormLayer, 0);
   // The front starts 2R upwind of the layer's speed and comes back.
   EXPECT_FLOAT_EQ(sky->getCloudLayer(0).getStormPosition().x, 2.0f * sky->getSkyRadius());
   EXPECT_LT(sky->getCloudLayer(0).getStormVelocity().x, 0.0f);
   // The limit of 400 steps of 32 ms, 12.8 s of simulated time, keeps a storm that never finishes
   // from hanging the test.
   for (int i = 0; i < 400 && CloudLayer::smStormActive; i++)
   {
      Sim::advanceTime(32);
      frame(sky, Point3F(0, 0, 0));
   }
   EXPECT_FALSE(CloudLayer::smStormActive);
   // Nine entries give two layers, 0 and 1, so the index ends one past the last layer once both
   // have been swept.
   EXPECT_EQ(CloudLayer::smStormLayer, 2);
   for (U32 i = 0; i < CloudLayer::Points; i++)
      EXPECT_FLOAT_EQ(sky->getCloudLayer(0).getStormAlpha(i), 1.0f);
}
