// Interior detail maps as the window shows them, on a private X server: a
// quad drawn through a detail pass with the 2 x 2 grey default texture
// keeps its colour times 254/255 on each of the two units, and a material
// index past the list leaves the detail textures bound before it.
#include "gui/guiRenderTestSupport.h"

#include "dgl/gBitmap.h"
#include "dgl/materialList.h"
#include "dgl/textureManager.h"
#include "lightingSystem/lightManager.h"
#include "lightingSystem/qnDetailMapping.h"

#include <cstring>

class DetailMappingViewTest : public GuiRenderTest
{
protected:
   void SetUp() override
   {
      GuiRenderTest::SetUp();
      Con::setVariableBool("$pref::Interior::qnDetailMaps", true);
   }

   void TearDown() override
   {
      Con::setVariableBool("$pref::Interior::qnDetailMaps", false);
      GuiRenderTest::TearDown();
   }

   /// A quad over the whole window in the grey, base texture units off,
   /// through the mapping's detail pass with the material's textures.
   void drawQuad(qnDetailMapping &mapping, F32 grey, U32 material, U32 preBound = 0)
   {
      static const F32 coordinates[8] = {0, 0, 1, 0, 1, 1, 0, 1};
      static const F32 corners[8] = {-1, -1, 1, -1, 1, 1, -1, 1};
      frame([&] {
         glMatrixMode(GL_PROJECTION);
         glPushMatrix();
         glLoadIdentity();
         glMatrixMode(GL_MODELVIEW);
         glPushMatrix();
         glLoadIdentity();
         glDisable(GL_BLEND);
         glActiveTextureARB(GL_TEXTURE0_ARB);
         glDisable(GL_TEXTURE_2D);
         glColor4f(grey, grey, grey, 1);
         glEnableClientState(GL_VERTEX_ARRAY);
         glVertexPointer(2, GL_FLOAT, 0, corners);
         mapping.beginDetailPass(coordinates, 2 * sizeof(F32));
         if (preBound)
            for (GLenum unit : {GL_TEXTURE2_ARB, GL_TEXTURE3_ARB})
            {
               glActiveTextureARB(unit);
               glBindTexture(GL_TEXTURE_2D, preBound);
            }
         mapping.bindDetailTextures(material);
         glActiveTextureARB(GL_TEXTURE0_ARB);
         glDrawArrays(GL_QUADS, 0, 4);
         mapping.endDetailPass();
         glDisableClientState(GL_VERTEX_ARRAY);
         glMatrixMode(GL_PROJECTION);
         glPopMatrix();
         glMatrixMode(GL_MODELVIEW);
         glPopMatrix();
      });
   }

   S32 red() const { return S32((at(mWidth / 2, mHeight / 2) >> 16) & 0xFF); }
};

TEST_F(DetailMappingViewTest, TheGreyDefaultScalesByTwoTimes127OverTwo55OnEachUnit)
{
   if (!LightManager::canUseDetailMaps())
      GTEST_SKIP() << "fewer than four texture units here";
   MaterialList materials;
   materials.addMaterial("plain"); // no mapping: the grey default
   qnDetailMapping mapping;
   mapping.loadDetailTextures(&materials);
   ASSERT_NE(mapping.getDefaultTexture(), nullptr);
   EXPECT_EQ(mapping.getTexture(0), nullptr);

   drawQuad(mapping, 1.0f, 0);
   EXPECT_NEAR(red(), 253, 1) << "255 x (254 / 255)^2";
   drawQuad(mapping, 0.5f, 0);
   EXPECT_NEAR(red(), 127, 1);
}

TEST_F(DetailMappingViewTest, AnIndexPastTheMaterialsLeavesTheBoundTexturesAlone)
{
   if (!LightManager::canUseDetailMaps())
      GTEST_SKIP() << "fewer than four texture units here";
   MaterialList materials;
   materials.addMaterial("plain");
   qnDetailMapping mapping;
   mapping.loadDetailTextures(&materials);

   // A bright texture (200) bound on both units before: past the list it
   // stays, 0.25 x (400 / 255)^2 = 0.615; index 0 binds the grey default.
   GBitmap *bright = new GBitmap(2, 2, false, GBitmap::RGB);
   std::memset(bright->getBits(0), 200, 2 * 2 * 3);
   TextureRef brightTexture(TextureManager::registerBitmap(nullptr, bright, false));
   ASSERT_NE(brightTexture.getGLTexture(), 0u);
   drawQuad(mapping, 0.25f, 5, brightTexture.getGLTexture());
   EXPECT_NEAR(red(), 157, 3);
   drawQuad(mapping, 0.25f, 0, brightTexture.getGLTexture());
   EXPECT_NEAR(red(), 63, 2);
}
