// Scene-lighting runs over synthetic proxies: the passes and their order,
// the cache file's name, saving and loading it, the modes, restarts and the
// time slices.
#include "sceneLightingTestSupport.h"

#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

using namespace sceneLightingTest;

namespace
{
   // Returns the entries that begin with prefix, in log order and with the prefix cut off. With
   // "terrain " as prefix, "terrain light 2" comes back as "light 2"; a prefix such as "interior
   // light" serves for counting.
   std::vector<std::string> entriesOf(const std::string &prefix)
   {
      std::vector<std::string> found;
      for (const std::string &entry : log())
         if (entry.compare(0, prefix.size(), prefix) == 0)
            found.push_back(entry.substr(prefix.size()));
      return found;
   }
}

TEST_F(SceneLightingTest, AMissionWithoutInteriorsOrTerrainWritesNothingAndStillCallsBack)
{
   addLight(qnLightRecord::Directional, 1);
   PrintCapture capture;
   // False means that no run is left pending; the callback has already been called by the time
   // startLighting returns.
   EXPECT_FALSE(SceneLighting::startLighting("onLit", 0));
   EXPECT_FALSE(SceneLighting::isLighting());
   EXPECT_STREQ(Con::getVariableString("$callbacks"), "lit ");
   EXPECT_FALSE(capture.has("Quenlow Lumagrid"));
   // Nothing but the folder the test made.
   EXPECT_EQ(std::system("test -z \"$(ls game/missions)\""), 0);
}

TEST_F(SceneLightingTest, TheTwoPassesLightTerrainWithTheSunFirstThenEverythingElse)
{
   LitThing *terrain = addThing("terrain", true, 0x1111);
   LitThing *interior = addThing("interior", false, 0x2222);
   // The point light is added before the sun, so the terrain's log can show that the sun comes
   // first by pass, not by the order of addition.
   addLight(qnLightRecord::StaticPoint, 0.25f);
   addLight(qnLightRecord::Directional, 0.5f);
   PrintCapture capture;
   EXPECT_TRUE(SceneLighting::startLighting("onLit", 0));
   EXPECT_TRUE(SceneLighting::isLighting());
   EXPECT_STREQ(Con::getVariableString("$callbacks"), "") << "the callback waits for the end";
   finishRun();
   EXPECT_STREQ(Con::getVariableString("$callbacks"), "lit ");

   // Terrain: the sun in the CRX pass, only the point light in the Lumagrid
   // pass (every light offered).
   EXPECT_EQ(entriesOf("terrain "),
             (std::vector<std::string>{"start", "add 2", "light 2", "add 4", "add 2", "light 4", "completed"}));
   // Interiors get no light in the CRX pass: both lights arrive in the Lumagrid pass, in the order
   // they were added.
   EXPECT_EQ(entriesOf("interior "),
             (std::vector<std::string>{"start", "add 4", "add 2", "light 4", "light 2", "completed"}));
   // The progress of the CRX pass stays below 0.5, the Lumagrid pass's
   // above; none is left once the run is gone.
   ASSERT_EQ(terrain->progressSeen.size(), 2u);
   // The proxy stores the progress while a light is being applied, so the terrain has one value
   // from each pass and the interior two from the second.
   EXPECT_LT(terrain->progressSeen[0], 0.5f);
   EXPECT_GT(terrain->progressSeen[1], 0.5f);
   ASSERT_EQ(interior->progressSeen.size(), 2u);
   EXPECT_GE(interior->progressSeen[0], 0.5f);
   EXPECT_LT(interior->progressSeen[1], 1.0f);
   // onLit copied this value during the callback; read after the run, as on the next line, the
   // variable is already back at 0.
   EXPECT_EQ(Con::getVariableFloat("$litProgress"), 1.0f) << "the pass ends at 1";
   EXPECT_EQ(Con::getVariableFloat("SceneLighting::lightingProgress"), 0.0f);

   // hasLine compares complete lines, so the indentation is part of the expectation. The interior
   // is object 1 because the container yields the newest first, and the terrain's line has no file
   // name because its getInteriorFile returns null. The object count of 2 includes the terrain.
   for (const char *line : {"Quenlow Lumagrid", "Starting scene lighting...", "  Starting CRX based scene lighting...",
                            "    Lighting with light #2 (CRX vector light)...", "      Lighting interior object 1 of 2 (interiors/box.dif)...",
                            "      Lighting object 2 of 2...",
                            "  Starting Quenlow Lumagrid scene lighting...", "    Lighting object 2 of 2...",
                            "    Interior Object Count:                  2"})
      EXPECT_TRUE(hasLine(capture, line)) << line;
   const std::string cache = expectedCacheName({0x1111, 0x2222});
   EXPECT_TRUE(capture.has("Successfully saved mission lighting file: '" + cache + "'"));
   EXPECT_TRUE(fileExists(cache));
}

TEST_F(SceneLightingTest, WithoutADirectionalLightTheCrxPassLightsNothing)
{
   LitThing *terrain = addThing("terrain", true, 0x1111);
   addLight(qnLightRecord::StaticPoint, 0.25f);
   PrintCapture capture;
   EXPECT_TRUE(SceneLighting::startLighting(nullptr, 0));
   finishRun();
   // Both messages of the pass appear even with no sun to apply; what is missing is the line for
   // the light itself.
   EXPECT_TRUE(capture.has("  Starting CRX based scene lighting..."));
   EXPECT_TRUE(capture.has("  CRX based scene lighting complete"));
   EXPECT_FALSE(capture.has("CRX vector light"));
   EXPECT_EQ(entriesOf("terrain "), (std::vector<std::string>{"start", "add 4", "light 4", "completed"}));
   EXPECT_EQ(terrain->lightmap[0], 1);
}

TEST_F(SceneLightingTest, TheProfileQualityNamesADifferentFile)
{
   addThing("interior", false, 0x2222);
   addLight(qnLightRecord::StaticPoint, 0.25f);
   Con::setVariableString("$pref::LightManager::qnLightingProfileQuality", "1");
   EXPECT_TRUE(SceneLighting::startLighting(nullptr, 0));
   finishRun();
   // The hash is the same in both names; only the "-raw" suffix tells them apart, so each quality
   // keeps its own file.
   EXPECT_TRUE(fileExists(expectedCacheName({0x2222}, true)));
   EXPECT_FALSE(fileExists(expectedCacheName({0x2222}, false)));
}

TEST_F(SceneLightingTest, AValidCacheIsLoadedAndTouchedWithoutLighting)
{
   LitThing *terrain = addThing("terrain", true, 0x1111);
   LitThing *interior = addThing("interior", false, 0x2222);
   addLight(qnLightRecord::StaticPoint, 0.25f);
   addLight(qnLightRecord::Directional, 0.5f);
   EXPECT_TRUE(SceneLighting::startLighting(nullptr, 0));
   finishRun();
   // Copied because the maps are zeroed below. With red 0.25 and 0.5 the terrain holds 2, 75, 10,
   // 0 and the interior 2, 75, 14, 0: the third byte differs because the terrain gets the sun
   // first, so maps restored to the wrong object would be noticed.
   const std::vector<U8> terrainLit = terrain->lightmap, interiorLit = interior->lightmap;
   const std::string cache = expectedCacheName({0x1111, 0x2222});
   const std::string bytes = TempDirectory::readFile(cache);
   // An old modification time, which the load brings to now.
   struct timespec old[2] = {{1000000, 0}, {1000000, 0}};
   ASSERT_EQ(utimensat(AT_FDCWD, cache.c_str(), old, 0), 0);

   // Zeroed so that the later match can only come from the file; the log is cleared so that it
   // holds the second run alone.
   terrain->lightmap.assign(4, 0);
   interior->lightmap.assign(4, 0);
   log().clear();
   PrintCapture capture;
   EXPECT_FALSE(SceneLighting::startLighting("onLit", 0));
   EXPECT_TRUE(capture.has(" Successfully loaded mission lighting file: '" + cache + "'"));
   EXPECT_STREQ(Con::getVariableString("$callbacks"), "lit ");
   // In the container's order, newest first.
   EXPECT_EQ(log(), (std::vector<std::string>{"interior restore", "terrain restore"}));
   EXPECT_EQ(terrain->lightmap, terrainLit);
   EXPECT_EQ(interior->lightmap, interiorLit);
   EXPECT_EQ(TempDirectory::readFile(cache), bytes) << "nothing written";
   struct stat info;
   ASSERT_EQ(stat(cache.c_str(), &info), 0);
   EXPECT_GT(info.st_mtime, 1000000);
}

TEST_F(SceneLightingTest, DamagedCachesAreRelitToTheSameLightMaps)
{
   LitThing *terrain = addThing("terrain", true, 0x1111);
   LitThing *interior = addThing("interior", false, 0x2222);
   addLight(qnLightRecord::StaticPoint, 0.25f);
   addLight(qnLightRecord::Directional, 0.5f);
   // ForceAlways computes the lighting whatever is on disk, which gives a known good file to
   // damage.
   EXPECT_TRUE(SceneLighting::startLighting(nullptr, SceneLighting::ForceAlways));
   finishRun();
   const std::vector<U8> terrainLit = terrain->lightmap, interiorLit = interior->lightmap;
   const std::string cache = expectedCacheName({0x1111, 0x2222});
   const std::string good = TempDirectory::readFile(cache);
   // The damage below writes to offsets up to 30, so the file must be longer than that.
   ASSERT_GT(good.size(), 40u);

   struct Damage
   {
      const char *what;
      std::string bytes;
   };
   std::string flipped = good, huge = good, otherMission = good, swapped = good;
   flipped[30] ^= 0x10;                          // inside the interior chunk's sizes
   huge[4] = '\xff';                             // the chunk count
   otherMission[12] ^= 1;                        // the mission chunk's CRC
   swapped[16] = 2;                              // the interior chunk claims to be terrain
   const Damage damages[] = {{"cut", good.substr(0, good.size() / 2)},
                             {"bit flipped", flipped},
                             {"huge count", huge},
                             {"another mission", otherMission},
                             {"chunk of the wrong kind", swapped}};
   for (const Damage &damage : damages)
   {
      // The damaged bytes take the valid name, so the run finds the file and has to reject it by
      // its content.
      TempDirectory::writeFile(cache, damage.bytes);
      terrain->lightmap.assign(4, 0);
      interior->lightmap.assign(4, 0);
      log().clear();
      EXPECT_TRUE(SceneLighting::startLighting(nullptr, 0)) << damage.what;
      // The file is turned down before any of it reaches the interior: setPersistInfo would have
      // logged "restore" before looking at the chunk's contents.
      EXPECT_EQ(std::count(log().begin(), log().end(), "interior restore"), 0) << damage.what;
      finishRun();
      EXPECT_EQ(terrain->lightmap, terrainLit) << damage.what;
      EXPECT_EQ(interior->lightmap, interiorLit) << damage.what;
      // Lighting the same scene again writes the identical bytes, so each damaged file is replaced
      // by a good one.
      EXPECT_EQ(TempDirectory::readFile(cache), good) << damage.what;
   }
}

TEST_F(SceneLightingTest, ASecondRunDeletesTheFirstWithoutItsCallback)
{
   addThing("interior", false, 0x2222);
   addLight(qnLightRecord::StaticPoint, 0.25f);
   EXPECT_TRUE(SceneLighting::startLighting("onOldLit", SceneLighting::ForceAlways));
   // Far enough for the run to be under way but not finished; the assertion below fails if there
   // is no current run left.
   Sim::advanceTime(3);
   SceneLighting *first = SceneLighting::getCurrent();
   ASSERT_NE(first, nullptr);
   // The id is kept because the pointer is dead after the restart, while looking up an id that is
   // gone gives null.
   const SimObjectId firstId = first->getId();
   PrintCapture capture;
   EXPECT_TRUE(SceneLighting::startLighting("onLit", SceneLighting::ForceAlways));
   EXPECT_TRUE(capture.hasError("SceneLighting:: forcing restart of lighting!"));
   EXPECT_EQ(Sim::findObject(firstId), nullptr);
   finishRun();
   EXPECT_STREQ(Con::getVariableString("$callbacks"), "lit ");
}

TEST_F(SceneLightingTest, TheModesDecideWhetherTheCacheIsTriedAndMustBeWritable)
{
   LitThing *interior = addThing("interior", false, 0x2222);
   addLight(qnLightRecord::StaticPoint, 0.25f);
   const std::string cache = expectedCacheName({0x2222});

   {
      // Load only, without a cache: nothing is computed.
      PrintCapture capture;
      // Even this failure makes the callback, so a caller must not take it as proof that the scene
      // is lit.
      EXPECT_FALSE(SceneLighting::startLighting("onLit", SceneLighting::LoadOnly));
      EXPECT_TRUE(capture.hasError("Failed to load mission lighting!"));
      EXPECT_TRUE(log().empty());
      EXPECT_STREQ(Con::getVariableString("$callbacks"), "lit ");
   }
   // A cache that cannot be written (a folder holds its name).
   ASSERT_EQ(mkdir(cache.c_str(), 0755), 0);
   {
      PrintCapture capture;
      // A folder cannot be opened as a file for writing, so the name is blocked whatever the
      // user's permissions; a read-only file would not stop root.
      EXPECT_FALSE(SceneLighting::startLighting(nullptr, 0));
      EXPECT_TRUE(capture.hasError("SceneLighting::Light: Failed to light mission.  File '" + cache +
                                   "' cannot be written to."));
      EXPECT_FALSE(SceneLighting::startLighting(nullptr, SceneLighting::ForceWritable));
      EXPECT_TRUE(log().empty());
   }
   {
      // Always compute: the scene is lit, only the save fails.
      PrintCapture capture;
      EXPECT_TRUE(SceneLighting::startLighting(nullptr, SceneLighting::ForceAlways));
      finishRun();
      EXPECT_EQ(interior->lightmap[0], 1);
      EXPECT_TRUE(capture.hasError("SceneLighting::light: unable to persist lighting!"));
   }
   {
      // With caching off nothing is saved at all.
      rmdir(cache.c_str());
      Con::setVariableString("$pref::sceneLighting::cacheLighting", "0");
      EXPECT_TRUE(SceneLighting::startLighting(nullptr, SceneLighting::ForceAlways));
      finishRun();
      // This check works only because the folder was removed above: fileExists reports a folder as
      // present too.
      EXPECT_FALSE(fileExists(cache));
   }
}

TEST_F(SceneLightingTest, AMissionNameOutsideTheModPathsLightsNothing)
{
   addThing("interior", false, 0x2222);
   addLight(qnLightRecord::StaticPoint, 0.25f);
   mkdir("other", 0755);
   // The three names leave the mod path by "..", by a sibling folder and by an absolute path.
   // "other" exists, so a missing folder is not what stops the run.
   for (const char *mission : {"game/../other/test.mis", "other/test.mis", "/tmp/test.mis"})
   {
      Con::setVariableString("$Client::MissionFile", mission);
      log().clear();
      PrintCapture capture;
      EXPECT_FALSE(SceneLighting::startLighting("onLit", 0)) << mission;
      EXPECT_TRUE(capture.has("Invalid filename '")) << mission;
      EXPECT_TRUE(capture.has("'.  Failed to light mission.")) << mission;
      EXPECT_TRUE(log().empty()) << mission;
   }
   EXPECT_STREQ(Con::getVariableString("$callbacks"), "lit lit lit ");
   EXPECT_EQ(std::system("test -z \"$(ls other)\""), 0);
}

TEST_F(SceneLightingTest, ObjectsWithoutCrcOrResourcesAreSkipped)
{
   // A CRC of 0 counts as having no validation info, which is the first of the two errors expected
   // below.
   addThing("nocrc", false, 0);
   LitThing *missing = addThing("missing", false, 0x3333);
   missing->loads = false;
   addThing("interior", false, 0x2222);
   addLight(qnLightRecord::StaticPoint, 0.25f);
   PrintCapture capture;
   EXPECT_TRUE(SceneLighting::startLighting(nullptr, 0));
   EXPECT_TRUE(capture.hasError("Failed to calculate validation info for object.  Skipped."));
   EXPECT_TRUE(capture.hasError("Failed to load resources for object.  Skipped."));
   finishRun();
   EXPECT_TRUE(entriesOf("nocrc ").empty());
   EXPECT_TRUE(entriesOf("missing ").empty());
   // The name is built from 0x2222 alone, so the CRC of a skipped object, 0x3333 here, does not
   // enter it.
   EXPECT_TRUE(fileExists(expectedCacheName({0x2222})));
}

TEST_F(SceneLightingTest, ALumagridStepYieldsAfterHalfASecond)
{
   LitThing *interior = addThing("interior", false, 0x2222);
   // Just over the half second, so a single light uses up the step.
   interior->lightMilliseconds = 510;
   addLight(qnLightRecord::StaticPoint, 0.25f);
   addLight(qnLightRecord::StaticSpot, 0.5f);
   EXPECT_TRUE(SceneLighting::startLighting(nullptr, SceneLighting::ForceAlways));
   // Each light is given in its own event: after the first, the run waits
   // for the next simulation step.
   std::vector<SimTime> lightTimes;
   for (U32 i = 0; i < 100 && SceneLighting::isLighting(); i++)
   {
      // Counts the lights before and after one step. Two lights in the same step would record only
      // one time, and the size check after the loop would fail.
      const size_t before = entriesOf("interior light").size();
      Sim::advanceTime(1);
      if (entriesOf("interior light").size() > before)
         lightTimes.push_back(Sim::getCurrentTime());
   }
   EXPECT_FALSE(SceneLighting::isLighting());
   ASSERT_EQ(lightTimes.size(), 2u);
   EXPECT_LT(lightTimes[0], lightTimes[1]);
}

TEST_F(SceneLightingTest, ASaveThatFailsKeepsTheOldCache)
{
   LitThing *interior = addThing("interior", false, 0x2222);
   addLight(qnLightRecord::StaticPoint, 0.25f);
   const std::string cache = expectedCacheName({0x2222});
   TempDirectory::writeFile(cache, "the old cache");
   // Makes getPersistInfo return false, so the save breaks off after the lighting is done.
   interior->persists = false;
   PrintCapture capture;
   EXPECT_TRUE(SceneLighting::startLighting(nullptr, SceneLighting::ForceAlways));
   finishRun();
   EXPECT_TRUE(capture.hasError("SceneLighting::light: unable to persist lighting!"));
   EXPECT_EQ(TempDirectory::readFile(cache), "the old cache");
   EXPECT_FALSE(fileExists(cache + ".tmp"));
}

TEST_F(SceneLightingTest, ALightDeletedDuringTheRunIsPassedOver)
{
   LitThing *interior = addThing("interior", false, 0x2222);
   addLight(qnLightRecord::StaticPoint, 0.25f);
   addLight(qnLightRecord::Directional, 0.5f);
   // addLight appends to the set, so the last member is the sun's owner.
   SimObject *sunOwner = Sim::gLightSet->last();
   EXPECT_TRUE(SceneLighting::startLighting(nullptr, SceneLighting::ForceAlways));
   // Two steps start the run without reaching the lights: the log expected below has no "add 2",
   // so the sun was gone before it could be offered.
   Sim::advanceTime(2);
   sunOwner->deleteObject();
   finishRun();
   EXPECT_EQ(entriesOf("interior "), (std::vector<std::string>{"start", "add 4", "light 4", "completed"}));
   EXPECT_EQ(interior->lightmap[0], 1);
}
