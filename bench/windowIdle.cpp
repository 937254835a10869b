// Idle processor use of the engine with its window open, in front and with
// another program's window in front (the background wait), and the latency
// from an X key press to the InputEvent the window posts.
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
      printf("foreground (drawing frames): %.2f%% of a core\n", idleShare(engine));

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
   keyLatency(xvfb);
   return 0;
}
