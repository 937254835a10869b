/*
 * Picks the video preferences for a graphics card from its vendor and renderer names. processCard
 * runs a profile script, whose calls to addCardProfile and addOSCardProfile fill two shared lists,
 * and then searches those lists for the first matching entry. A card entry sets preferences and
 * may name a quality script; without such a name, fixed defaults apply and the script is chosen
 * from the OpenGL extensions and the processor speed. The lists are emptied at the end of each
 * run, so the script has to register its profiles again on the next one.
 */
#include "platform/cardProfile.h"
#include "console/console.h"
#include "core/tVector.h"
#include "platform/file.h"
#include "platform/platformCPU.h"
#include "platform/platformGL.h"
#include "platform/platformMemory.h"
#include "platform/platformString.h"

#include <cstring>

namespace
{
   // The texts are heap copies owned by the entry in cardProfiles. There is no destructor, so
   // copies of the struct share the pointers and clearProfiles does the freeing.
   struct CardProfile
   {
      char *vendor;
      char *renderer;
      bool safeMode, lockArray, subImage, fogTexture, noEnvColor, clipHigh, deleteContext, texCompress,
         interiorLock, skipFirstFog, only16, noArraysAlpha;
      char *proFile;   ///< quality script without ".cs", or null
   };

   struct OSCardProfile
   {
      char *vendor;
      char *renderer;
      bool allowOpenGL, allowD3D, preferOpenGL;
   };

   Vector<CardProfile> cardProfiles;
   Vector<OSCardProfile> osCardProfiles;

   void freeText(char *text)
   {
      if (text)
         memoryFree(text);
   }

   void clearProfiles()
   {
      for (CardProfile &profile : cardProfiles)
      {
         freeText(profile.vendor);
         freeText(profile.renderer);
         freeText(profile.proFile);
      }
      for (OSCardProfile &profile : osCardProfiles)
      {
         freeText(profile.vendor);
         freeText(profile.renderer);
      }
      cardProfiles.clear();
      cardProfiles.compact();
      osCardProfiles.clear();
      osCardProfiles.compact();
   }

   /// The vendor text holds the profile's vendor; "*" stands for any renderer.
   bool matches(const char *profileVendor, const char *profileRenderer, const char *vendor, const char *renderer)
   {
      // Matching is case-sensitive and looks for the profile's text inside the card's, so an empty
      // profile text matches anything.
      return strstr(vendor, profileVendor) != nullptr &&
             (strcmp(profileRenderer, "*") == 0 || strstr(renderer, profileRenderer) != nullptr);
   }

   void setPreference(const char *name, bool value)
   {
      Con::setVariableBool(name, value);
   }
}

const char *CardProfileManager::getSystemWord()
{
   // The per-system files name desktop systems this engine does not run on.
   return nullptr;
}

// With each flag counted as 0 or 1, the score runs from 25 with none set, 5 * (0 + 1) * 5, to 100
// with all set, 5 * (10 + 10).
U32 CardProfileManager::getCardScore()
{
   const GLExtensionState &s = gGLState;
   return 5 * ((U32(s.ARBMultitexture) + 1) * 5 + U32(s.NVVertexArrayRange) * 2 + U32(s.EXTCompiledVertexArray) * 3 +
               U32(s.FXT1) + U32(s.S3TC) + U32(s.ARBTextureCompression) + U32(s.EXTPackedPixels) +
               U32(s.EXTTextureEnvCombine));
}

const char *CardProfileManager::chooseQualityScript(U32 score, U32 megahertz)
{
   // Each bound is exclusive and the first one above the clock speed wins, so 600 MHz earns 10
   // points and 800 or more earns 15. A score of 25 at 700 MHz makes 35 and picks the medium
   // script; at 500 MHz it makes 30 and picks the low one.
   const struct
   {
      U32 below;
      U32 points;
   } speeds[] = {{400, 0}, {600, 5}, {800, 10}, {1000, 15}};
   U32 points = 15;
   for (const auto &speed : speeds)
      if (megahertz < speed.below)
      {
         points = speed.points;
         break;
      }
   U32 sum = score + points;
   if (sum <= 33)
      return "LowProfile.cs";
   if (sum <= 66)
      return "MediumProfile.cs";
   return "HighProfile.cs";
}

// A file that cannot be opened is skipped without a message, so a missing script does not stop
// processCard.
void CardProfileManager::execScript(const char *fileName)
{
   File file;
   if (file.open(fileName, File::Read) != File::Ok)
      return;
   U32 size = file.getSize();
   char *text = static_cast<char *>(memoryAlloc(size + 1, true));
   U32 got = 0;
   file.read(size, text, &got);
   // eval gets a terminated string: the extra byte allocated above makes room for the zero, and
   // after a short read the text ends with the bytes that arrived.
   text[got < size ? got : size] = 0;
   file.close();
   Con::callFunction(2, "eval", text);
   memoryFree(text);
}

void CardProfileManager::processCard(const char *vendor, const char *renderer)
{
   execScript("CardProfiles.cs");
   const char *maker = strstr(processorInfo.name ? processorInfo.name : "", "AMD") ? "AMD" : "Intel";
   if (const char *system = getSystemWord())
   {
      char name[64];
      strFormat(name, sizeof(name), "%s%sCardProfiles.cs", maker, system);
      execScript(name);
   }

   const CardProfile *found = nullptr;
   // The first match wins, so a specific entry has to be registered before a broader one that uses
   // "*".
   for (const CardProfile &profile : cardProfiles)
      if (matches(profile.vendor, profile.renderer, vendor, renderer))
      {
         found = &profile;
         break;
      }

   const char *qualityName = nullptr;
   // Declared outside the branch because qualityName may point to it until the script is run.
   char qualityScript[64];
   if (found)
   {
      setPreference("$pref::Video::safeModeOn", found->safeMode);
      // The profile says what to use and this preference what to turn off, so the flag is negated,
      // as it is for subImage and texCompress.
      setPreference("$pref::OpenGL::disableEXTCompiledVertexArray", !found->lockArray);
      setPreference("$pref::OpenGL::disableSubImage", !found->subImage);
      setPreference("$pref::TS::fogTexture", found->fogTexture);
      setPreference("$pref::OpenGL::noEnvColor", found->noEnvColor);
      setPreference("$pref::Video::clipHigh", found->clipHigh);
      // Only one desktop system kept contexts alive: everywhere else a
      // context is deleted.
      setPreference("$pref::Video::deleteContext", true);
      setPreference("$pref::OpenGL::disableARBTextureCompression", !found->texCompress);
      setPreference("$pref::Interior::lockArrays", found->interiorLock);
      setPreference("$pref::TS::skipFirstFog", found->skipFirstFog);
      setPreference("$pref::Video::only16", found->only16);
      setPreference("$pref::OpenGL::noDrawArraysAlpha", found->noArraysAlpha);
      if (found->proFile)
      {
         strFormat(qualityScript, sizeof(qualityScript), "%s.cs", found->proFile);
         qualityName = qualityScript;
      }
   }
   U32 score = 0;
   // Reached when no profile matched or the match names no quality script; in the second case
   // these defaults replace the values just set from the profile.
   if (!qualityName)
   {
      score = getCardScore();
      setPreference("$pref::Video::safeModeOn", true);
      setPreference("$pref::OpenGL::disableEXTCompiledVertexArray", false);
      setPreference("$pref::OpenGL::disableSubImage", false);
      setPreference("$pref::TS::fogTexture", false);
      setPreference("$pref::OpenGL::noEnvColor", false);
      setPreference("$pref::Video::clipHigh", false);
      setPreference("$pref::Video::deleteContext", true);
      setPreference("$pref::OpenGL::disableARBTextureCompression", false);
      setPreference("$pref::Interior::lockArrays", true);
      setPreference("$pref::TS::skipFirstFog", false);
      setPreference("$pref::Video::only16", false);
      setPreference("$pref::OpenGL::noDrawArraysAlpha", false);
   }
   Con::setVariableString("$pref::Video::profiledVendor", vendor);
   Con::setVariableString("$pref::Video::profiledRenderer", renderer);

   // The names compared here are stored only at the end of the block below, so the quality script
   // and the renderer preferences are applied when the card changes and not on each run.
   bool newCard = strcmp(vendor, Con::getVariableString("$pref::Video::defaultsVendor")) != 0 ||
                  strcmp(renderer, Con::getVariableString("$pref::Video::defaultsRenderer")) != 0;
   if (!Con::getVariableBool("$DisableSystemProfiling") && newCard)
   {
      execScript(qualityName ? qualityName : chooseQualityScript(score, processorInfo.mhz));

      const OSCardProfile *os = nullptr;
      for (const OSCardProfile &profile : osCardProfiles)
         if (matches(profile.vendor, profile.renderer, vendor, renderer))
         {
            os = &profile;
            break;
         }
      setPreference("$pref::Video::allowOpenGL", os ? os->allowOpenGL : true);
      setPreference("$pref::Video::allowD3D", os ? os->allowD3D : true);
      setPreference("$pref::Video::preferOpenGL", os ? os->preferOpenGL : true);
      Con::setVariableString("$pref::Video::defaultsVendor", vendor);
      Con::setVariableString("$pref::Video::defaultsRenderer", renderer);
   }
   // found and os point into the lists, so neither may be used after this call.
   clearProfiles();
}

// argv[0] is not a profile value, so the count of 16 stands for exactly 15 script arguments.
ConsoleFunction(addCardProfile, void, 16, 16,
                "(string vendor, string renderer,bool safeMode, bool lockArray, bool subImage, bool fogTexture,bool "
                "noEnvColor, bool clipHigh, bool deleteContext, bool texCompressbool interiorLock, bool skipFirstFog, "
                "bool only16,bool noArraysAlpha, string proFile)Register a card profile with the card profile manager")
{
   CardProfile profile;
   profile.vendor = strDuplicate(argv[1]);
   profile.renderer = strDuplicate(argv[2]);
   // The order must follow the script's arguments, since flag i is read from argv[3 + i], ending
   // at argv[14].
   bool *flags[12] = {&profile.safeMode,    &profile.lockArray,     &profile.subImage,    &profile.fogTexture,
                      &profile.noEnvColor,  &profile.clipHigh,      &profile.deleteContext, &profile.texCompress,
                      &profile.interiorLock, &profile.skipFirstFog, &profile.only16,      &profile.noArraysAlpha};
   for (U32 i = 0; i < 12; i++)
      *flags[i] = strToBool(argv[3 + i]);
   // An empty text becomes null, which makes processCard choose the quality script by score.
   profile.proFile = *argv[15] ? strDuplicate(argv[15]) : nullptr;
   cardProfiles.pushBack(profile);
}

// Entries are appended without a search for duplicates; an earlier one that matches the same card
// hides this one.
ConsoleFunction(addOSCardProfile, void, 6, 6,
                "(string vendor, string renderer, bool allowOpenGL, bool allowD3D, bool preferOpenGL) Register with "
                "the profile manager what rendering mode is preferred with the specified card.")
{
   OSCardProfile profile;
   profile.vendor = strDuplicate(argv[1]);
   profile.renderer = strDuplicate(argv[2]);
   profile.allowOpenGL = strToBool(argv[3]);
   profile.allowD3D = strToBool(argv[4]);
   profile.preferOpenGL = strToBool(argv[5]);
   osCardProfiles.pushBack(profile);
}
