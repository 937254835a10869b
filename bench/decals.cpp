// A frame of decals, under Xvfb with Mesa's software renderer: 256 and then
// 10,000 decals of 4 datablocks laid on a plane facing the camera, one aging
// pass (which sorts them by datablock) and one draw per frame. Prints the
// milliseconds per frame and the draw calls of a frame.
//
//    build-rel/bench/bench_decals
#include "benchDrawing.h"
#include "console/simBase.h"
#include "dgl/dgl.h"
#include "dgl/gBitmap.h"
#include "platform/platformGL.h"
#include "sim/decalData.h"
#include "sim/decalManager.h"

#include <chrono>
#include <cmath>
#include <cstdio>

namespace
{
   // Counts only while countingDrawElements stands in for glDrawElements.
   U32 drawCalls = 0;
   void (*realDrawElements)(GLenum, GLsizei, GLenum, const GLvoid *) = nullptr;
   // The signature has to match the glDrawElements pointer it is assigned to. realDrawElements
   // must be set before the swap, or this would call through null.
   void countingDrawElements(GLenum mode, GLsizei count, GLenum type, const GLvoid *indices)
   {
      drawCalls++;
      realDrawElements(mode, count, type, indices);
   }

   // Registers a 32 x 32 texture under a name of its own and returns a datablock that uses it; the
   // caller deletes the datablock. The colours fit a byte for index 0 to 4: index 3 gives 180 and
   // 75.
   DecalData *makeData(U32 index)
   {
      GBitmap *bitmap = new GBitmap(32, 32, false, GBitmap::RGBA);
      for (U32 i = 0; i < 32 * 32; i++)
      {
         U8 *pixel = bitmap->getBits() + i * 4;
         pixel[0] = U8(60 * index);
         pixel[1] = U8(255 - 60 * index);
         pixel[2] = 128;
         // Every third pixel is fully transparent.
         pixel[3] = U8(i % 3 ? 255 : 0);
      }
      char name[32];
      snprintf(name, sizeof(name), "benchDecal%u", index);
      // Registered before preload, under the name that the datablock carries.
      TextureManager::registerTexture(name, bitmap, TextureKind::Mipped, false);
      DecalData *data = new DecalData;
      data->textureName = StringTable->insert(name);
      data->sizeX = data->sizeY = 0.2f;
      data->selfIlluminated = index == 3;
      data->lifeSpan = 1000000;
      char error[256] = "";
      if (!data->preload(false, error, sizeof(error)))
         printf("preload failed: %s\n", error);
      return data;
   }
}

int main()
{
   XvfbDisplay xvfb;
   if (!startDrawingBench(xvfb, "Decals"))
      return 1;
   Sim::init();
   {
      DecalData *data[4];
      for (U32 i = 0; i < 4; i++)
         data[i] = makeData(i);

      glViewport(0, 0, 800, 600);
      glMatrixMode(GL_PROJECTION);
      glLoadIdentity();
      // At depth 10 this frustum reaches 10 units to each side and 7.5 up and down, so the whole
      // grid (6 by 4.5 from the centre) is in view.
      glFrustum(-0.1, 0.1, -0.075, 0.075, 0.1, 100);
      glMatrixMode(GL_MODELVIEW);
      glLoadIdentity();

      for (U32 count : {256u, 10000u})
      {
         DecalManager manager;
         // Raised before placing, so that the limit equals the number of decals about to be added.
         DecalManager::smMaxNumDecals = S32(count);
         // A grid on the plane z = -10 facing the camera, datablocks mixed.
         const U32 side = U32(std::ceil(std::sqrt(F32(count))));
         for (U32 i = 0; i < count; i++)
         {
            const F32 x = -6.0f + 12.0f * F32(i % side) / F32(side);
            const F32 y = -4.5f + 9.0f * F32(i / side) / F32(side);
            // For i = 0, 1, 2, 3 this picks datablocks 0, 3, 2, 1, so successive decals differ and
            // the sort has work to do.
            manager.placeDecalOnSurface(Point3F(x, y, -10), Point3F(0, 0, 1), data[(i * 7) % 4]);
         }
         // glFinish waits until the drawing is done, so the renderer's work falls inside the
         // measured time.
         auto frame = [&] {
            glClear(GL_COLOR_BUFFER_BIT);
            manager.ageDecals();
            manager.renderDecals();
            glFinish();
         };
         // An uncounted, untimed frame first, so that first-use work stays out of the figures.
         frame();
         realDrawElements = glDrawElements;
         glDrawElements = countingDrawElements;
         drawCalls = 0;
         frame();
         // Put back before the timing, which then runs without the counting wrapper.
         glDrawElements = realDrawElements;
         const U32 callsPerFrame = drawCalls;

         const int Frames = count > 1000 ? 50 : 300;
         const auto start = std::chrono::steady_clock::now();
         for (int i = 0; i < Frames; i++)
            frame();
         const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / Frames;
         // Asked of the manager after the last frame, so this is the number it still holds.
         printf("Frame of %u decals of 4 datablocks: %.3f ms, %u draw calls\n", manager.getDecalCount(), ms,
                callsPerFrame);
      }
      // Each manager has gone out of scope by now, so no decal refers to these any more.
      for (DecalData *d : data)
         delete d;
   }
   Sim::shutdown();
   ResourceManager->purge();
   stopDrawingBench();
   return 0;
}
