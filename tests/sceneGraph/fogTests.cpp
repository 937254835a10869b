// Fog of a view: distance haze, fog bands above and below the camera, the
// band walk, fog culling of boxes, and the fog texture built from them.
#include "sceneGraphTestObjects.h"
#include "core/resManager.h"
#include "dgl/gBitmap.h"
#include "sceneGraph/sceneState.h"
#include "testing/memoryTerrain.h"
#include "testing/printCapture.h"
#include "testing/tempDirectory.h"

#include <gtest/gtest.h>
#include <cmath>
#include <memory>
#include <unistd.h>

namespace
{
   // The caller owns the state returned. visibleDistance is passed twice, as the far plane and as
   // the distance where haze is full, and the haze colour is a grey of 128, which the texture
   // tests look for in the texels.
   SceneState *makeState(const Point3F &camera, F32 fogDistance, F32 visibleDistance, U32 numVolumes = 0,
                         const FogVolume *volumes = nullptr, F32 factor = 1.0f)
   {
      return new SceneState(nullptr, 1, -1, 1, -0.75, 0.75, 0.1, visibleDistance, RectI(0, 0, 800, 600), camera,
                            MatrixF(), fogDistance, visibleDistance, ColorF(128, 128, 128, 1), numVolumes, volumes,
                            TextureRef(), factor);
   }

   // By default the fog is full after 100 units. Its red sets it apart from the grey haze.
   FogVolume volume(F32 minHeight, F32 maxHeight, F32 visibleDistance = 100, F32 percentage = 1)
   {
      return FogVolume{visibleDistance, minHeight, maxHeight, percentage, ColorF(1, 0, 0, 1)};
   }
}

TEST(SceneStateFog, HazeRisesFromTheFogDistanceToTheVisibleDistance)
{
   std::unique_ptr<SceneState> state(makeState(Point3F(0, 0, 0), 250, 500));
   // The scale is one over the stretch in which haze builds up, here 500 - 250.
   EXPECT_FLOAT_EQ(state->getFogScale(), 1.0f / 250);
   // Haze follows a curve, not a straight line: 375 is halfway, and 1 - (1 - 0.5)² gives 0.75. It
   // is 0 up to the fog distance and stays at 1 past the visible distance.
   struct
   {
      F32 distance, haze;
   } cases[] = {{0, 0}, {250, 0}, {375, 0.75f}, {500, 1}, {501, 1}};
   for (auto c : cases)
      EXPECT_FLOAT_EQ(state->getHaze(c.distance), c.haze) << c.distance;

   std::unique_ptr<SceneState> equal(makeState(Point3F(0, 0, 0), 300, 300));
   // Equal distances leave a stretch of zero, and the scale takes a fixed large value instead of
   // dividing by it.
   EXPECT_FLOAT_EQ(equal->getFogScale(), 1000.0f);
}

TEST(SceneStateFog, BandsAboveAndBelowTheCamera)
{
   FogVolume volumes[] = {volume(0, 10), volume(20, 30, 50, 0.5f), volume(40, 60)};
   // The camera at 25 stands inside the second volume. Going up it meets 5 units of fog to 30, a
   // clear gap of 10 and 20 units of fog to 60. Going down it meets 5 to 20, a gap of 10 and 10
   // more to the ground.
   std::unique_ptr<SceneState> state(makeState(Point3F(0, 0, 25), 250, 500, 3, volumes, 0.5f));
   const Vector<FogBand> &above = state->getFogBandsAbove();
   ASSERT_EQ(above.size(), 3u);
   EXPECT_TRUE(above[0].isFog);
   EXPECT_FLOAT_EQ(above[0].depth, 5);
   // Fog per unit is the state's factor over visible distance times percentage: 0.5 / (50 * 0.5) =
   // 0.02.
   EXPECT_FLOAT_EQ(above[0].factor, 0.5f / (50 * 0.5f));
   EXPECT_FALSE(above[1].isFog);
   EXPECT_FLOAT_EQ(above[1].depth, 10);
   EXPECT_FLOAT_EQ(above[2].depth, 20);
   const Vector<FogBand> &below = state->getFogBandsBelow();
   ASSERT_EQ(below.size(), 3u);
   EXPECT_FLOAT_EQ(below[0].depth, 5);
   EXPECT_FALSE(below[1].isFog);
   EXPECT_FLOAT_EQ(below[1].depth, 10);
   EXPECT_FLOAT_EQ(below[2].depth, 10);

   // A camera exactly at a volume's top gets no band above from it.
   std::unique_ptr<SceneState> atTop(makeState(Point3F(0, 0, 10), 250, 500, 1, volumes));
   EXPECT_TRUE(atTop->getFogBandsAbove().empty());
   // Just the first volume is passed in, and its whole height of 10 lies below the camera.
   ASSERT_EQ(atTop->getFogBandsBelow().size(), 1u);
   EXPECT_FLOAT_EQ(atTop->getFogBandsBelow()[0].depth, 10);
}

TEST(SceneStateFog, TheBandWalkAddsTheFogOfTheLengthInsideEachBand)
{
   FogVolume volumes[] = {volume(0, 100)};   // factor 0.01 per unit
   std::unique_ptr<SceneState> state(makeState(Point3F(0, 0, 50), 250, 500, 1, volumes));
   // For a line of 200 that rises 100, the band covers 50 of the 100 in height, so half the
   // length, 100 units, lies in fog: 100 * 0.01 = 1. The line of 40 stays inside the band and gets
   // 40 * 0.01 = 0.4.
   struct
   {
      F32 distance, dz, fog;
   } cases[] = {
      {20, 0, 0.2f},      // level: all of it inside the band
      {200, 100, 1.0f},   // half the line inside the 50 units above
      {200, -100, 1.0f},  // the same below
      {40, 20, 0.4f},     // ending inside the band
   };
   for (auto c : cases)
      EXPECT_NEAR(state->getHeightFog(c.distance, c.dz), c.fog, 1e-5f) << c.distance << " " << c.dz;

   // The caller supplies the array, sized for the largest number of bands, and the count tells how
   // much of it was filled.
   SceneState::BandFog bands[SceneState::MaxFogBands];
   U32 count = 0;
   state->getFogBands(200, 100, bands, count);
   ASSERT_EQ(count, 1u);
   EXPECT_NEAR(bands[0].amount, 1.0f, 1e-5f);
   EXPECT_FLOAT_EQ(bands[0].color.red, 1.0f);

   EXPECT_FLOAT_EQ(state->getFogAmount(400, 100), 1.0f);   // haze plus bands, capped
   EXPECT_FLOAT_EQ(state->getFogAmount(600, 0), 1.0f);
   // At 20 units there is no haze yet, so the whole 0.2 comes from the band.
   EXPECT_NEAR(state->getFogAmount(20, 0), 0.2f, 1e-5f);
}

TEST(SceneStateFog, BoxesBehindThickFogAreCulled)
{
   std::unique_ptr<SceneState> clear(makeState(Point3F(0, 0, 0), 250, 500));
   // The arguments are the distance and then the box's top and bottom as world heights. These
   // three boxes lie above, below and across the camera's height, all short of the fog distance.
   EXPECT_TRUE(clear->isBoxFogVisible(100, 10, 5));
   EXPECT_TRUE(clear->isBoxFogVisible(100, -5, -10));
   EXPECT_TRUE(clear->isBoxFogVisible(100, 5, -5));

   // Dense fog from 0 to 100 (full at 10 units), camera inside it.
   FogVolume dense[] = {volume(0, 100, 10)};
   std::unique_ptr<SceneState> state(makeState(Point3F(0, 0, 50), 250, 500, 1, dense));
   // This fog adds 0.1 per unit. A box 5 units away is half hidden and stays visible, while one at
   // 100 units is far past full fog.
   EXPECT_TRUE(state->isBoxFogVisible(5, 55, 45));
   EXPECT_FALSE(state->isBoxFogVisible(100, 55, 45));
   EXPECT_FALSE(state->isBoxFogVisible(100, 90, 80));   // above, inside the fog
   EXPECT_TRUE(state->isBoxFogVisible(2, 52, 51));
}

TEST_F(ZoneTest, FogValuesThatWouldDivideByZeroAreRefused)
{
   PrintCapture capture;
   FogVolume volumes[] = {volume(0, 100), volume(10, 10), volume(0, 50, 0), volume(0, NAN), volume(200, 300),
                          volume(400, 500)};
   gServerSceneGraph->setFogVolumes(6, volumes);
   // Five given past the first three are cut first; then the bad ones go.
   EXPECT_EQ(gServerSceneGraph->getNumFogVolumes(), 1u);
   EXPECT_TRUE(capture.has("SceneGraph::setFogVolumes - refusing fog volume 1"));
   EXPECT_TRUE(capture.has("SceneGraph::setFogVolumes - refusing fog volume 2"));

   gServerSceneGraph->setVisibleDistance(0);
   gServerSceneGraph->setVisibleDistance(INFINITY);
   gServerSceneGraph->setFogDistance(NAN);
   // Refused values change nothing: both distances keep what they had before the calls.
   EXPECT_FLOAT_EQ(gServerSceneGraph->getVisibleDistance(), 500);
   EXPECT_FLOAT_EQ(gServerSceneGraph->getFogDistance(), 250);
   EXPECT_TRUE(capture.has("SceneGraph::setVisibleDistance - refusing visible distance 0"));
}

TEST_F(ZoneTest, SetFogVolumesKeepsTheFirstThree)
{
   FogVolume volumes[] = {volume(0, 10), volume(20, 30), volume(40, 50), volume(60, 70), volume(80, 90)};
   gServerSceneGraph->setFogVolumes(5, volumes);
   ASSERT_EQ(gServerSceneGraph->getNumFogVolumes(), 3u);
   // Shows that the volumes kept are the leading ones, in the order given.
   EXPECT_FLOAT_EQ(gServerSceneGraph->getFogVolumes()[2].minHeight, 40);
   // Every value a state answers from them is finite.
   std::unique_ptr<SceneState> state(makeState(Point3F(0, 0, 25), 250, 500, 3, gServerSceneGraph->getFogVolumes()));
   // The camera is inside the middle volume. The zeros matter most here: a level line and a line
   // without length are where a division could go wrong.
   for (F32 dz : {-100.0f, -5.0f, 0.0f, 5.0f, 100.0f})
      for (F32 d : {0.0f, 1.0f, 300.0f, 1000.0f})
      {
         F32 fog = state->getFogAmount(d, dz);
         // Written as two comparisons because both are false for NaN, which therefore fails the
         // check too.
         EXPECT_TRUE(fog >= 0.0f && fog <= 1.0f) << d << " " << dz;
      }
}

class FogTextureTest : public ZoneTextureTest
{
protected:
   // Texels take four bytes and are stored row by row, with alpha at offset 3. The pointer leads
   // into the bitmap of the graph's current fog texture.
   static const U8 *texel(SceneGraph *graph, U32 x, U32 y)
   {
      return graph->getFogTexture().getBitmap()->getBits() + 4 * (y * SceneGraph::FogTextureSize + x);
   }
};

TEST_F(FogTextureTest, ColumnsCarryTheHazeFromFarToNear)
{
   std::unique_ptr<SceneState> state(makeState(Point3F(0, 0, 10), 250, 500));
   // Without a terrain the texture is made but left cleared.
   gServerSceneGraph->buildFogTexture(state.get());
   ASSERT_FALSE(gServerSceneGraph->getFogTexture().isNull());
   EXPECT_EQ(texel(gServerSceneGraph, 0, 0)[3], 0);

   TerrainBlock terrain;
   terrain.setFile(addMemoryTerrain("terrains/fogRows.ter", terrainWithHeights(32, 64)));   // 1 unit: the rows use 5
   gServerSceneGraph->insertObject(&terrain);
   gServerSceneGraph->buildFogTexture(state.get());
   // The terrain's heights span 1 unit, but the range is widened to 5, giving 1 / 5. The base
   // stays at the lowest height, 32 in the file's units of 1/32.
   EXPECT_FLOAT_EQ(gServerSceneGraph->getFogInvHeightRange(), 0.2f);
   EXPECT_FLOAT_EQ(gServerSceneGraph->getFogHeightBase(), 1.0f);
   EXPECT_FLOAT_EQ(gServerSceneGraph->getFogInvVisibleDistance(), 1.0f / 500);
   // Column 0 is the far end. The values fit 64 columns over 500 units sampled at their centres:
   // column 31 lies about 254 units away, where haze is about 0.03, and times 255 that is cut to
   // 7. Column 32 is already nearer than the fog distance.
   struct
   {
      U32 column;
      U8 alpha;
   } cases[] = {{0, 254}, {31, 7}, {32, 0}, {63, 0}};
   // There are no fog volumes here, so height makes no difference and the rows are alike. The
   // colour is written even where alpha is 0.
   for (U32 row : {0u, 40u, 63u})
      for (auto c : cases)
      {
         const U8 *t = texel(gServerSceneGraph, c.column, row);
         EXPECT_EQ(t[3], c.alpha) << c.column << " " << row;
         EXPECT_EQ(t[0], 128);
         EXPECT_EQ(t[1], 128);
         EXPECT_EQ(t[2], 128);
      }
   // The terrain lives on the stack, so it has to leave the graph before it is destroyed.
   gServerSceneGraph->removeObject(&terrain);
}

TEST_F(FogTextureTest, SpecialFogLeavesRowsOfThreeBandsClearedAndDumpsOnlyOnRequest)
{
   TempDirectory directory;   // the working directory while it lives

   FogVolume volumes[] = {volume(10, 20), volume(30, 40), volume(50, 60)};
   gServerSceneGraph->setFogVolumes(3, volumes);
   TerrainBlock terrain;
   terrain.setFile(addMemoryTerrain("terrains/fogBands.ter", terrainWithHeights(0, 64 * 32)));   // one row per unit
   gServerSceneGraph->insertObject(&terrain);
   // With the camera at height 0, below every volume, a row's height decides how many bands the
   // line up to it crosses.
   std::unique_ptr<SceneState> state(
      makeState(Point3F(0, 0, 0), 250, 500, 3, gServerSceneGraph->getFogVolumes()));
   gServerSceneGraph->buildFogTextureSpecial(state.get());

   // Row 0 crosses no band: haze in the fog colour.
   EXPECT_EQ(texel(gServerSceneGraph, 0, 0)[3], 254);
   EXPECT_EQ(texel(gServerSceneGraph, 0, 0)[0], 128);
   // Row 15 crosses one red band: red mixed in.
   EXPECT_GT(texel(gServerSceneGraph, 40, 15)[3], 0);
   // Row 63 crosses three: left as the new bitmap was, cleared.
   for (U32 x = 0; x < SceneGraph::FogTextureSize; x++)
      EXPECT_EQ(texel(gServerSceneGraph, x, 63)[3], 0) << x;
   // The dump was not asked for yet, so the build must not have written a file.
   EXPECT_NE(access("fogTextureTest.png", F_OK), 0);

   Con::setVariableBool("$pref::SceneGraph::dumpFogTexture", true);
   gServerSceneGraph->buildFogTextureSpecial(state.get());
   EXPECT_EQ(access("fogTextureTest.png", F_OK), 0);
   // The request holds for one build: writing the file also clears the variable.
   EXPECT_FALSE(Con::getVariableBool("$pref::SceneGraph::dumpFogTexture"));

   gServerSceneGraph->removeObject(&terrain);
}
