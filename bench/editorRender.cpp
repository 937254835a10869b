// The edit view's "onEditorRender" pass over a mission of 5,000 script
// objects (the group walk, the method test and the call per object, inside
// the view's scene render with no scene graph) against the same 5,000
// method calls made directly. Prints both times and the ratio (goal at most
// 1.3).
//
//    build-rel/bench/bench_editorRender
#include "benchWindow.h"
#include "console/console.h"
#include "console/simManager.h"
#include "console/simSet.h"
#include "core/stringTable.h"
#include "editor/editTSCtrl.h"
#include "platform/platformProcess.h"
#include "testing/xvfbDisplay.h"

#include <chrono>
#include <cstdio>
#include <vector>

namespace
{
   // The script in main repeats this number as a literal 5000, and main stops if the mission's
   // size differs from it, so the two change together.
   const int Objects = 5000;
   const int Runs = 20;

   // Returns the shortest of Runs timed calls, in seconds, which keeps other activity on the
   // machine out of the figure. The first call is not timed, so first-use costs stay out too; a
   // negative fastest means nothing has been timed yet.
   template <class Work>
   double best(Work work)
   {
      double fastest = -1.0;
      work();
      for (int run = 0; run < Runs; run++)
      {
         auto start = std::chrono::steady_clock::now();
         work();
         const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
         if (fastest < 0 || seconds < fastest)
            fastest = seconds;
      }
      return fastest;
   }
}

int main()
{
   XvfbDisplay xvfb;
   if (!xvfb.start())
   {
      printf("Xvfb did not start\n");
      return 1;
   }
   StringTable::createGlobal();
   Con::init();
   Platform::init();
   if (!openBenchWindow("Editor render"))
      return 1;
   Sim::init();
   // The method body only counts, so both timings are mostly the cost of reaching it.
   Con::evaluateText("function Mark::onEditorRender(%this, %editor, %selected, %expanded) { $calls++; }"
                     "new SimGroup(MissionGroup);"
                     "for ($i = 0; $i < 5000; $i++) MissionGroup.add(new ScriptObject() { class = Mark; });"
                     "new EditTSCtrl(View) { Extent = \"800 600\"; };");
   EditTSCtrl *view = nullptr;
   Sim::findObject("View", view);
   SimSet *mission = dynamic_cast<SimSet *>(Sim::findObject("MissionGroup"));
   if (!view || !mission || S32(mission->size()) != Objects)
   {
      printf("the mission was not made\n");
      return 1;
   }
   Con::evaluateText("View.renderMissionArea = false;");
   // The pointers are copied out beforehand so that the bare loop does not walk the group. The
   // mission's objects must stay alive until the timing ends.
   std::vector<SimObject *> objects(mission->begin(), mission->end());
   char editor[16];
   // The id is formatted once, outside the timed calls. Sixteen characters hold any 32-bit id,
   // which needs at most ten digits and the terminator.
   snprintf(editor, sizeof(editor), "%u", view->getId());

   const double pass = best([&] { view->renderScene(RectI(0, 0, 800, 600)); });
   const double bare = best([&] {
      for (SimObject *object : objects)
         Con::callMethod(object, 5, "onEditorRender", editor, "false", "false");
   });
   printf("onEditorRender pass over %d objects: %.3f ms; bare calls: %.3f ms; ratio %.2f (goal at most 1.3)\n",
          Objects, pass * 1000, bare * 1000, pass / bare);
   // Shut down in the reverse of the starting order: Sim, Platform, then Con.
   Sim::shutdown();
   Platform::shutdown();
   Con::shutdown();
   return 0;
}
