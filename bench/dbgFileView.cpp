// The debugger's file view under Xvfb: opening a 20,000-line script (read,
// split into lines, every line measured for the view's width) and one search
// through all of it for a text on its last line, against reading the same
// file whole through a plain file stream (the goal is at most 3).
//
//    build-rel/bench/bench_dbgFileView
#include "benchDrawing.h"
#include "console/console.h"
#include "console/simBase.h"
#include "core/fileStream.h"
#include "core/resManager.h"
#include "gui/editor/dbgFileView.h"
#include "platform/platformMemory.h"
#include "testing/xvfbDisplay.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

namespace
{
   double secondsSince(std::chrono::steady_clock::time_point start)
   {
      return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
   }

   // A script of the given number of lines, indented with blanks and ended
   // by line feeds as the game's scripts are, the last holding
   // "lastLineMarker".
   void writeScript(const std::string &path, int lines)
   {
      std::ofstream out(path);
      for (int i = 0; i < lines - 1; i++)
         out << "   %obj.count" << i % 97 << " = $Bench::value[" << i << "] + " << i * 7 % 1013 << ";\n";
      out << "echo(\"lastLineMarker\");\n";
   }
}

int main()
{
   XvfbDisplay xvfb;
   if (!startDrawingBench(xvfb, "Debugger file view"))
      return 1;
   Sim::init();
   Con::setVariableString("$GUI::fontCacheDirectory", "bench-fonts");
   Con::evaluateText("new GuiControlProfile(GuiDefaultProfile) { fontType = \"DejaVu Sans\"; fontSize = 14; };"
                     "new GuiControl(BenchRoot) { Extent = \"800 600\"; };"
                     "BenchRoot.add(new DbgFileView(BenchView));");
   GuiControl *root = dynamic_cast<GuiControl *>(Sim::findObject("BenchRoot"));
   DbgFileView *view = dynamic_cast<DbgFileView *>(Sim::findObject("BenchView"));
   root->awaken();

   const int Lines = 20000;
   // Two files, opened in turn: a second open of the file shown reads nothing.
   const char *names[2] = {"bench-view-a.cs", "bench-view-b.cs"};
   writeScript(names[0], Lines);
   writeScript(names[1], Lines);
   ResourceManager->purge();

   const int Runs = 20;
   // Warm both paths once.
   view->openFile(names[0]);
   view->openFile(names[1]);
   U32 size = 0;
   auto start = std::chrono::steady_clock::now();
   for (int i = 0; i < Runs; i++)
   {
      FileStream stream;
      if (!stream.open(names[i % 2], File::Read))
         return 1;
      size = stream.getSize();
      char *buffer = static_cast<char *>(memoryAlloc(size + 1, true));
      stream.readBytes(size, buffer);
      memoryFree(buffer);
   }
   const double readSeconds = secondsSince(start) / Runs;

   bool found = true;
   start = std::chrono::steady_clock::now();
   for (int i = 0; i < Runs; i++)
   {
      found = view->openFile(names[i % 2]) && found;
      found = view->findString("lastLineMarker") && found;
   }
   const double viewSeconds = secondsSince(start) / Runs;
   printf("a %d-line script (%u bytes): open and findString to its last line %.2f ms; a plain file-stream read "
          "%.2f ms; ratio %.2f (goal <= 3)%s\n",
          Lines, size, viewSeconds * 1e3, readSeconds * 1e3, viewSeconds / readSeconds,
          found && view->getLineCount() == U32(Lines) ? "" : " (the search failed)");
   Sim::shutdown();
   return 0;
}
