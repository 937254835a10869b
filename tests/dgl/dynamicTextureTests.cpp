// Dynamic textures against real GL on a private Xvfb: texture sizes and
// shares, the copy rectangle in GL's coordinates, copies of the back buffer
// drawn again through a vector field (flipped or not) and read back, and the
// texture across zombify and resurrect.
#include "textureTestSupport.h"

#include "dgl/dgl.h"
#include "dgl/dynamicTexture.h"
#include "dgl/vectorField.h"
#include "platform/platformProcess.h"
#include "platform/platformVideo.h"
#include "platform/platformWindow.h"
#include "testing/glTestWindow.h"
#include "testing/xvfbDisplay.h"

#include <string>

namespace
{
   const ColorI Red(255, 0, 0, 255), Green(0, 255, 0, 255), Blue(0, 0, 255, 255), White(255, 255, 255, 255);
   // Packs a colour as 0xRRGGBB without its alpha, the same layout that at() builds from a pixel
   // read back, so the two compare directly: Green gives 0x00FF00.
   U32 rgb(const ColorI &c) { return U32(c.red) << 16 | U32(c.green) << 8 | U32(c.blue); }

   class DynamicTextureTest : public TextureFilesTest
   {
   protected:
      // The display, the platform and the window come up before the base fixture, because the
      // check after it expects the texture manager to find a usable GL. A failed ASSERT leaves
      // SetUp at that point, and googletest still calls TearDown.
      void SetUp() override
      {
         ASSERT_TRUE(mXvfb.start());
         Platform::init();
         openGLTestWindow("Dynamic Texture Test");
         ASSERT_NE(Platform::getMainWindow(), 0u);
         TextureFilesTest::SetUp();
         ASSERT_TRUE(TextureManager::isGLUsable());
         Platform::getWindowSize(mWidth, mHeight);
         // The expected numbers below are written for a window 600 high, such as the copy row 300
         // = 600 - (100 + 200), so any other height ends the test here.
         ASSERT_EQ(mHeight, 600);
      }

      void TearDown() override
      {
         // SetUp may have stopped before the manager was started, hence the check. The manager is
         // taken down while the platform still runs; Platform::shutdown() comes last.
         if (TextureManager::isActive())
            TextureManager::preDestroy();
         TextureFilesTest::TearDown();
         Platform::shutdown();
      }

      // Red, green, blue and white quadrants (top left, top right, bottom
      // left, bottom right) in the back buffer.
      void drawQuadrants()
      {
         dgl::SetClipRect(RectI(0, 0, mWidth, mHeight));
         glClearColor(0, 0, 0, 1);
         glClear(GL_COLOR_BUFFER_BIT);
         // In an 800x600 window each quadrant is 400x300, which puts the sample points used later,
         // such as (200, 150), at the quadrants' centres.
         const S32 w = mWidth / 2, h = mHeight / 2;
         dgl::FillRect(RectI(0, 0, w, h), Red);
         dgl::FillRect(RectI(w, 0, w, h), Green);
         dgl::FillRect(RectI(0, h, w, h), Blue);
         dgl::FillRect(RectI(w, h, w, h), White);
      }

      // The texture drawn through the field over the whole window, after
      // clearing it.
      void drawThrough(const DynamicTexture &texture, const VectorField &field)
      {
         dgl::SetClipRect(RectI(0, 0, mWidth, mHeight));
         // Without this clear the picture that was copied would still be in the back buffer, and a
         // field that drew nothing could pass the unflipped case.
         glClearColor(0, 0, 0, 1);
         glClear(GL_COLOR_BUFFER_BIT);
         TextureRef handle = texture.getTextureRef();
         glEnable(GL_TEXTURE_2D);
         glBindTexture(GL_TEXTURE_2D, handle.getGLTexture());
         // GL_MODULATE multiplies each texel by the vertex colour, so the exact colour checks also
         // depend on the field drawing in white.
         glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
         field.render(true);
         glDisable(GL_TEXTURE_2D);
         glFinish();
      }

      // Window pixel (x, y), y down from the top.
      U32 at(S32 x, S32 y)
      {
         U8 pixel[3] = {};
         glPixelStorei(GL_PACK_ALIGNMENT, 1);
         // GL counts rows from the bottom: in a window 600 high, y = 0 reads row 599 and y = 595
         // reads row 4.
         glReadPixels(x, mHeight - 1 - y, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, pixel);
         return U32(pixel[0]) << 16 | U32(pixel[1]) << 8 | U32(pixel[2]);
      }

      // As a member it is destroyed only after TearDown has returned, so the X server outlives
      // Platform::shutdown().
      XvfbDisplay mXvfb;
      S32 mWidth = 0, mHeight = 0;
   };
}

TEST_F(DynamicTextureTest, TheTextureIsKeptWhileLargeEnoughAndTheSharesFollowTheRectangle)
{
   DynamicTexture texture;
   EXPECT_TRUE(texture.getTextureRef().isNull());
   texture.copyScreen();   // before any rectangle: nothing
   EXPECT_FALSE(texture.isRectSet());

   // The sides are rounded up to powers of two, 640 to 1024 and 480 to 512, and a share is the
   // used part of a side: 640 / 1024 = 0.625.
   texture.setScreenRect(RectI(0, 0, 640, 480));
   TextureRef first = texture.getTextureRef();
   ASSERT_FALSE(first.isNull());
   EXPECT_NE(first.getGLTexture(), 0u);
   EXPECT_EQ(first.getTextureWidth(), 1024u);
   EXPECT_EQ(first.getTextureHeight(), 512u);
   EXPECT_FLOAT_EQ(texture.getWidthShare(), 640.0f / 1024.0f);
   EXPECT_FLOAT_EQ(texture.getHeightShare(), 480.0f / 512.0f);

   texture.setScreenRect(RectI(10, 20, 320, 240));
   EXPECT_EQ(texture.getTextureRef().getEntry(), first.getEntry()) << "smaller: the same texture";
   EXPECT_EQ(first.getWidth(), 320u);
   EXPECT_EQ(first.getHeight(), 240u);
   EXPECT_FLOAT_EQ(texture.getWidthShare(), 320.0f / 1024.0f);
   EXPECT_EQ(texture.getScreenX(), 10.0f);
   EXPECT_EQ(texture.getScreenY(), 20.0f);
   // The size the texture was made for stays 640 although the rectangle is now 320 wide; only the
   // shares and the handle's own width follow the rectangle.
   EXPECT_EQ(texture.getTextureWidth(), 640);

   // 800x600 exceeds the recorded 640x480. The width still fits a side of 1024, but 600 rows need
   // 1024 instead of 512.
   texture.setScreenRect(RectI(0, 0, 800, 600));
   TextureRef grown = texture.getTextureRef();
   EXPECT_NE(grown.getEntry(), first.getEntry()) << "larger: a new texture";
   EXPECT_EQ(grown.getTextureHeight(), 1024u);
   EXPECT_EQ(texture.getTextureWidth(), 800);
   EXPECT_EQ(texture.getTextureHeight(), 600);
}

TEST_F(DynamicTextureTest, TheCopyRectangleIsCountedFromTheWindowsBottom)
{
   DynamicTexture texture;
   // The rectangle's lower edge is at 100 + 200 = 300 from the top, so its first row counted from
   // the bottom is 600 - 300 = 300.
   texture.setScreenRect(RectI(30, 100, 800, 200));
   EXPECT_EQ(texture.getCopyX(), 30);
   EXPECT_EQ(texture.getCopyY(), 300);
   // Only the position moves: the copy follows.
   texture.setScreenRect(RectI(0, 100, 800, 200));
   EXPECT_EQ(texture.getCopyX(), 0);
   EXPECT_EQ(texture.getCopyY(), 300);

   // Rows 0-99 red, 100-299 green, 300-599 blue: the copy is all green.
   dgl::SetClipRect(RectI(0, 0, mWidth, mHeight));
   dgl::FillRect(RectI(0, 0, 800, 100), Red);
   dgl::FillRect(RectI(0, 100, 800, 200), Green);
   dgl::FillRect(RectI(0, 300, 800, 300), Blue);
   // Taking y = 100 as GL's row without turning it over would copy window rows 300-499, which are
   // all blue.
   texture.copyScreen();
   // The shares keep the field's texture coordinates inside the copied part. The copy's 200 rows
   // are stretched over all 600 window rows, so even y = 5 and y = 595 must be green.
   VectorField field(Point2I(16, 12), texture.getWidthShare(), texture.getHeightShare());
   drawThrough(texture, field);
   for (S32 y : {5, 150, 300, 595})
      EXPECT_EQ(at(400, y), rgb(Green)) << y;
}

TEST_F(DynamicTextureTest, ACopyDrawnThroughAFieldIsMirroredByItsFlips)
{
   // Each case lists the colours expected in the window after the flip. FlipX swaps the columns,
   // so Green from the top right appears at the top left; FlipY swaps the rows and brings Blue up
   // there.
   const struct
   {
      U32 flip;
      ColorI topLeft, topRight, bottomLeft, bottomRight;
   } cases[] = {
      {VectorField::FlipNone, Red, Green, Blue, White},
      {VectorField::FlipX, Green, Red, White, Blue},
      {VectorField::FlipY, Blue, White, Red, Green},
   };
   DynamicTexture texture;
   texture.setScreenRect(RectI(0, 0, mWidth, mHeight));
   for (const auto &c : cases)
   {
      // The quadrants are drawn anew in each round, since drawThrough() has replaced them in the
      // back buffer.
      drawQuadrants();
      texture.copyScreen();
      VectorField field(Point2I(16, 12), texture.getWidthShare(), texture.getHeightShare(), c.flip);
      drawThrough(texture, field);
      EXPECT_EQ(at(200, 150), rgb(c.topLeft)) << c.flip;
      EXPECT_EQ(at(600, 150), rgb(c.topRight)) << c.flip;
      EXPECT_EQ(at(200, 450), rgb(c.bottomLeft)) << c.flip;
      EXPECT_EQ(at(600, 450), rgb(c.bottomRight)) << c.flip;
      EXPECT_EQ(at(2, 2), rgb(c.topLeft)) << "the field reaches the window's corners";
      EXPECT_EQ(at(797, 597), rgb(c.bottomRight)) << c.flip;
   }
}

TEST_F(DynamicTextureTest, AfterAFlushThereIsANewTextureOfTheRecordedSizeAndCopiesWorkAgain)
{
   DynamicTexture texture;
   texture.setScreenRect(RectI(0, 0, mWidth, mHeight));
   TextureRef before = texture.getTextureRef();

   TextureManager::zombify();
   EXPECT_TRUE(texture.getTextureRef().isNull()) << "none while zombified";
   texture.copyScreen();
   // This rectangle is smaller than the 800x600 already recorded, so it must not shrink the size
   // used on resurrect, which is checked below as a width of 800.
   texture.setScreenRect(RectI(0, 0, 400, 300));
   EXPECT_TRUE(texture.getTextureRef().isNull()) << "and none made";
   TextureManager::resurrect();
   EXPECT_EQ(texture.getTextureRef().getWidth(), 800u) << "the recorded size";
   // A rectangle that grew while zombified gets a texture of its size.
   TextureManager::zombify();
   // No texture exists during these three calls. The last one leaves the rectangle at 800x600, and
   // the texture made on resurrect has to cover it.
   texture.setScreenRect(RectI(0, 0, mWidth, mHeight));
   texture.setScreenRect(RectI(0, 0, 400, 300));
   texture.setScreenRect(RectI(0, 0, mWidth, mHeight));
   TextureManager::resurrect();

   TextureRef after = texture.getTextureRef();
   ASSERT_FALSE(after.isNull());
   EXPECT_NE(after.getEntry(), before.getEntry());
   EXPECT_EQ(after.getWidth(), 800u);
   EXPECT_EQ(after.getHeight(), 600u);
   // The new texture has no earlier copy to show, so the picture is drawn and copied again before
   // it is sampled.
   drawQuadrants();
   texture.copyScreen();
   VectorField field(Point2I(16, 12), texture.getWidthShare(), texture.getHeightShare());
   drawThrough(texture, field);
   EXPECT_EQ(at(600, 450), rgb(White));
   EXPECT_EQ(at(200, 150), rgb(Red));
}

TEST_F(DynamicTextureTest, ARectangleWithoutAreaMakesNoTextureAndAChainSharesTheRectangle)
{
   DynamicTexture texture;
   // A zero width and a negative height both count as no area, whatever the position or the other
   // side.
   for (const RectI &empty : {RectI(0, 0, 0, 100), RectI(5, 5, 100, -1)})
   {
      texture.setScreenRect(empty);
      EXPECT_FALSE(texture.isRectSet());
      EXPECT_TRUE(texture.getTextureRef().isNull());
   }

   DynamicTexture *second = new DynamicTexture;
   texture.setNext(second);
   // Setting the rectangle on the head passes it down the chain: the second texture gets the same
   // copy row, 600 - (100 + 200) = 300, but an entry of its own. A side of 256 is already a power
   // of two and stays as it is.
   texture.setScreenRect(RectI(0, 100, 256, 200));
   EXPECT_TRUE(second->isRectSet());
   EXPECT_EQ(second->getCopyY(), 300);
   EXPECT_EQ(second->getTextureRef().getTextureWidth(), 256u);
   EXPECT_NE(second->getTextureRef().getEntry(), texture.getTextureRef().getEntry());
   // A later empty rectangle stops the copies of both.
   texture.setScreenRect(RectI(0, 0, -4, 4));
   EXPECT_FALSE(second->isRectSet());
}

TEST_F(DynamicTextureTest, TheDebugViewMarksTheGridPointsAndRestoresThePolygonMode)
{
   const GLenum PolygonMode = 0x0B40, Fill = 0x1B02;
   // Three points a side put the grid lines at x = 0, 400, 800 and y = 0, 300, 600.
   VectorField field(Point2I(3, 3), 1.0f, 1.0f);
   dgl::SetClipRect(RectI(0, 0, mWidth, mHeight));
   glClearColor(0, 0, 0, 1);
   glClear(GL_COLOR_BUFFER_BIT);
   field.renderDebug(1.0f);
   glFinish();
   // The middle grid point is a red dot over the white lines crossing there;
   // between the lines the window stays black.
   EXPECT_EQ(at(400, 300) & 0xFF0000u, 0xFF0000u);
   EXPECT_EQ(at(400, 300) & 0x00FF00u, 0u) << "the point is drawn over the lines";
   // This is the centre of the top left cell, where a diagonal would pass if the cells were
   // outlined as triangles.
   EXPECT_EQ(at(200, 150), 0u);
   bool line = false;
   // A line at x = 400 lies on a pixel boundary and may be rasterised to either side, so a few
   // columns are searched. Row 150 is halfway between two grid rows, clear of points and
   // horizontal lines.
   for (S32 x = 398; x <= 401; x++)
      line = line || at(x, 150) == 0xFFFFFFu;
   EXPECT_TRUE(line) << "the middle column's grid line";
   // GL reports the polygon mode as two values, for front and back faces, so the query needs room
   // for both.
   GLint modes[2] = {0, 0};
   glGetIntegerv(PolygonMode, modes);
   EXPECT_EQ(modes[0], GLint(Fill));
   EXPECT_EQ(modes[1], GLint(Fill));
   EXPECT_FALSE(glIsEnabled(GL_BLEND));
}
