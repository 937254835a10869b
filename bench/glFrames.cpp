// Frames per second of clearing and swapping the 800 x 600 window under
// Xvfb with Mesa's software renderer, and the time from starting the engine
// to its first frame on the screen.
//
//    build-rel/bench/bench_glFrames
#include "benchEngineProcess.h"
#include "benchWindow.h"
#include "console/console.h"
#include "core/stringTable.h"
#include "platform/platformGL.h"
#include "platform/platformProcess.h"
#include "platform/platformVideo.h"
#include "platform/platformWindow.h"
#include "platformLinux/linuxWindow.h"
#include "testing/xvfbDisplay.h"

#include "platformLinux/x11.h"
#include <thread>

namespace
{
   // Runs the engine's window and GL in this process. The clock starts once the window is open, so
   // startup is not part of the rate.
   void framesPerSecond()
   {
      StringTable::createGlobal();
      Con::init();
      Platform::init();
      if (!openBenchWindow("Frames"))
         return;
      const int Frames = 500;
      auto start = std::chrono::steady_clock::now();
      for (int i = 0; i < Frames; i++)
      {
         // Alternates black and red, so successive frames differ.
         glClearColor(float(i & 1), 0.0f, 0.0f, 1.0f);
         glClear(GL_COLOR_BUFFER_BIT);
         Video::swapBuffers();
         Platform::pumpMessages();
      }
      // Waits for drawing still queued, so all the frames counted are finished when the clock is
      // read.
      glFinish();
      double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      printf("clear and swap, 800 x 600: %.0f frames per second (%d frames)\n", Frames / seconds, Frames);
      Platform::shutdown();
      Con::shutdown();
   }

   // Times a separate engine process from outside, watching the display's top-level windows
   // through an X connection of its own until one shows a frame or 30 seconds pass.
   void startToFirstFrame(const XvfbDisplay &xvfb)
   {
      std::string folder = benchEngine::writeScript(std::string(benchEngine::VideoPreferences) +
                                                    "createCanvas(\"First frame\");\n");
      // Connected before the clock starts, so that this is not counted as engine time.
      Display *display = XOpenDisplay(xvfb.name().c_str());
      auto start = std::chrono::steady_clock::now();
      pid_t engine = benchEngine::start(folder);
      // Negative means no frame has been seen yet; it also ends the window scan and the polling
      // once it is set.
      double seconds = -1;
      while (std::chrono::steady_clock::now() - start < std::chrono::seconds(30))
      {
         Window root, parent, *children = nullptr;
         unsigned int count = 0;
         XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count);
         for (unsigned int i = 0; i < count && seconds < 0; i++)
         {
            XWindowAttributes attributes;
            // The viewable test must come before XGetImage, which raises an X error for a window
            // that is not on the screen.
            if (!XGetWindowAttributes(display, children[i], &attributes) || attributes.width != 800 ||
                attributes.map_state != IsViewable)
               continue;
            // One pixel from the middle of the window is enough. The mask keeps the 24 colour
            // bits, so 0xFF000000 still counts as black.
            XImage *image = XGetImage(display, children[i], 400, 300, 1, 1, AllPlanes, ZPixmap);
            // The canvas's background colour means a frame was swapped.
            if (image && (XGetPixel(image, 0, 0) & 0xFFFFFF) != 0)
               seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (image)
               XDestroyImage(image);
         }
         // Xlib allocates the list anew on each query, so it is freed before the loop is left or
         // repeated.
         if (children)
            XFree(children);
         if (seconds >= 0)
            break;
         // Limits the precision to about a millisecond and leaves the processor to the engine
         // between looks.
         std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      printf("engine start to first swapped frame: %.0f ms\n", seconds * 1000);
      XCloseDisplay(display);
      benchEngine::finish(engine, folder);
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
   // Runs while this process has no 800-wide window of its own that the search could take for the
   // engine's.
   startToFirstFrame(xvfb);
   framesPerSecond();
   return 0;
}
