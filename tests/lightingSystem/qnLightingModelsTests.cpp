/*
 * Checks the lighting models by driving them directly, with no scene. The models are shared
 * objects fetched by index, so a test binds a light with setLight, asks its questions, and calls
 * resetLight before the next light or test uses the model. Static texel lighting adds
 * prepareStaticLighting between the binding and lightPoint. The same fixture also covers model
 * lookup by name, the squared distance to a segment, and the printed statistics, which live in one
 * global that its test clears before and after use.
 */
#include "lightingTestSupport.h"

#include "lightingSystem/qnLightingModels.h"
#include "lightingSystem/qnLightingStats.h"
#include "testing/printCapture.h"

#include <cmath>
#include <string>

namespace
{
   // The order is the registration order: entry i must name the model at index i. The tests below
   // rely on the positions, taking 0 as the stock model and 1 as the advanced one, so a new model
   // must not shift these.
   const char *const ModelNames[6] = {
      "QN - Original Stock (Lumagrid)",       "QN - Original Advanced (Lumagrid)",
      "QN - Inverse Square (Lumagrid)",       "QN - Inverse Square Fast Falloff (Lumagrid)",
      "QN - Near Linear (Lumagrid)",          "QN - Near Linear Fast Falloff (Lumagrid)",
   };

   qnLightingModel *model(U32 index)
   {
      return qnLightingModel::getModel(index);
   }
}

class LightingModelTest : public LightingTest
{
};

// The index reaches the script functions as text. The valid range is 0 to 5; the first index past
// the end, a negative one and a far one all give an empty string.
TEST_F(LightingModelTest, ScriptsCountSixModelsAndNameEachInRegistrationOrder)
{
   EXPECT_EQ(call({"qnLightingModelCount"}), "6");
   for (U32 i = 0; i < 6; i++)
      EXPECT_EQ(call({"qnLightingModelName", std::to_string(i).c_str()}), ModelNames[i]);
   for (const char *outside : {"6", "-1", "100"})
      EXPECT_EQ(call({"qnLightingModelName", outside}), "") << outside;
}

// The lookup is case-sensitive and takes no partial names, so part of a name or its lower-case
// form falls back to model 0, as null and the empty string do. The result is therefore never null
// here, and a misspelt name shows up only as stock lighting.
TEST_F(LightingModelTest, FindTakesTheExactFullNameAndElseTheStockModel)
{
   for (U32 i = 0; i < 6; i++)
      EXPECT_EQ(qnLightingModel::find(ModelNames[i]), model(i));
   for (const char *name : {(const char *)nullptr, "", "Original Advanced", "qn - original advanced (lumagrid)"})
      EXPECT_EQ(qnLightingModel::find(name), model(0)) << (name ? name : "null");
}

TEST_F(LightingModelTest, EachModelDerivesItsAttenuationFromTheRadius)
{
   // Each entry holds the constant, linear and quadratic terms in x, y and z for radius 10. The
   // stock 0.01 is 1 / 10^2, for example, so the sum reaches 1 exactly at the radius, while the
   // models with a constant of 1 start from 1 at the light itself.
   const Point3F expected[6] = {Point3F(0, 0, 0.01f), Point3F(0, 0.6f, 0), Point3F(1, 0, 0.01f),
                                Point3F(1, 0, 0.1f),  Point3F(1, 0.1f, 0), Point3F(1, 1.0f, 0)};
   for (U32 i = 0; i < 6; i++)
   {
      qnLightRecord light = pointLight(Point3F(0, 0, 0), ColorF(1, 1, 1), 10.0f);
      model(i)->setLight(&light);
      // The terms are copied out while the light is still bound, so the comparisons after
      // resetLight still use this light's values.
      const Point3F terms = model(i)->getAttenuation();
      model(i)->resetLight();
      EXPECT_NEAR(terms.x, expected[i].x, 1e-6f) << ModelNames[i];
      EXPECT_NEAR(terms.y, expected[i].y, 1e-6f) << ModelNames[i];
      EXPECT_NEAR(terms.z, expected[i].z, 1e-6f) << ModelNames[i];

      // No radius, no fall-off terms.
      light.radius = 0.0f;
      // The light is bound again after its radius changed, so the model works from the new value.
      // The constant term is left unchecked, because only the linear and quadratic terms must
      // vanish for every model.
      model(i)->setLight(&light);
      const Point3F none = model(i)->getAttenuation();
      model(i)->resetLight();
      EXPECT_EQ(none.y, 0.0f);
      EXPECT_EQ(none.z, 0.0f);
   }
}

TEST_F(LightingModelTest, ScoreAttenuationIsTheInverseOfTheTermsAtTheDistance)
{
   // d = 5 from a light of radius 10: c + l d + q d^2.
   const F32 expected[6] = {1.0f / 0.25f, 1.0f / 3.0f, 1.0f / 1.25f, 1.0f / 3.5f, 1.0f / 1.5f, 1.0f / 6.0f};
   // The point (3, 4, 0) is 5 away. For the stock model 0.01 x 25 = 0.25, which inverts to 4, so a
   // score may exceed 1 inside the radius; for the last model 1 + 1 x 5 = 6 gives 1/6.
   for (U32 i = 0; i < 6; i++)
   {
      qnLightRecord light = pointLight(Point3F(0, 0, 0), ColorF(1, 1, 1), 10.0f);
      model(i)->setLight(&light);
      EXPECT_NEAR(model(i)->getScoreAttenuation(&light, Point3F(3, 4, 0)), expected[i], 1e-5f) << ModelNames[i];
      model(i)->resetLight();
   }
}

// Distance plays no part for a directional light: the score is a fixed 0.5 and the range a fixed
// million in every model. The box's nearest corner lies about 1.73 million from the origin, beyond
// that range, and must still count as lit.
TEST_F(LightingModelTest, ADirectionalLightScoresAHalfAndReachesAMillion)
{
   for (U32 i = 0; i < 6; i++)
   {
      qnLightRecord sun;
      sun.type = qnLightRecord::Directional;
      model(i)->setLight(&sun);
      EXPECT_EQ(model(i)->getScoreAttenuation(&sun, Point3F(100, 0, 0)), 0.5f);
      EXPECT_EQ(model(i)->getMaxRange(true, false), 1000000.0f);
      EXPECT_TRUE(model(i)->canLightBox(Box3F(1e6f, 1e6f, 1e6f, 1e6f + 1, 1e6f + 1, 1e6f + 1)));
      model(i)->resetLight();
   }
}

// The range is the distance at which c + l d + q d^2 reaches a limit, solved for d. The stock row
// has c = 0 and q = 0.01, so it gives sqrt(10 / 0.01), about 31.6, for a light of radius 10.
TEST_F(LightingModelTest, MaximumRangeFollowsTheThreshold)
{
   struct Case
   {
      U32 model;
      // When true the limit is 10; when false it is about 255, which stretches the range of model
      // 4 from 90 to about 2540.
      bool dynamicThreshold;
      // Matters for the advanced model, which otherwise answers with its radius: 10 becomes 10 /
      // 0.6, about 16.7.
      bool useAttenuation;
      F32 range;
   } cases[] = {
      {4, true, false, 90.0f},                              // (10 - 1) / 0.1
      {4, false, false, 2540.044708f},                      // (255.0044708 - 1) / 0.1
      {0, true, false, std::sqrt(10.0f * 100.0f)},          // sqrt(10 / 0.01)
      {1, true, false, 10.0f},                              // Advanced: its radius
      {1, true, true, 10.0f / 0.6f},                        // Advanced by attenuation: 10 / 0.6
      {3, true, false, std::sqrt(90.0f)},                   // sqrt((10 - 1) / 0.1)
   };
   for (const Case &c : cases)
   {
      qnLightRecord light = pointLight(Point3F(0, 0, 0), ColorF(1, 1, 1), 10.0f);
      model(c.model)->setLight(&light);
      EXPECT_NEAR(model(c.model)->getMaxRange(c.dynamicThreshold, c.useAttenuation), c.range, 1e-3f)
         << ModelNames[c.model] << " " << c.dynamicThreshold << c.useAttenuation;
      model(c.model)->resetLight();
   }
}

// A zero radius leaves no distance terms to invert, so the score is a fixed million even 50 units
// away, yet the range is 0 and a box 5 units off is not lit. A high score alone does not mean that
// the light reaches anything.
TEST_F(LightingModelTest, AStockLightWithoutRadiusNeverFallsOffAndReachesNothing)
{
   qnLightRecord light = pointLight(Point3F(0, 0, 0), ColorF(1, 1, 1), 0.0f);
   model(0)->setLight(&light);
   EXPECT_EQ(model(0)->getScoreAttenuation(&light, Point3F(50, 0, 0)), 1000000.0f);
   EXPECT_EQ(model(0)->getMaxRange(true, false), 0.0f);
   EXPECT_FALSE(model(0)->canLightBox(Box3F(5, 0, 0, 6, 1, 1)));
   model(0)->resetLight();
}

TEST_F(LightingModelTest, CanLightBoxTestsTheColourAtTheNearestPoint)
{
   // Stock, radius 10: at d the colour scales by 100 / d^2; 0.0039215
   // is the edge (d = sqrt(100 / 0.0039215) = 159.7 for colour 1).
   qnLightRecord light = pointLight(Point3F(0, 0, 0), ColorF(1, 0, 0), 10.0f);
   model(0)->setLight(&light);
   // The nearest point is at 150, where 100 / 22500 = 0.0044 is still above the edge. At 170 it is
   // 100 / 28900 = 0.0035, below it. Red alone is lit, so one channel over the edge is enough.
   EXPECT_TRUE(model(0)->canLightBox(Box3F(150, -1, -1, 200, 1, 1)));
   EXPECT_FALSE(model(0)->canLightBox(Box3F(170, -1, -1, 200, 1, 1)));
   EXPECT_TRUE(model(0)->canLightBox(Box3F(-1, -1, -1, 1, 1, 1))) << "the light inside the box";
   model(0)->resetLight();
   // Advanced: inside the radius only.
   model(1)->setLight(&light);
   EXPECT_TRUE(model(1)->canLightBox(Box3F(9.9f, -1, -1, 20, 1, 1)));
   // The radius itself is excluded: a box starting at exactly 10 is dark, while one starting at
   // 9.9 is lit.
   EXPECT_FALSE(model(1)->canLightBox(Box3F(10, -1, -1, 20, 1, 1)));
   model(1)->resetLight();
}

TEST_F(LightingModelTest, StockTexelFacingAwayWithDoubleSidedAmbientGetsOnlyAmbient)
{
   // Light 2 above a texel whose normal points down: radius 2.5 gives
   // attenuation 6.25 / 4.
   qnLightRecord light = pointLight(Point3F(0, 0, 2), ColorF(0.1f, 0.05f, 0.02f, 1), 2.5f);
   light.doubleSidedAmbient = true;
   light.localAmbientAmount = 0.5f;
   ColorF diffuse(0, 0, 0, 0), ambient(0, 0, 0, 0);
   Point3F toLight;
   model(0)->setLight(&light);
   model(0)->prepareStaticLighting();
   model(0)->lightPoint(Point3F(0, 0, 0), Point3F(0, 0, -1), diffuse, ambient, toLight);
   model(0)->resetLight();
   EXPECT_EQ(diffuse.red, 0.0f);
   EXPECT_EQ(diffuse.alpha, 0.0f);
   // The attenuation is 6.25 / 4 = 1.5625, as the light is 2 away, so red becomes 0.1 x 0.5 x
   // 1.5625 = 0.078. The cosine does not enter the ambient share.
   EXPECT_NEAR(ambient.red, 0.1f * 0.5f * 1.5625f, 1e-6f);
   EXPECT_NEAR(ambient.green, 0.05f * 0.5f * 1.5625f, 1e-6f);
   EXPECT_NEAR(ambient.blue, 0.02f * 0.5f * 1.5625f, 1e-6f);
   EXPECT_TRUE(toLight.equals(Point3F(0, 0, 2))) << "the light vector before it is normalised";

   // Without doubleSidedAmbient nothing at all.
   light.doubleSidedAmbient = false;
   // Fresh zeroed colours keep the ambient light of the first call from being mistaken for a
   // result of the second.
   ColorF diffuse2(0, 0, 0, 0), ambient2(0, 0, 0, 0);
   model(0)->setLight(&light);
   model(0)->lightPoint(Point3F(0, 0, 0), Point3F(0, 0, -1), diffuse2, ambient2, toLight);
   model(0)->resetLight();
   EXPECT_EQ(ambient2.red, 0.0f);
}

TEST_F(LightingModelTest, StockTexelFacingTheLightTakesColourTimesAttenuationAndCosine)
{
   qnLightRecord light = pointLight(Point3F(0, 0, 10), ColorF(1, 0.5f, 0.25f, 1), 10.0f);
   ColorF diffuse(0, 0, 0, 0), ambient(0, 0, 0, 0);
   Point3F toLight;
   // A point light on the stock model needs only setLight before lightPoint; prepareStaticLighting
   // is not called here.
   model(0)->setLight(&light);
   // A normal tilted 60 degrees: cosine 0.5.
   model(0)->lightPoint(Point3F(0, 0, 0), Point3F(std::sqrt(3.0f) / 2, 0, 0.5f), diffuse, ambient, toLight);
   model(0)->resetLight();
   // The light is exactly one radius away, where the stock attenuation is 100 / 100 = 1, so only
   // the cosine scales the colour: red 1 x 0.5 and green 0.5 x 0.5.
   EXPECT_NEAR(diffuse.red, 0.5f, 1e-5f);
   EXPECT_NEAR(diffuse.green, 0.25f, 1e-5f);
   EXPECT_EQ(ambient.red, 0.0f);
}

TEST_F(LightingModelTest, AdvancedTexelAtExactlyTheRadiusGetsNothing)
{
   qnLightRecord light = pointLight(Point3F(0, 0, 8), ColorF(1, 1, 1, 1), 8.0f);
   light.localAmbientAmount = 0.5f;
   ColorF diffuse(0, 0, 0, 0), ambient(0, 0, 0, 0);
   // A marker value: lightPoint must leave the vector untouched when the texel is out of reach, so
   // a caller cannot expect it to be written on every call.
   Point3F toLight(7, 7, 7);
   model(1)->setLight(&light);
   model(1)->prepareStaticLighting();
   model(1)->lightPoint(Point3F(0, 0, 0), Point3F(0, 0, 1), diffuse, ambient, toLight);
   EXPECT_EQ(diffuse.red, 0.0f);
   EXPECT_EQ(ambient.red, 0.0f);
   EXPECT_TRUE(toLight.equals(Point3F(7, 7, 7)));
   // Half way in: 1 - 16 / 64 of the light, half of it diffuse.
   model(1)->lightPoint(Point3F(0, 0, 4), Point3F(0, 0, 1), diffuse, ambient, toLight);
   model(1)->resetLight();
   // The same two colours can be reused because the first call left them at zero. With d = 4 the
   // light is 0.75, and localAmbientAmount 0.5 splits it into 0.375 diffuse and 0.375 ambient.
   EXPECT_NEAR(diffuse.red, 0.75f * 0.5f, 1e-6f);
   EXPECT_NEAR(ambient.red, 0.75f * 0.5f, 1e-6f);
}

TEST_F(LightingModelTest, StaticSpotTexelOutsideTheConeIsDark)
{
   qnLightRecord light = pointLight(Point3F(0, 0, 10), ColorF(1, 1, 1, 1), 100.0f);
   light.type = qnLightRecord::StaticSpot;
   // This is the full opening angle, 30 degrees to each side of the axis. The texel at (10, 0, 0)
   // sees the light 45 degrees off the axis, so it is outside, though it faces the light and is
   // well within the radius of 100.
   light.spotAngle = 60.0f;
   light.direction.set(0, 0, 1);   // from the lit area back to the light
   for (U32 index : {0u, 1u})
   {
      ColorF inside(0, 0, 0, 0), outside(0, 0, 0, 0), ambient(0, 0, 0, 0);
      Point3F toLight;
      model(index)->setLight(&light);
      model(index)->prepareStaticLighting();
      model(index)->lightPoint(Point3F(0, 0, 0), Point3F(0, 0, 1), inside, ambient, toLight);
      model(index)->lightPoint(Point3F(10, 0, 0), Point3F(0, 0, 1), outside, ambient, toLight);
      model(index)->resetLight();
      EXPECT_GT(inside.red, 0.0f) << ModelNames[index];
      EXPECT_EQ(outside.red, 0.0f) << ModelNames[index];
   }
}

// Being in use and being prepared are separate states: setLight sets only the first,
// prepareStaticLighting adds the second, and resetLight clears both, so a model must be prepared
// again after each new binding.
TEST_F(LightingModelTest, BindingAndResettingTrackTheModelState)
{
   qnLightRecord light;
   qnLightingModel *stock = model(0);
   stock->setLight(&light);
   EXPECT_TRUE(stock->isInUse());
   EXPECT_FALSE(stock->isPrepared());
   stock->prepareStaticLighting();
   EXPECT_TRUE(stock->isPrepared());
   stock->resetLight();
   EXPECT_FALSE(stock->isInUse());
   EXPECT_FALSE(stock->isPrepared());
}

// Past either end the distance is taken to that end: (13, 4, 0) is 3 beyond and 4 aside, giving 9
// + 16 = 25. A segment of no length has no direction to project on and returns the fixed 100000
// instead of the true 3.
TEST_F(LightingModelTest, DistanceSquaredToASegment)
{
   struct Case
   {
      Point3F a, b, p;
      F32 expected;
   } cases[] = {
      {Point3F(0, 0, 0), Point3F(10, 0, 0), Point3F(5, 3, 0), 9.0f},
      {Point3F(0, 0, 0), Point3F(10, 0, 0), Point3F(-2, 0, 0), 4.0f},
      {Point3F(0, 0, 0), Point3F(10, 0, 0), Point3F(13, 4, 0), 25.0f},
      {Point3F(1, 1, 1), Point3F(1, 1, 1), Point3F(0, 0, 0), 100000.0f},
   };
   for (const Case &c : cases)
      EXPECT_NEAR(distanceSquaredToSegment(c.a, c.b, c.p), c.expected, 1e-4f);
}

TEST_F(LightingModelTest, StatisticsPrintTheTitleAndTwentyLines)
{
   // The counters are global, so whatever was left in them would change the printed numbers.
   gLightingStats.reset();
   gLightingStats.interiorLexelCount = 4;
   // The per-lexel line divides the total by the count: 10 / 4 = 2.5. A count of zero is taken as
   // 1, so the terrain time of 7 prints as 7 rather than dividing by zero.
   gLightingStats.interiorLexelTime = 10;
   gLightingStats.terrainLexelTime = 7;   // with no terrain lexels: per 1
   gLightingStats.staticMeshSurfaceOccluderCount = 3;
   PrintCapture capture;
   gLightingStats.print();
   ASSERT_EQ(capture.lines.size(), 22u);
   EXPECT_EQ(capture.lines[0].text, "");
   EXPECT_EQ(capture.lines[1].text, "  Lumagrid lighting system stats:");
   EXPECT_EQ(capture.lines[2].text, "    Interior Lexel Count:                   4");
   EXPECT_EQ(capture.lines[3].text, "    Interior Lexel Time (ms):               2.500000");
   EXPECT_EQ(capture.lines[4].text, "    Interior Lexel Time Total (ms):         10");
   EXPECT_EQ(capture.lines[15].text, "    Interior Surface Setup Time Total (ms): 0");
   EXPECT_EQ(capture.lines[18].text, "    Static Mesh Surface Occluder Count:     3");
   EXPECT_EQ(capture.lines[20].text, "    Terrain Lexel Time (ms):                7.000000");
   EXPECT_EQ(capture.lines[21].text, "    Terrain Lexel Time Total (ms):          7");
   gLightingStats.reset();
   EXPECT_EQ(gLightingStats.interiorLexelCount, 0u);
}
