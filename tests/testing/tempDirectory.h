// Test helper: a fresh directory under the system's temporary folder, made
// the working directory for the test's life and removed afterwards.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

class TempDirectory
{
public:
   TempDirectory()
   {
      char pattern[] = "/tmp/crelix-test-XXXXXX";
      const char *made = mkdtemp(pattern);
      EXPECT_NE(made, nullptr);
      char previous[4096];
      if (getcwd(previous, sizeof(previous)))
         previousDirectory = previous;
      // Without a directory of its own the test stays where it is, and
      // nothing is removed afterwards.
      if (!made)
         return;
      path = made;
      EXPECT_EQ(chdir(path.c_str()), 0);
   }

   ~TempDirectory()
   {
      if (!previousDirectory.empty())
      {
         EXPECT_EQ(chdir(previousDirectory.c_str()), 0);
      }
      if (path.empty())
         return;
      std::string command = "rm -rf '" + path + "'";
      EXPECT_EQ(std::system(command.c_str()), 0);
   }

   // Writes a file (relative to the directory) with the given bytes.
   static void writeFile(const std::string &name, const std::string &bytes)
   {
      std::ofstream out(name, std::ios::binary);
      out << bytes;
   }

   static std::string readFile(const std::string &name)
   {
      std::ifstream in(name, std::ios::binary);
      return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
   }

   std::string path;

private:
   std::string previousDirectory;
};
