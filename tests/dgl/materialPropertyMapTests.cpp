/*
 * Drives the addMaterialMapping console command and reads the results back from the map object it
 * fills. The command finds its target by a global name, so a test has to create that object before
 * mapping, except where its absence is the point. Parameters are strings of a keyword, a colon and
 * values. Checks go through the map's lookups and through the captured console output.
 */
#include "bitmapTestSupport.h"

#include "console/simManager.h"
#include "console/simSet.h"
#include "dgl/materialPropertyMap.h"
#include "testing/printCapture.h"

#include <initializer_list>

namespace
{
   class MaterialPropertyMapTest : public ::testing::Test
   {
   protected:
      // The simulation has to be running before an object can be registered or the root group
      // asked for.
      void SetUp() override { Sim::init(); }
      void TearDown() override { Sim::shutdown(); }

      // Registers the map under the name the command looks for and puts it in the root group. The
      // tests use the returned pointer but do not delete it.
      static MaterialPropertyMap *globalMap()
      {
         MaterialPropertyMap *map = new MaterialPropertyMap;
         EXPECT_TRUE(map->registerObjectWithName("MaterialPropertyMap"));
         Sim::getRootGroup()->addObject(map);
         return map;
      }

      static bool addMapping(std::initializer_list<const char *> words)
      {
         // The command name takes the first slot, as in a script call, so the material name is
         // argument one and its parameters follow.
         std::vector<const char *> argv = {"addMaterialMapping"};
         argv.insert(argv.end(), words.begin(), words.end());
         return strToBool(Con::executeCommand(S32(argv.size()), argv.data()));
      }

      static void expectColor(const ColorF &color, F32 r, F32 g, F32 b, F32 a)
      {
         EXPECT_FLOAT_EQ(color.red, r);
         EXPECT_FLOAT_EQ(color.green, g);
         EXPECT_FLOAT_EQ(color.blue, b);
         EXPECT_FLOAT_EQ(color.alpha, a);
      }

      // As a fixture member it is built before SetUp and destroyed after TearDown, so it covers
      // the whole test.
      PrintCapture mConsole;
   };
}

TEST_F(MaterialPropertyMapTest, WithoutTheGlobalObjectMappingFails)
{
   EXPECT_FALSE(addMapping({"rock"}));
   EXPECT_TRUE(mConsole.hasError("Error, cannot find the global material map object"));
}

TEST_F(MaterialPropertyMapTest, NameAloneGivesTheDefaults)
{
   MaterialPropertyMap *map = globalMap();
   EXPECT_TRUE(addMapping({"Rock"}));
   // Lookup ignores case: the entry made as Rock is found as rock here and as ROCK below.
   const MaterialPropertyMap::MapEntry *entry = map->findEntry("rock");
   ASSERT_NE(entry, nullptr);
   EXPECT_EQ(entry->detailMapName, nullptr);
   EXPECT_EQ(entry->environMapName, nullptr);
   EXPECT_EQ(entry->environStrength, 0.0f);
   // A sound of -1 means none was given, which keeps 0 free as a real index.
   EXPECT_EQ(entry->sound, -1);
   expectColor(entry->color[0], 0, 0, 0, 1);
   expectColor(entry->color[1], 0, 0, 0, 1);
   EXPECT_EQ(map->indexOf("ROCK"), 0);
   EXPECT_EQ(map->entryAt(0), entry);
   EXPECT_EQ(map->entryAt(1), nullptr);
   // An unknown name gives index -1, and entryAt answers null for it, so the two calls can be
   // chained without a check between them.
   EXPECT_EQ(map->entryAt(-1), nullptr);
   EXPECT_EQ(map->indexOf("grass"), -1);
}

TEST_F(MaterialPropertyMapTest, ParametersFillTheirFields)
{
   MaterialPropertyMap *map = globalMap();
   // Blanks and tabs after the colon are skipped. The first four colour numbers fill color[0]. A
   // fifth is the alpha of color[1], which shares the red, green and blue, so this gives alphas 1
   // and 0.2. Keywords ignore case and the last of a repeated parameter wins, so sound ends as 7.
   EXPECT_TRUE(addMapping({"grass", "detail: \tdetails/grassDetail", "environment: envs/sky 0.75", "color: 0.5 0.4 0.3 1 0.2",
                           "sound: 3", "Sound:7"}));
   const MaterialPropertyMap::MapEntry *entry = map->findEntry("GRASS");
   ASSERT_NE(entry, nullptr);
   EXPECT_STREQ(entry->detailMapName, "details/grassDetail");
   EXPECT_STREQ(entry->environMapName, "envs/sky");
   EXPECT_FLOAT_EQ(entry->environStrength, 0.75f);
   EXPECT_EQ(entry->sound, 7);
   expectColor(entry->color[0], 0.5f, 0.4f, 0.3f, 1.0f);
   expectColor(entry->color[1], 0.5f, 0.4f, 0.3f, 0.2f);
}

TEST_F(MaterialPropertyMapTest, ShortColoursAndEnvironmentsReadZeros)
{
   MaterialPropertyMap *map = globalMap();
   // Numbers left out of a given colour read as 0, alpha included, so "0.25 0.5" ends fully
   // transparent. That differs from leaving the whole parameter out, which gives alpha 1. An
   // environment without a strength likewise gets 0.
   EXPECT_TRUE(addMapping({"sand", "color: 0.25 0.5", "environment:envs/sand"}));
   const MaterialPropertyMap::MapEntry *entry = map->findEntry("sand");
   ASSERT_NE(entry, nullptr);
   expectColor(entry->color[0], 0.25f, 0.5f, 0, 0);
   expectColor(entry->color[1], 0.25f, 0.5f, 0, 0);
   EXPECT_STREQ(entry->environMapName, "envs/sand");
   EXPECT_EQ(entry->environStrength, 0.0f);
}

TEST_F(MaterialPropertyMapTest, MappingAgainOverwritesOneEntryWithOneWarning)
{
   MaterialPropertyMap *map = globalMap();
   EXPECT_TRUE(addMapping({"mud", "detail: d/mud", "sound: 2", "color: 1 0 0 1 1"}));
   // Drops the output of the first mapping, so the count below covers the second one alone.
   mConsole.clear();
   EXPECT_TRUE(addMapping({"MUD", "environment: e/mud 0.5"}));
   size_t warnings = 0;
   for (const PrintCapture::Line &line : mConsole.lines)
      warnings += line.text.find("Warning, overwriting material properties for: ") != std::string::npos;
   EXPECT_EQ(warnings, 1u);
   EXPECT_EQ(map->getEntryCount(), 1u);
   const MaterialPropertyMap::MapEntry *entry = map->entryAt(0);
   EXPECT_EQ(entry->detailMapName, nullptr);   // cleared unless given again
   EXPECT_EQ(entry->sound, 2);                 // kept
   expectColor(entry->color[0], 1, 0, 0, 1);
   EXPECT_FLOAT_EQ(entry->environStrength, 0.5f);
}

TEST_F(MaterialPropertyMapTest, UnknownParametersAreWarnedAboutAndEmptyOnesIgnored)
{
   globalMap();
   EXPECT_TRUE(addMapping({"ice", "", "shine: 4"}));
   EXPECT_TRUE(mConsole.has("Warning, misunderstood material parameter: shine: 4 in materialEntry ice"));
   // Counting, rather than only searching, shows that the empty parameter produced no warning of
   // its own.
   size_t warnings = 0;
   for (const PrintCapture::Line &line : mConsole.lines)
      warnings += line.text.find("misunderstood") != std::string::npos;
   EXPECT_EQ(warnings, 1u);
}
