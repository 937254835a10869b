// Rich text layout figures: a reflow of CrelixML documents of 10 KB, 100 KB
// and 1 MB (words with colour, font and link tags, line breaks and a tab
// table) in a 600-pixel-wide control, as characters per second; the time of
// the 1 MB reflow against the 100 KB one (the goal is at most 12: layout is
// linear); and a mouse drag step over the 1 MB document (each step marks the
// layout dirty, so the next one reflows), in milliseconds.
//
//    build-rel/bench/bench_mlTextReflow
#include "console/console.h"
#include "console/simBase.h"
#include "core/resManager.h"
#include "core/scratchArena.h"
#include "core/stringTable.h"
#include "dgl/textureManager.h"
#include "gui/controls/guiMLTextCtrl.h"
#include "gui/core/guiCanvas.h"
#include "platform/event.h"
#include "platform/keyCodes.h"
#include "platform/platformProcess.h"

#include <chrono>
#include <cstdio>
#include <string>

namespace
{
   double secondsSince(std::chrono::steady_clock::time_point start)
   {
      return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
   }

   // A document of about the given size: paragraphs of words, every few
   // words a tag, now and then a tab table row.
   std::string document(size_t bytes)
   {
      static const char *const words[] = {"engine", "script", "layout", "markup", "render", "control", "canvas",
                                          "font", "bitmap", "link", "margin", "shadow", "colour", "scroll"};
      std::string text;
      text.reserve(bytes + 256);
      text += "<tab:40,200,360>";
      for (U32 i = 0; text.size() < bytes; i++)
      {
         switch (i % 37)
         {
         case 5: text += "<color:ff8040>"; break;
         case 11: text += "<color:e0e0e0>"; break;
         case 17: text += "<a:gamelink" + std::to_string(i % 100) + ">"; break;
         case 19: text += "</a>"; break;
         case 23: text += "<font:DejaVu Sans:18>"; break;
         case 29: text += "<font:DejaVu Sans:14>"; break;
         case 31: text += "\n\tname\tkind\tsize\n"; break;
         case 36: text += "<br>"; break;
         default: break;
         }
         text += words[(i * 7) % 14];
         text += ' ';
      }
      return text;
   }

   void mouse(GuiCanvas *canvas, S32 x, S32 y)
   {
      MouseMoveEvent event;
      event.xPos = x;
      event.yPos = y;
      canvas->processMouseMoveEvent(&event);
   }

   void button(GuiCanvas *canvas, bool down)
   {
      InputEvent event;
      event.deviceType = MouseDeviceType;
      event.objType = ButtonObjectType;
      event.objInst = KEY_BUTTON0;
      event.action = down ? InputMake : InputBreak;
      event.fValue = down ? 1.0f : 0.0f;
      canvas->processInputEvent(&event);
   }
}

int main()
{
   StringTable::createGlobal();
   Con::init();
   ScratchArena::init();
   Platform::init();
   ResourceManager::createGlobal();
   TextureManager::create();
   Sim::init();
   Con::setVariableString("$GUI::fontCacheDirectory", "");
   Con::evaluateText("new GuiControlProfile(GuiDefaultProfile) { fontType = \"DejaVu Sans\"; fontSize = 14;"
                     " modal = true; canKeyFocus = true; };"
                     "new GuiControl(BenchRoot) { Extent = \"800 600\"; };"
                     "BenchRoot.add(new GuiMLTextCtrl(BenchText) { Extent = \"600 20\"; });");
   GuiMLTextCtrl *ml = dynamic_cast<GuiMLTextCtrl *>(Sim::findObject("BenchText"));
   GuiCanvas *canvas = new GuiCanvas;
   canvas->registerObjectWithName("Canvas");
   Canvas = canvas;
   canvas->setContent(dynamic_cast<GuiControl *>(Sim::findObject("BenchRoot")));

   printf("Rich text reflow, 600 pixels wide:\n");
   double seconds[3] = {};
   const size_t sizes[3] = {10 << 10, 100 << 10, 1 << 20};
   for (int s = 0; s < 3; s++)
   {
      const std::string text = document(sizes[s]);
      ml->setText(text.c_str(), U32(text.size()));
      ml->reflow();   // glyphs rasterised once
      const int rounds = s == 2 ? 3 : s == 1 ? 20 : 100;
      auto start = std::chrono::steady_clock::now();
      for (int r = 0; r < rounds; r++)
         ml->reflow();
      seconds[s] = secondsSince(start) / rounds;
      printf("  %7zu bytes: %8.2f ms, %6.1f M characters/s, %d px high\n", text.size(), seconds[s] * 1000,
             double(ml->getTextLength()) / seconds[s] / 1e6, ml->getExtent().y);
   }
   printf("  1 MB / 100 KB time: %.2f (goal at most 12)\n", seconds[2] / seconds[1]);

   // Drag steps over the 1 MB document: each move selects and marks the
   // layout dirty; the next move lays it out again before it maps the point.
   button(canvas, false);
   mouse(canvas, 20, 8);
   button(canvas, true);
   const int steps = 10;
   mouse(canvas, 30, 8);
   auto start = std::chrono::steady_clock::now();
   for (int i = 0; i < steps; i++)
      mouse(canvas, 40 + 10 * i, 8 + (i % 2));
   const double step = secondsSince(start) / steps;
   button(canvas, false);
   printf("  drag step over 1 MB (one reflow each): %.1f ms, selection %s\n", step * 1000,
          ml->isSelectionActive() ? "active" : "inactive");

   Sim::shutdown();
   TextureManager::preDestroy();
   TextureManager::destroy();
   ResourceManager::destroyGlobal();
   Platform::shutdown();
   return 0;
}
