// The engine as the in-process drawing benchmarks start and stop it: a
// private Xvfb, the string table, console, scratch arena and platform, the
// bench window, then the resource and texture managers. Start with
// startDrawingBench (false, after saying why, when no display or OpenGL
// device came up) and end with stopDrawingBench once everything that holds a
// texture or resource is gone.
#pragma once
#include "benchWindow.h"
#include "console/console.h"
#include "core/resManager.h"
#include "core/scratchArena.h"
#include "core/stringTable.h"
#include "dgl/textureManager.h"
#include "platform/platformGL.h"
#include "platform/platformProcess.h"
#include "testing/xvfbDisplay.h"

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

inline bool startDrawingBench(XvfbDisplay &xvfb, const char *title)
{
   if (!xvfb.start())
   {
      printf("Xvfb did not start\n");
      return false;
   }
   StringTable::createGlobal();
   Con::init();
   ScratchArena::init();
   Platform::init();
   if (!openBenchWindow(title))
      return false;
   ResourceManager::createGlobal();
   TextureManager::create();
   return true;
}

inline void stopDrawingBench()
{
   TextureManager::preDestroy();
   TextureManager::destroy();
   ResourceManager::destroyGlobal();
   Platform::shutdown();
}

// An add-against-measure comparison over texts: after one warming pass (so
// that neither figure pays for rasterising glyphs), the seconds to measure
// every text once and the widest width met, then the seconds to add every
// text (add is given its index and text).
struct MeasureAddFigures
{
   double measureSeconds = 0, addSeconds = 0;
   S32 widest = 0;
};

inline MeasureAddFigures timeAddsAgainstMeasuring(const std::vector<std::string> &texts,
                                                  const std::function<S32(const char *)> &measure,
                                                  const std::function<void(S32, const char *)> &add)
{
   const auto since = [](std::chrono::steady_clock::time_point start) {
      return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
   };
   for (const std::string &text : texts)
      measure(text.c_str());
   MeasureAddFigures figures;
   auto start = std::chrono::steady_clock::now();
   for (const std::string &text : texts)
   {
      const S32 width = measure(text.c_str());
      figures.widest = width > figures.widest ? width : figures.widest;
   }
   figures.measureSeconds = since(start);
   start = std::chrono::steady_clock::now();
   for (size_t i = 0; i < texts.size(); i++)
      add(S32(i), texts[i].c_str());
   figures.addSeconds = since(start);
   return figures;
}

// Milliseconds per frame over that many frames, after one unmeasured frame;
// each frame is finished before the next starts, as the canvas's frame ends
// with glFinish.
template <class Frame>
double millisecondsPerFrame(Frame frame, int frames)
{
   frame();
   glFinish();
   const auto start = std::chrono::steady_clock::now();
   for (int i = 0; i < frames; i++)
   {
      frame();
      glFinish();
   }
   return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / frames;
}
