// Block textures on the card: the cache's textures are uploaded as
// RGB5551 (GL_UNSIGNED_SHORT_5_5_5_1) with all eight levels, read back from
// Mesa's software renderer on a private Xvfb, both when registered and when
// a spare from the pool is filled again.
#include "core/scratchArena.h"
#include "platform/platformProcess.h"
#include "platform/platformVideo.h"
#include "platform/platformWindow.h"
#include "terrain/blender.h"
#include "terrain/terrRender.h"
#include "terrainTestSupport.h"
#include "testing/glTestWindow.h"
#include "testing/xvfbDisplay.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
   using terrainWriter::Terrain;

   // Needs a current GL context and leaves the texture bound. The -1 stays in place when the query
   // fails, so it cannot pass for a real width or format.
   GLint levelValue(GLuint name, GLint level, GLenum what)
   {
      GLint value = -1;
      glBindTexture(GL_TEXTURE_2D, name);
      glGetTexLevelParameteriv(GL_TEXTURE_2D, level, what, &value);
      return value;
   }

   // side must be the level's real width, since GL writes the whole level whatever the vector
   // holds. Reading in the blender's own 16-bit format lets the texels be compared word for word.
   std::vector<U16> levelTexels(GLuint name, GLint level, U32 side)
   {
      std::vector<U16> texels(side * side);
      glBindTexture(GL_TEXTURE_2D, name);
      glPixelStorei(GL_PACK_ALIGNMENT, 1);
      glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, texels.data());
      return texels;
   }

   // The blender's own block texture, every level.
   struct Expected
   {
      std::vector<U16> levels[Blender::MipLevels];
      // The form in which blend takes its targets. They point into this object's vectors, so a
      // copied Expected would still point at the original's memory.
      U16 *pointers[Blender::MipLevels];
      Expected()
      {
         for (U32 l = 0; l < Blender::MipLevels; l++)
         {
            levels[l].resize((128u >> l) * (128u >> l));
            pointers[l] = levels[l].data();
         }
      }
   };
}

class TerrainTextureUploadTest : public TerrainTest
{
protected:
   void SetUp() override
   {
      TerrainTest::SetUp();
      // Each step needs the one before: the display for the platform, the platform for the window,
      // and the window's GL context for the texture manager, which is then checked to be usable.
      ASSERT_TRUE(mXvfb.start());
      Platform::init();
      openGLTestWindow("Terrain Texture Test");
      ASSERT_NE(Platform::getMainWindow(), 0u);
      gClientSceneGraph = new SceneGraph(true);
      if (!ScratchArena::isInitialized())
         ScratchArena::init();
      TextureManager::create();
      ASSERT_TRUE(TextureManager::isGLUsable());
      TerrainRender::init();
      // The block's own light map is blended here.
      Con::setVariableBool("$pref::LightManager::qnBlendedTerrainDynamicLighting", false);

      // Red grass and a blue rock, blended on a diagonal.
      Terrain t;
      t.names[0] = "grass";
      t.names[1] = "rock";
      t.alpha[0].assign(terrainWriter::Count, 0);
      t.alpha[1].assign(terrainWriter::Count, 0);
      for (int y = 0; y < 256; y++)
         for (int x = 0; x < 256; x++)
         {
            // The two alphas add up to 255 on each square: at (100, 200), 300 & 255 gives grass 44
            // and rock 211.
            const int a = (x + y) & 255;
            t.alpha[0][size_t(Terrain::index(x, y))] = uint8_t(a);
            t.alpha[1][size_t(Terrain::index(x, y))] = uint8_t(255 - a);
         }
      const std::string path = writeTerrain("upload", t);
      writeTexture("game/terrains/grass.png", 220, 40, 30);
      writeTexture("game/terrains/rock.png", 30, 60, 200);
      openGame();
      ghost = ghostOf(path);
      ASSERT_TRUE(ghost);
      GBitmap *lightMap = new GBitmap(512, 512, false, GBitmap::RGB5551);
      U16 *texels = reinterpret_cast<U16 *>(lightMap->getBits());
      // The low field changes along a row and the middle one with the row, so misplaced texels
      // show up. Texel 1029 lies in row 2: 7203 & 31 = 3, 1029 >> 9 = 2, and the high field is 20.
      for (U32 i = 0; i < 512 * 512; i++)
         texels[i] = U16(((i * 7) & 31) << 1 | ((i >> 9) & 31) << 6 | 20 << 11 | 1);
      ghost->setLightMap(lightMap);
      TerrainRender::setCurrentBlock(ghost);
      TerrainRender::setRepetition(0, 0);
   }

   void TearDown() override
   {
      Con::setVariableBool("$pref::LightManager::qnBlendedTerrainDynamicLighting", true);
      TerrainTest::TearDown();
      TerrainRender::shutdown();
      // SetUp can stop at an ASSERT before the manager is created, and then there is nothing to
      // destroy.
      if (TextureManager::isActive())
      {
         TextureManager::preDestroy();
         TextureManager::destroy();
      }
      delete gClientSceneGraph;
      gClientSceneGraph = nullptr;
      Platform::shutdown();
   }

   // One frame that draws the block; its entry.
   BlockTextureEntry *draw(S32 x, S32 y, S32 level)
   {
      TerrainRender::updateLightingMode();
      BlockTextureEntry *entry = TerrainRender::getBlockTexture(x, y, level);
      while (TerrainRender::takeFrameEntry())
         ;
      TerrainRender::endTextureFrame();
      // Still valid after the frame, because the entry stays in its slot; nothing is trimmed here.
      return entry;
   }

   void expectOnTheCard(const BlockTextureEntry *entry)
   {
      // Blends the same block again in memory from the same light map, so the test checks the
      // upload and not whether the blend itself is right.
      Expected expected;
      ghost->getBlender()->blend(entry->x, entry->y, entry->level,
                                 reinterpret_cast<const U16 *>(ghost->getLightMap()->getBits()), expected.pointers);
      const GLuint name = entry->texture.getGLTexture();
      ASSERT_NE(name, 0u);
      EXPECT_EQ(levelValue(name, 0, GL_TEXTURE_INTERNAL_FORMAT), GLint(GL_RGB5_A1));
      for (U32 l = 0; l < Blender::MipLevels; l++)
      {
         EXPECT_EQ(levelValue(name, GLint(l), GL_TEXTURE_WIDTH), GLint(128u >> l));
         EXPECT_EQ(levelTexels(name, GLint(l), 128u >> l), expected.levels[l]) << "level " << l;
      }
      EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
   }

   // Destroyed with the fixture, after TearDown, so the display outlives the platform shutdown.
   XvfbDisplay mXvfb;
   GhostBlock *ghost = nullptr;
};

TEST_F(TerrainTextureUploadTest, ARegisteredBlockTextureHoldsTheBlendOnEveryLevel)
{
   BlockTextureEntry *entry = draw(8, 16, 3);
   ASSERT_TRUE(entry);
   expectOnTheCard(entry);
}

TEST_F(TerrainTextureUploadTest, ASpareFilledAgainHoldsTheNewBlend)
{
   TerrainRender::fillSparePool();
   BlockTextureEntry *entry = draw(40, 4, 2);
   ASSERT_TRUE(entry);
   EXPECT_EQ(TerrainRender::getSparePoolSize(), U32(TerrainRender::SpareTextures) - 1);
   expectOnTheCard(entry);
   BlockTextureEntry *coarse = draw(64, 128, 6);
   expectOnTheCard(coarse);
}
