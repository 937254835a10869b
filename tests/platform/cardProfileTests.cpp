/*
 * Tests how a graphics card's name and extensions lead to video preferences and a quality script.
 * The fixture resets the extension flags, blanks console variables and writes small scripts that
 * record their own name and count their runs. Tests then set extension flags or write a
 * CardProfiles.cs, call processCard with a vendor and renderer, and read the results from console
 * variables. The score and the script choice are also tested directly.
 */
#include "platform/cardProfile.h"
#include "console/consoleTestEnvironment.h"
#include "platform/platformGL.h"
#include "testing/tempDirectory.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
   class CardProfileTest : public ::testing::Test
   {
   protected:
      void SetUp() override
      {
         consoleTest::start();
         // The extension flags are global, so they are reset here and again in TearDown; a flag
         // left over from another test would change the score.
         gGLState = GLExtensionState();
         // Blanks the remembered card and the run counter, since a card that was already processed
         // does not run its quality script again.
         for (const char *name : {"$pref::Video::defaultsVendor", "$pref::Video::defaultsRenderer",
                                  "$pref::Video::allowOpenGL", "$pref::Video::allowD3D", "$pref::Video::preferOpenGL",
                                  "$DisableSystemProfiling", "$qualityRuns", "$quality"})
            Con::setVariableString(name, "");
         // Each quality script says which one ran and counts its runs.
         for (const char *script : {"LowProfile", "MediumProfile", "HighProfile", "OwnProfile"})
            TempDirectory::writeFile(std::string(script) + ".cs", std::string("$quality = \"") + script +
                                                                      "\"; $qualityRuns = $qualityRuns + 1;");
      }
      void TearDown() override { gGLState = GLExtensionState(); }

      // Constructed before SetUp runs and destroyed after TearDown, so it exists while the scripts
      // are written and used.
      TempDirectory directory;
   };
}

TEST_F(CardProfileTest, TheScoreCountsTheCardsExtensions)
{
   // The score does not start at 0: with no extension flag set it is already 25, and the three
   // flags below add 45.
   EXPECT_EQ(CardProfileManager::getCardScore(), 25u);
   gGLState.ARBMultitexture = true;
   gGLState.EXTCompiledVertexArray = true;
   gGLState.ARBTextureCompression = true;
   EXPECT_EQ(CardProfileManager::getCardScore(), 70u);   // 5 x (10 + 3 + 1)
}

TEST_F(CardProfileTest, TheQualityScriptFollowsScoreAndProcessorSpeed)
{
   // Score and speed work together. At 350 MHz a score of 25 gives low, 60 medium and 70 high. A
   // fast processor lifts 25 from low to medium at 2000 MHz, but not to high.
   const struct
   {
      U32 score, megahertz;
      const char *script;
   } cases[] = {
      {70, 700, "HighProfile.cs"},   {70, 350, "HighProfile.cs"}, {60, 350, "MediumProfile.cs"},
      {25, 350, "LowProfile.cs"},    {25, 450, "LowProfile.cs"},  {25, 2000, "MediumProfile.cs"},
      {100, 2000, "HighProfile.cs"}, {30, 600, "MediumProfile.cs"},
   };
   for (const auto &c : cases)
      EXPECT_STREQ(CardProfileManager::chooseQualityScript(c.score, c.megahertz), c.script)
         << c.score << " at " << c.megahertz;
}

TEST_F(CardProfileTest, AMatchingProfileSetsItsFlagsAndNamesItsQualityScript)
{
   // Both entries could fit the vendor if case is ignored, but they differ in their flags and only
   // the first names a script. The checks below therefore show that the first one was applied.
   TempDirectory::writeFile("CardProfiles.cs",
                            "addCardProfile(\"Mesa\", \"*\", false, false, true, true, false, true, false, true, "
                            "false, false, true, false, \"OwnProfile\");\n"
                            "addCardProfile(\"mesa\", \"*\", true, true, true, true, true, true, true, true, true, "
                            "true, true, true, \"\");\n");
   // "Mesa" is only a part of this vendor name and still matches, and "*" accepts any renderer.
   CardProfileManager::processCard("Mesa/X.org", "llvmpipe");
   // The script sets $quality itself, so this shows that it was run and not merely chosen.
   EXPECT_EQ(Con::getVariableString("$quality"), std::string("OwnProfile"));
   EXPECT_FALSE(Con::getVariableBool("$pref::Video::safeModeOn"));
   EXPECT_TRUE(Con::getVariableBool("$pref::OpenGL::disableEXTCompiledVertexArray"));
   EXPECT_TRUE(Con::getVariableBool("$pref::Video::clipHigh"));
   EXPECT_TRUE(Con::getVariableBool("$pref::Video::only16"));
   EXPECT_EQ(Con::getVariableString("$pref::Video::profiledVendor"), std::string("Mesa/X.org"));
   EXPECT_EQ(Con::getVariableString("$pref::Video::defaultsRenderer"), std::string("llvmpipe"));
}

TEST_F(CardProfileTest, WithoutProfilesTheScoreChoosesAndEveryDeviceIsAllowed)
{
   // These flags give a score of 70, for which the table above expects HighProfile even at 350
   // MHz.
   gGLState.ARBMultitexture = true;
   gGLState.EXTCompiledVertexArray = true;
   gGLState.ARBTextureCompression = true;
   CardProfileManager::processCard("Unknown Vendor", "Unknown Card");
   EXPECT_EQ(Con::getVariableString("$quality"), std::string("HighProfile"));
   EXPECT_TRUE(Con::getVariableBool("$pref::Video::safeModeOn"));
   EXPECT_TRUE(Con::getVariableBool("$pref::Video::allowOpenGL"));
   EXPECT_TRUE(Con::getVariableBool("$pref::Video::allowD3D"));
   EXPECT_TRUE(Con::getVariableBool("$pref::Video::preferOpenGL"));
}

TEST_F(CardProfileTest, AnOSProfileSetsTheDevicePermissions)
{
   TempDirectory::writeFile("CardProfiles.cs", "addOSCardProfile(\"Vendor\", \"Card\", true, false, false);\n");
   // The profile's "Vendor" and "Card" are only parts of these names, so both are matched as
   // substrings.
   CardProfileManager::processCard("A Vendor", "The Card");
   EXPECT_TRUE(Con::getVariableBool("$pref::Video::allowOpenGL"));
   EXPECT_FALSE(Con::getVariableBool("$pref::Video::allowD3D"));
   EXPECT_FALSE(Con::getVariableBool("$pref::Video::preferOpenGL"));
}

TEST_F(CardProfileTest, ASecondRunForTheSameCardRunsNoQualityScript)
{
   CardProfileManager::processCard("Vendor", "Card");
   // The blank counter reads as 0 in the script's addition, so one run leaves 1.
   EXPECT_EQ(Con::getVariableInt("$qualityRuns"), 1);
   TempDirectory::writeFile("CardProfiles.cs",
                            "addCardProfile(\"Vendor\", \"*\", false, true, true, false, false, false, true, true, "
                            "true, false, false, false, \"\");\n");
   CardProfileManager::processCard("Vendor", "Card");
   // Still 1: neither the new profile, which names no script, nor the choice by score ran one for
   // a card already seen.
   EXPECT_EQ(Con::getVariableInt("$qualityRuns"), 1);
   EXPECT_TRUE(Con::getVariableBool("$pref::Video::safeModeOn"));   // the defaults of a profile without a script
}
