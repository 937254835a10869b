// The purge at the end of every run: files of another version go, the
// user's own ".ml" files stay, and a cache size trims the other cache files
// in the order the purge method names.
#include "sceneLightingTestSupport.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <thread>

using namespace sceneLightingTest;

namespace
{
   /// A file of the version word and filler up to size bytes.
   void writeCacheFile(const std::string &name, U32 version, size_t size)
   {
      std::string bytes(size, 'x');
      for (U32 i = 0; i < 4 && i < size; i++)
         bytes[i] = char(version >> (8 * i));
      TempDirectory::writeFile(name, bytes);
   }

   void setModifiedTime(const std::string &name, time_t seconds)
   {
      struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
      EXPECT_EQ(utimensat(AT_FDCWD, name.c_str(), times, 0), 0);
   }
}

class SceneLightingPurgeTest : public SceneLightingTest
{
protected:
   /// Lights the mission (its own cache file is small), then purges.
   void lightAndPurge()
   {
      const char *paths[] = {"game"};
      ResourceManager->setModPaths(1, paths);
      if (things.empty())
      {
         addThing("interior", false, 0x2222);
         addLight(qnLightRecord::StaticPoint, 0.25f);
      }
      EXPECT_TRUE(SceneLighting::startLighting(nullptr, SceneLighting::ForceAlways));
      finishRun();
      ASSERT_TRUE(fileExists(expectedCacheName({0x2222})));
      ASSERT_LT(Platform::getFileSize(expectedCacheName({0x2222}).c_str()), 500);
   }
};

TEST_F(SceneLightingPurgeTest, WithoutACacheSizeOnlyFilesOfAnotherVersionGo)
{
   writeCacheFile("game/missions/old_1a.ml", 16, 100);
   writeCacheFile("game/missions/empty_3c-raw.ml", 0, 0);
   writeCacheFile("game/missions/valid_2b.ml", 17, 5000);
   writeCacheFile("game/notes.ml", 3, 100);
   writeCacheFile("game/missions/readme_txt.ml", 1, 100);
   PrintCapture capture;
   lightAndPurge();
   EXPECT_FALSE(fileExists("game/missions/old_1a.ml"));
   EXPECT_TRUE(capture.has("Removing old lighting file 'game/missions/old_1a.ml'."));
   EXPECT_FALSE(fileExists("game/missions/empty_3c-raw.ml")) << "no version word";
   EXPECT_TRUE(fileExists("game/missions/valid_2b.ml"));
   // Files not named as caches are the user's, whatever they hold.
   EXPECT_TRUE(fileExists("game/notes.ml"));
   EXPECT_TRUE(fileExists("game/missions/readme_txt.ml"));

   // Run again: the resource manager forgot what was removed.
   lightAndPurge();
   EXPECT_TRUE(fileExists("game/missions/valid_2b.ml"));
}

TEST_F(SceneLightingPurgeTest, ACacheSizeOfZeroRemovesEveryOtherCacheFile)
{
   writeCacheFile("game/missions/a_1.ml", 17, 2000);
   writeCacheFile("game/missions/b_2.ml", 17, 2000);
   writeCacheFile("game/notes.ml", 17, 5000);
   Con::setVariableString("$pref::sceneLighting::cacheSize", "0");
   PrintCapture capture;
   lightAndPurge();
   EXPECT_FALSE(fileExists("game/missions/a_1.ml"));
   EXPECT_FALSE(fileExists("game/missions/b_2.ml"));
   EXPECT_TRUE(capture.has("Removing lighting file 'game/missions/a_1.ml'."));
   EXPECT_TRUE(fileExists(expectedCacheName({0x2222}))) << "the run's own file stays";
   EXPECT_TRUE(fileExists("game/notes.ml"));
}

TEST_F(SceneLightingPurgeTest, ThePurgeMethodChoosesWhichFileGoesFirst)
{
   // Two files of 2000 and 3000 bytes over a 3 KB cache: one must go. "p"
   // is created first, smaller, and written last.
   struct Case
   {
      const char *method;
      const char *removed;
   } cases[] = {
      {"minSize", "p_1.ml"},
      {"MAXSIZE", "q_2.ml"},
      {"lastCreated", "p_1.ml"},
      {"", "q_2.ml"},
      {"anything", "q_2.ml"},
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.method);
      writeCacheFile("game/missions/p_1.ml", 17, 2000);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));   // a later creation time
      writeCacheFile("game/missions/q_2.ml", 17, 3000);
      if (strcmp(c.method, "lastCreated") != 0)
      {
         setModifiedTime("game/missions/p_1.ml", 2000000);
         setModifiedTime("game/missions/q_2.ml", 1000000);
      }
      Con::setVariableString("$pref::sceneLighting::cacheSize", "3");
      Con::setVariableString("$pref::sceneLighting::purgeMethod", c.method);
      lightAndPurge();
      const std::string removed = std::string("game/missions/") + c.removed;
      const std::string kept = std::string("game/missions/") + (c.removed[0] == 'p' ? "q_2.ml" : "p_1.ml");
      EXPECT_FALSE(fileExists(removed));
      EXPECT_TRUE(fileExists(kept));
      unlink(kept.c_str());
   }
}
