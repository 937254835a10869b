// List box figures under Xvfb with Mesa's software renderer:
// - adding 10,000 items to an awake list box that sizes itself to its
//   widest text, against measuring the same texts once (the goal is at most
//   2: an add measures its own text and never rescans the others);
// - a frame of a 100,000-item list scrolled to the bottom against the same
//   frame of a 100-item one (the goal is at most 1.2: rows above the view
//   are skipped by division, not walked);
// - setPath of a directory file list on a directory of 10,000 files.
//
//    build-rel/bench/bench_listBox
#include "benchDrawing.h"
#include "console/console.h"
#include "console/simBase.h"
#include "core/resManager.h"
#include "core/scratchArena.h"
#include "core/stringTable.h"
#include "dgl/dgl.h"
#include "dgl/gFont.h"
#include "dgl/textureManager.h"
#include "gui/containers/guiScrollCtrl.h"
#include "gui/controls/guiDirectoryFileListCtrl.h"
#include "gui/controls/guiListBoxCtrl.h"
#include "platform/fileSystem.h"
#include "platform/platformGL.h"
#include "platform/platformProcess.h"
#include "testing/xvfbDisplay.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
   double secondsSince(std::chrono::steady_clock::time_point start)
   {
      return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
   }

   std::string itemText(S32 i) { return "item number " + std::to_string(i * 37 % 99991); }

   // A list box of items in a 200 x 200 scroll control, awake, scrolled to
   // the bottom; returns the scroll control.
   GuiScrollCtrl *scrolledList(const char *name, S32 items)
   {
      Con::evaluateFormatted("new GuiScrollCtrl(%sScroll) { Position = \"0 0\"; Extent = \"200 200\";"
                             " hScrollBar = \"alwaysOff\"; vScrollBar = \"alwaysOn\"; };"
                             "%sScroll.add(new GuiListBoxCtrl(%s) { Position = \"1 1\"; });"
                             "BenchRoot.add(%sScroll);",
                             name, name, name, name);
      GuiScrollCtrl *scroll = dynamic_cast<GuiScrollCtrl *>(Sim::findObject((std::string(name) + "Scroll").c_str()));
      GuiListBoxCtrl *list = dynamic_cast<GuiListBoxCtrl *>(Sim::findObject(name));
      for (S32 i = 0; i < items; i++)
         list->addItem(itemText(i).c_str());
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
   if (!startDrawingBench(xvfb, "List box"))
      return 1;
   Sim::init();
   Con::setVariableString("$GUI::fontCacheDirectory", "bench-fonts");
   Con::evaluateText("new GuiControlProfile(GuiDefaultProfile) { fontType = \"DejaVu Sans\"; fontSize = 14;"
                     " fontColor = \"255 255 255 255\"; };"
                     "new GuiControl(BenchRoot) { Extent = \"800 600\"; };"
                     "BenchRoot.add(new GuiListBoxCtrl(AddList) { FitParentWidth = false; });");
   GuiControl *root = dynamic_cast<GuiControl *>(Sim::findObject("BenchRoot"));
   GuiListBoxCtrl *addList = dynamic_cast<GuiListBoxCtrl *>(Sim::findObject("AddList"));
   root->awaken();
   GFont *font = addList->getProfile()->mFont.operator->();
   if (!font)
   {
      printf("no font\n");
      return 1;
   }

   const S32 Items = 10000;
   std::vector<std::string> texts;
   for (S32 i = 0; i < Items; i++)
      texts.push_back(itemText(i));
   const MeasureAddFigures figures = timeAddsAgainstMeasuring(
      texts, [&](const char *text) { return font->measure(text); },
      [&](S32, const char *text) { addList->addItem(text); });
   const double measureSeconds = figures.measureSeconds, addSeconds = figures.addSeconds;
   const S32 widest = figures.widest;
   printf("adding %d items: %.2f ms; measuring their texts once: %.2f ms; ratio %.2f (goal <= 2); width %d "
          "(widest %d + 6)\n",
          Items, addSeconds * 1e3, measureSeconds * 1e3, addSeconds / measureSeconds, addList->getExtent().x, widest);

   GuiScrollCtrl *small = scrolledList("SmallList", 100);
   GuiScrollCtrl *large = scrolledList("LargeList", 100000);
   const int Frames = 300;
   frameSeconds(small, 20);
   frameSeconds(large, 20);
   const double smallFrame = frameSeconds(small, Frames);
   const double largeFrame = frameSeconds(large, Frames);
   printf("a frame of a list box scrolled to the bottom: 100 items %.1f us, 100,000 items %.1f us; ratio %.2f "
          "(goal <= 1.2)\n",
          smallFrame * 1e6, largeFrame * 1e6, largeFrame / smallFrame);

   // A directory of 10,000 files below the working directory.
   const std::string base = Platform::getWorkingDirectory();
   std::string pattern = base + "/bench-files-XXXXXX";
   if (!mkdtemp(pattern.data()))
   {
      printf("no directory\n");
      return 1;
   }
   for (S32 i = 0; i < 10000; i++)
      std::ofstream(pattern + "/file" + std::to_string(i) + ".cs") << "x";
   Con::evaluateText("BenchRoot.add(new GuiDirectoryFileListCtrl(BenchFiles) { FitParentWidth = false; });");
   GuiDirectoryFileListCtrl *files = dynamic_cast<GuiDirectoryFileListCtrl *>(Sim::findObject("BenchFiles"));
   const std::string name = pattern.substr(base.size() + 1);
   files->setPath(name.c_str(), "*.cs");   // warm the file system's caches
   const int Runs = 5;
   auto start = std::chrono::steady_clock::now();
   for (int i = 0; i < Runs; i++)
      files->setPath(name.c_str(), "*.cs");
   printf("setPath on a directory of 10,000 files: %.1f ms (%u listed)\n", secondsSince(start) / Runs * 1e3,
          files->getItemCount());
   std::system(("rm -rf '" + pattern + "'").c_str());

   Sim::shutdown();
   ::ResourceManager->purge();
   stopDrawingBench();
   return 0;
}
