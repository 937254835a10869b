// Test helper: the text of one of the demonstration game's own scripts
// (game/<name>), found beside the test data that CRELIX_TEST_DATA names; empty
// when the file cannot be read.
#pragma once
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

inline std::string gameScript(const char *name)
{
   const char *data = getenv("CRELIX_TEST_DATA");
   std::ifstream in(std::string(data ? data : "tests") + "/../game/" + name);
   std::stringstream text;
   text << in.rdbuf();
   return text.str();
}
