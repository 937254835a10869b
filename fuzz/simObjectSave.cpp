// An arbitrary existing file that an object is saved into: the old lines are
// read and split, the block between the object-write markers replaced, and
// every other line kept. The saved file must hold the new block exactly once
// after the lines that came before the old begin marker.
#include "console/console.h"
#include "console/simBase.h"
#include "core/resManager.h"
#include "core/stringTable.h"
#include "fuzzConsole.h"
#include "fuzzDirectory.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace
{
   // Saving writes below the working directory: each input runs inside a
   // temporary directory of its own and returns to the starting one.
   const char *const SavePath = "fuzz/saved.cs";

   SimObject *start()
   {
      static SimObject *object = nullptr;
      if (object)
         return object;
      FuzzDirectory::make("fuzz");
      StringTable::createGlobal();
      ResourceManager::createGlobal();
      FuzzConsole::start(FuzzConsole::WithSimulation);
      object = new SimObject;
      object->registerObjectWithName("FuzzSaved");
      object->setDataField(StringTable->insert("note"), nullptr, "kept");
      return object;
   }

   std::string readAll(const char *path)
   {
      std::ifstream in(path, std::ios::binary);
      return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
   }
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
   start();
   return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   SimObject *object = start();
   FuzzDirectory::InDirectory inside;
   {
      std::ofstream out(SavePath, std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char *>(data), std::streamsize(size));
   }
   if (!object->save(SavePath))
      abort();
   std::string saved = readAll(SavePath);

   // The old lines before the first begin-marker line come first, each with
   // CR LF, then the new block.
   std::string old(reinterpret_cast<const char *>(data), size);
   if (old.find('\0') != std::string::npos)
      return 0;
   std::string expected;
   size_t position = 0;
   while (position < old.size())
   {
      size_t end = old.find_first_of("\r\n", position);
      std::string line = old.substr(position, end == std::string::npos ? std::string::npos : end - position);
      if (line == "//--- OBJECT WRITE BEGIN ---")
         break;
      expected += line + "\r\n";
      if (end == std::string::npos)
         break;
      position = end + ((old[end] == '\r' && end + 1 < old.size() && old[end + 1] == '\n') ? 2 : 1);
   }
   expected += "//--- OBJECT WRITE BEGIN ---\r\nnew SimObject(FuzzSaved) {\r\n";
   if (saved.compare(0, expected.size(), expected) != 0)
      abort();
   if (saved.size() < 2 || saved.compare(saved.size() - 2, 2, "\r\n") != 0)
      abort();
   return 0;
}
