// Test helper: the folder of the tests' own data (the source tree's tests/).
//
// CRELIX_TEST_DATA names it where it is set (ctest sets it); otherwise it is
// the tests folder of the tree the program was built from, compiled in, so a
// test program passes when it is run directly from any working folder.
//
//    std::ifstream in(testData::path("ts/data/box.txt"));
#pragma once
#include <cstdlib>
#include <string>

namespace testData
{
   inline std::string directory()
   {
      const char *named = std::getenv("CRELIX_TEST_DATA");
      return named && *named ? named : CRELIX_TEST_DATA_DEFAULT;
   }

   /// A file or folder of the test data, by its path inside tests/.
   inline std::string path(const std::string &inside) { return directory() + "/" + inside; }
}
