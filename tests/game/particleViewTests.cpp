// Particles drawn through a 3D view in the engine's window and read back: a
// camera at the origin looks along +y; a particle 10 units away of size 4
// covers 160 x 160 pixels about the centre of the 800 x 600 window.
#include "gui/guiRenderTestSupport.h"

#include "game/fx/particleData.h"
#include "game/fx/particleEmitter.h"
#include "game/fx/particleEmitterData.h"
#include "game/fx/particlePool.h"
#include "dgl/gBitmap.h"
#include "game/main/demoQuad.h"
#include "gui/core/guiTSControl.h"
#include "sceneGraph/sceneGraph.h"
#include "sim/container.h"
#include "testing/clientScene.h"

#include <cmath>

namespace
{
   class ForwardView : public GuiTSCtrl
   {
   public:
      bool queryCamera(CameraView &camera) override
      {
         camera = CameraView();
         camera.nearPlane = 0.1f;
         // A 90 degree view is as wide to each side as it is deep: 10 units ahead, half the width
         // is 10 units or 400 pixels. That makes 40 pixels a unit, so a particle of size 4 covers
         // 160.
         camera.fov = F32(M_PI / 2);
         return true;
      }
      void renderScene(const RectI &) override { gClientSceneGraph->renderScene(); }
   };
}

class ParticleViewTest : public GuiRenderTest
{
protected:
   void SetUp() override
   {
      GuiRenderTest::SetUp();
      openClientScene();
      ParticlePool::init();
      mView = new ForwardView;
      mView->setExtent(Point2I(mWidth, mHeight));
      ASSERT_TRUE(mView->registerObject());
   }

   void TearDown() override
   {
      // The simulation goes first, while the scene and the pool that its objects use are still
      // open; the window closes last.
      Sim::shutdown();
      closeClientScene();
      ParticlePool::destroy();
      GuiRenderTest::TearDown();
   }

   /// One particle of the given ParticleData fields, still, at (x, 10, 0).
   ParticleEmitter *emitOne(const char *particleFields, const char *emitterFields = "", F32 x = 0)
   {
      // Numbers the data blocks so that a test can call this twice without the second pair of
      // names clashing with the first.
      static S32 serial = 0;
      serial++;
      Con::evaluateFormatted("datablock ParticleData(ViewDrop%d) { lifetimeMS = 10000; sizes[0] = 4; sizes[1] = 4;"
                             " windCoefficient = 0; %s };"
                             "datablock ParticleEmitterData(ViewDrops%d) { particles = \"ViewDrop%d\";"
                             " ejectionVelocity = 0; velocityVariance = 0; %s };",
                             serial, particleFields, serial, serial, emitterFields);
      ParticleEmitterData *data = nullptr;
      char name[32];
      snprintf(name, sizeof(name), "ViewDrops%d", serial);
      EXPECT_TRUE(Sim::findObject(name, data));
      ParticleEmitter *emitter = new ParticleEmitter;
      emitter->setDataBlock(data);
      EXPECT_TRUE(emitter->registerObject());
      // A radius of 0 puts the particle exactly at the given point, and the normal points back at
      // the camera.
      emitter->emitBurst(Point3F(x, 10, 0), Point3F(0, -1, 0), 0.0f, Point3F(0, 0, 0), 1);
      // The step can't be 0, since a frame of no time changes nothing. 1 ms of a 10000 ms life
      // leaves the colour practically at its first key.
      emitter->advanceTime(0.001f);
      return emitter;
   }

   void backdrop(const ColorI &colour)
   {
      DemoQuad *quad = new DemoQuad;
      MatrixF transform;
      transform.setPosition(Point3F(0, 20, 0));
      quad->setTransform(transform);
      // At 20 units the view is 40 wide and 30 high, so a quad of 60 by 60 fills the window behind
      // the particle.
      quad->setQuad(Point2F(60, 60), colour);
      ASSERT_TRUE(quad->registerObject());
      Sim::getRootGroup()->addObject(quad);
   }

   void renderAll() { frame([&] { mView->render(Point2I(0, 0), RectI(0, 0, mWidth, mHeight)); }); }

   // The byte above red is not masked off, so this needs pixels of the form 0x00RRGGBB.
   static S32 red(U32 pixel) { return S32(pixel >> 16); }
   static S32 green(U32 pixel) { return S32((pixel >> 8) & 0xFF); }
   static S32 blue(U32 pixel) { return S32(pixel & 0xFF); }

   ForwardView *mView = nullptr;
};

TEST_F(ParticleViewTest, AnAdditiveRedParticleIsRedWhereItIsAndBlackElsewhere)
{
   ParticleEmitter *emitter = emitOne("colors[0] = \"1 0 0 1\"; colors[1] = \"1 0 0 1\";");
   renderAll();
   EXPECT_EQ(emitter->getDrawnCount(), 1u);
   // The particle covers x from 320 to 480 and y from 220 to 380; these points are its centre and
   // two places near opposite corners.
   for (const Point2I &p : {Point2I(400, 300), Point2I(340, 250), Point2I(460, 350)})
   {
      EXPECT_GT(red(at(p.x, p.y)), 200) << p.x << "," << p.y;
      EXPECT_LT(green(at(p.x, p.y)), 20);
   }
   for (const Point2I &p : {Point2I(100, 100), Point2I(700, 500), Point2I(400, 100)})
      EXPECT_LT(red(at(p.x, p.y)), 10) << p.x << "," << p.y;
}

TEST_F(ParticleViewTest, AnAlphaOverWhiteParticleOfHalfAlphaMixesEvenlyWithBlue)
{
   backdrop(ColorI(0, 0, 255, 255));
   emitOne("useInvAlpha = true; colors[0] = \"1 1 1 0.5\"; colors[1] = \"1 1 1 0.5\";");
   renderAll();
   const U32 centre = at(400, 300);
   // Half of white over half of blue: red and green get 0.5 * 255, about 128, while blue gets a
   // half from each and stays at 255.
   EXPECT_NEAR(red(centre), 128, 3);
   EXPECT_NEAR(green(centre), 128, 3);
   EXPECT_NEAR(blue(centre), 255, 3);
   EXPECT_NEAR(blue(at(100, 100)), 255, 3) << "the backdrop round it";
   EXPECT_LT(red(at(100, 100)), 5);
}

TEST_F(ParticleViewTest, AnOrientedParticleAtRestIsNotDrawn)
{
   // An oriented particle is turned along its velocity. emitOne() gives it none, so there is no
   // direction to draw it in and it is skipped, not drawn at some default angle.
   ParticleEmitter *emitter = emitOne("colors[0] = \"1 0 0 1\";", "orientParticles = true;");
   renderAll();
   EXPECT_EQ(emitter->getDrawnCount(), 0u);
   EXPECT_LT(red(at(400, 300)), 10);
}

namespace
{
   // A GL function pointer carries no state of its own, so the counter and the real function are
   // kept at namespace scope for the replacement to reach.
   U32 blendSwitches = 0;
   void (*realBlendFunc)(GLenum, GLenum) = nullptr;
   void countingBlendFunc(GLenum source, GLenum destination)
   {
      blendSwitches++;
      realBlendFunc(source, destination);
   }
}

TEST_F(ParticleViewTest, MixedBlendingSwitchesAtEachChangeInDrawingOrder)
{
   // The emitter knows only MixAdd; MixOver is put on single particles by hand further down, which
   // fixes the order of the blend modes.
   Con::evaluateText("datablock ParticleData(MixAdd) { lifetimeMS = 10000; };"
                     "datablock ParticleData(MixOver) { lifetimeMS = 10000; useInvAlpha = true; };"
                     "datablock ParticleEmitterData(Mixed) { particles = \"MixAdd\"; ejectionVelocity = 0;"
                     " velocityVariance = 0; };");
   ParticleEmitterData *data = nullptr;
   ASSERT_TRUE(Sim::findObject("Mixed", data));
   ParticleData *add = nullptr, *over = nullptr;
   ASSERT_TRUE(Sim::findObject("MixAdd", add));
   ASSERT_TRUE(Sim::findObject("MixOver", over));
   ParticleEmitter *emitter = new ParticleEmitter;
   emitter->setDataBlock(data);
   ASSERT_TRUE(emitter->registerObject());
   emitter->emitBurst(Point3F(0, 10, 0), Point3F(0, -1, 0), 0.0f, Point3F(0, 0, 0), 4);
   // Drawing order (newest first): over, over, add, over: three changes
   // from the initial additive state.
   ParticleData *kinds[4] = {over, over, add, over};
   U32 i = 0;
   // The burst made exactly four particles, one for each entry of kinds; a larger burst would read
   // past the array.
   for (Particle *p = emitter->getParticles(); p; p = p->next)
      p->dataBlock = kinds[i++];
   emitter->advanceTime(0.001f);
   // Saved before the replacement goes in, because countingBlendFunc() calls through it. It is put
   // back straight after the frame, ahead of the checks, so later drawing uses the real function
   // again.
   realBlendFunc = glBlendFunc;
   blendSwitches = 0;
   glBlendFunc = countingBlendFunc;
   renderAll();
   glBlendFunc = realBlendFunc;
   EXPECT_EQ(emitter->getDrawnCount(), 4u);
   // The initial (source alpha, one), then three switches; the scene draws
   // nothing else blended.
   EXPECT_EQ(blendSwitches, 1u + 3u);
}

class LitParticleViewTest : public ParticleViewTest
{
protected:
   void SetUp() override
   {
      // The base fixture comes first, since the texture needs the window and the lamp needs the
      // client scene.
      ParticleViewTest::SetUp();
      // The white texture lit particles modulate by, as the game ships it.
      GBitmap *white = new GBitmap(16, 16, false, GBitmap::RGBA);
      // Modulating by plain white leaves the light's colour as it is, so the pixels read back show
      // the lighting alone.
      for (U32 y = 0; y < 16; y++)
         for (U32 x = 0; x < 16; x++)
            white->setColor(x, y, ColorI(255, 255, 255, 255));
      mWhite = TextureRef("common/lighting/whiteNoAlpha", white, TextureKind::Mipped);
      // A green lamp 4 above the particle (10 ahead of the camera): its
      // normal points up.
      Con::evaluateText("new DemoLight(GreenLamp) { color = \"0 1 0 1\"; position = \"0 10 4\"; radius = 8; };");
   }

   void TearDown() override
   {
      // The preference is global and one test turns it off. Restoring it here works even when that
      // test stops early.
      Con::setVariableBool("$pref::LightManager::qnDynamicParticleSystemLighting", true);
      // The reference is dropped before the base teardown closes the window that its texture
      // belongs to.
      mWhite = TextureRef();
      ParticleViewTest::TearDown();
   }

   TextureRef mWhite;
};

TEST_F(LitParticleViewTest, AWhiteParticleThatAllowsLightingReadsTheGreenOfItsLight)
{
   emitOne("allowLighting = true; colors[0] = \"1 1 1 1\"; colors[1] = \"1 1 1 1\";");
   renderAll();
   const U32 centre = at(400, 300);
   // A white particle under a purely green light keeps only green; unlit, it would read high in
   // red and blue as well.
   EXPECT_GT(green(centre), 240);
   EXPECT_LT(red(centre), 15);
   EXPECT_LT(blue(centre), 15);
}

TEST_F(LitParticleViewTest, WithThePreferenceOffOrWithoutAllowLightingAParticleKeepsItsColour)
{
   // At 40 pixels a unit, x = -3 lands 120 pixels left of the centre at 280, and x = 3 at 520.
   // Each particle reaches 80 pixels to either side, so the two don't overlap.
   ParticleEmitter *unlit = emitOne("colors[0] = \"1 1 1 1\"; colors[1] = \"1 1 1 1\";", "", -3);
   Con::setVariableBool("$pref::LightManager::qnDynamicParticleSystemLighting", false);
   emitOne("allowLighting = true; colors[0] = \"1 1 1 1\"; colors[1] = \"1 1 1 1\";", "", 3);
   renderAll();
   // x = 3 at 10 ahead is a quarter of the view's half width right of the
   // centre; both white.
   for (S32 x : {280, 520})
   {
      const U32 pixel = at(x, 300);
      EXPECT_GT(red(pixel), 240) << x;
      EXPECT_GT(blue(pixel), 240) << x;
   }
   (void)unlit;
}

TEST_F(LitParticleViewTest, AParticleWithoutAllowLightingBesideALitOneKeepsItsColour)
{
   // Magenta has no green, so a mistake shows either way: multiplied by the green light it would
   // turn black, and with the light added it would gain green.
   emitOne("colors[0] = \"1 0 1 1\"; colors[1] = \"1 0 1 1\";", "", -3);
   emitOne("allowLighting = true; colors[0] = \"1 1 1 1\"; colors[1] = \"1 1 1 1\";", "", 3);
   renderAll();
   const U32 left = at(280, 300), right = at(520, 300);
   EXPECT_GT(red(left), 240) << "its own magenta, doubled back from half";
   EXPECT_GT(blue(left), 240);
   EXPECT_LT(green(left), 15);
   EXPECT_GT(green(right), 240);
   EXPECT_LT(red(right), 15);
}
