// Start-up shared by the fuzz targets that lay out and draw controls: the
// console with the simulation, the scratch arena, the resource manager and
// the texture manager, once per process, with fonts cached in "fuzzfonts"
// (in the fuzzer's working directory) and a default profile in the DejaVu
// Sans face at 14.
#pragma once
#include "core/resManager.h"
#include "core/scratchArena.h"
#include "dgl/textureManager.h"
#include "fuzzConsole.h"

namespace FuzzGui
{
   /// Once per process (a second call does nothing).
   inline void start()
   {
      static bool started = false;
      if (started)
         return;
      started = true;
      FuzzConsole::start(FuzzConsole::WithSimulation);
      if (!ScratchArena::isInitialized())
         ScratchArena::init();
      if (!ResourceManager)
         ResourceManager::createGlobal();
      if (!TextureManager::isActive())
         TextureManager::create();
      Con::setVariableString("$GUI::fontCacheDirectory", "fuzzfonts");
      Con::evaluateText("new GuiControlProfile(GuiDefaultProfile) { fontType = \"DejaVu Sans\"; fontSize = 14; };");
   }
}
