// Script functions of the platform layer as scripts meet them.
#include "console/console.h"
#include "console/consoleTestEnvironment.h"
#include "platform/journal.h"
#include "testing/printCapture.h"
#include "testing/tempDirectory.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
   bool exists(const std::string &path)
   {
      struct stat info;
      return stat(path.c_str(), &info) == 0;
   }
}

TEST(PlatformFunctions, SaveJournalRefusesNamesOutsideTheGameTree)
{
   consoleTest::start();
   TempDirectory directory;
   // The game tree is a directory inside the temporary one, so a file written one level up would
   // land where the test can look for it.
   ASSERT_EQ(mkdir("tree", 0755), 0);
   ASSERT_EQ(chdir("tree"), 0);
   const std::string absolute = directory.path + "/absolute.jnl";
   PrintCapture console;
   // The second name starts inside the tree and then climbs two levels, so a check of only the
   // leading ".." would miss it.
   for (const std::string &name : {std::string("../outside.jnl"), std::string("logs/../../outside.jnl"), absolute})
   {
      console.clear();
      Con::evaluateFormatted("saveJournal(\"%s\");", name.c_str());
      EXPECT_TRUE(console.hasError("saveJournal: '" + name + "' is not a writable path; no journal is recorded."))
         << name;
      EXPECT_EQ(Journal::getMode(), Journal::Off) << name;
   }
   EXPECT_FALSE(exists(directory.path + "/outside.jnl"));
   EXPECT_FALSE(exists(absolute));

   // A name inside the tree records.
   Con::evaluateText("saveJournal(\"inside.jnl\");");
   EXPECT_EQ(Journal::getMode(), Journal::Recording);
   // The journal's mode belongs to the whole process, so recording is ended here before the file
   // is looked for and other tests run.
   Journal::stop();
   EXPECT_TRUE(exists("inside.jnl"));
   ASSERT_EQ(chdir(".."), 0);
}
