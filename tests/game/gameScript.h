// Test helper: the text of one of the demonstration game's own scripts
// (game/<name>), found beside the test data (testing/testData.h); empty when
// the file cannot be read.
#pragma once
#include "testing/testData.h"

#include <fstream>
#include <sstream>
#include <string>

inline std::string gameScript(const char *name)
{
   std::ifstream in(testData::path(std::string("../game/") + name));
   std::stringstream text;
   text << in.rdbuf();
   return text.str();
}
