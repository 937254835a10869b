// Text drawing under Xvfb with Mesa's software renderer: DrawText of 1000
// characters whose glyphs share one sheet, in draw calls per text (the goal
// is one) and microseconds per character.
//
//    build-rel/bench/bench_drawText
#include "benchDrawing.h"
#include "console/console.h"
#include "core/resManager.h"
#include "dgl/dgl.h"
#include "dgl/gFont.h"
#include "dgl/textureManager.h"
#include "platform/platformGL.h"
#include "platform/platformVideo.h"
#include "platform/platformWindow.h"

#include <chrono>
#include <cstdio>
#include <vector>

int main()
{
   XvfbDisplay xvfb;
   if (!startDrawingBench(xvfb, "Text"))
      return 1;
   {
      // The cache goes to a directory of its own under the working one.
      ResourceHandle<GFont> font = GFont::loadOrCreate("DejaVu Sans", 14, "bench-fonts", 0);
      if (!font)
      {
         printf("no font\n");
         return 1;
      }
      font->dirty = false;
      const char *alphabet = "abcdefghijklmnopqrstuvwxyz ABCDEFGHIJKLMNOPQRSTUVWXYZ 0123456789.,;:!?";
      std::vector<UTF16> text;
      for (U32 i = 0; i < 1000; i++)
         text.push_back(UTF16(alphabet[i % strlen(alphabet)]));
      text.push_back(0);
      font->measureN16(text.data(), 1000);
      font->dirty = false;

      dgl::SetClipRect(RectI(0, 0, 800, 600));
      const U32 batchesBefore = dgl::GetTextBatchCount();
      dgl::DrawText(font.operator->(), Point2I(0, 20), text.data(), 1000);
      const U32 drawCalls = dgl::GetTextBatchCount() - batchesBefore;
      glFinish();

      const int Rounds = 500;
      auto start = std::chrono::steady_clock::now();
      for (int i = 0; i < Rounds; i++)
         dgl::DrawText(font.operator->(), Point2I(-(i % 7), 20 + i % 500), text.data(), 1000);
      glFinish();
      const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      printf("DrawText of 1000 characters of one sheet: %u draw call(s), %.3f us per character (%d texts)\n",
             drawCalls, seconds * 1e6 / (Rounds * 1000.0), Rounds);
      font->dirty = false;
   }
   stopDrawingBench();
   return 0;
}
