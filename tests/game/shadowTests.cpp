// Shape shadows: the detail values of the global level, the quality tables'
// choice of mask or blob, the cases that draw nothing, and a shadow cast on
// a floor read back from the window: darker by the light's strength under
// the shape, untouched beside it.
#include "ts/shapeRenderTestSupport.h"

#include "collision/abstractPolyList.h"
#include "dgl/gBitmap.h"
#include "game/gameBase.h"
#include "game/shadow.h"
#include "math/mathRoutineTable.h"
#include "sim/container.h"
#include "sim/sceneObject.h"

using namespace shapeRender;

namespace
{
   // A floor of the terrain type: the square -4..4 at z 0, facing up.
   class Floor : public SceneObject
   {
   public:
      Floor()
      {
         setTypeMask(GameBase::TerrainObjectType);
         mObjBox = Box3F(-4, -4, -0.1f, 4, 4, 0.1f);
         setTransform(MatrixF());
      }

      bool collectPolys(AbstractPolyList *list, const Box3F &, const SphereF &) override
      {
         list->setTransform(&getTransform(), getScale());
         list->currentObject = this;
         const U32 a = list->addPoint(Point3F(-4, -4, 0));
         const U32 b = list->addPoint(Point3F(-4, 4, 0));
         const U32 c = list->addPoint(Point3F(4, 4, 0));
         const U32 d = list->addPoint(Point3F(4, -4, 0));
         list->beginPoly(0, 0);
         for (U32 i : {a, b, c, d})
            list->addPolyVertex(i);
         list->setPolyPlane(Plane3F(0, 0, 1, 0));
         list->endPoly();
         return true;
      }
   };

   const Point3F One(1, 1, 1);
   const Point3F Down(0, 0, -1);
   // The shape stands 2 above the floor; shadows reach 10.
   const Point3F Above(0, 0, 2);
   const F32 Length = 10.0f;
}

class ShadowTest : public ShapeRenderTest
{
protected:
   void SetUp() override
   {
      ShapeRenderTest::SetUp();
      colourTexture("shapes/caster/white.png", ColorI(255, 255, 255, 255));
      Con::setVariableInt("$pref::LightManager::qnDynamicShadowQuality", 2);
      Shadow::setGlobalDetailLevel(1.0f);
      gClientContainer.addObject(&floor);
      // The window's ortho camera, for the projected sizes.
      dgl::SetViewport(RectI(0, 0, mWidth, mHeight));
      glMatrixMode(GL_PROJECTION);
      glLoadIdentity();
      const F64 aspect = F64(mWidth) / F64(mHeight);
      dgl::SetFrustum(-aspect * 3, aspect * 3, -3, 3, 0.1, 50, true);
      glMatrixMode(GL_MODELVIEW);
   }

   void TearDown() override
   {
      if (floor.getContainer())
         gClientContainer.removeObject(&floor);
      Con::setVariableInt("$pref::LightManager::qnDynamicShadowQuality", 0);
      Shadow::setGlobalDetailLevel(1.0f);
      ShapeRenderTest::TearDown();
   }

   // A horizontal white square of half size 0.5 (bounds -1..1), both
   // sides drawn as a closed shape's would be.
   TSShapeInstance *caster(bool emptyBounds = false)
   {
      ShapeBuilder b;
      shapeWriter::Mesh square = quad(0.5f, 0.0f, 0);
      square.indices = {0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2};
      square.primitives[0].count = 12;
      b.object("square", {square});
      b.detail("detail64", 0, 64.0f);
      b.shape.materials = {material("white.png", 3, 0)};
      if (emptyBounds)
         for (float &value : b.shape.bounds)
            value = 0.0f;
      return instance(writeShape(emptyBounds ? "shapes/caster/empty.dts" : "shapes/caster/square.dts", b.shape));
   }

   // The lighting system's steps for one shape and light, as it calls them.
   bool cast(Shadow &shadow, TSShapeInstance *shape, F32 distance, F32 fog = 0.0f)
   {
      shadow.setRadius(shape, One);
      if (!shadow.prepare(Above, Down, Length, One, distance, fog, shape))
         return false;
      if (shadow.needsRender())
      {
         shadow.clearMask();
         shadow.selectDetail(shape, distance, 1.0f);
         MatrixF at;
         at.setPosition(Above);
         shadow.renderToMask(shape, at, Above, One);
         shadow.uploadMask();
      }
      return true;
   }

   // The white floor seen from above (1 unit = 100 pixels), then the shadow.
   void drawFloorWith(Shadow &shadow)
   {
      glClearColor(0, 0, 0, 1);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      MatrixF camera;
      mathEulerToMatrix(Point3F(3.14159265f / 2, 0, 0), camera);
      camera.setPosition(Point3F(0, 0, 20));
      camera.fullInverse();
      dgl::LoadMatrix(camera);
      glDisable(GL_LIGHTING);
      glDisable(GL_TEXTURE_2D);
      glColor4f(1, 1, 1, 1);
      glBegin(GL_QUADS);
      glVertex3f(-4, -4, 0);
      glVertex3f(4, -4, 0);
      glVertex3f(4, 4, 0);
      glVertex3f(-4, 4, 0);
      glEnd();
      shadow.render();
      readBack();
   }

   U32 floorAt(F32 x, F32 y) const { return at(mWidth / 2 + S32(x * 100), mHeight / 2 - S32(y * 100)); }

   Floor floor;
};

TEST_F(ShadowTest, TheGlobalLevelSetsTheDetailValues)
{
   struct Case
   {
      F32 level;
      S32 maxDetail, minPixels;
      F32 shapeScale;
   } cases[] = {{1.0f, 2, 6, 1.0f}, {0.5f, 2, 7, 0.75f}, {0.35f, 3, 8, 0.675f}, {0.25f, 3, 9, 0.625f},
                {0.15f, 3, 10, 0.575f}};
   for (const Case &c : cases)
   {
      Shadow::setGlobalDetailLevel(c.level);
      EXPECT_EQ(Shadow::getMaxShadowDetail(), c.maxDetail) << c.level;
      EXPECT_EQ(Shadow::getMinShadowPixels(), c.minPixels) << c.level;
      EXPECT_FLOAT_EQ(Shadow::getShapeDetailScale(), c.shapeScale) << c.level;
      EXPECT_FLOAT_EQ(Shadow::getBendFactor(), (1 - c.level) * 0.85f) << c.level;
   }
}

TEST_F(ShadowTest, TheFloorUnderTheShapeDarkensByTheLightsStrength)
{
   TSShapeInstance *shape = caster();
   for (F32 strength : {1.0f, 0.5f})
   {
      Shadow shadow;
      shadow.setShadowStrength(strength);
      ASSERT_TRUE(cast(shadow, shape, 1.0f)) << strength;
      ASSERT_NE(shadow.getBitmap(), nullptr);
      EXPECT_EQ(shadow.getBitmapSize(), 128) << "quality 2 close up: a 128 mask";
      const GLSnapshot before = GLSnapshot::take();
      drawFloorWith(shadow);
      GLSnapshot::take().expectEqual(before, "shadow drawing");
      // 2 of the 10 units of length down: 0.5 x strength x 0.8 darker.
      const S32 under = S32(255.0f * (1.0f - 0.4f * strength));
      expectNear(floorAt(0, 0), under, under, under, "under the shape", 3);
      expectNear(floorAt(0.3f, -0.3f), under, under, under, "under the shape's corner", 3);
      expectNear(floorAt(1.2f, 0), 255, 255, 255, "beside the shape");
      expectNear(floorAt(3, 3), 255, 255, 255, "far beside it");
   }
}

TEST_F(ShadowTest, QualitySixIsAlwaysTheBlob)
{
   Con::setVariableInt("$pref::LightManager::qnDynamicShadowQuality", 6);
   TSShapeInstance *shape = caster();
   Shadow shadow;
   for (F32 distance : {1.0f, 5.0f, 12.0f})
   {
      ASSERT_TRUE(cast(shadow, shape, distance)) << distance;
      EXPECT_FALSE(shadow.needsRender());
      EXPECT_EQ(shadow.getBitmap(), nullptr) << distance;
   }
   ASSERT_TRUE(cast(shadow, shape, 1.0f));
   drawFloorWith(shadow);
   // The blob's centre (180 of 255) under a 0.4 colour.
   const S32 under = S32(255.0f * (1.0f - 0.4f * 180.0f / 255.0f));
   expectNear(floorAt(0, 0), under, under, under, "the blob's centre", 6);
}

TEST_F(ShadowTest, NothingIsDrawnWithoutAReceiverARadiusOrASize)
{
   TSShapeInstance *shape = caster();
   {
      gClientContainer.removeObject(&floor);
      Shadow shadow;
      EXPECT_FALSE(cast(shadow, shape, 1.0f)) << "no floor";
      EXPECT_FALSE(shadow.needsRender());
      EXPECT_EQ(shadow.getBitmap(), nullptr);
      EXPECT_EQ(shadow.getPolyCount(), 0u);
      gClientContainer.addObject(&floor);
   }
   {
      Shadow shadow;
      EXPECT_FALSE(cast(shadow, caster(true), 1.0f)) << "empty bounds";
      EXPECT_FLOAT_EQ(shadow.getRadius(), 0.0f);
   }
   {
      // At 500 units the shape is about 1 pixel: below the 6 asked for.
      Shadow shadow;
      EXPECT_FALSE(cast(shadow, shape, 500.0f));
   }
}

TEST_F(ShadowTest, AShapeJustAboveItsMinimumFadesIn)
{
   TSShapeInstance *shape = caster();
   // The projected size is 1.25 x 100 / d; the minimum 6 pixels: at d 15
   // the ratio is 0.72, a fade of 0.44.
   Shadow near, far;
   ASSERT_TRUE(cast(near, shape, 1.0f));
   ASSERT_TRUE(cast(far, shape, 15.0f));
   ASSERT_FALSE(near.getColors().empty());
   ASSERT_FALSE(far.getColors().empty());
   const F32 ratio = 6.0f / (1.25f * 100.0f / 15.0f);
   const F32 fade = (ratio - 0.5f) * 2.0f;
   EXPECT_NEAR(far.getColors()[0].red / near.getColors()[0].red, 1.0f - fade, 0.01f);
}
