// Chat view figures under Xvfb with Mesa's software renderer:
// - pushing 10,000 lines into a MessageVector shown by a view against
//   pushing 1,000 (the goal is at most 12: an add lays out its own line and
//   never recounts all the others);
// - a frame of a view scrolled to the bottom of 10,000 lines against the
//   same frame of 100 lines (the goal is at most 1.2: rows above the view
//   are not walked);
// - a keystroke in a rich text editor holding 100 KB of CrelixML: the
//   insert and the next layout, in milliseconds.
//
//    build-rel/bench/bench_messageVectorView
#include "benchDrawing.h"
#include "console/console.h"
#include "console/simBase.h"
#include "core/resManager.h"
#include "dgl/dgl.h"
#include "gui/containers/guiScrollCtrl.h"
#include "gui/controls/guiMLTextEditCtrl.h"
#include "gui/core/guiControl.h"
#include "gui/game/guiMessageVectorCtrl.h"
#include "gui/utility/messageVector.h"
#include "platform/keyCodes.h"
#include "platform/platformGL.h"

#include <chrono>
#include <cstdio>
#include <string>

namespace
{
   double secondsSince(std::chrono::steady_clock::time_point start)
   {
      return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
   }

   std::string lineText(S32 i)
   {
      return "\x02player" + std::to_string(i % 17) + ":\x01 message " + std::to_string(i) +
             " with a link http://example.org/" + std::to_string(i) + " and enough words to wrap once or twice";
   }

   // A view of its own vector in a 300 x 200 scroll control; returns the
   // scroll control.
   GuiScrollCtrl *makeView(const char *name)
   {
      Con::evaluateFormatted("new MessageVector(%sLines);"
                             "BenchRoot.add(new GuiScrollCtrl(%sScroll) { Position = \"0 0\"; Extent = \"300 200\";"
                             " hScrollBar = \"alwaysOff\"; vScrollBar = \"alwaysOn\";"
                             " new GuiMessageVectorCtrl(%s) { Extent = \"280 16\"; allowedMatches[0] = \"http\"; }; });"
                             "%s.attach(%sLines);",
                             name, name, name, name, name);
      return dynamic_cast<GuiScrollCtrl *>(Sim::findObject((std::string(name) + "Scroll").c_str()));
   }

   double pushSeconds(const char *name, S32 lines)
   {
      MessageVector *vector = dynamic_cast<MessageVector *>(Sim::findObject((std::string(name) + "Lines").c_str()));
      const auto start = std::chrono::steady_clock::now();
      for (S32 i = 0; i < lines; i++)
         vector->insertLine(vector->getNumLines(), lineText(i).c_str(), i);
      return secondsSince(start);
   }

   double frameSeconds(GuiScrollCtrl *scroll, int frames)
   {
      const RectI window(0, 0, 800, 600);
      auto start = std::chrono::steady_clock::now();
      for (int i = 0; i < frames; i++)
      {
         dgl::SetClipRect(window);
         scroll->render(Point2I(0, 0), RectI(0, 0, 300, 200));
      }
      glFinish();
      return secondsSince(start) / frames;
   }
}

int main()
{
   XvfbDisplay xvfb;
   if (!startDrawingBench(xvfb, "Message vector view"))
      return 1;
   Sim::init();
   Con::setVariableString("$GUI::fontCacheDirectory", "bench-fonts");
   Con::evaluateText("new GuiControlProfile(GuiDefaultProfile) { fontType = \"DejaVu Sans\"; fontSize = 14;"
                     " fontColor = \"255 255 255 255\"; };"
                     "new GuiControl(BenchRoot) { Extent = \"800 600\"; };");
   GuiControl *root = dynamic_cast<GuiControl *>(Sim::findObject("BenchRoot"));
   root->awaken();

   GuiScrollCtrl *small = makeView("Small");
   GuiScrollCtrl *large = makeView("Large");
   const double smallPush = pushSeconds("Small", 1000);
   const double largePush = pushSeconds("Large", 10000);
   printf("pushing lines into a view: 1,000 lines %.2f ms, 10,000 lines %.2f ms; ratio %.2f (goal <= 12)\n",
          smallPush * 1e3, largePush * 1e3, largePush / smallPush);

   GuiScrollCtrl *hundred = makeView("Hundred");
   pushSeconds("Hundred", 100);
   hundred->scrollTo(0, 0x7FFFFFFF);
   large->scrollTo(0, 0x7FFFFFFF);
   (void)small;
   const int Frames = 300;
   frameSeconds(hundred, 20);
   frameSeconds(large, 20);
   const double hundredFrame = frameSeconds(hundred, Frames);
   const double largeFrame = frameSeconds(large, Frames);
   printf("a frame at the bottom of the view: 100 lines %.1f us, 10,000 lines %.1f us; ratio %.2f (goal <= 1.2)\n",
          hundredFrame * 1e6, largeFrame * 1e6, largeFrame / hundredFrame);

   Con::evaluateText("BenchRoot.add(new GuiMLTextEditCtrl(BenchNotes) { Extent = \"400 16\"; });");
   GuiMLTextEditCtrl *notes = dynamic_cast<GuiMLTextEditCtrl *>(Sim::findObject("BenchNotes"));
   std::string document;
   for (S32 i = 0; document.size() < 100 * 1024; i++)
      document += "<color:" + std::string(i % 2 ? "ff0000" : "0000ff") + ">paragraph " + std::to_string(i) +
                  " of the notes, long enough to wrap over a line or two in the editor.\n";
   notes->setText(document.c_str(), U32(document.size()));
   notes->reflow();
   notes->setCursorPosition(S32(notes->getTextLength() / 2));
   GuiEventInfo keystroke;
   keystroke.keyCode = KEY_A;
   keystroke.ascii = 'a';
   const int Keys = 20;
   const auto keysStart = std::chrono::steady_clock::now();
   for (int i = 0; i < Keys; i++)
   {
      notes->onKeyDown(keystroke);
      notes->reflow();
   }
   printf("a keystroke in a %u-unit rich text editor, with its layout: %.2f ms\n", notes->getTextLength(),
          secondsSince(keysStart) / Keys * 1e3);

   Sim::shutdown();
   ::ResourceManager->purge();
   stopDrawingBench();
   return 0;
}
