// The lava overlay as it is seen, on a private X server: its striped layer
// wobbles, so that pixels change between two moments; without submerge
// textures nothing shows, and either way the drawing state is put back.
#include "gui/guiRenderTestSupport.h"

#include "game/lavaOverlay.h"

namespace
{
   /// Red and black stripes eight texels wide, opaque.
   ColorI stripe(U32 x, U32)
   {
      return (x / 8) % 2 ? ColorI(255, 0, 0, 255) : ColorI(0, 0, 0, 255);
   }
}

class LavaOverlayViewTest : public GuiRenderTest
{
protected:
   /// A grey frame with the overlay over it at ms.
   void overlay(const TextureRef &first, const TextureRef &second, U32 ms)
   {
      frame([&] {
         dgl::SetViewport(RectI(0, 0, mWidth, mHeight));
         glClearColor(0.25f, 0.25f, 0.25f, 1);
         glClear(GL_COLOR_BUFFER_BIT);
         drawLavaOverlay(first, second, ms);
      });
   }

   U32 differing(const std::vector<U8> &a, const std::vector<U8> &b) const
   {
      U32 count = 0;
      for (size_t i = 0; i < a.size(); i += 3)
         count += a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2];
      return count;
   }
};

TEST_F(LavaOverlayViewTest, TheLayersWobbleFromOneMomentToTheNext)
{
   putBitmap("lava.png", 64, 64, stripe);
   TextureRef lava("lava", TextureKind::Mipped);
   ASSERT_FALSE(lava.isNull());
   overlay(lava, lava, 1000);
   const std::vector<U8> first = mPixels;
   // Half of the stripes' red shows through at half strength, blended twice.
   const U32 middle = at(mWidth / 2, mHeight / 2);
   EXPECT_GT(S32(middle >> 16), S32((middle >> 8) & 0xFF)) << std::hex << middle;
   overlay(lava, lava, 1250);
   EXPECT_GT(differing(first, mPixels), U32(mWidth * mHeight / 20)) << "a quarter second later";
   overlay(lava, lava, 1000);
   EXPECT_EQ(differing(first, mPixels), 0u) << "the same moment looks the same";
   EXPECT_EQ(lastLavaOverlay().columns, S32(F32(mWidth) / F32(mHeight) * 50.0f));
}

TEST_F(LavaOverlayViewTest, WithoutSubmergeTexturesNothingShowsAndTheStateIsPutBack)
{
   overlay(TextureRef(), TextureRef(), 1000);
   for (S32 y : {0, mHeight / 2, mHeight - 1})
      for (S32 x : {0, mWidth / 3, mWidth - 1})
         EXPECT_EQ(at(x, y), 0x404040u) << x << " " << y;
   EXPECT_FALSE(glIsEnabled(GL_BLEND));
   EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
   GLint depthMask = 0, mode = 0;
   glGetIntegerv(GL_DEPTH_WRITEMASK, &depthMask);
   glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
   EXPECT_EQ(depthMask, 1);
   EXPECT_EQ(mode, GL_REPLACE);
}
