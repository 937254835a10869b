/*
 * Builds a screen-filling grid from the viewport size and the simulation time and draws it up to
 * twice with fixed-function OpenGL. The setup step fills one shared state, from which each vertex
 * is computed on demand and sent as one triangle strip a row. Only the phase changes between the
 * two passes, so the state that can be read afterwards is the second layer's.
 */
#include "game/lavaOverlay.h"

#include "console/simManager.h"
#include "dgl/dgl.h"
#include "dgl/textureManager.h"
#include "platform/platformGL.h"
#include "terrain/waterBlock.h"

#include <cmath>

namespace
{
   const F32 TwoPi = 6.2831855f;

   LavaOverlayState gOverlay;

   void gridPass(const LavaOverlayState &state)
   {
      for (S32 r = 0; r < state.rows; r++)
      {
         glBegin(GL_TRIANGLE_STRIP);
         for (S32 i = 0; i < state.columns; i++)
            for (bool upper : {false, true})
            {
               const LavaOverlayState::Vertex v = state.vertex(r, i, upper);
               glTexCoord2f(v.s, v.t);
               glVertex2f(v.x, v.y);
            }
         glEnd();
      }
   }
}

void LavaOverlayState::setup(S32 viewWidth, S32 viewHeight, U32 simulationMs)
{
   width = viewWidth;
   height = viewHeight;
   aspect = viewHeight > 0 ? F32(viewWidth) / F32(viewHeight) : 0.0f;
   const F32 count = aspect * 50.0f;
   // The range test comes before the cast because converting an out-of-range float to an integer
   // is undefined. An 800 x 600 viewport gives 1.333 x 50 = 66.67, so 66 columns.
   columns = count >= 0.0f && count < 100000.0f ? S32(count) : 0;
   rows = 50;
   frequency = 2.0f;
   amplitude = 0.02f;
   const F32 seconds = F32(simulationMs) / 1000.0f;
   phase = 2.0f * seconds;
   drift = 0.025f * seconds;
}

LavaOverlayState::Vertex LavaOverlayState::vertex(S32 r, S32 i, bool upper) const
{
   // Both are divisors: a single column would divide by zero, so callers check drawable() first.
   const F32 n = F32(columns - 1), m = F32(rows - 1);
   const S32 row = upper ? r + 1 : r;
   const F32 s0 = aspect * F32(i) / n;
   const F32 t0 = F32(row) / m;
   Vertex v;
   v.x = 2.0f * F32(i) / n - 1.0f;
   v.y = 2.0f * F32(row) / m - 1.0f;
   v.s = s0 + amplitude * std::sin(phase + frequency * TwoPi * s0) + drift;
   v.t = t0 + amplitude * std::sin(phase + frequency * TwoPi * t0) + drift;
   return v;
}

const LavaOverlayState &lastLavaOverlay()
{
   return gOverlay;
}

void drawLavaOverlay()
{
   drawLavaOverlay(WaterBlock::getSubmergeTexture(0), WaterBlock::getSubmergeTexture(1),
                   U32(Sim::getCurrentTime()));
}

void drawLavaOverlay(const TextureRef &first, const TextureRef &second, U32 simulationMs)
{
   const RectI &viewport = dgl::GetViewport();
   gOverlay.setup(viewport.extent.x, viewport.extent.y, simulationMs);
   const bool drawable = gOverlay.drawable();

   glMatrixMode(GL_MODELVIEW);
   glPushMatrix();
   glLoadIdentity();
   glMatrixMode(GL_PROJECTION);
   glPushMatrix();
   glLoadIdentity();
   glEnable(GL_TEXTURE_2D);
   glBindTexture(GL_TEXTURE_2D, first.isNull() ? 0 : first.getGLTexture());
   glEnable(GL_BLEND);
   glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
   glDepthMask(0);
   glColor4f(1, 1, 1, 0.5f);
   if (!first.isNull())
   {
      glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
      if (drawable)
         gridPass(gOverlay);
   }
   // This changes the shared state, but the next setup recomputes the phase from the time, so the
   // offset never builds up.
   gOverlay.phase += 10.0f;
   if (!second.isNull())
   {
      glBindTexture(GL_TEXTURE_2D, second.getGLTexture());
      if (drawable)
         gridPass(gOverlay);
   }
   glDepthMask(1);
   glDisable(GL_TEXTURE_2D);
   glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
   glDisable(GL_BLEND);
   // The matrix mode is still projection here, so the pops run in the reverse order of the pushes.
   glPopMatrix();
   glMatrixMode(GL_MODELVIEW);
   glPopMatrix();
}
