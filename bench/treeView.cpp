// Tree view figures under Xvfb with Mesa's software renderer:
// - inserting 10,000 items against 1,000, flat and ten deep, the rows built
//   once at the end (the goal is at most 12: an insert neither rebuilds the
//   rows nor walks a long sibling chain);
// - a frame of a tree of 10,000 open rows scrolled to the bottom against
//   one of 100 (the goal is at most 1.2: rows above the view are skipped by
//   division);
// - a shift-click selecting 10,000 rows against 1,000 (the goal is at most
//   12: each addSelection scrolls the row into view without rebuilding rows
//   that are current);
// - opening an inspector tree on a SimGroup of 10,000 objects and
//   expanding it, against 1,000 (the goal is at most 12: a member's item is
//   made without a search below the group's item), and the periodic
//   refresh of the expanded 10,000 in ms.
//
//    build-rel/bench/bench_treeView
#include "benchDrawing.h"
#include "console/console.h"
#include "console/simBase.h"
#include "core/fileStream.h"
#include "dgl/dgl.h"
#include "dgl/gBitmap.h"
#include "gui/containers/guiScrollCtrl.h"
#include "gui/controls/guiTreeViewCtrl.h"
#include "console/simSet.h"
#include "platform/platformProcess.h"
#include "testing/xvfbDisplay.h"

#include <chrono>
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <unistd.h>

namespace
{
   double secondsSince(std::chrono::steady_clock::time_point start)
   {
      return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
   }

   S32 gTrees = 0;

   // An awake tree in a 200 x 200 scroll control.
   GuiTreeViewCtrl *makeTree(GuiScrollCtrl *&scroll)
   {
      const std::string name = "BenchTree" + std::to_string(++gTrees);
      Con::evaluateFormatted("new GuiScrollCtrl(%sScroll) { Position = \"0 0\"; Extent = \"200 200\";"
                             " hScrollBar = \"alwaysOff\"; vScrollBar = \"alwaysOn\"; };"
                             "%sScroll.add(new GuiTreeViewCtrl(%s) { Profile = \"BenchTreeProfile\";"
                             " Position = \"1 1\"; });"
                             "BenchRoot.add(%sScroll);",
                             name.c_str(), name.c_str(), name.c_str(), name.c_str());
      scroll = dynamic_cast<GuiScrollCtrl *>(Sim::findObject((name + "Scroll").c_str()));
      return dynamic_cast<GuiTreeViewCtrl *>(Sim::findObject(name.c_str()));
   }

   void dropTree(GuiScrollCtrl *scroll) { scroll->deleteObject(); }

   // Seconds to insert count items (flat, or chains ten deep) and build the
   // rows once.
   double insertSeconds(S32 count, bool nested)
   {
      GuiScrollCtrl *scroll;
      GuiTreeViewCtrl *tree = makeTree(scroll);
      auto start = std::chrono::steady_clock::now();
      S32 parent = 0;
      for (S32 i = 0; i < count; i++)
      {
         if (nested && i % 10 == 0)
            parent = 0;
         const S32 id = tree->insertItem(parent, "item text", "value");
         if (nested)
            parent = id;
      }
      tree->getRowCount();
      const double seconds = secondsSince(start);
      dropTree(scroll);
      return seconds;
   }

   // Seconds to clear a tree of count items (every record freed).
   double clearSeconds(S32 count)
   {
      GuiScrollCtrl *scroll;
      GuiTreeViewCtrl *tree = makeTree(scroll);
      for (S32 i = 0; i < count; i++)
         tree->insertItem(0, "item text", "value");
      auto start = std::chrono::steady_clock::now();
      tree->removeItem(0);
      const double seconds = secondsSince(start);
      dropTree(scroll);
      return seconds;
   }

   // A tree of count open rows.
   GuiTreeViewCtrl *openTree(S32 count, GuiScrollCtrl *&scroll)
   {
      GuiTreeViewCtrl *tree = makeTree(scroll);
      S32 parent = 0;
      for (S32 i = 0; i < count; i++)
      {
         if (i % 10 == 0)
            parent = 0;
         parent = tree->insertItem(parent, "item text", "value");
         tree->getItem(parent)->setExpanded(true);
      }
      tree->buildVisibleTree(false);
      return tree;
   }

   double frameSeconds(GuiScrollCtrl *scroll, int frames)
   {
      const RectI window(0, 0, 800, 600);
      return millisecondsPerFrame(
                [&] {
                   dgl::SetClipRect(window);
                   scroll->render(Point2I(0, 0), RectI(0, 0, 200, 200));
                },
                frames) /
             1e3;
   }

   GuiEventInfo clickOn(GuiTreeViewCtrl *tree, S32 row, U8 modifier)
   {
      GuiEventInfo event;
      event.mousePoint = tree->toGlobal(Point2I(60, row * tree->mItemHeight + tree->mItemHeight / 2));
      event.modifier = modifier;
      event.mouseClickCount = 1;
      return event;
   }

   // Seconds for a shift-click from the first row to the last of count.
   double shiftClickSeconds(S32 count)
   {
      GuiScrollCtrl *scroll;
      GuiTreeViewCtrl *tree = openTree(count, scroll);
      tree->onMouseDown(clickOn(tree, 0, 0));
      auto start = std::chrono::steady_clock::now();
      tree->onMouseDown(clickOn(tree, count - 1, ModifierLeftShift));
      const double seconds = secondsSince(start);
      if (tree->getSelectedItemsCount() != count)
         printf("shift-click selected %d of %d\n", tree->getSelectedItemsCount(), count);
      dropTree(scroll);
      return seconds;
   }

   // Seconds for a plain click on the last row that replaces a selection of
   // all the others.
   double clearClickSeconds(S32 count)
   {
      GuiScrollCtrl *scroll;
      GuiTreeViewCtrl *tree = openTree(count, scroll);
      tree->onMouseDown(clickOn(tree, 0, 0));
      tree->onMouseDown(clickOn(tree, count - 2, ModifierLeftShift));
      auto start = std::chrono::steady_clock::now();
      tree->onMouseDown(clickOn(tree, count - 1, 0));
      const double seconds = secondsSince(start);
      if (tree->getSelectedItemsCount() != 1)
         printf("the click left %d selected\n", tree->getSelectedItemsCount());
      dropTree(scroll);
      return seconds;
   }

   // A group of count plain objects, registered.
   SimGroup *makeGroup(S32 count)
   {
      SimGroup *group = new SimGroup;
      group->registerObject();
      for (S32 i = 0; i < count; i++)
      {
         SimObject *object = new SimObject;
         object->registerObject();
         group->addObject(object);
      }
      return group;
   }

   // Seconds to open an inspector tree on a group of count objects and
   // build its rows expanded; the refresh of those rows in refresh.
   double inspectorSeconds(S32 count, double &refresh)
   {
      SimGroup *group = makeGroup(count);
      group->setExpanded(true);
      GuiScrollCtrl *scroll;
      GuiTreeViewCtrl *tree = makeTree(scroll);
      auto start = std::chrono::steady_clock::now();
      tree->open(group, true);
      const S32 rows = tree->getRowCount();
      const double seconds = secondsSince(start);
      if (rows != count + 1)
         printf("the open group shows %d rows of %d\n", rows, count + 1);
      start = std::chrono::steady_clock::now();
      tree->buildVisibleTree(false);
      refresh = secondsSince(start);
      dropTree(scroll);
      group->deleteObject();
      return seconds;
   }

   // The tree's 13 glyphs, 16 x 20, between magenta separators.
   bool writeSkin(const std::string &path)
   {
      const U32 width = 13 * 17, height = 21;
      GBitmap bitmap(width, height, false, GBitmap::RGBA);
      for (U32 y = 0; y < height; y++)
         for (U32 x = 0; x < width; x++)
            bitmap.setColor(x, y, y == 0 || x % 17 == 16 ? ColorI(255, 0, 255) : ColorI(U8(x), 120, 200));
      FileStream stream;
      return stream.open(path.c_str(), File::Write) && bitmap.writePNG(stream);
   }
}

int main()
{
   XvfbDisplay xvfb;
   if (!startDrawingBench(xvfb, "Tree view"))
      return 1;
   Sim::init();
   Con::setVariableString("$GUI::fontCacheDirectory", "bench-fonts");
   const std::string base = Platform::getWorkingDirectory();
   std::string folder = base + "/bench-tree-XXXXXX";
   if (!mkdtemp(folder.data()) || !writeSkin(folder + "/tree.png"))
   {
      printf("no skin\n");
      return 1;
   }
   const std::string skin = folder.substr(base.size() + 1) + "/tree";
   Con::evaluateFormatted("new GuiControlProfile(GuiDefaultProfile) { fontType = \"DejaVu Sans\"; fontSize = 14;"
                          " fontColor = \"255 255 255 255\"; };"
                          "new GuiControlProfile(BenchTreeProfile) { bitmap = \"%s\"; };"
                          "new GuiControl(BenchRoot) { Extent = \"800 600\"; };"
                          "function GuiTreeViewCtrl::onDefineIcons(%%this) { return true; }",
                          skin.c_str());
   GuiControl *root = dynamic_cast<GuiControl *>(Sim::findObject("BenchRoot"));
   root->awaken();

   // The best of several runs: the machine is shared.
   const auto best = [](const std::function<double()> &run) {
      double seconds = run();
      for (int i = 0; i < 6; i++)
         seconds = std::min(seconds, run());
      return seconds;
   };
   for (bool nested : {false, true})
   {
      const double small = best([&] { return insertSeconds(1000, nested); });
      const double large = best([&] { return insertSeconds(10000, nested); });
      printf("inserting %s: 1,000 items %.2f ms, 10,000 items %.2f ms; ratio %.2f (goal <= 12)\n",
             nested ? "ten deep" : "flat", small * 1e3, large * 1e3, large / small);
   }

   const double smallClear = best([] { return clearSeconds(1000); });
   const double largeClear = best([] { return clearSeconds(10000); });
   printf("clearing 1,000 items %.2f ms, 10,000 items %.2f ms; ratio %.2f (goal <= 12)\n", smallClear * 1e3,
          largeClear * 1e3, largeClear / smallClear);

   GuiScrollCtrl *smallScroll, *largeScroll;
   openTree(100, smallScroll);
   openTree(10000, largeScroll);
   smallScroll->scrollTo(0, 0x7FFFFFFF);
   largeScroll->scrollTo(0, 0x7FFFFFFF);
   const int Frames = 300;
   const double smallFrame = frameSeconds(smallScroll, Frames), largeFrame = frameSeconds(largeScroll, Frames);
   printf("a frame of a tree scrolled to the bottom: 100 rows %.1f us, 10,000 rows %.1f us; ratio %.2f "
          "(goal <= 1.2)\n",
          smallFrame * 1e6, largeFrame * 1e6, largeFrame / smallFrame);
   dropTree(smallScroll);
   dropTree(largeScroll);

   const double smallClick = best([] { return shiftClickSeconds(1000); });
   const double largeClick = best([] { return shiftClickSeconds(10000); });
   printf("a shift-click over 1,000 rows %.2f ms, over 10,000 rows %.2f ms; ratio %.2f (goal <= 12)\n",
          smallClick * 1e3, largeClick * 1e3, largeClick / smallClick);

   const double smallClear2 = best([] { return clearClickSeconds(1000); });
   const double largeClear2 = best([] { return clearClickSeconds(10000); });
   printf("a click replacing a selection of 1,000 rows %.2f ms, of 10,000 rows %.2f ms; ratio %.2f (goal <= 12)\n",
          smallClear2 * 1e3, largeClear2 * 1e3, largeClear2 / smallClear2);

   double smallRefresh = 1e9, largeRefresh = 1e9;
   const double smallOpen = best([&] {
      double refresh;
      const double seconds = inspectorSeconds(1000, refresh);
      smallRefresh = std::min(smallRefresh, refresh);
      return seconds;
   });
   const double largeOpen = best([&] {
      double refresh;
      const double seconds = inspectorSeconds(10000, refresh);
      largeRefresh = std::min(largeRefresh, refresh);
      return seconds;
   });
   printf("opening and expanding a group of 1,000 objects %.2f ms, of 10,000 %.2f ms; ratio %.2f (goal <= 12)\n",
          smallOpen * 1e3, largeOpen * 1e3, largeOpen / smallOpen);
   printf("refreshing the open group's rows: 1,000 objects %.2f ms, 10,000 objects %.2f ms\n", smallRefresh * 1e3,
          largeRefresh * 1e3);

   std::system(("rm -rf '" + folder + "'").c_str());
   Sim::shutdown();
   ::ResourceManager->purge();
   stopDrawingBench();
   return 0;
}
