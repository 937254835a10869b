// The shape instance: detail selection by size and by error, the levels
// "$pref::TS::skipRenderDLs" skips, fades between levels, the collision
// mesh name check and the fog switch.
#include "shapeRenderTestSupport.h"

#include "console/console.h"
#include "dgl/dgl.h"
#include "testing/printCapture.h"
#include "ts/tsMesh.h"

using namespace shapeRender;

namespace
{
   // Three levels of one quad object: red at size 64, green at 32, blue at
   // 16 (the coarser two larger); the smallest visible size 8.
   shapeWriter::Shape levelShape()
   {
      ShapeBuilder b;
      b.object("quad", {quad(0.5f, 0.0f, 0), quad(0.75f, 0.0f, 1), quad(0.75f, 0.0f, 2)});
      b.detail("detail64", 0, 64.0f);
      b.detail("detail32", 1, 32.0f);
      b.detail("detail16", 2, 16.0f);
      b.shape.smallestVisibleSize = 8;
      b.shape.materials = {material("red.png", 3, 0), material("green.png", 3, 1), material("blue.png", 3, 2)};
      return b.shape;
   }

   // Errors for selection by error: 0.5, 1 and 2 units.
   shapeWriter::Shape errorShape()
   {
      shapeWriter::Shape shape = levelShape();
      const float errors[3] = {0.5f, 1.0f, 2.0f};
      for (int i = 0; i < 3; i++)
      {
         shape.details[size_t(i)].error = errors[i];
         shape.details[size_t(i)].maxError = errors[i];
      }
      return shape;
   }
}

class ShapeInstanceTest : public ShapeRenderTest
{
protected:
   void SetUp() override
   {
      ShapeRenderTest::SetUp();
      colourTexture("shapes/levels/red.png", ColorI(255, 0, 0, 255));
      colourTexture("shapes/levels/green.png", ColorI(0, 255, 0, 255));
      colourTexture("shapes/levels/blue.png", ColorI(0, 0, 255, 255));
   }

   void TearDown() override
   {
      Con::setVariableInt("$pref::TS::skipRenderDLs", 0);
      ShapeRenderTest::TearDown();
   }

   TSShapeInstance *levels() { return instance(writeShape("shapes/levels/levels.dts", levelShape())); }
};

TEST_F(ShapeInstanceTest, SizeSelectsTheLevelWhoseRangeHoldsIt)
{
   TSShapeInstance *shape = levels();
   struct Case
   {
      F32 pixelSize;
      S32 level;
      F32 intra;
   } cases[] = {
      {8.0f, -1, 0.0f},        // at the smallest visible size: nothing
      {4.0f, -1, 0.0f},
      {12.0f, 2, 0.0f},        // below the last level's size: the last level, blend clamped
      {24.0f, 2, 0.5f},        // (24 - 16) / (32 - 16)
      {48.0f, 1, 0.5f},        // (48 - 32) / (64 - 32)
      {96.0f, 0, 0.5f},        // level 0 runs to twice its size
      {1000.0f, 0, 1.0f},
   };
   for (const Case &c : cases)
   {
      shape->setDetailLevel(0, 1.0f);
      EXPECT_EQ(shape->selectDetailBySize(c.pixelSize), c.level) << c.pixelSize;
      EXPECT_EQ(shape->getCurrentDetail(), c.level) << c.pixelSize;
      EXPECT_NEAR(shape->getIntraDetail(), c.intra, 1e-5f) << c.pixelSize;
   }
}

TEST_F(ShapeInstanceTest, TheFirstLevelIsKeptForAnySizeAboveItsOwn)
{
   TSShapeInstance *shape = levels();
   EXPECT_EQ(shape->selectDetailBySize(1e6f), 0);
   EXPECT_EQ(shape->selectDetailBySize(65.0f), 0);
   EXPECT_NEAR(shape->getIntraDetail(), 1.0f / 64.0f, 1e-5f);
   // A kept level: from level 1, a size that fits level 1 keeps it.
   shape->selectDetailBySize(40.0f);
   EXPECT_EQ(shape->getCurrentDetail(), 1);
   EXPECT_EQ(shape->selectDetailBySize(64.0f), 1);   // 32 < 64 <= 64
   EXPECT_FLOAT_EQ(shape->getIntraDetail(), 1.0f);
}

TEST_F(ShapeInstanceTest, SkippedRenderLevelsGiveTheFirstKeptLevelAtFullBlend)
{
   TSShapeInstance *shape = levels();
   Con::setVariableInt("$pref::TS::skipRenderDLs", 2);
   for (S32 requested : {0, 1})
   {
      EXPECT_EQ(shape->setDetailLevel(requested, 0.3f), 2);
      EXPECT_EQ(shape->getCurrentDetail(), 2) << requested;
      EXPECT_FLOAT_EQ(shape->getIntraDetail(), 1.0f) << requested;
   }
   EXPECT_EQ(shape->selectDetailBySize(100.0f), 2);
   EXPECT_FLOAT_EQ(shape->getIntraDetail(), 1.0f);
   // Never beyond the smallest visible detail.
   Con::setVariableInt("$pref::TS::skipRenderDLs", 5);
   EXPECT_EQ(shape->setDetailLevel(0, 0.5f), 2);
   EXPECT_EQ(shape->getCurrentDetail(), 2);
   // Nothing drawn stays nothing drawn.
   shape->setDetailLevel(-1, 0.0f);
   EXPECT_EQ(shape->getCurrentDetail(), -1);
}

TEST_F(ShapeInstanceTest, SkippedLevelsStopAtTheLastLevelTheShapeHas)
{
   // A file whose smallest visible detail names a level past its three.
   shapeWriter::Shape description = levelShape();
   description.smallestVisibleDetail = 1000;
   TSShapeInstance *shape = instance(writeShape("shapes/levels/far.dts", description));
   ASSERT_NE(shape, nullptr);
   Con::setVariableInt("$pref::TS::skipRenderDLs", 50);
   EXPECT_EQ(shape->setDetailLevel(0, 0.5f), 2);
   EXPECT_EQ(shape->getCurrentDetail(), 2);
}

TEST_F(ShapeInstanceTest, ErrorSelectionTakesTheCoarsestLevelWithinTheTolerance)
{
   TSShapeInstance *shape = instance(writeShape("shapes/levels/errors.dts", errorShape()));
   struct Case
   {
      F32 tolerance;
      S32 level;
      F32 intra;
   } cases[] = {
      {1.0f, 0, 1.0f},       // tighter than every level's error (10 x 0.5): level 0, full
      {500.0f, 2, 0.0f},     // beyond 200 x the coarsest error
      {30.0f, 2, 1.0f - 10.0f / 380.0f},   // err 20 < 30: 1 - (30 - 20) / (200 x 2 - 20)
      {15.0f, 1, 0.5f},      // err 10 < 15 <= 20: 1 - (15 - 10) / (20 - 10)
      {7.5f, 0, 0.5f},       // err 5: 1 - (7.5 - 5) / (10 - 5)
   };
   for (const Case &c : cases)
   {
      EXPECT_EQ(shape->selectDetailByError(c.tolerance), c.level) << c.tolerance;
      EXPECT_NEAR(shape->getIntraDetail(), c.intra, 1e-5f) << c.tolerance;
   }
}

TEST_F(ShapeInstanceTest, ASizeAtTheSmallestVisibleSizeDrawsOnlyTheClearColour)
{
   TSShapeInstance *shape = levels();
   EXPECT_EQ(shape->selectDetailBySize(8.0f), -1);
   drawChecked(shape, "invisible", ColorF(0, 0, 0.5f, 1));
   expectNear(centre(), 0, 0, 128, "clear colour");

   shape->selectDetailBySize(40.0f);
   drawChecked(shape, "level 1");
   expectNear(centre(), 0, 255, 0, "level 1 is green");
}

TEST_F(ShapeInstanceTest, PickingByTheViewDistanceChoosesFinerLevelsNearer)
{
   TSShapeInstance *shape = levels();
   // A perspective view of 90 degrees over 800 pixels: radius 1 at distance
   // d covers about 400 / d pixels.
   dgl::SetViewport(RectI(0, 0, 800, 600));
   dgl::SetFrustum(-0.1, 0.1, -0.075, 0.075, 0.1, 1000.0);
   S32 previous = -2;
   for (F32 distance : {2.0f, 10.0f, 20.0f, 40.0f, 100.0f})
   {
      MatrixF view;
      view.setPosition(Point3F(0, 0, -distance));
      glMatrixMode(GL_MODELVIEW);
      dgl::LoadMatrix(view);
      const S32 level = shape->pickDetailLevel();
      EXPECT_TRUE(level == -1 || level >= previous) << distance;
      EXPECT_GE(shape->getIntraDetail(), 0.0f);
      EXPECT_LE(shape->getIntraDetail(), 1.0f);
      previous = level < 0 ? 99 : level;
   }
   EXPECT_EQ(previous, 99) << "far away nothing is drawn";

   // A matrix that flattens everything: no 0 / 0, nothing drawn.
   MatrixF flat;
   flat.multiplyElements(0.0f);
   dgl::LoadMatrix(flat);
   EXPECT_EQ(shape->pickDetailLevel(), -1);
   EXPECT_FLOAT_EQ(shape->getIntraDetail(), 0.0f);
   glLoadIdentity();
}

TEST_F(ShapeInstanceTest, BetweenAlphaOutAndAlphaInTheNextLevelShowsThroughFaded)
{
   TSShapeInstance *shape = levels();
   TSShape *data = shape->getShape();
   data->alphaIn[0] = 0.5f;
   data->alphaOut[0] = 0.25f;
   // Level 1 is larger: outside level 0's quad only it shows.
   const Point2I outside(400 + 190, 300);
   struct Case
   {
      F32 intra;
      S32 centreRed, centreGreen, outsideGreen;
      const char *what;
   } cases[] = {
      {0.9f, 255, 0, 0, "above out + in: level 0 alone"},
      // (0.75 - 0.5) / 0.5: level 1 at alpha 0.5 first, level 0 opaque over it.
      {0.5f, 255, 0, 128, "fading in: the next level faded"},
      // i <= out: level 1 opaque, level 0 at 0.2 / 0.25 = 0.8 over it.
      {0.2f, 204, 51, 255, "fading out: level 0 at 0.8"},
      {0.0f, 0, 255, 255, "at the far end: the next level alone"},
   };
   for (const Case &c : cases)
   {
      shape->setDetailLevel(0, c.intra);
      drawChecked(shape, c.what);
      expectNear(centre(), c.centreRed, c.centreGreen, 0, c.what, 3);
      expectNear(at(outside.x, outside.y), 0, c.outsideGreen, 0, c.what, 3);
   }

   // An alphaOut of 0 at intra 0 stays finite: the level draws opaque.
   data->alphaIn[0] = 0.0f;
   data->alphaOut[0] = 0.0f;
   shape->setDetailLevel(0, 0.0f);
   drawChecked(shape, "alphaOut 0");
   expectNear(centre(), 255, 0, 0, "alphaOut 0");
}

TEST_F(ShapeInstanceTest, ALevelPastTheLastDrawsNothing)
{
   TSShapeInstance *shape = levels();
   drawFrame([&] { shape->renderDetail(7, 1.0f); });
   EXPECT_EQ(centre(), 0u);
   drawFrame([&] { shape->renderDetail(-1, 1.0f); });
   EXPECT_EQ(centre(), 0u);
}

TEST_F(ShapeInstanceTest, CollisionDetailObjectsMustBeNamedColOrLOSCol)
{
   ShapeBuilder b;
   b.object("LOSRay", {quad(0.5f, 0, 0)});
   b.object("LOSColRay", {quad(0.5f, 0, 0)});
   b.object("colBox", {quad(0.5f, 0, 0)});
   b.detail("detail64", 0, 64.0f);
   b.detail("Collision-3", 0, -1.0f);
   b.shape.smallestVisibleDetail = 0;
   b.shape.materials = {material("red.png", 3, 0)};
   PrintCapture capture;
   TSShapeInstance *shape = instance(writeShape("shapes/col/col.dts", b.shape));
   ASSERT_NE(shape->getShape(), nullptr);
   EXPECT_TRUE(capture.hasError("shapes/col.dts - Collision mesh names should start with Col or LOSCol, "
                                "encountered 'LOSRay' in detail level 1"));
   EXPECT_EQ(capture.errorCount(), 1u);
}

TEST_F(ShapeInstanceTest, FogTurnsOnAboveOneSixtyFourth)
{
   const ColorF grey(0.5f, 0.5f, 0.5f, 1.0f);
   TSShapeInstance::prepareFogTexture(1.0f / 64.0f, &grey);
   EXPECT_FALSE(TSShapeInstance::isFogOn());
   TSShapeInstance::prepareFogTexture(1.0f / 64.0f + 1e-4f, &grey);
   EXPECT_TRUE(TSShapeInstance::isFogOn());
   TSShapeInstance::prepareFogTexture(0.0f, &grey);
   EXPECT_FALSE(TSShapeInstance::isFogOn());
}

TEST_F(ShapeInstanceTest, TranslucencyQueriesFollowTheFirstLevelsObjects)
{
   ShapeBuilder b;
   b.object("solid", {quad(0.5f, 0, 0)});
   b.object("glass", {quad(0.5f, 0, 1)});
   b.detail("detail64", 0, 64.0f);
   b.shape.materials = {material("red.png", 3, 0), material("green.png", 3 | 0x4, 1)};
   TSShapeInstance *both = instance(writeShape("shapes/levels/both.dts", b.shape));
   EXPECT_TRUE(both->hasOpaqueParts());
   EXPECT_TRUE(both->hasTranslucentParts());
   TSShapeInstance *opaque = levels();
   EXPECT_TRUE(opaque->hasOpaqueParts());
   EXPECT_FALSE(opaque->hasTranslucentParts());
}

TEST_F(ShapeInstanceTest, TheShadowMaskTakesEachObjectThroughItsNode)
{
   ShapeBuilder b;
   b.object("quad", {quad(0.5f, 0.0f, 0)});
   b.object("hidden", {quad(0.5f, 0.0f, 0)}, 0.0f);
   b.detail("detail64", 0, 64.0f);
   b.shape.nodes[0].translation = {0.25f, 0.0f, 0.0f};
   b.shape.materials = {material("red.png", 3, 0)};
   TSShapeInstance *shape = instance(writeShape("shapes/levels/shadow.dts", b.shape));
   // x from row 0 and y from row 2, 16 bits a unit around the mask's middle.
   MatrixF projection;
   projection(0, 0) = 16;
   projection(0, 3) = 16;
   projection(2, 2) = 0;
   projection(2, 1) = -16;   // mask rows run down: the quad keeps its winding
   projection(2, 3) = 16;
   std::vector<U32> mask(32, 0);
   shape->renderShadow(0, projection, 32, mask.data());
   auto bit = [&mask](U32 x, U32 y) { return (mask[y] >> x) & 1; };
   // The quad spans -0.5 to 0.5, moved 0.25 by its node: x 12 to 28.
   EXPECT_EQ(bit(26, 16), 1u);
   EXPECT_EQ(bit(10, 16), 0u);
   EXPECT_EQ(bit(20, 4), 0u);
   std::vector<U32> none(32, 0);
   shape->renderShadow(-1, projection, 32, none.data());
   EXPECT_EQ(none, std::vector<U32>(32, 0));

   // Vertices far beyond any mask position clamp to its edges (as floats:
   // they have no integer value).
   ShapeBuilder far;
   shapeWriter::Mesh huge = quad(0.5f, 0.0f, 0);
   huge.verts[2] = {1e30f, 1e30f, 0.0f};
   huge.verts[0] = {-1e30f, -1e30f, 0.0f};
   far.object("huge", {huge});
   far.detail("detail64", 0, 64.0f);
   far.shape.materials = {material("red.png", 3, 0)};
   TSShapeInstance *wide = instance(writeShape("shapes/levels/huge.dts", far.shape));
   std::vector<U32> clamped(32, 0);
   wide->renderShadow(0, projection, 32, clamped.data());
   EXPECT_NE(clamped, std::vector<U32>(32, 0));
}

TEST_F(ShapeInstanceTest, APreloadLoadsTheMaterialTexturesFromTheShapesDirectory)
{
   ResourceHandle<TSShape> shape = writeShape("shapes/levels/preload.dts", levelShape());
   ASSERT_TRUE(shape);
   EXPECT_TRUE(shape->loadMaterialTextures("shapes/levels"));
   EXPECT_NE(shape->materialList->getMaterial(2).getGLTexture(), 0u);
   EXPECT_FALSE(shape->loadMaterialTextures("shapes/elsewhere"));
}

TEST_F(ShapeInstanceTest, TheDetailManagersChoiceAlwaysGivesAVisibleLevel)
{
   TSShapeInstance *shape = levels();
   dgl::SetViewport(RectI(0, 0, 800, 600));
   dgl::SetFrustum(-0.1, 0.1, -0.075, 0.075, 0.1, 1000.0);
   // Radius 1 (the shape's) at distance 5 covers 80 pixels: level 0.
   EXPECT_EQ(shape->chooseDetail(5.0f), 0);
   EXPECT_EQ(shape->getCurrentDetail(), 0);
   EXPECT_EQ(shape->chooseDetail(10.0f), 1);   // 40 pixels: (32, 64]
   // Beyond the smallest visible size the coarsest level still answers.
   EXPECT_EQ(shape->chooseDetail(1e6f), 2);
   EXPECT_FLOAT_EQ(shape->getIntraDetail(), 0.0f);
}
