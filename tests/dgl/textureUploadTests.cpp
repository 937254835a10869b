// Texture upload against real GL: a private Xvfb, Mesa's software renderer
// through the GL binding, and the GL state and pixels read back.
#include "textureTestSupport.h"

#include "dgl/gPalette.h"
#include "platform/gameInterface.h"
#include "platform/platformProcess.h"
#include "platform/platformVideo.h"
#include "platform/platformWindow.h"
#include "testing/glTestWindow.h"
#include "testing/xvfbDisplay.h"

#include <initializer_list>

namespace
{
   // Kills and resurrects the texture manager when the display device
   // restarts, as the demonstration game does.
   class TextureGame : public GameInterface
   {
   public:
      // A device restart reaches this before textureResurrect. The restart test holds a TextureRef
      // across the pair and expects it to give a usable GL name again, with event codes 0 and then
      // 1 arriving at its callback.
      void textureKill() override { TextureManager::zombify(); }
      void textureResurrect() override { TextureManager::resurrect(); }
   };

   // A colour read back from GL, without alpha because both readers ask for GL_RGB. Equality is
   // exact, so a check that allows for rounding compares the channels one by one instead.
   struct Pixel
   {
      U8 r, g, b;
      bool operator==(const Pixel &o) const { return r == o.r && g == o.g && b == o.b; }
   };

   // The value starts at -1 because a failing GL query leaves its output alone, and no test
   // expects -1. A width of 0 is GL's answer for a level without an image, which the tests use to
   // find the end of a mip chain. The texture stays bound afterwards.
   GLint levelValue(GLuint name, GLint level, GLenum what)
   {
      GLint value = -1;
      glBindTexture(GL_TEXTURE_2D, name);
      glGetTexLevelParameteriv(GL_TEXTURE_2D, level, what, &value);
      return value;
   }

   // Sampling state belongs to the texture object as a whole, so there is no level to pass. Like
   // levelValue, this replaces the current GL_TEXTURE_2D binding and returns -1 when the query
   // fails.
   GLint parameter(GLuint name, GLenum what)
   {
      GLint value = -1;
      glBindTexture(GL_TEXTURE_2D, name);
      glGetTexParameteriv(GL_TEXTURE_2D, what, &value);
      return value;
   }

   // The texture drawn over a w x h rectangle at the window's bottom left.
   void drawQuad(GLuint name, U32 width, U32 height)
   {
      // Viewport and projection span the same 800 x 600, so one unit is one pixel. A quad of the
      // texture's own size is then sampled at texel centres, and readPixel can expect the stored
      // colour without blending.
      glViewport(0, 0, 800, 600);
      glMatrixMode(GL_PROJECTION);
      glLoadIdentity();
      glOrtho(0, 800, 0, 600, -1, 1);
      glMatrixMode(GL_MODELVIEW);
      glLoadIdentity();
      glClearColor(0, 0, 0, 1);
      glClear(GL_COLOR_BUFFER_BIT);
      glEnable(GL_TEXTURE_2D);
      glBindTexture(GL_TEXTURE_2D, name);
      // GL_REPLACE takes the texel colour as it is; GL's default mode would multiply it by the
      // current colour.
      glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
      glBegin(GL_QUADS);
      // t = 0 goes to the bottom edge, so the first row handed to GL lands on window row 0 and
      // reading back needs no flip.
      glTexCoord2f(0, 0);
      glVertex2f(0, 0);
      glTexCoord2f(1, 0);
      glVertex2f(F32(width), 0);
      glTexCoord2f(1, 1);
      glVertex2f(F32(width), F32(height));
      glTexCoord2f(0, 1);
      glVertex2f(0, F32(height));
      glEnd();
      glFinish();
   }

   // Texel (x, y) of the quad: texture row y is drawn at window row y.
   Pixel readPixel(U32 x, U32 y)
   {
      U8 rgb[3] = {};
      glPixelStorei(GL_PACK_ALIGNMENT, 1);
      glReadPixels(GLint(x), GLint(y), 1, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb);
      return {rgb[0], rgb[1], rgb[2]};
   }

   std::vector<U8> textureImage(GLuint name, U32 width, U32 height)
   {
      // glGetTexImage takes no size and writes the whole level, so width and height must be those
      // of the padded texture, not of the picture. Pack alignment 1 keeps the rows tight: a row of
      // 5 pixels is 15 bytes, which the default alignment of 4 would stretch to 16.
      std::vector<U8> pixels(width * height * 3);
      glBindTexture(GL_TEXTURE_2D, name);
      glPixelStorei(GL_PACK_ALIGNMENT, 1);
      glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
      return pixels;
   }
}

class GLTextureTest : public TextureFilesTest
{
protected:
   // The order matters: the window needs the X server, and the texture manager is created by the
   // base SetUp once the window is there, so that it finds GL usable. A failed ASSERT here makes
   // googletest skip the test body but still run TearDown.
   void SetUp() override
   {
      ASSERT_TRUE(mXvfb.start());
      Platform::init();
      Con::setVariableBool("$pref::Video::allowD3D", true);
      openGLTestWindow("Texture Test");
      ASSERT_NE(Platform::getMainWindow(), 0u);
      TextureFilesTest::SetUp();
      ASSERT_TRUE(TextureManager::isGLUsable());
   }

   // Undoes SetUp from the inside out: textures and managers go before the platform is shut down.
   // The check for an active manager covers a SetUp that stopped before creating one.
   void TearDown() override
   {
      if (TextureManager::isActive())
         TextureManager::preDestroy();
      TextureFilesTest::TearDown();
      Platform::shutdown();
   }

   // Members are destroyed after TearDown has run, so the X server outlives Platform::shutdown.
   XvfbDisplay mXvfb;
};

TEST_F(GLTextureTest, APaddedTextureRepeatsItsLastColumnAndRow)
{
   // Both sides are off a power of two: 100 goes up to 128 and 60 to 64. The gradient stores each
   // pixel's own coordinates, so a texel tells which column and row it was copied from.
   TextureRef handle("pad", gradient(100, 60), TextureKind::OneLevel);
   const GLuint name = handle.getGLTexture();
   ASSERT_NE(name, 0u);
   EXPECT_EQ(levelValue(name, 0, GL_TEXTURE_WIDTH), 128);
   EXPECT_EQ(levelValue(name, 0, GL_TEXTURE_HEIGHT), 64);
   // One level is enough here because GL_LINEAR, checked next, does not read the smaller levels.
   EXPECT_EQ(levelValue(name, 1, GL_TEXTURE_WIDTH), 0);
   EXPECT_EQ(parameter(name, GL_TEXTURE_MIN_FILTER), GLint(GL_LINEAR));
   const std::vector<U8> image = textureImage(name, 128, 64);
   auto texel = [&](U32 x, U32 y) { return Pixel{image[(y * 128 + x) * 3], image[(y * 128 + x) * 3 + 1], image[(y * 128 + x) * 3 + 2]}; };
   EXPECT_TRUE((texel(99, 59) == Pixel{99, 59, 100}));
   // Columns 100 and 127 are the first and last of the padding, 113 lies between them. Row 20 is
   // well inside the picture, so only the column copy is tested.
   for (U32 x : {100u, 113u, 127u})
      EXPECT_TRUE(texel(x, 20) == texel(99, 20)) << x;
   for (U32 y : {60u, 63u})
      EXPECT_TRUE(texel(30, y) == texel(30, 59)) << y;
   // The corner lies beyond both edges, so it must take the picture's last pixel, (99, 59).
   EXPECT_TRUE(texel(127, 63) == texel(99, 59));
   EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(GLTextureTest, InternalFormatsFollowTheSixteenBitAndCompressionPreferences)
{
   TextureRef full("full", gradient(8, 8, GBitmap::RGBA), TextureKind::OneLevel);
   EXPECT_EQ(levelValue(full.getGLTexture(), 0, GL_TEXTURE_INTERNAL_FORMAT), GLint(GL_RGBA8));
   // The preference is changed between two uploads and each format is read straight after its own,
   // so a difference comes from the preference. It is put back so that the textures below are not
   // affected.
   Con::setVariableBool("$pref::OpenGL::force16BitTexture", true);
   TextureRef reduced("reduced", gradient(8, 8, GBitmap::RGBA), TextureKind::OneLevel);
   EXPECT_EQ(levelValue(reduced.getGLTexture(), 0, GL_TEXTURE_INTERNAL_FORMAT), GLint(GL_RGBA4));
   Con::setVariableBool("$pref::OpenGL::force16BitTexture", false);

   if (!gGLState.ARBTextureCompression)
      GTEST_SKIP() << "the driver has no texture compression";
   // With compression allowed, the kind decides: the mipped texture is stored compressed and the
   // single-level one, from an equal bitmap, is not.
   Con::setVariableBool("$pref::OpenGL::allowCompression", true);
   TextureRef chained("chained", gradient(32, 32), TextureKind::Mipped);
   EXPECT_EQ(levelValue(chained.getGLTexture(), 0, GL_TEXTURE_COMPRESSED_ARB), 1);
   TextureRef single("single", gradient(32, 32), TextureKind::OneLevel);
   EXPECT_EQ(levelValue(single.getGLTexture(), 0, GL_TEXTURE_COMPRESSED_ARB), 0);
   Con::setVariableBool("$pref::OpenGL::allowCompression", false);
}

TEST_F(GLTextureTest, MippedKindsGetASmallTextureOfTheirLowLevels)
{
   // The small texture starts four halvings below the large one: 256 gives 16, 16 gives 1, and 8
   // has no such level, so its name stays 0. The large chain runs from level 0 at 256 to level 8
   // at 1.
   TextureRef large("large", gradient(256, 256), TextureKind::Mipped);
   ASSERT_NE(large.getEntry()->smallTexGLName, 0u);
   EXPECT_EQ(levelValue(large.getEntry()->texGLName, 8, GL_TEXTURE_WIDTH), 1);
   const GLuint small = large.getEntry()->smallTexGLName;
   // The closing 0 checks that the chain stops after the 1 x 1 level.
   const GLint widths[] = {16, 8, 4, 2, 1, 0};
   for (GLint level = 0; level < 6; level++)
      EXPECT_EQ(levelValue(small, level, GL_TEXTURE_WIDTH), widths[level]) << level;

   TextureRef sixteen("sixteen", gradient(16, 16), TextureKind::Mipped);
   ASSERT_NE(sixteen.getEntry()->smallTexGLName, 0u);
   EXPECT_EQ(levelValue(sixteen.getEntry()->smallTexGLName, 0, GL_TEXTURE_WIDTH), 1);
   EXPECT_EQ(levelValue(sixteen.getEntry()->smallTexGLName, 1, GL_TEXTURE_WIDTH), 0);
   TextureRef eight("eight", gradient(8, 8), TextureKind::Mipped);
   EXPECT_EQ(eight.getEntry()->smallTexGLName, 0u);

   // A reduction of 2 uploads from the 64 x 64 level.
   TextureManager::setMipReduction(2);
   // 256 halved twice is 64, so level 0 of this texture is what would otherwise be level 2. The
   // base TearDown sets the reduction back to 0.
   TextureRef reducedHandle("reducedLarge", gradient(256, 256), TextureKind::Mipped);
   EXPECT_EQ(levelValue(reducedHandle.getGLTexture(), 0, GL_TEXTURE_WIDTH), 64);
   EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(GLTextureTest, APaddedChainedTextureIsComplete)
{
   // 100 x 60 with a chain: the padded copy carries its own chain.
   TextureRef handle("padChain", gradient(100, 60), TextureKind::Mipped);
   const GLuint name = handle.getGLTexture();
   // The chain follows the padded size: 128 halved seven times is 1, so level 7 is the last.
   EXPECT_EQ(levelValue(name, 0, GL_TEXTURE_WIDTH), 128);
   EXPECT_EQ(levelValue(name, 7, GL_TEXTURE_WIDTH), 1);
   EXPECT_EQ(parameter(name, GL_TEXTURE_MIN_FILTER), GLint(GL_LINEAR_MIPMAP_NEAREST));
   // 128 x 64 texels on 32 x 16 pixels is a reduction by 4 both ways, which selects level 2.
   drawQuad(name, 32, 16);   // minified: only a complete chain draws colour
   const Pixel pixel = readPixel(16, 8);
   // Blue is 100 across the gradient, so averaging keeps it near 100. An incomplete texture is
   // treated by GL as if texturing were off, and neither the cleared black (0) nor GL's initial
   // white (255) fits the range.
   EXPECT_GT(pixel.b, 80);
   EXPECT_LT(pixel.b, 120);
}

TEST_F(GLTextureTest, TerrainKindsAreTrilinearAndAnisotropyStaysInRange)
{
   for (TextureKind kind : {TextureKind::TerrainHalved, TextureKind::TerrainInvertedHalved})
   {
      TextureRef terrain("terrain", gradient(64, 64), kind);
      EXPECT_EQ(parameter(terrain.getGLTexture(), GL_TEXTURE_MIN_FILTER), GLint(GL_LINEAR_MIPMAP_LINEAR)) << U32(kind);
   }
   TextureRef plain("plainTerrain", gradient(64, 64), TextureKind::TerrainPlain);
   EXPECT_EQ(parameter(plain.getGLTexture(), GL_TEXTURE_MIN_FILTER), GLint(GL_LINEAR_MIPMAP_NEAREST));

   if (!gGLState.anisotropicFiltering)
      GTEST_SKIP() << "the driver has no anisotropic filtering";
   // The preference is a fraction of the driver's maximum added to 1: with a maximum of 16, 0.5
   // gives 1 + 8 = 9.
   Con::setVariableFloat("$pref::OpenGL::textureAnisotropy", 0.5f);
   TextureRef sharp("sharp", gradient(64, 64), TextureKind::Mipped);
   GLfloat anisotropy = 0;
   glBindTexture(GL_TEXTURE_2D, sharp.getGLTexture());
   glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, &anisotropy);
   EXPECT_FLOAT_EQ(anisotropy, 1.0f + gGLState.maxAnisotropy * 0.5f);

   // 0 would be refused by GL; 1 is the least it takes.
   glGetError();
   const char *zero[] = {"setOpenGLAnisotropy", "0"};
   Con::executeCommand(2, zero);
   EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
   // No texture is bound again after the command, so this reads the one that is bound when the
   // command returns.
   glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, &anisotropy);
   EXPECT_FLOAT_EQ(anisotropy, 1.0f);
   // At full strength the same sum would pass the limit, 1 + 16 = 17 for a maximum of 16, so the
   // result must be held at the maximum.
   Con::setVariableFloat("$pref::OpenGL::textureAnisotropy", 1.0f);
   TextureRef most("most", gradient(64, 64), TextureKind::Mipped);
   glBindTexture(GL_TEXTURE_2D, most.getGLTexture());
   glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, &anisotropy);
   EXPECT_FLOAT_EQ(anisotropy, gGLState.maxAnisotropy);
   EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(GLTextureTest, AQuadDrawsTheSameAfterAFlushAndADeviceRestart)
{
   putPng("art/quad.png", 64, 32);
   // The name has no extension; the lookup has to find the .png. At 64 x 32 the picture needs no
   // padding and is drawn pixel for pixel.
   TextureRef handle("art/quad");
   const GLuint before = handle.getGLTexture();
   ASSERT_NE(before, 0u);
   drawQuad(before, 64, 32);
   const Pixel drawn = readPixel(40, 20);
   EXPECT_NEAR(drawn.r, 40, 1);
   EXPECT_NEAR(drawn.g, 20, 1);
   EXPECT_EQ(drawn.b, 100);

   std::vector<U32> events;
   // The manager is given a pointer to the local events vector, so the callback is unregistered at
   // the end, before the vector goes away.
   const U32 id = TextureManager::registerEventCallback(
      [](U32 code, void *data) { static_cast<std::vector<U32> *>(data)->push_back(code); }, &events);
   const char *flush[] = {"flushTextureCache"};
   Con::executeCommand(1, flush);
   EXPECT_EQ(events, (std::vector<U32>{0, 1}));
   // The name is asked for again through the same handle, since a flush may give the texture
   // another one.
   const GLuint flushed = handle.getGLTexture();
   ASSERT_NE(flushed, 0u);
   EXPECT_EQ(glIsTexture(before) ? before != flushed : true, true);
   drawQuad(flushed, 64, 32);
   EXPECT_TRUE(readPixel(40, 20) == drawn);

   // The device activated again over its context kills and resurrects.
   TextureGame game;
   // Cleared so that the next comparison sees the events of the restart alone.
   events.clear();
   ASSERT_TRUE(Video::setDevice("OpenGL", 800, 600, 32, false));
   EXPECT_EQ(events, (std::vector<U32>{0, 1}));
   ASSERT_NE(handle.getGLTexture(), 0u);
   drawQuad(handle.getGLTexture(), 64, 32);
   EXPECT_TRUE(readPixel(40, 20) == drawn);
   TextureManager::unregisterEventCallback(id);
}

TEST_F(GLTextureTest, APalettizedBitmapShowsItsPaletteColours)
{
   // A 2 x 2 .bm8 with indices 1, 2, 3, 4 and colours i x (40, 20, 10).
   bitmapTest::Bytes file;
   bitmapTest::putU32(file, 4);
   for (U32 value : {2u, 2u, 1u, 1u, 0u})
      bitmapTest::putU32(file, value);
   bitmapTest::putU32(file, 1);
   bitmapTest::putU32(file, GPalette::RGB);
   // Four bytes an entry. The cast wraps for high indices (40 x 7 = 280 becomes 24), but the
   // pixels use entries 1 to 4, whose largest value is 160.
   for (U32 i = 0; i < 256; i++)
      for (U32 c : {40u * i, 20u * i, 10u * i, 255u})
         file.push_back(U8(c));
   for (U8 index : {1, 2, 3, 4})
      file.push_back(index);
   put("art/pal.bm8", file);

   TextureRef handle("art/pal.bm8");
   ASSERT_NE(handle.getGLTexture(), 0u);
   // Two texels are stretched over 64 pixels. Linear filtering would blend them, while nearest
   // gives each a flat 32 x 32 block, with 10 and 50 well inside the first and second.
   handle.setFilterNearest();
   drawQuad(handle.getGLTexture(), 64, 64);
   EXPECT_TRUE((readPixel(10, 10) == Pixel{40, 20, 10}));    // texture row 0, column 0: index 1
   EXPECT_TRUE((readPixel(50, 10) == Pixel{80, 40, 20}));    // index 2
   EXPECT_TRUE((readPixel(10, 50) == Pixel{120, 60, 30}));   // index 3
   EXPECT_TRUE((readPixel(50, 50) == Pixel{160, 80, 40}));   // index 4
}

TEST_F(GLTextureTest, RefreshingAnEntryWithoutAGLNameFillsANewOne)
{
   // The pointer is kept because the entry of a OneLevelKeep texture goes on using this bitmap:
   // later setColor calls change what refresh uploads.
   GBitmap *bitmap = gradient(32, 32);
   TextureRef handle("kept", bitmap, TextureKind::OneLevelKeep);
   CachedTexture *entry = handle.getEntry();
   // Deleting the name and zeroing the field leaves an entry with a bitmap but no GL texture, the
   // state refresh has to recover from.
   glDeleteTextures(1, &entry->texGLName);
   entry->texGLName = 0;
   // Far from the gradient's (5, 5, 100), so an upload of old pixels would show.
   bitmap->setColor(5, 5, ColorI(250, 1, 2));
   glGetError();
   TextureManager::refresh(entry);
   EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
   ASSERT_NE(entry->texGLName, 0u);
   drawQuad(entry->texGLName, 32, 32);
   EXPECT_TRUE((readPixel(5, 5) == Pixel{250, 1, 2}));

   // An entry with storage is replaced in place.
   bitmap->setColor(6, 6, ColorI(3, 251, 4));
   TextureManager::refresh(entry);
   EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
   drawQuad(entry->texGLName, 32, 32);
   EXPECT_TRUE((readPixel(6, 6) == Pixel{3, 251, 4}));
}

TEST_F(GLTextureTest, ARefreshedNonPowerOfTwoImageRepeatsItsNewEdgesIntoThePadding)
{
   // 5 x 3 pads to 8 x 4. A refresh in place sends the picture, its last
   // column once to the right and its last row (with the corner) once below:
   // everything linear filtering of the picture reads.
   GBitmap *bitmap = gradient(5, 3);
   TextureRef handle("video frame", bitmap, TextureKind::OneLevelKeep);
   CachedTexture *entry = handle.getEntry();
   ASSERT_NE(entry->texGLName, 0u);
   // Each pixel changes, blue from 100 to 77, so a texel left over from the first upload cannot
   // match.
   for (U32 y = 0; y < 3; y++)
      for (U32 x = 0; x < 5; x++)
         bitmap->setColor(x, y, ColorI(U8(10 * x + 1), U8(10 * y + 2), 77));
   glGetError();
   TextureManager::refresh(entry);
   EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
   const std::vector<U8> image = textureImage(entry->texGLName, 8, 4);
   auto texel = [&](U32 x, U32 y) {
      const U8 *p = &image[(size_t(y) * 8 + x) * 3];
      return Pixel{p[0], p[1], p[2]};
   };
   // Six columns and four rows are the 5 x 3 picture plus one copied column and row. Columns 6 and
   // 7 are left out because a refresh in place does not send them.
   for (U32 y = 0; y < 4; y++)
      for (U32 x = 0; x < 6; x++)
      {
         // Clamps to the picture's last pixel: texel (5, 3) must equal pixel (4, 2), which is (41,
         // 22, 77).
         const U32 sx = x < 5 ? x : 4, sy = y < 3 ? y : 2;
         EXPECT_TRUE((texel(x, y) == Pixel{U8(10 * sx + 1), U8(10 * sy + 2), 77})) << x << "," << y;
      }
}

TEST_F(GLTextureTest, RegisteredBitmapsGoUpUnchangedAfterAFlush)
{
   GBitmap *bitmap = gradient(32, 16, GBitmap::RGBA);
   CachedTexture *entry = TextureManager::registerBitmap("made/in/code", bitmap, false);
   TextureRef handle;
   // Looking the name up must find the entry made by registerBitmap, not create a second one.
   handle = TextureRef("made/in/code", TextureKind::Registered, false);
   ASSERT_EQ(handle.getEntry(), entry);
   drawQuad(entry->texGLName, 32, 16);
   const Pixel drawn = readPixel(20, 10);
   EXPECT_TRUE((drawn == Pixel{20, 10, 100}));
   TextureManager::flush();
   // The flush must keep the very same bitmap, since there is no file to load these pixels from
   // again.
   EXPECT_EQ(entry->bitmap, bitmap);
   ASSERT_NE(entry->texGLName, 0u);
   drawQuad(entry->texGLName, 32, 16);
   EXPECT_TRUE(readPixel(20, 10) == drawn);
}
