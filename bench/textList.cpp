// Text list figures under Xvfb with Mesa's software renderer:
// - adding 10,000 rows to an awake list that sizes its cells to the widest
//   row, against measuring the same texts once (the goal is at most 2: an
//   add measures its own row and never rescans the others);
// - a frame of a 100,000-row list scrolled to the bottom against the same
//   frame of a 100-row one (the goal is at most 1.2: rows above the view are
//   not walked).
//
//    build-rel/bench/bench_textList
#include "benchDrawing.h"
#include "console/console.h"
#include "console/simBase.h"
#include "core/resManager.h"
#include "dgl/dgl.h"
#include "dgl/textureManager.h"
#include "gui/containers/guiScrollCtrl.h"
#include "gui/controls/guiTextListCtrl.h"
#include "platform/platformGL.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
   double secondsSince(std::chrono::steady_clock::time_point start)
   {
      return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
   }

   std::string rowText(S32 i) { return "file" + std::to_string(i) + ".cs\t" + std::to_string(i * 37 % 9973) + "\tscript"; }

   // A list of rows in a 200 x 200 scroll control, awake, scrolled to the
   // bottom; returns the scroll control.
   GuiScrollCtrl *scrolledList(const char *name, S32 rows)
   {
      Con::evaluateFormatted("new GuiScrollCtrl(%sScroll) { Position = \"0 0\"; Extent = \"200 200\";"
                             " hScrollBar = \"alwaysOff\"; vScrollBar = \"alwaysOn\"; };"
                             "%sScroll.add(new GuiTextListCtrl(%s) { Position = \"1 1\"; columns = \"0 100 150\"; });"
                             "BenchRoot.add(%sScroll);",
                             name, name, name, name);
      GuiScrollCtrl *scroll = dynamic_cast<GuiScrollCtrl *>(Sim::findObject((std::string(name) + "Scroll").c_str()));
      GuiTextListCtrl *list = dynamic_cast<GuiTextListCtrl *>(Sim::findObject(name));
      for (S32 i = 0; i < rows; i++)
         list->addEntry(i, rowText(i).c_str());
      scroll->scrollTo(0, 0x7FFFFFFF);
      return scroll;
   }

   double frameSeconds(GuiScrollCtrl *scroll, int frames)
   {
      const RectI window(0, 0, 800, 600);
      auto start = std::chrono::steady_clock::now();
      for (int i = 0; i < frames; i++)
      {
         dgl::SetClipRect(window);
         scroll->render(Point2I(0, 0), RectI(0, 0, 200, 200));
      }
      glFinish();
      return secondsSince(start) / frames;
   }
}

int main()
{
   XvfbDisplay xvfb;
   if (!startDrawingBench(xvfb, "Text list"))
      return 1;
   Sim::init();
   Con::setVariableString("$GUI::fontCacheDirectory", "bench-fonts");
   Con::evaluateText("new GuiControlProfile(GuiDefaultProfile) { fontType = \"DejaVu Sans\"; fontSize = 14;"
                     " fontColor = \"255 255 255 255\"; };"
                     "new GuiControl(BenchRoot) { Extent = \"800 600\"; };"
                     "BenchRoot.add(new GuiTextListCtrl(AddList) { fitParentWidth = false; columns = \"0 100 150\"; });");
   GuiControl *root = dynamic_cast<GuiControl *>(Sim::findObject("BenchRoot"));
   GuiTextListCtrl *addList = dynamic_cast<GuiTextListCtrl *>(Sim::findObject("AddList"));
   root->awaken();
   GFont *font = addList->getProfile()->mFont.operator->();
   if (!font)
   {
      printf("no font\n");
      return 1;
   }

   const S32 Rows = 10000;
   std::vector<std::string> texts;
   for (S32 i = 0; i < Rows; i++)
      texts.push_back(rowText(i));
   const MeasureAddFigures figures = timeAddsAgainstMeasuring(
      texts, [&](const char *text) { return addList->rowWidth(text); },
      [&](S32 index, const char *text) { addList->addEntry(index, text); });
   const double measureSeconds = figures.measureSeconds, addSeconds = figures.addSeconds;
   const S32 widest = figures.widest;
   printf("adding %d rows: %.2f ms; measuring their texts once: %.2f ms; ratio %.2f (goal <= 2); cell width %d "
          "(widest %d + 8)\n",
          Rows, addSeconds * 1e3, measureSeconds * 1e3, addSeconds / measureSeconds, addList->getCellSize().x,
          widest);

   GuiScrollCtrl *small = scrolledList("SmallList", 100);
   GuiScrollCtrl *large = scrolledList("LargeList", 100000);
   const int Frames = 300;
   frameSeconds(small, 20);
   frameSeconds(large, 20);
   U32 batches = dgl::GetTextBatchCount();
   const double smallFrame = frameSeconds(small, Frames);
   const U32 smallTexts = (dgl::GetTextBatchCount() - batches) / Frames;
   batches = dgl::GetTextBatchCount();
   const double largeFrame = frameSeconds(large, Frames);
   const U32 largeTexts = (dgl::GetTextBatchCount() - batches) / Frames;
   printf("a frame of a list scrolled to the bottom: 100 rows %.1f us (%u texts), 100,000 rows %.1f us (%u texts); "
          "ratio %.2f (goal <= 1.2)\n",
          smallFrame * 1e6, smallTexts, largeFrame * 1e6, largeTexts, largeFrame / smallFrame);

   Sim::shutdown();
   ::ResourceManager->purge();
   stopDrawingBench();
   return 0;
}
