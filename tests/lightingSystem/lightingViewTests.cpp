// Lights installed by the light manager and read back from the engine's
// window on a private X server: a white quad a twentieth of d across faces
// a point light d away on its axis, and its centre shows the light's
// colour times the model's attenuation at d.
#include "gui/guiRenderTestSupport.h"

#include "lightingSystem/lightManager.h"
#include "lightingSystem/qnLightingModel.h"
#include "lightingTestSupport.h"

#include <cmath>

class LightingViewTest : public GuiRenderTest
{
protected:
   void SetUp() override
   {
      GuiRenderTest::SetUp();
      openClientScene();
      mManager = new LightManager;
   }

   void TearDown() override
   {
      delete mManager;
      closeClientScene();
      GuiRenderTest::TearDown();
   }

   // The quad (size across, at z 0, facing +z) fills the window through an
   // orthographic view down -z; world and eye coordinates are one.
   void drawLitQuad(LitObject &object, F32 size)
   {
      frame([&] {
         glMatrixMode(GL_PROJECTION);
         glPushMatrix();
         glLoadIdentity();
         glOrtho(-size / 2, size / 2, -size / 2, size / 2, -1000, 1000);
         glMatrixMode(GL_MODELVIEW);
         glPushMatrix();
         glLoadIdentity();
         glDisable(GL_TEXTURE_2D);
         glDisable(GL_BLEND);
         mManager->qnSetupLights(&object);
         glColor4f(1, 1, 1, 1);
         glNormal3f(0, 0, 1);
         glBegin(GL_QUADS);
         glVertex3f(-size / 2, -size / 2, 0);
         glVertex3f(size / 2, -size / 2, 0);
         glVertex3f(size / 2, size / 2, 0);
         glVertex3f(-size / 2, size / 2, 0);
         glEnd();
         mManager->resetGLLights();
         glPopMatrix();
         glMatrixMode(GL_PROJECTION);
         glPopMatrix();
         glMatrixMode(GL_MODELVIEW);
      });
   }

   static S32 channel(U32 pixel, U32 shift) { return S32((pixel >> shift) & 0xFF); }

   LightManager *mManager = nullptr;
};

TEST_F(LightingViewTest, AQuadFacingAPointLightShowsItsColourTimesTheModelsAttenuation)
{
   const F32 d = 20.0f;
   struct Case
   {
      F32 radius;
      ColorF colour;
   } cases[6] = {
      {16.0f, ColorF(0.8f, 0.6f, 0.4f)},    // Stock: r^2 / d^2 = 0.64
      {90.0f, ColorF(1.0f, 0.5f, 0.2f)},    // Advanced: r / 6d = 0.75
      {20.0f, ColorF(0.9f, 1.0f, 0.3f)},    // Inverse Square: 1 / 2
      {60.0f, ColorF(1.5f, 0.7f, 0.9f)},    // Inverse Square Fast Falloff: 0.47
      {40.0f, ColorF(0.3f, 0.9f, 1.2f)},    // Near Linear: 2 / 3
      {200.0f, ColorF(2.5f, 0.2f, 0.6f)},   // Near Linear Fast Falloff: 1 / 2 (red saturates)
   };
   ASSERT_EQ(qnLightingModel::getModelCount(), 6u);
   for (U32 i = 0; i < 6; i++)
   {
      qnLightingModel *model = qnLightingModel::getModel(i);
      LitObject object;
      object.setObjBox(Box3F(-d / 40, -d / 40, -0.01f, d / 40, d / 40, 0.01f));
      object.place(Point3F(0, 0, 0));
      qnLightRecord light = pointLight(Point3F(0, 0, d), cases[i].colour, cases[i].radius);
      light.lightingModelName = model->getName();
      mManager->clearLights();
      mManager->addLight(&light);
      drawLitQuad(object, d / 20);

      // The CPU's formula: colour / (c + l d + q d^2).
      model->setLight(&light);
      const Point3F terms = model->getAttenuation();
      model->resetLight();
      const F32 attenuation = 1.0f / (terms.x + terms.y * d + terms.z * d * d);
      const U32 centre = at(mWidth / 2, mHeight / 2);
      const F32 channels[3] = {cases[i].colour.red, cases[i].colour.green, cases[i].colour.blue};
      for (U32 c = 0; c < 3; c++)
      {
         const F32 lit = channels[c] * attenuation;
         const S32 expected = S32(std::lround(255.0f * (lit < 1.0f ? lit : 1.0f)));
         EXPECT_NEAR(channel(centre, 16 - 8 * c), expected, 3) << model->getName() << " channel " << c;
      }
   }
}

TEST_F(LightingViewTest, AQuadLitByNothingIsBlackAndEightLightsAddUp)
{
   const F32 d = 20.0f;
   LitObject object;
   object.setObjBox(Box3F(-0.5f, -0.5f, -0.01f, 0.5f, 0.5f, 0.01f));
   object.place(Point3F(0, 0, 0));
   drawLitQuad(object, d / 20);
   EXPECT_EQ(at(mWidth / 2, mHeight / 2), 0u);

   // Ten dim lights on the axis: only eight are GL lights, each adding
   // 0.05 x 0.25 of white (Stock, radius 10, 20 away).
   qnLightRecord lights[10];
   for (qnLightRecord &light : lights)
   {
      light = pointLight(Point3F(0, 0, d), ColorF(0.2f, 0.2f, 0.2f), 10.0f);
      mManager->addLight(&light);
   }
   drawLitQuad(object, d / 20);
   EXPECT_NEAR(channel(at(mWidth / 2, mHeight / 2), 8), S32(std::lround(255.0f * 8 * 0.2f * 0.25f)), 3);
}
