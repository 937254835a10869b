// A canvas frame of a tab book of 20 pages, each holding 50 bordered
// controls, against the same book whose hidden pages are empty (the shown
// page alone: the goal is a ratio of at most 1.1, hidden pages cost next to
// nothing), and against the shown page's controls without the book (what
// the book's own background and 20 tabs cost), under Xvfb with Mesa's
// software renderer: milliseconds per frame and the ratios.
//
//    build-rel/bench/bench_tabBookFrame
#include "benchDrawing.h"
#include "console/console.h"
#include "console/simBase.h"
#include "core/resManager.h"
#include "gui/core/guiCanvas.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace
{
   const int Pages = 20, ControlsPerPage = 50;

   // Fifty 60 x 40 bordered boxes in ten columns, added to the named control.
   std::string boxesInto(const std::string &parent)
   {
      std::string script;
      for (int i = 0; i < ControlsPerPage; i++)
         script += parent + ".add(new GuiControl() { Profile = BoxProfile; Position = \"" +
                   std::to_string(10 + (i % 10) * 76) + " " + std::to_string(10 + (i / 10) * 100) +
                   "\"; Extent = \"60 40\"; });";
      return script;
   }

   double frameOf(GuiCanvas *canvas, const char *contentName)
   {
      GuiControl *content = nullptr;
      Sim::findObject(contentName, content);
      canvas->setContent(content);
      return millisecondsPerFrame([&] { canvas->renderFrame(false, false); }, 300);
   }
}

int main()
{
   XvfbDisplay xvfb;
   if (!startDrawingBench(xvfb, "Tab book frame"))
      return 1;
   Sim::init();
   {
      Con::evaluateText("new GuiControlProfile(GuiDefaultProfile) { fontType = \"DejaVu Sans\"; fontSize = 14; };"
                        "new GuiControlProfile(BookProfile) { opaque = true; fontType = \"DejaVu Sans\"; fontSize = 14;"
                        "   fillColor = \"60 110 210 255\"; fillColorNA = \"40 50 80 255\"; };"
                        "new GuiControlProfile(GuiTabPageProfile) { opaque = true; fillColor = \"24 34 64 255\"; };"
                        "new GuiControlProfile(BoxProfile) { opaque = true; border = 4; fillColor = \"60 80 140 255\";"
                        "   bevelColorHL = \"200 210 250 255\"; bevelColorLL = \"10 14 30 255\";"
                        "   borderColor = \"120 130 170 255\"; };"
                        "new GuiControl(BookScreen) { Extent = \"800 600\";"
                        "   new GuiTabBookCtrl(Book) { Profile = BookProfile; Extent = \"800 600\"; }; };"
                        "new GuiControl(ShownScreen) { Extent = \"800 600\";"
                        "   new GuiTabBookCtrl(ShownBook) { Profile = BookProfile; Extent = \"800 600\"; }; };"
                        "new GuiControl(PageScreen) { Extent = \"800 600\";"
                        "   new GuiControl(PageAlone) { Profile = GuiTabPageProfile; Position = \"0 48\";"
                        "      Extent = \"800 552\"; }; };");
      std::string script;
      for (int page = 0; page < Pages; page++)
      {
         const std::string name = "Page" + std::to_string(page), shown = "ShownPage" + std::to_string(page);
         const std::string text = " { Profile = GuiTabPageProfile; text = \"Page " + std::to_string(page) + "\"; });";
         script += "Book.add(new GuiTabPageCtrl(" + name + ")" + text + boxesInto(name);
         script += "ShownBook.add(new GuiTabPageCtrl(" + shown + ")" + text + (page == 0 ? boxesInto(shown) : "");
      }
      Con::evaluateText((script + boxesInto("PageAlone") + "Book.selectPage(0); ShownBook.selectPage(0);").c_str());

      GuiCanvas *canvas = new GuiCanvas;
      canvas->registerObjectWithName("Canvas");
      Canvas = canvas;
      canvas->showCursor(false);
      // Alternated, the lower of two runs each: the machine's other work
      // weighs on both alike.
      double bookMs = 1e30, shownMs = 1e30, pageMs = 1e30;
      for (int run = 0; run < 2; run++)
      {
         bookMs = std::min(bookMs, frameOf(canvas, "BookScreen"));
         shownMs = std::min(shownMs, frameOf(canvas, "ShownScreen"));
         pageMs = std::min(pageMs, frameOf(canvas, "PageScreen"));
      }
      printf("Frame of a %d-page tab book of %d controls a page: %.3f ms; the book with its shown page alone "
             "filled %.3f ms, ratio %.2f; the shown page's controls without the book %.3f ms, ratio %.2f\n",
             Pages, ControlsPerPage, bookMs, shownMs, bookMs / shownMs, pageMs, bookMs / pageMs);
   }
   Sim::shutdown();
   ResourceManager->purge();
   stopDrawingBench();
   return 0;
}
