// A full-screen effect's cost under Xvfb with Mesa's software renderer: per
// frame, an 800 x 600 DynamicTexture::copyScreen and the 16 x 12 VectorField
// drawn with that texture, against the bare GL copy and one textured quad
// (the goal is a ratio of at most 1.2), and against the same quad blended
// as the field is.
//
//    build-rel/bench/bench_effectCopy
#include "benchDrawing.h"
#include "dgl/dgl.h"
#include "dgl/dynamicTexture.h"
#include "dgl/gBitmap.h"
#include "dgl/vectorField.h"
#include "platform/platformGL.h"

#include <chrono>
#include <cstdio>

namespace
{
   const int Frames = 400;

   double secondsPerFrame(void (*frame)(void *), void *data)
   {
      for (int i = 0; i < 20; i++)
         frame(data);
      glFinish();
      const auto start = std::chrono::steady_clock::now();
      for (int i = 0; i < Frames; i++)
         frame(data);
      glFinish();
      return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / Frames;
   }

   struct Scene
   {
      DynamicTexture *texture;
      VectorField *field;
      GLuint bareName;
      F32 shareX, shareY;
      bool blendBare;
   };

   void effectFrame(void *data)
   {
      Scene &scene = *static_cast<Scene *>(data);
      scene.texture->copyScreen();
      TextureRef handle = scene.texture->getTextureRef();
      glEnable(GL_TEXTURE_2D);
      glBindTexture(GL_TEXTURE_2D, handle.getGLTexture());
      scene.field->render(true);
      glDisable(GL_TEXTURE_2D);
   }

   void bareFrame(void *data)
   {
      Scene &scene = *static_cast<Scene *>(data);
      glReadBuffer(GL_BACK);
      glBindTexture(GL_TEXTURE_2D, scene.bareName);
      glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, 800, 600);
      glEnable(GL_TEXTURE_2D);
      if (scene.blendBare)
      {
         glEnable(GL_BLEND);
         glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      }
      glMatrixMode(GL_PROJECTION);
      glPushMatrix();
      glLoadIdentity();
      glOrtho(0, 1, 0, 1, -1, 1);
      glMatrixMode(GL_MODELVIEW);
      glPushMatrix();
      glLoadIdentity();
      glBegin(GL_QUADS);
      glTexCoord2f(0, 0);
      glVertex2f(0, 0);
      glTexCoord2f(scene.shareX, 0);
      glVertex2f(1, 0);
      glTexCoord2f(scene.shareX, scene.shareY);
      glVertex2f(1, 1);
      glTexCoord2f(0, scene.shareY);
      glVertex2f(0, 1);
      glEnd();
      glPopMatrix();
      glMatrixMode(GL_PROJECTION);
      glPopMatrix();
      glMatrixMode(GL_MODELVIEW);
      glDisable(GL_BLEND);
      glDisable(GL_TEXTURE_2D);
   }
}

int main()
{
   XvfbDisplay xvfb;
   if (!startDrawingBench(xvfb, "Effect"))
      return 1;
   {
      dgl::SetClipRect(RectI(0, 0, 800, 600));
      dgl::FillRect(RectI(0, 0, 400, 300), ColorI(200, 40, 40, 255));
      DynamicTexture texture;
      texture.setScreenRect(RectI(0, 0, 800, 600));
      VectorField field(Point2I(16, 12), texture.getWidthShare(), texture.getHeightShare());
      // The bare path's own texture of the same power-of-two size.
      TextureRef bare(nullptr, new GBitmap(800, 600, false, GBitmap::RGBA), TextureKind::OneLevel, true);
      Scene scene = {&texture, &field, bare.getGLTexture(), texture.getWidthShare(), texture.getHeightShare(), false};
      dgl::SetClipRect(RectI(0, 0, 800, 600));

      const double bareSeconds = secondsPerFrame(bareFrame, &scene);
      const double effectSeconds = secondsPerFrame(effectFrame, &scene);
      const double bareAgain = secondsPerFrame(bareFrame, &scene);
      const double bareBest = bareSeconds < bareAgain ? bareSeconds : bareAgain;
      printf("800 x 600 copy + 16 x 12 field: %.3f ms per frame; bare copy + one quad: %.3f ms; ratio %.2f (goal <= 1.2)\n",
             effectSeconds * 1e3, bareBest * 1e3, effectSeconds / bareBest);
      // The field blends (its texture's alpha is the back buffer's); the
      // same bare path with blending on shows what the blend itself costs.
      scene.blendBare = true;
      const double blendedSeconds = secondsPerFrame(bareFrame, &scene);
      printf("bare copy + one blended quad: %.3f ms; ratio %.2f\n", blendedSeconds * 1e3, effectSeconds / blendedSeconds);
   }
   stopDrawingBench();
   return 0;
}
