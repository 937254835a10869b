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
#include "platform/platformProcess.h"
#include "testing/xvfbDisplay.h"

#include <cstdio>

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
