// A canvas frame of 500 bordered controls (opaque fill and a raised bevel,
// 25 x 20 on an 800 x 600 content) against the same rectangles drawn by the
// 2D drawing alone, under Xvfb with Mesa's software renderer: milliseconds per
// frame of each and their ratio (the goal is at most 1.3).
//
//    build-rel/bench/bench_guiFrame
#include "benchDrawing.h"
#include "console/console.h"
#include "console/simBase.h"
#include "core/resManager.h"
#include "dgl/dgl.h"
#include "dgl/textureManager.h"
#include "gui/core/guiCanvas.h"
#include "platform/platformGL.h"

#include <chrono>
#include <cstdio>
#include <string>

namespace
{
   const int Columns = 25, Rows = 20, Width = 32, Height = 30;

   // The rectangles one bordered control draws: its fill, then the six runs
   // of border 4 (highlight left and top, shadow bottom and right, inner
   // border bottom and right), each a one-pixel fill.
   void drawControlDirectly(S32 x, S32 y, const ColorI &fill, const ColorI &hl, const ColorI &ll, const ColorI &border)
   {
      const S32 r = x + Width - 1, b = y + Height - 1;
      dgl::FillRect(RectI(x, y, Width, Height), fill);
      dgl::FillRect(RectI(x, y, 1, Height - 1), hl);
      dgl::FillRect(RectI(x + 1, y, Width - 1, 1), hl);
      dgl::FillRect(RectI(x, b, Width, 1), ll);
      dgl::FillRect(RectI(r, y + 1, 1, Height - 2), ll);
      dgl::FillRect(RectI(x + 1, b - 1, Width - 2, 1), border);
      dgl::FillRect(RectI(r - 1, y + 1, 1, Height - 3), border);
   }
}

int main()
{
   XvfbDisplay xvfb;
   if (!startDrawingBench(xvfb, "GUI frame"))
      return 1;
   Sim::init();
   {
      Con::evaluateText("new GuiControlProfile(GuiDefaultProfile) { fontType = \"DejaVu Sans\"; fontSize = 14; };"
                        "new GuiControlProfile(BoxProfile) { opaque = true; border = 4; fillColor = \"60 80 140 255\";"
                        "   bevelColorHL = \"200 210 250 255\"; bevelColorLL = \"10 14 30 255\";"
                        "   borderColor = \"120 130 170 255\"; };"
                        "new GuiControl(BenchContent) { Extent = \"800 600\"; };");
      std::string boxes;
      for (int row = 0; row < Rows; row++)
         for (int column = 0; column < Columns; column++)
            boxes += "BenchContent.add(new GuiControl() { Profile = BoxProfile; Position = \"" +
                     std::to_string(column * Width) + " " + std::to_string(row * Height) + "\"; Extent = \"" +
                     std::to_string(Width) + " " + std::to_string(Height) + "\"; });";
      Con::evaluateText(boxes.c_str());

      GuiCanvas *canvas = new GuiCanvas;
      canvas->registerObjectWithName("Canvas");
      Canvas = canvas;
      GuiControl *content = nullptr;
      Sim::findObject("BenchContent", content);
      canvas->setContent(content);
      canvas->showCursor(false);

      const int Frames = 300;
      const double canvasMs = millisecondsPerFrame([&] { canvas->renderFrame(false, false); }, Frames);

      const ColorI fill(60, 80, 140), hl(200, 210, 250), ll(10, 14, 30), border(120, 130, 170);
      // The same frame drawn by hand: with the window's clip rectangle alone,
      // then with the clip rectangle set to each control first, as the tree's
      // drawing does (how much of the difference the clipping is).
      auto directFrame = [&](bool clipEachControl) {
         dgl::SetClipRect(RectI(0, 0, 800, 600));
         glClearColor(0, 0, 0, 1);
         glClear(GL_COLOR_BUFFER_BIT);
         for (int row = 0; row < Rows; row++)
            for (int column = 0; column < Columns; column++)
            {
               if (clipEachControl)
                  dgl::SetClipRect(RectI(column * Width, row * Height, Width, Height));
               drawControlDirectly(column * Width, row * Height, fill, hl, ll, border);
            }
      };
      const double directMs = millisecondsPerFrame([&] { directFrame(false); }, Frames);
      const double clippedMs = millisecondsPerFrame([&] { directFrame(true); }, Frames);
      printf("Frame of %d bordered controls: canvas %.3f ms, the same 2D drawing alone %.3f ms, ratio %.2f "
             "(the drawing with a clip rectangle per control: %.3f ms)\n",
             Rows * Columns, canvasMs, directMs, canvasMs / directMs, clippedMs);
   }
   Sim::shutdown();
   ResourceManager->purge();
   stopDrawingBench();
   return 0;
}
