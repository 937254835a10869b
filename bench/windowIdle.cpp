// Idle processor use of the engine with its window open, in front and with
// another program's window in front (the background wait), and on the
// game's start screen; the frame rate and processor use of a 3D view that
// animates (paced to the display or to "$pref::Video::maxFrameRate"); and
// the latency from an X key press to the InputEvent the window posts.
//
//    build-rel/bench/bench_windowIdle
#include "benchEngineProcess.h"
#include "console/console.h"
#include "core/stringTable.h"
#include "platform/gameInterface.h"
#include "platform/platformProcess.h"
#include "platform/platformWindow.h"
#include "platformLinux/linuxWindow.h"
#include "testing/xvfbDisplay.h"

#include "platformLinux/x11.h"
#define KeyCode XKeyCode
#include <X11/extensions/XTest.h>
#undef KeyCode
#include <algorithm>
#include <thread>
#include <vector>

namespace
{
   const int MeasureSeconds = 5;

   /// Processor share of the engine over the measuring time, in percent.
   double idleShare(pid_t engine)
   {
      double before = benchEngine::processorSeconds(engine);
      std::this_thread::sleep_for(std::chrono::seconds(MeasureSeconds));
      double after = benchEngine::processorSeconds(engine);
      return 100.0 * (after - before) / MeasureSeconds;
   }

   Window findEngineWindow(const XvfbDisplay &xvfb)
   {
      std::string found = xvfb.output("timeout 20 xdotool search --sync --classname 'Vantrell Window Class'");
      return found.empty() ? 0 : Window(std::stoul(found));
   }

   void idleFigures(const XvfbDisplay &xvfb)
   {
      std::string folder = benchEngine::writeScript(std::string(benchEngine::VideoPreferences) +
                                                    "createCanvas(\"Idle\");\n");
      pid_t engine = benchEngine::start(folder);
      Window window = findEngineWindow(xvfb);
      if (!window)
      {
         printf("the engine's window did not open\n");
         benchEngine::finish(engine, folder);
         return;
      }
      std::this_thread::sleep_for(std::chrono::seconds(1));
      printf("empty canvas, in front: %.2f%% of a core\n", idleShare(engine));

      // Another program's window takes the focus.
      Display *display = XOpenDisplay(xvfb.name().c_str());
      Window other = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 100, 100, 0, 0, 0);
      XMapRaised(display, other);
      XSync(display, False);
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      XSetInputFocus(display, other, RevertToParent, CurrentTime);
      XSync(display, False);
      std::this_thread::sleep_for(std::chrono::seconds(1));
      printf("background (another window in front): %.2f%% of a core\n", idleShare(engine));
      XCloseDisplay(display);
      benchEngine::finish(engine, folder);
   }

   /// The demonstration game's start screen, in a copy of the game, once
   /// its splash is over.
   void startScreenFigure(const XvfbDisplay &xvfb)
   {
      char pattern[] = "/tmp/crelix-bench-XXXXXX";
      std::string folder = mkdtemp(pattern);
      if (std::system(("cp -r '" CRELIX_GAME_DIRECTORY "/.' '" + folder + "'").c_str()) != 0)
         return;
      pid_t engine = benchEngine::start(folder, "main.cs", "-window");
      if (!findEngineWindow(xvfb))
      {
         printf("the game's window did not open\n");
         benchEngine::finish(engine, folder);
         return;
      }
      std::this_thread::sleep_for(std::chrono::seconds(4));
      printf("start screen, in front: %.2f%% of a core (goal: under 2%%)\n", idleShare(engine));
      benchEngine::finish(engine, folder);
   }

   /// A 3D view animates on every frame: its frames a second come from the
   /// view's frame counter, which the script prints at both ends of the
   /// measuring time.
   void animatingViewFigures(const XvfbDisplay &xvfb)
   {
      const std::string measureMs = std::to_string(MeasureSeconds * 1000);
      std::string folder = benchEngine::writeScript(
         std::string(benchEngine::VideoPreferences) +
         "new GuiControlProfile(GuiDefaultProfile);\n"
         "createCanvas(\"Spin\");\n"
         "Canvas.setContent(new GuiTSCtrl(View) { extent = \"800 600\"; });\n"
         "function report() { echo(\"frames \" @ $TSControl::frameCount); }\n"
         "schedule(1000, 0, report);\n"
         "schedule(1000 + " + measureMs + ", 0, report);\n");
      pid_t engine = benchEngine::start(folder, "bench.cs", nullptr, "output.txt");
      if (!findEngineWindow(xvfb))
      {
         printf("the engine's window did not open\n");
         benchEngine::finish(engine, folder);
         return;
      }
      // The counter's first report comes a second after start; the share is
      // taken over the same stretch.
      std::this_thread::sleep_for(std::chrono::milliseconds(1000));
      double share = idleShare(engine);
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      long counts[2] = {-1, -1};
      int found = 0;
      if (FILE *file = fopen((folder + "/output.txt").c_str(), "r"))
      {
         char line[256];
         while (found < 2 && fgets(line, sizeof(line), file))
            if (sscanf(line, "frames %ld", &counts[found]) == 1)
               found++;
         fclose(file);
      }
      if (found < 2)
         printf("the 3D view's frame counts were not printed\n");
      else
         printf("animating 3D view: %.1f frames a second (cap $pref::Video::maxFrameRate 60), %.2f%% of a core\n",
                double(counts[1] - counts[0]) / MeasureSeconds, share);
      benchEngine::finish(engine, folder);
   }

   class TimingGame : public GameInterface
   {
   public:
      void processInputEvent(const InputEvent *) override { arrived = true; }
      bool arrived = false;
   };

   void keyLatency(const XvfbDisplay &xvfb)
   {
      StringTable::createGlobal();
      Con::init();
      Platform::init();
      TimingGame game;
      WindowHandle window = Platform::createWindow(320, 240, false);
      LinuxWindow::showWindow(window, true);
      Display *sender = XOpenDisplay(xvfb.name().c_str());
      const unsigned int keyA = 38;
      std::vector<double> micros;
      for (int i = 0; i < 400; i++)
      {
         bool press = (i & 1) == 0;
         game.arrived = false;
         auto start = std::chrono::steady_clock::now();
         XTestFakeKeyEvent(sender, keyA, press, CurrentTime);
         XFlush(sender);
         while (!game.arrived)
         {
            Platform::pumpMessages();
            game.processEvents();
            if (std::chrono::steady_clock::now() - start > std::chrono::seconds(1))
               break;
         }
         micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
      }
      std::sort(micros.begin(), micros.end());
      printf("key press to posted InputEvent: median %.0f us, 95th percentile %.0f us (%zu keys)\n",
             micros[micros.size() / 2], micros[micros.size() * 95 / 100], micros.size());
      XCloseDisplay(sender);
      Platform::shutdown();
      Con::shutdown();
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
   idleFigures(xvfb);
   startScreenFigure(xvfb);
   animatingViewFigures(xvfb);
   keyLatency(xvfb);
   return 0;
}
