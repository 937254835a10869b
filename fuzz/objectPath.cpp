// Script texts looked up as objects: ids, names and paths through groups and
// sets, with arbitrary bytes, lengths and slashes. A lookup either finds a
// registered object or gives null; it never reads outside the text.
#include "fuzzConsole.h"
#include "console/console.h"
#include "console/simBase.h"
#include "core/stringTable.h"

#include <string>

namespace
{
   void start()
   {
      static bool started = false;
      if (started)
         return;
      started = true;
      FuzzConsole::start(FuzzConsole::WithSimulation);
      // A small tree: RootGroup/FuzzOuter/FuzzInner/FuzzLeaf and a set.
      SimGroup *outer = new SimGroup;
      outer->registerObjectWithName("FuzzOuter");
      Sim::getRootGroup()->addObject(outer);
      SimGroup *inner = new SimGroup;
      inner->registerObjectWithName("FuzzInner");
      outer->addObject(inner);
      SimObject *leaf = new SimObject;
      leaf->registerObjectWithName("FuzzLeaf");
      inner->addObject(leaf);
      SimSet *set = new SimSet;
      set->registerObjectWithName("FuzzSet");
      Sim::getRootGroup()->addObject(set);
      set->addObject(inner);
   }
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
   start();
   return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   start();
   std::string text(reinterpret_cast<const char *>(data), size);
   SimObject *found = Sim::findObject(text.c_str());
   if (found && Sim::findObjectById(found->getId()) != found)
      __builtin_trap();
   return 0;
}
