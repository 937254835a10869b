// A temporary working folder for fuzz targets that read or write files: made
// once per process (FuzzDirectory::make) and removed at exit. InDirectory
// enters it for a scope and returns to the starting folder, since libFuzzer's
// own paths may be relative to that one.
#pragma once
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace FuzzDirectory
{
   inline std::string &path()
   {
      static std::string folder;
      return folder;
   }

   inline void remove()
   {
      if (!path().empty() && system(("rm -rf " + path()).c_str()) != 0)
         return;
   }

   /// The folder, made on the first call with subfolder inside it.
   inline const std::string &make(const char *subfolder)
   {
      if (path().empty())
      {
         char pattern[] = "/tmp/crelix-fuzz-XXXXXX";
         if (!mkdtemp(pattern))
            abort();
         path() = pattern;
         atexit(remove);
         if (system(("mkdir -p " + path() + "/" + subfolder).c_str()) != 0)
            abort();
      }
      return path();
   }

   struct InDirectory
   {
      InDirectory()
      {
         if (!getcwd(previous, sizeof(previous)) || chdir(path().c_str()) != 0)
            abort();
      }
      ~InDirectory()
      {
         if (chdir(previous) != 0)
            abort();
      }
      char previous[4096];
   };
}
