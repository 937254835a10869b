// Start-up shared by the fuzz targets that need the console: the string
// table and the console once per process, optionally the simulation and an
// interpreter step limit. The console's log buffer is switched off, since a
// fuzzer prints the same errors thousands of times and the buffer would keep
// every one of them.
#pragma once
#include "console/codeInterpreter.h"
#include "console/console.h"
#include "console/simManager.h"
#include "core/stringTable.h"

namespace FuzzConsole
{
   enum Options
   {
      ConsoleOnly = 0,
      WithSimulation = 1,
   };

   /// Once per process. stepLimit > 0 bounds every script evaluation.
   inline void start(Options options, U64 stepLimit = 0)
   {
      static bool started = false;
      if (started)
         return;
      started = true;
      if (!StringTable)
         StringTable::createGlobal();
      Con::init();
      Con::setVariableBool("Con::logBufferEnabled", false);
      if (options & WithSimulation)
         Sim::init();
      if (stepLimit > 0)
         Interpreter::setStepLimit(stepLimit);
   }
}
