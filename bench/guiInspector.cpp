// Inspector figure: inspecting an object of 200 fields (four groups of 50
// rows: numbers, texts, check boxes and enumerations) against inspecting it
// again. The goal is at most 0.5: a second inspect of the same object keeps
// its rows and only reads the values back into them.
//
//    build-rel/bench/bench_guiInspector
#include "console/console.h"
#include "console/consoleTypes.h"
#include "console/simBase.h"
#include "core/resManager.h"
#include "core/stringTable.h"
#include "dgl/textureManager.h"
#include "gui/core/guiCanvas.h"
#include "gui/editor/guiInspector.h"
#include "gui/editor/guiInspectorGroup.h"

#include <chrono>
#include <cstdio>

namespace
{
   // Serves both as the length of the arrays in InspectorBenchObject and as the element count
   // given to addFieldArray, so the declared fields can't run past the arrays.
   const S32 RowsPerGroup = 50;
}

class InspectorBenchObject : public SimObject
{
   DeclareConsoleClass(InspectorBenchObject, SimObject);

public:
   // Each array is one field with RowsPerGroup elements, and each sits in its own begin/end pair,
   // whose names must match. The enumeration also passes its table, which gives the values 0, 1
   // and 2 their names.
   static void declareFields()
   {
      static const EnumTable::Enums modes[] = {{0, "Off"}, {1, "Low"}, {2, "High"}};
      static const EnumTable modeTable(3, modes);
      beginFieldGroup("Numbers");
      addFieldArray("number", TypeS32, FieldOffset(numbers, InspectorBenchObject), RowsPerGroup);
      endFieldGroup("Numbers");
      beginFieldGroup("Texts");
      addFieldArray("text", TypeString, FieldOffset(texts, InspectorBenchObject), RowsPerGroup);
      endFieldGroup("Texts");
      beginFieldGroup("Flags");
      addFieldArray("flag", TypeBool, FieldOffset(flags, InspectorBenchObject), RowsPerGroup);
      endFieldGroup("Flags");
      beginFieldGroup("Modes");
      addFieldArray("mode", TypeEnum, FieldOffset(modes, InspectorBenchObject), RowsPerGroup, &modeTable);
      endFieldGroup("Modes");
   }

   S32 numbers[RowsPerGroup] = {};
   InternedString texts[RowsPerGroup] = {};
   bool flags[RowsPerGroup] = {};
   S32 modes[RowsPerGroup] = {};
};
ImplementConsoleClass(InspectorBenchObject);

namespace
{
   double secondsSince(std::chrono::steady_clock::time_point start)
   {
      return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
   }

   // Adds up the fields of the groups the inspector holds at this moment, so any group beyond the
   // four declared above would be counted too.
   U32 rowCount(GuiInspector *inspector)
   {
      U32 rows = 0;
      for (GuiInspectorGroup *group : inspector->getGroups())
         rows += group->getFields().size();
      return rows;
   }
}

int main()
{
   StringTable::createGlobal();
   Con::init();
   ResourceManager::createGlobal();
   TextureManager::create();
   Sim::init();
   // The three literals join into one script. Insp is nested in Top, so making Top the canvas
   // content further down brings the inspector with it.
   Con::evaluateText("new GuiControlProfile(GuiDefaultProfile) { modal = true; };"
                     "new GuiControl(Top) { Extent = \"640 480\"; new GuiInspector(Insp) { Extent = \"300 100\"; }; };"
                     "new InspectorBenchObject(First); new InspectorBenchObject(Second);");
   GuiCanvas *canvas = new GuiCanvas;
   if (!canvas->registerObjectWithName("Canvas"))
      return 1;
   Canvas = canvas;
   GuiControl *top = nullptr;
   GuiInspector *inspector = nullptr;
   SimObject *first = nullptr, *second = nullptr;
   Sim::findObject("Top", top);
   Sim::findObject("Insp", inspector);
   Sim::findObject("First", first);
   Sim::findObject("Second", second);
   // The pointers start as null, so a script object that was not made or has another type ends the
   // run here.
   if (!top || !inspector || !first || !second)
      return 1;
   canvas->setContent(top);

   // Each round inspects the other object (all rows made) and then the same
   // one again (rows kept).
   const int rounds = 40;
   double fresh = 0, again = 0;
   U32 rows = 0;
   for (int i = 0; i < rounds; i++)
   {
      // Even rounds take second and odd rounds first, so the target differs from the one the
      // previous round left behind. A repeated target would make the first timing measure kept
      // rows.
      SimObject *target = (i & 1) ? first : second;
      auto start = std::chrono::steady_clock::now();
      inspector->showObject(target);
      fresh += secondsSince(start);
      // Counted between the two timed spans; start is set again afterwards, so the walk over the
      // groups is charged to neither.
      rows = rowCount(inspector);
      start = std::chrono::steady_clock::now();
      inspector->showObject(target);
      again += secondsSince(start);
   }
   // The sums become means in seconds, and the report turns them into milliseconds: means of 0.004
   // and 0.001 print as 4.000 ms, 1.000 ms and 0.25 x.
   fresh /= rounds;
   again /= rounds;
   std::printf("inspect of %u rows: %.3f ms; the same object again: %.3f ms, %.2f x the first (goal <= 0.5)\n", rows,
               fresh * 1000.0, again * 1000.0, again / fresh);

   // The simulation goes down first, while the canvas pointer and the texture and resource
   // managers are still in place.
   Sim::shutdown();
   Canvas = nullptr;
   TextureManager::destroy();
   ResourceManager::destroyGlobal();
   Con::shutdown();
   return 0;
}
